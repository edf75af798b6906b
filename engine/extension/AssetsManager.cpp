#include "extension/AssetsManager.h"

#include "director/Director.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "platform/UserDefault.h"
#include "extension/ArchiveExtractor.h"
#include "network/TransferPolicy.h"
#include "platform/FileUtils.h"

#include <curl/curl.h>

#include <cstdio>
#include <fcntl.h>
#include <new>
#include <thread>
#include <unistd.h>

namespace cc {
namespace extension {

using network::TransferPolicy;

namespace {

const char* const KEY_OF_VERSION = "current-version-code";
const char* const KEY_OF_DOWNLOADED_VERSION = "downloaded-version-code";

// The last percent reported, shared by every manager.
std::atomic<int> s_lastPercent { 0 };

struct VersionSink {
    std::string* text;
};

size_t appendVersion(void* data, size_t size, size_t count, void* userdata)
{
    std::string* text = static_cast<VersionSink*>(userdata)->text;
    size_t n = size * count;
    if (text->size() + n > AssetsManager::MAX_VERSION_LENGTH)
        return 0; // not a version file
    text->append(static_cast<const char*>(data), n);
    return n;
}

struct PackageFile {
    FILE* fp;
    bool failed = false;
};

size_t writePackage(void* data, size_t size, size_t count, void* userdata)
{
    PackageFile* file = static_cast<PackageFile*>(userdata);
    size_t n = size * count;
    if (fwrite(data, 1, n, file->fp) != n) {
        file->failed = true;
        return 0;
    }
    return n;
}

// A manager created by create() forwards to three functions.
class DelegateProtocolImpl : public AssetsManagerDelegateProtocol {
public:
    DelegateProtocolImpl(AssetsManager::ErrorCallback onError, AssetsManager::ProgressCallback onProgress,
                         AssetsManager::SuccessCallback onSuccess)
        : _onError(std::move(onError))
        , _onProgress(std::move(onProgress))
        , _onSuccess(std::move(onSuccess))
    {
    }
    void onError(int errorCode) override
    {
        if (_onError)
            _onError(errorCode);
    }
    void onProgress(int percent) override
    {
        if (_onProgress)
            _onProgress(percent);
    }
    void onSuccess() override
    {
        if (_onSuccess)
            _onSuccess();
    }

private:
    AssetsManager::ErrorCallback _onError;
    AssetsManager::ProgressCallback _onProgress;
    AssetsManager::SuccessCallback _onSuccess;
};

// This platform's standard string hash: stable from run to run, though other
// platforms' libraries hash the same URL to other numbers.
std::string keyWithHash(const char* prefix, const std::string& url)
{
    char key[128];
    std::snprintf(key, sizeof(key), "%s%zd", prefix, (ssize_t)std::hash<std::string>()(url));
    return key;
}

} // namespace

AssetsManager::AssetsManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath)
    : _packageUrl(packageUrl ? packageUrl : "")
    , _versionFileUrl(versionFileUrl ? versionFileUrl : "")
{
    setStoragePath(storagePath);
    TransferPolicy::globalInit();
}

AssetsManager::~AssetsManager()
{
    if (_shouldDeleteDelegateWhenExit)
        delete _delegate;
}

void AssetsManager::setDelegate(AssetsManagerDelegateProtocol* delegate)
{
    if (delegate == _delegate)
        return;
    if (_shouldDeleteDelegateWhenExit) {
        delete _delegate;
        _shouldDeleteDelegateWhenExit = false;
    }
    _delegate = delegate;
}

void AssetsManager::setUserObject(Ref* userObject)
{
    Ref* current = getUserObject();
    if (current && current != userObject && _delegate && dynamic_cast<Ref*>(_delegate) == current)
        setDelegate(nullptr);
    Node::setUserObject(userObject);
}

AssetsManager* AssetsManager::create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                     ErrorCallback errorCallback, ProgressCallback progressCallback,
                                     SuccessCallback successCallback)
{
    auto* manager = new (std::nothrow) AssetsManager(packageUrl, versionFileUrl, storagePath);
    if (!manager)
        return nullptr;
    manager->setDelegate(new DelegateProtocolImpl(errorCallback, progressCallback, successCallback));
    manager->_shouldDeleteDelegateWhenExit = true;
    manager->autorelease();
    return manager;
}

