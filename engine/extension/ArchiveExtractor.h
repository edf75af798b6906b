#pragma once
// Unpacks a zip archive from a server into a folder, all or nothing.
//
// Every entry is checked before anything is written: an absolute name,
// a ".." part or a backslash refuses the whole archive, so no entry can land
// outside the folder, and so does an enciphered entry or a file compressed
// in a method other than stored or deflate, whose bytes could only be
// written as they are. Files are written under temporary names (mode 0644,
// folders 0755) that no entry and no file in the folder has, and take their
// names only when every entry's data was read to its end at exactly its
// recorded size (no shorter and no longer) with a matching CRC, and no file
// would take the place of a folder. A file the package replaces is first
// renamed to a hidden name beside it and removed only once every file took
// its name. On any failure the reason is logged and given back, the
// replaced files are put back, the new files and temporary files removed
// and the folders the package made removed (deepest first), so the folder is
// as it was. The cost grows linearly with the number of entries.

#include <string>

namespace cc {
namespace extension {

class ArchiveExtractor {
public:
    // destDir ends with '/'. False (with a reason in *error) on any failure.
    static bool extract(const std::string& zipPath, const std::string& destDir, std::string* error = nullptr);

    // Creates every missing folder along the path with mode 0755.
    static bool makeDirectories(const std::string& path);

    // Renames a file (::rename unless a test puts in one that fails on
    // purpose, to show that a refused package puts every file back).
    using RenameFunction = int (*)(const char* from, const char* to);
    static RenameFunction renameFile;

    static constexpr size_t MAX_NAME_LENGTH = 512;
    static constexpr size_t READ_SIZE = 8192;
};

} // namespace extension
} // namespace cc
