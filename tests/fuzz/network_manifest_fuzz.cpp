// Asset-update manifests as a server might send them: parsing never fails
// unsafely, and a manifest that loads names only paths inside its root.

#include "extension/Manifest.h"
#include "platform/FileUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using cc::extension::Downloader;
using cc::extension::Manifest;

// Parses the input under a fixed root, then checks asset paths first and the storage paths of
// unfinished units second. A manifest that loads is also compared with a small fixed one and has
// its assets marked as done.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The lowest bit of the first byte picks the parse mode: '1' (0x31) asks for the version only,
    // '0' (0x30) for everything.
    const bool versionOnly = data[0] & 1;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string root = "/storage/";

    auto* m = new Manifest();
    m->parseText(text, root, versionOnly);
    if (m->isLoaded()) {
        for (const auto& entry : m->getAssets())
            if (!cc::FileUtils::isSafeRelativePath(entry.second.path))
                std::abort();
        Downloader::DownloadUnits units;
        m->collectUnfinishedUnits(&units);
        for (const auto& unit : units) {
            const std::string& path = unit.second.storagePath;
            // The prefix test must come first: substr(9) throws on a path shorter than the root.
            // "/storage/a.png" leaves "a.png" to check.
            if (path.compare(0, root.size(), root) != 0
                || !cc::FileUtils::isSafeRelativePath(path.substr(root.size())))
                std::abort();
        }
        auto* other = new Manifest();
        other->parseText(R"({"version": "1", "assets": {"a": {"md5": "1"}}})", root, false);
        // The results are ignored; these calls only have to survive whatever was loaded.
        m->diffAssets(other);
        m->sameVersionAs(other);
        other->release();
        for (const auto& entry : m->getAssets())
            m->setAssetState(entry.first, Manifest::DownloadState::SUCCESSED);
    }
    m->release();
    return 0;
}
