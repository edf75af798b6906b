#pragma once
// A client for one WebSocket connection (ws:// or wss://) over
// libwebsockets. Connecting, sending and receiving run on a worker thread of
// the connection; the delegate hears of it on the main thread, one event per
// frame: open, messages, then close; or an error, then close.
//
// Sends longer than 2048 bytes go out as 2048-byte fragments of one
// message. Every received frame is delivered as one message; a text message
// carries a terminating zero byte beyond its length. A frame larger than
// the message cap closes the connection with status 1009. wss:// verifies
// the server's certificate and host name.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

struct lws;
struct lws_context;
struct lws_protocols;
struct ssl_ctx_st;

namespace cc {
namespace network {

class WsThreadHelper;
struct WsQueueItem;

class WebSocket {
public:
    static constexpr size_t DEFAULT_MAX_MESSAGE_SIZE = 16 * 1024 * 1024;
    // Longest fragment written at once.
    static constexpr size_t FRAGMENT_SIZE = 2048;

    enum class State {
        CONNECTING = 0,
        OPEN = 1,
        CLOSING = 2,
        CLOSED = 3,
    };

    enum class ErrorCode {
        CONNECTION_FAILURE = 1,
    };

    // One message's bytes. For a text message bytes[len] is 0.
    struct Payload {
        char* bytes = nullptr;
        ssize_t len = 0;
        ssize_t issued = 0; // bytes already written (sending side)
        bool isBinary = false;
    };

    class Delegate {
    public:
        virtual ~Delegate() { }
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Payload& data) = 0;
        // The last event of a connection. The delegate may delete the
        // socket here.
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    WebSocket();
    // Closes the connection (calling onClose when it was still open or
    // connecting) and waits for the worker.
    virtual ~WebSocket();

    // Parses the URL and starts connecting. protocols: the sub-protocols
    // offered ("default-protocol" when none); caFilePath: a PEM file of
    // authorities for wss:// ("" uses the default). False for a URL
    // without a host or with a bad port.
    bool init(Delegate& delegate, const std::string& url,
              const std::vector<std::string>* protocols = nullptr,
              const std::string& caFilePath = "");

    // Queue a message; ignored unless the socket is open.
    void sendText(const std::string& message);
    void sendBinary(const unsigned char* binaryMsg, unsigned int len);

    // Closes at once from the main thread: the worker ends, onClose is
    // called directly, queued events are dropped. Nothing happens when the
    // socket is already closing or closed.
    void close();

    State getReadyState() const { return static_cast<State>(_readyState.load()); }

    // Largest received frame accepted; set before init.
    void setMaxMessageSize(size_t bytes) { _maxMessageSize = bytes; }
    size_t getMaxMessageSize() const { return _maxMessageSize; }

    const std::string& getHost() const { return _host; }
    unsigned int getPort() const { return _port; }
    const std::string& getPath() const { return _path; }
    bool isSecure() const { return _secure; }

    // Splits a ws:// or wss:// URL (or one without a scheme) into its parts:
    // the port comes from the host part only, 80 by default or 443 for
    // wss://; the path is "/" when absent. False for an empty host or a
    // port outside 1..65535.
    static bool parseUrl(const std::string& url, bool* secure, std::string* host,
                         unsigned int* port, std::string* path);

    // libwebsockets' protocol callback, on the worker thread.
    int onSocketCallback(struct lws_context* ctx, struct lws* wsi, int reason,
                         void* user, void* in, ssize_t len);

protected:
    friend class WsThreadHelper;
    virtual void onWorkerStarted();
    // Non-zero ends the worker loop.
    virtual int onWorkerLoop();
    virtual void onWorkerEnded();
    // On the main thread; `this` may be deleted by the delegate inside.
    virtual void onMainThreadMessage(WsQueueItem* msg);

private:
    void postToMainThread(unsigned int kind, Payload* payload = nullptr);
    void wakeWorker();
    int sendQueued(struct lws* wsi);
    void destroyContext();

    std::atomic<int> _readyState { 0 };
    std::string _host;
    unsigned int _port = 80;
    std::string _path;
    bool _secure = false;
    std::string _caFile;
    ::ssl_ctx_st* _sslContext = nullptr; // the client TLS context of the worker's context
    size_t _maxMessageSize = DEFAULT_MAX_MESSAGE_SIZE;

    std::vector<char> _rx; // the frame being gathered

    WsThreadHelper* _wsHelper = nullptr;
    struct lws* _wsInstance = nullptr;  // worker only
    std::mutex _contextMutex;           // guards _wsContext against the main thread's wake-ups
    struct lws_context* _wsContext = nullptr;
    Delegate* _delegate = nullptr;
    std::vector<std::string> _protocolNames;
    std::unique_ptr<struct lws_protocols[]> _wsProtocols;
    bool _errorPosted = false; // worker only
    int _closeStatus = 0;      // worker only: close with this status at the next writable callback
};

} // namespace network
} // namespace cc
