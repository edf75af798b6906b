#include "network/WebSocket.h"

#include "network/TransferPolicy.h"
#include "network/WsThreadHelper.h"

#include <libwebsockets.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace cc {
namespace network {

namespace {

const char* const SYSTEM_CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt";

int protocolCallback(struct lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len)
{
    struct lws_context* ctx = wsi ? lws_get_context(wsi) : nullptr;
    if (!ctx)
        return 0;
    WebSocket* ws = static_cast<WebSocket*>(lws_context_user(ctx));
    if (!ws)
        return 0;
    return ws->onSocketCallback(ctx, wsi, reason, user, in, static_cast<ssize_t>(len));
}

void quietLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { lws_set_log_level(LLL_ERR, nullptr); });
}

} // namespace

WebSocket::WebSocket() = default;

WebSocket::~WebSocket()
{
    close();
    if (_wsHelper) {
        // The worker may still be ending after an error: it uses this object.
        _wsHelper->joinWorker();
        _wsHelper->release();
        _wsHelper = nullptr;
    }
}

bool WebSocket::parseUrl(const std::string& url, bool* secure, std::string* host, unsigned int* port,
                         std::string* path)
{
    std::string rest = url;
    *secure = false;
    if (rest.compare(0, 5, "ws://") == 0) {
        rest = rest.substr(5);
    } else if (rest.compare(0, 6, "wss://") == 0) {
        rest = rest.substr(6);
        *secure = true;
    }
    size_t slash = rest.find('/');
    std::string authority = slash == std::string::npos ? rest : rest.substr(0, slash);
    *path = slash == std::string::npos ? "/" : rest.substr(slash);
    // The port is usually read after the first ':' anywhere, as atoi reads
    // it; here only the host part can carry one, a ':' in the path or query
    // is part of the path, and a port that is no number 1..65535 is refused.
    size_t colon = authority.find(':');
    // A secure URL without a port usually gets 80; wss servers listen on 443.
    *port = *secure ? 443 : 80;
    if (colon != std::string::npos) {
        std::string digits = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        long value = std::strtol(digits.c_str(), nullptr, 10);
        if (value < 1 || value > 65535)
            return false;
        *port = static_cast<unsigned int>(value);
    }
    *host = authority;
    return !host->empty() && TransferPolicy::isSafeHeaderText(*host) && TransferPolicy::isSafeHeaderText(*path);
}

bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols,
                     const std::string& caFilePath)
{
    if (_wsHelper)
        return false; // one connection per object
    if (!parseUrl(url, &_secure, &_host, &_port, &_path))
        return false;
    _delegate = &delegate;
    _caFile = caFilePath;

    _protocolNames.clear();
    if (protocols) {
        for (const std::string& name : *protocols)
            if (!name.empty() && TransferPolicy::isSafeHeaderText(name))
                _protocolNames.push_back(name);
    }
    if (_protocolNames.empty())
        _protocolNames.push_back("default-protocol");
    _wsProtocols.reset(new lws_protocols[_protocolNames.size() + 1]);
    std::memset(_wsProtocols.get(), 0, sizeof(lws_protocols) * (_protocolNames.size() + 1));
    for (size_t i = 0; i < _protocolNames.size(); ++i) {
        _wsProtocols[i].name = _protocolNames[i].c_str();
        _wsProtocols[i].callback = protocolCallback;
    }

    quietLibraryLog();
    _readyState = static_cast<int>(State::CONNECTING);
    _wsHelper = new WsThreadHelper();
    _wsHelper->createThread(*this);
    return true;
}

void WebSocket::sendText(const std::string& message)
{
    if (getReadyState() != State::OPEN)
        return;
    auto* payload = new Payload();
    payload->bytes = new char[message.size() + 1];
    std::memcpy(payload->bytes, message.data(), message.size());
    payload->bytes[message.size()] = '\0';
    payload->len = static_cast<ssize_t>(message.size());
    auto* item = new WsQueueItem();
    item->what = WsQueueItem::SEND_TEXT;
    item->obj = payload;
    _wsHelper->postToWorker(item);
    wakeWorker();
}

void WebSocket::sendBinary(const unsigned char* binaryMsg, unsigned int len)
{
    if (getReadyState() != State::OPEN || (!binaryMsg && len > 0))
        return;
    auto* payload = new Payload();
    payload->bytes = new char[len > 0 ? len : 1];
    if (len > 0)
        std::memcpy(payload->bytes, binaryMsg, len);
    payload->len = len;
    payload->isBinary = true;
    auto* item = new WsQueueItem();
    item->what = WsQueueItem::SEND_BINARY;
    item->obj = payload;
    _wsHelper->postToWorker(item);
    wakeWorker();
}

void WebSocket::close()
{
    if (_wsHelper)
        _wsHelper->unscheduleUpdate();
    State state = getReadyState();
    if (state == State::CLOSING || state == State::CLOSED || !_wsHelper)
        return;
    _readyState = static_cast<int>(State::CLOSED);
    wakeWorker();
    _wsHelper->joinWorker();
    if (_delegate)
        _delegate->onClose(this);
}

