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
#include <vector>

namespace cc {
namespace extension {

namespace {

struct Entry {
    std::string name;
    bool directory;
    ZPOS64_T size; // uncompressed size the archive records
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
        entries.push_back(Entry { checked, directory, info.uncompressed_size });
        rc = unzGoToNextFile(archive.file);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE)
        return fail(error, "damaged archive directory");

    // Second pass: write each file under a temporary name.
    std::vector<std::string> written; // final names whose temporary files exist
    auto cleanup = [&]() {
        for (const std::string& name : written)
            ::unlink((destDir + name + ".unzip-temp").c_str());
    };
    rc = unzGoToFirstFile(archive.file);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (rc != UNZ_OK) {
            cleanup();
            return fail(error, "cannot move to the next entry");
        }
        if (entry.directory) {
            if (!makeDirectories(destDir + entry.name)) {
                cleanup();
                return fail(error, "cannot create folder " + entry.name);
            }
            rc = unzGoToNextFile(archive.file);
            continue;
        }
        size_t slash = entry.name.rfind('/');
        if (slash != std::string::npos && !makeDirectories(destDir + entry.name.substr(0, slash))) {
            cleanup();
            return fail(error, "cannot create the folder of " + entry.name);
        }
        if (unzOpenCurrentFile(archive.file) != UNZ_OK) {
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
        if (std::find(written.begin(), written.end(), entry.name) == written.end())
            written.push_back(entry.name);
        // Read exactly the recorded size. The zip library never hands out
        // more than that, but it ends an entry whose data runs out early as
        // if it were complete, and checks the CRC on closing only when the
        // recorded size was reached: a short entry must be caught here.
        char buffer[READ_SIZE];
        ZPOS64_T done = 0;
        int got = 0;
        bool saved = true;
        while (done < entry.size) {
            const ZPOS64_T left = entry.size - done;
            got = unzReadCurrentFile(archive.file, buffer, left < READ_SIZE ? unsigned(left) : unsigned(READ_SIZE));
            if (got <= 0)
                break;
            done += ZPOS64_T(got);
            if (!writeAll(fd, buffer, size_t(got))) {
                saved = false;
                break;
            }
        }
        saved = (::close(fd) == 0) && saved;
        // Closing the entry is where a CRC mismatch shows.
        const int closed = unzCloseCurrentFile(archive.file);
        if (!saved) {
            log("ArchiveExtractor: cannot unpack %s: cannot write %s", zipPath.c_str(), temp.c_str());
            cleanup();
            return fail(error, "cannot write " + temp);
        }
        std::string why;
        if (got < 0 || done != entry.size)
            why = "entry " + entry.name + " is damaged: " + std::to_string(done) + " of "
                + std::to_string(entry.size) + " bytes read";
        else if (closed == UNZ_CRCERROR)
            why = "CRC mismatch in entry " + entry.name;
        else if (closed != UNZ_OK)
            why = "cannot read entry " + entry.name;
        if (!why.empty()) {
            log("ArchiveExtractor: %s refused: %s", zipPath.c_str(), why.c_str());
            cleanup();
            return fail(error, why);
        }
        rc = unzGoToNextFile(archive.file);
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
