/*
 * Fetches remote files with libcurl on worker threads and hands the outcome back to the main
 * thread as queued callbacks. A single download and a batch go through the same stages:
 * prepareDownload opens the ".temp" file, configure sets up the curl handle, writeFunc fills the
 * file while libcurl runs, and finishFile checks, renames or discards the result. One Transfer
 * carries the file, handle and counters of a download through these stages. The single path drops
 * a partial file after a failure, whereas a batch may keep it so that a later batch can append to
 * it.
 */
#include "extension/Downloader.h"

#include "director/Director.h"
#include "base/Scheduler.h"
#include "network/TransferPolicy.h"
#include "platform/FileUtils.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace cc {
namespace extension {

using network::TransferPolicy;

// One file being downloaded.
struct Downloader::Transfer {
    // Weak, so that a transfer does not itself prolong the downloader's life; downloadProgressFunc
    // locks it before reporting.
    std::weak_ptr<Downloader> downloader;
    std::string url;
    std::string customId;
    std::string path; // folder of the target, with its separator
    std::string name; // file name of the target
    std::string md5;
    FILE* fp = nullptr;
    CURL* curl = nullptr;
    double downloaded = 0;
    double totalToDownload = 0;
    // Largest accepted size in bytes; 0 means no limit, which is what batch transfers keep.
    int64_t maxSize = 0;
    // Bytes stored by this transfer; those a resumed file already had are not counted.
    int64_t written = 0;
    bool writeFailed = false;
    // Set when maxSize stops the transfer, so that the error message can name the limit instead of
    // libcurl's general text.
    bool tooLarge = false;
    bool resumed = false;
    CURLcode result = CURLE_OK;
    long status = 0; // the final HTTP status

