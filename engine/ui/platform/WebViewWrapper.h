#pragma once
// Web content laid over the GL view, reporting navigation to four callbacks:
// a filter asked before each load, notices of finished and failed loads, and
// a script bridge that turns navigations to one reserved URL scheme into
// calls back into native code.
//
// This is our stand-in for the phone's web view: it keeps the view's frame,
// visibility and history and loads without rendering. file: URLs finish when
// the file exists; http and https URLs are fetched through the HTTP client
// (certificates verified, the body dropped) and finish on a 2xx status;
// about: URLs and loaded strings finish at once; anything else fails. There
// is no script engine: evaluateJS runs nothing, and navigateFromPage stands
// in for a page that follows a link.
//
// Navigation requests and load ends are queued and handled on the following
// ticks of the director's scheduler, one step per tick, so every callback
// runs from the scheduler and may drop the last reference to the wrapper. A
// load replaced by another or stopped reports nothing.

#include "base/Ref.h"
#include "math/Geometry.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cc {
class Scheduler;
} // namespace cc

namespace cc::experimental::ui {

class WebViewWrapper : public Ref {
public:
    // A new wrapper, autoreleased; its web view is made on first need.
    static WebViewWrapper* create();
    // The object-factory creator.
    static Ref* createInstance();

    WebViewWrapper();
    ~WebViewWrapper() override;
    WebViewWrapper(const WebViewWrapper&) = delete;
    WebViewWrapper& operator=(const WebViewWrapper&) = delete;

    // Decides whether a navigation may load (empty: every one may).
    std::function<bool(const std::string& url)> shouldStartLoading;
    // Told the URL of each finished load.
    std::function<void(const std::string& url)> didFinishLoading;
    // Told the failing URL of each failed load that names one.
    std::function<void(const std::string& url)> didFailLoading;
    // Receives each navigation to the bridge scheme, whole.
    std::function<void(const std::string& url)> onJsCallback;

    void setVisible(bool visible);
    // GL-view points; makes the web view when missing.
    void setFrame(float x, float y, float width, float height);
    // The bridge scheme; empty means none.
    void setJavascriptInterfaceScheme(const std::string& scheme) { _jsScheme = scheme; }
    const std::string& getJavascriptInterfaceScheme() const { return _jsScheme; }
    // Load bytes or HTML text as a page at the base URL ("about:blank" when
    // empty). These two do not make the web view: without one they do
    // nothing.
    void loadData(const std::string& data, const std::string& mimeType, const std::string& textEncodingName,
                  const std::string& baseURL);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    // Make the web view when missing and load the URL, or a file path
    // (relative paths from the working folder).
    void loadUrl(const std::string& url);
    void loadFile(const std::string& filePath);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    // False without a web view.
    bool canGoBack() const;
    bool canGoForward() const;
    // Makes the web view when missing; there is no script engine, so the
    // script runs nothing.
    void evaluateJS(const std::string& js);
    void setScalesPageToFit(bool scalesPageToFit);

    // ---- test hook ----
    // The shown page navigates to the URL (a link followed, a script's
    // location change): the same decision and load as any navigation.
    void navigateFromPage(const std::string& url);

    // ---- what the view shows, for tests and tools ----
    bool hasWebView() const { return _hasWebView; }
    bool isHidden() const { return _hidden; }
    const Rect& getFrame() const { return _frame; }
    // How many times the frame changed.
    int getFrameChanges() const { return _frameChanges; }
    bool getScalesPageToFit() const { return _scalesPageToFit; }
    // The page shown: the URL of the last finished load, or empty.
    std::string getCurrentURL() const;
    // The bytes and MIME type of the last loaded string or data.
    const std::string& getLoadedContent() const { return _content; }
    const std::string& getLoadedMIMEType() const { return _mimeType; }
    // A load started and not yet ended.
    bool isLoading() const { return _loading; }
    // Navigation requests and load ends waiting for a tick.
    size_t pendingSteps() const { return _queue.size(); }

    // The scheme of a URL as written ("" when it has none).
    static std::string schemeOf(const std::string& url);
    // A file path as a file: URL, and back ("" when the URL names no local
    // file).
    static std::string fileURLFromPath(const std::string& absolutePath);
    static std::string pathFromFileURL(const std::string& url);

private:
    enum class Kind {
        NEW,          // a new page: history from here on is replaced
        RELOAD,       // the current entry again
        HISTORY,      // back or forward to `index`
    };
    enum class StepType {
        NAVIGATE,
        FINISHED,
        FAILED,
    };
    struct Step {
        StepType type;
        std::string url;
        Kind kind = Kind::NEW;
        int index = -1;
        uint64_t load = 0;      // the load a FINISHED or FAILED step ends
        bool content = false;   // a NAVIGATE of a loaded string
        std::string data;
        std::string mimeType;
    };
    // What an HTTP response finds of its wrapper; cleared when it dies.
    struct Link {
        WebViewWrapper* owner;
    };

    void setupWebView();
    void request(Step step);
    void update(float dt);
    // Handles one step; false when the wrapper was dropped by a callback.
    void handle(Step& step);
    bool decide(const std::string& url);
    void startLoad(const Step& step);
    void endLoad(const Step& step);
    bool droppedByCallback() const { return getReferenceCount() <= 1; }

    Scheduler* _scheduler = nullptr;
    std::deque<Step> _queue;
    std::shared_ptr<Link> _link;

    std::string _jsScheme;
    bool _hasWebView = false;
    bool _hidden = false;
    Rect _frame;
    int _frameChanges = 0;
    bool _scalesPageToFit = false;

    std::vector<std::string> _history;
    int _historyIndex = -1;
    std::string _content;
    std::string _mimeType;

    bool _loading = false;
    uint64_t _loadSerial = 0;
    Step _current; // the load in progress
};

} // namespace cc::experimental::ui
