#include "extension/ArchiveExtractor.h"

#include "base/Log.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>
#include <zlib.h>

namespace cc {
namespace extension {

namespace {

struct Entry {
    std::string name;
    bool directory;
    ZPOS64_T size; // uncompressed size the archive records
    uLong crc;     // CRC the archive records
};

// Closes the archive on every path out.
struct Archive {
    unzFile file;
    explicit Archive(const std::string& path)
        : file(unzOpen64(path.c_str()))
    {
    }
    ~Archive()
    {
        if (file)
            unzClose(file);
    }
};

bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= (size_t)n;
    }
    return true;
}

enum class Copy { Done, WriteFailed, Damaged };

// Copies the open entry (opened raw) to fd, inflating it here. The zip
// library would hand out no more than the recorded size and never tell
// whether the data went on past it, so an entry longer than its record whose
// first bytes match the recorded CRC would pass as intact: here the data
// must end exactly at the recorded size (the deflate stream's end, or the
// stored bytes' end) with the recorded CRC. Damaged gives the reason in *why;
// nothing past the recorded size is written.
Copy copyEntry(unzFile file, int method, const Entry& entry, int fd, std::string* why)
{
    const bool deflated = method == Z_DEFLATED;
    z_stream stream {};
    if (deflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        *why = "cannot read entry " + entry.name;
        return Copy::Damaged;
    }
    struct InflateEnd {
        z_stream* stream;
        ~InflateEnd()
        {
            if (stream)
                inflateEnd(stream);
        }
    } inflateEnd { deflated ? &stream : nullptr };

    unsigned char in[ArchiveExtractor::READ_SIZE];
    unsigned char out[ArchiveExtractor::READ_SIZE];
    ZPOS64_T done = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    bool longer = false;   // data past the recorded size
    bool broken = false;   // unreadable or invalid data
    bool ended = !deflated; // the deflate stream reached its end mark
    bool writeFailed = false;
    auto emit = [&](const unsigned char* data, size_t size) {
        if (size == 0)
            return;
        if (size > entry.size - done) {
            longer = true;
            return;
        }
        crc = crc32(crc, data, uInt(size));
        done += size;
        if (!writeAll(fd, reinterpret_cast<const char*>(data), size))
            writeFailed = true;
    };
    while (!longer && !broken && !writeFailed && !(deflated && ended)) {
        const int got = unzReadCurrentFile(file, in, unsigned(sizeof in));
        if (got < 0)
            broken = true;
        if (got <= 0)
            break;
        if (!deflated) {
            emit(in, size_t(got));
            continue;
        }
        stream.next_in = in;
        stream.avail_in = uInt(got);
        do {
            stream.next_out = out;
            stream.avail_out = uInt(sizeof out);
            const int z = inflate(&stream, Z_NO_FLUSH);
            if (z != Z_OK && z != Z_STREAM_END && z != Z_BUF_ERROR) {
                broken = true;
                break;
            }
            emit(out, sizeof out - stream.avail_out);
            ended = z == Z_STREAM_END;
            if (z == Z_BUF_ERROR) // no progress possible: more input needed
                break;
        } while (!ended && !longer && !writeFailed && (stream.avail_in > 0 || stream.avail_out == 0));
    }
    if (writeFailed)
        return Copy::WriteFailed;
    const std::string damaged = "entry " + entry.name + " is damaged: ";
    if (longer)
        *why = damaged + "its data runs past the recorded " + std::to_string(entry.size) + " bytes";
    else if (broken || done != entry.size)
        *why = damaged + std::to_string(done) + " of " + std::to_string(entry.size) + " bytes read";
    else if (!ended)
        *why = damaged + "its compressed data ends early";
    else if (crc != entry.crc)
        *why = "CRC mismatch in entry " + entry.name;
    return why->empty() ? Copy::Done : Copy::Damaged;
}

} // namespace