    std::string target() const { return path + name; }
    std::string tempPath() const { return path + name + ".temp"; }
    // Covers the early exits, such as a handle that could not be configured. Code that closes the
    // file or the handle itself sets the pointer to null, so that nothing is released twice.
    ~Transfer()
    {
        if (fp)
            fclose(fp);
        if (curl)
            curl_easy_cleanup(curl);
    }
};

Downloader::Downloader()
    : _fileUtils(FileUtils::getInstance())
    , _scheduler(Director::getInstance()->getScheduler())
{
    TransferPolicy::globalInit();
}

Downloader::~Downloader() = default;

void Downloader::setConnectionTimeout(int timeout)
{
    if (timeout >= 0)
        _connectionTimeout = timeout;
}

bool Downloader::isChecksumText(const std::string& md5)
{
    return md5.size() == 32 && md5.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Hashes the file in pieces of 64 KB, so memory use does not depend on its size. An empty file is
// valid input and gives the MD5 of zero bytes.
std::string Downloader::fileMd5(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return "";
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1;
    unsigned char buf[65536];
    size_t n;
    while (ok && (n = fread(buf, 1, sizeof(buf), f)) > 0)
        ok = EVP_DigestUpdate(ctx, buf, n) == 1;
    // fread returns 0 both at the end of the file and on a read error; without this test a
    // half-read file would yield a digest.
    ok = ok && !ferror(f);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &len) == 1;
    EVP_MD_CTX_free(ctx);
    fclose(f);
    if (!ok)
        return "";
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        // High four bits first: the byte 0x3f becomes "3f", and the 16 bytes of an MD5 become 32
        // characters.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// ---- reports, always through the main thread's queue ----

void Downloader::post(std::function<void(Downloader&)> report)
{
    // Empty unless a shared_ptr owns the downloader, in which case the report would be dropped.
    // The callbacks are looked up only when the report runs, so one replaced in the meantime
    // receives it.
    std::weak_ptr<Downloader> weak = weak_from_this();
    _scheduler->performFunctionInMainThread([weak, report]() {
        if (auto self = weak.lock())
            report(*self);
    });
}

void Downloader::notifyError(ErrorCode code, const std::string& message, const std::string& customId, int curle,
                             int curlm)
{
    Error error;
    error.code = code;
    error.message = message;
    error.customId = customId;
    error.curle_code = curle;
    error.curlm_code = curlm;
    post([error](Downloader& d) {
        if (d._onError)
            d._onError(error);
    });
}

void Downloader::notifyProgress(double total, double now, const std::string& url, const std::string& customId)
{
    post([=](Downloader& d) {
        if (d._onProgress)
            d._onProgress(total, now, url, customId);
    });
}

void Downloader::notifySuccess(const std::string& url, const std::string& path, const std::string& customId)
{
    post([=](Downloader& d) {
        if (d._onSuccess)
            d._onSuccess(url, path, customId);
    });
}

// ---- libcurl callbacks ----

size_t Downloader::writeFunc(void* data, size_t size, size_t count, void* userdata)
{
    Transfer* t = static_cast<Transfer*>(userdata);
    size_t n = size * count;
    // Tested before writing, so the limit is not overstepped on disk: with a maxSize of 1000 and
    // 900 bytes written, a piece of 100 is taken and one of 200 is refused. Returning 0 for a
    // non-empty piece makes libcurl abort with a write error.
    if (t->maxSize > 0 && t->written + (int64_t)n > t->maxSize) {
        t->tooLarge = true;
        return 0;
    }
    size_t done = fwrite(data, 1, n, t->fp);
    if (done != n) {
        // Tells a disk failure from a refusal by size, since libcurl returns the same code for
        // both.
        t->writeFailed = true;
        return 0;
    }
    t->written += (int64_t)n;
    return n;
}

int Downloader::downloadProgressFunc(void* userdata, int64_t total, int64_t now, int64_t, int64_t)
{
    Transfer* t = static_cast<Transfer*>(userdata);
    // The total is 0 while the size is unknown, so the first non-zero value is kept for the final
    // progress report.
    if (t->totalToDownload == 0)
        t->totalToDownload = (double)total;
    // libcurl calls this repeatedly even when nothing has arrived; only a changed count is worth a
    // report on the main thread.
    if ((double)now != t->downloaded) {
        t->downloaded = (double)now;
        if (auto d = t->downloader.lock())
            d->notifyProgress((double)total, (double)now, t->url, t->customId);
    }
    return 0;
}

// ---- preparing a target ----

bool Downloader::prepareDownload(Transfer& t, const std::string& srcUrl, const std::string& storagePath,
                            const std::string& customId, bool append)
{
    t.downloader = weak_from_this();
    t.url = srcUrl;
    t.customId = customId;
    // Splits after the last separator of either kind: "/data/a/b.zip" gives the path "/data/a/"
    // and the name "b.zip". When this method returns false the error is already reported, and the
    // caller has only to drop the transfer.
    size_t sep = storagePath.find_last_of("/\\");
    if (sep == std::string::npos) {
        notifyError(ErrorCode::INVALID_URL, "Invalid url or filename not exist error: " + srcUrl, customId);
        return false;
    }
    t.name = storagePath.substr(sep + 1);
    t.path = storagePath.substr(0, sep + 1);
    if (t.name.empty()) {
        notifyError(ErrorCode::INVALID_URL, "Invalid url or filename not exist error: " + srcUrl, customId);
        return false;
    }
    // Appending needs an existing ".temp" file. Otherwise "wb" creates or empties it, so old bytes
    // cannot precede a download that starts from the beginning.
    t.resumed = append && _fileUtils->isFileExist(t.tempPath());
    t.fp = fopen(t.tempPath().c_str(), t.resumed ? "ab" : "wb");
    if (!t.fp) {
        char message[1024];
        std::snprintf(message, sizeof(message), "Can not create file %s: errno %d", t.tempPath().c_str(), errno);
        notifyError(ErrorCode::CREATE_FILE, message, customId);
        return false;
    }
    return true;
}

// The callbacks receive the Transfer as a raw pointer, so it must stay at the same address until
// the transfer ends. The chain stops at the first option that is refused, and after a false result
// the handle must not be run. FAILONERROR makes a status of 400 or above a failure instead of
// storing the error page as the file, and the two low-speed options give up after 5 seconds below
// 1 byte per second.
static bool configure(CURL* curl, void* transfer, const std::string& url, int connectTimeout, bool follow,
                      size_t (*writeFunc)(void*, size_t, size_t, void*),
                      int (*downloadProgressFunc)(void*, int64_t, int64_t, int64_t, int64_t))
{
    bool ok = TransferPolicy::apply(curl, follow)
        && curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeFunc) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, downloadProgressFunc) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_XFERINFODATA, transfer) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 5L) == CURLE_OK;
    if (ok && connectTimeout > 0)
        ok = curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, (long)connectTimeout) == CURLE_OK;
    // At most two hops are followed; a third redirect fails the transfer.
    if (ok && follow)
        ok = curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 2L) == CURLE_OK;
    return ok;
}

