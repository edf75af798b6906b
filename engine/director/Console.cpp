#include "director/Console.h"

#include "2d/Scene.h"
#include "base/Base64.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "base/EventTouch.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "base/Utils.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/TextureCache.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cc {

namespace {

const char PROMPT[] = "> ";
// Texts sent together with their terminating zero byte.
const char AVAILABLE_COMMANDS[] = "\nAvailable commands:\n";
const char UNKNOWN_COMMAND[] = "Unknown command. Type 'help' for options\n";
const char UNKNOWN_ERROR[] = "Unknown error!\n";
const char UPLOAD_INVALID_ARGS[] = "upload: invalid args! Type 'help' for options\n";
const char UPLOAD_INVALID_NAME[] = "upload: invalid file name!\n";
const char CANT_CREATE_FILE[] = "can't create file!\n";

const char DIRECTOR_HELP[] =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";

const char TOUCH_HELP[] =
    "available touch directives:\n"
    "\ttap x y: simulate touch tap at (x,y)\n"
    "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";

const char TOUCH_INVALID[] = "touch: invalid arguments.\n";

// Longest upload file name, in bytes.
constexpr size_t MAX_UPLOAD_NAME = 511;

// A swipe longer than this (in view units along its major axis) is refused:
// the per-unit countdown would flood the main thread, and beyond 2^24 a float
// countdown no longer moves at all.
constexpr float MAX_SWIPE_DISTANCE = 65536.0f;

std::string formatCut(const char* format, va_list args)
{
    std::vector<char> buf(Console::MAX_FORMATTED_LENGTH + 1);
    int n = vsnprintf(buf.data(), buf.size(), format, args);
    if (n < 0)
        return std::string();
    if (n > Console::MAX_FORMATTED_LENGTH)
        n = Console::MAX_FORMATTED_LENGTH;
    return std::string(buf.data(), size_t(n));
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = formatCut(fmt, args);
    va_end(args);
    return text;
}

bool isRejectedNameChar(char c)
{
    switch (c) {
    case ':': case '/': case '\\': case '?': case '%': case '*': case '<': case '>':
    case '"': case '|': case '\r': case '\n': case '\t':
    // A zero byte would cut the name short where the file is opened.
    case '\0':
        return true;
    default:
        return false;
    }
}

void setNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

int boundPort(int fd)
{
    sockaddr_storage addr {};
    socklen_t len = sizeof(addr);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return 0;
    if (addr.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return 0;
}

} // namespace

// ---- shared state ----

// What the status answers (fps, projection, resolution) report. The main
// thread refreshes it every frame and after each change the console makes,
// so the network thread never reads engine objects.
struct StatusSnapshot {
    bool displayStats = false;
    int projection = int(Director::Projection::DEFAULT);
    float winWidth = 0, winHeight = 0;
    float scale = 1;
    float designWidth = 0, designHeight = 0;
    int policy = 0;
    float visibleX = 0, visibleY = 0, visibleWidth = 0, visibleHeight = 0;
};

struct Console::Shared {
    std::mutex mutex;
    // Everything below is guarded by the mutex, except the pipe ends, which
    // are fixed for the object's lifetime.
    int wakeRead = -1;
    int wakeWrite = -1;
    bool alive = true;
    std::vector<std::string> debugStrings;
    // Answers from the main thread, by client id, in order.
    std::vector<std::pair<uint64_t, std::string>> output;
    StatusSnapshot snapshot;
    ViewHooks hooks;
    // A private generator rather than reseeding the C library's with the time: two
    // gestures in the same second would share an id, and scripts' rand() would be reset.
    std::mt19937 touchRandom { std::random_device {}() };
    intptr_t touchId = 0;

    Shared()
    {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            wakeRead = fds[0];
            wakeWrite = fds[1];
        }
    }
    ~Shared()
    {
        if (wakeRead >= 0)
            close(wakeRead);
        if (wakeWrite >= 0)
            close(wakeWrite);
    }

    // Wakes the network thread. A full pipe already guarantees a wake-up.
    void wake()
    {
        char c = 1;
        ssize_t r = write(wakeWrite, &c, 1);
        (void)r;
    }

    void drain()
    {
        char buf[64];
        while (read(wakeRead, buf, sizeof(buf)) > 0) {
        }
    }

