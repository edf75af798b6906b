#pragma once
// The process-wide file service: resolves relative names through search
// paths, resolution directories and a filename lookup dictionary (results
// are cached), reads whole files and zip entries, manages directories and
// files, and converts property lists to and from values.
//
// The one instance is the platform subclass (FileUtilsLinux on this host),
// created by getInstance. Name resolution and whole-file reads may run on
// worker threads (the texture loader) while the main thread adds search
// paths: the search lists, the lookup dictionary and the full-path cache are
// guarded by one mutex, held only for the in-memory work.

#include "base/Data.h"
#include "base/Value.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace cc {

class FileUtils {
public:
    // The platform instance, created (and initialised) on first call; null
    // when initialisation fails.
    static FileUtils* getInstance();
    // Deletes the instance; the next getInstance creates a new one.
    static void destroyInstance();

    virtual ~FileUtils();

    // Forgets every resolved path.
    virtual void purgeCachedEntries();
    // A copy of the full-path cache (name as asked -> full path), for
    // reports such as the debug console's.
    std::unordered_map<std::string, std::string> getFullPathCache() const;

    // Whole-file reads; failures give "" or empty data and are silent.
    // getStringFromFile stops at the first zero byte.
    virtual std::string getStringFromFile(const std::string& filename);
    virtual Data getDataFromFile(const std::string& filename);
    // A new malloc'd buffer with the whole file (the caller frees it), its
    // size in *size; null and size 0 when the file cannot be read.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // A new malloc'd buffer with one entry of a zip archive on disk (name
    // compared case-sensitively); null and size 0 on any failure.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath,
                                              const std::string& filename, ssize_t* size);

    // The full path of a file: absolute names as they are, otherwise the
    // first existing candidate over search paths x resolution directories,
    // after the lookup dictionary's rename; the name itself when nothing is
    // found.
    virtual std::string fullPathForFilename(const std::string& filename);

    // Reads a lookup-dictionary property list ("metadata"/"version" 1 and
    // "filenames") and installs its "filenames" map (an empty one when the
    // file has none). Other versions and unreadable files change nothing.
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    // The relative file's folder (up to its last "/") + the looked-up name.
    virtual std::string fullPathFromRelativeFile(const std::string& filename,
                                                 const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    // Copies: the lists may change on another thread.
    virtual std::vector<std::string> getSearchResolutionsOrder() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual std::vector<std::string> getSearchPaths() const;

    // The folder where the game may write, ending with "/".
    virtual std::string getWritablePath() const = 0;
    // Overrides the platform's writable folder; null or "" goes back to it.
    virtual void setWritablePath(const char* writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // Property lists (XML or binary). Damaged input gives an empty result
    // and a log line. The forms here give empty results; the platform
    // subclass implements them.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    // Writes an XML property list atomically; true only when the file was
    // written.
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    // The first character is "/".
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    // Creates every missing folder along the path; true when it exists after.
    virtual bool createDirectory(const std::string& dirPath);
    // Removes a folder tree (the path must end with "/"); symbolic links are
    // removed, not followed.
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    // Renames path + oldname to path + newname. Both names must stay inside
    // the folder (relative, no ".." part).
    virtual bool renameFile(const std::string& path, const std::string& oldname,
                            const std::string& name);
    // Size in bytes; 0 for a relative name not found, -1 when stat fails.
    virtual int64_t getFileSize(const std::string& filepath);

    // The default resource root, prefixed to relative search paths.
    void setSearchRootPath(const char* path);
    void addSearchPath(const std::string& path, bool front = false);

    // True for a relative path none of whose parts is "..", "." or empty
    // and that has no backslash or NUL: a name that stays inside whatever
    // folder it is joined to. Used for names that come from outside (zip
    // entries, scripts) before anything is written under them.
    static bool isSafeRelativePath(const std::string& path);

    // Replaces the file at path with the bytes so that a reader sees the old
    // contents or the new, never a mix: writes a temporary file beside it
    // (path + ".tmp." + a unique suffix), syncs it to disk, renames it over
    // the path and syncs the folder. False (and a log line) on any failure;
    // the old file is then untouched and the temporary file removed.
    static bool writeFileAtomically(const std::string& path, const void* bytes, size_t size,
                                    unsigned mode = 0644);

    // Removes the temporary files that writeFileAtomically left in the
    // folder (and, when `recursive`, its subfolders; symbolic links are not
    // followed) because their writer was killed mid-write: regular files
    // named NAME.tmp.<pid>.<n> whose process no longer exists. Those of live
    // processes (this one included) may still be being written and are
    // left. Returns how many were removed.
    static int removeStaleTemporaryFiles(const std::string& folder, bool recursive = true);

protected:
    FileUtils();

    virtual bool init();
    // The lookup dictionary's replacement for the name, or the name.
    virtual std::string getNewFilename(const std::string& filename) const;
    virtual bool isFileExistAtPath(const std::string& path) const = 0;
    virtual bool isDirectoryExistAtPath(const std::string& path) const;
    virtual std::string composePathForFilename(const std::string& filename,
                                               const std::string& resolutionDirectory,
                                               const std::string& searchPath) const;
    // directory + file when that file exists, else "".
    virtual std::string fullPathInDirectory(const std::string& directory,
                                            const std::string& filename) const;
    // The full path, or "" when a relative name is not found.
    virtual std::string searchFullPath(const std::string& filename) const;

    // Reads a whole file through the process-wide instance's resolution.
    Data getData(const std::string& filename, bool forString);

    // Everything below is guarded by _mutex.
    mutable std::mutex _mutex;
    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::string _writablePath;

    static FileUtils* s_sharedFileUtils;

private:
    // Snapshot of the search lists, taken under the lock.
    void snapshotSearch(std::vector<std::string>* paths, std::vector<std::string>* orders) const;
};

} // namespace cc
