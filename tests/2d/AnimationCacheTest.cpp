// Frame animations and the animation cache: animation property lists of
// formats 1 and 2 (made by tests/fixtures/sprites/make_sheets.py) with their
// sprite sheets, the frame and delay rules, shared frames of clones, and
// malformed lists that add nothing with a log line.
#include "2d/SpriteTestSupport.h"

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"

using namespace cc;
using corvid::test::fixture;

namespace {

// Loads animation lists from fixture files or from dictionaries built in the test, then reads the
// resulting animations back by name. Sprite frames live in one shared cache and animations in
// another: a sheet fills the first, and a list then looks its frame names up there. The tests
// check exact animation counts, so each of them relies on starting with an empty animation cache.
class AnimationCacheTest : public corvid::test::SpriteRenderTest {
protected:
    AnimationCache* cache() { return AnimationCache::getInstance(); }
    // Returns the frame cache's own object. Tests compare it by pointer, so a match shows that an
    // animation refers to the cached frame and not to a copy.
    SpriteFrame* frameNamed(const char* name) { return SpriteFrameCache::getInstance()->getSpriteFrameByName(name); }
};

} // namespace

TEST_F(AnimationCacheTest, Format1NamesFramesOfTheSpriteFrameCache)
{
    // The sheet goes in before the list, because a format 1 frame name is looked up among the
    // frames already cached and a name without a match is left out.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(fixture("sprites/sheet2.plist"));
    cache()->addAnimationsWithFile(fixture("sprites/anim_v1.plist"));
    EXPECT_EQ(cache()->getAnimationCount(), 2);

    // Of "missing.png" and "a.png" only the second exists.
    Animation* walk = cache()->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->getFrames().size(), 1);
    EXPECT_EQ(walk->getFrames().at(0)->getSpriteFrame(), frameNamed("a.png"));
    // Format 1 gives each of its frames one delay unit and no user info.
    EXPECT_FLOAT_EQ(walk->getFrames().at(0)->getDelayUnits(), 1.0f);
    EXPECT_TRUE(walk->getFrames().at(0)->getUserInfo().empty());
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.25f);

    Animation* all = cache()->getAnimation("all");
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->getFrames().size(), 4);
    EXPECT_FLOAT_EQ(all->getTotalDelayUnits(), 4.0f);
    // The duration is total delay units times the delay per unit: 4 units at 0.5 seconds make 2
    // seconds.
    EXPECT_FLOAT_EQ(all->getDuration(), 2.0f);
    EXPECT_EQ(all->getFrames().at(3)->getSpriteFrame(), frameNamed("d.png"));

    // No frame found, or none listed: no animation.
    EXPECT_EQ(cache()->getAnimation("none"), nullptr);
    EXPECT_EQ(cache()->getAnimation("empty"), nullptr);

    // A sprite shows a frame of a cached animation.
    Sprite* sprite = keep(Sprite::create());
    // Frame indexes start at 0, so 3 picks the fourth frame, d.png.
    sprite->setDisplayFrameWithAnimationName("all", 3);
    EXPECT_TRUE(sprite->isFrameDisplayed(frameNamed("d.png")));
    // With the anchor at zero the position is the sprite's lower left corner, which puts the tile
    // exactly at (10, 10).
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(10, 10);
    frame(sprite);
    EXPECT_TRUE(drawsTile(corvid::test::tile('d'), 10, 10));
}

