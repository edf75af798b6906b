// The package updater against a loopback server: a new version is
// downloaded, unpacked and recorded; error pages, oversized version texts,
// escaping or damaged packages and stalled servers are failures; a package
// downloaded but not installed is unpacked without downloading again; the
// manager stays alive while its worker runs.

#include "NetworkTestSupport.h"

#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "platform/UserDefault.h"
#include "extension/AssetsManager.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

using namespace cc;
using namespace cc::extension;
using corvid::test::fetch;
using corvid::test::pumpFor;
using corvid::test::pumpUntil;
using corvid::test::readFile;
using corvid::test::run;
using corvid::test::ServerProcess;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// Each test has its own server, storage and settings. Results come only through the callbacks,
// which fill errors, progress and successes while the test pumps.
class AssetsManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok());
        // The settings object is dropped before the data root moves, so the next use creates a new
        // one and versions recorded by an earlier test do not carry over. TearDown repeats the
        // same order.
        UserDefault::destroyInstance();
        HostPaths::setDataRoot(data.path());
        searchPaths = FileUtils::getInstance()->getSearchPaths();
        storage = work.path() + "/store/";
        // Written without a line end, since the tests expect the version to be exactly "v2".
        writeFile(root.file("version.txt"), "v2");
        // Made by zip without folder entries (-D): folders come from names.
        run("mkdir -p '" + root.path() + "/pkg/docs'");
        writeFile(root.file("pkg/top.txt"), "top");
        writeFile(root.file("pkg/docs/readme.txt"), "readme");
        // Run inside pkg, so that the entries are top.txt and docs/readme.txt, relative to storage
        // when unpacked.
        ASSERT_EQ(0, run("cd '" + root.path() + "/pkg' && zip -q -r -D ../game.zip top.txt docs"));
    }
    void TearDown() override
    {
        if (manager)
            manager->release();
        FileUtils::getInstance()->setSearchPaths(searchPaths);
        UserDefault::destroyInstance();
        HostPaths::setDataRoot("");
    }

    // Overwrites the manager pointer without releasing the old one, so a test that calls this
    // again has to release first.
    AssetsManager* make(const std::string& package = "/files/game.zip", const std::string& version = "/files/version.txt")
    {
        manager = AssetsManager::create(server.url(package).c_str(), server.url(version).c_str(), storage.c_str(),
            [this](int code) { errors.push_back(code); }, [this](int percent) { progress.push_back(percent); },
            [this]() { ++successes; });
        manager->retain();
        return manager;
    }
    // Returns at the first report of either kind. The counts are not reset here, so a test waiting
    // twice clears errors or waits for a definite count instead.
    bool runUntilResult()
    {
        return pumpUntil([&] { return successes + errors.size() > 0; });
    }
    std::string setting(const std::string& key) { return UserDefault::getInstance()->getStringForKey(key.c_str()); }
    // Takes the request path, such as "/files/game.zip", and not the name of the file in root.
    int hits(const std::string& path) { return std::atoi(fetch(server.url("/hits?path=" + path)).c_str()); }
    static bool exists(const std::string& path) { return FileUtils::getInstance()->isFileExist(path); }

    TempDir root, work, data;
    std::string storage;
    // Declared after root because its arguments read root.path().
    ServerProcess server { "http_server.py", { "--root", root.path() } };
    AssetsManager* manager = nullptr;
    std::vector<int> errors, progress;
    int successes = 0;
    std::vector<std::string> searchPaths;
};

// An update may start the next one from its last report: the first
// update has ended by then (it used to end in a later job, so that the
// second was ignored and never answered).
TEST_F(AssetsManagerTest, TheLastReportMayStartTheNextUpdate)
{
    // Counts the restarts. The NETWORK error makes it 1 and retries; the first success makes it 2
    // and updates again; that ends in NO_NEW_VERSION, which restarts nothing. After deleteVersion
    // the second success finds 2 and stops.
    int started = 0;
    // Not built by make(), since these callbacks have to start updates themselves.
    manager = AssetsManager::create(
        server.url("/files/game.zip").c_str(), server.url("/files/version.txt").c_str(), storage.c_str(),
        [&](int code) {
            errors.push_back(code);
            // A failed download started again from its error report.
            if (code == (int)AssetsManager::ErrorCode::NETWORK && started++ == 0) {
                // The address is corrected before restarting, so the second attempt finds the
                // package.
                manager->setPackageUrl(server.url("/files/game.zip").c_str());
                manager->update();
            }
        },
        nullptr,
        [&]() {
            ++successes;
            if (started++ < 2)
                manager->update(); // the same version again: "no new version"
        });
    manager->retain();
    // The version check succeeds and only the package is missing, so the failure comes from the
    // download.
    manager->setPackageUrl(server.url("/files/missing.zip").c_str());
    manager->update();
    // The success lies between the two errors, so it has been counted by the time the second one
    // arrives.
    ASSERT_TRUE(pumpUntil([&] { return errors.size() == 2; }));
    EXPECT_EQ(errors, (std::vector<int> { (int)AssetsManager::ErrorCode::NETWORK,
                                          (int)AssetsManager::ErrorCode::NO_NEW_VERSION }));
    EXPECT_EQ(successes, 1);
    // And the manager takes a new update after that.
    manager->deleteVersion();
    // With the recorded version deleted, the same "v2" counts as new and is installed again.
    manager->update();
    ASSERT_TRUE(pumpUntil([&] { return successes == 2; }));
}