    // Main thread: hands an answer to the network thread.
    void post(uint64_t client, std::string text)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!alive)
                return;
            output.emplace_back(client, std::move(text));
        }
        wake();
    }

    void appendDebug(const char* text, size_t length)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!alive)
                return;
            debugStrings.emplace_back(text, length);
        }
        wake();
    }

    StatusSnapshot status()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return snapshot;
    }

    // Main thread.
    void refreshSnapshot()
    {
        Director* director = Director::getInstance();
        StatusSnapshot s;
        s.displayStats = director->isDisplayStats();
        s.projection = int(director->getProjection());
        s.winWidth = director->getWinSize().width;
        s.winHeight = director->getWinSize().height;
        s.scale = director->getContentScaleFactor();
        if (GLView* view = director->getOpenGLView()) {
            s.designWidth = view->getDesignResolutionSize().width;
            s.designHeight = view->getDesignResolutionSize().height;
            s.policy = int(view->getResolutionPolicy());
            Rect visible = view->getVisibleRect();
            s.visibleX = visible.origin.x;
            s.visibleY = visible.origin.y;
            s.visibleWidth = visible.size.width;
            s.visibleHeight = visible.size.height;
        }
        std::lock_guard<std::mutex> lock(mutex);
        snapshot = s;
    }

    // Main thread: one simulated touch through the GL view's entry points.
    void deliverTouch(EventTouch::EventCode phase, intptr_t id, float x, float y)
    {
        std::function<void(int, intptr_t, float, float)> hook;
        {
            std::lock_guard<std::mutex> lock(mutex);
            hook = hooks.touch;
        }
        if (hook) {
            hook(int(phase), id, x, y);
            return;
        }
        GLView* view = Director::getInstance()->getOpenGLView();
        if (!view)
            return;
        switch (phase) {
        case EventTouch::EventCode::BEGAN:
            view->handleTouchesBegin(1, &id, &x, &y);
            break;
        case EventTouch::EventCode::MOVED:
            view->handleTouchesMove(1, &id, &x, &y);
            break;
        case EventTouch::EventCode::ENDED:
            view->handleTouchesEnd(1, &id, &x, &y);
            break;
        case EventTouch::EventCode::CANCELLED:
            view->handleTouchesCancel(1, &id, &x, &y);
            break;
        }
    }

    // Main thread.
    void setDesignResolution(float width, float height, int policy)
    {
        std::function<void(float, float, int)> hook;
        {
            std::lock_guard<std::mutex> lock(mutex);
            hook = hooks.setDesignResolution;
        }
        if (hook) {
            hook(width, height, policy);
            return;
        }
        if (GLView* view = Director::getInstance()->getOpenGLView())
            view->setDesignResolutionSize(width, height, ResolutionPolicy(policy));
    }
};

// ---- life cycle ----

Console::Console()
    : _shared(std::make_shared<Shared>())
{
    addBuiltinCommands();
    if (FileUtils* fileUtils = FileUtils::getInstance())
        _writablePath = fileUtils->getWritablePath();
    _logSink = addLogSink([this](const char* text, size_t length) {
        if (_sendDebugStrings.load(std::memory_order_relaxed))
            _shared->appendDebug(text, length);
    });
}

Console::~Console()
{
    // After this no logging thread is inside the sink.
    removeLogSink(_logSink);
    stop();
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        _shared->alive = false;
        _shared->output.clear();
        _shared->debugStrings.clear();
    }
    if (_scheduler) {
        _scheduler->unscheduleUpdate(_shared.get());
        _scheduler->release();
    }
}

void Console::setBindAddress(const std::string& address)
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    _bindAddress = address;
}

std::string Console::getBindAddress() const
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return _bindAddress;
}

void Console::setViewHooks(const ViewHooks& hooks)
{
    std::lock_guard<std::mutex> lock(_shared->mutex);
    _shared->hooks = hooks;
}

void Console::seedTouchIds(uint32_t seed)
{
    std::lock_guard<std::mutex> lock(_shared->mutex);
    _shared->touchRandom.seed(seed);
}

intptr_t Console::getTouchId() const
{
    std::lock_guard<std::mutex> lock(_shared->mutex);
    return _shared->touchId;
}

intptr_t Console::nextTouchId()
{
    std::lock_guard<std::mutex> lock(_shared->mutex);
    // The range of the C library's rand(): 0 to 2^31 - 1.
    _shared->touchId = intptr_t(_shared->touchRandom() >> 1);
    return _shared->touchId;
}

// ---- listening ----