TEST_F(AnimationCacheTest, Format2LoadsItsSheetsAndReadsFramesWithDelaysAndUserInfo)
{
    // No sheet is loaded by hand here: the frames checked below can only come from the sheet the
    // list names.
    cache()->addAnimationsWithFile(fixture("sprites/anim_v2.plist"));
    // The list names sheet3.plist relative to itself.
    EXPECT_TRUE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(fixture("sprites/sheet3.plist")));
    SpriteFrame* a = frameNamed("a.png");
    // Asserted before the comparisons below, since two null pointers would also compare equal.
    ASSERT_NE(a, nullptr);

    Animation* jump = cache()->getAnimation("jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->getLoops(), 3u);
    EXPECT_TRUE(jump->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(jump->getDelayPerUnit(), 0.1f);
    // a (1 unit), its alias (2 units), the missing frame left out, d (1 unit).
    ASSERT_EQ(jump->getFrames().size(), 3);
    EXPECT_EQ(jump->getFrames().at(0)->getSpriteFrame(), a);
    // The alias is a second name for the same frame object, so both entries hold one pointer and
    // differ only in their delay units.
    EXPECT_EQ(jump->getFrames().at(1)->getSpriteFrame(), a);
    EXPECT_EQ(jump->getFrames().at(2)->getSpriteFrame(), frameNamed("d.png"));
    EXPECT_FLOAT_EQ(jump->getFrames().at(1)->getDelayUnits(), 2.0f);
    EXPECT_FLOAT_EQ(jump->getTotalDelayUnits(), 4.0f);
    // The missing frame adds no time: 1 + 2 + 1 units at 0.1 seconds make 0.4 seconds.
    EXPECT_FLOAT_EQ(jump->getDuration(), 0.4f);
    const ValueMap& info = jump->getFrames().at(0)->getUserInfo();
    // The key's presence is asserted first, because at() throws when it is absent.
    ASSERT_EQ(info.count("step"), 1u);
    EXPECT_EQ(info.at("step").asString(), "lift");
    // A notification that is not a dictionary gives no user info.
    EXPECT_TRUE(jump->getFrames().at(1)->getUserInfo().empty());

    ASSERT_NE(cache()->getAnimation("noloops"), nullptr);
    EXPECT_EQ(cache()->getAnimation("noloops")->getLoops(), 1u);
    ASSERT_NE(cache()->getAnimation("zeroloops"), nullptr);
    // A loop count of 0 written in the list is kept as 0; only a missing entry becomes 1.
    EXPECT_EQ(cache()->getAnimation("zeroloops")->getLoops(), 0u);
    // Frames listed but none found: an animation without frames.
    ASSERT_NE(cache()->getAnimation("ghost"), nullptr);
    EXPECT_TRUE(cache()->getAnimation("ghost")->getFrames().empty());
    // Formats differ here. With format 1 an animation whose frames are all missing is dropped,
    // with format 2 it stays without frames, and one that lists no frames is dropped by both.
    EXPECT_EQ(cache()->getAnimation("empty"), nullptr);

    // Loading again replaces the animations under the same names.
    Animation* before = jump;
    // The old animation is kept alive through the reload. If it were freed, the new one could be
    // given the same address and the pointer comparison would prove nothing.
    keep(before);
    cache()->addAnimationsWithFile(fixture("sprites/anim_v2.plist"));
    EXPECT_NE(cache()->getAnimation("jump"), before);
}

TEST_F(AnimationCacheTest, OtherFormatsLoadTheirSheetsButAddNoAnimations)
{
    corvid::test::LogCapture log;
    cache()->addAnimationsWithFile(fixture("sprites/anim_v3.plist"));
    EXPECT_TRUE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(fixture("sprites/sheet2.plist")));
    EXPECT_NE(frameNamed("b.png"), nullptr);
    // The sheets are loaded even though the format is refused, so the frame cache gains b.png
    // while the animation cache stays empty.
    EXPECT_EQ(cache()->getAnimationCount(), 0);
    EXPECT_TRUE(log.contains("format 3"));
}

