// Zip packages as a server might send them, unpacked into a private folder
// that already holds the file b and the folder res/ with the file keep, as
// an earlier release would: nothing is ever written outside the target
// folder, a refused package leaves the earlier files as they were and
// nothing else (no file, temporary or set aside, and no folder), and an
// accepted one leaves every file entry with exactly the size and CRC its
// record gives and all of its data, no more (the last record of a name
// wins), and no file that is neither an entry nor an earlier file.

#include "extension/ArchiveExtractor.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

struct Record {
    ZPOS64_T size = 0;
    uLong crc = 0;
    std::string data; // all the entry's data (see wholeData)
};

// All of the open entry's data, read raw: the stored bytes, or the deflate
// stream inflated to its end, cut one byte past `size` so that data running
// past the recorded size shows without inflating all of it.
std::string wholeData(unzFile file, int method, ZPOS64_T size)
{
    std::string raw;
    char buffer[8192];
    for (int got; (got = unzReadCurrentFile(file, buffer, sizeof buffer)) > 0;)
        raw.append(buffer, size_t(got));
    if (method != Z_DEFLATED)
        return raw;
    std::string data;
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        std::abort();
    stream.next_in = reinterpret_cast<Bytef*>(raw.data());
    stream.avail_in = uInt(raw.size());
    int z = Z_OK;
    while (z == Z_OK && data.size() <= size) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        z = inflate(&stream, Z_NO_FLUSH);
        data.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return data;
}

// Every file entry by name (the last record of a name wins), read back from
// the archive the unpacker accepted.
std::map<std::string, Record> fileRecords(const std::string& zip)
{
    std::map<std::string, Record> records;
    unzFile file = unzOpen64(zip.c_str());
    if (!file)
        std::abort(); // accepted, yet unreadable
    for (int rc = unzGoToFirstFile(file); rc == UNZ_OK; rc = unzGoToNextFile(file)) {
        unz_file_info64 info;
        char name[cc::extension::ArchiveExtractor::MAX_NAME_LENGTH + 1];
        if (unzGetCurrentFileInfo64(file, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK
            || info.size_filename > cc::extension::ArchiveExtractor::MAX_NAME_LENGTH)
            std::abort(); // accepted, yet its directory is unreadable or a name too long
        std::string entry(name, info.size_filename);
        if (entry.empty() || entry.back() == '/')
            continue;
        int method = 0, level = 0;
        if (unzOpenCurrentFile2(file, &method, &level, 1) != UNZ_OK)
            std::abort(); // accepted, yet an entry cannot be opened
        records[entry] = {info.uncompressed_size, info.crc, wholeData(file, method, info.uncompressed_size)};
        unzCloseCurrentFile(file);
    }
    unzClose(file);
    return records;
}

} // namespace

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
    fs::create_directories(out + "res");
    const std::map<std::string, std::string> earlier {{"b", "old b"}, {"res/keep", "old keep"}};
    for (const auto& [name, bytes] : earlier)
        std::ofstream(out + name, std::ios::binary) << bytes;
    if (FILE* f = fopen(zip.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }

    bool ok = cc::extension::ArchiveExtractor::extract(zip, out);

    const std::map<std::string, Record> records = ok ? fileRecords(zip) : std::map<std::string, Record> {};
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
        const std::string path = entry.path().string();
        if (path == zip || path == base + "/sub")
            continue;
        if (path.compare(0, out.size() - 1, out.substr(0, out.size() - 1)) != 0)
            std::abort(); // written outside the target
        if (path.size() < out.size())
            continue; // the target folder itself
        const std::string name = path.substr(out.size());
        if (!ok && name != "res" && !earlier.count(name))
            std::abort(); // a refused package left a file or a folder
        if (ok && !entry.is_directory() && !earlier.count(name) && !records.count(name))
            std::abort(); // an accepted package left a temporary or set-aside file
    }
    if (!ok) {
        for (const auto& [name, bytes] : earlier) {
            std::ifstream in(out + name, std::ios::binary);
            if (!in || std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) != bytes)
                std::abort(); // a refused package replaced an earlier file
        }
    }
    if (ok) {
        for (const auto& [name, record] : records) {
            std::ifstream in(out + name, std::ios::binary);
            if (!in)
                std::abort(); // accepted, yet not written
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
            if (bytes.size() != record.size || crc != record.crc)
                std::abort(); // accepted, yet written other than recorded
            if (bytes != record.data)
                std::abort(); // accepted, yet its data does not end at the recorded size
        }
    }
    fs::remove_all(base + "/sub");
    fs::remove(zip);
    return 0;
}
