// The builder's own actions: rotations by the plain difference (no
// wrapping), the instant easing, the sprite-frame switch and the sound
// effect that always plays at pitch 1, pan 0 and gain 1 (checked on the
// OpenAL sources of the null backend).
#include "builder/CCBActions.h"

#include "support/GLTestContext.h"
#include "support/TestSupport.h"

#include "2d/actions/ActionInterval.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "audio/SimpleAudioEngine.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "renderer/Texture2D.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <tuple>
#include <vector>

using namespace cc;
using namespace ccb;

namespace {

// Sound without a device: OpenAL Soft's null backend, chosen before the
// first OpenAL call (unless the environment already chose one).
struct BaNullAudio {
    // The object is static, so this runs before main and before the tests. The final 0 tells
    // setenv to keep a value that is already set.
    BaNullAudio() { setenv("ALSOFT_DRIVERS", "null", 0); }
} s_baNullAudio;

class BaActionsTest : public ::testing::Test {
protected:
    void SetUp() override { Director::getInstance(); }
    // The first clear releases the nodes and actions of the test while the director still exists.
    // The second takes care of what was put into the pool while the director was being destroyed.
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

// Lets one test body run over the three rotation actions. The make function takes the duration and
// then the destination angle. For the full rotation there is no untouched angle, so its last
// function returns a constant.
struct BaRotationCase {
    const char* name;
    std::function<ActionInterval*(float, float)> make;
    std::function<void(Node*, float)> set;
    std::function<float(Node*)> get;
    std::function<float(Node*)> other; // an angle the action must not touch
};

std::vector<BaRotationCase> baRotationCases()
{
    return {
        {"rotation", [](float d, float a) { return CCBRotateTo::create(d, a); },
            [](Node* n, float a) { n->setRotation(a); }, [](Node* n) { return n->getRotation(); },
            [](Node*) { return 0.0f; }},
        {"rotationX", [](float d, float a) { return CCBRotateXTo::create(d, a); },
            [](Node* n, float a) { n->setRotationSkewX(a); }, [](Node* n) { return n->getRotationSkewX(); },
            [](Node* n) { return n->getRotationSkewY(); }},
        {"rotationY", [](float d, float a) { return CCBRotateYTo::create(d, a); },
            [](Node* n, float a) { n->setRotationSkewY(a); }, [](Node* n) { return n->getRotationSkewY(); },
            [](Node* n) { return n->getRotationSkewX(); }},
    };
}

TEST_F(BaActionsTest, RotationsTakeThePlainDifferenceWithoutWrapping)
{
    // start, destination, t, expected
    const std::tuple<float, float, float, float> steps[] = {
        {350, 10, 0.5f, 180},   // back through 340 degrees, not forward through 20
        {350, 10, 1.0f, 10},
        {10, 350, 0.25f, 95},   // forward through 340
        {-720, 0, 0.5f, -360},  // whole turns kept
        {30, 30, 0.7f, 30},
    };
    for (const auto& c : baRotationCases()) {
        SCOPED_TRACE(c.name);
        for (const auto& [start, dest, t, expected] : steps) {
            // A new node for each step keeps the other angle at its initial 0, which the check
            // below depends on. The pool owns the nodes until TearDown.
            Node* node = Node::create();
            c.set(node, start);
            ActionInterval* action = c.make(1.0f, dest);
            action->startWithTarget(node);
            action->update(t);
            EXPECT_FLOAT_EQ(c.get(node), expected) << start << " -> " << dest << " at " << t;
            if (std::string(c.name) != "rotation") {
                EXPECT_EQ(c.other(node), 0.0f);
            }
        }

        ActionInterval* action = c.make(2.0f, 45.0f);
        // A rotation to a fixed angle does not know where it will start, so it has no reverse. The
        // clone has to carry both the duration and the destination; update takes a fraction of the
        // duration, not seconds, so 1.0 is the end of the two seconds.
        EXPECT_EQ(action->reverse(), nullptr);
        auto* copy = action->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
        Node* node = Node::create();
        copy->startWithTarget(node);
        copy->update(1.0f);
        EXPECT_FLOAT_EQ(c.get(node), 45.0f);
    }
}

TEST_F(BaActionsTest, RotationStartsFromTheAngleAtItsStartNotAtItsCreation)
{
    Node* node = Node::create();
    auto* action = CCBRotateTo::create(1.0f, 100.0f);
    // Set after the action is created and before it starts. From 50 to 100 the halfway point is
    // 75; an angle taken at creation, when the node was at 0, would give 50.
    node->setRotation(50.0f);
    action->startWithTarget(node);
    action->update(0.5f);
    EXPECT_FLOAT_EQ(node->getRotation(), 75.0f);
}

TEST_F(BaActionsTest, EaseInstantJumpsToTheEndAtTheFirstNonNegativeTime)
{
    Node* node = Node::create();
    auto* ease = CCBEaseInstant::create(MoveTo::create(2.0f, Vec2(100, 50)));
    ASSERT_NE(ease, nullptr);
    EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f);
    ease->startWithTarget(node);
    ease->update(-0.1f);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    for (float t : {0.0f, 0.01f, 0.5f, 1.0f}) {
        // Puts the node back so that each time has to make the whole jump by itself; otherwise the
        // first one would hide a failure of the others.
        node->setPosition(Vec2(0, 0));
        ease->startWithTarget(node);
        ease->update(t);
        EXPECT_EQ(node->getPosition(), Vec2(100, 50)) << t;
    }
    EXPECT_EQ(CCBEaseInstant::create(nullptr), nullptr);
}

TEST_F(BaActionsTest, EaseInstantReverseWrapsTheReversedInnerAction)
{
    auto* ease = CCBEaseInstant::create(MoveBy::create(1.0f, Vec2(10, 20)));
    auto* reversed = ease->reverse();
    ASSERT_NE(reversed, nullptr);
    Node* node = Node::create();
    node->setPosition(Vec2(50, 50));
    reversed->startWithTarget(node);
    // The reverse moves by (-10, -20) and is still instant, so time 0 already takes the node from
    // (50, 50) to (40, 30).
    reversed->update(0.0f);
    EXPECT_EQ(node->getPosition(), Vec2(40, 30));

    // An inner action without a reverse gives none.
    EXPECT_EQ(CCBEaseInstant::create(CCBRotateTo::create(1, 10))->reverse(), nullptr);
}

TEST_F(BaActionsTest, EaseInstantCopiesRunSideBySideOnTwoNodes)
{
    // A copy that shared the inner action would move whichever node started
    // last, twice.
    auto* ease = CCBEaseInstant::create(MoveBy::create(1.0f, Vec2(10, 0)));
    auto* copy = ease->clone();
    ASSERT_NE(copy, nullptr);
    Node* a = Node::create();
    Node* b = Node::create();
    b->setPosition(Vec2(100, 0));
    ease->startWithTarget(a);
    copy->startWithTarget(b);
    ease->update(0.0f);
    copy->update(0.0f);
    EXPECT_EQ(a->getPosition(), Vec2(10, 0));
    EXPECT_EQ(b->getPosition(), Vec2(110, 0));
}

TEST_F(BaActionsTest, SetSpriteFrameSwitchesSpritesOnlyAndKeepsItsFrame)
{
    // This context lives only as long as the test body, while TearDown runs after it. That is why
    // the pool and the director are cleared at the end of the body, when textures can still be
    // deleted from a live context.
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    auto* texture = new Texture2D();
    const std::vector<uint8_t> pixels(16 * 4 * 4, 255);
    ASSERT_TRUE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), Texture2D::PixelFormat::RGBA8888, 16,
        4, Size(16, 4)));
    SpriteFrame* first = SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 4));
    SpriteFrame* second = SpriteFrame::createWithTexture(texture, Rect(8, 0, 4, 4));
    // Gives up the test's own reference; from here on the texture has to be kept alive by the two
    // frames.
    texture->release();

    Sprite* sprite = Sprite::createWithSpriteFrame(first);
    // Compared as a difference, since the frame already has references from its creation. The
    // action must add exactly one to keep the frame until it runs.
    const unsigned before = second->getReferenceCount();
    auto* action = CCBSetSpriteFrame::create(second);
    EXPECT_EQ(second->getReferenceCount(), before + 1);
    action->startWithTarget(sprite);
    action->update(1.0f);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(8, 0, 4, 4)));

    // Copies and reverses carry the same frame.
    for (CCBSetSpriteFrame* other : {action->clone(), action->reverse()}) {
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->getSpriteFrame(), second);
    }

    // A null frame leaves the sprite as it was.
    auto* none = CCBSetSpriteFrame::create(nullptr);
    ASSERT_NE(none, nullptr);
    none->startWithTarget(sprite);
    none->update(1.0f);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(8, 0, 4, 4)));

    // A node that is not a sprite is left alone.
    Node* plain = Node::create();
    auto* onPlain = CCBSetSpriteFrame::create(first);
    onPlain->startWithTarget(plain);
    // There is nothing to compare afterwards: the step passes if an action with a real frame runs
    // through on a plain node.
    onPlain->update(1.0f);

    PoolManager::getInstance()->getCurrentPool()->clear();
    Director::destroyInstance();
}

