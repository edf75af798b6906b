// Asset-update manifests: the keys and their defaults, refusal of paths
// that leave the storage folder and of oversized files, version
// comparison, asset differences, resumable units, recorded download states
// and search paths.

#include "extension/Manifest.h"
#include "platform/FileUtils.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace cc::extension;
using corvid::test::LogCapture;
using corvid::test::readFile;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// One entry per variant: "img/a.png" relies on defaults, "script" is half done, "pack" is
// finished, "odd" has values of the wrong type, and "plain" and "listed" are no objects at all.
// The groups are deliberately not in alphabetical order.
const char* const FULL = R"({
    "packageUrl": "http://cdn.example/v2",
    "remoteManifestUrl": "http://cdn.example/project.manifest",
    "remoteVersionUrl": "http://cdn.example/version.manifest",
    "version": "1.10",
    "engineVersion": "3.x",
    "groupVersions": {"b": "2", "a": 7},
    "assets": {
        "img/a.png": {"md5": "aaa"},
        "script": {"md5": "bbb", "path": "src/main.luac", "compressed": false, "downloadState": 1},
        "pack": {"md5": "ccc", "path": "pack.zip", "compressed": true, "downloadState": 2},
        "odd": {"md5": 5, "path": 6, "compressed": "yes"},
        "plain": "x",
        "listed": ["ddd"]
    },
    "searchPaths": ["res", 3, "src/"]
})";

// Each call overwrites the same m.manifest, which works because the file is read before the
// function returns. The folder becomes the manifest root, and the caller has to release the
// result.
Manifest* parsed(const std::string& dir, const std::string& text)
{
    writeFile(dir + "/m.manifest", text);
    auto* m = new Manifest();
    m->parseFile(dir + "/m.manifest");
    return m;
}

TEST(ManifestTest, ReadsEveryKeyWithItsDefaults)
{
    TempDir dir;
    LogCapture log;
    Manifest* m = parsed(dir.path(), FULL);
    ASSERT_TRUE(m->isLoaded());
    EXPECT_TRUE(m->isVersionLoaded());
    // Entries that are not objects are no assets: their state could not be
    // recorded.
    EXPECT_TRUE(log.contains("asset \"plain\" is not an object"));
    EXPECT_TRUE(log.contains("asset \"listed\" is not an object"));
    // The missing slash is added, so that asset paths can simply be appended.
    EXPECT_EQ("http://cdn.example/v2/", m->getPackageUrl());
    EXPECT_EQ("http://cdn.example/project.manifest", m->getManifestFileUrl());
    EXPECT_EQ("http://cdn.example/version.manifest", m->getVersionFileUrl());
    EXPECT_EQ("1.10", m->getVersion());
    EXPECT_EQ("3.x", m->getEngineVersion());
    // File order, not sorted order: "b" stays in front of "a".
    EXPECT_EQ((std::vector<std::string> { "b", "a" }), m->getGroups());
    EXPECT_EQ("0", m->getGroupVersions().at("a")); // not a string
    EXPECT_EQ(dir.path() + "/", m->getManifestRoot());
    const auto& assets = m->getAssets();
    // Six entries are listed and the two that are no objects drop out.
    ASSERT_EQ(4u, assets.size());
    // Without a "path" the key itself serves as the path.
    EXPECT_EQ("img/a.png", assets.at("img/a.png").path);
    EXPECT_EQ("src/main.luac", assets.at("script").path);
    EXPECT_EQ(Manifest::DownloadState::DOWNLOADING, assets.at("script").downloadState);
    EXPECT_TRUE(assets.at("pack").compressed);
    // A value of the wrong type counts as missing and does not refuse the manifest: 5 gives an
    // empty checksum, 6 gives the key as path, and "yes" gives false.
    EXPECT_EQ("", assets.at("odd").md5);
    EXPECT_EQ("odd", assets.at("odd").path);
    EXPECT_FALSE(assets.at("odd").compressed);
    EXPECT_EQ((std::vector<std::string> { "res", "src/" }), m->getSearchPaths());

    // The same object reads a version file later: only the version keys.
    writeFile(dir.file("v.manifest"), R"({"version": "2", "packageUrl": "x", "assets": {}})");
    m->parseVersionFile(dir.file("v.manifest"));
    EXPECT_TRUE(m->isVersionLoaded());
    // Reading a version file also drops what the full manifest had loaded, so the four assets from
    // before are gone.
    EXPECT_FALSE(m->isLoaded());
    EXPECT_EQ("2", m->getVersion());
    EXPECT_TRUE(m->getAssets().empty());
    m->release();

    // An empty URL must stay empty. Adding the slash here too would turn it into "/".
    Manifest* empty = parsed(dir.path(), R"({"packageUrl": ""})");
    EXPECT_EQ("", empty->getPackageUrl());
    empty->release();
}