TEST_F(AnimationCacheTest, MalformedListsAddNothingWithALogLine)
{
    // a.png has to exist, so that a case which adds nothing does so because of its malformed entry
    // and not because of a missing frame.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(fixture("sprites/sheet2.plist"));
    auto frames = [](std::initializer_list<const char*> names) {
        ValueVector v;
        for (const char* n : names)
            v.push_back(Value(n));
        return Value(v);
    };
    // Builds a dictionary from key and value pairs; a key given twice keeps its last value.
    auto dict = [](std::initializer_list<std::pair<const char*, Value>> entries) {
        ValueMap m;
        for (const auto& e : entries)
            m[e.first] = e.second;
        return m;
    };
    // A complete format 1 animation. The cases that use it have their only mistake in the
    // properties, and still nothing may be added.
    const Value good = Value(dict({{"frames", frames({"a.png"})}, {"delay", Value(0.1f)}}));
    const struct {
        const char* what;
        ValueMap list;
        // The exact number of log lines expected. A list without any animations entry is passed
        // over silently, hence 0 for the first case.
        int lines;
    } cases[] = {
        {"no animations", dict({{"other", Value(1)}}), 0},
        {"animations not a dictionary", dict({{"animations", Value("walk")}}), 1},
        {"properties not a dictionary", dict({{"animations", Value(dict({{"w", good}}))}, {"properties", Value(3)}}), 1},
        {"properties without format",
         dict({{"animations", Value(dict({{"w", good}}))},
               {"properties", Value(dict({{"spritesheets", Value(ValueVector())}}))}}),
         1},
        {"properties without sheets",
         dict({{"animations", Value(dict({{"w", good}}))}, {"properties", Value(dict({{"format", Value(1)}}))}}), 1},
        {"animation not a dictionary", dict({{"animations", Value(dict({{"w", Value(5)}}))}}), 1},
        {"format 1 without delay", dict({{"animations", Value(dict({{"w", Value(dict({{"frames", frames({"a.png"})}}))}}))}}), 1},
        {"format 1 frames not an array",
         dict({{"animations", Value(dict({{"w", Value(dict({{"frames", Value("a.png")}, {"delay", Value(0.1f)}}))}}))}}), 1},
        {"format 2 frames not an array",
         dict({{"properties", Value(dict({{"format", Value(2)}, {"spritesheets", Value(ValueVector())}}))},
               {"animations", Value(dict({{"w", Value(dict({{"frames", Value(7)}}))}}))}}),
         1},
        {"format 2 loops not a number",
         dict({{"properties", Value(dict({{"format", Value(2)}, {"spritesheets", Value(ValueVector())}}))},
               {"animations", Value(dict({{"w", Value(dict({{"loops", Value("x")}, {"frames", Value(ValueVector{Value(dict({{"spriteframe", Value("a.png")}}))})}}))}}))}}),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the line count covers that case alone.
        corvid::test::LogCapture log;
        cache()->addAnimationsWithDictionary(c.list, "list.plist");
        // The cache is not cleared between cases, so an animation added by one case would fail the
        // later ones as well.
        EXPECT_EQ(cache()->getAnimationCount(), 0);
        EXPECT_EQ(int(log.lines().size()), c.lines);
    }

    // A format 2 frame that is not a dictionary, or has no name, is left out.
    ValueVector mixed{Value(3), Value(dict({{"delayUnits", Value(1)}})),
                      Value(dict({{"spriteframe", Value("b.png")}, {"delayUnits", Value(2)}}))};
    corvid::test::LogCapture log;
    cache()->addAnimationsWithDictionary(
        dict({{"properties", Value(dict({{"format", Value(2)}, {"spritesheets", Value(ValueVector())}}))},
              {"animations", Value(dict({{"w", Value(dict({{"frames", Value(mixed)}}))}}))}}),
        "list.plist");
    ASSERT_NE(cache()->getAnimation("w"), nullptr);
    // Of the three entries the number 3 and the dictionary without a name go, leaving b.png with
    // its 2 units.
    EXPECT_EQ(cache()->getAnimation("w")->getFrames().size(), 1);
    EXPECT_FLOAT_EQ(cache()->getAnimation("w")->getTotalDelayUnits(), 2.0f);
    // One line for each entry left out.
    EXPECT_EQ(log.lines().size(), 2u);

    corvid::test::LogCapture missing;
    cache()->addAnimationsWithFile(fixture("sprites/no_such.plist"));
    EXPECT_EQ(missing.lines().size(), 1u);
}

TEST_F(AnimationCacheTest, AnimationsAndTheirFrames)
{
    Texture2D* tex = load("sprites/sheet0.png");
    Animation* made = Animation::create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getLoops(), 1u);
    EXPECT_TRUE(made->getFrames().empty());
    made->addSpriteFrameWithTexture(tex, Rect(1, 1, 6, 10));
    // A frame made from a file covers the whole image, which is why its rectangle is checked below
    // as 56 x 14 from the origin.
    made->addSpriteFrameWithFile(fixture("sprites/sheet0.png"));
    made->addSpriteFrame(SpriteFrame::createWithTexture(tex, Rect(15, 1, 10, 6)));
    ASSERT_EQ(made->getFrames().size(), 3);
    EXPECT_FLOAT_EQ(made->getTotalDelayUnits(), 3.0f);
    EXPECT_TRUE(made->getFrames().at(1)->getSpriteFrame()->getRect().equals(Rect(0, 0, 56, 14)));
    made->setDelayPerUnit(0.5f);
    // Three frames of one unit each at 0.5 seconds make 1.5 seconds.
    EXPECT_FLOAT_EQ(made->getDuration(), 1.5f);

    corvid::test::LogCapture log;
    // An image that cannot be loaded appends nothing, so the three earlier frames stay as they
    // were.
    made->addSpriteFrameWithFile(fixture("sprites/no_such.png"));
    EXPECT_EQ(made->getFrames().size(), 3);
    EXPECT_TRUE(log.contains("no_such.png"));

    Animation* fromFrames = Animation::createWithSpriteFrames(
        Vector<SpriteFrame*>{made->getFrames().at(0)->getSpriteFrame(), made->getFrames().at(2)->getSpriteFrame()},
        0.2f, 4);
    EXPECT_EQ(fromFrames->getLoops(), 4u);
    EXPECT_FLOAT_EQ(fromFrames->getTotalDelayUnits(), 2.0f);

    // Clones share their animation frames.
    fromFrames->setRestoreOriginalFrame(true);
    Animation* copy = fromFrames->clone();
    EXPECT_NE(copy, fromFrames);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getLoops(), 4u);
    // Set through the clone and read back through the original. Code that wants to change the
    // delays of one animation only has to clone the animation frames too, as done further down.
    copy->getFrames().at(0)->setDelayUnits(5.0f);
    EXPECT_FLOAT_EQ(fromFrames->getFrames().at(0)->getDelayUnits(), 5.0f);

    // A cloned animation frame has its own copy of the sprite frame.
    ValueMap info;
    info["k"] = Value(1);
    AnimationFrame* f = AnimationFrame::create(made->getFrames().at(0)->getSpriteFrame(), 2.0f, info);
    AnimationFrame* fc = f->clone();
    EXPECT_NE(fc->getSpriteFrame(), f->getSpriteFrame());
    EXPECT_TRUE(fc->getSpriteFrame()->getRect().equals(f->getSpriteFrame()->getRect()));
    EXPECT_FLOAT_EQ(fc->getDelayUnits(), 2.0f);
    EXPECT_EQ(fc->getUserInfo().at("k").asInt(), 1);

    cache()->addAnimation(made, "made");
    EXPECT_EQ(cache()->getAnimation("made"), made);
    cache()->addAnimation(copy, "made");
    // Adding under a name in use replaces the entry, so two adds leave a count of 1.
    EXPECT_EQ(cache()->getAnimation("made"), copy);
    cache()->removeAnimation("");
    EXPECT_EQ(cache()->getAnimationCount(), 1);
    cache()->removeAnimation("made");
    EXPECT_EQ(cache()->getAnimation("made"), nullptr);

    // Sprite frames live on in the animations after the frame cache drops them.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(fixture("sprites/sheet1.plist"));
    cache()->addAnimationsWithFile(fixture("sprites/anim_v1.plist"));
    // The animations must hold references of their own to the sprite frames. With plain pointers
    // the rectangle read below would come from freed memory.
    SpriteFrameCache::destroyInstance();
    ASSERT_NE(cache()->getAnimation("all"), nullptr);
    EXPECT_TRUE(cache()->getAnimation("all")->getFrames().at(0)->getSpriteFrame()->getRect().equals(Rect(1, 1, 6, 10)));
}
