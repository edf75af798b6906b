// Unpacking update packages of many small entries: ArchiveExtractor against
// `unzip -q` on the same package, the two interleaved in every iteration,
// each into a fresh temporary folder (removed outside the timing). The
// packages, made once by Python's zipfile, hold 8 000 to 65 000 deflated
// entries of about 30 bytes, 1 000 files to a folder, without folder
// entries. Reported per unpacking: ours_ms, unzip_ms (the process started
// and waited for included) and ratio, ours over unzip; a ratio that stays
// flat as the count grows shows a cost linear in the number of entries.
//
// Run: build/release/bench/bench_package_unpack (needs /usr/bin/python3 and
// unzip).

#include "extension/ArchiveExtractor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string& scratch()
{
    static const std::string dir = [] {
        char pattern[] = "/tmp/corvid-bench-unpack-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        return std::string(made);
    }();
    return dir;
}

struct Cleanup {
    ~Cleanup() { fs::remove_all(scratch()); }
} cleanupAtExit;

// Exit status of the program run with argv, or -1.
int run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The package of `count` entries, made on first use; empty when making it failed.
std::string package(int count)
{
    static std::map<int, std::string> made;
    auto found = made.find(count);
    if (found != made.end())
        return found->second;
    const std::string path = scratch() + "/package-" + std::to_string(count) + ".zip";
    const char* script = "import sys, zipfile\n"
                         "n = int(sys.argv[2])\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                         "    for i in range(n):\n"
                         "        z.writestr('part%03d/file%05d.txt' % (i // 1000, i), 'entry %d of the package\\n' % i)\n";
    const bool ok = run({"/usr/bin/python3", "-c", script, path, std::to_string(count)}) == 0;
    return made[count] = ok ? path : std::string();
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The last entry of a package of `count`, as unpacked into folder.
bool lastEntryUnpacked(const std::string& folder, int count)
{
    const int last = count - 1;
    char name[64];
    std::snprintf(name, sizeof name, "/part%03d/file%05d.txt", last / 1000, last);
    std::ifstream in(folder + name);
    std::string line;
    return std::getline(in, line) && line == "entry " + std::to_string(last) + " of the package";
}

void BM_UnpackPackage(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::string zip = package(count);
    if (zip.empty()) {
        state.SkipWithError("cannot make the package with /usr/bin/python3");
        return;
    }
    double ours = 0, unzip = 0;
    int round = 0;
    for (auto _ : state) {
        const std::string base = scratch() + "/round-" + std::to_string(round++);
        const std::string oursDir = base + "-ours/";
        const std::string unzipDir = base + "-unzip/";
        fs::create_directories(oursDir);
        fs::create_directories(unzipDir);

        auto start = std::chrono::steady_clock::now();
        const bool unpacked = cc::extension::ArchiveExtractor::extract(zip, oursDir);
        const double oursSeconds = secondsSince(start);

        start = std::chrono::steady_clock::now();
        const int status = run({"unzip", "-q", "-o", zip, "-d", unzipDir});
        const double unzipSeconds = secondsSince(start);

        if (!unpacked || !lastEntryUnpacked(oursDir, count)) {
            state.SkipWithError("ArchiveExtractor did not unpack the package");
            break;
        }
        if (status != 0 || !lastEntryUnpacked(unzipDir, count)) {
            state.SkipWithError("unzip did not unpack the package");
            break;
        }
        ours += oursSeconds;
        unzip += unzipSeconds;
        state.SetIterationTime(oursSeconds);
        fs::remove_all(oursDir);
        fs::remove_all(unzipDir);
    }
    if (round > 0 && unzip > 0) {
        state.counters["ours_ms"] = ours * 1000 / round;
        state.counters["unzip_ms"] = unzip * 1000 / round;
        state.counters["ratio"] = ours / unzip;
    }
}

} // namespace

BENCHMARK(BM_UnpackPackage)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Arg(65000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
