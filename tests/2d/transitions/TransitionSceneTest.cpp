// Transition scenes driven by the director's frame loop with an exact clock:
// the hand-over protocol (each notification once, input off during and on
// after), replacing a transition, every family running to its end, and
// frames read back from Mesa at fixed times (MoveInR's edge, the fade's
// blend, the final frame equal to the in scene alone).

#include "renderer/RendererTestSupport.h"

#include "2d/actions/ActionManager.h"
#include "2d/Layer.h"
#include "2d/Scene.h"
#include "2d/transitions/TransitionScene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "renderer/Renderer.h"
#include "support/DirectorClockSupport.h"
#include "support/JournalScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::RenderFixture;

namespace {

using Log = std::vector<std::string>;

using corvid::test::JournalScene;

// A scene filled with one colour that writes its notifications to a log.
JournalScene* colourJournal(Log* log, const std::string& name, Color4B colour = Color4B(0, 0, 255, 255))
{
    JournalScene* s = JournalScene::make(log, name);
    s->addChild(LayerColor::create(colour));
    return s;
}

class TransitionSceneTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        director = corvid::test::directorOverContext(kSize, clock.micros);
        // Input is on once a view exists; these tests have none.
        director->getEventDispatcher()->setEnabled(true);
        listener = EventListenerCustom::create("probe", [this](EventCustom*) { ++heard; });
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        fx.reset();
    }

    // One frame after `seconds`, drawn over black.
    void tick(double seconds = 1.0 / 16)
    {
        corvid::test::frameOverBlack(clock, seconds);
    }
    // True when a probe event reaches its listener now.
    bool inputOn()
    {
        const int before = heard;
        EventCustom e("probe");
        director->getEventDispatcher()->dispatchEvent(&e);
        return heard > before;
    }
    // Starts scene A and lets it settle (the first frame is skipped).
    JournalScene* start()
    {
        JournalScene* a = colourJournal(&log, "A");
        director->runWithScene(a);
        tick();
        tick();
        log.clear();
        return a;
    }
    // Ticks until `scene` runs (at most `limit` frames); returns the count.
    int runUntil(Scene* scene, int limit = 200)
    {
        int n = 0;
        while (director->getRunningScene() != scene && n < limit) {
            tick();
            ++n;
        }
        return n;
    }
    uint32_t px(int x, int y) const { return fx->ctx.pixel(x, y); }

    std::unique_ptr<RenderFixture> fx;
    Director* director = nullptr;
    corvid::test::ManualClock clock;
    Log log;
    EventListenerCustom* listener = nullptr;
    int heard = 0;
};

// Colour channels within tol (the framebuffer's alpha is the blend's own).
bool transitionNear(uint32_t a, uint32_t b, int tol)
{
    for (int s = 8; s < 32; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol)
            return false;
    return true;
}

} // namespace

TEST_F(TransitionSceneTest, HandOverSendsEachNotificationOnceAndTurnsInputOffForItsDuration)
{
    start();
    JournalScene* b = colourJournal(&log, "B", Color4B(255, 0, 0, 255));
    TransitionScene* t = TransitionMoveInR::create(0.5f, b);
    ASSERT_NE(nullptr, t);
    director->replaceScene(t);
    tick();
    EXPECT_EQ(t, director->getRunningScene());
    EXPECT_EQ((Log{"A.exitStart", "B.enter"}), log);
    EXPECT_FALSE(inputOn());
    log.clear();
    runUntil(b);
    ASSERT_EQ(b, director->getRunningScene());
    EXPECT_EQ((Log{"A.exit", "B.enterDone", "A.cleanup"}), log);
    EXPECT_TRUE(inputOn());
    EXPECT_TRUE(b->isRunning());
    EXPECT_EQ(Vec2(0, 0), b->getPosition());
    log.clear();
    tick();
    EXPECT_TRUE(log.empty());
}

TEST_F(TransitionSceneTest, PushedTransitionKeepsTheOldSceneAndNoSceneMeansAnEmptyOne)
{
    JournalScene* a = start();
    JournalScene* b = colourJournal(&log, "B");
    director->pushScene(TransitionFade::create(0.25f, b));
    runUntil(b);
    ASSERT_EQ(b, director->getRunningScene());
    EXPECT_EQ((Log{"A.exitStart", "B.enter", "A.exit", "B.enterDone"}), log); // no cleanup
    EXPECT_FALSE(a->isRunning());

    // Refused: no in scene, or the running scene itself.
    EXPECT_EQ(nullptr, TransitionFade::create(1, nullptr));
    EXPECT_EQ(nullptr, TransitionFlipX::create(1, b));
    EXPECT_EQ(nullptr, TransitionScene::create(1, b));
}

