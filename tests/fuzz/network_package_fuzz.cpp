// Zip packages as a server might send them, unpacked into a private folder:
// nothing is ever written outside the target folder, and a refused package
// leaves no file behind (only folders).

#include "extension/ArchiveExtractor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string base = [] {
        char pattern[] = "/tmp/corvid-fuzz-package-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        return std::string(made);
    }();
    const std::string zip = base + "/in.zip";
    const std::string out = base + "/sub/out/";
    fs::remove_all(base + "/sub");
    fs::create_directories(out);
    if (FILE* f = fopen(zip.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }

    bool ok = cc::extension::ArchiveExtractor::extract(zip, out);

    for (const auto& entry : fs::recursive_directory_iterator(base)) {
        const std::string path = entry.path().string();
        if (path == zip || path == base + "/sub")
            continue;
        if (path.compare(0, out.size() - 1, out.substr(0, out.size() - 1)) != 0)
            std::abort(); // written outside the target
        if (!ok && entry.is_regular_file())
            std::abort(); // a refused package left a file
    }
    fs::remove_all(base + "/sub");
    fs::remove(zip);
    return 0;
}
