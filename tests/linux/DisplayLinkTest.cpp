// The display link and the application object: frame intervals from
// seconds, one link per restart, real-time pacing with an injected clock,
// fixed-delta runs, destruction from inside a tick, and the application's
// run, language and platform answers.
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/Scheduler.h"
#include "platform/Application.h"
#include "linux/DirectorCaller.h"
#include "linux/GLViewImpl.h"
#include "linux/HostView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace cc;

namespace {

class DisplayLinkFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        DirectorCaller::destroy();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Records every scheduler update's delta time.
    std::vector<float>* recordDeltas()
    {
        Director::getInstance()->getScheduler()->schedulePerFrame([this](float dt) { deltas.push_back(dt); }, &deltas, 0, false);
        return &deltas;
    }

    std::vector<float> deltas;
};

TEST_F(DisplayLinkFixture, FrameIntervalIsSecondsTimesSixtyTruncated)
{
    const struct {
        double seconds;
        int interval;
    } cases[] = {
        {1.0 / 60, 1}, {1.0 / 30, 2}, {0.25, 15}, {0.02, 1}, {0.5, 30},
        // Below one refresh: 0 is kept and ticks on every refresh.
        {0.001, 0}, {0.0, 0}, {-1.0, 0}, {std::nan(""), 0},
        // Too large for an int: clamped, not undefined.
        {1e300, INT_MAX},
    };
    DirectorCaller* caller = DirectorCaller::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->getInterval(), c.interval);
        EXPECT_TRUE(caller->isTicking());
    }
    caller->setAnimationInterval(0.001);
    EXPECT_DOUBLE_EQ(caller->tickPeriod(), 1.0 / 60);
    caller->setAnimationInterval(0.25);
    EXPECT_DOUBLE_EQ(caller->tickPeriod(), 15.0 / 60);
}

TEST_F(DisplayLinkFixture, RestartingLeavesOneLinkAndStopIsHarmless)
{
    DirectorCaller* caller = DirectorCaller::getInstance();
    EXPECT_EQ(caller->getInterval(), 1);
    EXPECT_FALSE(caller->isTicking());
    caller->stopMainLoop(); // stopping a stopped link
    EXPECT_EQ(caller->run(5), 0u);

    unsigned int generation = caller->getLinkGeneration();
    caller->startMainLoop();
    caller->startMainLoop();
    EXPECT_EQ(caller->getLinkGeneration(), generation + 2);
    EXPECT_TRUE(caller->isTicking());

    // One link: three frames are three ticks, not six.
    caller->setFixedDelta(0.01);
    Director::getInstance()->startAnimation();
    unsigned int before = Director::getInstance()->getTotalFrames();
    EXPECT_EQ(caller->run(3), 3u);
    // The first tick after startAnimation is skipped whole.
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), before + 2);

    caller->stopMainLoop();
    EXPECT_FALSE(caller->isTicking());
    EXPECT_EQ(caller->run(3), 0u);
}

TEST_F(DisplayLinkFixture, RealTimeRunSleepsUntilTheNextSelectedRefresh)
{
    DirectorCaller* caller = DirectorCaller::getInstance();
    double now = 100.0;
    std::vector<double> sleeps;
    caller->setClock([&] { return now; });
    caller->setSleeper([&](double s) {
        sleeps.push_back(s);
        now += s;
    });
    int pumps = 0;
    caller->setEventPump([&] {
        ++pumps;
        // The third pass stalls for a whole second.
        if (pumps == 3)
            now += 1.0;
    });

    caller->setAnimationInterval(1.0 / 30); // every second refresh
    EXPECT_EQ(caller->run(5), 5u);
    EXPECT_EQ(pumps, 5);
    // Two refreshes between ticks; after the stall the schedule restarts
    // from the late tick instead of rushing to catch up.
    ASSERT_EQ(sleeps.size(), 3u);
    EXPECT_NEAR(sleeps[0], 2.0 / 60, 1e-9);
    EXPECT_NEAR(sleeps[1], 2.0 / 60, 1e-9);
    EXPECT_NEAR(sleeps[2], 2.0 / 60, 1e-9);
}

