// The application controller in-process: the launch sequence's order as the
// application sees it, the view's size from the flags or the configuration,
// scripted touches reaching a listener in design units, the window's focus
// and iconify driving the director and the application's life cycle, the
// empty scene of a game that shows none, and the screenshot of the last
// frame drawn.

#include "app/AppDelegate.h"
#include "app/ConfigParser.h"
#include "host/AppController.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Scheduler.h"
#include "base/Touch.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "linux/DirectorCaller.h"
#include "platform/HostPaths.h"
#include "linux/HostView.h"
#include "support/TestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::fixture;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// Drives the host's application controller inside the test process. A test makes an application
// object, then a controller from the fixture's options; didFinishLaunching() builds the view, and
// run() calls the application's launch handler and ticks until the frame count or a quit request
// ends it. Listeners, scheduled callbacks and a design size are added between those two calls,
// once the director has its view and before the first tick. The director, configuration, file
// utilities and folder roots are shared by the whole process, so the fixture resets them around
// each test.
class AppControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GLView::resetTouchSlots();
        // Run from the empty bundle folder: a path that no search path
        // finds is opened relative to the working directory, which under
        // CTest is the repository with the demo game's archive.
        char* cwd = getcwd(nullptr, 0);
        // With a null buffer getcwd allocates the string, hence the free below. If it fails the
        // name stays empty, and TearDown then leaves the working directory alone.
        previousDirectory = cwd ? cwd : "";
        free(cwd);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(chdir(res.path().c_str()), 0);
        // A game that starts and shows nothing of its own.
        writeFile(res.file("main.lua"), "-- no scene\n");
        // Defaults for a small headless launch. Tests change single fields before they build their
        // controller, which gets the options at construction.
        options.resDir = res.path();
        options.dataDir = data.path();
        options.backend = HostOptions::Backend::HEADLESS;
        options.width = 200;
        options.height = 100;
        options.fixedDelta = 0.016;
    }
    // These objects outlive the controller, so without this a later test in the same process would
    // start with the previous one's director, view and configuration.
    void TearDown() override
    {
        DirectorCaller::destroy();
        Director::destroyInstance();
        // Emptied after the director is destroyed, so that objects autoreleased during its
        // teardown are dropped too.
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLView::resetTouchSlots();
        ConfigParser::purge();
        FileUtils::destroyInstance();
        HostPaths::setBundleRoot("");
        HostPaths::setDataRoot("");
        // Done before the TempDir members are destroyed, so the process is no longer inside one of
        // them at that point.
        if (!previousDirectory.empty()) {
            EXPECT_EQ(chdir(previousDirectory.c_str()), 0);
        }
    }

    std::string previousDirectory;

    TempDir res;
    TempDir data;
    HostOptions options;
    // Filled by didFinishLaunching() and run() when they fail; the assertions print it.
    std::string error;
};

// Records what the launch sequence has done when the application is asked.
class LaunchProbe : public AppDelegate {
public:
    std::vector<std::string> calls;
    // This and the next flag start at the opposite of what the test expects, so a handler that
    // never runs fails the test instead of passing by default.
    bool viewAtAttrs = true;
    bool directorHadViewAtLaunch = false;
    unsigned int pixelFormat = 0;
    unsigned int depthFormat = 0;
    // A plain pointer that holds no reference: the scene must still be alive when run() reaches
    // the launch handler. Null means the game shows no scene.
    Scene* ownScene = nullptr;

    void initGLContextAttrs() override
    {
        calls.push_back("initGLContextAttrs");
        viewAtAttrs = Director::getInstance()->getOpenGLView() != nullptr;
        AppDelegate::initGLContextAttrs();
    }
    bool applicationDidFinishLaunching() override
    {
        calls.push_back("applicationDidFinishLaunching");
        GLView* glView = Director::getInstance()->getOpenGLView();
        directorHadViewAtLaunch = glView != nullptr;
        if (glView) {
            // The cast is unchecked and relies on the host's GLView carrying a HostView; the
            // launch test compares that pointer with the controller's own view.
            auto* view = static_cast<HostView*>(glView->getEAGLView());
            pixelFormat = view->getPixelFormat();
            depthFormat = view->getDepthFormat();
        }
        // Handed to the director before the base handler runs, so the game's scene is already
        // known when the shell decides whether to supply an empty one.
        if (ownScene)
            Director::getInstance()->runWithScene(ownScene);
        return AppDelegate::applicationDidFinishLaunching();
    }
};

