/*
 * Looks files up and turns property lists into value containers. The two file readers go through
 * readPropertyList, which resolves the name, loads the bytes and parses them, while
 * getValueMapFromData parses its buffer directly; each reader then checks the type of the root
 * before handing its container out. A file that cannot be loaded and a root of the wrong type both
 * come back as an empty container, so callers cannot tell them apart.
 */
#include "linux/FileUtilsLinux.h"

#include "base/Log.h"
#include "platform/PropertyList.h"
#include "platform/HostPaths.h"

#include <new>
#include <sys/stat.h>

namespace cc {

namespace {

bool existsOnDisk(const std::string& path)
{
    // stat succeeds for folders as well as files, so a folder's path also counts as existing.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

FileUtils* FileUtils::getInstance()
{
    // A failed init leaves the shared pointer null: the caller gets null and the next call tries
    // again.
    if (!s_sharedFileUtils) {
        FileUtils* instance = new (std::nothrow) FileUtilsLinux();
        if (instance && !instance->init()) {
            delete instance;
            instance = nullptr;
        }
        s_sharedFileUtils = instance;
    }
    return s_sharedFileUtils;
}

std::string FileUtilsLinux::getWritablePath() const
{
    {
        // The lock covers the copy made for the return value and is released before HostPaths is
        // asked.
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_writablePath.empty())
            return _writablePath;
    }
    return HostPaths::documentsDirectory();
}

bool FileUtilsLinux::isFileExistAtPath(const std::string& path) const
{
    if (path.empty())
        return false;
    if (path[0] == '/')
        return existsOnDisk(path);
    // No separator is added here, so the bundle folder's path has to end in '/'.
    return existsOnDisk(HostPaths::bundleDirectory() + path);
}

bool FileUtilsLinux::isDirectoryExistAtPath(const std::string& path) const
{
    // An empty path goes to the base class as it is; prefixed, it would name the bundle folder
    // itself.
    if (path.empty() || path[0] == '/')
        return FileUtils::isDirectoryExistAtPath(path);
    return FileUtils::isDirectoryExistAtPath(HostPaths::bundleDirectory() + path);
}

std::string FileUtilsLinux::fullPathInDirectory(const std::string& directory,
                                                const std::string& filename) const
{
    // Relative folders are bundle folders.
    std::string path = (!directory.empty() && directory[0] == '/') ? directory
                                                                    : HostPaths::bundleDirectory() + directory;
    // A separator is added when the folder lacks one, where the bare join
    // would glue the file name onto the folder's last name.
    if (path.back() != '/')
        path += '/';
    path += filename;
    return existsOnDisk(path) ? path : "";
}

Value FileUtilsLinux::readPropertyList(const std::string& filename)
{
    std::string path = fullPathForFilename(filename);
    Data data = getDataFromFile(path);
    Value root;
    if (data.isNull())
        return root;
    if (!PropertyList::parse(data.getBytes(), static_cast<size_t>(data.getSize()), &root))
        cc::log("FileUtils: cannot read property list %s", path.c_str());
    return root;
}

ValueMap FileUtilsLinux::getValueMapFromFile(const std::string& filename)
{
    Value root = readPropertyList(filename);
    if (root.getType() != Value::Type::MAP)
        return ValueMap();
    return std::move(root.asValueMap());
}

ValueMap FileUtilsLinux::getValueMapFromData(const char* filedata, int filesize)
{
    Value root;
    // The size is checked before the cast, since -1 as a size_t would be the largest possible
    // length.
    if (!filedata || filesize <= 0)
        return ValueMap();
    if (!PropertyList::parse(filedata, static_cast<size_t>(filesize), &root) ||
        root.getType() != Value::Type::MAP)
        return ValueMap();
    return std::move(root.asValueMap());
}

ValueVector FileUtilsLinux::getValueVectorFromFile(const std::string& filename)
{
    Value root = readPropertyList(filename);
    if (root.getType() != Value::Type::VECTOR)
        return ValueVector();
    return std::move(root.asValueVector());
}

bool FileUtilsLinux::writeToFile(const ValueMap& dict, const std::string& fullPath)
{
    // The write's own result is answered, not a plain true: a failed save
    // must not look like a saved one.
    return PropertyList::writeXMLFile(Value(dict), fullPath);
}

} // namespace cc
