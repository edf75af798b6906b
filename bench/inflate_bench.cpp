// Inflate throughput: ZipUtils::inflateMemory (growing buffer, default first
// size) against raw zlib inflating into a preallocated buffer of the exact
// size, on the same stream. Throughput is counted in uncompressed bytes.

#include "base/ZipUtils.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// About 4 MB of game-log-like text: words, ids and numbers from a fixed
// pseudo-random sequence, so it compresses like real text (about 4:1).
const std::string& plainData()
{
    static const std::string data = [] {
        static const char* const words[] = {"sprite", "node",     "scene", "action", "texture", "label",
                                            "layer",  "touch",    "event", "timer",  "camera",  "menu",
                                            "tile",   "particle", "audio", "physics", "batch",  "atlas"};
        std::string s;
        s.reserve(4u << 20);
        uint32_t state = 20240601;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            // Drops the low eight bits, the least random ones of this generator, leaving a 24-bit
            // value.
            return state >> 8;
        };
        char line[160];
        // The size is checked before each line, so the text ends on a whole line and may run
        // slightly past 4194304 bytes.
        for (unsigned i = 0; s.size() < (4u << 20); ++i) {
            const unsigned n = next();
            int len = std::snprintf(line, sizeof line, "%08u %s.%s id=%u x=%.2f y=%.2f state=%s\n", i,
                                    words[n % 18], words[(n >> 5) % 18], next() % 5000, (next() % 100000) / 100.0,
                                    (next() % 100000) / 100.0, words[next() % 18]);
            // len excludes the terminator, and a line is at most about 70 characters, so it is
            // never cut short by the buffer.
            s.append(line, size_t(len));
        }
        return s;
    }();
    return data;
}

const std::string& compressedData()
{
    static const std::string packed = [] {
        const std::string& plain = plainData();
        // The worst-case size. compress2 takes length as the capacity and sets it to the bytes
        // written, to which the string is then trimmed.
        uLongf length = compressBound(uLong(plain.size()));
        std::string out(length, '\0');
        if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
                      uLong(plain.size()), Z_DEFAULT_COMPRESSION)
            != Z_OK)
            std::abort();
        out.resize(length);
        return out;
    }();
    return packed;
}

void BM_RawZlibInflate(benchmark::State& state)
{
    const std::string& in = compressedData();
    const size_t outSize = plainData().size();
    // Allocated once outside the loop, so no iteration pays for output memory.
    std::vector<unsigned char> out(outSize);
    for (auto _ : state) {
        // Zeroed allocator fields make zlib use its default ones.
        z_stream stream{};
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = uInt(in.size());
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        // 15 is the largest window, and adding 32 makes zlib detect a zlib or gzip header by
        // itself.
        inflateInit2(&stream, 15 + 32);
        // All the input and room for all the output are present, so a single call must reach
        // Z_STREAM_END.
        const int err = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        if (err != Z_STREAM_END || stream.total_out != outSize) {
            state.SkipWithError("raw inflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the decoded bytes as observed, so the writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(outSize));
}
BENCHMARK(BM_RawZlibInflate)->Unit(benchmark::kMillisecond);

void BM_ZipUtilsInflateMemory(benchmark::State& state)
{
    const std::string& in = compressedData();
    const size_t outSize = plainData().size();
    for (auto _ : state) {
        // Receives the buffer through the pointer argument. Each iteration frees it, so allocation
        // and growth are part of the measured time, unlike in BM_RawZlibInflate.
        unsigned char* out = nullptr;
        const ssize_t n = cc::ZipUtils::inflateMemory(reinterpret_cast<const unsigned char*>(in.data()),
                                                      ssize_t(in.size()), &out);
        if (n != ssize_t(outSize)) {
            state.SkipWithError("inflateMemory failed");
            // Leaving the loop skips the free below, so the buffer is released here; a null
            // pointer does no harm.
            std::free(out);
            break;
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        std::free(out);
    }
    // Counts the same bytes per iteration as the raw benchmark, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(outSize));
}
BENCHMARK(BM_ZipUtilsInflateMemory)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
