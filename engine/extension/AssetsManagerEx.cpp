/*
 * Brings installed assets up to the version a server offers, file by file, and can take up an
 * unfinished update again. checkUpdate and update drive a state machine: fetch the version file,
 * fetch the manifest, compare it with the local one, download what differs as a batch, unpack
 * archives, record the new manifest. The download and parse steps act only in their own
 * _updateState, and the downloader's reports, told apart by custom id, lead on to the next step.
 * The temp manifest carries the download state of the assets and may be the same object as the
 * remote one.
 */
#include "extension/AssetsManagerEx.h"

#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "extension/ArchiveExtractor.h"
#include "extension/EventListenerAssetsManagerEx.h"
#include "platform/FileUtils.h"

#include <cstdio>
#include <new>

namespace cc {
namespace extension {

// These ids share one space with the asset keys used as custom ids for files, so an asset key must
// not equal any of them, or its report would be taken for that of a step.
const std::string AssetsManagerEx::VERSION_ID = "@version";
const std::string AssetsManagerEx::MANIFEST_ID = "@manifest";
const std::string AssetsManagerEx::BATCH_UPDATE_ID = "@batch_update";

namespace {
const char* const VERSION_FILENAME = "version.manifest";
const char* const MANIFEST_FILENAME = "project.manifest";
// Holds the manifest of an update in progress together with its asset states; updateSucceed
// renames it to MANIFEST_FILENAME, which makes the new version the installed one.
const char* const TEMP_MANIFEST_FILENAME = "project.manifest.temp";
} // namespace

// Returns null when the allocation fails. The manager is autoreleased, so a caller that needs it
// beyond the current frame must retain it.
AssetsManagerEx* AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath)
{
    AssetsManagerEx* manager = new (std::nothrow) AssetsManagerEx(manifestUrl, storagePath);
    if (manager)
        manager->autorelease();
    return manager;
}

// Does file work at once: the storage folder is created and the manifests found on disk are parsed
// before the constructor returns.
AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath)
    : _eventName(EventListenerAssetsManagerEx::eventNameFor(this))
    , _eventDispatcher(Director::getInstance()->getEventDispatcher())
    , _fileUtils(FileUtils::getInstance())
    , _downloader(std::make_shared<Downloader>())
    , _manifestUrl(manifestUrl)
{
    _downloader->setConnectionTimeout(DEFAULT_CONNECTION_TIMEOUT);
    // A listener may drop the last reference to the manager while an event
    // is dispatched: each report holds one until the end of the frame.
    _downloader->setErrorCallback([this](const Downloader::Error& error) {
        retain();
        handleDownloadError(error);
        autorelease();
    });
    _downloader->setProgressCallback(
        [this](double total, double downloaded, const std::string& url, const std::string& customId) {
            retain();
            handleDownloadProgress(total, downloaded, url, customId);
            autorelease();
        });
    _downloader->setSuccessCallback(
        [this](const std::string& srcUrl, const std::string& storagePath, const std::string& customId) {
            retain();
            handleDownloadSuccess(srcUrl, storagePath, customId);
            autorelease();
        });
    // Must come before the three paths below, which are joined to _storagePath without a separator
    // and rely on the slash added here: "data/up" becomes "data/up/" and gives
    // "data/up/project.manifest".
    setStoragePath(storagePath);
    _cacheVersionPath = _storagePath + VERSION_FILENAME;
    _cacheManifestPath = _storagePath + MANIFEST_FILENAME;
    _tempManifestPath = _storagePath + TEMP_MANIFEST_FILENAME;
    initManifests(manifestUrl);
}

