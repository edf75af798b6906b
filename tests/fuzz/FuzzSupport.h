#pragma once
// Helpers shared by the fuzz targets: a quiet log (the engine logs every
// refused input, which would drown the fuzzer's own output) and a scratch
// folder for readers that take their bytes from files.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <string>
#include <unistd.h>

namespace corvid {
namespace fuzz {

// Sends standard output (where the engine log goes) to /dev/null, once.
inline void quietLog()
{
    static bool done = [] {
        std::fflush(stdout);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
        return true;
    }();
    (void)done;
}

// A folder of this process, made on first use and removed at a normal exit.
inline const std::string& scratchDir()
{
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvid-fuzz-XXXXXX";
        if (!::mkdtemp(&pattern[0]))
            std::abort();
        return pattern;
    }();
    static const bool cleaned = [] {
        return std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchDir(), ignored);
        }) == 0;
    }();
    (void)cleaned;
    return dir;
}

// Replaces a file with the bytes; aborts when it cannot (a broken harness
// must not look like a clean run).
inline void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp || (size && std::fwrite(data, 1, size, fp) != size) || std::fclose(fp) != 0)
        std::abort();
}

} // namespace fuzz
} // namespace corvid
