// The manifest-based updater end to end against a loopback server: a
// release is found, downloaded, checked, unpacked and installed; manifests
// with escaping paths, wrong checksums, escaping or damaged archives are
// refused without touching what is installed; an interrupted update resumes
// with only its unfinished files.

#include "NetworkTestSupport.h"

#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "extension/AssetsManagerEx.h"
#include "extension/EventListenerAssetsManagerEx.h"
#include "platform/FileUtils.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace cc;
using namespace cc::extension;
using corvid::test::fetch;
using corvid::test::md5sum;
using corvid::test::pumpUntil;
using corvid::test::readFile;
using corvid::test::run;
using corvid::test::ServerProcess;
using corvid::test::TempDir;
using corvid::test::writeFile;
using Code = EventAssetsManagerEx::EventCode;

namespace {

// A copy of one updater event, taken while the listener runs, so that a test can check the whole
// sequence afterwards without keeping the event objects.
struct Seen {
    Code code;
    std::string assetId;
    std::string message;
    float percent;
};

// A test writes the remote manifest it needs into root, calls makeManager, starts an update, pumps
// until an ending event and then compares the events with what lies in storage.
class AssetsManagerExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown, which therefore has to cope
        // with a null listener and manager.
        ASSERT_TRUE(server.ok());
        // Enabled by the GL view in a running game; there is none here.
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        // The closing slash matters: tests append file names to storage directly. The folder
        // itself is not created here.
        storage = work.path() + "/storage/";
        // Search paths belong to the shared FileUtils and a finished update puts its own in front,
        // so they are saved here for TearDown to restore.
        searchPaths = FileUtils::getInstance()->getSearchPaths();
        // The installed release 1.0, as bundled with the game.
        writeFile(bundle.file("a.txt"), "old a");
        // Release 1.0 lists this file and no 2.0 manifest here does, which makes it the one file
        // an update has to delete.
        writeFile(bundle.file("old.txt"), "old file");
        // The checksums are computed from the files on disk, so the files must be written before
        // the manifest.
        writeManifest(bundle.file("project.manifest"), "1.0",
            { { "a.txt", md5sum(bundle.file("a.txt")), "" }, { "old.txt", md5sum(bundle.file("old.txt")), "" } });
        // Release 2.0 on the server.
        serve("v2/a.txt", "new a");
        serve("v2/b/c.txt", "new c");
        // The pack folder is only the source of the archive; its files reach the client inside
        // pack.zip.
        serve("pack/d.txt", "packed d");
        serve("pack/e/f.txt", "packed f");
        // Run from inside pack, so that the entries are named d.txt and e/f.txt and unpack
        // straight into storage. The v2 folder must already exist, and serve has made it by now.
        ASSERT_EQ(0, run("cd '" + root.path() + "/pack' && zip -q -r ../v2/pack.zip d.txt e"));
        writeFile(root.file("version.manifest"), R"({"version": "2.0"})");
    }
    void TearDown() override
    {
        // The listener goes first, because its callback writes into this fixture. Either pointer
        // may still be null if SetUp stopped early.
        if (listener)
            Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        if (manager)
            manager->release();
        FileUtils::getInstance()->setSearchPaths(searchPaths);
    }

    // One manifest entry. The extra text is raw JSON put after the checksum, so it is either empty
    // or starts with a comma.
    struct AssetEntry {
        std::string key, md5, extra;
    };
    // Writes the manifest as text, so broken or odd entries are easy to make. The text in more is
    // raw JSON placed before the assets key and must end with a comma. All addresses point at this
    // test's server.
    void writeManifest(const std::string& path, const std::string& version, const std::vector<AssetEntry>& assets,
                       const std::string& more = "")
    {
        std::string text = "{\"version\": \"" + version + "\", \"packageUrl\": \"" + server.url("/files/v2") + "\",\n"
            + "\"remoteManifestUrl\": \"" + server.url("/files/project.manifest") + "\",\n"
            + "\"remoteVersionUrl\": \"" + server.url("/files/version.manifest") + "\",\n" + more + "\"assets\": {";
        // The comma comes before every entry but the first, so none is left trailing. With no
        // assets the loop adds nothing and the text still closes as an empty object.
        for (size_t i = 0; i < assets.size(); ++i) {
            // The inner parentheses build a std::string first; without them two character pointers
            // would be added, which does not compile.
            text += (i ? ",\n" : "\n") + ("\"" + assets[i].key + "\": {\"md5\": \"" + assets[i].md5 + "\"")
                + assets[i].extra + "}";
        }
        writeFile(path, text + "}}\n");
    }
    void serve(const std::string& name, const std::string& bytes)
    {
        // Keeps the folder part with its slash: "v2/b/c.txt" gives "v2/b/". For a name without a
        // slash, npos + 1 wraps to 0 and the folder is root itself.
        FileUtils::getInstance()->createDirectory(root.path() + "/" + name.substr(0, name.rfind('/') + 1));
        writeFile(root.file(name), bytes);
    }
    // The remote 2.0 manifest; extraPack adds to the archive's entry.
    void serveRelease(const std::string& aMd5 = "", const std::string& packExtra = ", \"compressed\": true",
                      const std::string& aPath = "")
    {
        // An empty aMd5 means the real checksum of the served file, so by default every entry is
        // valid and a test spoils just the one argument it passes.
        writeManifest(root.file("project.manifest"), "2.0",
            { { "a.txt", aMd5.empty() ? md5sum(root.file("v2/a.txt")) : aMd5, aPath },
              { "b/c.txt", md5sum(root.file("v2/b/c.txt")), "" },
              { "pack.zip", md5sum(root.file("v2/pack.zip")), packExtra } },
            "\"searchPaths\": [\"res\"],\n");
    }

    // Calling this again plays the next launch: the manager, listener and recorded events are
    // replaced, while storage and the bundle stay as the last run left them.
    void makeManager()
    {
        if (listener)
            Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        if (manager)
            manager->release();
        events.clear();
        manager = AssetsManagerEx::create(bundle.file("project.manifest"), storage);
        // create hands back an object held by the autorelease pool; this reference keeps it alive
        // while the test pumps, and is given back in TearDown or by the next makeManager.
        manager->retain();
        listener = EventListenerAssetsManagerEx::create(manager, [this](EventAssetsManagerEx* e) {
            if (!e) { // an event of another class under the same name
                ++foreignEvents;
                return;
            }
            events.push_back(Seen { e->getEventCode(), e->getAssetId(), e->getMessage(), e->getPercent() });
        });
        // A fixed priority ties the listener to no scene node, and there is none in this test.
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    // Looks through all recorded events, not just the last. After one ending has been seen, events
    // must be cleared before waiting again, or this returns at once. Errors of single assets are
    // not endings: the update goes on to UPDATE_FAILED.
    bool runUntilEnd()
    {
        return pumpUntil([&] {
            for (const Seen& s : events)
                if (s.code == Code::UPDATE_FINISHED || s.code == Code::UPDATE_FAILED
                    || s.code == Code::ERROR_PARSE_MANIFEST || s.code == Code::ERROR_DOWNLOAD_MANIFEST
                    || s.code == Code::ALREADY_UP_TO_DATE)
                    return true;
            return false;
        });
    }
    // The default "*" counts the code for any asset. Each comparison adds 0 or 1.
    int count(Code code, const std::string& asset = "*") const
    {
        int n = 0;
        for (const Seen& s : events)
            n += s.code == code && (asset == "*" || s.assetId == asset);
        return n;
    }
    static bool exists(const std::string& path) { return FileUtils::getInstance()->isFileExist(path); }

    TempDir root;   // what the server serves
    TempDir bundle; // the game's own files
    TempDir work;   // holds the storage folder
    // A folder inside work rather than work itself, so that a file climbing out of it by one level
    // still lands in a temporary folder.
    std::string storage;
    // Must stay declared after root: members are built in this order and the server's arguments
    // read root.path(). Destruction runs backwards, so the server object goes before the folder it
    // serves.
    ServerProcess server { "http_server.py", { "--root", root.path() } };
    AssetsManagerEx* manager = nullptr;
    EventListenerAssetsManagerEx* listener = nullptr;
    std::vector<Seen> events;
    int foreignEvents = 0;
    std::vector<std::string> searchPaths;
};