TEST_F(DisplayLinkFixture, FixedDeltaAdvancesEveryFrameByExactlyTheDelta)
{
    DirectorCaller* caller = DirectorCaller::getInstance();
    std::vector<double> sleeps;
    caller->setSleeper([&](double s) { sleeps.push_back(s); });
    recordDeltas();

    caller->setAnimationInterval(1.0 / 60);
    caller->setFixedDelta(0.025);
    Director::getInstance()->startAnimation();
    EXPECT_EQ(caller->run(6), 6u);
    // The first tick is skipped; the next five step exactly 25 ms.
    ASSERT_EQ(deltas.size(), 5u);
    for (float dt : deltas)
        EXPECT_EQ(dt, 0.025f);
    EXPECT_TRUE(sleeps.empty());

    // Back to the wall clock.
    caller->setFixedDelta(0);
    EXPECT_DOUBLE_EQ(caller->getFixedDelta(), 0);
}

// A view that counts how often its window events are polled.
class DisplayLinkPollCountingView : public GLView {
public:
    // As a real view: the director's end hands back its reference.
    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    void pollEvents() override { ++polls; }
    int polls = 0;
};

TEST_F(DisplayLinkFixture, InputIsPolledOncePerTickWhetherOrNotTheFrameDraws)
{
    // A current context for the director's GL set-up of the view.
    GLViewImpl* context = GLViewImpl::createHeadless("poll", Rect(0, 0, 16, 16));
    ASSERT_NE(context, nullptr);
    context->retain();
    auto* view = new DisplayLinkPollCountingView();
    view->setFrameSize(16, 16);
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->runWithScene(Scene::create());

    DirectorCaller* caller = DirectorCaller::getInstance();
    caller->setFixedDelta(0.01);
    caller->startMainLoop();
    EXPECT_EQ(caller->run(4), 4u);
    EXPECT_EQ(view->polls, 4);

    // A stopped animation draws nothing, and the window is still heard.
    director->stopAnimation();
    EXPECT_EQ(caller->run(3), 3u);
    EXPECT_EQ(view->polls, 7);

    Director::destroyInstance();
    view->release();
    context->release();
}

