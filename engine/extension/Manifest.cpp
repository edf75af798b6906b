/*
 * Loads an asset-update manifest or version file into fields and maps, compares two loaded
 * manifests and lists the downloads still to do. The parse functions start with resetForParse,
 * bring the text into _json and go on only if that holds an object. loadManifest runs loadVersion
 * first, then fills the assets and search paths, which must pass pathsAreSafe before _loaded is
 * set. _json is kept after loading: setAssetState updates it together with _assets, and
 * writeToFile writes it out, so recorded download states can be read back by a later parse.
 */
#include "extension/Manifest.h"

#include "base/Log.h"
#include "platform/FileUtils.h"


#include <algorithm>

namespace cc {
namespace extension {

namespace {

// The length is passed along, so a zero byte inside the JSON string does not cut it short. An
// absent key and a value of another type both give "", which callers cannot tell apart. json must
// be an object, as FindMember requires.
std::string stringMember(const rapidjson::Value& json, const char* key)
{
    auto it = json.FindMember(key);
    if (it != json.MemberEnd() && it->value.IsString())
        return std::string(it->value.GetString(), it->value.GetStringLength());
    return "";
}

// A search path may end with '/'; "" stands for the manifest's own folder.
bool isSafeSearchPath(std::string path)
{
    // "res/" is judged as "res"; path is a copy, so the stored search path keeps its slash.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path.empty() || FileUtils::isSafeRelativePath(path);
}

// Deepest nesting of arrays and objects, strings skipped: the parser and the
// writer recurse once per level, so a deep text could exhaust the stack.
int nestingDepth(const std::string& text)
{
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string and brackets after it stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The text {"a":[{}]} reaches 3 here: object, array, object.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

// A failed parse shows only in isLoaded() staying false, the same as for an empty URL.
Manifest::Manifest(const std::string& manifestUrl)
    : _fileUtils(FileUtils::getInstance())
{
    if (!manifestUrl.empty())
        parseFile(manifestUrl);
}

// Each flag guards the fields its loader fills: after a version file only the version fields need
// clearing, after a full manifest the assets and search paths too. The loaders append to _groups
// and _searchPaths, so parsing again on a loaded manifest would double their entries without this.
// _json is not touched here.
void Manifest::resetForParse()
{
    if (_versionLoaded || _loaded) {
        _groups.clear();
        _groupVer.clear();
        _remoteManifestUrl.clear();
        _remoteVersionUrl.clear();
        _version.clear();
        _engineVersion.clear();
    }
    _versionLoaded = false;
    if (_loaded) {
        _assets.clear();
        _searchPaths.clear();
        _loaded = false;
    }
}

// An empty text has two meanings for the parse that follows. For a missing file _json keeps its
// earlier content, and the caller loads that again; for an oversized file _json is null, and the
// caller stops at its IsObject check.
void Manifest::readText(const std::string& path, std::string* text)
{
    text->clear();
    if (!_fileUtils->isFileExist(path))
        return;
    int64_t size = _fileUtils->getFileSize(path);
    // Checked before reading, so an oversized file is not brought into memory; one of exactly
    // MAX_FILE_SIZE bytes is accepted.
    if (size > MAX_FILE_SIZE) {
        log("Manifest: %s is larger than %lld bytes, refused", path.c_str(), (long long)MAX_FILE_SIZE);
        _json.SetNull(); // never fall back to older content for a refused file
        return;
    }
    *text = _fileUtils->getStringFromFile(path);
}

void Manifest::loadJson(const std::string& text)
{
    // A missing or empty file leaves the document as it was.
    if (text.empty())
        return;
    // Must come before Parse, the recursive step it limits; 64 levels pass, 65 do not.
    if (nestingDepth(text) > MAX_NESTING) {
        log("Manifest: refused, nested deeper than %d levels", MAX_NESTING);
        _json.SetNull();
        return;
    }
    _json.Parse(text.c_str(), text.size());
    // The null document makes the caller's IsObject check fail, so older content is not loaded in
    // place of a bad text.
    if (_json.HasParseError()) {
        log("Manifest: not JSON (error %d at %zu)", (int)_json.GetParseError(), _json.GetErrorOffset());
        _json.SetNull();
    }
}

// root is put directly in front of asset and search paths, so it must bring its own trailing '/'.
// With versionOnly it is ignored.
void Manifest::parseText(const std::string& text, const std::string& root, bool versionOnly)
{
    resetForParse();
    loadJson(text);
    if (!_json.IsObject())
        return;
    if (versionOnly) {
        loadVersion(_json);
        return;
    }
    _manifestRoot = root;
    loadManifest(_json);
}

void Manifest::parseFile(const std::string& manifestUrl)
{
    std::string text;
    resetForParse();
    readText(manifestUrl, &text);
    loadJson(text);
    if (!_json.IsObject())
        return;
    // The separator stays in the root because paths are appended to it directly:
    // "/data/game/project.manifest" gives "/data/game/".
    size_t sep = manifestUrl.find_last_of("/\\");
    if (sep != std::string::npos)
        _manifestRoot = manifestUrl.substr(0, sep + 1);
    loadManifest(_json);
}

// Sets only _versionLoaded: isLoaded() is false afterwards, even if a full manifest was loaded
// before.
void Manifest::parseVersionFile(const std::string& versionUrl)
{
    std::string text;
    resetForParse();
    readText(versionUrl, &text);
    loadJson(text);
    if (_json.IsObject())
        loadVersion(_json);
}

// An absent string key overwrites its field with "". Group names go into _groups in document order
// and their versions into _groupVer; both are filled together, so each listed name has a version,
// which sameVersionAs relies on.
void Manifest::loadVersion(const rapidjson::Value& json)
{
    _remoteManifestUrl = stringMember(json, "remoteManifestUrl");
    _remoteVersionUrl = stringMember(json, "remoteVersionUrl");
    _version = stringMember(json, "version");
    auto groups = json.FindMember("groupVersions");
    if (groups != json.MemberEnd() && groups->value.IsObject()) {
        for (auto it = groups->value.MemberBegin(); it != groups->value.MemberEnd(); ++it) {
            std::string group(it->name.GetString(), it->name.GetStringLength());
            // Stands for a group whose version is not a string: {"a": 3} gives group "a" version
            // "0".
            std::string version = "0";
            if (it->value.IsString())
                version.assign(it->value.GetString(), it->value.GetStringLength());
            _groups.push_back(group);
            _groupVer[group] = version;
        }
    }
    _engineVersion = stringMember(json, "engineVersion");
    _versionLoaded = true;
}

void Manifest::loadManifest(const rapidjson::Value& json)
{
    loadVersion(json);
    auto package = json.FindMember("packageUrl");
    if (package != json.MemberEnd() && package->value.IsString()) {
        _packageUrl.assign(package->value.GetString(), package->value.GetStringLength());
        // Lets collectUnfinishedUnits join URL and asset path without a separator. An empty URL
        // stays empty instead of turning into "/".
        if (!_packageUrl.empty() && _packageUrl.back() != '/')
            _packageUrl += '/';
    }
    auto assets = json.FindMember("assets");
    if (assets != json.MemberEnd() && assets->value.IsObject()) {
        for (auto it = assets->value.MemberBegin(); it != assets->value.MemberEnd(); ++it) {
            std::string key(it->name.GetString(), it->name.GetStringLength());
            // A value of another type would usually count as an asset with
            // every default; it could not keep the download state recorded
            // into it, so it is skipped.
            if (!it->value.IsObject()) {
                log("Manifest: asset \"%s\" is not an object, skipped", key.c_str());
                continue;
            }
            Asset asset;
            asset.path = key;
            const rapidjson::Value& entry = it->value;
            asset.md5 = stringMember(entry, "md5");
            auto path = entry.FindMember("path");
            if (path != entry.MemberEnd() && path->value.IsString())
                asset.path.assign(path->value.GetString(), path->value.GetStringLength());
            auto compressed = entry.FindMember("compressed");
            if (compressed != entry.MemberEnd() && compressed->value.IsBool())
                asset.compressed = compressed->value.GetBool();
            auto state = entry.FindMember("downloadState");
            if (state != entry.MemberEnd() && state->value.IsInt()) {
                // Numbers other than 1 and 2 count as UNSTARTED, so an entry with state 7 is
                // downloaded from the beginning.
                int s = state->value.GetInt();
                asset.downloadState = s == 1 ? DownloadState::DOWNLOADING
                    : s == 2                 ? DownloadState::SUCCESSED
                                             : DownloadState::UNSTARTED;
            }
            // emplace does not overwrite: if a key occurs twice in the document, the first usable
            // entry wins.
            _assets.emplace(key, asset);
        }
    }
    auto paths = json.FindMember("searchPaths");
    if (paths != json.MemberEnd() && paths->value.IsArray()) {
        for (auto it = paths->value.Begin(); it != paths->value.End(); ++it)
            if (it->IsString())
                _searchPaths.emplace_back(it->GetString(), it->GetStringLength());
    }
    // Runs after the map is filled, so it sees the final path of each asset, whether taken from
    // "path" or defaulted to the key.
    if (!pathsAreSafe()) {
        // Refused whole: a manifest half taken would be worse than none.
        _assets.clear();
        _searchPaths.clear();
        _versionLoaded = false;
        _loaded = false;
        _json.SetNull();
        return;
    }
    _loaded = true;
}

// Stops at the first refused path, so the log names one even if there are more.
bool Manifest::pathsAreSafe() const
{
    for (const auto& entry : _assets) {
        if (!FileUtils::isSafeRelativePath(entry.second.path)) {
            log("Manifest: refused, asset \"%s\" has the unsafe path \"%s\"", entry.first.c_str(),
                entry.second.path.c_str());
            return false;
        }
    }
    for (const std::string& path : _searchPaths) {
        if (!isSafeSearchPath(path)) {
            log("Manifest: refused, unsafe search path \"%s\"", path.c_str());
            return false;
        }
    }
    return true;
}

// Group order counts: "a", "b" against "b", "a" differ even with equal versions. Assets are not
// compared, and a null b is never the same.
bool Manifest::sameVersionAs(const Manifest* b) const
{
    if (!b || _version != b->_version || _groups.size() != b->_groups.size())
        return false;
    for (size_t i = 0; i < _groups.size(); ++i) {
        const std::string& name = _groups[i];
        if (name != b->_groups[i])
            return false;
        if (_groupVer.at(name) != b->_groupVer.at(name))
            return false;
    }
    return true;
}

// DELETED entries carry this manifest's asset, MODIFIED and ADDED ones b's, which is the one to
// download. With x and y here, and x with another md5 and z in b, the result is x MODIFIED, y
// DELETED, z ADDED. A null b gives an empty map, just like two equal manifests.
std::unordered_map<std::string, Manifest::AssetDiff> Manifest::diffAssets(const Manifest* b) const
{
    std::unordered_map<std::string, AssetDiff> diff;
    if (!b)
        return diff;
    for (const auto& entry : _assets) {
        auto other = b->_assets.find(entry.first);
        if (other == b->_assets.end())
            diff[entry.first] = AssetDiff { entry.second, DiffType::DELETED };
        else if (other->second.md5 != entry.second.md5)
            diff[entry.first] = AssetDiff { other->second, DiffType::MODIFIED };
    }
    for (const auto& entry : b->_assets)
        if (_assets.find(entry.first) == _assets.end())
            diff[entry.first] = AssetDiff { entry.second, DiffType::ADDED };
    return diff;
}

// customId is the asset key, the same key setAssetState expects, so a finished unit can be matched
// to its asset. With root "/data/" and path "img/a.png" the target is "/data/img/a.png".
void Manifest::collectUnfinishedUnits(Downloader::DownloadUnits* units) const
{
    for (const auto& entry : _assets) {
        const Asset& asset = entry.second;
        if (asset.downloadState == DownloadState::SUCCESSED || units->count(entry.first))
            continue;
        Downloader::DownloadUnit unit;
        unit.srcUrl = _packageUrl + asset.path;
        unit.storagePath = _manifestRoot + asset.path;
        unit.customId = entry.first;
        unit.resumeDownload = asset.downloadState == DownloadState::DOWNLOADING;
        unit.md5 = asset.md5;
        units->emplace(entry.first, unit);
    }
}

// An unknown key is ignored. The map changes first and keeps the new state even when the document
// has no place to record it.
void Manifest::setAssetState(const std::string& key, DownloadState state)
{
    auto found = _assets.find(key);
    if (found == _assets.end())
        return;
    found->second.downloadState = state;
    if (!_json.IsObject())
        return;
    auto assets = _json.FindMember("assets");
    if (assets == _json.MemberEnd() || !assets->value.IsObject())
        return;
    auto& allocator = _json.GetAllocator();
    // The loop goes on after a match, so a key repeated in the document gets the state in each of
    // its objects.
    for (auto it = assets->value.MemberBegin(); it != assets->value.MemberEnd(); ++it) {
        if (key != std::string(it->name.GetString(), it->name.GetStringLength()) || !it->value.IsObject())
            continue;
        // An existing member is changed in place; adding a second one would leave the old state
        // first, where FindMember would find it on the next load. The number written is the enum
        // value loadManifest reads back.
        auto member = it->value.FindMember("downloadState");
        if (member != it->value.MemberEnd())
            member->value.SetInt((int)state);
        else
            it->value.AddMember("downloadState", rapidjson::Value((int)state), allocator);
    }
}

// Writes _json rather than the parsed fields, so keys this class does not read are kept as well.
bool Manifest::writeToFile(const std::string& filepath)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    _json.Accept(writer);
    std::string text(buffer.GetString(), buffer.GetSize());
    text += '\n';
    return FileUtils::writeFileAtomically(filepath, text.data(), text.size());
}

void Manifest::addSearchPathsInFront()
{
    std::vector<std::string> paths = _fileUtils->getSearchPaths();
    paths.insert(paths.begin(), _manifestRoot);
    // Each insertion goes to the very front, so walking backwards keeps the manifest's order. Root
    // "/r/" with search paths "a" and "b/" gives "/r/a/", "/r/b/", "/r/", then the earlier paths.
    for (auto it = _searchPaths.rbegin(); it != _searchPaths.rend(); ++it) {
        std::string path = *it;
        if (!path.empty() && path.back() != '/')
            path += '/';
        paths.insert(paths.begin(), _manifestRoot + path);
    }
    _fileUtils->setSearchPaths(paths);
}

} // namespace extension
} // namespace cc