TEST_F(AssetsManagerExTest, UpdateDownloadsVerifiesUnpacksAndInstalls)
{
    serveRelease();
    makeManager();
    // Creating the manager starts nothing; the check begins with update().
    ASSERT_EQ(AssetsManagerEx::State::UNCHECKED, manager->getState());
    manager->update();
    ASSERT_TRUE(runUntilEnd());
    ASSERT_EQ(Code::UPDATE_FINISHED, events.back().code);
    EXPECT_EQ(2, count(Code::NEW_VERSION_FOUND)); // from the version file, then the manifest
    // The archive is reported as one asset under its own name.
    for (const char* asset : { "a.txt", "b/c.txt", "pack.zip" })
        EXPECT_EQ(1, count(Code::ASSET_UPDATED, asset)) << asset;
    EXPECT_EQ(0, count(Code::ERROR_UPDATING));
    // Progress of the version and manifest downloads is the share already
    // downloaded: it counts up to 100 and never runs backwards (a share of
    // what is still to come would start at 100 and fall).
    for (const char* id : { "@version", "@manifest" }) {
        SCOPED_TRACE(id);
        // Starts below any share, so a first report of 0 passes. If no progress came at all it
        // stays -1 and the check for 100 fails.
        float percent = -1;
        for (const Seen& s : events) {
            if (s.code == Code::UPDATE_PROGRESSION && s.assetId == id) {
                EXPECT_GE(s.percent, percent);
                percent = s.percent;
            }
        }
        EXPECT_EQ(100.0f, percent);
    }

    EXPECT_EQ("new a", readFile(storage + "a.txt"));
    EXPECT_EQ("new c", readFile(storage + "b/c.txt"));
    EXPECT_EQ("packed d", readFile(storage + "d.txt"));
    EXPECT_EQ("packed f", readFile(storage + "e/f.txt"));
    // The archive is removed once unpacked, and the temporary manifest is gone once the release is
    // installed.
    EXPECT_FALSE(exists(storage + "pack.zip"));
    EXPECT_FALSE(exists(storage + "project.manifest.temp"));
    EXPECT_EQ(AssetsManagerEx::State::UP_TO_DATE, manager->getState());
    EXPECT_EQ("2.0", manager->getLocalManifest()->getVersion());
    // The remote manifest has taken the place of the local one, so there is no separate remote one
    // left.
    EXPECT_EQ(nullptr, manager->getRemoteManifest());
    std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
    // Fatal, because the next lines index the first two paths.
    ASSERT_GE(paths.size(), 2u);
    // The manifest's "res" is resolved against storage and comes before storage itself, so it is
    // searched first.
    EXPECT_EQ(storage + "res/", paths[0]);
    EXPECT_EQ(storage, paths[1]);

    // Next launch: the installed 2.0 is kept and is up to date.
    makeManager();
    // The bundle still says 1.0, so this version can only come from the manifest saved in storage.
    EXPECT_EQ("2.0", manager->getLocalManifest()->getVersion());
    manager->checkUpdate();
    ASSERT_TRUE(runUntilEnd());
    EXPECT_EQ(Code::ALREADY_UP_TO_DATE, events.back().code);
    manager->downloadFailedAssets(); // nothing to retry: no effect
    EXPECT_EQ(AssetsManagerEx::State::UP_TO_DATE, manager->getState());
}

