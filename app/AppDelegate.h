#pragma once
// The game's application object. One AppDelegate exists for the whole
// process: a static object of the program (host/main.cpp), which its
// Application base registers as Application::getInstance.
//
// Its launch handler brings up the script side of the game in a fixed order;
// its background and foreground handlers pause and resume the engine, the
// sound and the analytics kit and tell the scripts. Each step is reported
// by name to a test observer as it starts. The launch also starts the ads
// and payment SDK (when the host has not) and makes the rewarded-video
// holder before the Lua engine, and adds the application's Lua functions
// after the analytics functions.

#include "platform/Application.h"

#include <functional>

namespace cc {

class AppDelegate : public Application {
public:
    // Custom events dispatched (without user data) when the application
    // goes to the background and comes back.
    static const char* const EVENT_ENTER_BACKGROUND; // "APP_ENTER_BACKGROUND_EVENT"
    static const char* const EVENT_ENTER_FOREGROUND; // "APP_ENTER_FOREGROUND_EVENT"
    // The script archive whose chunks become package.preload entries, and
    // the entry script's text.
    static const char* const GAME_ARCHIVE; // "res/game.zip"
    static const char* const ENTRY_SCRIPT; // "require 'main'"
    // The default script key: 3 ASCII characters that are both the XXTEA key
    // and the signature starting every enciphered script file and archive.
    // The environment variables CORVID_SCRIPT_KEY and CORVID_SCRIPT_SIGN
    // replace them.
    static const char SCRIPT_KEY[4];
    // The global script function called on each return from the background.
    static const char* const APPRAISAL_FUNCTION; // "onAppraisal"

    AppDelegate();
    // Ends the audio engine and purges the runtime configuration, then the
    // Application destructor tears down the script engine and the pools.
    ~AppDelegate() override;

    // Red, green, blue and alpha 8 bits each, depth 24, stencil 8.
    void initGLContextAttrs() override;
    // The launch steps, in order; see the .cpp. Always true: a missing
    // archive or a failing entry script leaves the engine running with
    // whatever the scripts set up (the script bridge reports its errors).
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Starts the ads and payment SDK once per process: the payment side, the
    // ad managers and the adapter registry are installed, then the facade
    // starts with the application id setting, ads and payment on, pay type
    // 200 and the shell's listener. It blocks on the SDK's show-ad check and
    // pay configuration (the launch waits for them). The host's launch may
    // call it before the launch handler; the handler calls it otherwise.
    //
    // Settings read first from the environment when set:
    //   CORVID_SDK_SERVER  -> sdk.server      CORVID_SDK_APP_ID -> sdk.app_id
    //   CORVID_APP_VERSION -> app.version     CORVID_SDK=off    -> app.sdk false
    // With app.sdk false the SDK is not started at all.
    static void startSdk();
    static bool sdkStarted();
    // Started and not turned off (app.sdk false).
    static bool sdkOn();
    // Tests: the next startSdk starts the SDK again.
    static void forgetSdkStart();

    // Set on entering the background, cleared on the first return after it.
    bool isInBackground() const { return _isInBackground; }
    // The bundle's script archive could not be loaded at launch (its log
    // line says why), so main was not run.
    bool scriptArchiveFailed() const { return _scriptArchiveFailed; }

    // Test seam: called with the name of every step of the launch,
    // background and foreground handlers as the step starts (the names are
    // those in the .cpp). Null stops the reports.
    using StepObserver = std::function<void(const char* step)>;
    void setStepObserver(StepObserver observer) { _stepObserver = std::move(observer); }

protected:
    // Calls the script global `name` with no arguments and no results. Every
    // call from the shell into scripts goes through here and must run in a
    // protected call: when the Lua bridge fills this in, it looks the global
    // up, skips the call (silently) when the global is not a function, calls
    // it with lua_pcall and logs a failure through the bridge's error report,
    // so that a script error never unwinds through the shell. Until the
    // bridge exists there are no scripts and it does nothing.
    virtual void callScriptGlobal(const char* name);

private:
    void step(const char* name);

    bool _isInBackground = false;
    bool _scriptArchiveFailed = false;
    StepObserver _stepObserver;
};

} // namespace cc
