#include "extension/ArchiveExtractor.h"

#include "base/Log.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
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

// Creates every missing folder along the path with mode 0755, adding the
// ones it made to *made (shallowest first).
bool makeFolders(const std::string& path, std::vector<std::string>* made)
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
        if (::mkdir(partial.c_str(), 0755) == 0) {
            if (made)
                made->push_back(partial);
            continue;
        }
        struct stat st;
        if (errno != EEXIST || ::stat(partial.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

std::string reason(int err) { return std::strerror(err); }

} // namespace

ArchiveExtractor::RenameFunction ArchiveExtractor::renameFile = ::rename;

bool ArchiveExtractor::makeDirectories(const std::string& path) { return makeFolders(path, nullptr); }

bool ArchiveExtractor::extract(const std::string& zipPath, const std::string& destDir, std::string* error)
{
    auto refuseEarly = [&](const std::string& why) {
        log("ArchiveExtractor: %s refused: %s", zipPath.c_str(), why.c_str());
        return fail(error, why);
    };
    Archive archive(zipPath);
    if (!archive.file)
        return refuseEarly("cannot open the archive");
    unz_global_info64 global;
    if (unzGetGlobalInfo64(archive.file, &global) != UNZ_OK)
        return refuseEarly("cannot read the archive's directory");

    // First pass: every name must stay inside the folder, and every entry
    // must be one this reader can write as it was packed.
    std::vector<Entry> entries;
    std::unordered_set<std::string> taken; // names no temporary or set-aside file may have
    int rc = unzGoToFirstFile(archive.file);
    while (rc == UNZ_OK) {
        unz_file_info64 info;
        char name[MAX_NAME_LENGTH + 1];
        if (unzGetCurrentFileInfo64(archive.file, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
            return refuseEarly("cannot read an entry");
        if (info.size_filename > MAX_NAME_LENGTH)
            return refuseEarly("entry name too long");
        std::string entryName(name, info.size_filename);
        bool directory = !entryName.empty() && entryName.back() == '/';
        std::string checked = directory ? entryName.substr(0, entryName.size() - 1) : entryName;
        if (!FileUtils::isSafeRelativePath(checked)) {
            log("ArchiveExtractor: %s refused, entry \"%s\" leaves the folder", zipPath.c_str(), entryName.c_str());
            return fail(error, "unsafe entry name " + entryName);
        }
        // Enciphered data (general-purpose flag bit 0) starts with a header
        // of its own and cannot be read without the password: said by name
        // here, before its sizes could be blamed.
        if (info.flag & 1)
            return refuseEarly("entry " + entryName +
                               " is enciphered, which this reader cannot unpack: pack the archive again without a password");
        // The zip library opens an entry of another method than stored or
        // deflate raw, and its compressed bytes would be written as the file.
        if (!directory && !ZipUtils::isSupportedZipMethod(unsigned(info.compression_method)))
            return refuseEarly(ZipUtils::unsupportedZipMethodText(entryName, unsigned(info.compression_method)));
        entries.push_back(Entry { checked, directory, info.uncompressed_size, info.crc });
        taken.insert(checked);
        rc = unzGoToNextFile(archive.file);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE)
        return refuseEarly("damaged archive directory");

    // A name beside `base` that no entry has, no temporary file took and no
    // file in the folder has.
    auto freeName = [&](const std::string& base) {
        std::string name = base;
        for (int n = 1;; ++n) {
            struct stat st;
            // Any error but "exists" ends the search: the open or rename
            // of the name then fails with it.
            if (!taken.count(name) && ::lstat((destDir + name).c_str(), &st) != 0)
                break;
            name = base + "-" + std::to_string(n);
        }
        taken.insert(name);
        return name;
    };

    // What the package did so far, undone in reverse on a refusal.
    struct Placed {
        std::string name;
        std::string aside; // the earlier file's hidden name; empty when there was none
        bool renamed = false; // the new file took the name
    };
    std::vector<std::string> written; // final names whose temporary files exist, each once
    std::unordered_map<std::string, std::string> temps; // final name -> temporary name
    std::vector<Placed> placed;
    std::vector<std::string> madeFolders; // folders this package made, shallowest first
    std::unordered_set<std::string> folders; // made or found during this pass
    auto rollBack = [&]() {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            const std::string target = destDir + it->name;
            if (it->aside.empty()) {
                if (it->renamed)
                    ::unlink(target.c_str());
                continue;
            }
            if (renameFile((destDir + it->aside).c_str(), target.c_str()) != 0)
                log("ArchiveExtractor: cannot put back %s (kept as %s): %s", target.c_str(), it->aside.c_str(),
                    reason(errno).c_str());
        }
        // placed follows written: the files not renamed yet are those past
        // the last renamed one.
        for (size_t i = 0; i < written.size(); ++i)
            if (i >= placed.size() || !placed[i].renamed)
                ::unlink((destDir + temps[written[i]]).c_str());
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it)
            if (::rmdir(it->c_str()) != 0)
                log("ArchiveExtractor: cannot remove the folder %s: %s", it->c_str(), reason(errno).c_str());
    };
    auto refuse = [&](const std::string& why) {
        log("ArchiveExtractor: %s refused: %s", zipPath.c_str(), why.c_str());
        rollBack();
        return fail(error, why);
    };
    auto makeFolder = [&](const std::string& name) {
        if (folders.count(name))
            return true;
        if (!makeFolders(destDir + name, &madeFolders))
            return false;
        folders.insert(name);
        return true;
    };

    // Second pass: write each file under a temporary name.
    rc = unzGoToFirstFile(archive.file);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (rc != UNZ_OK)
            return refuse("cannot move to the next entry");
        if (entry.directory) {
            if (!makeFolder(entry.name))
                return refuse("cannot create folder " + entry.name + ": " + reason(errno));
            rc = unzGoToNextFile(archive.file);
            continue;
        }
        size_t slash = entry.name.rfind('/');
        if (slash != std::string::npos && !makeFolder(entry.name.substr(0, slash)))
            return refuse("cannot create the folder of " + entry.name + ": " + reason(errno));
        // Raw: the data is inflated and checked here (see copyEntry).
        int method = 0;
        int level = 0;
        if (unzOpenCurrentFile2(archive.file, &method, &level, 1) != UNZ_OK)
            return refuse("cannot open entry " + entry.name);
        // A name given twice is written again over its own temporary file
        // (the last record wins); a new one gets a name no entry has and no
        // file in the folder has (O_EXCL: the next name when one exists).
        const auto known = temps.find(entry.name);
        const bool again = known != temps.end();
        std::string tempName = again ? known->second : entry.name + ".unzip-temp";
        int fd = -1;
        for (int n = 1;; ++n) {
            if (again || !taken.count(tempName)) {
                fd = ::open((destDir + tempName).c_str(),
                            O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (again ? O_TRUNC : O_EXCL), 0644);
                if (fd >= 0 || again || errno != EEXIST)
                    break;
            }
            tempName = entry.name + ".unzip-temp-" + std::to_string(n);
        }
        const std::string temp = destDir + tempName;
        if (fd < 0) {
            const int err = errno;
            unzCloseCurrentFile(archive.file);
            return refuse("cannot create " + temp + ": " + reason(err));
        }
        if (!again) {
            taken.insert(tempName);
            temps[entry.name] = tempName;
            written.push_back(entry.name);
        }
        std::string why;
        const Copy copied = copyEntry(archive.file, method, entry, fd, &why);
        const bool saved = (::close(fd) == 0) && copied != Copy::WriteFailed;
        const int closed = unzCloseCurrentFile(archive.file);
        if (!saved)
            return refuse("cannot write " + temp);
        if (copied == Copy::Done && closed != UNZ_OK)
            why = "cannot read entry " + entry.name;
        if (!why.empty())
            return refuse(why);
        rc = unzGoToNextFile(archive.file);
    }

    // A file cannot take the name of a folder (one the folder had, or one
    // this package made for another entry): refused before the first rename.
    for (const std::string& name : written) {
        struct stat st;
        if (::lstat((destDir + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return refuse("entry " + name + " would replace a folder of that name");
    }

    // Each earlier file steps aside to a hidden name in its folder before the
    // new one takes its name, so that a later failure can put it back.
    for (const std::string& name : written) {
        const std::string target = destDir + name;
        placed.push_back(Placed { name, std::string(), false });
        struct stat st;
        if (::lstat(target.c_str(), &st) == 0) {
            const size_t slash = name.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
            const std::string aside = freeName(folder + "." + name.substr(folder.size()) + ".unzip-old");
            if (renameFile(target.c_str(), (destDir + aside).c_str()) != 0) {
                placed.pop_back();
                return refuse("cannot rename " + name + ": " + reason(errno));
            }
            placed.back().aside = aside;
        }
        if (renameFile((destDir + temps[name]).c_str(), target.c_str()) != 0)
            return refuse("cannot rename " + name + ": " + reason(errno));
        placed.back().renamed = true;
    }
    for (const Placed& p : placed)
        if (!p.aside.empty() && ::unlink((destDir + p.aside).c_str()) != 0)
            log("ArchiveExtractor: cannot remove the earlier %s (kept as %s): %s", p.name.c_str(), p.aside.c_str(),
                reason(errno).c_str());
    return true;
}

} // namespace extension
} // namespace cc