// The callbacks capture a bare this, so they are taken out of the downloader before the manifests
// are let go.
AssetsManagerEx::~AssetsManagerEx()
{
    // Reports still queued are dropped from here on.
    _downloader->setErrorCallback(nullptr);
    _downloader->setProgressCallback(nullptr);
    _downloader->setSuccessCallback(nullptr);
    // After startUpdate the temp manifest can be the remote one under a second name with a single
    // reference between them; releasing both names would free it twice.
    if (_tempManifest && _tempManifest != _localManifest && _tempManifest != _remoteManifest)
        _tempManifest->release();
    if (_localManifest)
        _localManifest->release();
    if (_remoteManifest)
        _remoteManifest->release();
}

// Deletes the previous storage folder with its contents when one was set. The constructor's call
// finds _storagePath empty, so assets installed by an earlier run survive it.
void AssetsManagerEx::setStoragePath(const std::string& storagePath)
{
    if (!_storagePath.empty())
        _fileUtils->removeDirectory(_storagePath);
    _storagePath = storagePath;
    if (!_storagePath.empty() && _storagePath.back() != '/')
        _storagePath += '/';
    _fileUtils->createDirectory(_storagePath);
}

// All or nothing: if one of the three manifests cannot be allocated, the others are released too
// and _inited stays false, which makes the public requests report ERROR_NO_LOCAL_MANIFEST.
void AssetsManagerEx::initManifests(const std::string& manifestUrl)
{
    _inited = true;
    _localManifest = new (std::nothrow) Manifest();
    if (_localManifest)
        loadLocalManifest(manifestUrl);
    // Parsed after the local manifest, since loadLocalManifest may wipe the storage folder and
    // with it a temp manifest left from an older release. A file that is there but does not parse
    // is removed, so that it cannot pass for an update to resume.
    _tempManifest = new (std::nothrow) Manifest();
    if (_tempManifest) {
        _tempManifest->parseFile(_tempManifestPath);
        if (!_tempManifest->isLoaded() && _fileUtils->isFileExist(_tempManifestPath))
            _fileUtils->removeFile(_tempManifestPath);
    }
    _remoteManifest = new (std::nothrow) Manifest();
    if (!_localManifest || !_tempManifest || !_remoteManifest) {
        _inited = false;
        for (Manifest** m : { &_localManifest, &_tempManifest, &_remoteManifest }) {
            if (*m)
                (*m)->release();
            *m = nullptr;
        }
    }
}

// Picks between the manifest shipped at manifestUrl and the one cached by an earlier update. The
// shipped one must load even when the cache is good, otherwise the local manifest stays unloaded
// and requests are refused.
void AssetsManagerEx::loadLocalManifest(const std::string& manifestUrl)
{
    Manifest* cached = nullptr;
    if (_fileUtils->isFileExist(_cacheManifestPath)) {
        cached = new (std::nothrow) Manifest();
        if (cached) {
            cached->parseFile(_cacheManifestPath);
            if (!cached->isLoaded()) {
                _fileUtils->removeFile(_cacheManifestPath);
                cached->release();
                cached = nullptr;
            }
        }
    }
    _localManifest->parseFile(manifestUrl);
    if (!_localManifest->isLoaded()) {
        if (cached)
            cached->release();
        log("AssetsManagerEx: no local manifest at %s", manifestUrl.c_str());
        postUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_NO_LOCAL_MANIFEST);
        return;
    }
    if (cached) {
        // Versions compare as text: a newer bundle wipes the storage.
        if (_localManifest->getVersion() > cached->getVersion()) {
            // The cached assets belong to an older release than the shipped ones, so manifest and
            // files go together. With equal versions the cached manifest is kept and the folder is
            // left alone.
            _fileUtils->removeDirectory(_storagePath);
            _fileUtils->createDirectory(_storagePath);
            cached->release();
        } else {
            _localManifest->release();
            // The reference held by cached passes to _localManifest, so there is no retain here
            // and no release of cached.
            _localManifest = cached;
        }
    }
    // Done once the choice is made, so that only the chosen manifest's search paths are added.
    _localManifest->addSearchPathsInFront();
}

