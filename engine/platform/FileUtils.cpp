/*
 * Finds files by name along configurable search paths and reads, writes, renames and removes them.
 * A relative name is mapped through the filename lookup, then tried in each search path with each
 * resolution folder, and the first hit is kept in the full path cache; getData and getFileData
 * open only an absolute result. The mutex guards the search lists, the lookup and the cache and is
 * not recursive, so a method holding it must not call another that locks it. Atomic writes go
 * through a temporary file whose name records the writing process, which lets a later cleanup
 * recognise leftovers.
 */
#include "platform/FileUtils.h"

#include "base/Log.h"
#include "base/ZipUtils.h"

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace cc {

FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {

// Shared by the whole process rather than held per object, so the setting survives
// destroyInstance.
bool s_popupNotify = true;

// Appends "/" unless the path is empty or already ends with one.
std::string withTrailingSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// Reads an open stream whose size fstat gives; extra bytes are reserved at
// the end (one zero byte for text). Null when it is not a regular file or
// nothing could be read.
unsigned char* readWholeStream(FILE* fp, bool forString, ssize_t* outSize)
{
    *outSize = 0;
    struct stat st;
    // Pipes, devices and folders have no usable size to allocate by. An empty file gives null as
    // well, so callers cannot tell it from an unreadable one.
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return nullptr;
    // A file too large to address in memory is not read.
    if (static_cast<uint64_t>(st.st_size) >= static_cast<uint64_t>(SSIZE_MAX) - 1)
        return nullptr;
    size_t size = static_cast<size_t>(st.st_size);
    // For text, a 5-byte file gets 6 bytes, and the terminating zero goes to index 5. The buffer
    // comes from malloc, so whoever ends up owning it must release it with free.
    auto* buffer = static_cast<unsigned char*>(malloc(size + (forString ? 1 : 0)));
    if (!buffer)
        return nullptr;
    // The file can shrink after fstat, so the count really read, not st_size, places the
    // terminator and becomes the reported size.
    size_t got = fread(buffer, 1, size, fp);
    if (got == 0) {
        free(buffer);
        return nullptr;
    }
    if (forString)
        buffer[got] = 0;
    *outSize = static_cast<ssize_t>(got);
    return buffer;
}

// Each failing removal in removeDirectory is logged; the walk goes on so
// that as much as possible is removed, and the result reports the failure.
thread_local bool t_removeFailed = false;

// Callback for nftw, which stops walking at the first nonzero result. It therefore returns 0 even
// after a failure and leaves the news in t_removeFailed, as nftw passes no user pointer through.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    if (::remove(path) != 0) {
        cc::log("Fail to remove: %s ", path);
        t_removeFailed = true;
    }
    return 0;
}

// The writer's process id when the file name is one that
// writeFileAtomically gives its temporary files (NAME.tmp.<pid>.<n>, NAME
// not empty), else 0.
pid_t temporaryFileWriter(const char* name)
{
    // Parses from the end, because NAME may itself contain dots and digits. For "a.txt.tmp.123.4"
    // it steps back over "4", then over "123", then checks that ".tmp." stands before it, and
    // returns 123.
    const char* end = name + strlen(name);
    const char* p = end;
    while (p > name && p[-1] >= '0' && p[-1] <= '9')
        --p;
    if (p == end || p == name || p[-1] != '.')
        return 0; // no counter
    const char* pidEnd = p - 1;
    p = pidEnd;
    while (p > name && p[-1] >= '0' && p[-1] <= '9')
        --p;
    // At most nine digits are accepted, so the largest value, 999999999, still fits a 32-bit
    // pid_t.
    if (p == pidEnd || pidEnd - p > 9)
        return 0;
    const size_t marker = strlen(".tmp.");
    // The comparison with the marker's length comes first: it refuses an empty NAME and keeps p -
    // marker from pointing before the start of the string.
    if (static_cast<size_t>(p - name) <= marker || strncmp(p - marker, ".tmp.", marker) != 0)
        return 0;
    return static_cast<pid_t>(strtol(p, nullptr, 10));
}