// Checks in a fixed order: status, closing, write errors, checksum, and only then the rename, so a
// file that fails does not replace the target. Success is not reported here but left to the
// caller.
bool Downloader::finishFile(Transfer& t)
{
    if (t.result == CURLE_OK && (t.status < 200 || t.status > 299))
        t.result = CURLE_HTTP_RETURNED_ERROR; // a redirect not followed is no file
    // Closing flushes the buffered bytes, so a full disk may show only now. It also has to come
    // before the checksum, which reads the file again by its name.
    int closed = t.fp ? fclose(t.fp) : 0;
    t.fp = nullptr;
    const std::string temp = t.tempPath();
    if (t.result != CURLE_OK || closed != 0 || t.writeFailed) {
        // After a write failure the content is in doubt and the file goes. After a network failure
        // the bytes received are kept for a later resume, except in the case handled below.
        if (t.writeFailed || closed != 0) {
            _fileUtils->removeFile(temp);
            notifyError(ErrorCode::WRITE_FILE, "Can not write file " + temp, t.customId, (int)t.result);
        } else {
            // A file resumed against a server that cannot continue it, or
            // one that is already whole, starts again next time.
            if (t.resumed && (t.result == CURLE_RANGE_ERROR || t.result == CURLE_HTTP_RETURNED_ERROR))
                _fileUtils->removeFile(temp);
            std::string message = t.tooLarge ? std::string("File exceeds its size limit")
                                             : std::string(curl_easy_strerror(t.result));
            notifyError(ErrorCode::NETWORK, "Unable to download file: [curl error]" + message, t.customId,
                        (int)t.result);
        }
        return false;
    }
    if (isChecksumText(t.md5)) {
        std::string actual = fileMd5(temp);
        std::string expected = t.md5;
        for (char& c : expected)
            c = (char)tolower((unsigned char)c);
        // fileMd5 gives lower-case digits, hence the conversion above, and "" for an unreadable
        // file, which therefore counts as a mismatch too. The file is removed because a later
        // batch would otherwise append to wrong bytes.
        if (actual != expected) {
            _fileUtils->removeFile(temp);
            notifyError(ErrorCode::CHECKSUM_MISMATCH,
                        "Downloaded file does not match its checksum: " + t.target(), t.customId);
            return false;
        }
    }
    if (!_fileUtils->renameFile(t.path, t.name + ".temp", t.name)) {
        notifyError(ErrorCode::WRITE_FILE, "Can not rename " + temp + " to " + t.name, t.customId);
        return false;
    }
    return true;
}

// ---- single files ----

void Downloader::startDownload(const std::string& srcUrl, const std::string& storagePath,
                               const std::string& customId, const std::string& md5, int64_t maxSize)
{
    // The file is opened on the calling thread, so a bad path or a file that cannot be created is
    // reported without starting a thread.
    auto transfer = std::make_shared<Transfer>();
    if (!prepareDownload(*transfer, srcUrl, storagePath, customId, false))
        return;
    transfer->md5 = md5;
    // Throws std::bad_weak_ptr when no shared_ptr owns the downloader.
    std::shared_ptr<Downloader> self = shared_from_this();
    std::thread([self, transfer, maxSize]() { self->download(transfer, maxSize); }).detach();
}

