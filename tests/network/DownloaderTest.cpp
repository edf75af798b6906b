// The file downloader against a loopback file server: single files and
// batches, temporary files and their renaming, checksums, size limits,
// failures that leave nothing behind, and batches that resume partly
// downloaded files with byte ranges.

#include "NetworkTestSupport.h"

#include "director/Director.h"
#include "extension/Downloader.h"
#include "platform/FileUtils.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

using namespace cc::extension;
using corvid::test::fetch;
using corvid::test::pumpUntil;
using corvid::test::readFile;
using corvid::test::ServerProcess;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// Everything the callbacks have reported so far. Entries stay until a test clears them, so a test
// that counts errors or reads errors[0] clears the list first if earlier rounds may have left
// some.
struct Reports {
    std::vector<Downloader::Error> errors;
    std::vector<std::string> successes; // custom ids, in order
    // Keyed by custom id, so a later success with the same id replaces the path.
    std::map<std::string, std::string> paths;
    int progress = 0;
    // Sticky: the callbacks OR into it, so one call on a wrong thread is still visible at the end
    // of the test.
    bool offMainThread = false;
};

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok());
        downloader = std::make_shared<Downloader>();
        // SetUp runs on the thread that later pumps the scheduler, so this id stands for the main
        // thread. It is captured by value because the local is gone when the callbacks run.
        const auto mainThread = std::this_thread::get_id();
        downloader->setErrorCallback([this, mainThread](const Downloader::Error& e) {
            reports.offMainThread |= std::this_thread::get_id() != mainThread;
            reports.errors.push_back(e);
        });
        downloader->setProgressCallback([this, mainThread](double, double, const std::string&, const std::string&) {
            reports.offMainThread |= std::this_thread::get_id() != mainThread;
            ++reports.progress;
        });
        downloader->setSuccessCallback(
            [this, mainThread](const std::string&, const std::string& path, const std::string& id) {
                reports.offMainThread |= std::this_thread::get_id() != mainThread;
                reports.successes.push_back(id);
                reports.paths[id] = path;
            });
    }
    // Checked here so that each test covers the thread rule without an assertion of its own.
    void TearDown() override { EXPECT_FALSE(reports.offMainThread); }

    // Puts a file below the folder the server was started on and returns its URL, so
    // root.file(name) is the source a download can be compared with.
    std::string serve(const std::string& name, const std::string& bytes)
    {
        // For "data/k.bin" this makes "data/". For "x.bin" rfind gives npos, npos + 1 wraps to 0,
        // and the empty substring leaves just the root folder.
        cc::FileUtils::getInstance()->createDirectory(root.path() + "/" + name.substr(0, name.rfind('/') + 1));
        writeFile(root.file(name), bytes);
        return server.url("/files/" + name);
    }
    // True means that the id was reported, either as success or as error, so callers still have to
    // check which. The whole history is searched: an id reported earlier matches at once, which is
    // why each download in a test uses a new id.
    bool waitFor(const std::string& id)
    {
        return pumpUntil([&] {
            for (const auto& s : reports.successes)
                if (s == id)
                    return true;
            for (const auto& e : reports.errors)
                if (e.customId == id)
                    return true;
            return false;
        });
    }
    static bool exists(const std::string& path) { return cc::FileUtils::getInstance()->isFileExist(path); }

    // Must stay declared before the server, whose initializer reads root.path(). Destruction runs
    // in reverse, so the server process is killed before its folder object goes.
    TempDir root;
    TempDir store;
    ServerProcess server { "http_server.py", { "--root", root.path() } };
    std::shared_ptr<Downloader> downloader;
    Reports reports;
};

TEST_F(DownloaderTest, SingleFileTakesItsNameOnlyWhenComplete)
{
    std::string body(100000, 'k');
    std::string url = serve("data/k.bin", body);
    downloader->startDownload(url, store.file("k.bin"), "k");
    ASSERT_TRUE(waitFor("k"));
    // The streamed message is evaluated only if the assertion fails, that is when errors[0]
    // exists.
    ASSERT_TRUE(reports.errors.empty()) << reports.errors[0].message;
    EXPECT_EQ(store.file("k.bin"), reports.paths["k"]);
    EXPECT_EQ(body, readFile(store.file("k.bin")));
    // The bytes are collected under the ".temp" name, which must be gone once the file has its
    // final one.
    EXPECT_FALSE(exists(store.file("k.bin.temp")));
    EXPECT_GT(reports.progress, 0);
}