bool processIsGone(pid_t pid)
{
    // Signal 0 delivers nothing and only checks that the process exists. Only ESRCH means it is
    // gone; EPERM means it is alive under another user, so its files must stay. The pid > 0 test
    // matters because kill treats 0 and negative numbers as process groups.
    return pid > 0 && pid != getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Counts the removals of the current walk for removeStaleTemporaryFiles, which resets it first.
// Being per thread, it keeps cleanups on different threads from mixing their counts.
thread_local int t_staleRemoved = 0;

// Used both as the nftw callback and directly by the flat scan. It returns 0 in every case so that
// a walk goes on past files it leaves alone or cannot delete.
int removeIfStale(const char* path, const struct stat*, int type, struct FTW* where)
{
    if (type != FTW_F)
        return 0;
    // where->base is the offset of the file name within path, so digits or ".tmp." in a folder
    // name play no part in the match.
    pid_t writer = temporaryFileWriter(path + where->base);
    if (writer && processIsGone(writer)) {
        if (::unlink(path) == 0) {
            cc::log("FileUtils: removed %s, left by an interrupted write of process %d", path, int(writer));
            ++t_staleRemoved;
        }
    }
    return 0;
}

// write may accept fewer bytes than asked, so the loop advances by what was taken: with 10 bytes
// and a first write of 4, the second starts at offset 4 with 6 left. A call interrupted by a
// signal is repeated; any other error ends with errno still set for the caller.
bool writeAll(int fd, const void* bytes, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

void FileUtils::destroyInstance()
{
    delete s_sharedFileUtils;
    // Cleared so that the static pointer does not dangle after the delete.
    s_sharedFileUtils = nullptr;
}

// Copies the root path as it stands now into the search list, so the root has to be set before
// this call to be searched. The empty resolution entry makes files that lie directly in a search
// path findable.
bool FileUtils::init()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

// Needed after files appear or move on disk, since a cached name is answered without looking at
// the disk again. Names that were not found are not cached and need no purge.
void FileUtils::purgeCachedEntries()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _fullPathCache.clear();
}

std::unordered_map<std::string, std::string> FileUtils::getFullPathCache() const
{
    // The copy is made while the lock is held, so the caller can walk it while other threads go on
    // resolving names.
    std::lock_guard<std::mutex> lock(_mutex);
    return _fullPathCache;
}

Data FileUtils::getData(const std::string& filename, bool forString)
{
    Data ret;
    if (filename.empty())
        return ret;
    std::string path = fullPathForFilename(filename);
    // A relative result is a name that no search path found: it is not
    // opened against the working directory, which is not the bundle.
    if (!isAbsolutePath(path))
        return ret;
    FILE* fp = fopen(path.c_str(), forString ? "rt" : "rb");
    if (!fp)
        return ret;
    ssize_t size = 0;
    unsigned char* buffer = readWholeStream(fp, forString, &size);
    fclose(fp);
    if (buffer)
        ret.fastSet(buffer, size);
    return ret;
}

std::string FileUtils::getStringFromFile(const std::string& filename)
{
    Data data = getData(filename, true);
    if (data.isNull())
        return "";
    const char* text = reinterpret_cast<const char*>(data.getBytes());
    // strnlen ends the text at the first zero byte but never reads past the data's size, so a
    // binary file gives only its leading part.
    return std::string(text, strnlen(text, static_cast<size_t>(data.getSize())));
}

Data FileUtils::getDataFromFile(const std::string& filename)
{
    return getData(filename, false);
}

// Returns a malloc buffer that the caller must free, or null with *size set to 0. No zero byte is
// appended, even for a text mode, so the content must be used together with its size.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size)
{
    ssize_t dummy = 0;
    if (!size)
        size = &dummy;
    *size = 0;
    if (filename.empty() || !mode)
        return nullptr;
    // This is a reading function: a writing mode would truncate or create
    // the file, so only the read modes are accepted.
    if (mode[0] != 'r' || strchr(mode, '+')) {
        cc::log("FileUtils::getFileData: refusing mode \"%s\" for %s", mode, filename.c_str());
        return nullptr;
    }
    std::string path = fullPathForFilename(filename);
    if (!isAbsolutePath(path))
        return nullptr; // not found (see getData)
    FILE* fp = fopen(path.c_str(), mode);
    if (!fp)
        return nullptr;
    unsigned char* buffer = readWholeStream(fp, false, size);
    fclose(fp);
    return buffer;
}

// Opens the archive afresh on each call and closes it again by deleting the ZipFile, so reading
// many entries this way repeats that work each time.
unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath,
                                             const std::string& filename, ssize_t* size)
{
    ssize_t dummy = 0;
    if (!size)
        size = &dummy;
    *size = 0;
    if (zipFilePath.empty())
        return nullptr;
    ZipFile* zip = ZipFile::createFromFile(zipFilePath);
    if (!zip)
        return nullptr;
    unsigned char* buffer = zip->getFileData(filename, size);
    delete zip;
    if (!buffer)
        *size = 0;
    return buffer;
}