TEST_F(AssetsManagerExTest, ManifestWithEscapingPathIsRefused)
{
    // The empty first argument keeps the real checksum of a.txt, so its path is the only thing
    // wrong with this manifest.
    serveRelease("", ", \"compressed\": true", ", \"path\": \"../../escape.txt\"");
    makeManager();
    manager->update();
    ASSERT_TRUE(runUntilEnd());
    EXPECT_EQ(Code::ERROR_PARSE_MANIFEST, events.back().code);
    EXPECT_EQ(AssetsManagerEx::State::UNCHECKED, manager->getState());
    // Counts every asset: one bad path refuses the whole manifest, so the valid b/c.txt and
    // pack.zip are not fetched either.
    EXPECT_EQ(0, count(Code::ASSET_UPDATED));
    EXPECT_FALSE(exists(work.path() + "/escape.txt"));
    EXPECT_FALSE(exists(storage + "a.txt"));
    EXPECT_EQ("1.0", manager->getLocalManifest()->getVersion());
}

TEST_F(AssetsManagerExTest, WrongChecksumLeavesTheInstalledFileUntouched)
{
    // As long as an MD5 sum, but not that of the served file, so the download itself succeeds and
    // the check after it fails.
    serveRelease(std::string(32, '0'));
    FileUtils::getInstance()->createDirectory(storage);
    // An earlier a.txt in storage; the update would replace it if the checksum were right.
    writeFile(storage + "a.txt", "installed a");
    makeManager();
    manager->update();
    ASSERT_TRUE(runUntilEnd());
    EXPECT_EQ(Code::UPDATE_FAILED, events.back().code);
    // The asset reports its own error first; UPDATE_FAILED follows once the other assets have
    // ended too.
    EXPECT_EQ(1, count(Code::ERROR_UPDATING, "a.txt"));
    EXPECT_EQ(0, count(Code::ASSET_UPDATED, "a.txt"));
    EXPECT_EQ("installed a", readFile(storage + "a.txt"));
    // A complete file with a wrong checksum is thrown away, unlike the partial one of a broken
    // connection, which is kept for resuming.
    EXPECT_FALSE(exists(storage + "a.txt.temp"));
    // The rest is kept, and the unfinished state recorded for a later try.
    EXPECT_EQ("new c", readFile(storage + "b/c.txt"));
    Manifest temp;
    temp.parseFile(storage + "project.manifest.temp");
    // Fatal, since at() below would throw on a manifest that did not load.
    ASSERT_TRUE(temp.isLoaded());
    EXPECT_NE(Manifest::DownloadState::SUCCESSED, temp.getAssets().at("a.txt").downloadState);
    EXPECT_EQ(Manifest::DownloadState::SUCCESSED, temp.getAssets().at("b/c.txt").downloadState);
    // Without an installed manifest in storage, the next launch still starts from the bundled 1.0
    // and not from a half-done 2.0.
    EXPECT_FALSE(exists(storage + "project.manifest"));
}