void Downloader::download(std::shared_ptr<Transfer> transfer, int64_t maxSize)
{
    Transfer& t = *transfer;
    t.maxSize = maxSize;
    t.curl = curl_easy_init();
    if (!t.curl) {
        fclose(t.fp);
        t.fp = nullptr;
        _fileUtils->removeFile(t.tempPath());
        notifyError(ErrorCode::CURL_EASY_ERROR, "Can not init curl with curl_easy_init", t.customId);
        return;
    }
    // libcurl gets the limit as well, so it can refuse a file by its announced size before the
    // body arrives; writeFunc catches sizes not known in advance.
    if (!configure(t.curl, &t, t.url, _connectionTimeout, false, writeFunc, downloadProgressFunc)
        || (maxSize > 0 && curl_easy_setopt(t.curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)maxSize) != CURLE_OK)) {
        t.result = CURLE_FAILED_INIT;
    } else {
        t.result = curl_easy_perform(t.curl);
    }
    // Has to be read before the cleanup frees the handle; it stays 0 when no response arrived.
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
    curl_easy_cleanup(t.curl);
    t.curl = nullptr;
    if (t.result == CURLE_FILESIZE_EXCEEDED)
        t.tooLarge = true;
    if (t.result == CURLE_OK && (t.status < 200 || t.status > 299))
        t.result = CURLE_HTTP_RETURNED_ERROR; // a redirect not followed is no file
    // A write failure is left to finishFile, which reports it as WRITE_FILE.
    if (t.result != CURLE_OK && !t.writeFailed) {
        // A failed single download leaves nothing behind.
        fclose(t.fp);
        t.fp = nullptr;
        _fileUtils->removeFile(t.tempPath());
        std::string message = t.tooLarge ? std::string("File exceeds its size limit")
                                         : std::string(curl_easy_strerror(t.result));
        notifyError(ErrorCode::CURL_EASY_ERROR, "Unable to download file: [curl error]" + message, t.customId,
                    (int)t.result);
        return;
    }
    if (finishFile(t))
        notifySuccess(t.url, t.target(), t.customId);
}

// ---- batches ----

void Downloader::startBatchDownload(const DownloadUnits& units, const std::string& batchId)
{
    // The thread works on its own copy of units, so the caller may change its map at once and the
    // pointers collected into groups stay valid.
    std::shared_ptr<Downloader> self = shared_from_this();
    std::thread([self, units, batchId]() { self->batchDownloadSync(units, batchId); }).detach();
}

static size_t discardBody(void*, size_t size, size_t count, void*)
{
    return size * count;
}