// Copies both lists under one lock, so that the pair belongs together even when another thread is
// changing the search settings.
void FileUtils::snapshotSearch(std::vector<std::string>* paths,
                               std::vector<std::string>* orders) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    *paths = _searchPathArray;
    *orders = _searchResolutionsOrderArray;
}

// Returns an absolute name untouched and without checking that it exists. A relative name is
// answered from the cache or searched for, and comes back unchanged when nothing is found;
// searchFullPath and the reading functions rely on that.
std::string FileUtils::fullPathForFilename(const std::string& filename)
{
    if (filename.empty())
        return "";
    if (isAbsolutePath(filename))
        return filename;

    std::vector<std::string> paths;
    std::vector<std::string> orders;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _fullPathCache.find(filename);
        if (it != _fullPathCache.end())
            return it->second;
        paths = _searchPathArray;
        orders = _searchResolutionsOrderArray;
    }
    // The disk is searched without the lock so that other threads' cache
    // hits do not wait for it.
    const std::string newName = getNewFilename(filename);
    // Search paths form the outer loop, so their order outranks the resolutions: any resolution
    // match in the first path wins over the best resolution in the second.
    for (const auto& searchPath : paths) {
        for (const auto& resolution : orders) {
            std::string full = composePathForFilename(newName, resolution, searchPath);
            if (!full.empty()) {
                std::lock_guard<std::mutex> lock(_mutex);
                // The key is the name the caller gave, not the renamed one, so a change of the
                // filename lookup has to clear the cache.
                _fullPathCache[filename] = full;
                return full;
            }
        }
    }
    isPopupNotify();
    return filename;
}

// Puts the resolution folder between the name's own folder and its last part. With search path
// "/res/", name "ui/btn.png" and resolution "hd/", the file tried is "/res/ui/hd/btn.png".
std::string FileUtils::composePathForFilename(const std::string& filename,
                                              const std::string& resolutionDirectory,
                                              const std::string& searchPath) const
{
    std::string file = filename;
    std::string filePath;
    size_t pos = filename.find_last_of('/');
    if (pos != std::string::npos) {
        filePath = filename.substr(0, pos + 1);
        file = filename.substr(pos + 1);
    }
    return fullPathInDirectory(searchPath + filePath + resolutionDirectory, file);
}

// Returns the joined path only if a file exists there; the empty result tells fullPathForFilename
// to try the next combination.
std::string FileUtils::fullPathInDirectory(const std::string& directory,
                                           const std::string& filename) const
{
    std::string path = directory;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += filename;
    if (!isFileExistAtPath(path))
        return "";
    return path;
}

std::string FileUtils::searchFullPath(const std::string& filename) const
{
    // An absolute name is returned without a disk check, so a nonempty result proves existence
    // only for relative names.
    if (isAbsolutePath(filename))
        return filename;
    std::string full = const_cast<FileUtils*>(this)->fullPathForFilename(filename);
    // An unchanged name is how fullPathForFilename reports that nothing was found; here it becomes
    // "".
    if (full == filename)
        return "";
    return full;
}

