#include "host/AppController.h"

#include "2d/Scene.h"
#include "app/AppDelegate.h"
#include "app/ConfigParser.h"
#include "audio/OpenALDevice.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "platform/UserDefault.h"
#include "linux/DirectorCaller.h"
#include "linux/ES2Renderer.h"
#include "linux/GLViewImpl.h"
#include "platform/HostPaths.h"
#include "linux/HostView.h"
#include "linux/InputInjector.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace cc {

namespace {

volatile sig_atomic_t s_quitRequested = 0;
// SIGINT and SIGTERM received by the process; never reset.
volatile sig_atomic_t s_quitSignals = 0;

// The first signal asks for a clean end after the current frame. A script
// stuck in a loop never lets the frame end, so a second one ends the
// process at once, with the status a shell gives a process the signal
// killed (128 + the signal's number).
void onQuitSignal(int signal)
{
    if (s_quitSignals)
        _exit(128 + signal);
    s_quitSignals = 1;
    s_quitRequested = 1;
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The name a game's own data folders are made from: config.json's init_cfg
// name in the bundle, else the bundle folder's own name.
std::string gameName()
{
    std::string bundle = HostPaths::bundleDirectory();
    std::string name = ConfigParser::readInitName(bundle + "config.json");
    if (!name.empty())
        return name;
    // Through realpath, so that "--res ." or a link names the folder itself.
    std::string dir = bundle;
    if (char* resolved = realpath(bundle.c_str(), nullptr)) {
        dir = resolved;
        free(resolved);
    }
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir.substr(dir.rfind('/') + 1);
}

// Without --data every game keeps folders of its own under the XDG homes.
// Earlier runs kept one settings file for every game in the shared folder:
// a game whose own folder has no settings yet starts from a copy of it, so
// that no game loses what it had stored.
void useGameFolders()
{
    HostPaths::setGameName("");
    std::string shared = HostPaths::preferencesDirectory() + "UserDefault.settings";
    HostPaths::setGameName(gameName());
    std::string own = HostPaths::preferencesDirectory() + "UserDefault.settings";
    if (isFile(own) || !isFile(shared))
        return;
    std::ifstream in(shared, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string data = bytes.str();
    if (in.bad() || data.empty())
        return;
    if (FileUtils::writeFileAtomically(own, data.data(), data.size(), 0600))
        log("corvid: the game's settings start from a copy of the shared %s", shared.c_str());
}

// Whether the game got going. The launch handler runs the entry script,
// `require 'main'`, in a protected call that reports its errors instead of
// returning them: the main module loaded when package.loaded holds it. A
// module that was not found is absent there, and one that raised an error
// keeps Lua's loading marker (a light userdata). A process without a script
// engine has no script to judge.
bool scriptGameStarted()
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return true;
    return engine->executeString("local m = package.loaded['main'] return m ~= nil and type(m) ~= 'userdata'") != 0;
}

// The last `count` lines of a text, without its final line feeds.
std::string lastLines(const std::string& text, int count)
{
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n')
        --end;
    size_t start = end;
    int lines = 0;
    while (start > 0) {
        if (text[start - 1] == '\n' && ++lines == count)
            break;
        --start;
    }
    return text.substr(start, end - start);
}

std::string programName(const char* argv0)
{
    if (!argv0 || !*argv0)
        return "corvid";
    const char* slash = strrchr(argv0, '/');
    return slash ? slash + 1 : argv0;
}

} // namespace

// ---- the program ----

int AppController::main(int argc, const char* const argv[])
{
    std::string program = programName(argc > 0 ? argv[0] : nullptr);
    HostOptions options;
    std::string error;
    if (!HostOptions::parse(argc, argv, options, error)) {
        fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), error.c_str(), program.c_str());
        return EXIT_BAD_OPTIONS;
    }
    if (options.help) {
        fputs(HostOptions::usage(program).c_str(), stdout);
        fflush(stdout);
        return EXIT_OK;
    }
    if (!Application::getInstance()) {
        fprintf(stderr, "%s: no application object\n", program.c_str());
        return EXIT_FAILURE_TO_RUN;
    }
    installSignalHandlers();

    int status = EXIT_OK;
    {
        AppController controller(options);
        bool badOption = false;
        if (!controller.didFinishLaunching(error, &badOption)) {
            status = badOption ? EXIT_BAD_OPTIONS : EXIT_FAILURE_TO_RUN;
        } else {
            status = controller.run(error);
        }
        if (status != EXIT_OK)
            fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    }
    // Settings changed since the last frame (the director's end writes them
    // when it runs; a game that ended it early may have set more since).
    UserDefault::flushIfExists();
    // The frames' last autoreleased objects.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // With every view gone, the GL display goes too, so that the driver's
    // threads end here rather than while the process exits.
    ES2Renderer::terminateHeadlessDisplay();
    return status;
}

