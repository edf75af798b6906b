#pragma once
// Keeps a writable storage folder in step with a remote release described
// by a manifest: compares the bundled manifest with the cached one, asks
// the server for the version file and the remote manifest, downloads the
// changed assets as one batch (each checked against its MD5 when the
// manifest gives one), unpacks the archives among them, resumes an
// interrupted update from "project.manifest.temp", and finally puts the
// storage folder in front of the file search paths. Everything it does is
// announced as EventAssetsManagerEx events under its own event name. Runs on
// the main thread; the downloader's threads report there.

#include "base/Ref.h"
#include "extension/Downloader.h"
#include "extension/EventAssetsManagerEx.h"
#include "extension/Manifest.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace cc {

class EventDispatcher;
class FileUtils;

namespace extension {

class AssetsManagerEx : public Ref {
public:
    enum class State {
        UNCHECKED = 0,
        PREDOWNLOAD_VERSION = 1,
        DOWNLOADING_VERSION = 2,
        VERSION_LOADED = 3,
        PREDOWNLOAD_MANIFEST = 4,
        DOWNLOADING_MANIFEST = 5,
        MANIFEST_LOADED = 6,
        NEED_UPDATE = 7,
        UPDATING = 8,
        UP_TO_DATE = 9,
        FAIL_TO_UPDATE = 10,
    };

    static const std::string VERSION_ID;
    static const std::string MANIFEST_ID;
    static const std::string BATCH_UPDATE_ID;
    static constexpr int DEFAULT_CONNECTION_TIMEOUT = 8;

    // manifestUrl: the bundled manifest; storagePath: the writable folder.
    // Autoreleased, also when its manifests could not be prepared.
    static AssetsManagerEx* create(const std::string& manifestUrl, const std::string& storagePath);

    AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath);
    ~AssetsManagerEx() override;

    void checkUpdate();
    void update();
    void downloadFailedAssets();

    State getState() const { return _updateState; }
    const std::string& getStoragePath() const { return _storagePath; }
    const Manifest* getLocalManifest() const { return _localManifest; }
    // None after a finished update.
    const Manifest* getRemoteManifest() const { return _remoteManifest; }
    const std::string& getEventName() const { return _eventName; }

    // The downloader's reports.
    virtual void handleDownloadError(const Downloader::Error& error);
    virtual void handleDownloadProgress(double total, double downloaded, const std::string& url,
                                        const std::string& customId);
    virtual void handleDownloadSuccess(const std::string& srcUrl, const std::string& storagePath,
                                       const std::string& customId);

protected:
    void postUpdateEvent(EventAssetsManagerEx::EventCode code, const std::string& assetId = "",
                         const std::string& message = "", int curle_code = 0, int curlm_code = 0);

private:
    void setStoragePath(const std::string& storagePath);
    void initManifests(const std::string& manifestUrl);
    void loadLocalManifest(const std::string& manifestUrl);
    void downloadVersion();
    void parseVersion();
    void downloadManifest();
    void parseManifest();
    void startUpdate();
    void updateAssets(const Downloader::DownloadUnits& assets);
    void updateSucceed();
    // Unpacks the archives received; failed ones are reported and marked
    // for download again. True when all unpacked.
    bool decompressDownloadedZip();
    void releaseTempManifest();

    std::string _eventName;
    EventDispatcher* _eventDispatcher;
    FileUtils* _fileUtils;
    State _updateState = State::UNCHECKED;
    std::shared_ptr<Downloader> _downloader;
    std::string _storagePath;
    std::string _cacheVersionPath;
    std::string _cacheManifestPath;
    std::string _tempManifestPath;
    std::string _manifestUrl;
    Manifest* _localManifest = nullptr;
    Manifest* _tempManifest = nullptr;
    Manifest* _remoteManifest = nullptr;
    bool _waitToUpdate = false;
    Downloader::DownloadUnits _downloadUnits;
    Downloader::DownloadUnits _failedUnits;
    // Archive path -> asset key, in arrival order.
    std::vector<std::pair<std::string, std::string>> _compressedFiles;
    float _percent = 0;
    float _percentByFile = 0;
    bool _totalEnabled = false;
    int _sizeCollected = 0;
    double _totalSize = 0;
    std::unordered_map<std::string, double> _downloadedSize;
    int _totalToDownload = 0;
    int _totalWaitToDownload = 0;
    bool _inited = false;
};

} // namespace extension
} // namespace cc