std::string FileUtils::getNewFilename(const std::string& filename) const
{
    // Takes the lock itself, so it must be called without it, as fullPathForFilename does after
    // its first locked block.
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _filenameLookupDict.find(filename);
    if (it == _filenameLookupDict.end())
        return filename;
    // Containers and empty values cannot name a file, so the original name stays; scalar values
    // are used in their text form.
    switch (it->second.getType()) {
    case Value::Type::NONE:
    case Value::Type::VECTOR:
    case Value::Type::MAP:
    case Value::Type::INT_KEY_MAP:
        return filename;
    default:
        return it->second.asString();
    }
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    std::string full = fullPathForFilename(filename);
    if (full.empty())
        return;
    ValueMap dict = getValueMapFromFile(full);
    if (dict.empty())
        return;
    // The dictionary must hold a "metadata" map whose "version" is 1. Any other content leaves the
    // current lookup and the cache as they were.
    auto meta = dict.find("metadata");
    if (meta == dict.end() || meta->second.getType() != Value::Type::MAP)
        return;
    const ValueMap& metadata = meta->second.asValueMap();
    auto version = metadata.find("version");
    if (version == metadata.end() || version->second.asInt() != 1)
        return;
    // A version 1 file without a "filenames" dictionary installs an empty
    // one: the file says there are no renames.
    auto names = dict.find("filenames");
    if (names == dict.end() || names->second.getType() != Value::Type::MAP) {
        setFilenameLookupDictionary(ValueMap());
        return;
    }
    setFilenameLookupDictionary(names->second.asValueMap());
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Cached paths were found under the old renames, so they go in the same locked step that
    // installs the new ones.
    _fullPathCache.clear();
    _filenameLookupDict = filenameLookupDict;
}

// Builds a sibling of relativeFile without asking the disk: "btn.png" with "ui/menu.plist" gives
// "ui/btn.png" if no rename applies. The cut keeps the slash, and a relativeFile without one adds
// no folder.
std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeFile)
{
    size_t pos = relativeFile.rfind('/');
    std::string dir = pos == std::string::npos ? std::string() : relativeFile.substr(0, pos + 1);
    return dir + getNewFilename(filename);
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    // An empty entry is appended unless the caller placed one, so files outside any resolution
    // folder are still found, last of all: {"hd"} becomes {"hd/", ""}.
    bool hasEmpty = false;
    for (const auto& entry : searchResolutionsOrder) {
        if (entry.empty())
            hasEmpty = true;
        _searchResolutionsOrderArray.push_back(withTrailingSlash(entry));
    }
    if (!hasEmpty)
        _searchResolutionsOrderArray.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front)
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::string entry = withTrailingSlash(order);
    if (front)
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), entry);
    else
        _searchResolutionsOrderArray.push_back(entry);
}

std::vector<std::string> FileUtils::getSearchResolutionsOrder() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _searchResolutionsOrderArray;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _fullPathCache.clear();
    _searchPathArray.clear();
    bool hasDefaultRoot = false;
    for (const auto& entry : searchPaths) {
        std::string path = entry;
        // Relative entries hang below the default root: with root "/app/", "maps" becomes
        // "/app/maps/", and an empty entry becomes the root itself.
        if (path.empty() || path[0] != '/')
            path = _defaultResRootPath + path;
        path = withTrailingSlash(path);
        if (path == _defaultResRootPath)
            hasDefaultRoot = true;
        _searchPathArray.push_back(path);
    }
    // The root is kept as the last resort when the caller left it out; a caller that lists it
    // decides its rank.
    if (!hasDefaultRoot)
        _searchPathArray.push_back(_defaultResRootPath);
}

std::vector<std::string> FileUtils::getSearchPaths() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _searchPathArray;
}

void FileUtils::addSearchPath(const std::string& searchpath, bool front)
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::string path = searchpath;
    // Same rule as in setSearchPaths: an entry that does not start with '/' is placed below the
    // default root.
    if (path.empty() || path[0] != '/')
        path = _defaultResRootPath + path;
    path = withTrailingSlash(path);
    if (front)
        _searchPathArray.insert(_searchPathArray.begin(), path);
    else
        _searchPathArray.push_back(path);
}

void FileUtils::setSearchRootPath(const char* path)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _defaultResRootPath = path ? path : "";
}

