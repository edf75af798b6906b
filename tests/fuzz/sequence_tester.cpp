// The sequence tester: seeded random sequences of legal Lua calls over a
// pool of live objects (nodes, sprites, labels, tile maps, particle systems,
// widgets and containers, skeletons, armatures, physics bodies and contact
// listeners, actions with clones and reverses and follows, call-function
// callbacks that check where they run, scheduled functions, scene
// replacement with and without transitions, touches through the view,
// collectgarbage, retain and release, event listeners set off by taps, keys,
// accelerometer samples and custom events, render textures, screen
// captures, physics joints), played by the real engine headless,
// frame after frame with a fixed step. The generator is Lua inside the
// engine (sequence/sequence_generator.lua); every call it makes is logged as
// a line of Lua, so a failing seed's log replays as a plain script
// (sequence/sequence_prelude.lua runs it).
//
// Callbacks make calls of their own (remove their node, its parent, its
// grandparent or the scene's child above it, cleanup, stop actions, take a
// body off, change the scene (push, pop, replace, with and without
// transitions of every class, from every node event, during switches and
// transitions' hand-overs, a pop of the last scene and the director's end
// too), start actions, timers, updates and listeners (during the end too),
// release what they held, keep a letter or a child and drop its owner, run
// mainLoop or drawScene, set a node's parent to the one it has during its
// removal, ask for the next scene at a transition's hand-over from the in
// scene or a layer in it, stop the running transition's actions): the body
// of each
// is Lua text logged in the line that installs it, so a replay makes the
// same calls at the same moments. A run counts the calls of its lines and
// those its callbacks made (the generator notes each body that ran, as a
// "--ran" line of the log).
//
// Each run is a process of its own (this program again, with --child), so a
// crash, a sanitizer report or a hang is caught and the next seed starts
// clean. A run fails when the process dies or exits with an error, or when
// a call or a script handler raises a Lua error (a legal call that errs is
// a finding too), or when a node's script events break their order (the
// node event oracle of the prelude, fed by every node event handler the
// sequence registers: enter, [enterTransitionFinish], [exitTransitionStart],
// exit, [cleanup], then a new enter; cleanup never while the node runs and
// at most once from one removal with cleanup or cleanup walk (a pooled node
// hears each separate one); isRunning() true at the node's enter and
// false at its exit and cleanup, its parent's false until the parent's own
// enter), or when the director ends before the run's last frames (the
// sequence keeps a scene on the stack by its own count: a scene request the
// engine lost ends it early, with the sequence's releases never made), or
// when it does not end once the sequence asked for that (a pop of its last
// scene or the director's end, from a line or a handler: the sequence gives
// back what it holds first, and the leak check at exit still counts).
//
// Five more oracles of the prelude watch what removals and scene switches
// leave behind. The cleanup oracle: right after a removal with cleanup
// (removeFromParent, removeChild, removeAllChildren, an ancestor's removal
// reaching the subtree, a move through such a removal) or a cleanup walk,
// the node and its subtree run none of the actions, updates and timers they
// had before the call (tagged actions the sequence gave, updates and timers
// that report each run, the action count of plain nodes when no callback
// body ran meanwhile), whatever state the node was in: in the scene, in a
// panel never shown, cleaned up before and put back; each node of it whose
// events the sequence hears heard "cleanup" from that call (when no
// callback body ran meanwhile, a child added off the scene to a pooled
// panel included); and the node is no
// longer among the children of the parent it left (a setParent to the
// parent it has is no move), a node with a parent is among its children,
// and every child of a running node runs. The scene switch oracle: after a
// frame's switch the running scene is the one the requests named (those of
// the outgoing scene's exit handlers in that switch included; those of the
// incoming scene's entry take effect a frame later), and a scene taken off
// the stack before it ran is never entered (plain scenes: frames with a
// transition are not checked). The transition oracle: a transition that
// becomes the running scene stops being it within its duration and a
// second, unless the sequence stopped or paused its scenes' actions or
// paused or cleaned up the transition (stopping the transition's own
// actions holds nothing). The running-tree oracle: after every frame no
// node of the sequence answers isRunning() outside the running scene's tree
// (and, while a transition is the running scene, the two scenes it holds),
// so a scene off the stack runs nothing; and no update, timer of actions or
// touch listener of a node outside them runs at any moment. Calls of
// mainLoop and drawScene from handlers of every kind (the end's too) are
// checked by the crash and end oracles; finalizers that call the engine run
// when the Lua state closes at the child's real exit, where the sanitizers
// watch them.
//
// Four more watch the scene families of the prelude's last part, each on
// objects only its family touches. The departure oracle: a scene's
// departure (given up while pending by a later request of the same call, or
// let go by a transition that showed it) is a cleanup walk like any other,
// so a scene made ahead and kept, cleaned up once, has each node added or
// given actions off the stage since hear "cleanup" again and stop; so does a
// pooled node that another node's cleanup handler removes (each removal a
// walk of its own) or puts in the way of that node's walk. The request
// oracle: at a transition's hand-over, when the out scene's exit or cleanup
// handler asks for a scene besides the in scene's enterTransitionFinish,
// the out scene's request wins, and the in scene's scene is never entered.
// The flood oracle: a scene whose update asks for a scene by a new
// transition on every frame keeps no more than two of them alive and the
// heap within two of them (SEQ_MEMORY), and the scene asked for last comes
// in within its transition and a few frames, entered once, with every scene
// shown on the way exited and cleaned up. And a transition added as a
// child of a node it shows is refused: nothing is added, nothing raised.
// Each stands down when a request it did not make came meanwhile.
//
//   sequence_tester [--seeds A-B] [--frames N] [--calls N] [--jobs N]
//                   [--exclude f1,f2] [--timeout S] [--out DIR] [--shrink]
//   sequence_tester --replay LOG [--frames N] [--out DIR] [--shrink]
//   sequence_tester --families
//
//   --seeds A-B    the seeds to run (default 1-20); --seeds N is one seed
//   --frames N     frames of each run (default 120); calls stop 10 before
//                  the end (a replay runs to 10 past its last call at least)
//   --calls N      the most calls a frame (default 6)
//   --jobs N       runs at a time (default 1)
//   --exclude LIST call families left out (see --families), to chase one
//                  fault while another is still open
//   --timeout S    seconds before a run counts as hung (default 60)
//   --out DIR      where the logs of failing seeds go (default
//                  ./sequence-failures): seed-N.lua, the whole sequence;
//                  seed-N.txt, what the run printed; with --shrink,
//                  seed-N.min.lua and seed-N.min.txt, the fewest calls that
//                  fail the same way
//   --shrink       shrink each failing log: drop calls while the run still
//                  fails the same way (same signal and sanitizer summary,
//                  or the same Lua error), then the calls of the callbacks'
//                  bodies that are left. Over seeds, each distinct failure
//                  is shrunk once, from the first seed that shows it
//   --replay LOG   replays a logged (or hand-written) sequence; given a
//                  folder, replays every *.lua in it and fails if any fails
//                  (sequence/found holds those that once failed)
//   --expect TEXT  with --replay: passes only when the replay fails and its
//                  signature holds TEXT (the tester's own check)
//   --expect-calls N  with --expect and --shrink: and shrinks to N calls
//                  (a line with a callback counts its body's calls too)
//   --keep         keeps the scratch folders of the runs
//
// In CI, CTest runs a short budget (see tests/fuzz/CMakeLists.txt). By hand,
// longer and under the sanitizers, from an asan tree:
//   export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
//   export UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
//   build/asan/tests/fuzz/sequence_tester --seeds 1-500 --jobs 4 --shrink
// The summary at the end of a run gives the seeds, the calls (and how many
// of them callbacks made), the failures and each distinct one, and the
// calls per second.
//
// A log also replays with the program itself: put it as main.lua in a
// folder beside sequence_prelude.lua, with a link "tests" to the
// repository's tests folder, and run
//   corvid --headless --size 480x320 --fixed-dt 0.016666 --frames 120 --res FOLDER
// (touches, keys and samples then do nothing: the tester gives the scripts
// SEQ_TOUCH, SEQ_KEY and SEQ_ACCEL).