void AssetsManager::setStoragePath(const char* storagePath)
{
    _storagePath = storagePath ? storagePath : "";
    if (!_storagePath.empty() && _storagePath.back() != '/')
        _storagePath += '/';
}

std::string AssetsManager::keyOfVersion() const
{
    return keyWithHash(KEY_OF_VERSION, _packageUrl);
}

std::string AssetsManager::keyOfDownloadedVersion() const
{
    return keyWithHash(KEY_OF_DOWNLOADED_VERSION, _packageUrl);
}

std::string AssetsManager::getVersion()
{
    return UserDefault::getInstance()->getStringForKey(keyOfVersion().c_str());
}

void AssetsManager::deleteVersion()
{
    UserDefault::getInstance()->setStringForKey(keyOfVersion().c_str(), "");
}

void AssetsManager::postToMain(const std::function<void(AssetsManager*)>& work, bool onMainThread)
{
    if (onMainThread)
        retain();
    Director::getInstance()->getScheduler()->performFunctionInMainThread([this, work, onMainThread]() {
        work(this);
        if (onMainThread)
            release();
    });
}

void AssetsManager::postError(ErrorCode code, bool onMainThread)
{
    // A worker's last report ends the update before the delegate hears it,
    // so that the delegate, or whatever runs after it, may start the next one.
    const bool last = !onMainThread;
    postToMain(
        [code, last](AssetsManager* self) {
            if (last)
                self->_isDownloading = false;
            if (self->_delegate)
                self->_delegate->onError((int)code);
        },
        onMainThread);
}

void AssetsManager::setSearchPath()
{
    FileUtils* files = FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    paths.insert(paths.begin(), _storagePath);
    files->setSearchPaths(paths);
}

bool AssetsManager::checkUpdate()
{
    if (_versionFileUrl.empty())
        return false;
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    _version.clear();
    VersionSink sink { &_version };
    // The usual check trusts any certificate and takes an error page as the
    // version text; here certificates are verified, HTTP errors fail and the
    // whole check has a time limit, so an impostor or a broken server cannot
    // install a release or block the caller for good.
    bool ok = TransferPolicy::apply(curl, true)
        && curl_easy_setopt(curl, CURLOPT_URL, _versionFileUrl.c_str()) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendVersion) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_TIMEOUT, (long)_versionCheckTimeout) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 5L) == CURLE_OK
        && (_connectionTimeout == 0
            || curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, (long)_connectionTimeout) == CURLE_OK);
    CURLcode res = ok ? curl_easy_perform(curl) : CURLE_FAILED_INIT;
    curl_easy_cleanup(curl);
    if (res != CURLE_OK) {
        log("AssetsManager: cannot read the version file %s: %s", _versionFileUrl.c_str(), curl_easy_strerror(res));
        _version.clear();
        postError(ErrorCode::NETWORK, true);
        return false;
    }
    if (getVersion() == _version) {
        postError(ErrorCode::NO_NEW_VERSION, true);
        setSearchPath();
        return false;
    }
    return true;
}

void AssetsManager::update()
{
    if (_isDownloading)
        return;
    _isDownloading = true;
    if (_versionFileUrl.empty() || _packageUrl.empty() || _packageUrl.find(".zip") == std::string::npos) {
        _isDownloading = false;
        return;
    }
    if (!checkUpdate()) {
        _isDownloading = false;
        return;
    }
    _downloadedVersion = UserDefault::getInstance()->getStringForKey(keyOfDownloadedVersion().c_str());
    // Held until the worker's last report has run on the main thread.
    retain();
    std::string version = _version;
    std::string downloaded = _downloadedVersion;
    const unsigned run = ++_run;
    std::thread([this, version, downloaded, run]() { downloadAndUncompress(version, downloaded, run); }).detach();
}