// A null path is stored as "", since building a std::string from a null pointer is undefined.
void FileUtils::setWritablePath(const char* writablePath)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _writablePath = writablePath ? writablePath : "";
}

void FileUtils::setPopupNotify(bool notify) { s_popupNotify = notify; }

bool FileUtils::isPopupNotify() const { return s_popupNotify; }

ValueMap FileUtils::getValueMapFromFile(const std::string&) { return ValueMap(); }

ValueMap FileUtils::getValueMapFromData(const char*, int) { return ValueMap(); }

bool FileUtils::writeToFile(const ValueMap&, const std::string&) { return false; }

ValueVector FileUtils::getValueVectorFromFile(const std::string&) { return ValueVector(); }

// An absolute path is checked on disk directly, because searchFullPath would return it unchecked.
bool FileUtils::isFileExist(const std::string& filename) const
{
    if (isAbsolutePath(filename))
        return isFileExistAtPath(filename);
    return !searchFullPath(filename).empty();
}

bool FileUtils::isAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExistAtPath(const std::string& path) const
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    if (dirPath.empty())
        return false;
    if (isAbsolutePath(dirPath))
        return isDirectoryExistAtPath(dirPath);

    std::vector<std::string> paths;
    std::vector<std::string> orders;
    std::string cached;
    bool isCached = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Folders share the cache with files, keyed by the name as given.
        auto it = _fullPathCache.find(dirPath);
        if (it != _fullPathCache.end()) {
            // Only the location is trusted from the cache; the disk is asked again below, so a
            // folder deleted since then gives false.
            cached = it->second;
            isCached = true;
        } else {
            paths = _searchPathArray;
            orders = _searchResolutionsOrderArray;
        }
    }
    // The disk is asked outside the lock.
    if (isCached)
        return isDirectoryExistAtPath(cached);
    for (const auto& searchPath : paths) {
        for (const auto& resolution : orders) {
            std::string candidate = searchPath + dirPath + resolution;
            if (isDirectoryExistAtPath(candidate)) {
                std::lock_guard<std::mutex> lock(_mutex);
                _fullPathCache[dirPath] = candidate;
                return true;
            }
        }
    }
    return false;
}

// Answers true for a folder that already exists; otherwise creates the missing levels from the top
// down. A failure partway leaves the levels already made in place.
bool FileUtils::createDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    if (isDirectoryExist(path))
        return true;

    // Every prefix that ends at a separator, then the whole path. A name
    // without any separator is made as well (in the working directory)
    // instead of answering true with nothing made.
    std::vector<std::string> prefixes;
    // For "/a/b" the list becomes "/", "/a/", "/a/b", so each parent exists before its child is
    // made.
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/' || path[i] == '\\')
            prefixes.push_back(path.substr(0, i + 1));
    }
    if (prefixes.empty() || prefixes.back().size() != path.size())
        prefixes.push_back(path);

    for (const auto& prefix : prefixes) {
        DIR* dir = opendir(prefix.c_str());
        if (dir) {
            closedir(dir);
            continue;
        }
        // EEXIST is tolerated because another thread or process may create the folder between
        // opendir and mkdir, or because a folder exists that opendir may not read.
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            cc::log("FileUtils::createDirectory: cannot create %s: %s", prefix.c_str(), strerror(errno));
            return false;
        }
    }
    // Something that is not a folder may stand at the path (EEXIST).
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The trailing slash is required: "/tmp/x/" is accepted, while "/tmp/x" gives false with nothing
// removed.
bool FileUtils::removeDirectory(const std::string& path)
{
    if (path.empty() || path.back() != '/')
        return false;
    t_removeFailed = false;
    // FTW_DEPTH visits a folder's contents before the folder itself, which must be empty when it
    // is removed. FTW_PHYS keeps the walk from following symbolic links, so a link found inside is
    // deleted and its target stays. 64 limits the directories held open at once.
    int rc = nftw(path.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS);
    return rc == 0 && !t_removeFailed;
}

bool FileUtils::removeFile(const std::string& path)
{
    return !path.empty() && ::remove(path.c_str()) == 0;
}