// The event lives on the stack and is valid only while it is dispatched. It takes the current
// _percent and _percentByFile, so callers must update those first.
void AssetsManagerEx::postUpdateEvent(EventAssetsManagerEx::EventCode code, const std::string& assetId,
                                      const std::string& message, int curle_code, int curlm_code)
{
    EventAssetsManagerEx event(_eventName, this, code, _percent, _percentByFile, assetId, message, curle_code,
                               curlm_code);
    _eventDispatcher->dispatchEvent(&event);
}

// ---- requests ----

void AssetsManagerEx::checkUpdate()
{
    if (!_inited || !_localManifest->isLoaded()) {
        postUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_NO_LOCAL_MANIFEST);
        return;
    }
    switch (_updateState) {
    case State::UNCHECKED:
    case State::PREDOWNLOAD_VERSION:
        downloadVersion();
        break;
    case State::NEED_UPDATE:
    case State::FAIL_TO_UPDATE:
        postUpdateEvent(EventAssetsManagerEx::EventCode::NEW_VERSION_FOUND);
        break;
    case State::UP_TO_DATE:
        postUpdateEvent(EventAssetsManagerEx::EventCode::ALREADY_UP_TO_DATE);
        break;
    default:
        break;
    }
}

void AssetsManagerEx::update()
{
    if (!_inited || !_localManifest->isLoaded()) {
        postUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_NO_LOCAL_MANIFEST);
        return;
    }
    // Lets the steps run on by themselves: parseVersion and parseManifest look at this flag to
    // decide whether to continue after finding a new version.
    _waitToUpdate = true;
    switch (_updateState) {
    case State::UNCHECKED:
        _updateState = State::PREDOWNLOAD_VERSION;
        downloadVersion();
        break;
    case State::PREDOWNLOAD_VERSION:
        downloadVersion();
        break;
    case State::VERSION_LOADED:
        parseVersion();
        break;
    case State::MANIFEST_LOADED:
        parseManifest();
        break;
    case State::NEED_UPDATE:
    case State::FAIL_TO_UPDATE:
        // A check that ended at the version file has learnt the new version but has no full
        // manifest yet, so there are no assets to compare; the manifest is fetched first and
        // parseManifest then starts the update.
        if (_remoteManifest && _remoteManifest->isLoaded()) {
            startUpdate();
        } else {
            _waitToUpdate = true;
            _updateState = State::PREDOWNLOAD_MANIFEST;
            downloadManifest();
        }
        break;
    case State::PREDOWNLOAD_MANIFEST:
        downloadManifest();
        break;
    case State::UPDATING:
    case State::UP_TO_DATE:
        _waitToUpdate = false;
        break;
    // While the version file or the manifest is being downloaded, setting the flag above is
    // enough; the running download's report carries the update on.
    default:
        break;
    }
}

void AssetsManagerEx::downloadFailedAssets()
{
    // Works on a copy, since _failedUnits changes as the retried files succeed or fail.
    Downloader::DownloadUnits failed = _failedUnits;
    updateAssets(failed);
}

void AssetsManagerEx::updateAssets(const Downloader::DownloadUnits& assets)
{
    if (!_inited) {
        postUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_NO_LOCAL_MANIFEST);
        return;
    }
    // A running batch owns _downloadUnits and the counters, so a second one is refused until it
    // ends. The remote manifest is needed to look up finished assets; after a completed update it
    // is null and this call does nothing.
    if (_updateState == State::UPDATING || !_localManifest || !_localManifest->isLoaded() || !_remoteManifest
        || !_remoteManifest->isLoaded())
        return;
    if (!assets.empty()) {
        // _totalWaitToDownload is not reset: failed files were never taken off it. With 10 files
        // and 2 failures it stands at 2, and the retry of both brings it to 0, which lets the
        // batch end as a success.
        _updateState = State::UPDATING;
        _downloadUnits = assets;
        _downloader->startBatchDownload(_downloadUnits, BATCH_UPDATE_ID);
    } else if (_totalWaitToDownload <= 0) {
        // Serves, for one, a finish that failed only in recording the manifest: no file is left to
        // fetch, so just the closing step is repeated.
        updateSucceed();
    }
}