TEST_F(AssetsManagerExTest, EscapingOrDamagedArchiveFailsTheUpdateUntilFixed)
{
    // Made by zip: an entry that climbs out, and one whose bytes were
    // changed after zipping (stored, so only the CRC notices).
    run("mkdir -p '" + root.path() + "/evil/a/b' && echo evil > '" + root.path() + "/evil/x.txt'");
    // Started three folders down, so that zip stores the name "../../x.txt" with its dots; the
    // archive itself lands in v2.
    ASSERT_EQ(0, run("cd '" + root.path() + "/evil/a/b' && zip -q ../../../v2/slip.zip ../../x.txt"));
    serve("plain/inside.txt", "INSIDE-CONTENT");
    // With -0 the bytes are stored uncompressed, so the text can be found and changed in the
    // archive below.
    ASSERT_EQ(0, run("cd '" + root.path() + "/plain' && zip -q -0 ../v2/flipped.zip inside.txt"));
    std::string zip = readFile(root.file("v2/flipped.zip"));
    size_t at = zip.find("INSIDE-CONTENT");
    ASSERT_NE(std::string::npos, at);
    // One byte is swapped for another, so every size and offset in the archive still fits.
    zip[at] = 'i';
    writeFile(root.file("v2/flipped.zip"), zip);

    for (const char* archive : { "slip.zip", "flipped.zip" }) {
        SCOPED_TRACE(archive);
        // Clears what the previous round left, above all its temporary manifest, which would turn
        // this round into a resumed update.
        run("rm -rf '" + storage + "'");
        // Both archives are served under the same name, so the manifest is alike in each round.
        run("cp '" + root.file(std::string("v2/") + archive) + "' '" + root.file("v2/pack.zip") + "'");
        // No checksum for the archive, so that the retry below can fetch a
        // repaired one.
        writeManifest(root.file("project.manifest"), "2.0",
            { { "a.txt", md5sum(root.file("v2/a.txt")), "" }, { "pack.zip", "unchecked", ", \"compressed\": true" } });
        makeManager();
        manager->update();
        ASSERT_TRUE(runUntilEnd());
        EXPECT_EQ(Code::UPDATE_FAILED, events.back().code);
        EXPECT_EQ(1, count(Code::ERROR_DECOMPRESS));
        EXPECT_EQ(0, count(Code::UPDATE_FINISHED));
        EXPECT_FALSE(exists(work.path() + "/x.txt"));
        EXPECT_FALSE(exists(storage + "../x.txt"));
        EXPECT_FALSE(exists(storage + "inside.txt"));
        // Even though a.txt was fine, one failed archive keeps the release from being installed.
        EXPECT_FALSE(exists(storage + "project.manifest"));
        EXPECT_EQ("1.0", manager->getLocalManifest()->getVersion());
    }

    // A good archive on the server: retrying the failed assets finishes.
    run("cd '" + root.path() + "/pack' && rm -f ../v2/pack.zip && zip -q -r ../v2/pack.zip d.txt e");
    // Needed because runUntilEnd would otherwise find the old UPDATE_FAILED and return before the
    // retry has run.
    events.clear();
    // Uses the manager left by the last round, which still knows which assets failed.
    manager->downloadFailedAssets();
    ASSERT_TRUE(runUntilEnd());
    EXPECT_EQ(Code::UPDATE_FINISHED, events.back().code);
    EXPECT_EQ("packed f", readFile(storage + "e/f.txt"));
}

