#pragma once
// The simple asset updater: a version file on a server holds the text of the
// current release, one zip package holds its files. When the text differs
// from the installed version (kept in the user settings), the package is
// downloaded into the storage folder on a worker thread, unpacked there
// (every entry checked to stay inside the folder, every CRC checked), the
// new version recorded, and the storage folder put in front of the search
// paths. Results reach the delegate on the main thread.
//
// HTTP error pages are never taken for a version or a package; the version
// text is capped at MAX_VERSION_LENGTH bytes and its check has a total
// time-out, since it blocks the calling thread.

#include "2d/Node.h"
#include "extension/AssetsManagerDelegateProtocol.h"

#include <atomic>
#include <functional>
#include <string>

namespace cc {
namespace extension {

class AssetsManager : public Node {
public:
    enum class ErrorCode {
        CREATE_FILE = 0,
        NETWORK = 1,
        NO_NEW_VERSION = 2,
        UNCOMPRESS = 3,
    };

    static constexpr size_t MAX_VERSION_LENGTH = 1024;
    static constexpr unsigned DEFAULT_VERSION_CHECK_TIMEOUT = 10;

    typedef std::function<void(int)> ErrorCallback;
    typedef std::function<void(int)> ProgressCallback;
    typedef std::function<void()> SuccessCallback;

    AssetsManager(const char* packageUrl = nullptr, const char* versionFileUrl = nullptr,
                  const char* storagePath = nullptr);
    ~AssetsManager() override;

    // An autoreleased manager whose delegate forwards to the callbacks.
    static AssetsManager* create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                 ErrorCallback errorCallback, ProgressCallback progressCallback,
                                 SuccessCallback successCallback);

    // Fetches the version file (blocking) and tells whether it names a
    // version other than the installed one.
    virtual bool checkUpdate();
    // Checks, then downloads and unpacks on a worker thread. The manager is
    // held until the worker's last report.
    virtual void update();

    const char* getPackageUrl() const { return _packageUrl.c_str(); }
    void setPackageUrl(const char* packageUrl) { _packageUrl = packageUrl ? packageUrl : ""; }
    const char* getVersionFileUrl() const { return _versionFileUrl.c_str(); }
    void setVersionFileUrl(const char* versionFileUrl) { _versionFileUrl = versionFileUrl ? versionFileUrl : ""; }
    const char* getStoragePath() const { return _storagePath.c_str(); }
    void setStoragePath(const char* storagePath);

    // The installed version ("" when none); deleteVersion forgets it.
    std::string getVersion();
    void deleteVersion();

    unsigned int getConnectionTimeout() const { return _connectionTimeout; }
    void setConnectionTimeout(unsigned int timeout) { _connectionTimeout = timeout; }
    // Limit of the whole version check, in seconds.
    unsigned int getVersionCheckTimeout() const { return _versionCheckTimeout; }
    void setVersionCheckTimeout(unsigned int timeout) { _versionCheckTimeout = timeout; }

    AssetsManagerDelegateProtocol* getDelegate() const { return _delegate; }
    // A delegate the manager made itself (by create) is deleted when
    // replaced; one given here stays its giver's.
    void setDelegate(AssetsManagerDelegateProtocol* delegate);
    // A delegate kept alive only as the user object (as a script's is) stops
    // being the delegate when the user object is replaced, since replacing
    // it may free the delegate.
    void setUserObject(Ref* userObject) override;

    // The settings keys of this manager's package URL.
    std::string keyOfVersion() const;
    std::string keyOfDownloadedVersion() const;
    std::string packagePath() const { return _storagePath + "engine-update-temp-package.zip"; }

private:
    void downloadAndUncompress(std::string version, std::string downloadedVersion, unsigned run);
    bool downLoad();
    // Unpacks the package file into the storage folder, all or nothing.
    bool unzipPackage(std::string* error);
    void setSearchPath();
    // Queues work for the main thread. From the main thread the manager is
    // held until the work ran; a worker relies on the hold of update().
    void postToMain(const std::function<void(AssetsManager*)>& work, bool onMainThread);
    // The delegate call is skipped when no delegate is set by then. From a
    // worker the error is its last report: the update ends before it.
    void postError(ErrorCode code, bool onMainThread);

    static int assetsManagerProgressFunc(void* userdata, int64_t total, int64_t now, int64_t, int64_t);

    std::string _storagePath;
    std::string _version;
    std::string _packageUrl;
    std::string _versionFileUrl;
    std::string _downloadedVersion;
    unsigned int _connectionTimeout = 0;
    unsigned int _versionCheckTimeout = DEFAULT_VERSION_CHECK_TIMEOUT;
    AssetsManagerDelegateProtocol* _delegate = nullptr;
    bool _isDownloading = false; // main thread only
    // Counts the updates that started a worker (main thread only): a worker's
    // closing job ends the update only if no later one has begun.
    unsigned _run = 0;
    bool _shouldDeleteDelegateWhenExit = false;
};

} // namespace extension
} // namespace cc
