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
        entries.push_back(Entry { checked, directory });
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
        char buffer[READ_SIZE];
        bool ok = true;
        for (;;) {
            int n = unzReadCurrentFile(archive.file, buffer, sizeof(buffer));
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            if (!writeAll(fd, buffer, (size_t)n)) {
                ok = false;
                break;
            }
        }
        ok = (::close(fd) == 0) && ok;
        // Closing the entry is where a CRC mismatch shows.
        int closed = unzCloseCurrentFile(archive.file);
        if (!ok || closed != UNZ_OK) {
            cleanup();
            return fail(error, closed == UNZ_CRCERROR ? "CRC error in " + entry.name : "cannot extract " + entry.name);
        }
        rc = unzGoToNextFile(archive.file);
    }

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