TEST_F(AssetsManagerExTest, InterruptedUpdateResumesWithItsUnfinishedFiles)
{
    std::string big;
    // Counts upwards, "0", "1", "2" and so on, up to at least 200000 bytes. Nearly every stretch
    // differs, so a resume at a wrong offset would show in the comparison at the end.
    for (int i = 0; big.size() < 200000; ++i)
        big += std::to_string(i) + "\n";
    serve("v2/big.bin", big);
    writeManifest(root.file("project.manifest"), "2.0",
        { { "a.txt", md5sum(root.file("v2/a.txt")), "" }, { "big.bin", md5sum(root.file("v2/big.bin")), "" } });
    fetch(server.url("/control?cut=v2/big.bin")); // the connection drops halfway
    makeManager();
    manager->update();
    ASSERT_TRUE(runUntilEnd());
    ASSERT_EQ(Code::UPDATE_FAILED, events.back().code);
    EXPECT_EQ(1, count(Code::ERROR_UPDATING, "big.bin"));
    EXPECT_EQ("new a", readFile(storage + "a.txt"));
    // The part received so far stays under the temporary name for the next launch to continue.
    EXPECT_TRUE(exists(storage + "big.bin.temp"));

    // The next launch picks up where it stopped.
    makeManager();
    manager->update();
    ASSERT_TRUE(runUntilEnd());
    ASSERT_EQ(Code::UPDATE_FINISHED, events.back().code);
    bool resumed = false;
    // One file, because a.txt was recorded as finished before the first run ended.
    for (const Seen& s : events)
        resumed |= s.message == "Resuming from previous unfinished update, 1 files remains to be finished.";
    EXPECT_TRUE(resumed);
    // makeManager cleared the events, so this covers the second launch alone: a.txt is not fetched
    // again.
    EXPECT_EQ(0, count(Code::ASSET_UPDATED, "a.txt"));
    EXPECT_EQ(big, readFile(storage + "big.bin"));
    std::string log = fetch(server.url("/log"));
    // A byte range in the logged request shows that the download continued, where matching content
    // alone could also come from a full new one.
    EXPECT_NE(std::string::npos, log.find("[\"v2/big.bin\", \"bytes=")) << log;
}