void AppController::requestQuit()
{
    s_quitRequested = 1;
}

void AppController::installSignalHandlers()
{
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = onQuitSignal;
    action.sa_flags = SA_RESTART;
    // One handler at a time: a second signal waits for the first to return.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// ---- controller ----

AppController::AppController(const HostOptions& options)
    : _options(options)
{
}

AppController::~AppController()
{
    endLaunchLog();
    if (DirectorCaller* caller = DirectorCaller::peekInstance())
        caller->setBeforeTick(nullptr);
    _injector.reset();
    if (HostView* view = getView())
        view->setLifecycleHandler(nullptr);
    _viewController.setView(nullptr);
    if (_launched) {
        // Purges the scenes, the caches and the file utilities, ends the GL
        // view (which stops the display link) and releases the director.
        // A director the game already ended is gone and stays gone. The
        // scenes' exit and cleanup handlers still reach the scripts.
        Director::destroyInstance();
    }
    // Then the Lua state closes, here rather than from the exit handlers,
    // where the application object would close it after the statics the
    // bridge and the engine use have been destroyed. The finalizers it runs
    // cannot call into the engine (the bridge refuses while a state closes);
    // the native objects that scripts owned are freed while the bridge lives.
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

bool AppController::applyFolders(std::string& error)
{
    if (!_options.resDir.empty()) {
        if (!isFolder(_options.resDir)) {
            error = "--res: '" + _options.resDir + "' is not a folder";
            return false;
        }
        HostPaths::setBundleRoot(_options.resDir);
    }
    if (!_options.dataDir.empty()) {
        if (!isFolder(_options.dataDir) && mkdir(_options.dataDir.c_str(), 0700) != 0) {
            error = "--data: cannot create the folder '" + _options.dataDir + "': " + strerror(errno);
            return false;
        }
        HostPaths::setDataRoot(_options.dataDir);
        HostPaths::setGameName("");
        if (!isFolder(HostPaths::documentsDirectory())) {
            error = "--data: cannot create folders under '" + _options.dataDir + "'";
            return false;
        }
    } else {
        useGameFolders();
    }
    // Temporary files of writes that a killed run left behind.
    for (const std::string& folder :
         {HostPaths::preferencesDirectory(), HostPaths::documentsDirectory(), HostPaths::cachesDirectory()})
        FileUtils::removeStaleTemporaryFiles(folder);
    // Search paths and the configuration follow the folders from now on.
    FileUtils::destroyInstance();
    ConfigParser::purge();
    return true;
}

void AppController::startSdk()
{
    // The ads and payment SDK starts here, before the GL view is wrapped:
    // the game's application id, ads and payment on, pay type 200. Its
    // start reports no failure to the launch sequence; the launch handler's
    // own call finds it started.
    cc::AppDelegate::startSdk();
}

bool AppController::didFinishLaunching(std::string& error, bool* badOption)
{
    if (badOption)
        *badOption = false;
    if (!applyFolders(error)) {
        if (badOption)
            *badOption = true;
        return false;
    }
    Application* app = Application::getInstance();
    if (!app) {
        error = "no application object";
        return false;
    }

    // 1. The GL attributes the game asks for, as view formats.
    app->initGLContextAttrs();
    GLViewImpl::convertAttrs();

    // 2. The "screen": the asked size, else the configured size turned to the
    // game's orientation.
    ConfigParser* config = ConfigParser::getInstance();
    Size size = _options.width > 0 ? Size(float(_options.width), float(_options.height))
                                   : _viewController.orientedSize(config->getInitViewSize());
    HostView::setHeadlessScreenSize(size.width, size.height);

    // 3. The platform view over the whole screen: no back-buffer
    // preservation, no multisampling.
    HostView::Config viewConfig;
    viewConfig.frame = Rect(0, 0, size.width, size.height);
    switch (_options.backend) {
    case HostOptions::Backend::HEADLESS:
        viewConfig.backend = HostView::Backend::HEADLESS;
        // No sound card is assumed either: OpenAL's silent backend.
        OpenALDevice::useNullBackend();
        break;
    case HostOptions::Backend::WINDOW:
        viewConfig.backend = HostView::Backend::WINDOW;
        break;
    case HostOptions::Backend::AUTO:
        viewConfig.backend = HostView::getDefaultBackend();
        break;
    }
    viewConfig.pixelFormat = GLViewImpl::getPixelFormat();
    viewConfig.depthFormat = GLViewImpl::getDepthFormat();
    viewConfig.preserveBackbuffer = false;
    viewConfig.sharegroup = nullptr;
    viewConfig.multiSampling = false;
    viewConfig.numberOfSamples = 0;
    viewConfig.title = config->getInitViewName();
    HostView* view = HostView::create(viewConfig);
    _headless = view && view->getBackend() == HostView::Backend::HEADLESS;
    if (!view) {
        char text[128];
        snprintf(text, sizeof(text), "cannot create a %d x %d %s", int(size.width), int(size.height),
            viewConfig.backend == HostView::Backend::WINDOW ? "window (is a display available?)" : "headless GL surface");
        error = text;
        return false;
    }

    // 4. The root view controller owns the view; the view reports its life
    // cycle to this controller.
    _viewController.setView(view);
    view->setLifecycleHandler([this](HostView::LifecycleEvent event) {
        switch (event) {
        case HostView::LifecycleEvent::WILL_RESIGN_ACTIVE:
            applicationWillResignActive();
            break;
        case HostView::LifecycleEvent::DID_BECOME_ACTIVE:
            applicationDidBecomeActive();
            break;
        case HostView::LifecycleEvent::DID_ENTER_BACKGROUND:
            applicationDidEnterBackground();
            break;
        case HostView::LifecycleEvent::WILL_ENTER_FOREGROUND:
            applicationWillEnterForeground();
            break;
        }
    });

    // 5-6. A window is shown as it is created.

    // 7. The ads and payment SDK.
    startSdk();

    // 8. No status bar on this host.

    // 9-10. The GL view, handed to the director.
    GLViewImpl* glView = GLViewImpl::createWithEAGLView(view);
    if (!glView) {
        error = "cannot create the GL view";
        return false;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(glView);
    _launched = true;

    // Scripted input, played before each tick.
    if (!_options.inputFile.empty()) {
        _injector.reset(new InputInjector(view));
        if (!_injector->loadScriptFile(_options.inputFile)) {
            _injector.reset();
            error = "--input: cannot use '" + _options.inputFile + "' (see the log line above)";
            if (badOption)
                *badOption = true;
            return false;
        }
    }

    if (!_options.screenshot.empty()) {
        _afterDrawListener = director->getEventDispatcher()->addCustomEventListener(
            Director::EVENT_AFTER_DRAW, [this](EventCustom*) { captureFrame(); });
    }
    return true;
}

int AppController::run(std::string& error)
{
    // 11. Application::run: the launch handler, then the display link.
    DirectorCaller::getInstance()->setBeforeTick([this](unsigned int tick) { beforeTick(tick); });
    Application::setFrameLimit(_options.frames);
    Application::setFixedDelta(_options.fixedDelta);
    _gameFailedToStart = false;
    _launchLog.clear();
    _launchLogSink = addLogSink([this](const char* text, size_t length) {
        std::lock_guard<std::mutex> lock(_launchLogMutex);
        if (_launchLog.size() < 65536)
            _launchLog.append(text, length);
    });
    Application::getInstance()->run();
    endLaunchLog();
    if (DirectorCaller* caller = DirectorCaller::peekInstance())
        caller->setBeforeTick(nullptr);
    // The request has ended this run.
    s_quitRequested = 0;

    if (_gameFailedToStart) {
        std::lock_guard<std::mutex> lock(_launchLogMutex);
        auto* app = dynamic_cast<AppDelegate*>(Application::getInstance());
        error = app && app->scriptArchiveFailed()
                    ? "the game did not start: its script archive could not be loaded"
                    : "the game did not start: its main module was not found or raised an error";
        if (!_launchLog.empty())
            error += "; the launch logged:\n" + lastLines(_launchLog, 20);
        return EXIT_FAILURE_TO_RUN;
    }

    if (!_options.screenshot.empty() && !writeScreenshot(error))
        return EXIT_FAILURE_TO_RUN;
    return EXIT_OK;
}

void AppController::beforeTick(unsigned int tick)
{
    _ticks = tick;
    if (s_quitRequested) {
        if (DirectorCaller* caller = DirectorCaller::peekInstance())
            caller->requestQuit();
        return;
    }
    if (tick == 0) {
        endLaunchLog();
        // Off screen, a game that did not start ends the run before its
        // first frame; a window stays open with what the launch logged.
        if (_headless && !scriptGameStarted()) {
            _gameFailedToStart = true;
            if (DirectorCaller* caller = DirectorCaller::peekInstance())
                caller->requestQuit();
            return;
        }
        // A game that shows no scene by its first frame gets an empty one,
        // so that the director draws (the clear colour) from the start.
        Director* director = Director::getInstance();
        if (!director->getRunningScene() && director->getSceneStackSize() == 0)
            director->runWithScene(Scene::create());
    }
    if (_injector)
        _injector->playFrame(tick);
    _captureThisTick = !_options.screenshot.empty() && (_options.frames == 0 || tick + 1 >= _options.frames);
    _ticks = tick + 1;
}

void AppController::captureFrame()
{
    // After the frame is drawn and before it is presented, when the back
    // buffer still holds it.
    ++_framesDrawn;
    if (!_captureThisTick)
        return;
    HostView* view = getView();
    if (!view)
        return;
    std::vector<uint8_t> pixels = view->readPixels();
    if (pixels.empty())
        return;
    _capturedPixels.swap(pixels);
    _capturedWidth = int(view->getSurfaceSize().width);
    _capturedHeight = int(view->getSurfaceSize().height);
}

bool AppController::writeScreenshot(std::string& error)
{
    // The last tick drew nothing (a stopped director): the view still holds
    // the last frame drawn.
    if (_capturedPixels.empty() && _framesDrawn > 0) {
        if (HostView* view = getView()) {
            _capturedPixels = view->readPixels();
            _capturedWidth = int(view->getSurfaceSize().width);
            _capturedHeight = int(view->getSurfaceSize().height);
        }
    }
    if (_capturedPixels.empty()) {
        error = "--screenshot: no frame was drawn to write (the first frame after a start or a return from the "
                "background only starts the clock: run more frames)";
        return false;
    }
    // GL rows come bottom first; images are stored top first.
    size_t stride = size_t(_capturedWidth) * 4;
    std::vector<uint8_t> rows(_capturedPixels.size());
    for (int y = 0; y < _capturedHeight; ++y)
        memcpy(&rows[size_t(y) * stride], &_capturedPixels[size_t(_capturedHeight - 1 - y) * stride], stride);

    Image* image = new Image();
    bool ok = image->initWithRawData(rows.data(), ssize_t(rows.size()), _capturedWidth, _capturedHeight, 8, false) &&
        image->saveToFile(_options.screenshot, false);
    image->release();
    if (!ok) {
        error = "--screenshot: cannot write '" + _options.screenshot + "'";
        return false;
    }
    log("corvid: wrote %s (%d x %d)", _options.screenshot.c_str(), _capturedWidth, _capturedHeight);
    return true;
}

void AppController::endLaunchLog()
{
    if (_launchLogSink) {
        removeLogSink(_launchLogSink);
        _launchLogSink = 0;
    }
}

// ---- life cycle ----

void AppController::applicationWillResignActive()
{
    Director::getInstance()->pause();
}

void AppController::applicationDidBecomeActive()
{
    Director::getInstance()->resume();
}

void AppController::applicationDidEnterBackground()
{
    if (Application* app = Application::getInstance())
        app->applicationDidEnterBackground();
    // A game in the background may be ended without notice.
    UserDefault::flushIfExists();
}

void AppController::applicationWillEnterForeground()
{
    if (Application* app = Application::getInstance())
        app->applicationWillEnterForeground();
}

void AppController::applicationDidReceiveMemoryWarning()
{
    Director::getInstance()->purgeCachedData();
}

} // namespace cc