TEST_F(DownloaderTest, FailedSingleFilesLeaveNothingBehind)
{
    std::string url = serve("x.bin", std::string(5000, 'x'));
    // One row per way to fail. The "large" row allows 4999 bytes for a file of 5000, one too many,
    // and the rows not about size pass 0. The "redirect" row expects an error because a download
    // does not follow the redirect.
    struct Case {
        const char* id;
        std::string url;
        std::string md5;
        int64_t maxSize;
        Downloader::ErrorCode code;
    } cases[] = {
        { "missing", server.url("/files/none.bin"), "", 0, Downloader::ErrorCode::CURL_EASY_ERROR },
        { "badsum", url, "00000000000000000000000000000000", 0, Downloader::ErrorCode::CHECKSUM_MISMATCH },
        { "large", url, "", 4999, Downloader::ErrorCode::CURL_EASY_ERROR },
        { "redirect", server.url("/redirect/1"), "", 0, Downloader::ErrorCode::CURL_EASY_ERROR },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Cleared in each round so the count below covers this case alone. The successes are left
        // to pile up and are checked once after the loop.
        reports.errors.clear();
        std::string target = store.file(std::string(c.id) + ".bin");
        downloader->startDownload(c.url, target, c.id, c.md5, c.maxSize);
        ASSERT_TRUE(waitFor(c.id));
        ASSERT_EQ(1u, reports.errors.size());
        EXPECT_EQ(c.code, reports.errors[0].code);
        EXPECT_EQ(c.id, reports.errors[0].customId);
        EXPECT_FALSE(exists(target));
        EXPECT_FALSE(exists(target + ".temp"));
    }
    EXPECT_TRUE(reports.successes.empty());

    reports.errors.clear();
    // The storage path has no slash, so no folder can be split from it. The refusal still comes
    // through the error callback under the given id, which is what lets waitFor see it.
    downloader->startDownload(url, "no-separator", "bad");
    ASSERT_TRUE(waitFor("bad"));
    EXPECT_EQ(Downloader::ErrorCode::INVALID_URL, reports.errors[0].code);
}

TEST_F(DownloaderTest, ChecksumIsVerifiedBeforeTheFileIsUsed)
{
    std::string url = serve("sum.txt", "checked contents\n");
    std::string md5 = Downloader::fileMd5(root.file("sum.txt"));
    ASSERT_EQ(32u, md5.size());
    // Upper-case digits must match as well, so the comparison may not depend on case. The cast to
    // unsigned char is needed because toupper is undefined for negative values.
    for (char& c : md5)
        c = (char)toupper((unsigned char)c);
    downloader->startDownload(url, store.file("sum.txt"), "sum", md5);
    ASSERT_TRUE(waitFor("sum"));
    EXPECT_TRUE(reports.errors.empty());
    EXPECT_EQ("checked contents\n", readFile(store.file("sum.txt")));

    // Texts other than 32 hex digits are no checksum.
    EXPECT_FALSE(Downloader::isChecksumText("abc"));
    // The right length of 32 but with one character that is no hex digit, so a test of the length
    // alone would not do.
    EXPECT_FALSE(Downloader::isChecksumText(std::string(31, 'a') + "g"));
    EXPECT_TRUE(Downloader::isChecksumText(std::string(32, 'F')));
}