TEST_F(AppControllerTest, LaunchBuildsTheViewBeforeTheApplicationRuns)
{
    // The probe is never passed to the controller, yet its handlers get called: constructing an
    // AppDelegate is what makes it the application. It therefore comes before the controller, and
    // being declared first it is also destroyed last.
    LaunchProbe app;
    options.frames = 3;
    AppController controller(options);
    // This part of the launch stops short of the application's own handler. The call list holds
    // one entry after it and gains the second only in run().
    ASSERT_TRUE(controller.didFinishLaunching(error)) << error;
    // GL attributes first, converted into the view's formats; the view is
    // owned by the root view controller and handed to the director.
    EXPECT_EQ(app.calls, std::vector<std::string>{"initGLContextAttrs"});
    EXPECT_FALSE(app.viewAtAttrs);
    HostView* view = controller.getView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(controller.viewController()->getView(), view);
    EXPECT_EQ(view->getBackend(), HostView::Backend::HEADLESS);
    EXPECT_EQ(view->getWidth(), 200);
    EXPECT_EQ(view->getHeight(), 100);
    GLView* glView = Director::getInstance()->getOpenGLView();
    ASSERT_NE(glView, nullptr);
    EXPECT_EQ(glView->getEAGLView(), view);

    // Then the application: its launch handler with the view in place.
    EXPECT_EQ(controller.run(error), AppController::EXIT_OK) << error;
    EXPECT_EQ(app.calls, (std::vector<std::string>{"initGLContextAttrs", "applicationDidFinishLaunching"}));
    EXPECT_TRUE(app.directorHadViewAtLaunch);
    EXPECT_EQ(app.pixelFormat, HostView::FORMAT_RGBA8);
    EXPECT_EQ(app.depthFormat, HostView::FORMAT_DEPTH24_STENCIL8);
    // The frame limit counts ticks, including the first one, which draws nothing.
    EXPECT_EQ(controller.getTicks(), 3u);
    // No scene from the game: the shell shows an empty one (a plain scene
    // with nothing added).
    Scene* running = Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    // Compared with a fresh scene instead of zero, because a plain scene may start with children
    // of its own.
    EXPECT_EQ(running->getChildrenCount(), Scene::create()->getChildrenCount());
    EXPECT_EQ(Director::getInstance()->getSceneStackSize(), 1);
}

TEST_F(AppControllerTest, ASceneFromTheGameIsKept)
{
    LaunchProbe app;
    app.ownScene = Scene::create();
    options.frames = 3;
    AppController controller(options);
    ASSERT_TRUE(controller.didFinishLaunching(error)) << error;
    EXPECT_EQ(controller.run(error), AppController::EXIT_OK) << error;
    // The same pointer, not merely an equal scene: the shell must neither replace the game's scene
    // nor, by the next check, push another over it.
    EXPECT_EQ(Director::getInstance()->getRunningScene(), app.ownScene);
    EXPECT_EQ(Director::getInstance()->getSceneStackSize(), 1);
}