#include "app/AppDelegate.h"
#include "base/EventAcceleration.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "director/Director.h"
#include "host/AppController.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "platform/GLView.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count of the bytes in use (its header is not
// always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace fs = std::filesystem;

namespace {

#ifndef SEQUENCE_SOURCE_DIR
#define SEQUENCE_SOURCE_DIR "."
#endif

struct Options {
    long firstSeed = 1;
    long lastSeed = 20;
    int frames = 120;
    int calls = 6;
    int jobs = 1;
    int timeout = 60;
    std::string exclude;
    std::string out = "sequence-failures";
    std::string replay;
    std::string expect;
    size_t expectCalls = 0;
    bool shrink = false;
    bool keep = false;
    // The folder holding sequence_prelude.lua and sequence_generator.lua, and
    // the repository's tests folder (fixtures).
    std::string scripts = std::string(SEQUENCE_SOURCE_DIR) + "/sequence";
    std::string tests = std::string(SEQUENCE_SOURCE_DIR) + "/..";
};

// How a run ended.
struct Outcome {
    bool failed = false;
    std::string signature; // what makes two failures the same
    std::string text;      // a line for people
};

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A Lua message without the positions that change between a generated run
// and a replay ("call:1: ", "/x/main.lua:37: "), without addresses and
// without the nodes the node event oracle names.
std::string normalise(std::string message)
{
    size_t cut = message.find("\\n");
    if (cut != std::string::npos)
        message.erase(cut);
    static const std::regex position(R"((\[string "[^"]*"\]|\S+):\d+: )");
    static const std::regex address(R"(0x[0-9a-fA-F]+)");
    // The node event oracle names the nodes; the same fault meets other
    // nodes in other seeds.
    static const std::regex oracleNode(R"(node event oracle: node \d+)");
    static const std::regex oracleParent(R"(its parent \d+)");
    static const std::regex askedFrame(R"(its end at frame \d+)");
    message = std::regex_replace(message, position, "");
    message = std::regex_replace(message, oracleNode, "node event oracle: node N");
    message = std::regex_replace(message, oracleParent, "its parent N");
    message = std::regex_replace(message, askedFrame, "its end at frame F");
    if (message.find("cleanup oracle: ") == 0 || message.find("scene switch oracle: ") == 0 ||
        message.find("transition oracle: ") == 0 || message.find("request oracle: ") == 0) {
        // The nodes, scenes, tags, frames and durations these oracles name
        // differ from seed to seed for the same fault.
        // A node or scene outside the sequence's pool is named by its type.
        static const std::regex node(R"(\b(node \d+|an? (freed node|[a-z]+\.[A-Za-z0-9]+)))");
        static const std::regex scene(R"(\b(scene \d+|an unnamed scene))");
        static const std::regex tag(R"(\b(tagged|update|timer|action) \d+)");
        static const std::regex frame(R"(\bframe \d+)");
        static const std::regex count(R"(\d+ of its \d+)");
        static const std::regex seconds(R"(\b\d+\.\d+ s\b)");
        static const std::regex megabytes(R"(\b\d+ MB\b)");
        message = std::regex_replace(message, node, "node N");
        message = std::regex_replace(message, scene, "scene S");
        message = std::regex_replace(message, tag, "$1 T");
        message = std::regex_replace(message, frame, "frame F");
        message = std::regex_replace(message, count, "n of its n");
        message = std::regex_replace(message, seconds, "D s");
        message = std::regex_replace(message, megabytes, "M MB");
    }
    return std::regex_replace(message, address, "0x");
}

