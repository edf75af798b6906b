// The game's application object: GL attributes, the launch steps in order
// (and the GL view it makes only when the host made none), the background
// and foreground handlers' order and effects on the director, the exact
// custom events, the once-per-return appraisal call and the teardown.

#include "app/AppDelegate.h"
#include "app/ConfigParser.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "linux/DirectorCaller.h"
#include "linux/GLViewImpl.h"
#include "platform/HostPaths.h"
#include "linux/HostView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cc;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// Records the script globals the shell calls.
class RecordingDelegate : public AppDelegate {
public:
    std::vector<std::string> scriptCalls;

protected:
    void callScriptGlobal(const char* name) override { scriptCalls.push_back(name); }
};

// The director's state as a step starts.
struct StepState {
    std::string step;
    bool animating;
    bool paused;
    bool inBackground;

    bool operator==(const StepState& o) const
    {
        return step == o.step && animating == o.animating && paused == o.paused && inBackground == o.inBackground;
    }
};

std::ostream& operator<<(std::ostream& out, const StepState& s)
{
    return out << "{" << s.step << ", animating " << s.animating << ", paused " << s.paused << ", background " << s.inBackground << "}";
}

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostPaths::setBundleRoot(bundle.path());
        HostPaths::setDataRoot(data.path());
        FileUtils::destroyInstance();
        ConfigParser::purge();
        HostView::setDefaultBackend(HostView::Backend::HEADLESS);
    }
    void TearDown() override
    {
        DirectorCaller::destroy();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ConfigParser::purge();
        FileUtils::destroyInstance();
        HostView::clearDefaultBackend();
        HostPaths::setBundleRoot("");
        HostPaths::setDataRoot("");
    }

    // Observes every step of `app` with the director's state at its start.
    void observe(AppDelegate& app)
    {
        app.setStepObserver([this, &app](const char* step) {
            Director* director = Director::getInstance();
            states.push_back({step, director->isAnimationRunning(), director->isPaused(), app.isInBackground()});
        });
    }

    // Records the two life-cycle events with the director's state then.
    void listenToLifeCycleEvents(AppDelegate& app)
    {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        // Enabled when the director gets its GL view; these tests have none.
        dispatcher->setEnabled(true);
        for (const char* name : {"APP_ENTER_BACKGROUND_EVENT", "APP_ENTER_FOREGROUND_EVENT"}) {
            std::string event = name;
            dispatcher->addCustomEventListener(event, [this, event, &app](EventCustom* e) {
                EXPECT_EQ(e->getUserData(), nullptr);
                Director* director = Director::getInstance();
                events.push_back({event, director->isAnimationRunning(), director->isPaused(), app.isInBackground()});
            });
        }
    }

    std::vector<std::string> stepNames() const
    {
        std::vector<std::string> names;
        for (const StepState& s : states)
            names.push_back(s.step);
        return names;
    }

    TempDir bundle;
    TempDir data;
    std::vector<StepState> states;
    std::vector<StepState> events;
};

TEST_F(AppDelegateTest, AsksForRGBA8WithPackedDepthStencil)
{
    GLContextAttrs none = {0, 0, 0, 0, 0, 0};
    GLView::setGLContextAttrs(none);
    AppDelegate app;
    app.initGLContextAttrs();
    GLContextAttrs attrs = GLView::getGLContextAttrs();
    EXPECT_EQ(attrs.redBits, 8);
    EXPECT_EQ(attrs.greenBits, 8);
    EXPECT_EQ(attrs.blueBits, 8);
    EXPECT_EQ(attrs.alphaBits, 8);
    EXPECT_EQ(attrs.depthBits, 24);
    EXPECT_EQ(attrs.stencilBits, 8);
    GLViewImpl::convertAttrs();
    EXPECT_EQ(GLViewImpl::getPixelFormat(), HostView::FORMAT_RGBA8);
    EXPECT_EQ(GLViewImpl::getDepthFormat(), HostView::FORMAT_DEPTH24_STENCIL8);
    // The one application of the process.
    EXPECT_EQ(Application::getInstance(), &app);
}

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrderAndMakesAViewOnlyWhenNoneExists)
{
    writeFile(bundle.file("config.json"), R"({"init_cfg": {"width": 200, "height": 320, "name": "Launch"}})");
    const std::vector<std::string> order = {
        "create GL view", "create reward video controller", "create Lua engine", "register Lua modules",
        "preload Lua C modules", "register script extensions", "register analytics functions",
        "register app functions", "set script key", "load game archive", "run entry script",
    };

    RecordingDelegate app;
    observe(app);
    Director* director = Director::getInstance();
    director->stopAnimation();
    ASSERT_EQ(director->getOpenGLView(), nullptr);
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(stepNames(), order);

    // No view from the host: one from the configuration (the larger side
    // across), named after it, handed to the director, animation started.
    GLView* made = director->getOpenGLView();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getFrameSize().width, 320);
    EXPECT_EQ(made->getFrameSize().height, 200);
    EXPECT_EQ(static_cast<HostView*>(made->getEAGLView())->getBackend(), HostView::Backend::HEADLESS);
    EXPECT_TRUE(director->isAnimationRunning());
    // The view exists from the first step on.
    ASSERT_GE(states.size(), 2u);
    EXPECT_FALSE(states[0].animating);
    EXPECT_TRUE(states[1].animating);

    // A view the host set is kept; launching makes no other.
    states.clear();
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(director->getOpenGLView(), made);
    EXPECT_EQ(stepNames(), order);
    // Launching never calls onAppraisal.
    EXPECT_TRUE(app.scriptCalls.empty());
}