TEST_F(TransitionSceneTest, TransitionWithoutARunningSceneStartsFromAnEmptyOne)
{
    JournalScene* b = colourJournal(&log, "B");
    TransitionScene* t = TransitionFlipY::create(0.25f, b);
    ASSERT_NE(nullptr, t);
    ASSERT_NE(nullptr, t->getOutScene());
    director->runWithScene(t);
    runUntil(b);
    EXPECT_EQ(b, director->getRunningScene());
    EXPECT_EQ((Log{"B.enter", "B.enterDone"}), log);
    EXPECT_TRUE(inputOn());
}

TEST_F(TransitionSceneTest, ReplacingARunningTransitionEntersTheNewScene)
{
    start();
    JournalScene* b = colourJournal(&log, "B");
    b->retain(); // checked after the abandoned transition let it go
    director->replaceScene(TransitionSlideInL::create(1.0f, b));
    tick();
    tick();
    log.clear();
    JournalScene* c = colourJournal(&log, "C"); // made after the frames drained the pool
    c->retain();
    director->replaceScene(c);
    tick();
    EXPECT_EQ(c, director->getRunningScene());
    EXPECT_TRUE(c->isRunning());
    EXPECT_FALSE(b->isRunning());
    // Both scenes the abandoned transition held have left the director:
    // they are exited and cleaned up.
    EXPECT_EQ((Log{"A.exit", "B.exit", "A.cleanup", "B.cleanup", "C.enter", "C.enterDone"}), log);
    EXPECT_TRUE(inputOn());
    // The abandoned transition's actions never hand over later.
    for (int i = 0; i < 30; ++i)
        tick();
    EXPECT_EQ(c, director->getRunningScene());

    // A transition replacing a transition.
    log.clear();
    JournalScene* d = colourJournal(&log, "D");
    d->retain();
    director->replaceScene(TransitionFade::create(1.0f, d));
    tick();
    tick();
    JournalScene* e = colourJournal(&log, "E");
    director->replaceScene(TransitionMoveInL::create(0.25f, e));
    runUntil(e);
    EXPECT_EQ(e, director->getRunningScene());
    EXPECT_TRUE(e->isRunning());
    EXPECT_FALSE(d->isRunning());
    EXPECT_FALSE(c->isRunning());
    EXPECT_TRUE(inputOn());
    // Nothing but the test holds the abandoned in scenes: their transitions'
    // actions left the action manager.
    EXPECT_EQ(1u, b->getReferenceCount());
    EXPECT_EQ(1u, d->getReferenceCount());
    EXPECT_EQ(0, director->getActionManager()->getNumberOfRunningActionsInTarget(b));
    b->release();
    c->release();
    d->release();
}

TEST_F(TransitionSceneTest, EveryFamilyEndsWithTheInSceneRunningAndReset)
{
    using Make = std::function<TransitionScene*(float, Scene*)>;
    const std::vector<std::pair<const char*, Make>> families = {
        {"RotoZoom", [](float d, Scene* s) { return TransitionRotoZoom::create(d, s); }},
        {"JumpZoom", [](float d, Scene* s) { return TransitionJumpZoom::create(d, s); }},
        {"MoveInL", [](float d, Scene* s) { return TransitionMoveInL::create(d, s); }},
        {"MoveInR", [](float d, Scene* s) { return TransitionMoveInR::create(d, s); }},
        {"MoveInT", [](float d, Scene* s) { return TransitionMoveInT::create(d, s); }},
        {"MoveInB", [](float d, Scene* s) { return TransitionMoveInB::create(d, s); }},
        {"SlideInL", [](float d, Scene* s) { return TransitionSlideInL::create(d, s); }},
        {"SlideInR", [](float d, Scene* s) { return TransitionSlideInR::create(d, s); }},
        {"SlideInT", [](float d, Scene* s) { return TransitionSlideInT::create(d, s); }},
        {"SlideInB", [](float d, Scene* s) { return TransitionSlideInB::create(d, s); }},
        {"ShrinkGrow", [](float d, Scene* s) { return TransitionShrinkGrow::create(d, s); }},
        {"FlipX", [](float d, Scene* s) { return TransitionFlipX::create(d, s); }},
        {"FlipY", [](float d, Scene* s) { return TransitionFlipY::create(d, s); }},
        {"FlipAngular", [](float d, Scene* s) { return TransitionFlipAngular::create(d, s); }},
        {"ZoomFlipX", [](float d, Scene* s) { return TransitionZoomFlipX::create(d, s, TransitionScene::Orientation(2)); }},
        {"ZoomFlipY", [](float d, Scene* s) { return TransitionZoomFlipY::create(d, s); }},
        {"ZoomFlipAngular", [](float d, Scene* s) { return TransitionZoomFlipAngular::create(d, s); }},
        {"Fade", [](float d, Scene* s) { return TransitionFade::create(d, s, Color3B(0, 255, 0)); }},
    };
    start();
    for (const auto& [name, make] : families) {
        Scene* out = director->getRunningScene();
        out->retain();
        JournalScene* in = colourJournal(&log, name);
        TransitionScene* t = make(1.0f, in);
        ASSERT_NE(nullptr, t) << name;
        director->replaceScene(t);
        const int frames = runUntil(in);
        ASSERT_EQ(in, director->getRunningScene()) << name;
        // 1 s at 1/16 s per frame, plus the start, the finish and the switch.
        EXPECT_LE(frames, 21) << name;
        EXPECT_TRUE(in->isVisible()) << name;
        EXPECT_EQ(Vec2(0, 0), in->getPosition()) << name;
        EXPECT_EQ(1.0f, in->getScaleX()) << name;
        EXPECT_EQ(0.0f, in->getRotation()) << name;
        EXPECT_FALSE(out->isRunning()) << name;
        out->release();
        EXPECT_TRUE(inputOn()) << name;
        EXPECT_EQ(0, director->getActionManager()->getNumberOfRunningActionsInTarget(in)) << name;
    }
}