// ---- the steps ----

void AssetsManagerEx::downloadVersion()
{
    if (_updateState != State::UNCHECKED && _updateState != State::PREDOWNLOAD_VERSION)
        return;
    const std::string& url = _localManifest->getVersionFileUrl();
    if (!url.empty()) {
        _updateState = State::DOWNLOADING_VERSION;
        _downloader->startDownload(url, _cacheVersionPath, VERSION_ID, "", Manifest::MAX_FILE_SIZE);
    } else {
        // Without a version file URL the full manifest serves for the version comparison as well.
        _updateState = State::PREDOWNLOAD_MANIFEST;
        downloadManifest();
    }
}

void AssetsManagerEx::parseVersion()
{
    if (_updateState != State::VERSION_LOADED)
        return;
    _remoteManifest->parseVersionFile(_cacheVersionPath);
    // An unreadable version file is no final answer; the manifest decides instead.
    if (!_remoteManifest->isVersionLoaded()) {
        _updateState = State::PREDOWNLOAD_MANIFEST;
        downloadManifest();
    } else if (_localManifest->sameVersionAs(_remoteManifest)) {
        _updateState = State::UP_TO_DATE;
        postUpdateEvent(EventAssetsManagerEx::EventCode::ALREADY_UP_TO_DATE);
    } else {
        _updateState = State::NEED_UPDATE;
        postUpdateEvent(EventAssetsManagerEx::EventCode::NEW_VERSION_FOUND);
        if (_waitToUpdate) {
            _updateState = State::PREDOWNLOAD_MANIFEST;
            downloadManifest();
        }
    }
}

void AssetsManagerEx::downloadManifest()
{
    if (_updateState != State::PREDOWNLOAD_MANIFEST)
        return;
    const std::string& url = _localManifest->getManifestFileUrl();
    if (!url.empty()) {
        _updateState = State::DOWNLOADING_MANIFEST;
        _downloader->startDownload(url, _tempManifestPath, MANIFEST_ID, "", Manifest::MAX_FILE_SIZE);
    } else {
        postUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_DOWNLOAD_MANIFEST);
        // Back to the start, so that a later checkUpdate goes through the version step again.
        _updateState = State::UNCHECKED;
    }
}

// Compares versions a second time, because this step is also reached when the version file was
// missing or unreadable and nothing has been compared yet.
void AssetsManagerEx::parseManifest()
{
    if (_updateState != State::MANIFEST_LOADED)
        return;
    _remoteManifest->parseFile(_tempManifestPath);
    if (!_remoteManifest->isLoaded()) {
        postUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_PARSE_MANIFEST);
        _updateState = State::UNCHECKED;
    } else if (_localManifest->sameVersionAs(_remoteManifest)) {
        _updateState = State::UP_TO_DATE;
        postUpdateEvent(EventAssetsManagerEx::EventCode::ALREADY_UP_TO_DATE);
    } else {
        _updateState = State::NEED_UPDATE;
        postUpdateEvent(EventAssetsManagerEx::EventCode::NEW_VERSION_FOUND);
        if (_waitToUpdate)
            startUpdate();
    }
}

// Drops the temp name, with a release only if it is an object of its own; a shared one still
// belongs to the local or remote manifest.
void AssetsManagerEx::releaseTempManifest()
{
    if (_tempManifest && _tempManifest != _localManifest && _tempManifest != _remoteManifest)
        _tempManifest->release();
    _tempManifest = nullptr;
}

