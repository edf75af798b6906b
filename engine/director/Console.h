#pragma once
// The debug console: a small line-oriented TCP server for poking at a running
// game from a terminal. A client connects, gets the prompt "> ", types one
// command per line and reads text answers; it can upload a file into the
// writable folder and ask for the engine log to be forwarded.
//
// The director owns one console; it listens only once scripts call
// listenOnTCP or listenOnFileDescriptor. The console runs its own network
// thread. Commands that read or change engine state queue their work with
// Scheduler::performFunctionInMainThread; what those functions answer is
// handed back to the network thread, which alone writes to client sockets.
//
// By default the console binds 127.0.0.1 only; setBindAddress chooses
// another address ("" binds every local address).

#include "base/Ref.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cc {

class Director;

class Scheduler;

class Console : public Ref {
public:
    // One console command. The callback runs on the network thread with the
    // client's socket and the argument text (the words after the name, each
    // trimmed, joined with single spaces).
    struct Command {
        std::string name;
        std::string help;
        std::function<void(int fd, const std::string& args)> callback;
    };

    // Where simulated touches and design-resolution changes go. Empty
    // members mean the director's GL view; tests and hosts may install their
    // own. Called on the main thread.
    struct ViewHooks {
        // phase is an EventTouch::EventCode value (BEGAN, MOVED, ENDED).
        std::function<void(int phase, intptr_t id, float x, float y)> touch;
        std::function<void(float width, float height, int policy)> setDesignResolution;
    };

    static constexpr const char* DEFAULT_BIND_ADDRESS = "127.0.0.1";

    Console();
    // Stops and joins the network thread.
    ~Console() override;

    // Binds the port (0: the system picks one, see getListenPort) on the
    // bind address and starts the network thread.
    bool listenOnTCP(int port);
    // Takes over a socket that is already listening and starts the network
    // thread; the console closes the socket when it stops.
    bool listenOnFileDescriptor(int fd);
    // Ends the network thread (closing every client and the listen socket)
    // and waits for it. The console can listen again afterwards.
    void stop();

    // Stores the command, replacing one of the same name. Any thread.
    void addCommand(const Command& cmd);

    // Queues the text for the clients while log forwarding is on ("debugmsg
    // on"); otherwise does nothing. Any thread.
    void log(const char* text);

    // Address listenOnTCP binds: numeric or a host name; "" for every local
    // address. Takes effect at the next listenOnTCP.
    void setBindAddress(const std::string& address);
    std::string getBindAddress() const;

    // Port of the listening socket, 0 when not listening.
    int getListenPort() const { return _listenPort.load(); }
    bool isRunning() const { return _running.load(); }
    // Connected clients (a copy of the network thread's count).
    size_t getClientCount() const { return _clientCount.load(); }
    // Passes of the network loop so far. The loop sleeps until a socket or
    // the wake-up pipe has something, so an idle console does not count.
    uint64_t getLoopPassCount() const { return _loopPasses.load(); }

    bool isSendDebugStrings() const { return _sendDebugStrings.load(); }

    void setViewHooks(const ViewHooks& hooks);
    // Reseeds the generator of simulated touch ids (seeded from the system's
    // random source at construction).
    void seedTouchIds(uint32_t seed);
    // Id of the last simulated touch gesture.
    intptr_t getTouchId() const;

    // ---- helpers for commands (network thread) ----

    // Sends "> ".
    void sendPrompt(int fd);
    // Formats (cut to 16385 characters) and sends without the terminator.
    void sendFormatted(int fd, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Sends exactly the bytes given.
    bool sendBytes(int fd, const char* data, size_t length);
    // Sends the text and its terminating zero byte.
    void sendWithTerminator(int fd, const char* text);
    // Drops the client after the current command: no prompt follows.
    void closeClient(int fd);

    // Splits at every single space: consecutive spaces give empty words, a
    // trailing space gives no extra word, an empty text gives none.
    static std::vector<std::string> splitCommand(const std::string& text);
    // Removes white space from both ends, in place.
    static void trim(std::string& text);
    // True when the whole text reads as one floating-point number, with no
    // white space skipped.
    static bool isFloat(const std::string& text);

    // Longest formatted answer, in characters.
    static constexpr int MAX_FORMATTED_LENGTH = 16385;

    // State shared with functions queued for the main thread; it outlives
    // the console while such functions wait.
    struct Shared;

private:
    enum class ReadStatus { LINE, MORE, CLOSED, FAILED };

    void loop();
    void addClient();
    void dropClient(int fd);
    void flushOutput();
    bool parseCommand(int fd);
    // Reads up to max bytes, one at a time, stopping after a line feed
    // (whose index is returned). Not terminated.
    int readBytes(int fd, char* buffer, int max, ReadStatus* status);
    // Reads at most max - 1 bytes up to and including a line feed and
    // terminates the buffer; returns the bytes before the line feed.
    int readline(int fd, char* buffer, int max, ReadStatus* status);
    // One byte: 1 read, 0 peer closed, -1 error or stop requested.
    int recvByte(int fd, char* c);
    // Waits until fd is ready for the events or a stop is requested.
    bool waitFor(int fd, short events);
    // Consumes the rest of the current line.
    void discardLine(int fd);
    void commandUpload(int fd);
    // Opens writable folder + name for writing; null when that fails.
    FILE* openUploadFile(const std::string& name) const;
    void uploadFromArgs(int fd, const std::string& args);
    bool isValidUploadName(const std::string& name) const;
    uint64_t clientIdFor(int fd) const;
    void queueOnMainThread(std::function<void()> function);

    void addBuiltinCommands();
    void commandHelp(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandTexture(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    intptr_t nextTouchId();

    struct Client {
        int fd;
        uint64_t id;
    };

    std::shared_ptr<Shared> _shared;

    int _listenfd = -1;
    // Network thread only.
    std::vector<Client> _clients;
    std::vector<int> _clientsToDrop;
    uint64_t _nextClientId = 1;
    std::thread _thread;
    std::atomic<bool> _running { false };
    std::atomic<bool> _endRequested { false };
    std::atomic<int> _listenPort { 0 };
    std::atomic<size_t> _clientCount { 0 };
    std::atomic<uint64_t> _loopPasses { 0 };
    std::string _writablePath;

    mutable std::mutex _commandsMutex;
    std::map<std::string, Command> _commands;

    std::atomic<bool> _sendDebugStrings { false };
    int _logSink = 0;

    // The scheduler whose per-frame callback refreshes the status snapshot
    // (retained while listening).
    Scheduler* _scheduler = nullptr;
    // The director that owns this console; set by listen on the main thread.
    Director* _director = nullptr;

    mutable std::mutex _settingsMutex;
    std::string _bindAddress = DEFAULT_BIND_ADDRESS;
};

} // namespace cc
