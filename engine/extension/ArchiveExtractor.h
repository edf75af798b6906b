#pragma once
// Unpacks a zip archive from a server into a folder, all or nothing.
//
// Every entry is checked before anything is written: an absolute name,
// a ".." part or a backslash refuses the whole archive, so no entry can land
// outside the folder, and so does a file compressed in a method other than
// stored or deflate, which could only be written compressed. Files are
// written under temporary names (mode 0644, folders 0755) and take their
// names only when every entry's data was read to its end at exactly its
// recorded size (no shorter and no longer) with a matching CRC, and no file
// would take the place of a folder; on any failure (logged with the entry
// and, for a short entry, the byte counts) the temporary files are removed
// and the folder is as it was, apart from new empty folders. The cost grows
// linearly with the number of entries.

#include <string>

namespace cc {
namespace extension {

class ArchiveExtractor {
public:
    // destDir ends with '/'. False (with a reason in *error) on any failure.
    static bool extract(const std::string& zipPath, const std::string& destDir, std::string* error = nullptr);

    // Creates every missing folder along the path with mode 0755.
    static bool makeDirectories(const std::string& path);

    static constexpr size_t MAX_NAME_LENGTH = 512;
    static constexpr size_t READ_SIZE = 8192;
};

} // namespace extension
} // namespace cc