TEST(ManifestTest, PathsLeavingTheStorageRefuseTheManifest)
{
    TempDir dir;
    // Covers parent steps at the start and in the middle, absolute paths, backslashes as
    // separators, a key that acts as the path, an empty asset path, and a "." step in a search
    // path. The last two rows are no JSON object.
    const char* refused[] = {
        R"({"assets": {"a": {"path": "../outside.txt"}}})",
        R"({"assets": {"a": {"path": "/etc/passwd"}}})",
        R"({"assets": {"a": {"path": "img/../../x"}}})",
        R"({"assets": {"a": {"path": "img\\..\\x"}}})",
        R"({"assets": {"../key-as-path": {"md5": "1"}}})",
        R"({"assets": {"a": {"path": ""}}})",
        R"({"searchPaths": ["../up"]})",
        R"({"searchPaths": ["/abs/"]})",
        R"({"searchPaths": ["a/./b"]})",
        "[1, 2]",
        "{not json",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        LogCapture log;
        Manifest* m = parsed(dir.path(), text);
        EXPECT_FALSE(m->isLoaded());
        // A refusal is total: not even the version counts as loaded, and no asset accepted before
        // the bad entry remains.
        EXPECT_FALSE(m->isVersionLoaded());
        EXPECT_TRUE(m->getAssets().empty());
        m->release();
    }
    // Subfolders are allowed. An empty search path is fine as well, although an empty asset path
    // is refused above.
    Manifest* fine = parsed(dir.path(), R"({"assets": {"a": {"path": "deep/er/a.png"}}, "searchPaths": ["", "res/", "a/b"]})");
    EXPECT_TRUE(fine->isLoaded());
    fine->release();
}

TEST(ManifestTest, OversizedFilesAreNotRead)
{
    TempDir dir;
    std::string path = dir.file("huge.manifest");
    // The text itself is a valid manifest, so the size is the only reason left to refuse it.
    writeFile(path, R"({"version": "1", "assets": {}})");
    int fd = open(path.c_str(), O_WRONLY);
    // One byte above the limit. ftruncate extends the file with zeros without writing them.
    ASSERT_EQ(0, ftruncate(fd, Manifest::MAX_FILE_SIZE + 1)); // sparse: cheap
    close(fd);
    LogCapture log;
    Manifest m;
    m.parseFile(path);
    EXPECT_FALSE(m.isLoaded());
    EXPECT_TRUE(log.contains("huge.manifest"));
}

TEST(ManifestTest, DeeplyNestedTextIsRefusedBeforeParsing)
{
    TempDir dir;
    LogCapture log;
    // The brackets balance, so the depth is the only thing wrong with the text. A recursive parser
    // uses stack for each level, which is why the check has to come before parsing.
    std::string deep = "{\"version\": \"1\", \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    Manifest* m = parsed(dir.path(), deep);
    EXPECT_FALSE(m->isLoaded());
    EXPECT_TRUE(log.contains("nested"));
    m->release();
    // Brackets inside strings do not count.
    Manifest* fine = parsed(dir.path(), "{\"version\": \"" + std::string(200, '[') + "\\\"{\"}");
    // The string holds 200 brackets, then an escaped quote and a brace. A scan that ignored the
    // backslash would take the string as ended there and count the brace.
    EXPECT_TRUE(fine->isLoaded());
    fine->release();
}

TEST(ManifestTest, VersionsCompareAsTextWithGroupsInOrder)
{
    TempDir dir;
    // Groups count with their order: the same two groups listed the other way round make a
    // different version, and so does a group found on one side only.
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        { R"({"version": "1.10"})", R"({"version": "1.9"})", false },
        { R"({"version": "1.0"})", R"({"version": "1.0"})", true },
        { R"({"version": "1", "groupVersions": {"x": "1", "y": "2"}})",
          R"({"version": "1", "groupVersions": {"x": "1", "y": "2"}})", true },
        { R"({"version": "1", "groupVersions": {"x": "1", "y": "2"}})",
          R"({"version": "1", "groupVersions": {"y": "2", "x": "1"}})", false },
        { R"({"version": "1", "groupVersions": {"x": "1"}})", R"({"version": "1"})", false },
        { R"({"version": "1", "groupVersions": {"x": "1"}})", R"({"version": "1", "groupVersions": {"x": "2"}})",
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        Manifest* a = parsed(dir.path(), c.a);
        Manifest* b = parsed(dir.path(), c.b);
        EXPECT_EQ(c.same, a->sameVersionAs(b));
        // Asked both ways, since a comparison that walks only its own groups would miss a group
        // that just the other side has.
        EXPECT_EQ(c.same, b->sameVersionAs(a));
        a->release();
        b->release();
    }
}