TEST_F(AssetsManagerExTest, ReleaseThatOnlyDeletesFinishesAtOnce)
{
    FileUtils::getInstance()->createDirectory(storage);
    // Listed in 1.0 but not in 2.0, so the update has to remove it from storage.
    writeFile(storage + "old.txt", "installed old");
    // The same checksum as in 1.0, so a.txt counts as unchanged. Nothing is left to download, and
    // the end must be reported without any download completing.
    writeManifest(root.file("project.manifest"), "2.0", { { "a.txt", md5sum(bundle.file("a.txt")), "" } });
    makeManager();
    manager->update();
    ASSERT_TRUE(runUntilEnd());
    EXPECT_EQ(Code::UPDATE_FINISHED, events.back().code);
    EXPECT_FALSE(exists(storage + "old.txt"));
    EXPECT_EQ(0, count(Code::ASSET_UPDATED));
    EXPECT_EQ("2.0", manager->getLocalManifest()->getVersion());
}

TEST_F(AssetsManagerExTest, CachedManifestIsKeptUnlessTheBundleIsNewerAsText)
{
    // Each case gives the bundled and the cached version, and whether the cached release is thrown
    // away. Equal versions keep the cache.
    struct Case {
        const char* bundled;
        const char* cached;
        bool wiped;
    } cases[] = {
        { "2.0", "1.5", true },   // a newer game install: storage wiped
        { "10", "2", false },     // "10" < "2" as text: the cached one stays
        { "1.0", "1.0", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bundled) + " over " + c.cached);
        // Each case starts from an empty folder, so stale.txt can only come from this round.
        run("rm -rf '" + storage + "'");
        FileUtils::getInstance()->createDirectory(storage);
        writeFile(storage + "stale.txt", "from the cached release");
        // No assets are needed, as only the versions are compared here.
        writeManifest(storage + "project.manifest", c.cached, {});
        writeManifest(bundle.file("project.manifest"), c.bundled, {});
        makeManager();
        EXPECT_EQ(c.wiped ? c.bundled : c.cached, manager->getLocalManifest()->getVersion());
        EXPECT_EQ(!c.wiped, exists(storage + "stale.txt"));
        // Holds in the wiped case too: the contents go, but the folder is there for the next
        // download.
        EXPECT_TRUE(FileUtils::getInstance()->isDirectoryExist(storage));
    }
}

TEST_F(AssetsManagerExTest, MissingLocalManifestIsReportedOnEveryRequest)
{
    // Storage has no manifest either, so the manager has nothing to start from.
    run("rm '" + bundle.file("project.manifest") + "'");
    makeManager();
    manager->checkUpdate();
    manager->update();
    // Checked without pumping: both reports arrive during the calls themselves, one for each.
    EXPECT_EQ(2, count(Code::ERROR_NO_LOCAL_MANIFEST));

    // Two managers have two event names; a listener hears only its own.
    AssetsManagerEx* other = AssetsManagerEx::create(bundle.file("project.manifest"), storage);
    // The names differ even though both managers share the same manifest path and storage.
    EXPECT_NE(other->getEventName(), manager->getEventName());
    other->checkUpdate();
    // Still 2: the error of the other manager went out under its own name.
    EXPECT_EQ(2, count(Code::ERROR_NO_LOCAL_MANIFEST));
    // The right name but a plain EventCustom, so the listener's callback gets null and must not
    // read it as an updater event.
    EventCustom foreign(manager->getEventName());
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&foreign);
    EXPECT_EQ(1, foreignEvents);
}

} // namespace
