// The armature data records: defaults, the pose difference the tween uses,
// copies, and the retain/replace rules of the containers.

#include "base/AutoreleasePool.h"
#include "studio/ArmatureDatas.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ccs;

namespace {

// Pins down the value rules of the armature records: their defaults, subtract, copy, and how the
// containers count references. The records come from create(), which leaves them to the current
// autorelease pool, so the tests use them without releasing them and the fixture clears the pool
// after each test. Where a test needs a record to outlive the pool, or checks a reference count,
// it retains the record and releases it again itself.
class BaseDataRecords : public ::testing::Test {
protected:
    // Frees the records a test left in the pool, so none of them lives on into the next test.
    void TearDown() override { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Alpha comes first among the channels here, while cc::Color4B takes it last. Channels are ints,
// so values outside 0 to 255 can be stored.
BaseData* basePose(float skewX, float skewY, bool useColor = false, int a = 255, int r = 255, int g = 255,
                   int b = 255)
{
    BaseData* pose = BaseData::create();
    pose->skewX = skewX;
    pose->skewY = skewY;
    pose->useColor = useColor;
    pose->a = a;
    pose->r = r;
    pose->g = g;
    pose->b = b;
    return pose;
}

} // namespace

TEST_F(BaseDataRecords, FreshRecordsCarryTheirDefaults)
{
    FrameData* frame = FrameData::create();
    EXPECT_EQ(frame->frameIndex, 0);
    EXPECT_EQ(frame->duration, 1);
    EXPECT_TRUE(frame->tweened);
    EXPECT_EQ(frame->displayIndex, 0);
    EXPECT_EQ(frame->blendFunc.src, 1u);
    EXPECT_EQ(frame->blendFunc.dst, 771u);
    // Count and array go together: a count of 0 comes with a null array.
    EXPECT_EQ(frame->easingParamCount, 0);
    EXPECT_EQ(frame->easingParams, nullptr);
    EXPECT_EQ(frame->scaleX, 1.0f);
    EXPECT_EQ(frame->a, 255);
    EXPECT_FALSE(frame->useColor);

    TextureData* texture = TextureData::create();
    EXPECT_EQ(texture->pivotX, 0.5f);
    EXPECT_EQ(texture->pivotY, 0.5f);
    EXPECT_EQ(texture->width, 0.0f);
    EXPECT_EQ(texture->height, 0.0f);

    EXPECT_EQ(DisplayData::create()->displayType, DISPLAY_NONE);
    EXPECT_EQ(SpriteDisplayData::create()->displayType, DISPLAY_SPRITE);
    EXPECT_EQ(ArmatureDisplayData::create()->displayType, DISPLAY_ARMATURE);
    EXPECT_EQ(ParticleDisplayData::create()->displayType, DISPLAY_PARTICLE);
    EXPECT_EQ(SpriteDisplayData::create()->skinData.scaleY, 1.0f);

    // Code that needs another data version has to set it after create(), as the armature builder
    // of the test support does with 1.2.
    EXPECT_FLOAT_EQ(ArmatureData::create()->dataVersion, 0.1f);
    MovementData* movement = MovementData::create();
    EXPECT_TRUE(movement->loop);
    EXPECT_EQ(movement->scale, 1.0f);
    EXPECT_EQ(MovementBoneData::create()->scale, 1.0f);
}

// With the limit on, a skew difference beyond half a turn is replaced by the shorter way round.
// Whole or partial turns of the target pose are then added to skewX and taken from skewY.
TEST_F(BaseDataRecords, SubtractGivesTheChangeBetweenTwoPoses)
{
    struct Case {
        const char* what;
        float fromSkew;
        float toSkew;
        bool limit;
        float toTurns;
        float expectX;
        float expectY;
    };
    const double pi = 3.14159265358979323846;
    // Expected values repeat the float subtraction, because cancelling 6.1 against 6.2831855
    // leaves few exact digits. In "one whole turn" the limit is on and yet skewX becomes 1 + 6.283
    // = 7.283, so the turns are added after limiting and are not wrapped away.
    const Case cases[] = {
        {"short way round", 0.1f, 6.2f, true, 0.0f, float(6.2f - 0.1f) - 6.2831855f, float(6.2f - 0.1f) - 6.2831855f},
        {"no limit", 0.1f, 6.2f, false, 0.0f, 6.2f - 0.1f, 6.2f - 0.1f},
        {"negative short way", 6.2f, 0.1f, true, 0.0f, float(0.1f - 6.2f) + 6.2831855f, float(0.1f - 6.2f) + 6.2831855f},
        {"within range", 1.0f, 2.0f, true, 0.0f, 1.0f, 1.0f},
        {"one whole turn", 0.0f, 1.0f, true, 1.0f, float(1.0 + 2 * pi), float(1.0 - 2 * pi)},
        {"half a turn back", 0.0f, 0.0f, false, -0.5f, float(-pi), float(pi)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BaseData* from = basePose(c.fromSkew, c.fromSkew);
        BaseData* to = basePose(c.toSkew, c.toSkew);
        // Only the target pose carries the turns; the starting pose keeps its default.
        to->tweenRotation = c.toTurns;
        to->x = 5;
        from->x = 2;
        to->scaleX = 3;
        BaseData* change = BaseData::create();
        // Set beforehand to show that subtract leaves the zOrder of the result record alone.
        change->zOrder = 9;
        change->subtract(from, to, c.limit);
        EXPECT_FLOAT_EQ(change->skewX, c.expectX);
        EXPECT_FLOAT_EQ(change->skewY, c.expectY);
        EXPECT_EQ(change->x, 3.0f);
        // Scales are differences, not ratios: 3 minus the default 1 gives 2, and the equal scaleY
        // values give 0.
        EXPECT_EQ(change->scaleX, 2.0f);
        EXPECT_EQ(change->scaleY, 0.0f);
        EXPECT_EQ(change->zOrder, 9);
        EXPECT_EQ(change->tweenRotation, 0.0f);
    }
    // The edge case of the data model: about -0.183, not 6.1.
    BaseData* change = BaseData::create();
    // 6.2 - 0.1 = 6.1 is more than half a turn, so a full turn comes off: 6.1 - 6.2832 = -0.1832.
    change->subtract(basePose(0.1f, 0.0f), basePose(6.2f, 0.0f), true);
    EXPECT_NEAR(change->skewX, -0.1832, 1e-3);
}

// The flag of the result record counts as well, so a record that is used again with useColor set
// goes on taking colour differences.
TEST_F(BaseDataRecords, SubtractTakesColourWhenAnyPoseUsesIt)
{
    struct Case {
        const char* what;
        bool self;
        bool from;
        bool to;
    };
    const Case cases[] = {
        {"none", false, false, false},
        {"from only", false, true, false},
        {"to only", false, false, true},
        {"this record only", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BaseData* from = basePose(0, 0, c.from, 200, 100, 50, 10);
        BaseData* to = basePose(0, 0, c.to, 100, 150, 50, 255);
        // The channels start at 1 to 4, so the zeros expected without colour prove that subtract
        // overwrites old values.
        BaseData* change = basePose(0, 0, c.self, 1, 2, 3, 4);
        change->subtract(from, to, false);
        const bool any = c.self || c.from || c.to;
        EXPECT_EQ(change->useColor, any);
        // Target minus start, alpha being 100 - 200 = -100. Differences can be negative, which is
        // why the channels are not bytes.
        EXPECT_EQ(change->a, any ? -100 : 0);
        EXPECT_EQ(change->r, any ? 50 : 0);
        EXPECT_EQ(change->g, 0);
        EXPECT_EQ(change->b, any ? 245 : 0);
    }
}

TEST_F(BaseDataRecords, ColourChannelsAreCutToBytesOnlyWhenRead)
{
    BaseData* pose = basePose(0, 0, false, -1, 300, 255, 0);
    // Only the low eight bits are kept: 300 - 256 = 44 for red, and -1 becomes 255 for alpha.
    EXPECT_EQ(pose->getColor(), cc::Color4B(44, 255, 0, 255));
    pose->setColor(cc::Color4B(1, 2, 3, 4));
    EXPECT_EQ(pose->r, 1);
    EXPECT_EQ(pose->a, 4);
    // Setting a colour does not switch its use on; useColor has to be set separately.
    EXPECT_FALSE(pose->useColor);
}

TEST_F(BaseDataRecords, FrameCopyTakesTweenFieldsButNotIndexOrTexts)
{
    FrameData* source = FrameData::create();
    source->x = 4;
    source->skewY = 0.5f;
    source->useColor = true;
    source->r = 10;
    source->frameIndex = 40;
    source->event = "hit";
    source->sound = "boom";
    source->duration = 7;
    source->displayIndex = 2;
    source->tweenEasing = -1;
    source->easingParamCount = 2;
    // The count, not the length of the array, says how many values belong to the frame: 2 of these
    // 3.
    source->easingParams = new float[3]{0.1f, 0.2f, 0.3f};
    source->blendFunc = cc::BlendFunc::ADDITIVE;
    source->tweened = false;

    FrameData* copy = FrameData::create();
    copy->frameIndex = 3;
    copy->event = "own";
    // The target already holds an array of its own, so copy has to replace both the array and its
    // count.
    copy->easingParams = new float[1]{9.0f};
    copy->easingParamCount = 1;
    copy->copy(source);
    EXPECT_EQ(copy->x, 4.0f);
    EXPECT_EQ(copy->skewY, 0.5f);
    EXPECT_TRUE(copy->useColor);
    EXPECT_EQ(copy->r, 10);
    EXPECT_EQ(copy->frameIndex, 3);
    EXPECT_EQ(copy->event, "own");
    EXPECT_EQ(copy->sound, "");
    EXPECT_EQ(copy->duration, 7);
    EXPECT_EQ(copy->displayIndex, 2);
    EXPECT_EQ(copy->tweenEasing, -1);
    EXPECT_EQ(copy->blendFunc, cc::BlendFunc::ADDITIVE);
    EXPECT_FALSE(copy->tweened);
    ASSERT_EQ(copy->easingParamCount, 2);
    ASSERT_NE(copy->easingParams, nullptr);
    // Each frame needs its own array; with a shared one, a change to one frame would show in the
    // other.
    EXPECT_NE(copy->easingParams, source->easingParams);
    EXPECT_EQ(copy->easingParams[0], 0.1f);
    EXPECT_EQ(copy->easingParams[1], 0.2f);

    // Without a count the copy holds no array; from a plain pose only the
    // pose is taken.
    source->easingParamCount = 0;
    // The source still has its array here, so it is the count of 0 that leaves the copy without
    // one.
    copy->copy(source);
    EXPECT_EQ(copy->easingParams, nullptr);
    BaseData* pose = basePose(1.5f, 0);
    // A value other than the 7 copied before, to show that a plain pose leaves the frame's own
    // fields alone.
    copy->duration = 5;
    copy->copy(pose);
    EXPECT_EQ(copy->skewX, 1.5f);
    EXPECT_EQ(copy->duration, 5);
    // The flag was true from the earlier copy, so it counts as part of the pose and is
    // overwritten.
    EXPECT_FALSE(copy->useColor);
}

TEST_F(BaseDataRecords, SpriteDisplayCopyTakesTheSkinOnlyFromASpriteDisplay)
{
    SpriteDisplayData* sprite = SpriteDisplayData::create();
    sprite->displayName = "arm.png";
    sprite->skinData.x = 3;
    sprite->skinData.skewX = 1;
    SpriteDisplayData* copy = SpriteDisplayData::create();
    copy->copy(sprite);
    EXPECT_EQ(copy->displayName, "arm.png");
    EXPECT_EQ(copy->skinData.x, 3.0f);
    EXPECT_EQ(copy->skinData.skewX, 1.0f);

    ArmatureDisplayData* nested = ArmatureDisplayData::create();
    nested->displayName = "rider";
    copy->copy(nested);
    EXPECT_EQ(copy->displayName, "rider");
    // The type is copied along with the name, so displayType does not tell the C++ class of a
    // record: this one is still a SpriteDisplayData.
    EXPECT_EQ(copy->displayType, DISPLAY_ARMATURE);
    // The skin left by the earlier copy stays, as an armature display has none to give.
    EXPECT_EQ(copy->skinData.x, 3.0f);
}

TEST(BaseDataNames, TextureNameDropsTheLastExtension)
{
    // The cut is at the last dot wherever it stands, so "dir.v2/arm" loses its file part too.
    // Without a dot the name comes back whole.
    const std::pair<const char*, const char*> cases[] = {
        {"a.b.png", "a.b"}, {"hero/arm.png", "hero/arm"}, {"name", "name"}, {"", ""}, {".png", ""}, {"dir.v2/arm", "dir"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayData::changeDisplayToTexture(c.first), c.second) << c.first;
}

TEST_F(BaseDataRecords, ContainersRetainAndReplace)
{
    ArmatureData* armature = ArmatureData::create();
    BoneData* first = BoneData::create();
    first->name = "arm";
    BoneData* second = BoneData::create();
    second->name = "arm";
    first->retain();
    armature->addBoneData(first);
    // One reference each for the pool, the retain above and the armature.
    EXPECT_EQ(first->getReferenceCount(), 3u);
    armature->addBoneData(second);
    EXPECT_EQ(armature->getBoneData("arm"), second);
    EXPECT_EQ(armature->bones.size(), 1);
    // Replacing the bone of the same name drops the armature's reference to the first one.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(armature->getBoneData("leg"), nullptr);
    first->release();

    AnimationData* animation = AnimationData::create();
    MovementData* walk = MovementData::create();
    walk->name = "walk";
    MovementData* walkAgain = MovementData::create();
    walkAgain->name = "walk";
    MovementData* run = MovementData::create();
    run->name = "run";
    animation->addMovement(walk);
    animation->addMovement(run);
    animation->addMovement(walkAgain);
    EXPECT_EQ(animation->getMovement("walk"), walkAgain);
    EXPECT_EQ(animation->getMovementCount(), 2);
    // Names are appended at each addMovement even when the movement is replaced, so this list can
    // be longer than the movement count.
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"walk", "run", "walk"}));

    MovementBoneData* boneFrames = MovementBoneData::create();
    boneFrames->name = "arm";
    // The movement replaced above is still usable, because the pool holds it until it is cleared.
    walk->addMovementBoneData(boneFrames);
    EXPECT_EQ(walk->getMovementBoneData("arm"), boneFrames);
    EXPECT_EQ(walk->getMovementBoneData("leg"), nullptr);

    // A record releases what it holds when it goes.
    BoneData* bone = BoneData::create();
    // Keeps the bone alive through the pool clear below, so that its own release is what destroys
    // it.
    bone->retain();
    DisplayData* display = SpriteDisplayData::create();
    display->retain();
    bone->addDisplayData(display);
    EXPECT_EQ(display->getReferenceCount(), 3u);
    // Takes one reference from each pooled record: the display goes from 3 to 2, and the bone is
    // left with only the test's reference. The other records above must not be used from here on.
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    bone->release();
    // The destroyed bone gave up its reference, leaving only the one the test holds.
    EXPECT_EQ(display->getReferenceCount(), 1u);
    display->release();
}

TEST_F(BaseDataRecords, ListsReadByIndexStayInside)
{
    BoneData* bone = BoneData::create();
    bone->addDisplayData(SpriteDisplayData::create());
    MovementBoneData* frames = MovementBoneData::create();
    frames->addFrameData(FrameData::create());
    TextureData* texture = TextureData::create();
    ContourData* contour = ContourData::create();
    contour->addVertex(cc::Vec2(1, 2));
    texture->addContourData(contour);
    EXPECT_EQ(contour->vertices.size(), 1u);
    // Each list holds one entry, so 1 is the first index past the end, and -1 covers the lower
    // bound. Out of range gives nullptr.
    for (int index : {-1, 1, 100}) {
        EXPECT_EQ(bone->getDisplayData(index), nullptr) << index;
        EXPECT_EQ(frames->getFrameData(index), nullptr) << index;
        EXPECT_EQ(texture->getContourData(index), nullptr) << index;
    }
    EXPECT_NE(bone->getDisplayData(0), nullptr);
    EXPECT_NE(frames->getFrameData(0), nullptr);
    EXPECT_EQ(texture->getContourData(0), contour);
}
