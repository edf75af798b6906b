#pragma once
// The application controller of the corvid program: it builds the view the
// game is drawn into (a headless surface or a GLFW window), the root view
// controller and the GL view, hands the GL view to the director and runs the
// application (Application::getInstance, the game's AppDelegate). While the
// game runs it forwards the window's life cycle to the engine: focus lost and
// found pause and resume the director; iconify and restore call the
// application's background and foreground handlers.
//
// On top of that it serves the command line: scripted input played frame by
// frame, a frame limit, a fixed frame time, a screenshot of the last frame,
// and a clean end on a closed window or SIGINT/SIGTERM (a second signal
// ends the process at once).

#include "host/HostOptions.h"
#include "host/RootViewController.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cc {

class EventListenerCustom;
class HostView;
class InputInjector;

class AppController {
public:
    // Exit statuses of the program.
    static constexpr int EXIT_OK = 0;
    static constexpr int EXIT_FAILURE_TO_RUN = 1;
    static constexpr int EXIT_BAD_OPTIONS = 2;

    // The whole program after the application object exists: parses the
    // flags, launches, runs and ends. Messages go to standard error (the
    // help text to standard output). Returns the exit status.
    static int main(int argc, const char* const argv[]);

    explicit AppController(const HostOptions& options);
    // Detaches from the engine and purges the director (which ends the GL
    // view and the display link).
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // The launch sequence up to running the application: folders, GL
    // attributes, view, root view controller, SDK, GL view handed to the
    // director, life-cycle forwarding, scripted input and the screenshot
    // hook. False with a one-line message in `error` when the folders, the
    // view or the input script cannot be set up; `badOption` then tells
    // whether a flag's value is to blame.
    bool didFinishLaunching(std::string& error, bool* badOption = nullptr);
    // Application::run: the game's launch handler, then frames until the
    // frame limit, a closed window, a quit request or the director's end.
    // Then writes the screenshot when one was asked for. Returns the exit
    // status (EXIT_FAILURE_TO_RUN with a message in `error` when the
    // screenshot cannot be written, or, off screen, when the game did not
    // start: no frame is drawn then, and the message carries what the
    // launch logged). A window stays open after a failed start.
    int run(std::string& error);

    // ---- life cycle, as the view reports it ----
    // Director::pause.
    void applicationWillResignActive();
    // Director::resume.
    void applicationDidBecomeActive();
    // The application's background handler.
    void applicationDidEnterBackground();
    // The application's foreground handler.
    void applicationWillEnterForeground();
    // Nothing.
    void applicationWillTerminate() {}
    // Director::purgeCachedData.
    void applicationDidReceiveMemoryWarning();

    RootViewController* viewController() { return &_viewController; }
    HostView* getView() const { return _viewController.getView(); }
    const HostOptions& getOptions() const { return _options; }
    // Display-link ticks run so far.
    unsigned int getTicks() const { return _ticks; }
    // Whether a frame was captured for the screenshot.
    bool hasCapturedFrame() const { return !_capturedPixels.empty(); }

    // Ends the run after the current frame; safe from a signal handler.
    static void requestQuit();
    // Installs SIGINT and SIGTERM handlers: the first signal calls
    // requestQuit; a second ends the process at once with status 128 + the
    // signal's number (a script in an endless loop never ends its frame).
    static void installSignalHandlers();

private:
    bool applyFolders(std::string& error);
    void startSdk();
    void beforeTick(unsigned int tick);
    void captureFrame();
    bool writeScreenshot(std::string& error);
    void endLaunchLog();

    HostOptions _options;
    RootViewController _viewController;
    std::unique_ptr<InputInjector> _injector;
    EventListenerCustom* _afterDrawListener = nullptr;
    bool _captureThisTick = false;
    unsigned int _ticks = 0;
    unsigned int _framesDrawn = 0;
    std::vector<uint8_t> _capturedPixels;
    int _capturedWidth = 0;
    int _capturedHeight = 0;
    bool _launched = false;
    bool _headless = false;
    bool _gameFailedToStart = false;
    // The log of the launch handler, kept until the first tick.
    int _launchLogSink = 0;
    std::mutex _launchLogMutex;
    std::string _launchLog;
};

} // namespace cc