void AssetsManagerEx::startUpdate()
{
    if (_updateState != State::NEED_UPDATE)
        return;
    _updateState = State::UPDATING;
    // Counters and lists of an earlier attempt must go before new units are counted, or the batch
    // could end with a wrong number of files still awaited.
    _failedUnits.clear();
    _downloadUnits.clear();
    _compressedFiles.clear();
    _downloadedSize.clear();
    _totalToDownload = _totalWaitToDownload = 0;
    _percent = _percentByFile = 0;
    _sizeCollected = 0;
    _totalSize = 0;
    _totalEnabled = false;

    char message[256];
    // Resuming needs the same version on both sides, as the saved states say nothing about another
    // release. The states come from the object parsed at start-up, since the manifest download has
    // meanwhile written to the same temp path.
    if (_tempManifest && _tempManifest->isLoaded() && _tempManifest->sameVersionAs(_remoteManifest)) {
        Downloader::DownloadUnits units;
        _tempManifest->collectUnfinishedUnits(&units);
        _downloadUnits = units;
        // Progress covers the remaining files only: with 3 units left the count starts at 0 of 3,
        // whatever was finished before.
        _totalToDownload = _totalWaitToDownload = (int)units.size();
        _downloader->startBatchDownload(_downloadUnits, BATCH_UPDATE_ID);
        std::snprintf(message, sizeof(message),
                      "Resuming from previous unfinished update, %d files remains to be finished.",
                      _totalToDownload);
        postUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_PROGRESSION, "", message);
    } else {
        releaseTempManifest();
        // From here both names mean one object, so the asset states set during the download land
        // in the remote manifest and are saved when the temp manifest is written out.
        _tempManifest = _remoteManifest;
        auto diff = _localManifest->diffAssets(_remoteManifest);
        if (diff.empty()) {
            // The versions differ but no asset does, so there is nothing to download and only the
            // new manifest needs recording.
            updateSucceed();
        } else {
            const std::string& packageUrl = _remoteManifest->getPackageUrl();
            for (const auto& entry : diff) {
                const Manifest::Asset& asset = entry.second.asset;
                const std::string target = _storagePath + asset.path;
                if (entry.second.type == Manifest::DiffType::DELETED) {
                    // Removed at once, without a download unit, so deletions do not count in the
                    // progress totals.
                    _fileUtils->removeFile(target);
                    continue;
                }
                size_t sep = target.find_last_of('/');
                // The folder part keeps its slash: "data/up/res/a.png" gives "data/up/res/".
                if (sep != std::string::npos)
                    _fileUtils->createDirectory(target.substr(0, sep + 1));
                Downloader::DownloadUnit unit;
                // The two parts are joined as they are, so one of them must bring the slash
                // between them.
                unit.srcUrl = packageUrl + asset.path;
                unit.storagePath = target;
                // The asset key comes back in the downloader's reports and finds the unit and the
                // manifest entry again.
                unit.customId = entry.first;
                unit.resumeDownload = false;
                unit.md5 = asset.md5;
                _downloadUnits.emplace(entry.first, unit);
            }
            // Assets the diff does not list are already in place. Marking them done keeps them
            // apart from those still to fetch when the states are saved for a later resume.
            for (const auto& entry : _remoteManifest->getAssets())
                if (diff.find(entry.first) == diff.end())
                    _tempManifest->setAssetState(entry.first, Manifest::DownloadState::SUCCESSED);
            _totalToDownload = _totalWaitToDownload = (int)_downloadUnits.size();
            _downloader->startBatchDownload(_downloadUnits, BATCH_UPDATE_ID);
            std::snprintf(message, sizeof(message), "Start to update %d files from remote package.",
                          _totalToDownload);
            postUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_PROGRESSION, "", message);
        }
    }
    _waitToUpdate = false;
}