void WebSocket::wakeWorker()
{
    // The service loop sleeps until something happens on its sockets; a
    // cancel wakes it to look at the send queue and the state.
    std::lock_guard<std::mutex> lock(_contextMutex);
    if (_wsContext)
        lws_cancel_service(_wsContext);
}

void WebSocket::postToMainThread(unsigned int kind, Payload* payload)
{
    auto* item = new WsQueueItem();
    item->what = kind;
    item->obj = payload;
    _wsHelper->postToMainThread(item);
}

void WebSocket::onWorkerStarted()
{
    struct lws_context_creation_info info;
    std::memset(&info, 0, sizeof(info));
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = _wsProtocols.get();
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    // Every socket brings its own client TLS context and frees it itself:
    // the library's shared client contexts are found again through a
    // process-wide index that each new context re-allocates, so with two
    // sockets alive the first one's could never be found and freed.
    info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    std::string ca = _caFile.empty() ? TransferPolicy::getDefaultCAFile() : _caFile;
    if (ca.empty() && ::access(SYSTEM_CA_BUNDLE, R_OK) == 0)
        ca = SYSTEM_CA_BUNDLE;
    _sslContext = SSL_CTX_new(TLS_client_method());
    if (_sslContext) {
        SSL_CTX_set_verify(_sslContext, SSL_VERIFY_PEER, nullptr);
        if (!ca.empty() && SSL_CTX_load_verify_locations(_sslContext, ca.c_str(), nullptr) != 1)
            ERR_clear_error(); // nothing trusted: every secure connection fails its check
        info.provided_client_ssl_ctx = _sslContext;
    }

    struct lws_context* ctx = lws_create_context(&info);
    if (!ctx) {
        // Usually nothing is reported and the socket waits in connecting for
        // good; here it ends as any failed connection: an error, then the close.
        _readyState = static_cast<int>(State::CLOSING);
        _errorPosted = true;
        postToMainThread(WsQueueItem::ERROR);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        _wsContext = ctx;
    }
    if (getReadyState() != State::CONNECTING)
        return; // closed before the worker got here

    std::string protocolList;
    for (size_t i = 0; i < _protocolNames.size(); ++i) {
        if (i)
            protocolList += ", ";
        protocolList += _protocolNames[i];
    }
    struct lws_client_connect_info connect;
    std::memset(&connect, 0, sizeof(connect));
    connect.context = ctx;
    connect.address = _host.c_str();
    connect.port = static_cast<int>(_port);
    connect.ssl_connection = _secure ? LCCSCF_USE_SSL : 0;
    connect.path = _path.c_str();
    connect.host = _host.c_str();
    connect.origin = _host.c_str();
    connect.protocol = protocolList.c_str();
    connect.ietf_version_or_minus_one = -1;
    connect.pwsi = &_wsInstance;
    lws_client_connect_via_info(&connect);
    if (!_wsInstance && !_errorPosted) {
        _readyState = static_cast<int>(State::CLOSING);
        _errorPosted = true;
        postToMainThread(WsQueueItem::ERROR);
    }
}

int WebSocket::onWorkerLoop()
{
    State state = getReadyState();
    if (state == State::CLOSING || state == State::CLOSED || !_wsContext) {
        destroyContext();
        return 1;
    }
    // Instead of the usual zero-time poll and 50 ms sleep, this blocks until
    // socket activity or a cancel from wakeWorker: no latency, no busy loop.
    lws_service(_wsContext, 0);
    return 0;
}

void WebSocket::onWorkerEnded()
{
    destroyContext();
    // Every connection ends with exactly one close event; after a local
    // close nobody pumps it any more.
    postToMainThread(WsQueueItem::CLOSED);
}

void WebSocket::destroyContext()
{
    struct lws_context* ctx = nullptr;
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        ctx = _wsContext;
    }
    if (ctx)
        lws_context_destroy(ctx); // may still call back into this object
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        _wsContext = nullptr;
    }
    if (_sslContext) {
        SSL_CTX_free(_sslContext); // after the context that used it
        _sslContext = nullptr;
    }
    _wsInstance = nullptr;
}

