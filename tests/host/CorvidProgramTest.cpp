// The built corvid program, run as a user runs it: a headless run that ends
// cleanly and writes a screenshot of the asked size in the clear colour, its
// size from config.json, refusals of bad flags, status 1 with the error
// when the game cannot start off screen, the help text, and a real
// window under Xvfb (skipped when Xvfb is missing) seen on the X display and
// ended by SIGTERM; a second signal ending a script stuck in a loop, the
// start-up sweep of temporary files that killed writes left, and the
// bundle given by --res as the only place the game is looked for.

#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef CORVID_BINARY
#error "CORVID_BINARY must name the built corvid program"
#endif
#ifndef CORVID_PACK
#error "CORVID_PACK must name the built script packer"
#endif

using corvid::test::readFile;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

const std::string kCorvid = CORVID_BINARY;

std::string quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

struct Result {
    int status;
    std::string out;
    std::string err;
};

// Runs corvid with the arguments (already quoted where needed), without a
// display unless `env` names one, from a folder of its own unless `cwd`
// names one.
Result runCorvid(const std::string& args, const std::string& env = "env -u DISPLAY -u WAYLAND_DISPLAY",
    const std::string& cwd = "")
{
    TempDir dir;
    std::string command = "cd " + quote(cwd.empty() ? dir.path() : cwd) + " && " + env + " " + quote(kCorvid) + " " + args + " >" + quote(dir.file("out")) + " 2>" + quote(dir.file("err")) + " </dev/null";
    Result r;
    r.status = corvid::test::run(command);
    r.out = readFile(dir.file("out"));
    r.err = readFile(dir.file("err"));
    return r;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // rows top first
    uint32_t at(int x, int y) const
    {
        size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return (uint32_t(rgba[i]) << 24) | (uint32_t(rgba[i + 1]) << 16) | (uint32_t(rgba[i + 2]) << 8) | rgba[i + 3];
    }
};

bool loadPng(const std::string& path, Picture& picture)
{
    cc::Image* image = new cc::Image();
    // Only 8-bit RGB and RGBA images are unpacked here.
    bool ok = image->initWithImageFile(path) && (image->getRenderFormat() == cc::Texture2D::PixelFormat::RGBA8888 ||
                                                 image->getRenderFormat() == cc::Texture2D::PixelFormat::RGB888);
    if (ok) {
        picture.width = image->getWidth();
        picture.height = image->getHeight();
        int channels = image->hasAlpha() ? 4 : 3;
        picture.rgba.clear();
        for (ssize_t i = 0; i + channels <= image->getDataLen(); i += channels) {
            picture.rgba.insert(picture.rgba.end(), image->getData() + i, image->getData() + i + 3);
            picture.rgba.push_back(channels == 4 ? image->getData()[i + 3] : 255);
        }
    }
    image->release();
    return ok;
}

// Pixels of the picture that are not `colour` (0xRRGGBBAA).
size_t countOther(const Picture& p, uint32_t colour)
{
    size_t n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            n += p.at(x, y) != colour;
    return n;
}

const uint32_t kClearColour = 0x000000FF; // the director's opaque black

// A game whose main module shows nothing: the shell's empty scene is drawn.
void writeEmptyGame(const TempDir& res)
{
    writeFile(res.file("main.lua"), "-- a game that starts and shows no scene of its own\n");
}