bool Console::listenOnTCP(int port)
{
    // Checked before binding, so that a second call neither fails on the
    // port the first one holds nor leaks a socket.
    if (_running.load()) {
        cc::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }

    char serv[30];
    snprintf(serv, sizeof(serv), "%d", port);

    // Loopback unless told otherwise, rather than every local address: the console
    // takes commands and files from anyone who can reach the port.
    std::string address = getBindAddress();
    addrinfo hints {};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = address.find(':') != std::string::npos ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;

    addrinfo* res = nullptr;
    int n = getaddrinfo(address.empty() ? nullptr : address.c_str(), serv, &hints, &res);
    if (n != 0) {
        fprintf(stderr, "net_listen error for %s: %s", serv, gai_strerror(n));
        return false;
    }

    int listenfd = -1;
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        listenfd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (listenfd < 0)
            continue;
        int on = 1;
        setsockopt(listenfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (bind(listenfd, ai->ai_addr, ai->ai_addrlen) == 0)
            break;
        close(listenfd);
        listenfd = -1;
    }
    if (listenfd < 0) {
        perror("net_listen:");
        freeaddrinfo(res);
        return false;
    }
    freeaddrinfo(res);

    if (listen(listenfd, 50) != 0) {
        perror("net_listen:");
        close(listenfd);
        return false;
    }

    sockaddr_storage bound {};
    socklen_t boundLen = sizeof(bound);
    if (getsockname(listenfd, reinterpret_cast<sockaddr*>(&bound), &boundLen) == 0) {
        char text[INET6_ADDRSTRLEN];
        const void* where = nullptr;
        int port = 0;
        if (bound.ss_family == AF_INET) {
            auto* sin = reinterpret_cast<sockaddr_in*>(&bound);
            where = &sin->sin_addr;
            port = ntohs(sin->sin_port);
        } else {
            auto* sin6 = reinterpret_cast<sockaddr_in6*>(&bound);
            where = &sin6->sin6_addr;
            port = ntohs(sin6->sin6_port);
        }
        if (inet_ntop(bound.ss_family, where, text, sizeof(text)))
            cc::log("Console: listening on  %s : %d", text, port);
        else
            perror("inet_ntop");
    }

    if (!listenOnFileDescriptor(listenfd)) {
        close(listenfd);
        return false;
    }
    return true;
}

bool Console::listenOnFileDescriptor(int fd)
{
    if (_running.load()) {
        cc::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    // A loop that ended on its own (its listen socket failed) is reaped.
    if (_thread.joinable())
        _thread.join();

    int accepting = 0;
    socklen_t len = sizeof(accepting);
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &len) != 0 || !accepting) {
        cc::log("Console: descriptor %d is not a listening socket", fd);
        return false;
    }
    setNonBlocking(fd);

    // Status answers come from a snapshot that the main thread refreshes
    // every frame; queued work goes to the same scheduler.
    _director = Director::getInstance();
    Scheduler* scheduler = _director->getScheduler();
    if (scheduler != _scheduler) {
        if (_scheduler) {
            _scheduler->unscheduleUpdate(_shared.get());
            _scheduler->release();
        }
        _scheduler = scheduler;
        _scheduler->retain();
    }
    std::shared_ptr<Shared> shared = _shared;
    _scheduler->schedulePerFrame([shared](float) { shared->refreshSnapshot(); }, shared.get(), 0, false);
    _shared->refreshSnapshot();

    _listenfd = fd;
    _listenPort = boundPort(fd);
    _endRequested = false;
    _running = true;
    _thread = std::thread(&Console::loop, this);
    return true;
}

void Console::stop()
{
    if (!_thread.joinable())
        return;
    _endRequested = true;
    _shared->wake();
    // A command may stop the console from its own thread: the loop then ends
    // after the current pass and the next listen or the destructor joins it.
    if (std::this_thread::get_id() == _thread.get_id())
        return;
    _thread.join();
}

// ---- commands ----

void Console::addCommand(const Command& cmd)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands[cmd.name] = cmd;
}

void Console::log(const char* text)
{
    if (_sendDebugStrings.load(std::memory_order_relaxed))
        _shared->appendDebug(text, strlen(text));
}

// ---- network thread ----

void Console::loop()
{
    std::vector<pollfd> fds;
    while (!_endRequested.load()) {
        fds.clear();
        fds.push_back({ _shared->wakeRead, POLLIN, 0 });
        fds.push_back({ _listenfd, POLLIN, 0 });
        for (const Client& client : _clients)
            fds.push_back({ client.fd, POLLIN, 0 });

        // No time-out, rather than waking every 16 ms: the wake-up pipe brings stop
        // requests, forwarded log lines and answers from the main thread.
        int n = poll(fds.data(), nfds_t(fds.size()), -1);
        _loopPasses.fetch_add(1);
        if (n < 0) {
            if (errno != EINTR)
                log("Abnormal error in select()\n");
            flushOutput();
            continue;
        }
        if (fds[0].revents)
            _shared->drain();
        if (_endRequested.load())
            break;

        if (fds[1].revents & POLLIN) {
            addClient();
        } else if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            cc::log("Console: the listening socket failed; stopping");
            break;
        }

        for (size_t i = 2; i < fds.size() && !_endRequested.load(); ++i) {
            if (!fds[i].revents)
                continue;
            int fd = fds[i].fd;
            if (fds[i].revents & POLLNVAL) {
                _clientsToDrop.push_back(fd);
                continue;
            }
            int pending = 0;
            if (ioctl(fd, FIONREAD, &pending) != 0 || pending <= 0) {
                // Readable with nothing pending: the peer closed its end (or
                // the socket failed). Such a client would be reported
                // readable on every pass, so it is dropped now.
                char c;
                ssize_t r = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
                if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    _clientsToDrop.push_back(fd);
                continue;
            }
            if (!parseCommand(fd))
                _clientsToDrop.push_back(fd);
        }

        for (int fd : _clientsToDrop)
            dropClient(fd);
        _clientsToDrop.clear();

        flushOutput();
    }

    for (const Client& client : _clients)
        close(client.fd);
    _clients.clear();
    _clientsToDrop.clear();
    _clientCount = 0;
    close(_listenfd);
    _listenfd = -1;
    _listenPort = 0;
    _running = false;
}