bool AssetsManagerEx::decompressDownloadedZip()
{
    bool allDone = true;
    std::vector<std::pair<std::string, std::string>> files;
    // Taking the list out of the member means an archive is tried once; a later call sees only
    // archives downloaded since.
    files.swap(_compressedFiles);
    for (const auto& file : files) {
        const std::string& path = file.first;
        size_t sep = path.find_last_of("/\\");
        std::string why;
        // Unpacks beside the archive: "data/up/res/pack.zip" goes into "data/up/res/". A path
        // without a separator counts as a failure.
        bool ok = sep != std::string::npos && ArchiveExtractor::extract(path, path.substr(0, sep + 1), &why);
        if (!ok) {
            log("AssetsManagerEx: cannot unpack %s: %s", path.c_str(), why.c_str());
            postUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_DECOMPRESS, "",
                            "Unable to decompress file " + path);
            allDone = false;
            // Downloaded again by the next attempt.
            const std::string& key = file.second;
            if (_tempManifest)
                _tempManifest->setAssetState(key, Manifest::DownloadState::UNSTARTED);
            auto unit = _downloadUnits.find(key);
            if (unit != _downloadUnits.end()) {
                _failedUnits.emplace(key, unit->second);
                // The successful download had already taken this file off the count. Putting it
                // back, along with its entry in _failedUnits, makes downloadFailedAssets fetch it
                // and the retry end at 0.
                ++_totalWaitToDownload;
            }
        }
        // The archive goes whether or not it could be unpacked, since a failed one is downloaded
        // anew.
        _fileUtils->removeFile(path);
    }
    return allDone;
}

// The closing step, reached when no file is awaited any more. The local manifest is replaced only
// after unpacking and recording have both worked, so a failure leaves the old version as the
// current one.
void AssetsManagerEx::updateSucceed()
{
    // The usual finish commits the new manifest first and unpacks last, still
    // finishing when an archive fails; unpacking first lets a failed unpack
    // end as a failed update that can be retried, instead of a release
    // recorded as installed with files missing.
    if (!decompressDownloadedZip()) {
        // Saves the states just changed by the failed unpacking, so that a later run can also
        // resume with these files.
        if (_tempManifest)
            _tempManifest->writeToFile(_tempManifestPath);
        _updateState = State::FAIL_TO_UPDATE;
        postUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_FAILED);
        return;
    }
    // A failed rename would usually pass unnoticed; the manifest is written
    // out instead, and the update fails when even that cannot be done.
    if (!_fileUtils->renameFile(_storagePath, TEMP_MANIFEST_FILENAME, MANIFEST_FILENAME)
        && !(_remoteManifest && _remoteManifest->writeToFile(_cacheManifestPath))) {
        log("AssetsManagerEx: cannot record the new manifest in %s", _cacheManifestPath.c_str());
        _updateState = State::FAIL_TO_UPDATE;
        postUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_FAILED);
        return;
    }
    releaseTempManifest();
    // The remote manifest's reference moves to _localManifest; clearing the old name keeps the
    // destructor from releasing the object twice.
    if (_remoteManifest) {
        _localManifest->release();
        _localManifest = _remoteManifest;
        _remoteManifest = nullptr;
    }
    _localManifest->addSearchPathsInFront();
    _updateState = State::UP_TO_DATE;
    postUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_FINISHED);
}

// ---- the downloader's reports ----

void AssetsManagerEx::handleDownloadError(const Downloader::Error& error)
{
    if (error.customId == VERSION_ID) {
        // No version file is no error: fetch the manifest instead.
        _updateState = State::PREDOWNLOAD_MANIFEST;
        downloadManifest();
    } else if (error.customId == MANIFEST_ID) {
        postUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_DOWNLOAD_MANIFEST, error.customId, error.message,
                        error.curle_code, error.curlm_code);
    } else {
        auto unit = _downloadUnits.find(error.customId);
        if (unit != _downloadUnits.end())
            _failedUnits.emplace(error.customId, unit->second);
        postUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_UPDATING, error.customId, error.message,
                        error.curle_code, error.curlm_code);
    }
}