// The sanitizer's summary line ("SUMMARY: AddressSanitizer: heap-use-after-
// free file:line in function"), or its first error line, without addresses.
std::string sanitizerSummary(const std::string& output)
{
    static const std::regex address(R"(0x[0-9a-fA-F]+)");
    // A leak's size changes as calls are dropped: "N byte(s) leaked in N
    // allocation(s)" stays the same failure.
    static const std::regex count(R"(\d+ (byte|allocation))");
    for (const char* key : {"SUMMARY: ", "ERROR: AddressSanitizer", "runtime error:"}) {
        size_t at = output.find(key);
        if (at != std::string::npos) {
            size_t end = output.find('\n', at);
            std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
            line = std::regex_replace(std::regex_replace(line, address, "0x"), count, "N $1");
            if (line.find("AddressSanitizer: heap-") != std::string::npos ||
                line.find("AddressSanitizer: stack-") != std::string::npos) {
                // The top frame is often a container's or the library's: the
                // first frame in a source file of ours tells one fault from
                // another (a child list read in removeChild, not in cleanup).
                static const std::regex frame(R"(#\d+ 0x[0-9a-f]+ in (\S+?)(\(.*\))? \.\./\.\./(\S+\.cpp):(\d+))");
                size_t stack = output.find("ERROR: AddressSanitizer");
                std::smatch m;
                std::string rest = stack == std::string::npos ? std::string() : output.substr(stack);
                if (std::regex_search(rest, m, frame))
                    line += " from " + m[1].str() + " " + m[3].str() + ":" + m[4].str();
            }
            if (line.find("leaked") != std::string::npos) {
                // Leaks look alike: where each directly leaked object was
                // made tells one from another (a dropped release is not the
                // cycle that was found). Objects only reachable from those
                // follow them as calls are dropped, so indirect leaks count
                // for nothing.
                static const std::regex ours(R"(#\d+ 0x[0-9a-f]+ in .*? /\S*?/((engine|scripting)/\S+?):(\d+))");
                std::set<std::string> makers;
                for (size_t at = output.find("Direct leak"); at != std::string::npos;
                     at = output.find("Direct leak", at + 1)) {
                    size_t end = output.find("\n\n", at);
                    std::string block = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
                    for (std::sregex_iterator it(block.begin(), block.end(), ours), e; it != e; ++it) {
                        // The allocators every node and object goes through.
                        const std::string frame = (*it)[0].str();
                        if (frame.find("operator new") != std::string::npos ||
                            frame.find("nodepool::") != std::string::npos ||
                            frame.find("createWith<") != std::string::npos)
                            continue;
                        makers.insert((*it)[1].str() + ":" + (*it)[3].str());
                        break;
                    }
                }
                for (const std::string& m : makers)
                    line += " " + m;
            }
            return line;
        }
    }
    return "";
}