void Console::addClient()
{
    sockaddr_storage addr {};
    socklen_t len = sizeof(addr);
    int fd = accept4(_listenfd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // Answers go out in several small writes (text, then prompt): without
    // this each one after the first would wait for the client's ACK.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    _clients.push_back({ fd, _nextClientId++ });
    _clientCount = _clients.size();
    sendPrompt(fd);
}

void Console::dropClient(int fd)
{
    for (auto it = _clients.begin(); it != _clients.end(); ++it) {
        if (it->fd == fd) {
            _clients.erase(it);
            close(fd);
            break;
        }
    }
    _clientCount = _clients.size();
}

void Console::closeClient(int fd)
{
    _clientsToDrop.push_back(fd);
}

uint64_t Console::clientIdFor(int fd) const
{
    for (const Client& client : _clients)
        if (client.fd == fd)
            return client.id;
    return 0;
}

void Console::flushOutput()
{
    std::vector<std::string> debug;
    std::vector<std::pair<uint64_t, std::string>> output;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        debug.swap(_shared->debugStrings);
        output.swap(_shared->output);
    }
    // Sent with no lock held: a slow client delays only this thread.
    for (const auto& answer : output) {
        for (const Client& client : _clients) {
            if (client.id == answer.first) {
                sendBytes(client.fd, answer.second.data(), answer.second.size());
                break;
            }
        }
    }
    if (debug.empty())
        return;
    std::vector<Client> clients = _clients;
    for (const std::string& text : debug)
        for (const Client& client : clients)
            sendBytes(client.fd, text.data(), text.size());
}

bool Console::waitFor(int fd, short events)
{
    const bool onLoopThread = std::this_thread::get_id() == _thread.get_id();
    for (;;) {
        if (_endRequested.load())
            return false;
        pollfd p[2] = { { fd, events, 0 }, { _shared->wakeRead, POLLIN, 0 } };
        // Only the network thread may consume wake-ups; another thread looks
        // at the stop request now and then instead.
        int n = onLoopThread ? poll(p, 2, -1) : poll(p, 1, 100);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (onLoopThread && p[1].revents)
            _shared->drain();
        if (_endRequested.load())
            return false;
        if (p[0].revents)
            return true;
    }
}

int Console::recvByte(int fd, char* c)
{
    for (;;) {
        ssize_t r = recv(fd, c, 1, 0);
        if (r == 1)
            return 1;
        if (r == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(fd, POLLIN))
                return -1;
            continue;
        }
        return -1;
    }
}