bool ArchiveExtractor::makeDirectories(const std::string& path)
{
    std::string partial;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        partial = path.substr(0, end);
        start = end + 1;
        if (partial.empty())
            continue;
        if (::mkdir(partial.c_str(), 0755) != 0) {
            struct stat st;
            if (errno != EEXIST || ::stat(partial.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return false;
        }
    }
    return true;
}

bool ArchiveExtractor::extract(const std::string& zipPath, const std::string& destDir, std::string* error)
{
    Archive archive(zipPath);
    if (!archive.file)
        return fail(error, "cannot open the archive");
    unz_global_info64 global;
    if (unzGetGlobalInfo64(archive.file, &global) != UNZ_OK)
        return fail(error, "cannot read the archive's directory");

    // First pass: every name must stay inside the folder.
    std::vector<Entry> entries;
    int rc = unzGoToFirstFile(archive.file);
    while (rc == UNZ_OK) {
        unz_file_info64 info;
        char name[MAX_NAME_LENGTH + 1];
        if (unzGetCurrentFileInfo64(archive.file, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail(error, "cannot read an entry");
        if (info.size_filename > MAX_NAME_LENGTH)
            return fail(error, "entry name too long");
        std::string entryName(name, info.size_filename);
        bool directory = !entryName.empty() && entryName.back() == '/';
        std::string checked = directory ? entryName.substr(0, entryName.size() - 1) : entryName;
        if (!FileUtils::isSafeRelativePath(checked)) {
            log("ArchiveExtractor: %s refused, entry \"%s\" leaves the folder", zipPath.c_str(), entryName.c_str());
            return fail(error, "unsafe entry name " + entryName);
        }
        // The zip library opens an entry of another method than stored or
        // deflate raw, and its compressed bytes would be written as the file.
        if (!directory && !ZipUtils::isSupportedZipMethod(unsigned(info.compression_method))) {
            const std::string why = ZipUtils::unsupportedZipMethodText(entryName, unsigned(info.compression_method));
            log("ArchiveExtractor: %s refused: %s", zipPath.c_str(), why.c_str());
            return fail(error, why);
        }
        entries.push_back(Entry { checked, directory, info.uncompressed_size, info.crc });
        rc = unzGoToNextFile(archive.file);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE)
        return fail(error, "damaged archive directory");

    // Second pass: write each file under a temporary name.
    std::vector<std::string> written; // final names whose temporary files exist, each once
    std::unordered_set<std::string> writtenNames;
    std::unordered_set<std::string> folders; // made or found during this pass
    auto cleanup = [&]() {
        for (const std::string& name : written)
            ::unlink((destDir + name + ".unzip-temp").c_str());
    };
    auto refuse = [&](const std::string& why) {
        log("ArchiveExtractor: %s refused: %s", zipPath.c_str(), why.c_str());
        cleanup();
        return fail(error, why);
    };
    auto makeFolder = [&](const std::string& name) {
        if (folders.count(name))
            return true;
        if (!makeDirectories(destDir + name))
            return false;
        folders.insert(name);
        return true;
    };
    rc = unzGoToFirstFile(archive.file);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (rc != UNZ_OK) {
            cleanup();
            return fail(error, "cannot move to the next entry");
        }
        if (entry.directory) {
            if (!makeFolder(entry.name)) {
                cleanup();
                return fail(error, "cannot create folder " + entry.name);
            }
            rc = unzGoToNextFile(archive.file);
            continue;
        }
        size_t slash = entry.name.rfind('/');
        if (slash != std::string::npos && !makeFolder(entry.name.substr(0, slash))) {
            cleanup();
            return fail(error, "cannot create the folder of " + entry.name);
        }
        // Raw: the data is inflated and checked here (see copyEntry).
        int method = 0;
        int level = 0;
        if (unzOpenCurrentFile2(archive.file, &method, &level, 1) != UNZ_OK) {
            cleanup();
            return fail(error, "cannot open entry " + entry.name);
        }
        std::string temp = destDir + entry.name + ".unzip-temp";
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            unzCloseCurrentFile(archive.file);
            cleanup();
            return fail(error, "cannot create " + temp);
        }
        if (writtenNames.insert(entry.name).second)
            written.push_back(entry.name);
        std::string why;
        const Copy copied = copyEntry(archive.file, method, entry, fd, &why);
        const bool saved = (::close(fd) == 0) && copied != Copy::WriteFailed;
        const int closed = unzCloseCurrentFile(archive.file);
        if (!saved) {
            log("ArchiveExtractor: cannot unpack %s: cannot write %s", zipPath.c_str(), temp.c_str());
            cleanup();
            return fail(error, "cannot write " + temp);
        }
        if (copied == Copy::Done && closed != UNZ_OK)
            why = "cannot read entry " + entry.name;
        if (!why.empty())
            return refuse(why);
        rc = unzGoToNextFile(archive.file);
    }

    // A file cannot take the name of a folder (one the folder had, or one
    // this package made for another entry): refuse before the first rename,
    // so that a refused package has replaced nothing.
    for (const std::string& name : written) {
        struct stat st;
        if (::lstat((destDir + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return refuse("entry " + name + " would replace a folder of that name");
    }

    // Shorter names first: an entry may be named like another's temporary
    // file ("a.unzip-temp" beside "a"), and taking its name before "a" took
    // its own would put the wrong bytes under "a".
    std::stable_sort(written.begin(), written.end(),
                     [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    for (const std::string& name : written) {
        if (::rename((destDir + name + ".unzip-temp").c_str(), (destDir + name).c_str()) != 0) {
            cleanup();
            return fail(error, "cannot rename " + name);
        }
    }
    return true;
}

} // namespace extension
} // namespace cc