// Every way through posts one last report (an error, or success), which
// ends the update on the main thread before the delegate hears it; the
// closing job after it only lets the manager go.
void AssetsManager::downloadAndUncompress(std::string version, std::string downloadedVersion, unsigned run)
{
    const std::string keyVersion = keyOfVersion();
    const std::string keyDownloaded = keyOfDownloadedVersion();
    do {
        if (downloadedVersion != version) {
            if (!downLoad())
                break;
            postToMain(
                [keyDownloaded, version](AssetsManager*) {
                    UserDefault::getInstance()->setStringForKey(keyDownloaded.c_str(), version);
                    UserDefault::getInstance()->flush();
                },
                false);
        }
        std::string why;
        if (!unzipPackage(&why)) {
            log("AssetsManager: cannot unpack %s: %s", packagePath().c_str(), why.c_str());
            postToMain(
                [keyDownloaded](AssetsManager* self) {
                    UserDefault::getInstance()->setStringForKey(keyDownloaded.c_str(), "");
                    UserDefault::getInstance()->flush();
                    self->_isDownloading = false;
                    if (self->_delegate)
                        self->_delegate->onError((int)ErrorCode::UNCOMPRESS);
                },
                false);
            break;
        }
        postToMain(
            [keyVersion, keyDownloaded, version](AssetsManager* self) {
                UserDefault::getInstance()->setStringForKey(keyVersion.c_str(), version);
                UserDefault::getInstance()->setStringForKey(keyDownloaded.c_str(), "");
                UserDefault::getInstance()->flush();
                self->setSearchPath();
                FileUtils::getInstance()->removeFile(self->packagePath());
                self->_isDownloading = false;
                if (self->_delegate)
                    self->_delegate->onSuccess();
            },
            false);
    } while (false);
    postToMain(
        [run](AssetsManager* self) {
            if (self->_run == run)
                self->_isDownloading = false;
            self->release();
        },
        false);
}

int AssetsManager::assetsManagerProgressFunc(void* userdata, int64_t total, int64_t now, int64_t, int64_t)
{
    // A total of 0 is not known yet: nothing to report.
    if (total <= 0)
        return 0;
    int percent = (int)((double)now / (double)total * 100);
    if (percent != s_lastPercent.exchange(percent)) {
        static_cast<AssetsManager*>(userdata)->postToMain(
            [](AssetsManager* self) {
                if (self->_delegate)
                    self->_delegate->onProgress(s_lastPercent.load());
            },
            false);
    }
    return 0;
}

bool AssetsManager::unzipPackage(std::string* error)
{
    return ArchiveExtractor::extract(packagePath(), _storagePath, error);
}

bool AssetsManager::downLoad()
{
    // The last percent usually starts at 0 once per process; it restarts with
    // each download so that one starting after another ended at 100 still
    // reports its own progress from the start.
    s_lastPercent = -1;
    if (!ArchiveExtractor::makeDirectories(_storagePath)) {
        postError(ErrorCode::CREATE_FILE, false);
        return false;
    }
    // The package is usually written in place; it goes to a side file and is
    // renamed when complete, so an interrupted download never passes for a
    // downloaded package.
    const std::string temp = packagePath() + ".temp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FILE* fp = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!fp) {
        if (fd >= 0)
            ::close(fd);
        postError(ErrorCode::CREATE_FILE, false);
        return false;
    }
    PackageFile file { fp };
    CURL* curl = curl_easy_init();
    bool ok = curl && TransferPolicy::apply(curl, true)
        && curl_easy_setopt(curl, CURLOPT_URL, _packageUrl.c_str()) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writePackage) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &file) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, assetsManagerProgressFunc) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 5L) == CURLE_OK
        && (_connectionTimeout == 0
            || curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, (long)_connectionTimeout) == CURLE_OK);
    CURLcode res = ok ? curl_easy_perform(curl) : CURLE_FAILED_INIT;
    if (curl)
        curl_easy_cleanup(curl);
    bool closed = fclose(fp) == 0;
    if (res != CURLE_OK || file.failed || !closed) {
        ::unlink(temp.c_str());
        log("AssetsManager: cannot download %s: %s", _packageUrl.c_str(), curl_easy_strerror(res));
        // A disk that fills up would usually count as a network failure; it is
        // reported as a package file that cannot be written.
        postError(file.failed || !closed ? ErrorCode::CREATE_FILE : ErrorCode::NETWORK, false);
        return false;
    }
    if (::rename(temp.c_str(), packagePath().c_str()) != 0) {
        ::unlink(temp.c_str());
        postError(ErrorCode::CREATE_FILE, false);
        return false;
    }
    return true;
}

} // namespace extension
} // namespace cc