bool Console::sendBytes(int fd, const char* data, size_t length)
{
    size_t offset = 0;
    while (offset < length) {
        // MSG_NOSIGNAL: a client that went away must not end the process.
        ssize_t r = send(fd, data + offset, length - offset, MSG_NOSIGNAL);
        if (r > 0) {
            offset += size_t(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

void Console::sendPrompt(int fd)
{
    sendBytes(fd, PROMPT, 2);
}

void Console::sendFormatted(int fd, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatCut(format, args);
    va_end(args);
    sendBytes(fd, text.data(), text.size());
}

void Console::sendWithTerminator(int fd, const char* text)
{
    sendBytes(fd, text, strlen(text) + 1);
}

int Console::readBytes(int fd, char* buffer, int max, ReadStatus* status)
{
    int i = 0;
    while (i < max) {
        char c;
        int r = recvByte(fd, &c);
        if (r == 0) {
            *status = ReadStatus::CLOSED;
            return i;
        }
        if (r < 0) {
            *status = ReadStatus::FAILED;
            return -1;
        }
        buffer[i] = c;
        if (c == '\n') {
            *status = ReadStatus::LINE;
            return i;
        }
        ++i;
    }
    *status = ReadStatus::MORE;
    return max;
}

int Console::readline(int fd, char* buffer, int max, ReadStatus* status)
{
    int i = 0;
    while (i < max - 1) {
        char c;
        int r = recvByte(fd, &c);
        if (r == 0) {
            buffer[i] = '\0';
            *status = ReadStatus::CLOSED;
            return i;
        }
        if (r < 0) {
            buffer[i] = '\0';
            *status = ReadStatus::FAILED;
            return -1;
        }
        buffer[i++] = c;
        if (c == '\n') {
            buffer[i] = '\0';
            *status = ReadStatus::LINE;
            return i - 1;
        }
    }
    buffer[i] = '\0';
    *status = ReadStatus::MORE;
    return i;
}

void Console::discardLine(int fd)
{
    char c;
    while (recvByte(fd, &c) == 1 && c != '\n') {
    }
}

bool Console::parseCommand(int fd)
{
    char buf[512];
    ReadStatus status;
    int n = readBytes(fd, buf, 6, &status);
    if (status == ReadStatus::FAILED || (status == ReadStatus::CLOSED && n == 0))
        return false;

    if (status == ReadStatus::MORE && memcmp(buf, "upload", 6) == 0) {
        char c;
        int r = recvByte(fd, &c);
        if (r <= 0)
            return false;
        if (c == ' ') {
            commandUpload(fd);
        } else {
            sendWithTerminator(fd, UPLOAD_INVALID_ARGS);
            // The rest of the line is dropped rather than read as the next command line.
            if (c != '\n')
                discardLine(fd);
        }
        sendPrompt(fd);
        return true;
    }

    size_t length = size_t(n);
    if (status == ReadStatus::MORE) {
        int m = readline(fd, buf + 6, 506, &status);
        if (status == ReadStatus::FAILED) {
            sendPrompt(fd);
            sendWithTerminator(fd, UNKNOWN_ERROR);
            return false;
        }
        length = 6 + size_t(m);
    }
    const std::string line(buf, length);

    std::vector<std::string> words = splitCommand(line);
    if (words.empty()) {
        sendWithTerminator(fd, UNKNOWN_COMMAND);
    } else {
        std::string name = words[0];
        trim(name);
        std::function<void(int, const std::string&)> callback;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(_commandsMutex);
            auto it = _commands.find(name);
            if (it != _commands.end()) {
                found = true;
                callback = it->second.callback;
            }
        }
        if (found) {
            std::string args;
            for (size_t i = 1; i < words.size(); ++i) {
                if (i > 1)
                    args += ' ';
                std::string word = words[i];
                trim(word);
                args += word;
            }
            // Called with no lock held: the callback may add commands.
            if (callback)
                callback(fd, args);
        } else if (line != "\r") {
            // A terminal's empty line (a carriage return alone) gets only
            // the prompt.
            sendWithTerminator(fd, UNKNOWN_COMMAND);
        }
    }

    for (int dropped : _clientsToDrop)
        if (dropped == fd)
            return false; // closed by the command: no prompt
    sendPrompt(fd);
    return true;
}

// ---- upload ----

bool Console::isValidUploadName(const std::string& name) const
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (isRejectedNameChar(c))
            return false;
    return true;
}

namespace {

// Decodes the text four characters at a time into the file; a group cut
// short at the end is dropped, as in the line form.
void writeBase64Groups(FILE* fp, const char* text, size_t length)
{
    for (size_t i = 0; i + 4 <= length; i += 4) {
        unsigned char* out = nullptr;
        int n = base64Decode(reinterpret_cast<const unsigned char*>(text + i), 4, &out);
        if (out) {
            if (n > 0)
                fwrite(out, 1, size_t(n), fp);
            free(out);
        }
    }
}

} // namespace

void Console::commandUpload(int fd)
{
    std::string name;
    while (name.size() < MAX_UPLOAD_NAME) {
        char c;
        int r = recvByte(fd, &c);
        if (r <= 0)
            return; // the connection broke inside the name: nothing is created
        if (c == ' ')
            break;
        if (isRejectedNameChar(c)) {
            sendWithTerminator(fd, UPLOAD_INVALID_NAME);
            // The rest of the line is dropped rather than read as the next command line.
            if (c != '\n')
                discardLine(fd);
            return;
        }
        name.push_back(c);
    }
    if (!isValidUploadName(name)) {
        sendWithTerminator(fd, UPLOAD_INVALID_NAME);
        discardLine(fd);
        return;
    }

    FILE* fp = openUploadFile(name);
    if (!fp) {
        sendWithTerminator(fd, CANT_CREATE_FILE);
        discardLine(fd);
        return;
    }

    for (;;) {
        char group[4];
        ReadStatus status;
        readBytes(fd, group, 4, &status);
        if (status != ReadStatus::MORE)
            break; // line feed, closed connection or error
        writeBase64Groups(fp, group, 4);
    }
    fclose(fp);
}

FILE* Console::openUploadFile(const std::string& name) const
{
    // No writable folder: refuse rather than write into the working folder.
    if (_writablePath.empty())
        return nullptr;
    std::string path = _writablePath;
    if (path.back() != '/')
        path += '/';
    path += name;
    return fopen(path.c_str(), "wb");
}

void Console::uploadFromArgs(int fd, const std::string& args)
{
    // The line has been read already, so its words are the upload: the name,
    // one space, the content.
    size_t space = args.find(' ');
    if (space == std::string::npos) {
        sendWithTerminator(fd, UPLOAD_INVALID_ARGS);
        return;
    }
    std::string name = args.substr(0, space);
    if (name.size() > MAX_UPLOAD_NAME || !isValidUploadName(name)) {
        sendWithTerminator(fd, UPLOAD_INVALID_NAME);
        return;
    }
    FILE* fp = openUploadFile(name);
    if (!fp) {
        sendWithTerminator(fd, CANT_CREATE_FILE);
        return;
    }
    writeBase64Groups(fp, args.data() + space + 1, args.size() - space - 1);
    fclose(fp);
}

// ---- text helpers ----

std::vector<std::string> Console::splitCommand(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (std::getline(in, word, ' '))
        words.push_back(word);
    return words;
}

void Console::trim(std::string& text)
{
    size_t end = text.size();
    while (end > 0 && isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    text.erase(end);
    size_t start = 0;
    while (start < text.size() && isspace(static_cast<unsigned char>(text[start])))
        ++start;
    text.erase(0, start);
}

bool Console::isFloat(const std::string& text)
{
    std::istringstream in(text);
    float value;
    in >> std::noskipws >> value;
    return in.eof() && !in.fail();
}

// ---- built-in commands ----

void Console::queueOnMainThread(std::function<void()> function)
{
    // Set by listen on the main thread before this thread started.
    if (_scheduler)
        _scheduler->performFunctionInMainThread(function);
}

void Console::addBuiltinCommands()
{
    using namespace std::placeholders;
    const Command commands[] = {
        { "config", "Print the Configuration object",
          std::bind(&Console::commandConfig, this, _1, _2) },
        { "debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
          [this](int fd, const std::string& args) {
              if (args == "on")
                  _sendDebugStrings = true;
              else if (args == "off")
                  _sendDebugStrings = false;
              else
                  sendFormatted(fd, "Debug message is: %s\n", _sendDebugStrings.load() ? "on" : "off");
          } },
        { "director", "director commands, type -h or [director help] to list supported directives",
          std::bind(&Console::commandDirector, this, _1, _2) },
        { "exit", "Close connection to the console",
          [this](int fd, const std::string&) { closeClient(fd); } },
        { "fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
          std::bind(&Console::commandFileUtils, this, _1, _2) },
        { "fps", "Turn on / off the FPS. Args: [on | off] ",
          std::bind(&Console::commandFps, this, _1, _2) },
        { "help", "Print this message",
          std::bind(&Console::commandHelp, this, _1, _2) },
        { "projection", "Change or print the current projection. Args: [2d | 3d]",
          std::bind(&Console::commandProjection, this, _1, _2) },
        { "resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
          std::bind(&Console::commandResolution, this, _1, _2) },
        { "scenegraph", "Print the scene graph",
          std::bind(&Console::commandSceneGraph, this, _1, _2) },
        { "texture", "Flush or print the TextureCache info. Args: [flush | ] ",
          std::bind(&Console::commandTexture, this, _1, _2) },
        { "touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
          std::bind(&Console::commandTouch, this, _1, _2) },
        { "upload", "upload file. Args: [filename base64_encoded_data]",
          std::bind(&Console::uploadFromArgs, this, _1, _2) },
        { "version", "print version string ",
          [this](int fd, const std::string&) { sendFormatted(fd, "%s\n", engineVersion()); } },
    };
    for (const Command& cmd : commands)
        addCommand(cmd);
}

void Console::commandHelp(int fd, const std::string&)
{
    std::vector<std::pair<std::string, std::string>> entries;
    {
        std::lock_guard<std::mutex> lock(_commandsMutex);
        for (const auto& entry : _commands)
            entries.emplace_back(entry.second.name, entry.second.help);
    }
    sendWithTerminator(fd, AVAILABLE_COMMANDS);
    for (const auto& entry : entries) {
        std::string text = "\t" + entry.first;
        int tabs = 3 - int(entry.first.size() / 8);
        for (int i = 0; i < tabs; ++i)
            text += '\t';
        text += entry.second;
        text += '\n';
        sendBytes(fd, text.data(), text.size());
    }
}

void Console::commandDirector(int fd, const std::string& args)
{
    if (args == "help" || args == "-h") {
        sendBytes(fd, DIRECTOR_HELP, sizeof(DIRECTOR_HELP) - 1);
        return;
    }
    std::function<void(Director*)> action;
    if (args == "pause")
        action = [](Director* d) { d->pause(); };
    else if (args == "resume")
        action = [](Director* d) { d->resume(); };
    else if (args == "stop")
        action = [](Director* d) { d->stopAnimation(); };
    else if (args == "start")
        action = [](Director* d) { d->startAnimation(); };
    else if (args == "end")
        action = [](Director* d) { d->end(); };
    else
        return;
    // Director controls bypass the scheduler's queue, which stands still
    // while the director is paused or stopped: "resume" and "start" must
    // still arrive.
    Director* director = _director;
    if (!director)
        return;
    std::shared_ptr<Shared> shared = _shared;
    director->queueControl([shared, action, director] {
        action(director);
        shared->refreshSnapshot();
    });
}

void Console::commandFps(int fd, const std::string& args)
{
    if (args == "on" || args == "off") {
        const bool on = args == "on";
        std::shared_ptr<Shared> shared = _shared;
        queueOnMainThread([shared, on] {
            Director::getInstance()->setDisplayStats(on);
            shared->refreshSnapshot();
        });
        return;
    }
    sendFormatted(fd, "FPS is: %s\n", _shared->status().displayStats ? "on" : "off");
}

void Console::commandProjection(int fd, const std::string& args)
{
    if (args == "2d" || args == "3d") {
        const Director::Projection projection = args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        std::shared_ptr<Shared> shared = _shared;
        queueOnMainThread([shared, projection] {
            Director::getInstance()->setProjection(projection);
            shared->refreshSnapshot();
        });
        return;
    }
    if (args.empty()) {
        const char* name;
        switch (_shared->status().projection) {
        case 0: name = "2d"; break;
        case 1: name = "3d"; break;
        case 2: name = "custom"; break;
        default: name = "unknown"; break;
        }
        sendFormatted(fd, "Current projection: %s\n", name);
        return;
    }
    sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
}

void Console::commandResolution(int fd, const std::string& args)
{
    if (args.empty()) {
        StatusSnapshot s = _shared->status();
        sendFormatted(fd,
            "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
            "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
            int(s.winWidth), int(s.winHeight), int(s.winWidth * s.scale), int(s.winHeight * s.scale),
            int(s.designWidth), int(s.designHeight), s.policy, int(s.visibleX), int(s.visibleY),
            int(s.visibleWidth), int(s.visibleHeight));
        return;
    }
    std::istringstream in(args);
    auto next = [&in]() {
        int value = 0;
        if (!(in >> value))
            value = 0;
        return value;
    };
    const int width = next();
    const int height = next();
    const int policy = next();
    std::shared_ptr<Shared> shared = _shared;
    queueOnMainThread([shared, width, height, policy] {
        shared->setDesignResolution(float(width), float(height), policy);
        shared->refreshSnapshot();
    });
}

void Console::commandConfig(int fd, const std::string&)
{
    std::shared_ptr<Shared> shared = _shared;
    const uint64_t client = clientIdFor(fd);
    queueOnMainThread([shared, client] {
        // Not cut at the formatted-answer limit: a long dump would lose its tail.
        std::string text = format("%s", Configuration::getInstance()->getInfo().c_str());
        text += PROMPT;
        shared->post(client, std::move(text));
    });
}

void Console::commandFileUtils(int fd, const std::string& args)
{
    std::shared_ptr<Shared> shared = _shared;
    const uint64_t client = clientIdFor(fd);
    if (args == "flush") {
        queueOnMainThread([] {
            if (FileUtils* fileUtils = FileUtils::getInstance())
                fileUtils->purgeCachedEntries();
        });
    } else if (args.empty()) {
        queueOnMainThread([shared, client] {
            std::string text;
            if (FileUtils* fileUtils = FileUtils::getInstance()) {
                text += "\nSearch Paths:\n";
                for (const std::string& path : fileUtils->getSearchPaths())
                    text += format("%s\n", path.c_str());
                text += "\nResolution Order:\n";
                for (const std::string& order : fileUtils->getSearchResolutionsOrder())
                    text += format("%s\n", order.c_str());
                text += "\nWriteble Path:\n";
                text += format("%s\n", fileUtils->getWritablePath().c_str());
                text += "\nFull Path Cache:\n";
                for (const auto& entry : fileUtils->getFullPathCache())
                    text += format("%s -> %s\n", entry.first.c_str(), entry.second.c_str());
            }
            text += PROMPT;
            shared->post(client, std::move(text));
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::commandTexture(int fd, const std::string& args)
{
    std::shared_ptr<Shared> shared = _shared;
    const uint64_t client = clientIdFor(fd);
    if (args == "flush") {
        queueOnMainThread([] {
            if (TextureCache* cache = Director::getInstance()->getTextureCache())
                cache->removeAllTextures();
        });
    } else if (args.empty()) {
        queueOnMainThread([shared, client] {
            std::string info;
            if (TextureCache* cache = Director::getInstance()->getTextureCache())
                info = cache->getCachedTextureInfo();
            // Not cut at the formatted-answer limit: a long listing would lose its tail.
            std::string text = format("%s", info.c_str());
            text += PROMPT;
            shared->post(client, std::move(text));
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

namespace {

void describeTree(Node* node, int depth, std::string* text, int* count)
{
    std::string line(size_t(depth), '-');
    line += format(" %s\n", node->getDescription().c_str());
    text->append(line);
    ++*count;
    for (Node* child : node->getChildren())
        describeTree(child, depth + 1, text, count);
}

} // namespace

void Console::commandSceneGraph(int fd, const std::string&)
{
    std::shared_ptr<Shared> shared = _shared;
    const uint64_t client = clientIdFor(fd);
    queueOnMainThread([shared, client] {
        std::string text = "\n";
        int count = 0;
        // Without a running scene the report lists no node.
        if (Scene* scene = Director::getInstance()->getRunningScene())
            describeTree(scene, 0, &text, &count);
        text += format("Total Nodes: %d\n", count);
        text += PROMPT;
        shared->post(client, std::move(text));
    });
}

void Console::commandTouch(int fd, const std::string& args)
{
    if (args == "help" || args == "-h") {
        sendBytes(fd, TOUCH_HELP, sizeof(TOUCH_HELP) - 1);
        return;
    }
    std::vector<std::string> words = splitCommand(args);
    if (words.empty())
        return;
    std::shared_ptr<Shared> shared = _shared;

    if (words[0] == "tap") {
        if (words.size() != 3 || !isFloat(words[1]) || !isFloat(words[2])) {
            sendBytes(fd, TOUCH_INVALID, sizeof(TOUCH_INVALID) - 1);
            return;
        }
        const float x = float(utils::atof(words[1].c_str()));
        const float y = float(utils::atof(words[2].c_str()));
        // Each gesture carries its own id, so a later command cannot change
        // the id of a gesture still waiting in the queue.
        const intptr_t id = nextTouchId();
        queueOnMainThread([shared, id, x, y] {
            shared->deliverTouch(EventTouch::EventCode::BEGAN, id, x, y);
            shared->deliverTouch(EventTouch::EventCode::ENDED, id, x, y);
        });
        return;
    }

    if (words[0] == "swipe") {
        if (words.size() != 5 || !isFloat(words[1]) || !isFloat(words[2]) || !isFloat(words[3])
            || !isFloat(words[4])) {
            sendBytes(fd, TOUCH_INVALID, sizeof(TOUCH_INVALID) - 1);
            return;
        }
        const float x1 = float(utils::atof(words[1].c_str()));
        const float y1 = float(utils::atof(words[2].c_str()));
        const float x2 = float(utils::atof(words[3].c_str()));
        const float y2 = float(utils::atof(words[4].c_str()));
        if (!(std::fabs(x1 - x2) <= MAX_SWIPE_DISTANCE) || !(std::fabs(y1 - y2) <= MAX_SWIPE_DISTANCE)) {
            sendBytes(fd, TOUCH_INVALID, sizeof(TOUCH_INVALID) - 1);
            return;
        }
        const intptr_t id = nextTouchId();
        // The whole gesture is one queued function, so it arrives within one
        // frame; the moves are computed there.
        queueOnMainThread([shared, id, x1, y1, x2, y2] {
            shared->deliverTouch(EventTouch::EventCode::BEGAN, id, x1, y1);
            float dx = std::fabs(x1 - x2);
            float dy = std::fabs(y1 - y2);
            float x = x1;
            float y = y1;
            // One unit per move along the major axis; the minor axis steps
            // by its distance over the major distance still counted down.
            if (dx > dy) {
                while (dx > 1) {
                    if (x1 < x2)
                        x += 1;
                    else if (x1 > x2)
                        x -= 1;
                    if (y1 < y2)
                        y += dy / dx;
                    else if (y1 > y2)
                        y -= dy / dx;
                    shared->deliverTouch(EventTouch::EventCode::MOVED, id, x, y);
                    dx -= 1;
                }
            } else {
                while (dy > 1) {
                    if (x1 < x2)
                        x += dx / dy;
                    else if (x1 > x2)
                        x -= dx / dy;
                    if (y1 < y2)
                        y += 1;
                    else if (y1 > y2)
                        y -= 1;
                    shared->deliverTouch(EventTouch::EventCode::MOVED, id, x, y);
                    dy -= 1;
                }
            }
            shared->deliverTouch(EventTouch::EventCode::ENDED, id, x2, y2);
        });
    }
}

} // namespace cc