// Joins without adding a separator, so path has to end with '/': "/save/" and "a.dat" give
// "/save/a.dat". An existing file under the new name is replaced, as rename does.
bool FileUtils::renameFile(const std::string& path, const std::string& oldname,
                           const std::string& name)
{
    // The names are joined to the folder as given, so one that climbs out of
    // it (or is absolute) is refused rather than renamed.
    if (!isSafeRelativePath(oldname) || !isSafeRelativePath(name)) {
        cc::log("FileUtils::renameFile: refusing names \"%s\" -> \"%s\" outside %s",
                oldname.c_str(), name.c_str(), path.c_str());
        return false;
    }
    std::string oldPath = path + oldname;
    std::string newPath = path + name;
    return ::rename(oldPath.c_str(), newPath.c_str()) == 0;
}

// Failure shows in two ways: a relative name that the search does not find gives 0, while a path
// that stat cannot read gives -1.
int64_t FileUtils::getFileSize(const std::string& filepath)
{
    std::string path = filepath;
    if (!isAbsolutePath(path)) {
        path = searchFullPath(path);
        if (path.empty())
            return 0;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

// Accepts only plain names joined by single slashes: "a/b.txt" passes, while "", "/a", "../a",
// "a/./b" and "a//b" do not.
bool FileUtils::isSafeRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    // A zero byte would cut the path short once it is passed on as a C string, so the name checked
    // would differ from the name used.
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // The bound includes path.size() so that a trailing slash is caught: for "a/", start becomes
    // 2, the last part is empty and the path is refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Returns how many files were deleted. Only regular files named like writeFileAtomically's
// temporaries go, and only when their writer no longer runs, so writes in progress in other
// processes are left alone.
int FileUtils::removeStaleTemporaryFiles(const std::string& folder, bool recursive)
{
    if (folder.empty())
        return 0;
    t_staleRemoved = 0;
    if (recursive) {
        nftw(folder.c_str(), removeIfStale, 16, FTW_PHYS);
        return t_staleRemoved;
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    std::string base = folder.back() == '/' ? folder : folder + "/";
    while (struct dirent* e = readdir(dir)) {
        std::string path = base + e->d_name;
        struct stat st;
        // lstat does not follow links, which matches FTW_PHYS in the recursive case, and the
        // regular file test also drops "." and "..".
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Builds what nftw would pass: the file name starts right after base, so for "/tmp/" the
        // offset is 5.
        struct FTW where = {static_cast<int>(base.size()), 1};
        removeIfStale(path.c_str(), &st, FTW_F, &where);
    }
    closedir(dir);
    return t_staleRemoved;
}

// Readers of path see either the old content or the complete new one, since the data is written
// elsewhere and renamed into place. On failure the temporary file is deleted and the old file
// stays.
bool FileUtils::writeFileAtomically(const std::string& path, const void* bytes, size_t size,
                                    unsigned mode)
{
    if (path.empty()) {
        cc::log("FileUtils: cannot write a file without a path");
        return false;
    }
    static std::atomic<unsigned> counter{0};
    // The temporary file lies in the target's own folder because rename cannot cross file systems.
    // Process id and counter keep names apart between processes and threads, and
    // temporaryFileWriter parses this exact format, so both must change together.
    std::string tmp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        cc::log("FileUtils: cannot create %s: %s", tmp.c_str(), strerror(errno));
        return false;
    }
    // The content must reach the disk before the rename; otherwise a crash could leave the new
    // name on an incomplete file.
    bool ok = writeAll(fd, bytes, size) && ::fsync(fd) == 0;
    // Saved at once, because close may overwrite errno before the failure is logged.
    int savedErrno = errno;
    // Some file systems report a write error only on close, so a failure here also prevents the
    // rename.
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        cc::log("FileUtils: cannot write %s: %s", path.c_str(), strerror(savedErrno));
        ::unlink(tmp.c_str());
        return false;
    }
    // Makes the rename itself durable.
    size_t slash = path.rfind('/');
    // "/a/b.txt" gives "/a", "/b.txt" gives "/", and a bare "b.txt" gives ".", the working
    // directory.
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    // The new file is already in place, so failing to open or sync the folder does not change the
    // result.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace cc