void Downloader::batchDownloadSync(const DownloadUnits& units, const std::string& batchId)
{
    if (!units.empty()) {
        // Byte ranges: ask the first unit's server for a range of its file
        // (a request for the whole range, where a header-only request from
        // offset 0 is the usual probe; both answer 206 when ranges work).
        bool resumeSupported = false;
        // A probe that fails at any step leaves resumeSupported false, and the whole batch then
        // downloads from the beginning. Only the status 206 turns resuming on.
        if (CURL* probe = curl_easy_init()) {
            long code = 0;
            if (TransferPolicy::apply(probe, true)
                && curl_easy_setopt(probe, CURLOPT_URL, units.begin()->second.srcUrl.c_str()) == CURLE_OK
                && curl_easy_setopt(probe, CURLOPT_NOBODY, 1L) == CURLE_OK
                && curl_easy_setopt(probe, CURLOPT_RANGE, "0-") == CURLE_OK
                && curl_easy_setopt(probe, CURLOPT_WRITEFUNCTION, discardBody) == CURLE_OK
                && (_connectionTimeout <= 0
                    || curl_easy_setopt(probe, CURLOPT_CONNECTTIMEOUT, (long)_connectionTimeout) == CURLE_OK)
                && curl_easy_setopt(probe, CURLOPT_TIMEOUT, 30L) == CURLE_OK
                && curl_easy_perform(probe) == CURLE_OK
                && curl_easy_getinfo(probe, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK)
                resumeSupported = code == 206;
            curl_easy_cleanup(probe);
        }
        std::vector<const DownloadUnit*> group;
        for (const auto& entry : units) {
            group.push_back(&entry.second);
            // Groups run one after another: 45 units give groups of 20, 20 and 5, the last one
            // started after the loop.
            if (group.size() == GROUP_SIZE) {
                groupBatchDownload(group, resumeSupported);
                group.clear();
            }
        }
        if (!group.empty())
            groupBatchDownload(group, resumeSupported);
    }
    // Queued after the reports of the groups, and for an empty batch too, so batchId can serve as
    // the end mark.
    notifySuccess("", "", batchId);
}

// Runs one group to its end on the calling thread and then finishes its files. A unit that fails
// while being set up is reported and skipped without stopping the others.
void Downloader::groupBatchDownload(const std::vector<const DownloadUnit*>& group, bool resumeSupported)
{
    CURLM* multi = curl_multi_init();
    if (!multi) {
        for (const DownloadUnit* unit : group)
            notifyError(ErrorCode::CURL_MULTI_ERROR, "Unable to continue the download process: [curl error]",
                        unit->customId);
        return;
    }
    // Held by pointer because libcurl keeps the address of each Transfer, which must not change
    // when the vector grows.
    std::vector<std::unique_ptr<Transfer>> transfers;
    for (const DownloadUnit* unit : group) {
        std::unique_ptr<Transfer> t(new Transfer());
        const bool resume = resumeSupported && unit->resumeDownload;
        if (!prepareDownload(*t, unit->srcUrl, unit->storagePath, unit->customId, resume))
            continue;
        t->md5 = unit->md5;
        t->curl = curl_easy_init();
        if (!t->curl) {
            notifyError(ErrorCode::CURL_EASY_ERROR, "Can not init curl with curl_easy_init", unit->customId);
            continue;
        }
        bool ok = configure(t->curl, t.get(), t->url, _connectionTimeout, true, writeFunc, downloadProgressFunc);
        if (ok && t->resumed) {
            // Continues behind the bytes already on disk: with 3000 bytes present, the request
            // starts at offset 3000. An empty ".temp" file needs no offset.
            int64_t size = _fileUtils->getFileSize(t->tempPath());
            if (size > 0)
                ok = curl_easy_setopt(t->curl, CURLOPT_RESUME_FROM_LARGE, (curl_off_t)size) == CURLE_OK;
        }
        // A handle that could not be configured takes the same error path as one that libcurl
        // refuses. Skipping the unit destroys its Transfer, which closes the file and the handle.
        CURLMcode added = ok ? curl_multi_add_handle(multi, t->curl) : CURLM_BAD_EASY_HANDLE;
        if (added != CURLM_OK) {
            notifyError(ErrorCode::CURL_MULTI_ERROR,
                        "Unable to add curl handler for " + unit->customId + ": [curl error]"
                            + curl_multi_strerror(added),
                        unit->customId, 0, (int)added);
            continue;
        }
        transfers.push_back(std::move(t));
    }

    int running = 0;
    CURLMcode mc = curl_multi_perform(multi, &running);
    while (mc == CURLM_OK && running > 0) {
        // Sleeps until a socket is ready or one second has passed, instead of spinning.
        mc = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        if (mc == CURLM_OK)
            mc = curl_multi_perform(multi, &running);
    }
    // This failure belongs to no single unit, so its customId is empty. The transfers are still
    // finished one by one below.
    if (mc != CURLM_OK) {
        notifyError(ErrorCode::CURL_MULTI_ERROR,
                    std::string("Unable to continue the download process: [curl error]") + curl_multi_strerror(mc),
                    "", 0, (int)mc);
    }
    // A batch file is usually judged by its byte counts (a size that stayed
    // unknown failing as "Unable to download file"), reported done at its last
    // byte and renamed when the group ends; here libcurl's own result decides,
    // so an empty file is a file, and each success comes after the rename and
    // names a file that is there. One that never reported failed.
    for (auto& t : transfers)
        t->result = CURLE_PARTIAL_FILE;
    int left = 0;
    // Results are copied out now, because a message does not survive the removal or cleanup of its
    // handle.
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        for (auto& t : transfers)
            if (t->curl == msg->easy_handle)
                t->result = msg->data.result;
    }
    // The order matters to libcurl: read the status, detach the handle, clean it up, and clean up
    // the multi handle last.
    for (auto& t : transfers) {
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &t->status);
        curl_multi_remove_handle(multi, t->curl);
        curl_easy_cleanup(t->curl);
        t->curl = nullptr;
    }
    curl_multi_cleanup(multi);

    // Hashing and renaming wait until the whole group has ended, so they cannot stall transfers
    // that are still running.
    for (auto& t : transfers) {
        if (finishFile(*t)) {
            // Puts a final count before the success, also for an empty file, whose count never
            // changed and so was never reported.
            notifyProgress(t->totalToDownload, t->downloaded, t->url, t->customId);
            notifySuccess(t->url, t->target(), t->customId);
        }
    }
}

} // namespace extension
} // namespace cc