TEST(CorvidProgram, HeadlessRunEndsCleanlyWithAScreenshotInTheClearColour)
{
    TempDir data, res;
    writeEmptyGame(res);
    std::string shot = data.file("X.png");
    Result r = runCorvid("--headless --frames 5 --fixed-dt 0.016 --size 120x80 --screenshot " + quote(shot) +
        " --data " + quote(data.path()) + " --res " + quote(res.path()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    Picture p;
    ASSERT_TRUE(loadPng(shot, p));
    EXPECT_EQ(p.width, 120);
    EXPECT_EQ(p.height, 80);
    EXPECT_EQ(countOther(p, kClearColour), 0u);
    // The data folder holds the app's folders, not the bundle.
    EXPECT_EQ(corvid::test::run("test -d " + quote(data.file("Documents"))), 0);
}

TEST(CorvidProgram, SizeDefaultsToTheBundlesConfigurationTurnedUpright)
{
    TempDir data, res;
    writeEmptyGame(res);
    writeFile(res.file("config.json"), R"({"init_cfg": {"width": 90, "height": 60, "isLandscape": false}})");
    std::string shot = data.file("portrait.png");
    Result r = runCorvid("--headless --frames 3 --fixed-dt 0.016 --screenshot=" + quote(shot) + " --data=" + quote(data.path()) +
        " --res=" + quote(res.path()));
    ASSERT_EQ(r.status, 0) << r.err;
    Picture p;
    ASSERT_TRUE(loadPng(shot, p));
    EXPECT_EQ(p.width, 60);
    EXPECT_EQ(p.height, 90);
    EXPECT_EQ(countOther(p, kClearColour), 0u);
}

TEST(CorvidProgram, BadFlagsExitNonZeroWithAMessage)
{
    TempDir dir;
    writeFile(dir.file("bad-input.txt"), "3 wave 1 2 3\n");
    const struct {
        std::string args;
        int status;
        const char* message;
    } cases[] = {
        {"--bogus", 2, "corvid: unknown option '--bogus'\nTry 'corvid --help'."},
        {"--frames", 2, "--frames needs a value"},
        {"--frames 0", 2, "--frames wants a whole number"},
        {"--size 12", 2, "--size wants WIDTHxHEIGHT"},
        {"--fixed-dt -1", 2, "--fixed-dt wants seconds"},
        {"--screenshot shot.jpg", 2, "--screenshot wants a file name ending in .png"},
        {"--headless --window", 2, "--headless and --window exclude each other"},
        {"--res " + quote(dir.file("missing")), 2, "--res: '"},
        {"--headless --data " + quote(dir.path()) + " --input " + quote(dir.file("bad-input.txt")), 2, "--input: cannot use"},
        // A window needs a display.
        {"--window --data " + quote(dir.path()), 1, "cannot create a 960 x 640 window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = runCorvid(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(CorvidProgram, AGameThatCannotStartEndsOffScreenWithStatusOneAndItsError)
{
    const struct {
        const char* what;
        const char* main; // null: no main module
        const char* message;
    } cases[] = {
        {"no main module", nullptr, "module 'main' not found"},
        {"an error at launch", "local x = 1\nerror('the nest is empty')\n", "the nest is empty"},
        {"a syntax error", "local = 1\n", "main.lua"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data, res;
        if (c.main)
            writeFile(res.file("main.lua"), c.main);
        std::string shot = data.file("never.png");
        Result r = runCorvid("--headless --frames 3 --screenshot " + quote(shot) + " --data " + quote(data.path()) +
            " --res " + quote(res.path()));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("corvid: the game did not start"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // No frame was drawn, so no picture was written.
        EXPECT_NE(corvid::test::run("test -e " + quote(shot)), 0);
    }
}

// An archive cut short after packing: the run ends with status 1 and says the
// archive could not be loaded because it is damaged, with no second diagnosis.
TEST(CorvidProgram, ADamagedArchiveEndsTheRunNamingTheArchive)
{
    TempDir data, res, src;
    writeFile(src.file("main.lua"), "release_print('main ran')\n");
    ASSERT_EQ(corvid::test::run(quote(CORVID_PACK) + " " + quote(src.path()) + " " + quote(res.file("res/game.zip")) +
                                " >/dev/null"),
              0);
    const std::string packed = readFile(res.file("res/game.zip"));
    writeFile(res.file("res/game.zip"), packed.substr(0, packed.size() - 5));
    Result r = runCorvid("--headless --frames 3 --data " + quote(data.path()) + " --res " + quote(res.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("corvid: the game did not start: its script archive could not be loaded"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("which is damaged: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("module 'main' not found"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("could not be deciphered"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("main ran"), std::string::npos) << r.out;
}

TEST(CorvidProgram, HelpListsEveryFlag)
{
    Result r = runCorvid("--help");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Usage: corvid", 0), 0u) << r.out;
    for (const char* flag : {"--res DIR", "--data DIR", "--headless", "--window", "--size WxH", "--frames N",
                             "--fixed-dt SECONDS", "--screenshot FILE", "--input FILE", "--help"})
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

// The key names of an input script: the help text and the README list every
// one the input player takes, each plays, and a name it does not take is
// refused with the list.
TEST(CorvidProgram, HelpReadmeAndInputPlayerAgreeOnTheKeyNames)
{
    const std::string help = runCorvid("--help").out;
    const std::string readme = readFile(corvid::test::fixture("../../README.md"));
    size_t row = readme.find("| `--input FILE` |");
    ASSERT_NE(row, std::string::npos);
    const std::string inputRow = readme.substr(row, readme.find('\n', row) - row);
    TempDir data, res;
    writeEmptyGame(res);
    const std::string run = "--headless --frames 3 --data " + quote(data.path()) + " --res " + quote(res.path());
    for (const char* key : {"backspace", "enter", "dpad-left", "dpad-right", "dpad-up", "dpad-down"}) {
        SCOPED_TRACE(key);
        EXPECT_NE(help.find(key), std::string::npos) << help;
        EXPECT_NE(inputRow.find(key), std::string::npos) << inputRow;
        writeFile(data.file("keys.input"), std::string("2 key ") + key + "\n");
        Result played = runCorvid(run + " --input " + quote(data.file("keys.input")));
        EXPECT_EQ(played.status, 0) << played.err;
    }
    writeFile(data.file("bad.input"), "# keys\n2 key dpad-centre\n");
    Result bad = runCorvid(run + " --input " + quote(data.file("bad.input")));
    EXPECT_NE(bad.status, 0);
    const std::string all = bad.out + bad.err;
    EXPECT_NE(all.find("line 2: bad arguments for \"key\": unknown key \"dpad-centre\"; the key names are backspace, "
                       "enter, dpad-left, dpad-right, dpad-up and dpad-down"),
              std::string::npos)
        << all;
}

// The commands of an input script: the help text and the README's --input
// row list every one, the keyboard's two forms play, a keyboard line without
// its height gives the form, and an unknown command is refused with the list.
TEST(CorvidProgram, HelpReadmeAndInputPlayerAgreeOnTheCommands)
{
    const std::string help = runCorvid("--help").out;
    const std::string readme = readFile(corvid::test::fixture("../../README.md"));
    size_t row = readme.find("| `--input FILE` |");
    ASSERT_NE(row, std::string::npos);
    const std::string inputRow = readme.substr(row, readme.find('\n', row) - row);
    for (const char* form : {"down", "move", "up", "cancel", "FRAME text TEXT", "FRAME key ", "FRAME accel X Y Z",
                             "FRAME focus on", "FRAME iconify on", "FRAME keyboard show HEIGHT",
                             "FRAME keyboard hide"}) {
        SCOPED_TRACE(form);
        EXPECT_NE(help.find(form), std::string::npos) << help;
        EXPECT_NE(inputRow.find(form), std::string::npos) << inputRow;
    }

    TempDir data, res;
    writeEmptyGame(res);
    const std::string run = "--headless --frames 4 --data " + quote(data.path()) + " --res " + quote(res.path());
    writeFile(data.file("keyboard.input"), "2 keyboard show 216\n3 keyboard hide\n");
    Result played = runCorvid(run + " --input " + quote(data.file("keyboard.input")));
    EXPECT_EQ(played.status, 0) << played.err;

    const struct {
        const char* script;
        const char* said;
    } refused[] = {
        {"2 keyboard show\n", "line 1: bad arguments for \"keyboard\"; the form is FRAME keyboard show HEIGHT (points, "
                              "0 to 100000) or FRAME keyboard hide"},
        {"# a comment\n2 bogus\n", "line 2: unknown command \"bogus\"; the commands are down, move, up, cancel, text, "
                                   "key, accel, focus, iconify and keyboard"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.script);
        writeFile(data.file("bad.input"), r.script);
        Result bad = runCorvid(run + " --input " + quote(data.file("bad.input")));
        EXPECT_NE(bad.status, 0);
        const std::string all = bad.out + bad.err;
        EXPECT_NE(all.find(r.said), std::string::npos) << all;
    }
}

TEST(CorvidProgram, SigtermEndsAnOpenEndedRunCleanly)
{
    TempDir data, res;
    writeEmptyGame(res);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execl(kCorvid.c_str(), kCorvid.c_str(), "--headless", "--size", "32x16", "--data", data.path().c_str(), "--res",
            res.path().c_str(), (char*)nullptr);
        _exit(127);
    }
    // The data folders appear as the program launches, after its signal
    // handlers are in place.
    for (int i = 0; i < 600 && corvid::test::run("test -d " + quote(data.file("Documents"))) != 0; ++i)
        usleep(50000);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Starts corvid on the bundle and data folders, its output to `log`.
pid_t startCorvid(const TempDir& res, const TempDir& data, const std::string& log)
{
    pid_t pid = fork();
    if (pid == 0) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        execl(kCorvid.c_str(), kCorvid.c_str(), "--headless", "--size", "32x16", "--data", data.path().c_str(), "--res",
            res.path().c_str(), (char*)nullptr);
        _exit(127);
    }
    return pid;
}

// Waits up to `seconds` for the process to end; false when it is still
// running (it is then killed).
bool waitForEnd(pid_t pid, int* status, double seconds)
{
    for (int i = 0; i < int(seconds * 100); ++i) {
        if (waitpid(pid, status, WNOHANG) == pid)
            return true;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return false;
}

TEST(CorvidProgram, ASecondSignalEndsAScriptStuckInALoopAtOnce)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir data, res;
        std::string started = data.file("started");
        writeFile(res.file("main.lua"), "local f = io.open('" + started + "', 'w') f:close()\nwhile true do end\n");
        pid_t pid = startCorvid(res, data, data.file("log"));
        ASSERT_GT(pid, 0);
        for (int i = 0; i < 600 && access(started.c_str(), F_OK) != 0; ++i)
            usleep(20000);
        ASSERT_EQ(0, access(started.c_str(), F_OK)) << readFile(data.file("log"));
        // The first asks for a clean end, which the loop never reaches.
        kill(pid, signal);
        usleep(300000);
        int status = 0;
        ASSERT_EQ(0, waitpid(pid, &status, WNOHANG)) << "ended on the first signal";
        kill(pid, signal);
        ASSERT_TRUE(waitForEnd(pid, &status, 10)) << "still running after the second signal";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(128 + signal, WEXITSTATUS(status));
    }
}

// A pid no process has: a child that has ended and been reaped.
pid_t endedProcess()
{
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST(CorvidProgram, StartUpRemovesTemporaryFilesOfInterruptedWritesOnly)
{
    TempDir data, res;
    writeEmptyGame(res);
    const std::string dead = std::to_string(endedProcess());
    const std::string live = std::to_string(getpid());
    ASSERT_EQ(0, corvid::test::run("mkdir -p " + quote(data.file("Documents/saves")) + " " + quote(data.file("Caches")) + " " +
        quote(data.file("Preferences"))));
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"Preferences/UserDefault.settings.tmp." + dead + ".3", true},
        {"Documents/saves/slot1.json.tmp." + dead + ".0", true},
        {"Caches/manifest.tmp." + dead + ".9", true},
        {"Documents/busy.json.tmp." + live + ".0", false},
        {"Documents/notes.txt", false},
    };
    for (const auto& c : cases)
        writeFile(data.file(c.name), "cut off");
    Result r = runCorvid("--headless --frames 2 --fixed-dt 0.016 --data " + quote(data.path()) + " --res " + quote(res.path()));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& c : cases)
        EXPECT_EQ(c.removed, access(data.file(c.name).c_str(), F_OK) != 0) << c.name;
}

TEST(CorvidProgram, TheBundleGivenByResIsTheOnlyOneLookedIn)
{
    // The repository root holds res/game.zip, the demo game: started from
    // there, corvid must still play the game of the folder --res names.
    const std::string repository = corvid::test::fixture("../..");
    ASSERT_EQ(0, access((repository + "/res/game.zip").c_str(), R_OK));
    const char* game = "release_print('the other game runs')\n";
    for (bool packed : {false, true}) {
        for (bool fromRepository : {true, false}) {
            SCOPED_TRACE(std::string(packed ? "packed" : "loose") + (fromRepository ? ", from the repository" : ", from an empty folder"));
            TempDir data, res, sources, cwd;
            if (packed) {
                writeFile(sources.file("main.lua"), game);
                ASSERT_EQ(0, corvid::test::run("mkdir -p " + quote(res.file("res")) + " && " + quote(CORVID_PACK) + " " +
                    quote(sources.path()) + " " + quote(res.file("res/game.zip")) + " >/dev/null"));
            } else {
                writeFile(res.file("main.lua"), game);
            }
            Result r = runCorvid("--headless --frames 3 --fixed-dt 0.016 --data " + quote(data.path()) + " --res " + quote(res.path()),
                "env -u DISPLAY -u WAYLAND_DISPLAY", fromRepository ? repository : cwd.path());
            EXPECT_EQ(r.status, 0) << r.err;
            const std::string output = r.out + r.err;
            EXPECT_NE(output.find("the other game runs"), std::string::npos) << output;
            EXPECT_EQ(output.find("LUA ERROR"), std::string::npos) << output;
        }
    }
}

// ---- a real window ----

bool onPath(const char* program)
{
    return corvid::test::run(std::string("command -v ") + program + " >/dev/null 2>&1") == 0;
}

// An Xvfb server with a white root window on a display number it picks
// itself, stopped when the object dies.
class Xvfb {
public:
    Xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        _pid = fork();
        if (_pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-wr", "-screen", "0", "400x300x24", "-nolisten", "tcp", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            _display = ":" + number;
    }
    ~Xvfb()
    {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    const std::string& display() const { return _display; }

private:
    pid_t _pid = -1;
    std::string _display;
};

// The bounding box of the pixels of one colour, and how many there are.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    size_t count = 0;
};
Box boxOf(const Picture& p, uint32_t colour)
{
    Box b;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) == colour) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
                ++b.count;
            }
    return b;
}

TEST(CorvidProgram, WindowUnderXvfbShowsTheClearColourOnTheDisplay)
{
    if (!onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
    ASSERT_TRUE(onPath("import")) << "ImageMagick's import is needed to capture the display (apt-get install imagemagick)";
    ASSERT_TRUE(onPath("xdotool")) << "xdotool is needed to find the window (apt-get install xdotool)";
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    TempDir dir;
    const std::string env = "env -u WAYLAND_DISPLAY DISPLAY=" + server.display();

    // A run of 30 frames in a window ends cleanly; its last frame, read from
    // the window's back buffer, is the clear colour.
    std::string shot = dir.file("window.png");
    Result r = runCorvid("--window --frames 30 --size 160x120 --screenshot " + quote(shot) + " --data " + quote(dir.path()), env);
    ASSERT_EQ(r.status, 0) << r.err;
    Picture frame;
    ASSERT_TRUE(loadPng(shot, frame));
    EXPECT_EQ(frame.width, 160);
    EXPECT_EQ(frame.height, 120);
    EXPECT_EQ(countOther(frame, kClearColour), 0u);

    // The same window seen on the X display, while it runs: a 160 x 120
    // black rectangle on the white root. SIGTERM then ends it cleanly.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("DISPLAY", server.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        // The default bundle is the working directory: an empty one here.
        if (chdir(dir.path().c_str()) != 0)
            _exit(126);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execl(kCorvid.c_str(), kCorvid.c_str(), "--window", "--size", "160x120", "--data", dir.path().c_str(), (char*)nullptr);
        _exit(127);
    }
    std::string find = env + " timeout 60 xdotool search --sync --name '^TRUMO$' >/dev/null";
    EXPECT_EQ(corvid::test::run(find), 0) << "the window did not appear";

    std::string capture = dir.file("display.png");
    Box box;
    Picture screen;
    // The window is mapped before its first frame is presented: look again
    // until the frame shows (bounded).
    for (int attempt = 0; attempt < 100; ++attempt) {
        // PNG24: 8-bit RGB, even when every pixel is grey.
        ASSERT_EQ(corvid::test::run(env + " import -window root " + quote("PNG24:" + capture)), 0);
        ASSERT_TRUE(loadPng(capture, screen));
        box = boxOf(screen, kClearColour);
        if (box.count == 160u * 120u)
            break;
        usleep(100000);
    }
    EXPECT_EQ(screen.width, 400);
    EXPECT_EQ(screen.height, 300);
    EXPECT_EQ(box.count, 160u * 120u);
    EXPECT_EQ(box.right - box.left + 1, 160);
    EXPECT_EQ(box.bottom - box.top + 1, 120);
    EXPECT_EQ(boxOf(screen, 0xFFFFFFFF).count, 400u * 300u - 160u * 120u);

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