void AssetsManagerEx::handleDownloadProgress(double total, double downloaded, const std::string& /*url*/,
                                             const std::string& customId)
{
    if (customId == VERSION_ID || customId == MANIFEST_ID) {
        // The share downloaded so far, counting up like the batch's figure; the
        // share still to come would make the progress run backwards.
        if (total > 0)
            _percent = (float)(100.0 * downloaded / total);
        postUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_PROGRESSION, customId);
        return;
    }
    // Adds up the latest byte count of the files seen so far, replacing this file's earlier figure
    // instead of adding to it, because reports give running totals.
    double sum = 0;
    bool found = false;
    for (auto& entry : _downloadedSize) {
        if (entry.first == customId) {
            entry.second = downloaded;
            found = true;
        }
        sum += entry.second;
    }
    if (!found) {
        if (_tempManifest)
            _tempManifest->setAssetState(customId, Manifest::DownloadState::DOWNLOADING);
        _downloadedSize.emplace(customId, downloaded);
        // A file's size becomes known with its first report and is added once. Until as many files
        // have reported as are to be downloaded, _totalSize is too small and a percentage would
        // run ahead, so _totalEnabled holds the events back.
        _totalSize += total;
        ++_sizeCollected;
        if (_sizeCollected == _totalToDownload)
            _totalEnabled = true;
    }
    if (_totalEnabled && _updateState == State::UPDATING && _totalSize > 0) {
        float current = (float)(100.0 * sum / _totalSize);
        // Reports whole percents only: going from 41.2 to 41.9 sends nothing, reaching 42.0 sends
        // an event. Files of 100, 300 and 600 bytes with 250 loaded in all give 25.
        if ((int)current != (int)_percent) {
            _percent = current;
            postUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_PROGRESSION);
        }
    }
}

void AssetsManagerEx::handleDownloadSuccess(const std::string& /*srcUrl*/, const std::string& storagePath,
                                            const std::string& customId)
{
    if (customId == VERSION_ID) {
        _updateState = State::VERSION_LOADED;
        parseVersion();
    } else if (customId == MANIFEST_ID) {
        _updateState = State::MANIFEST_LOADED;
        parseManifest();
    } else if (customId == BATCH_UPDATE_ID) {
        if (_failedUnits.empty() && _totalWaitToDownload <= 0) {
            updateSucceed();
        } else {
            // Archives that did arrive are marked SUCCESSED and would not be fetched again, so
            // they are unpacked even though the batch failed. This comes before the manifest is
            // written, so that one that fails to unpack is saved as UNSTARTED.
            decompressDownloadedZip();
            if (_tempManifest)
                _tempManifest->writeToFile(_tempManifestPath);
            _updateState = State::FAIL_TO_UPDATE;
            postUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_FAILED);
        }
    } else {
        if (_remoteManifest) {
            auto asset = _remoteManifest->getAssets().find(customId);
            if (asset != _remoteManifest->getAssets().end()) {
                if (_tempManifest)
                    _tempManifest->setAssetState(customId, Manifest::DownloadState::SUCCESSED);
                // Only noted here, with its key; unpacking waits for the end of the batch.
                if (asset->second.compressed)
                    _compressedFiles.emplace_back(storagePath, customId);
            }
        }
        if (_downloadUnits.count(customId)) {
            --_totalWaitToDownload;
            // Counts files, not bytes: with 10 in total and 7 still awaited this gives 30.
            if (_totalToDownload > 0)
                _percentByFile = 100.0f * (float)(_totalToDownload - _totalWaitToDownload) / (float)_totalToDownload;
            postUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_PROGRESSION);
        }
        postUpdateEvent(EventAssetsManagerEx::EventCode::ASSET_UPDATED, customId);
        // Clears the mark of an earlier failure once a retry succeeds; otherwise the batch report
        // would find _failedUnits filled and end the update as failed.
        _failedUnits.erase(customId);
    }
}

} // namespace extension
} // namespace cc