TEST_F(AssetsManagerTest, NewVersionIsDownloadedUnpackedAndRecorded)
{
    // With an empty mask the system removes no permission bits, so the modes checked below are the
    // ones the unpacker asks for.
    mode_t old = umask(0); // files still come out 0644, folders 0755
    make()->update();
    ASSERT_TRUE(runUntilResult());
    // The mask belongs to the whole process and the worker unpacks while the test pumps, so it is
    // put back only after the result is in.
    umask(old);
    ASSERT_EQ(1, successes);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ("top", readFile(storage + "top.txt"));
    EXPECT_EQ("readme", readFile(storage + "docs/readme.txt"));
    struct stat st;
    ASSERT_EQ(0, stat((storage + "docs/readme.txt").c_str(), &st));
    EXPECT_EQ(0644u, st.st_mode & 0777);
    ASSERT_EQ(0, stat((storage + "docs").c_str(), &st));
    EXPECT_EQ(0755u, st.st_mode & 0777);
    EXPECT_FALSE(exists(manager->packagePath()));
    EXPECT_EQ("v2", manager->getVersion());
    // This key marks a package that is downloaded but not yet installed, so it is empty again
    // after a successful install.
    EXPECT_EQ("", setting(manager->keyOfDownloadedVersion()));
    EXPECT_EQ(storage, FileUtils::getInstance()->getSearchPaths().at(0));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(100, progress.back());

    // The same version again: "no new version", storage still searched.
    FileUtils::getInstance()->setSearchPaths(searchPaths);
    // The search paths were just reset, so finding storage in front again shows that an update
    // without a new version adds it too.
    manager->update();
    // runUntilResult would return at once here, because the earlier success is still counted.
    ASSERT_TRUE(pumpUntil([&] { return errors.size() == 1; }));
    EXPECT_EQ((int)AssetsManager::ErrorCode::NO_NEW_VERSION, errors[0]);
    EXPECT_EQ(storage, FileUtils::getInstance()->getSearchPaths().at(0));
    // Still one request: the second update stopped after comparing versions.
    EXPECT_EQ(1, hits("/files/game.zip"));
}

TEST_F(AssetsManagerTest, PackageUrlWithoutZipDoesNothing)
{
    make("/files/game.tar")->update();
    // No report is expected, so there is nothing to wait for and a fixed time is pumped instead.
    pumpFor(0.2);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(0, successes);
    // The package address is checked first, before the version is even asked for.
    EXPECT_EQ(0, hits("/files/version.txt"));
}

TEST_F(AssetsManagerTest, ErrorPagesAndOversizedVersionsAreNoVersion)
{
    // One character over the limit, the shortest text that has to be refused.
    writeFile(root.file("long.txt"), std::string(AssetsManager::MAX_VERSION_LENGTH + 1, '9'));
    for (const char* version : { "/status/404", "/status/500", "/files/long.txt" }) {
        SCOPED_TRACE(version);
        // Without this, runUntilResult would return on the previous round's error.
        errors.clear();
        if (manager)
            manager->release();
        make("/files/game.zip", version)->update();
        ASSERT_TRUE(runUntilResult());
        EXPECT_EQ(std::vector<int> { (int)AssetsManager::ErrorCode::NETWORK }, errors);
        EXPECT_EQ("", manager->getVersion());
    }
    // Covers all three rounds: without a valid version the package is not requested.
    EXPECT_EQ(0, hits("/files/game.zip"));
}

