#pragma once
// The parsed form of an asset-update manifest (every asset of a release
// with its checksum) or of its smaller version file (the version keys
// only). JSON object; every key optional, a key of the wrong type counts as
// absent:
//   "packageUrl" string, "remoteManifestUrl" string, "remoteVersionUrl"
//   string, "version" string, "groupVersions" {name: string},
//   "engineVersion" string, "searchPaths" [string],
//   "assets" {key: {"md5" string, "path" string (default: the key),
//                   "compressed" bool, "downloadState" int}}
//
// Paths in a manifest come from a server: an asset path or search path that
// is absolute or holds ".." (or ".", an empty part, a backslash) makes the
// whole manifest refused, so nothing can be written or looked up outside
// the storage folder. Files larger than MAX_FILE_SIZE, or nested deeper than
// MAX_NESTING, are refused too.

#include "base/Ref.h"
#include "extension/Downloader.h"

#include "base/RapidJson.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace cc {

class FileUtils;

namespace extension {

class Manifest : public Ref {
public:
    static constexpr int64_t MAX_FILE_SIZE = 16 * 1024 * 1024;
    // Deepest nesting of arrays and objects accepted.
    static constexpr int MAX_NESTING = 64;

    enum class DownloadState {
        UNSTARTED = 0,
        DOWNLOADING = 1,
        SUCCESSED = 2,
    };

    struct Asset {
        std::string md5;
        std::string path;
        bool compressed = false;
        DownloadState downloadState = DownloadState::UNSTARTED;
    };

    enum class DiffType {
        ADDED = 0,
        DELETED = 1,
        MODIFIED = 2,
    };

    struct AssetDiff {
        Asset asset;
        DiffType type;
    };

    explicit Manifest(const std::string& manifestUrl = "");

    void parseFile(const std::string& manifestUrl);
    void parseVersionFile(const std::string& versionUrl);

    bool isVersionLoaded() const { return _versionLoaded; }
    bool isLoaded() const { return _loaded; }
    const std::string& getPackageUrl() const { return _packageUrl; }
    const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
    const std::string& getVersion() const { return _version; }
    const std::string& getEngineVersion() const { return _engineVersion; }
    const std::vector<std::string>& getGroups() const { return _groups; }
    const std::unordered_map<std::string, std::string>& getGroupVersions() const { return _groupVer; }
    const std::unordered_map<std::string, Asset>& getAssets() const { return _assets; }
    const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }
    const std::string& getManifestRoot() const { return _manifestRoot; }

    // Same version text and the same groups with the same versions, in order.
    bool sameVersionAs(const Manifest* b) const;
    // Changes from this manifest to b (the newer), by asset key; assets
    // differ exactly when their md5 texts differ.
    std::unordered_map<std::string, AssetDiff> diffAssets(const Manifest* b) const;

    // Units for every asset not yet downloaded (state other than 2): source
    // package URL + path, target manifest root + path, resuming those in
    // state 1. Existing keys are kept.
    void collectUnfinishedUnits(Downloader::DownloadUnits* units) const;

    // Records an asset's state, in the map and in the JSON document.
    void setAssetState(const std::string& key, DownloadState state);

    // Writes the document pretty-printed, replacing the file atomically.
    bool writeToFile(const std::string& filepath);

    // Puts the search paths (under the manifest root) and the root itself
    // in front of the file search paths.
    void addSearchPathsInFront();

    // Parses JSON text as a manifest or version file (tests, fuzzing).
    void parseText(const std::string& text, const std::string& root, bool versionOnly);

private:
    void resetForParse();
    void readText(const std::string& path, std::string* text);
    void loadJson(const std::string& text);
    void loadVersion(const rapidjson::Value& json);
    void loadManifest(const rapidjson::Value& json);
    bool pathsAreSafe() const;

    bool _versionLoaded = false;
    bool _loaded = false;
    FileUtils* _fileUtils;
    std::string _manifestRoot;
    std::string _packageUrl;
    std::string _remoteManifestUrl;
    std::string _remoteVersionUrl;
    std::string _version;
    std::vector<std::string> _groups;
    std::unordered_map<std::string, std::string> _groupVer;
    std::string _engineVersion;
    std::unordered_map<std::string, Asset> _assets;
    std::vector<std::string> _searchPaths;
    rapidjson::Document _json;
};

} // namespace extension
} // namespace cc