TEST_F(TransitionSceneTest, JumpZoomInSceneWaitsOffScreenAtHalfSizeForTheFirstHalf)
{
    start();
    JournalScene* b = colourJournal(&log, "B");
    director->replaceScene(TransitionJumpZoom::create(1.0f, b));
    tick(); // enters
    for (int i = 0; i < 7; ++i) {
        tick();
        EXPECT_EQ(Vec2(kSize, 0), b->getPosition()) << i;
        EXPECT_EQ(0.5f, b->getScale()) << i;
    }
    runUntil(b);
    EXPECT_EQ(Vec2(0, 0), b->getPosition());
}

TEST_F(TransitionSceneTest, MoveInREdgeIsWhereTheEasedMovePutsIt)
{
    const uint32_t BLUE = corvid::test::rgba(0, 0, 255), RED = corvid::test::rgba(255, 0, 0);
    start(); // A is blue
    JournalScene* b = colourJournal(&log, "B", Color4B(255, 0, 0, 255));
    director->replaceScene(TransitionMoveInR::create(1.0f, b));
    tick(); // the transition enters; its move starts at the next update
    tick(); // first step: the in scene at x = 64, all blue
    EXPECT_EQ(BLUE, px(63, 30));
    // x = 64 - 64 * sqrt(t) under an ease-out of rate 2.
    // After k more frames of 1/16 s the move has run k/16 s; at 4/16 and
    // 9/16 the edge is at 32 and 16.
    for (int k = 1; k <= 9; ++k) {
        tick();
        const float t = k / 16.0f;
        const int edge = int(std::lround(64.0f - 64.0f * std::sqrt(t)));
        if (k == 4 || k == 9) {
            EXPECT_EQ(BLUE, px(edge - 1, 10)) << k;
            EXPECT_EQ(RED, px(edge, 10)) << k;
            EXPECT_EQ(RED, px(63, 50)) << k;
            EXPECT_EQ(BLUE, px(0, 50)) << k;
        }
    }
    EXPECT_EQ(Vec2(16, 0), b->getPosition());
}

TEST_F(TransitionSceneTest, FadePixelsBlendSceneAndColourAndEndOnTheInSceneAlone)
{
    // The in scene alone, drawn before the transition.
    JournalScene* b = colourJournal(&log, "B", Color4B(255, 0, 0, 255));
    b->retain(); // outlives the pool drains of the frames below
    b->onEnter(); // cameras join a scene as it enters
    b->render(director->getRenderer());
    b->onExit();
    const std::vector<uint8_t> alone = fx->ctx.readPixels();

    start(); // blue
    director->replaceScene(TransitionFade::create(1.0f, b, Color3B(255, 255, 255)));
    tick(); // enters
    tick(); // first step: opacity 0
    EXPECT_EQ(corvid::test::rgba(0, 0, 255), px(20, 20));
    for (int k = 1; k <= 12; ++k) {
        tick();
        const float elapsed = k / 16.0f;
        if (k == 4) {
            // First half: a = 127/255 of white over the blue out scene.
            const float a = 127.0f / 255.0f;
            const uint32_t expected = corvid::test::rgba(uint8_t(std::lround(255 * a)), uint8_t(std::lround(255 * a)), 255);
            EXPECT_TRUE(transitionNear(expected, px(20, 20), 2)) << std::hex << px(20, 20);
            EXPECT_FALSE(b->isVisible());
        }
        if (k == 12) {
            // Second half: the colour clears over the red in scene.
            const float a = 1.0f - (elapsed - 0.5f) / 0.5f;
            const uint8_t c = uint8_t(std::lround(255 * (float(int(255 * a)) / 255.0f)));
            EXPECT_TRUE(transitionNear(corvid::test::rgba(255, c, c), px(40, 40), 2)) << std::hex << px(40, 40);
            EXPECT_TRUE(b->isVisible());
        }
    }
    TransitionScene* t = static_cast<TransitionScene*>(director->getRunningScene());
    EXPECT_NE(nullptr, t->getChildByTag(int(0xFADEFADE)));
    t->retain();
    runUntil(b);
    tick();
    EXPECT_EQ(nullptr, t->getChildByTag(int(0xFADEFADE)));
    t->release();
    EXPECT_EQ(alone, fx->ctx.readPixels());
    b->release();
}