TEST_F(AppControllerTest, ViewSizeComesFromTheFlagElseFromTheConfigurationsOrientation)
{
    // Without a flag the configured size is used, and isLandscape false swaps it: 300 x 200
    // becomes 200 x 300. Leaving isLandscape out keeps 300 x 200, and having no configuration at
    // all gives 960 x 640.
    const struct {
        const char* config;
        int width, height; // --size, 0 for none
        int expectWidth, expectHeight;
    } cases[] = {
        {nullptr, 0, 0, 960, 640},
        {R"({"init_cfg": {"width": 300, "height": 200}})", 0, 0, 300, 200},
        {R"({"init_cfg": {"width": 300, "height": 200, "isLandscape": false}})", 0, 0, 200, 300},
        // The flag is taken as given, whatever the orientation.
        {R"({"init_cfg": {"width": 300, "height": 200, "isLandscape": false}})", 64, 48, 64, 48},
    };
    // The configuration is purged only in TearDown, so these cases also require each launch to
    // take the size from its own bundle and not keep the previous case's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "no config.json");
        TempDir bundle;
        if (c.config)
            writeFile(bundle.file("config.json"), c.config);
        AppDelegate app;
        HostOptions o = options;
        // This replaces the fixture's folder, so the bundle has no main.lua. None is needed,
        // because run() is not called.
        o.resDir = bundle.path();
        o.width = c.width;
        o.height = c.height;
        {
            AppController controller(o);
            ASSERT_TRUE(controller.didFinishLaunching(error)) << error;
            ASSERT_NE(controller.getView(), nullptr);
            EXPECT_EQ(controller.getView()->getWidth(), c.expectWidth);
            EXPECT_EQ(controller.getView()->getHeight(), c.expectHeight);
            // No design resolution has been set, so the director's window size equals the view's
            // size in pixels.
            EXPECT_EQ(Director::getInstance()->getWinSize().width, float(c.expectWidth));
        }
        // The inner block has already destroyed this case's controller, so what it autoreleased
        // goes before the next launch.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(AppControllerTest, BadFoldersAndInputAreRefusedAsBadOptions)
{
    AppDelegate app;
    TempDir scratch;
    // Serves two cases: given as --res it exists but is no folder, and as the parent of --data it
    // makes creating the folder fail for every user, even root, whom permissions would not stop.
    writeFile(scratch.file("plain"), "not a folder");
    writeFile(scratch.file("bad-input.txt"), "0 down 1 10\n");
    const struct {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers; the scratch
        // folder is passed in because its path is known only at run time.
        void (*edit)(HostOptions&, const TempDir&);
        const char* message;
    } cases[] = {
        {"missing res", [](HostOptions& o, const TempDir& t) { o.resDir = t.file("missing"); }, "--res: '"},
        {"res is a file", [](HostOptions& o, const TempDir& t) { o.resDir = t.file("plain"); }, "is not a folder"},
        {"data under a file", [](HostOptions& o, const TempDir& t) { o.dataDir = t.file("plain") + "/sub"; }, "--data: cannot create"},
        {"missing input", [](HostOptions& o, const TempDir& t) { o.inputFile = t.file("missing.txt"); }, "--input: cannot use"},
        {"malformed input", [](HostOptions& o, const TempDir& t) { o.inputFile = t.file("bad-input.txt"); }, "--input: cannot use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case, so that one bad option does not carry over and hide the next.
        HostOptions o = options;
        c.edit(o, scratch);
        AppController controller(o);
        // Starts false so that the launch has to set it. The flag tells a mistake in the options
        // apart from a failure of the environment, which the next test covers.
        bool badOption = false;
        EXPECT_FALSE(controller.didFinishLaunching(error, &badOption));
        EXPECT_TRUE(badOption);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(AppControllerTest, WindowWithoutADisplayFailsWithAMessage)
{
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    // Copied before the variables are removed, since changing the environment may invalidate the
    // pointers getenv returned. After that the pointers serve only as null checks.
    std::string savedDisplay = display ? display : "", savedWayland = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");

    AppDelegate app;
    options.backend = HostOptions::Backend::WINDOW;
    {
        AppController controller(options);
        // Starts true, the reverse of the test above: the options are valid here, so the launch
        // must clear it.
        bool badOption = true;
        EXPECT_FALSE(controller.didFinishLaunching(error, &badOption));
        EXPECT_FALSE(badOption);
        EXPECT_NE(error.find("cannot create a 200 x 100 window"), std::string::npos) << error;
    }
    // A variable that was absent stays absent instead of coming back empty. The checks above are
    // EXPECTs, not ASSERTs, because an early return would skip this restoring and affect later
    // tests.
    if (display)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    if (wayland)
        setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

TEST_F(AppControllerTest, ScriptedTouchesReachAListenerInDesignUnits)
{
    AppDelegate app;
    options.frames = 6;
    options.inputFile = fixture("host/touch.txt");
    AppController controller(options);
    ASSERT_TRUE(controller.didFinishLaunching(error)) << error;

    // A design area twice the view's size: points double.
    Director* director = Director::getInstance();
    // The view is 200 x 100, so each axis doubles: a touch at (50, 20) in the view arrives as
    // (100, 40). It is set after the launch because the GLView does not exist earlier.
    director->getOpenGLView()->setDesignResolutionSize(400, 200, ResolutionPolicy::EXACT_FIT);
    struct Seen {
        std::string phase;
        int id;
        Vec2 inView;
        Vec2 gl;
    };
    std::vector<Seen> seen;
    auto* listener = EventListenerTouchOneByOne::create();
    // Each handler below holds its own copy of this lambda, but all the copies append to the same
    // vector, so the log keeps the order of delivery across phases.
    auto record = [&seen](const char* phase, Touch* touch) {
        seen.push_back({phase, touch->getID(), touch->getLocationInView(), touch->getLocation()});
    };
    // Returning true claims the touch. A one-by-one listener that returns false gets neither the
    // moves nor the end of that touch.
    listener->onTouchBegan = [record](Touch* t, Event*) {
        record("began", t);
        return true;
    };
    listener->onTouchMoved = [record](Touch* t, Event*) { record("moved", t); };
    listener->onTouchEnded = [record](Touch* t, Event*) { record("ended", t); };
    // A fixed priority ties the listener to no scene node, so it can be added now, before the run
    // shows any scene.
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    EXPECT_EQ(controller.run(error), AppController::EXIT_OK) << error;
    // Fatal, because the checks below index the vector. Exactly three also means that no touch was
    // delivered twice or cancelled into another phase.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].phase, "began");
    EXPECT_EQ(seen[0].inView, Vec2(100, 40));
    // GL coordinates grow upwards from the design area's bottom (through the
    // director's perspective projection, whose eye distance is rounded).
    EXPECT_NEAR(seen[0].gl.x, 100.0f, 0.5f);
    // The design area is 200 high and the touch lies 40 below its top, so y is 200 - 40 = 160.
    EXPECT_NEAR(seen[0].gl.y, 160.0f, 0.5f);
    EXPECT_EQ(seen[1].phase, "moved");
    EXPECT_EQ(seen[1].inView, Vec2(120, 60));
    EXPECT_EQ(seen[2].phase, "ended");
    EXPECT_EQ(seen[2].inView, Vec2(120, 60));
    for (const Seen& s : seen)
        EXPECT_EQ(s.id, 0); // the first touch slot, not the platform's id 7
}

// A snapshot of the director and the application under a label. Equality lets whole logs be
// compared at once, order included, and the stream operator makes gtest print readable entries
// when they differ.
struct LifeState {
    std::string what;
    bool paused;
    bool animating;
    bool inBackground;
    bool operator==(const LifeState& o) const
    {
        return what == o.what && paused == o.paused && animating == o.animating && inBackground == o.inBackground;
    }
};
std::ostream& operator<<(std::ostream& out, const LifeState& s)
{
    return out << "{" << s.what << ", paused " << s.paused << ", animating " << s.animating << ", background " << s.inBackground << "}";
}

TEST_F(AppControllerTest, FocusAndIconifyDriveTheDirectorAndTheApplication)
{
    AppDelegate app;
    AppController controller(options);
    ASSERT_TRUE(controller.didFinishLaunching(error)) << error;
    Director* director = Director::getInstance();
    // run() is not called here, so the animation is started by hand; otherwise the log could not
    // show iconifying stop it.
    director->startAnimation();
    std::vector<LifeState> log;
    auto state = [&](const std::string& what) {
        return LifeState{what, director->isPaused(), director->isAnimationRunning(), app.isInBackground()};
    };
    for (const char* name : {"APP_ENTER_BACKGROUND_EVENT", "APP_ENTER_FOREGROUND_EVENT"}) {
        std::string event = name;
        // The name is captured by value because the loop's string is gone by the time the event
        // fires; the log and the state helper are captured by reference and live to the end of the
        // test.
        director->getEventDispatcher()->addCustomEventListener(event, [&, event](EventCustom*) { log.push_back(state(event)); });
    }
    HostView* view = controller.getView();
    ASSERT_NE(view, nullptr);

    // The window callbacks are called directly and take effect before they return, so each
    // snapshot shows the outcome of the call just above it.
    view->windowFocusChanged(false);
    log.push_back(state("focus lost"));
    view->windowFocusChanged(true);
    log.push_back(state("focus back"));
    view->windowIconified(true);
    log.push_back(state("iconified"));
    view->windowIconified(false);
    log.push_back(state("restored"));

    // Losing focus only pauses the director; iconifying also stops the animation and marks the
    // application as in the background. The event entries show the order inside each change: the
    // background event comes after all three have changed, while the foreground event comes with
    // the director running again but the background mark still set. That mark is cleared only
    // afterwards, as "restored" shows.
    const std::vector<LifeState> expected = {
        {"focus lost", true, true, false},
        {"focus back", false, true, false},
        {"APP_ENTER_BACKGROUND_EVENT", true, false, true},
        {"iconified", true, false, true},
        {"APP_ENTER_FOREGROUND_EVENT", false, true, true},
        {"restored", false, true, false},
    };
    EXPECT_EQ(log, expected);
}

TEST_F(AppControllerTest, ScriptedIconifyDuringARunGoesToTheBackgroundAndBack)
{
    AppDelegate app;
    options.frames = 8;
    options.inputFile = fixture("host/lifecycle.txt");
    AppController controller(options);
    ASSERT_TRUE(controller.didFinishLaunching(error)) << error;
    Director* director = Director::getInstance();
    std::vector<LifeState> log;
    for (const char* name : {"APP_ENTER_BACKGROUND_EVENT", "APP_ENTER_FOREGROUND_EVENT"}) {
        std::string event = name;
        director->getEventDispatcher()->addCustomEventListener(event, [&, event](EventCustom*) {
            log.push_back({event, director->isPaused(), director->isAnimationRunning(), app.isInBackground()});
        });
    }
    // Counted from here, so that the check at the end covers only frames drawn by the run.
    unsigned int framesBefore = director->getTotalFrames();
    EXPECT_EQ(controller.run(error), AppController::EXIT_OK) << error;
    const std::vector<LifeState> expected = {
        {"APP_ENTER_BACKGROUND_EVENT", true, false, true},
        {"APP_ENTER_FOREGROUND_EVENT", false, true, true},
    };
    EXPECT_EQ(log, expected);
    // The last event was logged with the background mark still set, so the state is read again
    // once the run is over.
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(director->isAnimationRunning());
    EXPECT_FALSE(app.isInBackground());
    // Every change restarts the clock, and nothing is drawn in the
    // background: only the two ticks after the return draw.
    EXPECT_EQ(director->getTotalFrames() - framesBefore, 2u);
}

// Reads a PNG back; RGBA rows top first.
bool loadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba)
{
    // On failure the output arguments keep their old values, so callers must check the result
    // before using them.
    Image* image = new Image();
    // Only 8-bit RGB and RGBA images are unpacked here.
    bool ok = image->initWithImageFile(path) && (image->getRenderFormat() == cc::Texture2D::PixelFormat::RGBA8888 ||
                                                 image->getRenderFormat() == cc::Texture2D::PixelFormat::RGB888);
    if (ok) {
        width = image->getWidth();
        height = image->getHeight();
        int channels = image->hasAlpha() ? 4 : 3;
        rgba.clear();
        // The bound is on the whole pixel, so a partial one at the end is never read. A 40 x 30
        // RGB image has 3600 bytes and yields 1200 pixels, or 4800 bytes of RGBA.
        for (ssize_t i = 0; i + channels <= image->getDataLen(); i += channels) {
            rgba.insert(rgba.end(), image->getData() + i, image->getData() + i + 3);
            // RGB pixels are given full opacity, so callers can compare four channels whichever
            // form the file was stored in.
            rgba.push_back(channels == 4 ? image->getData()[i + 3] : 255);
        }
    }
    image->release();
    return ok;
}

TEST_F(AppControllerTest, ScreenshotHoldsTheLastFrameDrawn)
{
    AppDelegate app;
    options.frames = 6;
    options.width = 40;
    options.height = 30;
    options.screenshot = data.file("shot.png");
    AppController controller(options);
    ASSERT_TRUE(controller.didFinishLaunching(error)) << error;
    // Each drawn frame clears to its own colour: red = the frame's number.
    int frame = 0;
    // The counter's address doubles as the key under which the callback is unscheduled later.
    Director::getInstance()->getScheduler()->schedulePerFrame([&frame](float) {
        ++frame;
        glClearColor(float(frame) / 255.0f, 0.0f, 1.0f, 1.0f);
    }, &frame, 0, false);
    EXPECT_EQ(controller.run(error), AppController::EXIT_OK) << error;
    // The callback refers to a local variable, while the scheduler lives until TearDown destroys
    // the director, so it has to be removed before this function returns.
    Director::getInstance()->getScheduler()->unscheduleUpdate(&frame);
    // The first tick only starts the clock: frames 1 to 5 are drawn.
    ASSERT_EQ(frame, 5);

    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(loadPng(options.screenshot, width, height, rgba));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    // Guards the first-pixel values printed by the last check, which would read past an empty
    // vector.
    ASSERT_EQ(rgba.size(), size_t(40 * 30 * 4));
    size_t wrong = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // The scene is empty, so every pixel shows the clear colour of the fifth frame: 5, 0, 255,
        // 255. A picture taken one frame early would have red 4.
        if (rgba[i] != 5 || rgba[i + 1] != 0 || rgba[i + 2] != 255 || rgba[i + 3] != 255)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "first pixel " << int(rgba[0]) << "," << int(rgba[1]) << "," << int(rgba[2]) << "," << int(rgba[3]);
}

TEST_F(AppControllerTest, ScreenshotWithoutADrawnFrameIsAnError)
{
    AppDelegate app;
    // One tick only starts the clock, so the run ends normally but leaves no picture to save.
    options.frames = 1;
    options.screenshot = data.file("shot.png");
    AppController controller(options);
    ASSERT_TRUE(controller.didFinishLaunching(error)) << error;
    EXPECT_EQ(controller.run(error), AppController::EXIT_FAILURE_TO_RUN);
    EXPECT_NE(error.find("no frame was drawn"), std::string::npos) << error;
    // The failure must not leave picture data behind that could pass for a screenshot.
    EXPECT_TRUE(corvid::test::readFile(options.screenshot).empty());
}

TEST_F(AppControllerTest, QuitRequestEndsTheRunCleanly)
{
    AppDelegate app;
    options.frames = 0; // until told to stop
    AppController controller(options);
    ASSERT_TRUE(controller.didFinishLaunching(error)) << error;
    int updates = 0;
    Director::getInstance()->getScheduler()->schedulePerFrame([&updates](float) {
        // Asked for from inside a tick, which still completes and is counted.
        if (++updates == 3)
            AppController::requestQuit(); // what SIGINT and SIGTERM do
    }, &updates, 0, false);
    EXPECT_EQ(controller.run(error), AppController::EXIT_OK) << error;
    Director::getInstance()->getScheduler()->unscheduleUpdate(&updates);
    // The first tick starts the clock without an update, so updates 1, 2 and 3 fall in ticks 2, 3
    // and 4, and the request arrives during tick 4.
    EXPECT_EQ(updates, 3);
    // The tick after the request does not run.
    EXPECT_EQ(controller.getTicks(), 4u);
}

} // namespace