// Pitch, gain and pan (the x position) of every OpenAL source holding a
// buffer.
std::vector<std::tuple<float, float, float>> baSourcesWithBuffers()
{
    std::vector<std::tuple<float, float, float>> out;
    for (ALuint id = 1; id < 256; ++id) {
        if (!alIsSource(id))
            continue;
        ALint buffer = 0;
        alGetSourcei(id, AL_BUFFER, &buffer);
        if (buffer == 0)
            continue;
        float pitch = 0, gain = 0, x = 0, y = 0, z = 0;
        alGetSourcef(id, AL_PITCH, &pitch);
        alGetSourcef(id, AL_GAIN, &gain);
        alGetSource3f(id, AL_POSITION, &x, &y, &z);
        out.emplace_back(pitch, gain, x);
    }
    return out;
}

TEST_F(BaActionsTest, SoundEffectPlaysAtPitchOnePanZeroGainOneWhateverItStores)
{
    SimpleAudio::SimpleAudioEngine::end(); // a fresh device: no source left from earlier tests
    const std::string file = corvid::test::fixture("audio/voice16.wav");
    auto* effect = CCBSoundEffect::actionWithSoundFile(file, 2.0f, 0.5f, 0.3f);
    ASSERT_NE(effect, nullptr);
    auto* copy = effect->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getSoundFile(), file);
    // The copy keeps the stored values, here in the order pitch, pan, gain, even though playing
    // does not use them.
    EXPECT_EQ(std::make_tuple(copy->getPitch(), copy->getPan(), copy->getGain()), std::make_tuple(2.0f, 0.5f, 0.3f));
    ASSERT_NE(effect->reverse(), nullptr);

    Node* node = Node::create();
    effect->startWithTarget(node);
    effect->update(1.0f);
    auto* engine = SimpleAudio::SimpleAudioEngine::getInstance();
    ASSERT_NE(engine, nullptr);
    auto sources = baSourcesWithBuffers();
    // Exactly one source shows that the effect was played, and played once. It also makes the
    // index 0 below valid.
    ASSERT_EQ(sources.size(), 1u) << "the effect did not reach OpenAL";
    EXPECT_EQ(sources[0], std::make_tuple(1.0f, 1.0f, 0.0f));

    // The same reading sees values that do reach the engine.
    engine->playEffect(file.c_str(), false, 2.0f, 0.5f, 0.3f);
    sources = baSourcesWithBuffers();
    EXPECT_NE(std::find(sources.begin(), sources.end(), std::make_tuple(2.0f, 0.3f, 0.5f)), sources.end());
    SimpleAudio::SimpleAudioEngine::end();
}

} // namespace
