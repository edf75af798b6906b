#pragma once
// Writing the benchmarks' scratch files: a file that cannot be written ends
// the program (a benchmark without its input measures nothing).

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

inline void writeBenchFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    std::fclose(f);
}

} // namespace bench