TEST_F(AppDelegateTest, BackgroundStopsThenPausesThenFlagsThenTellsTheScripts)
{
    RecordingDelegate app;
    Director* director = Director::getInstance();
    director->startAnimation();
    listenToLifeCycleEvents(app);
    observe(app);

    app.applicationDidEnterBackground();
    const std::vector<StepState> expected = {
        {"analytics background", true, false, false},
        {"stop animation", true, false, false},
        {"pause director", false, false, false},
        {"set background flag", false, true, false},
        {"pause audio", false, true, true},
        {"dispatch background event", false, true, true},
    };
    EXPECT_EQ(states, expected);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (StepState{"APP_ENTER_BACKGROUND_EVENT", false, true, true}));
    EXPECT_TRUE(director->isPaused());
    EXPECT_FALSE(director->isAnimationRunning());
}

TEST_F(AppDelegateTest, ForegroundResumesStartsTellsTheScriptsThenAppraisesOnce)
{
    RecordingDelegate app;
    Director* director = Director::getInstance();
    director->startAnimation();
    listenToLifeCycleEvents(app);

    // Twice into the background without a return in between.
    app.applicationDidEnterBackground();
    app.applicationDidEnterBackground();
    events.clear();
    observe(app);

    app.applicationWillEnterForeground();
    const std::vector<StepState> expected = {
        {"resume director", false, true, true},
        {"start animation", false, false, true},
        {"analytics foreground", true, false, true},
        {"resume audio", true, false, true},
        {"dispatch foreground event", true, false, true},
        {"call onAppraisal", true, false, false},
    };
    EXPECT_EQ(states, expected);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (StepState{"APP_ENTER_FOREGROUND_EVENT", true, false, true}));
    EXPECT_EQ(app.scriptCalls, std::vector<std::string>{"onAppraisal"});

    // A return without a preceding background: the event, no appraisal.
    states.clear();
    events.clear();
    app.applicationWillEnterForeground();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(stepNames().back(), "dispatch foreground event");
    EXPECT_EQ(app.scriptCalls.size(), 1u);

    // Each return from the background appraises once.
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_EQ(app.scriptCalls, (std::vector<std::string>{"onAppraisal", "onAppraisal"}));
}

TEST_F(AppDelegateTest, TheScriptSeamIsHarmlessWithoutABridge)
{
    // The real delegate (no script bridge yet) goes through a whole
    // background and return without a script engine.
    AppDelegate app;
    Director::getInstance()->startAnimation();
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_FALSE(app.isInBackground());
    EXPECT_FALSE(Director::getInstance()->isPaused());
}

TEST_F(AppDelegateTest, DestructionPurgesTheConfigurationAndUnregisters)
{
    writeFile(bundle.file("config.json"), R"({"init_cfg": {"name": "First"}})");
    auto* app = new AppDelegate();
    EXPECT_EQ(Application::getInstance(), app);
    EXPECT_EQ(ConfigParser::getInstance()->getInitViewName(), "First");
    // The configuration is read once; only a purge makes it read again.
    writeFile(bundle.file("config.json"), R"({"init_cfg": {"name": "Second"}})");
    EXPECT_EQ(ConfigParser::getInstance()->getInitViewName(), "First");
    delete app;
    EXPECT_EQ(Application::getInstance(), nullptr);
    EXPECT_EQ(ConfigParser::getInstance()->getInitViewName(), "Second");
}

} // namespace
