#pragma once
// The application as a whole: the game's launch and life-cycle handlers and a
// few questions about the device. Exactly one Application exists per process
// (the game's delegate, a subclass); the engine reaches it through
// Application::getInstance.

namespace cc {

// The result of getCurrentLanguage.
enum class LanguageType {
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
};

class ApplicationProtocol {
public:
    // The result of getTargetPlatform: the game runs as on a phone or a
    // tablet.
    enum class Platform {
        PHONE = 4,
        TABLET = 5,
    };

    // Tears down the script engine, then the autorelease pools.
    virtual ~ApplicationProtocol();

    // The game's launch handler; false leaves the display link stopped.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(double interval) = 0;
    // Sets the GL context attributes (GLView::setGLContextAttrs) before the
    // first view exists; the default leaves them alone.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual bool openURL(const char* url) = 0;
    // The drawable's new size in pixels after a rotation or a resize.
    virtual void onScreenSizeChanged(int newWidth, int newHeight) = 0;
};

class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;

    // The process-wide application; null before construction and after
    // destruction.
    static Application* getInstance();

    // Calls the launch handler; when it succeeds, starts the display link and
    // runs the frame loop until it stops (window closed, frame limit reached,
    // driver stopped or destroyed). Returns 0 in every case.
    int run();

    // Re-times the display link: frames every `interval` seconds.
    void setAnimationInterval(double interval) override;

    // From the first entry of $LANGUAGE, else $LC_ALL, $LC_MESSAGES, $LANG
    // ("zh_CN.UTF-8" gives CHINESE). Unknown or missing languages give
    // ENGLISH.
    LanguageType getCurrentLanguage() override;
    // The same language code, at most two characters, in a process-wide
    // buffer that the next call overwrites; "en" when no language is set.
    const char* getCurrentLanguageCode() override;
    // PHONE unless the host declared a tablet (setTablet).
    Platform getTargetPlatform() override;
    // No browser is opened on this host: logs the URL and answers false.
    bool openURL(const char* url) override;
    void onScreenSizeChanged(int newWidth, int newHeight) override;

    // Host configuration: report TABLET from getTargetPlatform.
    static void setTablet(bool tablet);

    // Host configuration for run(): stop after this many frames (0: no
    // limit). With a fixed delta every frame advances the director's clock by
    // exactly that many seconds and the frames run back to back.
    static void setFrameLimit(unsigned int frames);
    static void setFixedDelta(double seconds);
};

} // namespace cc
