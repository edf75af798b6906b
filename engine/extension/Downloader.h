#pragma once
// Downloads files over libcurl into storage paths: one file per detached
// thread, or a batch on one thread through libcurl's multi interface, 20
// transfers at a time. Bytes go to the target's name + ".temp", which takes
// the target's name only once the transfer completed, its size or checksum
// checked and every write succeeded. A batch resumes partly downloaded
// ".temp" files when the server serves byte ranges.
//
// Errors, progress and successes reach the three callbacks on the main
// thread. Reports hold only a weak reference: those still queued when the
// downloader is gone are dropped. Worker threads keep the downloader alive
// while they run.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace cc {

class FileUtils;
class Scheduler;

namespace extension {

class Downloader : public std::enable_shared_from_this<Downloader> {
public:
    enum class ErrorCode {
        CREATE_FILE = 0,
        NETWORK = 1,
        CURL_MULTI_ERROR = 5,
        CURL_EASY_ERROR = 6,
        INVALID_URL = 7,
        // The file's MD5 differs from the one expected.
        CHECKSUM_MISMATCH = 8,
        // Writing, closing or renaming the file failed.
        WRITE_FILE = 9,
    };

    struct Error {
        ErrorCode code = ErrorCode::NETWORK;
        int curlm_code = 0;
        int curle_code = 0;
        std::string message;
        std::string customId;
        std::string url;
    };

    struct DownloadUnit {
        std::string srcUrl;
        std::string storagePath; // full path of the target
        std::string customId;
        bool resumeDownload = false;
        // 32 hex digits: the file must have that MD5; any other text: no check.
        std::string md5;
    };
    typedef std::unordered_map<std::string, DownloadUnit> DownloadUnits;

    typedef std::function<void(const Error&)> ErrorCallback;
    typedef std::function<void(double totalToDownload, double nowDownloaded, const std::string& url,
                               const std::string& customId)>
        ProgressCallback;
    typedef std::function<void(const std::string& srcUrl, const std::string& storagePath,
                               const std::string& customId)>
        SuccessCallback;

    static constexpr int DEFAULT_CONNECTION_TIMEOUT = 5;
    static constexpr size_t GROUP_SIZE = 20;

    Downloader();
    ~Downloader();

    // Seconds; negative values are ignored, 0 leaves libcurl's default.
    void setConnectionTimeout(int timeout);
    int getConnectionTimeout() const { return _connectionTimeout; }

    void setErrorCallback(const ErrorCallback& callback) { _onError = callback; }
    void setProgressCallback(const ProgressCallback& callback) { _onProgress = callback; }
    void setSuccessCallback(const SuccessCallback& callback) { _onSuccess = callback; }

    // One file on a thread of its own. maxSize > 0 fails a larger file.
    // No redirects are followed.
    void startDownload(const std::string& srcUrl, const std::string& storagePath,
                       const std::string& customId, const std::string& md5 = "", int64_t maxSize = 0);
    // Every unit on one thread; the batch always ends with the success
    // callback ("", "", batchId), whatever failed.
    void startBatchDownload(const DownloadUnits& units, const std::string& batchId);

    // True for 32 hexadecimal digits.
    static bool isChecksumText(const std::string& md5);
    // The file's MD5 in lower-case hex, "" when it cannot be read.
    static std::string fileMd5(const std::string& path);

private:
    struct Transfer;
    void download(std::shared_ptr<Transfer> transfer, int64_t maxSize);
    void batchDownloadSync(const DownloadUnits& units, const std::string& batchId);
    void groupBatchDownload(const std::vector<const DownloadUnit*>& group, bool resumeSupported);
    bool prepareDownload(Transfer& t, const std::string& srcUrl, const std::string& storagePath,
                    const std::string& customId, bool append);
    // Closes, verifies and renames a finished transfer; reports failures.
    bool finishFile(Transfer& t);

    void notifyError(ErrorCode code, const std::string& message, const std::string& customId,
                     int curle = 0, int curlm = 0);
    void notifyProgress(double total, double now, const std::string& url, const std::string& customId);
    void notifySuccess(const std::string& url, const std::string& path, const std::string& customId);
    void post(std::function<void(Downloader&)> report);

    static int downloadProgressFunc(void* userdata, int64_t total, int64_t now, int64_t, int64_t);
    static size_t writeFunc(void* data, size_t size, size_t count, void* userdata);

    int _connectionTimeout = DEFAULT_CONNECTION_TIMEOUT;
    ErrorCallback _onError;
    ProgressCallback _onProgress;
    SuccessCallback _onSuccess;
    FileUtils* _fileUtils;
    Scheduler* _scheduler; // the main thread's, taken at construction
};

} // namespace extension
} // namespace cc