int WebSocket::onSocketCallback(struct lws_context* /*ctx*/, struct lws* wsi, int reason, void* /*user*/,
                                void* in, ssize_t len)
{
    switch (reason) {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        if (getReadyState() == State::CONNECTING || getReadyState() == State::OPEN) {
            _readyState = static_cast<int>(State::CLOSING);
            if (!_errorPosted) {
                _errorPosted = true;
                postToMainThread(WsQueueItem::ERROR);
            }
        }
        _wsInstance = nullptr;
        _wsHelper->quitWorkerThread();
        break;

    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        _readyState = static_cast<int>(State::OPEN);
        postToMainThread(WsQueueItem::OPENED);
        lws_callback_on_writable(wsi);
        break;

    case LWS_CALLBACK_CLIENT_CLOSED:
        _wsInstance = nullptr;
        _wsHelper->quitWorkerThread();
        if (getReadyState() != State::CLOSED)
            _readyState = static_cast<int>(State::CLOSED);
        break;

    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        // A wake-up from the main thread: something to send, or a close
        // (seen by the loop once the service returns).
        if (_wsInstance && getReadyState() == State::OPEN) {
            std::lock_guard<std::mutex> lock(_wsHelper->workerMutex());
            if (!_wsHelper->workerQueue().empty())
                lws_callback_on_writable(_wsInstance);
        }
        break;

    case LWS_CALLBACK_CLIENT_RECEIVE: {
        if (!in || len <= 0 || _closeStatus != 0)
            break; // the rest of an oversized frame is dropped
        size_t remaining = lws_remaining_packet_payload(wsi);
        if (_rx.size() + static_cast<size_t>(len) + remaining > _maxMessageSize) {
            // Closed from the writable callback, the one place where the
            // library takes a close with a status.
            _closeStatus = LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE;
            _rx.clear();
            _rx.shrink_to_fit();
            lws_callback_on_writable(wsi);
            break;
        }
        const char* bytes = static_cast<const char*>(in);
        _rx.insert(_rx.end(), bytes, bytes + len);
        if (remaining != 0)
            break;
        auto* payload = new Payload();
        payload->isBinary = lws_frame_is_binary(wsi) != 0;
        payload->len = static_cast<ssize_t>(_rx.size());
        payload->bytes = new char[_rx.size() + 1];
        if (!_rx.empty())
            std::memcpy(payload->bytes, _rx.data(), _rx.size());
        payload->bytes[_rx.size()] = '\0';
        postToMainThread(WsQueueItem::MESSAGE, payload);
        _rx.clear();
        if (_rx.capacity() > 64 * 1024)
            _rx.shrink_to_fit();
        break;
    }

    case LWS_CALLBACK_CLIENT_WRITEABLE:
        return sendQueued(wsi);

    default:
        break;
    }
    return 0;
}

int WebSocket::sendQueued(struct lws* wsi)
{
    if (_closeStatus != 0) {
        static const char reasonText[] = "message too large";
        lws_close_reason(wsi, static_cast<enum lws_close_status>(_closeStatus),
                         (unsigned char*)reasonText, sizeof(reasonText) - 1);
        return -1;
    }
    std::lock_guard<std::mutex> lock(_wsHelper->workerMutex());
    auto& queue = _wsHelper->workerQueue();
    std::vector<unsigned char> staging;
    while (!queue.empty()) {
        WsQueueItem* item = queue.front();
        Payload* data = item->obj;
        const size_t remaining = static_cast<size_t>(data->len - data->issued);
        const size_t n = remaining < FRAGMENT_SIZE ? remaining : FRAGMENT_SIZE;
        staging.assign(LWS_PRE + n, 0);
        if (n > 0)
            std::memcpy(staging.data() + LWS_PRE, data->bytes + data->issued, n);

        int mode;
        const bool last = n == remaining;
        if (data->issued == 0) {
            mode = item->what == WsQueueItem::SEND_TEXT ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
            if (data->len > static_cast<ssize_t>(FRAGMENT_SIZE))
                mode |= LWS_WRITE_NO_FIN;
        } else {
            mode = LWS_WRITE_CONTINUATION;
            if (!last)
                mode |= LWS_WRITE_NO_FIN;
        }
        int written = lws_write(wsi, staging.data() + LWS_PRE, n, static_cast<enum lws_write_protocol>(mode));
        if (written < static_cast<int>(n)) {
            // A failed write is usually retried at the next writable call;
            // the connection is broken, so it is ended rather than retried
            // forever.
            return -1;
        }
        if (!last) {
            data->issued += static_cast<ssize_t>(n);
            break;
        }
        queue.pop_front();
        deleteQueueItem(item);
    }
    if (!queue.empty())
        lws_callback_on_writable(wsi);
    return 0;
}

void WebSocket::onMainThreadMessage(WsQueueItem* msg)
{
    Delegate* delegate = _delegate;
    switch (msg->what) {
    case WsQueueItem::OPENED:
        if (delegate)
            delegate->onOpen(this);
        break;
    case WsQueueItem::MESSAGE:
        if (delegate && msg->obj)
            delegate->onMessage(this, *msg->obj);
        break;
    case WsQueueItem::ERROR:
        if (delegate)
            delegate->onError(this, ErrorCode::CONNECTION_FAILURE);
        break;
    case WsQueueItem::CLOSED:
        _readyState = static_cast<int>(State::CLOSED);
        if (_wsHelper) {
            _wsHelper->unscheduleUpdate();
            _wsHelper->joinWorker();
        }
        if (delegate)
            delegate->onClose(this);
        break;
    default:
        break;
    }
}

} // namespace network
} // namespace cc