TEST(ManifestTest, DiffComparesChecksumTextsOnly)
{
    TempDir dir;
    // "moved" keeps its checksum but changes its path, and so must not show up in the difference.
    Manifest* oldM = parsed(dir.path(), R"({"assets": {
        "same": {"md5": "1"}, "moved": {"md5": "2", "path": "old/p"}, "changed": {"md5": "3"}, "gone": {"md5": "4"}}})");
    Manifest* newM = parsed(dir.path(), R"({"assets": {
        "same": {"md5": "1"}, "moved": {"md5": "2", "path": "new/p"}, "changed": {"md5": "33", "path": "c2"},
        "fresh": {"md5": "5"}}})");
    // Called on the older manifest, so ADDED and DELETED are meant as seen from there.
    auto diff = oldM->diffAssets(newM);
    ASSERT_EQ(3u, diff.size());
    EXPECT_EQ(Manifest::DiffType::MODIFIED, diff.at("changed").type);
    EXPECT_EQ("c2", diff.at("changed").asset.path); // the newer side
    EXPECT_EQ(Manifest::DiffType::DELETED, diff.at("gone").type);
    EXPECT_EQ(Manifest::DiffType::ADDED, diff.at("fresh").type);
    oldM->release();
    newM->release();
}

TEST(ManifestTest, UnfinishedUnitsAndRecordedStates)
{
    TempDir dir;
    Manifest* m = parsed(dir.path(), FULL);
    cc::extension::Downloader::DownloadUnits units;
    // A unit that is already in the map must be left as it is, so this URL has to survive the
    // call.
    units["img/a.png"].srcUrl = "kept";
    m->collectUnfinishedUnits(&units);
    // Four assets less the finished one; the unit set above is among the three.
    ASSERT_EQ(3u, units.size()); // "pack" is done
    EXPECT_EQ("kept", units["img/a.png"].srcUrl);
    const auto& script = units.at("script");
    // The package URL plus the asset's path, not its key. The storage path below is built the same
    // way from the manifest root.
    EXPECT_EQ("http://cdn.example/v2/src/main.luac", script.srcUrl);
    EXPECT_EQ(dir.path() + "/src/main.luac", script.storagePath);
    // Its recorded state is DOWNLOADING, so a partial file may exist. "odd" was never started and
    // begins from nothing.
    EXPECT_TRUE(script.resumeDownload);
    EXPECT_EQ("bbb", script.md5);
    EXPECT_FALSE(units.at("odd").resumeDownload);

    m->setAssetState("img/a.png", Manifest::DownloadState::SUCCESSED);
    m->setAssetState("script", Manifest::DownloadState::SUCCESSED);
    // Neither an unknown name nor an entry that is no object can take a state. Both calls must
    // pass without effect and add nothing to the text.
    m->setAssetState("nobody", Manifest::DownloadState::SUCCESSED);
    m->setAssetState("plain", Manifest::DownloadState::SUCCESSED);
    ASSERT_TRUE(m->writeToFile(dir.file("out.manifest")));
    std::string text = readFile(dir.file("out.manifest"));
    EXPECT_NE(std::string::npos, text.find("\n    \"packageUrl\": ")); // 4-space indent
    EXPECT_EQ(std::string::npos, text.find("nobody"));
    EXPECT_EQ('\n', text.back());

    Manifest again;
    again.parseFile(dir.file("out.manifest"));
    ASSERT_TRUE(again.isLoaded());
    // Read back through a second object, which shows that the states reached the written JSON and
    // not just the assets in memory.
    EXPECT_EQ(Manifest::DownloadState::SUCCESSED, again.getAssets().at("img/a.png").downloadState);
    EXPECT_EQ(Manifest::DownloadState::SUCCESSED, again.getAssets().at("script").downloadState);
    EXPECT_EQ(Manifest::DownloadState::UNSTARTED, again.getAssets().at("odd").downloadState);
    EXPECT_EQ(4u, again.getAssets().size());
    m->release();
}

TEST(ManifestTest, SearchPathsGoInFrontUnderTheRoot)
{
    TempDir dir;
    cc::FileUtils* files = cc::FileUtils::getInstance();
    // The search paths belong to a shared singleton, so they are kept here and put back at the
    // end.
    std::vector<std::string> before = files->getSearchPaths();
    Manifest* m = parsed(dir.path(), R"({"searchPaths": ["res", "src/"]})");
    m->addSearchPathsInFront();
    std::vector<std::string> after = files->getSearchPaths();
    // The two listed paths and the manifest root itself.
    ASSERT_EQ(before.size() + 3, after.size());
    // "res" gets its missing slash, while "src/" below does not get a second one.
    EXPECT_EQ(dir.path() + "/res/", after[0]);
    EXPECT_EQ(dir.path() + "/src/", after[1]);
    EXPECT_EQ(dir.path() + "/", after[2]);
    files->setSearchPaths(before);
    m->release();
    cc::FileUtils::destroyInstance();
}

} // namespace