TEST_F(DownloaderTest, BatchDownloadsEveryUnitAndEndsWithItsId)
{
    Downloader::DownloadUnits units;
    for (int i = 0; i < 45; ++i) {
        std::string name = "many/f" + std::to_string(i) + ".txt";
        Downloader::DownloadUnit unit;
        // Each file has its own text, so a mix-up between units running in one batch shows when
        // the files are read back.
        unit.srcUrl = serve(name, "file " + std::to_string(i));
        unit.storagePath = store.file("f" + std::to_string(i) + ".txt");
        unit.customId = "f" + std::to_string(i);
        units[unit.customId] = unit;
    }
    // An empty file is a file too.
    units["empty"] = Downloader::DownloadUnit { serve("empty.txt", ""), store.file("empty.txt"), "empty", false, "" };
    // Never served, so this unit has to fail without stopping the others. In a batch a missing
    // file is reported as NETWORK, while the single download above reports CURL_EASY_ERROR.
    units["gone"] = Downloader::DownloadUnit { server.url("/files/gone.txt"), store.file("gone.txt"), "gone", false, "" };
    downloader->startBatchDownload(units, "batch");
    ASSERT_TRUE(waitFor("batch"));
    // The batch id comes after the units' own reports, and it comes as a success even though one
    // unit failed.
    EXPECT_EQ("batch", reports.successes.back());
    // 45 numbered files, the empty one and the batch itself make 47; "gone" is only among the
    // errors.
    EXPECT_EQ(47u, reports.successes.size());
    for (int i = 0; i < 45; ++i) {
        std::string file = store.file("f" + std::to_string(i) + ".txt");
        EXPECT_EQ("file " + std::to_string(i), readFile(file));
        EXPECT_EQ(file, reports.paths["f" + std::to_string(i)]);
    }
    EXPECT_TRUE(exists(store.file("empty.txt")));
    ASSERT_EQ(1u, reports.errors.size());
    EXPECT_EQ("gone", reports.errors[0].customId);
    EXPECT_EQ(Downloader::ErrorCode::NETWORK, reports.errors[0].code);
    EXPECT_FALSE(exists(store.file("gone.txt")));

    reports.successes.clear();
    // A batch without units must still report its end, or a caller waiting for the id would hang.
    downloader->startBatchDownload({}, "nothing");
    ASSERT_TRUE(waitFor("nothing"));
    EXPECT_EQ(std::vector<std::string> { "nothing" }, reports.successes);
    EXPECT_EQ("", reports.paths["nothing"]);
}

TEST_F(DownloaderTest, BatchResumesPartialFilesWithByteRanges)
{
    std::string body;
    // Running numbers make the text differ from place to place, so a resume at a wrong offset
    // would show. The body has 20 + 270 + 3600 + 10000 = 13890 bytes.
    for (int i = 0; i < 3000; ++i)
        body += std::to_string(i) + ",";
    std::string url = serve("resume.txt", body);
    std::string target = store.file("resume.txt");
    writeFile(target + ".temp", body.substr(0, 1000));

    Downloader::DownloadUnits units;
    units["r"] = Downloader::DownloadUnit { url, target, "r", true, Downloader::fileMd5(root.file("resume.txt")) };
    downloader->startBatchDownload(units, "batch");
    ASSERT_TRUE(waitFor("batch"));
    EXPECT_TRUE(reports.errors.empty());
    EXPECT_EQ(body, readFile(target));
    // The log proves that only the rest was asked for. Without this check a full second download
    // would pass the test too.
    EXPECT_NE(std::string::npos, fetch(server.url("/log")).find("[\"resume.txt\", \"bytes=1000-\"]"));

    // A partial file that does not belong to the file fails its checksum
    // and is thrown away, so the next attempt starts over.
    writeFile(target + ".temp", std::string(1000, '#'));
    // The units are the same as before. Resuming behind 1000 wrong bytes can still give the full
    // length of 13890, so the checksum is what tells the file is bad.
    downloader->startBatchDownload(units, "again");
    ASSERT_TRUE(waitFor("again"));
    ASSERT_EQ(1u, reports.errors.size());
    EXPECT_EQ(Downloader::ErrorCode::CHECKSUM_MISMATCH, reports.errors[0].code);
    EXPECT_FALSE(exists(target + ".temp"));
    EXPECT_EQ(body, readFile(target)); // the earlier good file stays
}

TEST_F(DownloaderTest, ReportsAreDroppedOnceTheDownloaderIsGone)
{
    std::string url = serve("late.txt", "late");
    downloader->startDownload(url, store.file("late.txt"), "late");
    // The worker holds the downloader until it has queued its report; wait
    // for that without running the queue, then run it.
    std::weak_ptr<Downloader> weak = downloader;
    downloader.reset();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Sleeps without pumping on purpose. The time limit turns a worker that never lets go into a
    // failure instead of a hang.
    while (!weak.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(weak.expired());
    // Gives the queued report its chance to run, so the empty list below means it was dropped and
    // not merely still waiting.
    corvid::test::pumpFor(0.1);
    EXPECT_TRUE(exists(store.file("late.txt")));
    EXPECT_TRUE(reports.successes.empty());
}

} // namespace