// The scratch bundle of one run: the scripts, a link to the tests folder
// and main.lua.
struct Bundle {
    fs::path dir;
    fs::path log;
    fs::path result;
    fs::path reached; // written when the run reaches its last frames
    fs::path output;
};

Bundle makeBundle(const Options& options, const std::string& tag)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvid-seq-" + tag + "-XXXXXX";
    if (!::mkdtemp(&pattern[0])) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    Bundle b;
    b.dir = pattern;
    fs::create_directories(b.dir / "bundle");
    fs::create_directories(b.dir / "data");
    for (const char* name : {"sequence_prelude.lua", "sequence_generator.lua"})
        fs::copy_file(fs::path(options.scripts) / name, b.dir / "bundle" / name);
    fs::create_directory_symlink(fs::canonical(options.tests), b.dir / "bundle" / "tests");
    b.log = b.dir / "calls.lua";
    b.result = b.dir / "result.txt";
    b.reached = b.dir / "reached.txt";
    b.output = b.dir / "output.txt";
    return b;
}

std::string luaString(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The globals a run's main.lua starts with: where the prelude writes a
// failure, and where and at which frame it notes that the run got near its
// end (a director that ended early stops a sequence before its releases).
std::string runHeader(const Bundle& b, int frames)
{
    return "SEQ_RESULT = " + luaString(b.result.string()) + "\nSEQ_REACHED = " + luaString(b.reached.string()) +
        "\nSEQ_LAST_FRAME = " + std::to_string(frames - 3) + "\n";
}

// Runs the bundle in a child process; its output goes to b.output.
Outcome runChild(const Options& options, const Bundle& b, int frames)
{
    Outcome o;
    // Everything the child needs is made before the fork: other threads may
    // hold the allocator's lock, so the child only calls what is safe.
    const std::string framesText = std::to_string(frames);
    const std::string bundle = (b.dir / "bundle").string();
    const std::string data = (b.dir / "data").string();
    const std::string outputPath = b.output.string();
    fs::remove(b.reached);
    pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (pid == 0) {
        int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        ::setpgid(0, 0);
        ::execl("/proc/self/exe", "sequence_tester", "--child", bundle.c_str(), data.c_str(), framesText.c_str(),
            static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    auto start = std::chrono::steady_clock::now();
    bool hung = false;
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            std::perror("waitpid");
            std::exit(2);
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(options.timeout)) {
            hung = true;
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string output = readAll(b.output);
    const std::string result = readAll(b.result);
    const std::string summary = sanitizerSummary(output);
    // A run that a Lua error stopped never reached its releases: the leak
    // report at its exit is no finding of its own, the error is.
    const bool stoppedByLua = result.compare(0, 5, "FAIL ") == 0;
    const bool onlyLeaks = summary.find("leaked") != std::string::npos;
    // The sequence's model of the scene stack says the director never runs
    // out of scenes: a run that ended early lost a scene request. Its leak
    // report (what the sequence would have released at its end) is no
    // finding of its own.
    const bool endedEarly = !hung && !stoppedByLua && !fs::exists(b.reached) &&
        (WIFEXITED(status) ? WEXITSTATUS(status) == 0 : onlyLeaks);
    if (endedEarly) {
        o.failed = true;
        o.signature = "ended early";
        o.text = "the director ended before the run's last frames";
    } else if (hung) {
        o.failed = true;
        o.signature = "hang";
        o.text = "no end within " + std::to_string(options.timeout) + " s";
    } else if (WIFSIGNALED(status) && !(stoppedByLua && onlyLeaks)) {
        o.failed = true;
        o.signature = "signal " + std::to_string(WTERMSIG(status)) + " " + summary;
        o.text = std::string("killed by ") + strsignal(WTERMSIG(status)) + (summary.empty() ? "" : ": " + summary);
    } else if (stoppedByLua) {
        // "FAIL <frame> <message>"
        std::string line = result.substr(5, result.find('\n') - 5);
        std::string message = line.substr(line.find(' ') + 1);
        o.failed = true;
        o.signature = "lua " + normalise(message);
        o.text = "Lua error at frame " + line.substr(0, line.find(' ')) + ": " + normalise(message);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        o.failed = true;
        o.signature = "exit " + std::to_string(WEXITSTATUS(status)) + " " + summary;
        o.text = "exit status " + std::to_string(WEXITSTATUS(status)) + (summary.empty() ? "" : ": " + summary);
    }
    return o;
}

std::string excludeTable(const std::string& list)
{
    std::string table = "{";
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty())
            table += "[" + luaString(name) + "] = true, ";
    return table + "}";
}

Outcome generate(const Options& options, long seed, const Bundle& b)
{
    std::ostringstream main;
    main << "SEQ_SEED = " << seed << "\nSEQ_FRAMES = " << options.frames << "\nSEQ_CALLS = " << options.calls
         << "\nSEQ_LOG = " << luaString(b.log.string()) << "\n"
         << runHeader(b, options.frames) << "SEQ_EXCLUDE = " << excludeTable(options.exclude)
         << "\nrequire \"sequence_generator\"\n";
    writeAll(b.dir / "bundle" / "main.lua", main.str());
    return runChild(options, b, options.frames);
}

Outcome replay(const Options& options, const std::string& script, const Bundle& b, int frames)
{
    fs::remove(b.result);
    writeAll(b.dir / "bundle" / "main.lua", runHeader(b, frames) + script);
    return runChild(options, b, frames);
}

bool isCall(const std::string& line)
{
    return line.compare(0, 3, "at(") == 0;
}

// The generator notes each callback body that ran as "--ran K FRAME N" (N:
// the calls it makes); a replay makes them again, so they are no part of it.
bool isRanNote(const std::string& line)
{
    return line.compare(0, 6, "--ran ") == 0;
}

// The frames a replay runs: at least `frames`, and always 10 past the last
// frame the log makes calls in, so that a short budget still plays them all.
int framesFor(const std::string& script, int frames)
{
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line))
        if (isCall(line))
            frames = std::max(frames, std::atoi(line.c_str() + 3) + 10);
    return frames;
}

