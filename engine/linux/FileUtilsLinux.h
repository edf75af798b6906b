#pragma once
// The Linux host's file utilities: relative names are looked up in the
// application bundle folder (HostPaths::bundleDirectory), the writable path
// is the Documents folder, and property lists are read (XML and binary) and
// written (XML) by PropertyList.

#include "platform/FileUtils.h"

namespace cc {

class FileUtilsLinux : public FileUtils {
public:
    std::string getWritablePath() const override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

protected:
    friend class FileUtils;
    FileUtilsLinux() = default;

    bool isFileExistAtPath(const std::string& path) const override;
    // Relative folders are taken inside the bundle.
    bool isDirectoryExistAtPath(const std::string& path) const override;
    std::string fullPathInDirectory(const std::string& directory,
                                    const std::string& filename) const override;

private:
    // The root object of the property list behind a name; NONE on failure.
    Value readPropertyList(const std::string& filename);
};

} // namespace cc
