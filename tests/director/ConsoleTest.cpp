// The debug console over a real TCP connection on 127.0.0.1: the prompt,
// line parsing, the built-in commands and their exact answers, work queued
// for the main thread (run by stepping the director's scheduler), log
// forwarding, uploads into the writable folder, dropped clients and stopping.

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Console.h"
#include "renderer/TextureCache.h"
#include "director/Director.h"
#include "base/EventTouch.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "base/Utils.h"
#include "platform/FileUtils.h"
#include "support/TestSupport.h"
#include "support/DirectorClockSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace cc;
using corvid::test::LogCapture;
using corvid::test::TempDir;
using corvid::test::readFile;
using corvid::test::writeFile;

namespace {

// How long a test waits for bytes that should arrive before it gives up and
// fails (never reached when the console works).
constexpr int WAIT_MS = 10000;

std::string withNul(const char* text)
{
    return std::string(text, strlen(text) + 1);
}

const std::string PROMPT = "> ";
const std::string UNKNOWN = withNul("Unknown command. Type 'help' for options\n");
const std::string INVALID_NAME = withNul("upload: invalid file name!\n");
const std::string INVALID_ARGS = withNul("upload: invalid args! Type 'help' for options\n");
const std::string CANT_CREATE = withNul("can't create file!\n");
const std::string TOUCH_INVALID = "touch: invalid arguments.\n";

// A plain TCP client, like a terminal connected to the console.
class Client {
public:
    explicit Client(int port, const char* address = "127.0.0.1")
    {
        _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        inet_pton(AF_INET, address, &addr.sin_addr);
        connected = connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    ~Client() { close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void close()
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }

    void send(const std::string& bytes)
    {
        size_t offset = 0;
        while (offset < bytes.size()) {
            ssize_t n = ::send(_fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            offset += size_t(n);
        }
    }

    // Exactly n bytes, or fewer when the connection ends or nothing comes.
    std::string read(size_t n)
    {
        std::string out;
        while (out.size() < n) {
            pollfd p { _fd, POLLIN, 0 };
            if (poll(&p, 1, WAIT_MS) <= 0)
                break;
            char buf[4096];
            ssize_t got = recv(_fd, buf, std::min(sizeof(buf), n - out.size()), 0);
            if (got <= 0)
                break;
            out.append(buf, size_t(got));
        }
        return out;
    }

    // True when the console closed the connection with no further bytes.
    bool closedByPeer()
    {
        pollfd p { _fd, POLLIN, 0 };
        if (poll(&p, 1, WAIT_MS) <= 0)
            return false;
        char c;
        return recv(_fd, &c, 1, 0) == 0;
    }

    int fd() const { return _fd; }
    bool connected = false;

private:
    int _fd = -1;
};

struct TouchRecord {
    int phase;
    intptr_t id;
    float x, y;
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Director::getInstance();
        FileUtils::getInstance()->setWritablePath((dir.path() + "/").c_str());
        console = new Console();
        ASSERT_TRUE(console->listenOnTCP(0));
        port = console->getListenPort();
        ASSERT_GT(port, 0);
    }
    void TearDown() override
    {
        if (console)
            console->release();
        FileUtils::getInstance()->setWritablePath(nullptr);
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // One frame of the main thread: runs the functions the console queued.
    void frame() { Director::getInstance()->getScheduler()->update(1.0f / 60); }

    std::unique_ptr<Client> connect()
    {
        auto client = std::make_unique<Client>(port);
        EXPECT_TRUE(client->connected);
        EXPECT_EQ(PROMPT, client->read(2));
        return client;
    }

    // Sends a line and checks everything the console answers up to and
    // including the prompt that follows.
    void expectAnswer(Client& client, const std::string& line, const std::string& answer)
    {
        client.send(line);
        EXPECT_EQ(answer + PROMPT, client.read(answer.size() + 2)) << "line: " << line;
    }

    void recordTouches()
    {
        Console::ViewHooks hooks;
        hooks.touch = [this](int phase, intptr_t id, float x, float y) { touches.push_back({ phase, id, x, y }); };
        hooks.setDesignResolution = [this](float w, float h, int policy) {
            resolutions.push_back({ w, h, float(policy) });
        };
        console->setViewHooks(hooks);
    }

    template <class Predicate>
    bool waitUntil(Predicate predicate)
    {
        for (int i = 0; i < WAIT_MS && !predicate(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return predicate();
    }

    TempDir dir;
    Console* console = nullptr;
    int port = 0;
    std::vector<TouchRecord> touches;
    std::vector<std::vector<float>> resolutions;
};

const int BEGAN = int(EventTouch::EventCode::BEGAN);
const int MOVED = int(EventTouch::EventCode::MOVED);
const int ENDED = int(EventTouch::EventCode::ENDED);

} // namespace

// ---- text helpers ----

TEST(ConsoleText, SplitTrimAndIsFloat)
{
    using V = std::vector<std::string>;
    EXPECT_EQ((V { "a", "b" }), Console::splitCommand("a b"));
    EXPECT_EQ((V { "a", "", "b" }), Console::splitCommand("a  b"));
    EXPECT_EQ((V { "a", "b" }), Console::splitCommand("a b "));
    EXPECT_EQ((V { "", "a" }), Console::splitCommand(" a"));
    EXPECT_EQ(V {}, Console::splitCommand(""));
    EXPECT_EQ((V { "a\tb" }), Console::splitCommand("a\tb"));

    std::string s = " \t help\r\n";
    Console::trim(s);
    EXPECT_EQ("help", s);
    s = "\r";
    Console::trim(s);
    EXPECT_EQ("", s);
    s = "a b";
    Console::trim(s);
    EXPECT_EQ("a b", s);

    for (const char* yes : { "1.5", "-2", "0", "1e3", "+4.25", ".5" })
        EXPECT_TRUE(Console::isFloat(yes)) << yes;
    for (const char* no : { "", " 1", "1 ", "1x", "x", "1.5.5", "--1" })
        EXPECT_FALSE(Console::isFloat(no)) << no;
}

// ---- connection and line handling ----

TEST_F(ConsoleTest, ClientGetsPromptAndBindsLoopbackByDefault)
{
    EXPECT_EQ(std::string(Console::DEFAULT_BIND_ADDRESS), console->getBindAddress());
    auto client = connect();
    EXPECT_TRUE(waitUntil([&] { return console->getClientCount() == 1; }));
    // Another address of the machine (the rest of 127/8 is local too) is
    // not listened on.
    EXPECT_FALSE(Client(port, "127.0.0.2").connected);
}

TEST_F(ConsoleTest, BindAddressIsASetting)
{
    console->stop();
    console->setBindAddress("127.0.0.2");
    LogCapture log;
    ASSERT_TRUE(console->listenOnTCP(0));
    port = console->getListenPort();
    EXPECT_TRUE(log.contains("Console: listening on  127.0.0.2 : " + std::to_string(port)));
    EXPECT_FALSE(Client(port, "127.0.0.1").connected);
    Client other(port, "127.0.0.2");
    ASSERT_TRUE(other.connected);
    EXPECT_EQ(PROMPT, other.read(2));

    // The empty address binds every local address.
    console->stop();
    console->setBindAddress("");
    ASSERT_TRUE(console->listenOnTCP(0));
    port = console->getListenPort();
    EXPECT_TRUE(log.contains("Console: listening on  0.0.0.0 : " + std::to_string(port)));
    for (const char* address : { "127.0.0.1", "127.0.0.2" }) {
        Client client(port, address);
        EXPECT_TRUE(client.connected) << address;
        EXPECT_EQ(PROMPT, client.read(2)) << address;
    }
}

TEST_F(ConsoleTest, ListenReportsAddressAndRefusesASecondStart)
{
    console->stop();
    EXPECT_FALSE(console->isRunning());
    EXPECT_EQ(0, console->getListenPort());

    LogCapture log;
    ASSERT_TRUE(console->listenOnTCP(0));
    port = console->getListenPort();
    EXPECT_TRUE(log.contains("Console: listening on  127.0.0.1 : " + std::to_string(port)));

    EXPECT_FALSE(console->listenOnTCP(0));
    EXPECT_TRUE(log.contains("Console already started. 'stop' it before calling 'listen' again"));

    // Another console cannot take the same port.
    Console* other = new Console();
    EXPECT_FALSE(other->listenOnTCP(port));
    EXPECT_FALSE(other->isRunning());
    // Nor a socket that is not listening.
    int plain = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_FALSE(other->listenOnFileDescriptor(plain));
    close(plain);
    other->release();

    auto client = connect();
    expectAnswer(*client, "version\n", std::string(engineVersion()) + "\n");
}

TEST_F(ConsoleTest, ListensOnAGivenDescriptor)
{
    console->stop();
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
    ASSERT_EQ(0, listen(fd, 5));
    ASSERT_TRUE(console->listenOnFileDescriptor(fd));
    port = console->getListenPort();
    auto client = connect();
    expectAnswer(*client, "version\n", std::string(engineVersion()) + "\n");
}

TEST_F(ConsoleTest, LineForms)
{
    auto client = connect();
    struct Case {
        const char* line;
        std::string answer;
    };
    const Case cases[] = {
        // A terminal's empty line: only the prompt.
        { "\r\n", "" },
        // A bare line feed: no word at all.
        { "\n", UNKNOWN },
        { " \n", UNKNOWN },
        { "nosuchcmd a b\n", UNKNOWN },
        { "version\n", std::string(engineVersion()) + "\n" },
        { "version\r\n", std::string(engineVersion()) + "\n" },
        { "  version\n", UNKNOWN }, // the first word is empty
        { "director foo\n", "" },
        { "texture foo\n", "Unsupported argument: 'foo'. Supported arguments: 'flush' or nothing" },
        { "fileutils x y\n", "Unsupported argument: 'x y'. Supported arguments: 'flush' or nothing" },
        { "projection foo\n", "Unsupported argument: 'foo'. Supported arguments: '2d' or '3d'\n" },
    };
    for (const Case& c : cases)
        expectAnswer(*client, c.line, c.answer);
}

TEST_F(ConsoleTest, LongLineIsCutAndTheRestReadAsTheNextLine)
{
    auto client = connect();
    // 511 characters fill the line buffer; the rest is the next line.
    std::string line = "version" + std::string(504, 'x') + "version\n";
    client->send(line);
    std::string expected = UNKNOWN + PROMPT + engineVersion() + "\n" + PROMPT;
    EXPECT_EQ(expected, client->read(expected.size()));
}

TEST_F(ConsoleTest, ArgumentsAreTrimmedWordsJoinedBySingleSpaces)
{
    std::vector<std::string> seen;
    console->addCommand({ "echo", "echo the arguments", [&](int fd, const std::string& args) {
                             seen.push_back(args);
                             console->sendFormatted(fd, "[%s]\n", args.c_str());
                         } });
    auto client = connect();
    expectAnswer(*client, "echo  tap 1 2\n", "[ tap 1 2]\n");
    expectAnswer(*client, "echo a\tb  c\r\n", "[a\tb  c]\n");
    expectAnswer(*client, "echo\n", "[]\n");
    EXPECT_EQ((std::vector<std::string> { " tap 1 2", "a\tb  c", "" }), seen);

    // Replacing a command keeps one entry under its name.
    console->addCommand({ "echo", "second", [&](int fd, const std::string&) { console->sendFormatted(fd, "2\n"); } });
    expectAnswer(*client, "echo x\n", "2\n");
}

TEST_F(ConsoleTest, HelpListsCommandsInNameOrderWithTabs)
{
    const std::string expected = withNul("\nAvailable commands:\n")
        + "\tconfig\t\t\tPrint the Configuration object\n"
          "\tdebugmsg\t\tWhether or not to forward the debug messages on the console. Args: [on | off]\n"
          "\tdirector\t\tdirector commands, type -h or [director help] to list supported directives\n"
          "\texit\t\t\tClose connection to the console\n"
          "\tfileutils\t\tFlush or print the FileUtils info. Args: [flush | ] \n"
          "\tfps\t\t\tTurn on / off the FPS. Args: [on | off] \n"
          "\thelp\t\t\tPrint this message\n"
          "\tprojection\t\tChange or print the current projection. Args: [2d | 3d]\n"
          "\tresolution\t\tChange or print the window resolution. Args: [width height resolution_policy | ]\n"
          "\tscenegraph\t\tPrint the scene graph\n"
          "\ttexture\t\t\tFlush or print the TextureCache info. Args: [flush | ] \n"
          "\ttouch\t\t\tsimulate touch event via console, type -h or [touch help] to list supported directives\n"
          "\tupload\t\t\tupload file. Args: [filename base64_encoded_data]\n"
          "\tversion\t\t\tprint version string \n";
    auto client = connect();
    expectAnswer(*client, "help\r\n", expected);

    // Added commands take their place in byte order; names of 16 to 23
    // characters get a single tab, longer ones none.
    console->addCommand({ "Zeta", "upper case first", [](int, const std::string&) {} });
    console->addCommand({ "a_sixteen_chars_", "sixteen", [](int, const std::string&) {} });
    console->addCommand({ "b_twenty_four_characters", "long", [](int, const std::string&) {} });
    std::string withAdded = expected;
    withAdded.insert(withNul("\nAvailable commands:\n").size(),
        "\tZeta\t\t\tupper case first\n"
        "\ta_sixteen_chars_\tsixteen\n"
        "\tb_twenty_four_characterslong\n");
    expectAnswer(*client, "help\n", withAdded);
}

TEST_F(ConsoleTest, ExitClosesOnlyThatClient)
{
    auto a = connect();
    auto b = connect();
    a->send("exit\n");
    EXPECT_TRUE(a->closedByPeer()); // no prompt before the end
    expectAnswer(*b, "version\n", std::string(engineVersion()) + "\n");
    EXPECT_TRUE(waitUntil([&] { return console->getClientCount() == 1; }));
}

TEST_F(ConsoleTest, ClosedClientIsDroppedAndTheLoopGoesIdle)
{
    auto client = connect();
    ASSERT_TRUE(waitUntil([&] { return console->getClientCount() == 1; }));
    client->close();
    ASSERT_TRUE(waitUntil([&] { return console->getClientCount() == 0; }));

    // The loop sleeps until something happens: with no client and nothing to
    // forward it makes no pass at all, where a dead socket left in the set
    // would be reported readable again and again.
    const uint64_t passes = console->getLoopPassCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(passes, console->getLoopPassCount());

    auto next = connect();
    expectAnswer(*next, "version\n", std::string(engineVersion()) + "\n");
}

TEST_F(ConsoleTest, StopReturnsWhileAClientIsInTheMiddleOfALine)
{
    auto client = connect();
    client->send("vers"); // no line feed: the console waits for the rest
    ASSERT_TRUE(waitUntil([&] { return console->getLoopPassCount() >= 2; }));
    console->stop();
    EXPECT_FALSE(console->isRunning());
    EXPECT_TRUE(client->closedByPeer());
}

// ---- log forwarding ----

TEST_F(ConsoleTest, DebugmsgForwardsTheLogOnlyWhileOn)
{
    auto client = connect();
    expectAnswer(*client, "debugmsg\n", "Debug message is: off\n");
    cc::log("not forwarded %d", 1);

    expectAnswer(*client, "debugmsg on\n", "");
    EXPECT_TRUE(console->isSendDebugStrings());
    expectAnswer(*client, "debugmsg\n", "Debug message is: on\n");
    cc::log("hello %d", 42);
    EXPECT_EQ("hello 42\n", client->read(9));

    // A long line arrives cut to 16380 characters, with its line feed.
    cc::log("%s", std::string(20000, 'z').c_str());
    EXPECT_EQ(std::string(16380, 'z') + "\n", client->read(16381));

    // Lines from other threads are forwarded too.
    std::thread worker([] { cc::log("from a worker"); });
    worker.join();
    EXPECT_EQ("from a worker\n", client->read(14));

    expectAnswer(*client, "debugmsg off\n", "");
    cc::log("quiet");
    expectAnswer(*client, "debugmsg on\n", "");
    cc::log("loud");
    // Nothing of "quiet" came before.
    EXPECT_EQ("loud\n", client->read(5));

    // Every client receives forwarded lines.
    auto second = connect();
    cc::log("both");
    EXPECT_EQ("both\n", client->read(5));
    EXPECT_EQ("both\n", second->read(5));
}

TEST_F(ConsoleTest, ForwardingToAClientThatDoesNotReadBlocksNobodyElse)
{
    auto client = connect();
    expectAnswer(*client, "debugmsg on\n", "");
    // Far more than the socket buffers hold: the network thread ends up
    // waiting to send, with no lock held, so logging goes on.
    const std::string chunk(256 * 1024, 'q');
    for (int i = 0; i < 128; ++i)
        console->log(chunk.c_str());
    // The lines flow once the client reads.
    const std::string head = client->read(1 << 20);
    EXPECT_EQ(std::string(1 << 20, 'q'), head);
    // And stopping wakes the thread out of its wait to send the rest.
    console->stop();
    EXPECT_FALSE(console->isRunning());
}

// ---- main-thread commands ----

TEST_F(ConsoleTest, FpsSetsOnTheMainThreadAndReportsStatus)
{
    Director* director = Director::getInstance();
    auto client = connect();
    expectAnswer(*client, "fps maybe\n", "FPS is: off\n");

    expectAnswer(*client, "fps on\n", "");
    EXPECT_FALSE(director->isDisplayStats()); // queued, not yet run
    frame();
    EXPECT_TRUE(director->isDisplayStats());
    expectAnswer(*client, "fps\n", "FPS is: on\n");

    expectAnswer(*client, "fps off\n", "");
    frame();
    EXPECT_FALSE(director->isDisplayStats());
    expectAnswer(*client, "fps\n", "FPS is: off\n");

    // A change made by the game shows after the next frame.
    director->setDisplayStats(true);
    frame();
    expectAnswer(*client, "fps\n", "FPS is: on\n");
}

TEST_F(ConsoleTest, DirectorDirectives)
{
    Director* director = Director::getInstance();
    auto client = connect();
    const std::string help =
        "available director directives:\n"
        "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
        "\tend, exit this app.\n"
        "\tresume, resume all scheduled timers\n"
        "\tstop, Stops the animation. Nothing will be drawn.\n"
        "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";
    ASSERT_EQ(329u, help.size());
    expectAnswer(*client, "director help\n", help);
    expectAnswer(*client, "director -h\n", help);

    expectAnswer(*client, "director pause\n", "");
    EXPECT_FALSE(director->isPaused());
    director->mainLoop();
    EXPECT_TRUE(director->isPaused());
    EXPECT_DOUBLE_EQ(0.25, director->getAnimationInterval());

    // Resume and start arrive through real ticks although the paused or
    // stopped director runs no scheduler update.
    expectAnswer(*client, "director resume\n", "");
    director->mainLoop();
    EXPECT_FALSE(director->isPaused());

    expectAnswer(*client, "director stop\n", "");
    director->mainLoop();
    EXPECT_FALSE(director->isAnimationRunning());
    expectAnswer(*client, "director start\n", "");
    director->mainLoop();
    EXPECT_TRUE(director->isAnimationRunning());

    // Unknown directives queue nothing.
    expectAnswer(*client, "director foo\n", "");
    expectAnswer(*client, "director PAUSE\n", "");
    director->mainLoop();
    EXPECT_FALSE(director->isPaused());
}

TEST_F(ConsoleTest, ProjectionStatusAndChange)
{
    Director* director = Director::getInstance();
    auto client = connect();
    expectAnswer(*client, "projection\n", "Current projection: 3d\n");
    expectAnswer(*client, "projection 2d\n", "");
    frame();
    EXPECT_EQ(Director::Projection::_2D, director->getProjection());
    expectAnswer(*client, "projection\n", "Current projection: 2d\n");
    director->setProjection(Director::Projection::CUSTOM);
    frame();
    expectAnswer(*client, "projection\n", "Current projection: custom\n");
}

TEST_F(ConsoleTest, ConfigAnswersFromTheMainThreadThenPrompts)
{
    auto client = connect();
    expectAnswer(*client, "config extra\n", "");
    const std::string info = Configuration::getInstance()->getInfo();
    ASSERT_FALSE(info.empty());
    frame();
    EXPECT_EQ(info + PROMPT, client->read(info.size() + 2));
    expectAnswer(*client, "version\n", std::string(engineVersion()) + "\n");
}

TEST_F(ConsoleTest, FileUtilsReport)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    fileUtils->setSearchPaths({ dir.path() + "/a/", dir.path() + "/b/" });
    fileUtils->setSearchResolutionsOrder({ "hd/", "" });
    auto client = connect();
    expectAnswer(*client, "fileutils\n", "");
    frame();
    std::string expected = "\nSearch Paths:\n";
    for (const std::string& path : fileUtils->getSearchPaths())
        expected += path + "\n";
    expected += "\nResolution Order:\n";
    for (const std::string& order : fileUtils->getSearchResolutionsOrder())
        expected += order + "\n";
    expected += "\nWriteble Path:\n" + dir.path() + "/\n\nFull Path Cache:\n" + PROMPT;
    EXPECT_EQ(expected, client->read(expected.size()));

    expectAnswer(*client, "fileutils flush\n", "");
    frame();
    expectAnswer(*client, "version\n", std::string(engineVersion()) + "\n");
}

TEST_F(ConsoleTest, TextureReportAnswersAfterTheMainThreadRuns)
{
    auto client = connect();
    expectAnswer(*client, "texture\n", "");
    frame();
    // The director's cache is empty: its dump is the totals line alone.
    std::string info = Director::getInstance()->getTextureCache()->getCachedTextureInfo() + PROMPT;
    EXPECT_EQ(info, client->read(info.size()));
    expectAnswer(*client, "texture flush\n", "");
    frame();
    expectAnswer(*client, "version\n", std::string(engineVersion()) + "\n");
}

TEST_F(ConsoleTest, SceneGraphReport)
{
    auto client = connect();
    // No running scene: no node.
    expectAnswer(*client, "scenegraph\n", "");
    frame();
    std::string empty = "\nTotal Nodes: 0\n" + PROMPT;
    EXPECT_EQ(empty, client->read(empty.size()));

    Director* director = Director::getInstance();
    long long micros = 1000000;
    director->setClock(corvid::test::readingClock(micros));
    Scene* scene = Scene::create();
    Node* a = Node::create();
    a->setTag(1);
    Node* b = Node::create();
    b->setTag(2);
    Node* c = Node::create();
    c->setTag(3);
    scene->addChild(a);
    a->addChild(b);
    scene->addChild(c);
    director->runWithScene(scene);
    micros += 16667;
    director->mainLoop();
    micros += 16667;
    director->mainLoop();
    ASSERT_EQ(scene, director->getRunningScene());

    expectAnswer(*client, "scenegraph\n", "");
    frame();
    // Every scene holds its default camera as its first child.
    Node* camera = scene->getChildren().at(0);
    std::string expected = "\n " + scene->getDescription() + "\n- " + camera->getDescription() + "\n- "
        + a->getDescription() + "\n-- " + b->getDescription() + "\n- " + c->getDescription()
        + "\nTotal Nodes: 5\n" + PROMPT;
    EXPECT_EQ(expected, client->read(expected.size()));
}

TEST_F(ConsoleTest, AnswersForAGoneClientOrConsoleAreDropped)
{
    auto client = connect();
    expectAnswer(*client, "config\n", "");
    client->close();
    ASSERT_TRUE(waitUntil([&] { return console->getClientCount() == 0; }));
    frame(); // the answer has nobody to go to

    // A new client that may reuse the descriptor gets none of it.
    auto next = connect();
    expectAnswer(*next, "version\n", std::string(engineVersion()) + "\n");

    // Work still queued when the console goes away runs harmlessly.
    expectAnswer(*next, "scenegraph\n", "");
    expectAnswer(*next, "fps on\n", "");
    console->release();
    console = nullptr;
    frame();
    EXPECT_TRUE(Director::getInstance()->isDisplayStats());
}

// ---- resolution and touches (through the view hooks) ----

TEST_F(ConsoleTest, ResolutionReadsThreeIntegers)
{
    recordTouches();
    auto client = connect();
    struct Case {
        const char* line;
        std::vector<float> expected;
    };
    const Case cases[] = {
        { "resolution 480 320 2\n", { 480, 320, 2 } },
        { "resolution 480\n", { 480, 0, 0 } },
        { "resolution  1024   768 1\n", { 1024, 768, 1 } },
        { "resolution abc 5 5\n", { 0, 0, 0 } },
        { "resolution 640 x 3\n", { 640, 0, 0 } },
    };
    for (const Case& c : cases) {
        resolutions.clear();
        expectAnswer(*client, c.line, "");
        EXPECT_TRUE(resolutions.empty());
        frame();
        ASSERT_EQ(1u, resolutions.size()) << c.line;
        EXPECT_EQ(c.expected, resolutions[0]) << c.line;
    }

    const Size win = Director::getInstance()->getWinSize();
    const float scale = Director::getInstance()->getContentScaleFactor();
    char expected[512];
    snprintf(expected, sizeof(expected),
        "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
        "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
        int(win.width), int(win.height), int(win.width * scale), int(win.height * scale), 0, 0, 0, 0, 0, 0, 0);
    expectAnswer(*client, "resolution\n", expected);
}

TEST_F(ConsoleTest, TouchArgumentsAreValidated)
{
    recordTouches();
    auto client = connect();
    const std::string help =
        "available touch directives:\n"
        "\ttap x y: simulate touch tap at (x,y)\n"
        "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";
    ASSERT_EQ(132u, help.size());
    ASSERT_EQ(26u, TOUCH_INVALID.size());
    struct Case {
        const char* line;
        std::string answer;
    };
    const Case cases[] = {
        { "touch help\n", help },
        { "touch -h\n", help },
        { "touch tap 100\n", TOUCH_INVALID },
        { "touch tap 1 2 3\n", TOUCH_INVALID },
        { "touch tap x 2\n", TOUCH_INVALID },
        { "touch tap 1 2x\n", TOUCH_INVALID },
        { "touch swipe 0 0 10\n", TOUCH_INVALID },
        { "touch swipe 0 0 10 0 0\n", TOUCH_INVALID },
        { "touch swipe 0 0 ten 0\n", TOUCH_INVALID },
        { "touch swipe 0 0 1000000 0\n", TOUCH_INVALID }, // too long a swipe
        // The first word is empty: nothing happens.
        { "touch  tap 1 2\n", "" },
        { "touch tapx 1 2\n", "" },
        { "touch\n", "" },
    };
    for (const Case& c : cases)
        expectAnswer(*client, c.line, c.answer);
    frame();
    EXPECT_TRUE(touches.empty());
}

TEST_F(ConsoleTest, TapBeginsAndEndsOneTouchWithAFreshId)
{
    recordTouches();
    console->seedTouchIds(1234);
    std::mt19937 reference(1234);
    const intptr_t first = intptr_t(reference() >> 1);
    const intptr_t second = intptr_t(reference() >> 1);
    ASSERT_NE(first, second);

    auto client = connect();
    expectAnswer(*client, "touch tap 100 200\n", "");
    EXPECT_EQ(first, console->getTouchId());
    // A second gesture queued before the first has run keeps its own id.
    expectAnswer(*client, "touch tap 1.5 -2\n", "");
    EXPECT_TRUE(touches.empty());
    frame();
    ASSERT_EQ(4u, touches.size());
    const TouchRecord expected[] = {
        { BEGAN, first, 100, 200 },
        { ENDED, first, 100, 200 },
        { BEGAN, second, 1.5f, -2 },
        { ENDED, second, 1.5f, -2 },
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i].phase, touches[i].phase) << i;
        EXPECT_EQ(expected[i].id, touches[i].id) << i;
        EXPECT_EQ(expected[i].x, touches[i].x) << i;
        EXPECT_EQ(expected[i].y, touches[i].y) << i;
    }
}

TEST_F(ConsoleTest, SwipeMovesOneUnitAlongTheMajorAxis)
{
    recordTouches();
    auto client = connect();

    struct Case {
        const char* line;
        float x1, y1, x2, y2;
        // Moves, as (x, y).
        std::vector<std::pair<float, float>> moves;
    };
    std::vector<Case> cases;
    {
        Case c { "touch swipe 0 0 10 0\n", 0, 0, 10, 0, {} };
        for (int i = 1; i <= 9; ++i)
            c.moves.push_back({ float(i), 0 });
        cases.push_back(c);
    }
    {
        // The minor step divides by the distance still counted down:
        // 5/10, then + 5/9, ... + 5/2.
        Case c { "touch swipe 0 0 10 5\n", 0, 0, 10, 5, {} };
        float y = 0;
        for (int i = 1; i <= 9; ++i) {
            y += 5.0f / float(11 - i);
            c.moves.push_back({ float(i), y });
        }
        cases.push_back(c);
    }
    {
        // Equal distances take the vertical branch: y falls by 1, x by the
        // whole distance over the countdown (10/10, 10/9, ...), past 0.
        Case c { "touch swipe 10 10 0 0\n", 10, 10, 0, 0, {} };
        float x = 10;
        for (int i = 1; i <= 9; ++i) {
            x -= 10.0f / float(11 - i);
            c.moves.push_back({ x, 10.0f - i });
        }
        cases.push_back(c);
    }
    {
        // A vertical swipe leaves x alone.
        Case c { "touch swipe 5 0 5 -4\n", 5, 0, 5, -4, { { 5, -1 }, { 5, -2 }, { 5, -3 } } };
        cases.push_back(c);
    }
    cases.push_back({ "touch swipe 0 0 0.5 0.5\n", 0, 0, 0.5f, 0.5f, {} });
    cases.push_back({ "touch swipe 3 3 3 3\n", 3, 3, 3, 3, {} });

    for (const Case& c : cases) {
        touches.clear();
        expectAnswer(*client, c.line, "");
        frame();
        ASSERT_EQ(c.moves.size() + 2, touches.size()) << c.line;
        const intptr_t id = console->getTouchId();
        EXPECT_EQ(BEGAN, touches.front().phase);
        EXPECT_EQ(c.x1, touches.front().x);
        EXPECT_EQ(c.y1, touches.front().y);
        for (size_t i = 0; i < c.moves.size(); ++i) {
            const TouchRecord& t = touches[i + 1];
            EXPECT_EQ(MOVED, t.phase) << c.line << i;
            EXPECT_FLOAT_EQ(c.moves[i].first, t.x) << c.line << i;
            EXPECT_FLOAT_EQ(c.moves[i].second, t.y) << c.line << i;
        }
        EXPECT_EQ(ENDED, touches.back().phase);
        EXPECT_EQ(c.x2, touches.back().x);
        EXPECT_EQ(c.y2, touches.back().y);
        for (const TouchRecord& t : touches)
            EXPECT_EQ(id, t.id);
    }
    // The ninth move of 0 0 10 5 runs past the target's y.
    touches.clear();
    expectAnswer(*client, "touch swipe 0 0 10 5\n", "");
    frame();
    ASSERT_EQ(11u, touches.size());
    EXPECT_NEAR(9.645f, touches[9].y, 0.001f);
}

// ---- upload ----

TEST_F(ConsoleTest, UploadWritesTheDecodedFile)
{
    auto client = connect();
    expectAnswer(*client, "upload a.txt aGk=\n", "");
    EXPECT_EQ("hi", readFile(dir.file("a.txt")));

    // A binary file encoded by the system's base64 tool, sent with a
    // terminal's line ending; it replaces an earlier file of that name.
    std::mt19937 random(99);
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.push_back(char(random() & 0xff));
    TempDir work;
    writeFile(work.file("in.bin"), bytes);
    ASSERT_EQ(0, corvid::test::run("base64 -w0 '" + work.file("in.bin") + "' > '" + work.file("in.b64") + "'"));
    const std::string encoded = readFile(work.file("in.b64"));
    ASSERT_FALSE(encoded.empty());
    writeFile(dir.file("blob.bin"), "old contents");
    expectAnswer(*client, "upload blob.bin " + encoded + "\r\n", "");
    EXPECT_EQ(bytes, readFile(dir.file("blob.bin")));

    // The table entry, reached by a line that starts with a tab, uploads
    // from its own arguments.
    expectAnswer(*client, "\tupload b.txt aGk=\n", "");
    EXPECT_EQ("hi", readFile(dir.file("b.txt")));
    expectAnswer(*client, "\tupload nocontent\n", INVALID_ARGS);

    // A short final group is dropped.
    expectAnswer(*client, "upload c.txt aGk=aG\n", "");
    EXPECT_EQ("hi", readFile(dir.file("c.txt")));
}

TEST_F(ConsoleTest, UploadRefusesBadNamesAndArguments)
{
    auto client = connect();
    const char* names[] = {
        "a/b", "a\\b", "a:b", "a?b", "a%b", "a*b", "a<b", "a>b", "a\"b", "a|b", "a\tb", "a\rb",
        "..", ".", "", "../escape",
    };
    for (const char* name : names) {
        // The rest of a refused line is discarded, not run as a command.
        expectAnswer(*client, std::string("upload ") + name + " aGk=\n", INVALID_NAME);
    }
    std::string nul = std::string("upload a") + '\0' + "b aGk=\n";
    expectAnswer(*client, nul, INVALID_NAME);
    // A line feed inside the name ends the line there.
    expectAnswer(*client, "upload abc\n", INVALID_NAME);

    ASSERT_EQ(47u, INVALID_ARGS.size());
    expectAnswer(*client, "uploadx a.txt aGk=\n", INVALID_ARGS);
    expectAnswer(*client, "upload\n", INVALID_ARGS);
    expectAnswer(*client, "upload\r\n", INVALID_ARGS);

    expectAnswer(*client, "version\n", std::string(engineVersion()) + "\n");
    // Nothing was written anywhere.
    EXPECT_EQ(0, corvid::test::run("test -z \"$(ls -A '" + dir.path() + "')\""));
    EXPECT_TRUE(readFile(dir.path() + "/../escape").empty());
}

TEST_F(ConsoleTest, UploadIntoAMissingFolderCannotCreateTheFile)
{
    FileUtils::getInstance()->setWritablePath((dir.path() + "/missing/").c_str());
    Console* other = new Console();
    ASSERT_TRUE(other->listenOnTCP(0));
    Client client(other->getListenPort());
    ASSERT_EQ(PROMPT, client.read(2));
    ASSERT_EQ(20u, CANT_CREATE.size());
    client.send("upload a.txt aGk=\n");
    EXPECT_EQ(CANT_CREATE + PROMPT, client.read(CANT_CREATE.size() + 2));
    client.send("version\n");
    EXPECT_EQ(std::string(engineVersion()) + "\n" + PROMPT, client.read(strlen(engineVersion()) + 3));
    other->release();
}