TEST_F(DisplayLinkFixture, ScriptHookRunsBeforeEachTickAndQuitEndsTheRun)
{
    DirectorCaller* caller = DirectorCaller::getInstance();
    caller->setFixedDelta(0.01);
    caller->startMainLoop();
    std::vector<unsigned int> seen;
    caller->setBeforeTick([&](unsigned int tick) {
        seen.push_back(tick);
        if (tick == 4)
            caller->requestQuit();
    });
    EXPECT_EQ(caller->run(0), 4u);
    EXPECT_EQ(seen, (std::vector<unsigned int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(caller->isQuitRequested());

    // A window's close button ends the run the same way.
    HostView::Config config;
    config.frame = Rect(0, 0, 8, 8);
    HostView* view = HostView::create(config);
    ASSERT_NE(view, nullptr);
    view->retain(); // each frame drains the autorelease pool
    caller->setBeforeTick([&](unsigned int tick) {
        if (tick == 2)
            view->requestClose();
    });
    EXPECT_EQ(caller->run(0), 2u);
    EXPECT_TRUE(view->shouldClose());
    view->release();
}

TEST_F(DisplayLinkFixture, DestroyFromInsideATickEndsTheRunSafely)
{
    DirectorCaller* caller = DirectorCaller::getInstance();
    caller->setFixedDelta(0.01);
    caller->startMainLoop();
    int updates = 0;
    // What the GL view's end does when the director is purged mid-frame.
    Director::getInstance()->getScheduler()->schedulePerFrame([&](float) {
        if (++updates == 2)
            DirectorCaller::destroy();
    }, &updates, 0, false);
    Director::getInstance()->startAnimation();
    EXPECT_EQ(caller->run(100), 3u); // skipped tick, then two updates
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(DirectorCaller::peekInstance(), nullptr);

    // A fresh instance starts over.
    DirectorCaller* fresh = DirectorCaller::getInstance();
    EXPECT_EQ(fresh->getInterval(), 1);
    EXPECT_FALSE(fresh->isTicking());

    // Destroyed during a lone tick (outside run): gone once the tick returns.
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(&updates);
    updates = 0;
    Director::getInstance()->getScheduler()->schedulePerFrame([&](float) {
        ++updates;
        DirectorCaller::destroy();
    }, &updates, 0, false);
    fresh->setFixedDelta(0.01);
    Director::getInstance()->startAnimation();
    fresh->doCaller(); // the skipped first frame
    EXPECT_EQ(updates, 0);
    fresh->doCaller();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(DirectorCaller::peekInstance(), nullptr);
}

// ---- the application ----

class TestApp : public Application {
public:
    explicit TestApp(bool launches)
        : launches(launches)
    {
    }
    bool applicationDidFinishLaunching() override
    {
        ++launchCalls;
        return launches;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    bool launches;
    int launchCalls = 0;
};

TEST_F(DisplayLinkFixture, RunStartsTheLinkOnlyWhenLaunchingSucceeds)
{
    {
        TestApp app(false);
        EXPECT_EQ(Application::getInstance(), &app);
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(app.launchCalls, 1);
        EXPECT_TRUE(DirectorCaller::peekInstance() == nullptr || !DirectorCaller::peekInstance()->isTicking());
    }
    EXPECT_EQ(Application::getInstance(), nullptr);

    TestApp app(true);
    Application::setFrameLimit(4);
    Application::setFixedDelta(0.02);
    recordDeltas();
    Director::getInstance()->startAnimation();
    EXPECT_EQ(app.run(), 0);
    Application::setFrameLimit(0);
    Application::setFixedDelta(0);
    EXPECT_TRUE(DirectorCaller::getInstance()->isTicking());
    EXPECT_EQ(deltas.size(), 3u);

    app.setAnimationInterval(1.0 / 30);
    EXPECT_EQ(DirectorCaller::getInstance()->getInterval(), 2);
}

TEST_F(DisplayLinkFixture, LanguageFromTheLocale)
{
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<const char*, std::string>> saved;
    for (const char* n : names) {
        const char* v = getenv(n);
        saved.emplace_back(n, v ? v : "\x01");
        unsetenv(n);
    }

    struct Case {
        const char* variable;
        const char* value;
        LanguageType type;
        const char* code;
    };
    const Case cases[] = {
        {"LANG", "zh_CN.UTF-8", LanguageType::CHINESE, "zh"},
        {"LANG", "zh-Hans", LanguageType::CHINESE, "zh"},
        {"LC_ALL", "pt_BR", LanguageType::PORTUGUESE, "pt"},
        {"LANG", "sv", LanguageType::ENGLISH, "sv"},
        {"LANGUAGE", "nb_NO:en_US", LanguageType::NORWEGIAN, "nb"},
        {"LC_MESSAGES", "ja_JP.eucJP", LanguageType::JAPANESE, "ja"},
        {"LANG", "de_DE@euro", LanguageType::GERMAN, "de"},
        {"LANG", "pl", LanguageType::POLISH, "pl"},
        // At most two characters of the code.
        {"LANG", "fil_PH", LanguageType::ENGLISH, "fi"},
        {"LANG", "C", LanguageType::ENGLISH, "en"},
        {nullptr, nullptr, LanguageType::ENGLISH, "en"},
    };
    TestApp app(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        for (const char* n : names)
            unsetenv(n);
        if (c.variable)
            setenv(c.variable, c.value, 1);
        EXPECT_EQ(app.getCurrentLanguage(), c.type);
        EXPECT_STREQ(app.getCurrentLanguageCode(), c.code);
    }
    // $LANGUAGE wins over $LANG.
    setenv("LANG", "fr_FR.UTF-8", 1);
    setenv("LANGUAGE", "it", 1);
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::ITALIAN);

    for (auto& [n, v] : saved) {
        if (v == "\x01")
            unsetenv(n);
        else
            setenv(n, v.c_str(), 1);
    }
}

TEST_F(DisplayLinkFixture, PlatformAndURL)
{
    TestApp app(true);
    EXPECT_EQ(int(app.getTargetPlatform()), 4);
    Application::setTablet(true);
    EXPECT_EQ(int(app.getTargetPlatform()), 5);
    Application::setTablet(false);

    corvid::test::LogCapture log;
    EXPECT_FALSE(app.openURL("https://example.org/"));
    EXPECT_TRUE(log.contains("https://example.org/"));
    EXPECT_FALSE(app.openURL(nullptr));
}

} // namespace