// The calls of a log: its lines of calls and the calls its callbacks made.
struct CallCount {
    long lines = 0;
    long fromCallbacks = 0;
};

CallCount countCalls(const std::string& log)
{
    CallCount c;
    std::stringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (isCall(line)) {
            ++c.lines;
        } else if (isRanNote(line)) {
            long k = 0, frame = 0, n = 0;
            if (std::sscanf(line.c_str(), "--ran %ld %ld %ld", &k, &frame, &n) == 3)
                c.fromCallbacks += n;
        }
    }
    return c;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string join(const std::vector<std::string>& header, const std::vector<std::string>& calls)
{
    std::string s;
    for (const auto& l : header)
        s += l + "\n";
    for (const auto& l : calls)
        s += l + "\n";
    return s;
}

// The calls a line makes: itself, and its callback's body ("K(k, n,
// function() A; B end)": one call a statement).
size_t callsOf(const std::string& line)
{
    size_t k = line.find(" K(");
    size_t open = k == std::string::npos ? k : line.find("function() ", k);
    size_t close = open == std::string::npos ? open : line.find(" end)", open);
    if (close == std::string::npos)
        return 1;
    open += std::strlen("function() ");
    if (close <= open)
        return 1;
    size_t n = 2;
    for (size_t at = line.find("; ", open); at != std::string::npos && at < close; at = line.find("; ", at + 2))
        ++n;
    return n;
}