TEST_F(AssetsManagerTest, EscapingOrDamagedPackageIsRefusedWhole)
{
    run("mkdir -p '" + root.path() + "/evil/a/b' && echo evil > '" + root.path() + "/evil/a/x.txt'");
    writeFile(root.file("evil/a/b/fine.txt"), "fine");
    // The harmless fine.txt comes before the climbing entry, so unpacking entry by entry into
    // storage would leave it behind. Its absence below shows that the package is refused as a
    // whole.
    ASSERT_EQ(0, run("cd '" + root.path() + "/evil/a/b' && zip -q ../../../slip.zip fine.txt ../x.txt"));
    ASSERT_EQ(0, run("cd '" + root.path() + "/pkg' && zip -q -0 ../flip.zip top.txt docs/readme.txt"));
    std::string zip = readFile(root.file("flip.zip"));
    // The name "docs/readme.txt" contains "readme" itself, so the search starts 15 characters
    // further, just past the name, and finds the stored content.
    size_t at = zip.find("readme", zip.find("docs/readme.txt") + 15);
    ASSERT_NE(std::string::npos, at);
    // The length stays the same, so only the CRC of this one entry is wrong.
    zip[at] = 'R';
    writeFile(root.file("flip.zip"), zip);

    for (const char* package : { "/files/slip.zip", "/files/flip.zip" }) {
        SCOPED_TRACE(package);
        errors.clear();
        if (manager)
            manager->release();
        make(package)->update();
        ASSERT_TRUE(runUntilResult());
        EXPECT_EQ(std::vector<int> { (int)AssetsManager::ErrorCode::UNCOMPRESS }, errors);
        // One level above storage, which is exactly where "../x.txt" would land.
        EXPECT_FALSE(exists(work.path() + "/x.txt"));
        EXPECT_FALSE(exists(storage + "fine.txt"));
        // In flip.zip this entry is intact and comes first, yet it must not be installed either.
        EXPECT_FALSE(exists(storage + "top.txt"));
        EXPECT_FALSE(exists(storage + "docs/readme.txt"));
        EXPECT_EQ("", manager->getVersion());
        // The next update downloads again.
        EXPECT_EQ("", setting(manager->keyOfDownloadedVersion()));
    }
}

TEST_F(AssetsManagerTest, DownloadedPackageIsUnpackedWithoutDownloadingAgain)
{
    // Made first because the package path and the settings key are both asked of the manager.
    make();
    FileUtils::getInstance()->createDirectory(storage);
    run("cp '" + root.file("game.zip") + "' '" + manager->packagePath() + "'");
    // Together with the copied file this is the state after a download whose install never ran.
    // The value has to match the server's "v2".
    UserDefault::getInstance()->setStringForKey(manager->keyOfDownloadedVersion().c_str(), "v2");
    manager->update();
    ASSERT_TRUE(runUntilResult());
    EXPECT_EQ(1, successes);
    EXPECT_EQ("top", readFile(storage + "top.txt"));
    EXPECT_EQ(0, hits("/files/game.zip"));
}

TEST_F(AssetsManagerTest, VersionCheckEndsWithinItsTimeOut)
{
    // Only the version address stalls, and the limit is one second.
    make("/files/game.zip", "/stall")->setVersionCheckTimeout(1);
    auto start = std::chrono::steady_clock::now();
    // checkUpdate waits for the answer in this thread, which is why it can be timed here.
    EXPECT_FALSE(manager->checkUpdate());
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Leaves room for a slow machine, but still fails if the one-second limit is ignored.
    EXPECT_LT(took, 4.0);
    // The error is delivered by pumping, after checkUpdate has already returned false.
    ASSERT_TRUE(runUntilResult());
    EXPECT_EQ(std::vector<int> { (int)AssetsManager::ErrorCode::NETWORK }, errors);
}

TEST_F(AssetsManagerTest, ManagerLivesWhileItsWorkerRuns)
{
    // Only the autorelease pool holds it; the pool drains at once.
    AssetsManager* m = AssetsManager::create(server.url("/files/game.zip").c_str(),
        server.url("/files/version.txt").c_str(), storage.c_str(), nullptr, nullptr, [this]() { ++successes; });
    m->update();
    // Drops the pool's reference while the worker is busy. The test does not touch m after this;
    // the member manager stays null, so TearDown releases nothing.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The success callback arriving shows that the update itself kept the manager alive to its
    // end.
    ASSERT_TRUE(pumpUntil([&] { return successes == 1; }));
    EXPECT_EQ("top", readFile(storage + "top.txt"));
}

} // namespace