// Drops calls while the replay still fails with the same signature: chunks
// of halving size, then single calls (delta debugging), then the calls of
// callbacks' bodies. Returns the calls that are left.
std::vector<std::string> shrink(const Options& options, const std::vector<std::string>& header,
    std::vector<std::string> calls, const std::string& signature, const Bundle& b, int frames, int& runs)
{
    // The sequence's closing line (it gives back what the sequence holds)
    // stays: without it every shrunk log would end in a leak report.
    std::vector<std::string> closing;
    for (auto it = calls.begin(); it != calls.end();) {
        if (it->find("function() FINISH() end") != std::string::npos) {
            closing.push_back(*it);
            it = calls.erase(it);
        } else {
            ++it;
        }
    }
    auto withClosing = [&](std::vector<std::string> list) {
        list.insert(list.end(), closing.begin(), closing.end());
        return list;
    };
    auto same = [&](const std::vector<std::string>& candidate) {
        ++runs;
        Outcome o = replay(options, join(header, withClosing(candidate)), b, frames);
        return o.failed && o.signature == signature;
    };
    // Chunks of halving size, each size in one pass from the end (later
    // calls first: a failure usually needs what came before it); a pass
    // goes on below a chunk it dropped. Single calls are passed over again
    // while a pass drops any (a drop may let another go).
    for (size_t chunk = std::max<size_t>(calls.size() / 2, 1);;) {
        bool reduced = false;
        for (size_t end = calls.size(); end > 0 && !calls.empty();) {
            const size_t start = end > chunk ? end - chunk : 0;
            std::vector<std::string> candidate(calls.begin(), calls.begin() + start);
            candidate.insert(candidate.end(), calls.begin() + end, calls.end());
            if (same(candidate)) {
                calls = candidate;
                reduced = true;
            }
            end = start;
        }
        if (chunk > 1)
            chunk = std::max<size_t>(std::min(chunk / 2, calls.size() / 2), 1);
        else if (!reduced)
            break;
    }
    // Then the calls of the callbacks' bodies that are left, one at a time:
    // "K(k, n, function() A; B; C end)".
    for (std::string& line : calls) {
        for (bool reduced = true; reduced;) {
            reduced = false;
            size_t k = line.find(" K(");
            size_t open = k == std::string::npos ? k : line.find("function() ", k);
            size_t close = open == std::string::npos ? open : line.find(" end)", open);
            if (close == std::string::npos)
                break;
            open += std::strlen("function() ");
            std::vector<std::string> statements;
            const std::string body = line.substr(open, close - open);
            for (size_t from = 0;;) {
                size_t cut = body.find("; ", from);
                statements.push_back(body.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
                if (cut == std::string::npos)
                    break;
                from = cut + 2;
            }
            if (body.empty())
                break;
            for (size_t drop = statements.size(); drop-- > 0;) {
                std::string kept;
                for (size_t i = 0; i < statements.size(); ++i)
                    if (i != drop)
                        kept += (kept.empty() ? "" : "; ") + statements[i];
                const std::string before = line;
                line = before.substr(0, open) + kept + before.substr(close);
                if (same(calls)) {
                    reduced = true;
                    break;
                }
                line = before;
            }
        }
    }
    return withClosing(calls);
}

std::mutex s_printMutex;

// Replays a log to confirm it, shrinks it when asked (and `shrinkIt`), and
// stores what it found under --out. Returns the calls left after shrinking.
size_t report(const Options& options, const std::string& name, const std::string& script, const Outcome& first,
    const Bundle& b, int frames, bool shrinkIt = true)
{
    fs::create_directories(options.out);
    const fs::path out(options.out);
    writeAll(out / (name + ".lua"), script);
    writeAll(out / (name + ".txt"), readAll(b.output));
    {
        std::lock_guard<std::mutex> lock(s_printMutex);
        std::printf("%s: FAILED: %s\n  log: %s\n", name.c_str(), first.text.c_str(), (out / (name + ".lua")).c_str());
        std::fflush(stdout);
    }
    if (!options.shrink || !shrinkIt)
        return 0;
    // The log must fail the same way as a script before it is shrunk.
    Outcome again = replay(options, script, b, frames);
    if (!again.failed) {
        std::lock_guard<std::mutex> lock(s_printMutex);
        std::printf("%s: the log does not fail when replayed (the failure depends on more than the calls)\n",
            name.c_str());
        return 0;
    }
    std::vector<std::string> header, calls;
    int lastFrame = 0;
    for (const auto& l : lines(script)) {
        if (isRanNote(l))
            continue;
        (isCall(l) ? calls : header).push_back(l);
        if (isCall(l))
            lastFrame = std::max(lastFrame, std::atoi(l.c_str() + 3));
    }
    int runs = 1;
    // Fewer frames when the failure keeps: each replay is quicker.
    if (lastFrame + 30 < frames) {
        ++runs;
        Outcome shorter = replay(options, script, b, lastFrame + 30);
        if (shorter.failed && shorter.signature == again.signature)
            frames = lastFrame + 30;
    }
    std::vector<std::string> left = shrink(options, header, calls, again.signature, b, frames, runs);
    const std::string minimal = join(header, left);
    size_t before = 0, after = 0;
    for (const auto& l : calls)
        before += callsOf(l);
    for (const auto& l : left)
        after += callsOf(l);
    writeAll(out / (name + ".min.lua"), minimal);
    replay(options, minimal, b, frames);
    writeAll(out / (name + ".min.txt"), readAll(b.output));
    std::lock_guard<std::mutex> lock(s_printMutex);
    std::printf("%s: shrunk from %zu to %zu calls in %d runs of %d frames (%s): %s\n", name.c_str(), before, after, runs,
        frames, again.text.c_str(), (out / (name + ".min.lua")).c_str());
    std::fflush(stdout);
    return after;
}

// SEQ_TOUCH(phase, finger, x, y): a touch through the GL view, as the
// host's window gives them ("down", "move", "up" or "cancel"; points from the
// top left of the design area). The generator's taps and drags use it.
int luaTouch(lua_State* L)
{
    const std::string phase = luaL_checkstring(L, 1);
    const intptr_t id = intptr_t(luaL_checkinteger(L, 2));
    cc::GLView* view = cc::Director::getInstance()->getOpenGLView();
    if (!view)
        return 0;
    const cc::Rect& port = view->getViewPortRect();
    const float x = float(luaL_checknumber(L, 3)) * view->getScaleX() + port.origin.x;
    const float y = float(luaL_checknumber(L, 4)) * view->getScaleY() + port.origin.y;
    if (phase == "down")
        view->handleTouchesBegin(1, &id, &x, &y);
    else if (phase == "move")
        view->handleTouchesMove(1, &id, &x, &y);
    else if (phase == "up")
        view->handleTouchesEnd(1, &id, &x, &y);
    else if (phase == "cancel")
        view->handleTouchesCancel(1, &id, &x, &y);
    else
        return luaL_error(L, "SEQ_TOUCH: no phase %s", phase.c_str());
    return 0;
}

// SEQ_KEY(direction, pressed): a D-pad key (0 left, 1 right, 2 up, 3 down)
// pressed or released, dispatched as the host's window dispatches it.
int luaKey(lua_State* L)
{
    static const cc::EventKeyboard::KeyCode codes[] = {cc::EventKeyboard::KeyCode::KEY_DPAD_LEFT,
        cc::EventKeyboard::KeyCode::KEY_DPAD_RIGHT, cc::EventKeyboard::KeyCode::KEY_DPAD_UP,
        cc::EventKeyboard::KeyCode::KEY_DPAD_DOWN};
    const lua_Integer direction = luaL_checkinteger(L, 1);
    if (direction < 0 || direction > 3)
        return luaL_error(L, "SEQ_KEY: no direction %d", int(direction));
    const bool pressed = lua_toboolean(L, 2) != 0;
    // No Lua error from here on: the event has a destructor.
    cc::EventKeyboard event(codes[direction], pressed);
    cc::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    return 0;
}

// SEQ_ACCEL(x, y, z): an accelerometer sample (in g), dispatched as the
// device layer dispatches one.
int luaAcceleration(lua_State* L)
{
    const double x = luaL_checknumber(L, 1);
    const double y = luaL_checknumber(L, 2);
    const double z = luaL_checknumber(L, 3);
    // No Lua error from here on: the sample and the event have destructors.
    cc::Acceleration sample;
    sample.x = x;
    sample.y = y;
    sample.z = z;
    cc::EventAcceleration event(sample);
    cc::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    return 0;
}

// SEQ_MEMORY(): the heap bytes in use (under AddressSanitizer its own count,
// which leaves out what waits in its quarantine) and the resident set, in
// bytes. The flood oracle bounds what a scene that asks for a transition on
// every frame may hold.
int luaMemory(lua_State* L)
{
#if defined(__SANITIZE_ADDRESS__)
    const double heap = double(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = ::mallinfo2();
    const double heap = double(info.uordblks) + double(info.hblkhd);
#endif
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    lua_pushnumber(L, heap);
    lua_pushnumber(L, double(resident) * double(::sysconf(_SC_PAGESIZE)));
    return 2;
}

int childMain(int argc, char** argv)
{
    // sequence_tester --child BUNDLE DATA FRAMES
    if (argc != 5)
        return 2;
    static cc::AppDelegate application;
    // The scripts' touch function, in place before the entry script runs.
    application.setStepObserver([](const char* step) {
        if (std::strcmp(step, "run entry script") != 0)
            return;
        if (cc::LuaEngine* engine = cc::LuaEngine::getInstance()) {
            lua_State* L = engine->getLuaStack()->getLuaState();
            lua_pushcfunction(L, luaTouch);
            lua_setglobal(L, "SEQ_TOUCH");
            lua_pushcfunction(L, luaKey);
            lua_setglobal(L, "SEQ_KEY");
            lua_pushcfunction(L, luaAcceleration);
            lua_setglobal(L, "SEQ_ACCEL");
            lua_pushcfunction(L, luaMemory);
            lua_setglobal(L, "SEQ_MEMORY");
        }
    });
    const std::string frames = argv[4];
    const char* args[] = {"sequence_tester", "--headless", "--size", "480x320", "--fixed-dt", "0.016666", "--frames",
        frames.c_str(), "--res", argv[2], "--data", argv[3]};
    return cc::AppController::main(int(sizeof(args) / sizeof(args[0])), args);
}

void usage()
{
    std::fprintf(stderr,
        "usage: sequence_tester [--seeds A-B] [--frames N] [--calls N] [--jobs N] [--exclude f1,f2]\n"
        "                       [--timeout S] [--out DIR] [--shrink] [--keep]\n"
        "       sequence_tester --replay LOG [--frames N] [--out DIR] [--shrink]\n"
        "       sequence_tester --families\n");
}

bool parse(int argc, char** argv, Options& o, bool& families)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--seeds") {
            std::string v = value();
            size_t dash = v.find('-');
            o.firstSeed = std::atol(v.c_str());
            o.lastSeed = dash == std::string::npos ? o.firstSeed : std::atol(v.c_str() + dash + 1);
            if (o.firstSeed < 1 || o.lastSeed < o.firstSeed)
                return false;
        } else if (a == "--frames") {
            o.frames = std::max(20, std::atoi(value().c_str()));
        } else if (a == "--calls") {
            o.calls = std::max(1, std::atoi(value().c_str()));
        } else if (a == "--jobs") {
            o.jobs = std::max(1, std::atoi(value().c_str()));
        } else if (a == "--timeout") {
            o.timeout = std::max(1, std::atoi(value().c_str()));
        } else if (a == "--exclude") {
            o.exclude = value();
        } else if (a == "--out") {
            o.out = value();
        } else if (a == "--replay") {
            o.replay = value();
        } else if (a == "--expect") {
            o.expect = value();
        } else if (a == "--expect-calls") {
            o.expectCalls = size_t(std::max(0, std::atoi(value().c_str())));
        } else if (a == "--scripts") {
            o.scripts = value();
        } else if (a == "--shrink") {
            o.shrink = true;
        } else if (a == "--keep") {
            o.keep = true;
        } else if (a == "--families") {
            families = true;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argc, argv);
    Options options;
    bool families = false;
    if (!parse(argc, argv, options, families)) {
        usage();
        return 2;
    }
    if (families) {
        // The generator's own list, printed from its source.
        std::string source = readAll(fs::path(options.scripts) / "sequence_generator.lua");
        std::regex row(R"re(\["([a-z-]+)"\] = "([^"]*)")re");
        for (std::sregex_iterator it(source.begin(), source.end(), row), end; it != end; ++it)
            std::printf("%-20s %s\n", (*it)[1].str().c_str(), (*it)[2].str().c_str());
        return 0;
    }

    if (!options.replay.empty() && fs::is_directory(options.replay)) {
        // Every *.lua of the folder must pass: sequences that once failed.
        int failed = 0, count = 0;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(options.replay))
            if (entry.path().extension() == ".lua")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            Bundle b = makeBundle(options, "found");
            const std::string script = readAll(file);
            const int frames = framesFor(script, options.frames);
            Outcome o = replay(options, script, b, frames);
            ++count;
            if (o.failed) {
                ++failed;
                report(options, file.stem().string(), script, o, b, frames);
            }
            if (!options.keep)
                fs::remove_all(b.dir);
        }
        std::printf("%d sequences replayed, %d failed\n", count, failed);
        return failed || count == 0 ? 1 : 0;
    }
    if (!options.replay.empty()) {
        const std::string script = readAll(options.replay);
        if (script.empty()) {
            std::fprintf(stderr, "cannot read %s\n", options.replay.c_str());
            return 2;
        }
        Bundle b = makeBundle(options, "replay");
        const int frames = framesFor(script, options.frames);
        Outcome o = replay(options, script, b, frames);
        int status = 0;
        if (o.failed) {
            size_t left = report(options, fs::path(options.replay).stem().string() + ".replay", script, o, b,
                frames);
            status = 1;
            if (!options.expect.empty() && o.signature.find(options.expect) != std::string::npos &&
                (!options.shrink || !options.expectCalls || left == options.expectCalls)) {
                std::printf("failed as expected\n");
                status = 0;
            }
        } else {
            std::printf("%s: passed\n", options.replay.c_str());
            status = options.expect.empty() ? 0 : 1;
        }
        if (!options.keep)
            fs::remove_all(b.dir);
        return status;
    }

    std::atomic<long> next(options.firstSeed);
    std::atomic<int> failures(0);
    std::atomic<long> callsRun(0);
    std::atomic<long> callbackCalls(0);
    std::set<std::string> signatures; // distinct failures, under s_printMutex
    auto start = std::chrono::steady_clock::now();
    auto worker = [&]() {
        for (long seed; (seed = next++) <= options.lastSeed;) {
            Bundle b = makeBundle(options, std::to_string(seed));
            Outcome o = generate(options, seed, b);
            const std::string log = readAll(b.log);
            const CallCount n = countCalls(log);
            callsRun += n.lines + n.fromCallbacks;
            callbackCalls += n.fromCallbacks;
            if (o.failed) {
                ++failures;
                bool first = false;
                {
                    std::lock_guard<std::mutex> lock(s_printMutex);
                    first = signatures.insert(o.signature).second;
                }
                report(options, "seed-" + std::to_string(seed), log, o, b, options.frames, first);
            }
            if (!options.keep)
                fs::remove_all(b.dir);
        }
    };
    std::vector<std::thread> threads;
    for (int j = 0; j < options.jobs; ++j)
        threads.emplace_back(worker);
    for (auto& t : threads)
        t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld seeds (%ld-%ld), %d frames each, %ld calls (%ld made by callbacks), %d failed (%zu distinct), "
                "%.1f s, %.0f calls/s\n",
        options.lastSeed - options.firstSeed + 1, options.firstSeed, options.lastSeed, options.frames, callsRun.load(),
        callbackCalls.load(), failures.load(), signatures.size(), seconds, seconds > 0 ? callsRun.load() / seconds : 0.0);
    for (const std::string& signature : signatures)
        std::printf("  found: %s\n", signature.c_str());
    if (callsRun == 0) {
        std::printf("no calls ran: the generator did not start\n");
        return 1;
    }
    return failures ? 1 : 0;
}
