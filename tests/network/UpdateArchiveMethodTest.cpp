// Update archives the unpacker must refuse as a whole, before writing any
// file: entries compressed in a method it cannot inflate (bzip2 and lzma,
// made by zip -Z bzip2 and python3's zipfile,
// tests/fixtures/compression/make_methods.sh), enciphered entries (zip -P,
// and a plain entry with only the enciphered flag set), and entries whose
// bytes do not match what the archive records for them: shorter or longer
// than the recorded size, or a wrong CRC (python3's zipfile, patched by
// tests/fixtures/network/make_damaged_entries.py), also data that runs past
// a recorded size and CRC that fit its start; and files that would take the
// place of a folder, which are refused before any file is renamed. A file
// that cannot take its name after others did (an immutable file, or a
// rename made to fail) refuses the package too: every file it replaced is
// put back and the folders it made are removed. The package updater
// reports error 3 and the manifest updater event 10; no compressed bytes
// and no part of a damaged entry are ever written as a file, and a refused
// package changes nothing. An intact package, also one with an entry named
// like another's temporary file, unpacks as recorded.

#include "NetworkTestSupport.h"

#include "base/EventDispatcher.h"
#include "director/Director.h"
#include "extension/ArchiveExtractor.h"
#include "extension/AssetsManager.h"
#include "extension/AssetsManagerEx.h"
#include "extension/EventListenerAssetsManagerEx.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "platform/UserDefault.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

using namespace cc;
using namespace cc::extension;
using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::pumpUntil;
using corvid::test::readFile;
using corvid::test::ServerProcess;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

const char* const kMethodArchives[] = {"bzip2-main.zip", "lzma-main.zip", "bzip2-zip-tool.zip"};

// Every file under the folder (folders left out), relative to it.
std::vector<std::string> filesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    if (!std::filesystem::exists(folder))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Every file and folder under the folder, hidden ones too, relative to it.
std::vector<std::string> pathsUnder(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        paths.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string methodFixture(const char* name) { return readFile(fixture(std::string("compression/") + name)); }

// Packages of make_damaged_entries.py, made into a temporary folder.
class DamagedPackages {
public:
    DamagedPackages()
    {
        made = corvid::test::run("/usr/bin/python3 " + corvid::test::shellQuote(fixture("network/make_damaged_entries.py"))
                                 + " " + corvid::test::shellQuote(dir.path())) == 0;
    }
    std::string path(const std::string& name) const { return dir.file(name + ".zip"); }
    std::string bytes(const std::string& name) const { return readFile(path(name)); }
    bool made = false;

private:
    TempDir dir;
};

struct DamagedCase {
    const char* package;
    const char* why; // the reason given, also in the log line
};

const DamagedCase kDamaged[] = {
    {"short-deflate", "entry a.txt is damaged: 5 of 10 bytes read"},
    {"short-stored", "entry a.txt is damaged: 5 of 10 bytes read"},
    {"long-deflate", "entry a.txt is damaged: its data runs past the recorded 5 bytes"},
    {"long-stored", "entry a.txt is damaged: its data runs past the recorded 5 bytes"},
    // The recorded size and CRC are those of the data's first 3 bytes, or of
    // none of its 39.
    {"prefix-deflate", "entry a.txt is damaged: its data runs past the recorded 3 bytes"},
    {"prefix-stored", "entry a.txt is damaged: its data runs past the recorded 3 bytes"},
    {"zero-deflate", "entry a.txt is damaged: its data runs past the recorded 0 bytes"},
    {"zero-stored", "entry a.txt is damaged: its data runs past the recorded 0 bytes"},
    {"crc-deflate", "CRC mismatch in entry a.txt"},
};

struct PackageRun {
    std::vector<int> errors;
    int successes = 0;
    std::vector<std::string> files; // under the storage folder afterwards
    std::string version;            // installed version afterwards
    std::string oldFile;            // storage/a.txt afterwards
    std::map<std::string, std::string> contents; // every file but the package, afterwards
    std::vector<std::string> paths; // every file and folder under the storage folder afterwards
};

// Serves the package with version "v2" to a package updater whose storage
// already holds a.txt from an earlier release (and what `prepare` puts into
// the storage folder), and runs the update; `finish` runs on the storage
// folder afterwards, before it is removed.
PackageRun runPackageUpdater(const std::string& package,
                             const std::function<void(const std::string&)>& prepare = {},
                             const std::function<void(const std::string&)>& finish = {})
{
    PackageRun result;
    TempDir root, work, data;
    ServerProcess server("http_server.py", {"--root", root.path()});
    EXPECT_TRUE(server.ok());
    if (!server.ok())
        return result;
    UserDefault::destroyInstance();
    HostPaths::setDataRoot(data.path());
    const std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
    writeFile(root.file("version.txt"), "v2");
    writeFile(root.file("game.zip"), package);
    const std::string storage = work.path() + "/store/";
    EXPECT_TRUE(ArchiveExtractor::makeDirectories(storage));
    writeFile(storage + "a.txt", "old a");
    if (prepare)
        prepare(storage);
    AssetsManager* manager = AssetsManager::create(
        server.url("/files/game.zip").c_str(), server.url("/files/version.txt").c_str(), storage.c_str(),
        [&](int code) { result.errors.push_back(code); }, [](int) {}, [&]() { ++result.successes; });
    manager->retain();
    manager->update();
    EXPECT_TRUE(pumpUntil([&] { return result.successes + result.errors.size() > 0; }));
    result.files = filesUnder(storage);
    for (const std::string& file : result.files)
        if (file != "engine-update-temp-package.zip")
            result.contents[file] = readFile(storage + file);
    result.paths = pathsUnder(storage);
    result.version = manager->getVersion();
    result.oldFile = readFile(storage + "a.txt");
    if (finish)
        finish(storage);
    manager->release();
    FileUtils::getInstance()->setSearchPaths(searchPaths);
    UserDefault::destroyInstance();
    HostPaths::setDataRoot("");
    return result;
}

struct ManifestRun {
    std::vector<EventAssetsManagerEx::EventCode> codes;
    std::vector<std::string> messages;
    std::vector<std::string> files; // under the storage folder afterwards
    std::string storage;
    std::string localVersion;
};

// Serves release 2.0 with the package as its one compressed asset pack.zip to
// a manifest updater at release 1.0, and runs the update to its end.
ManifestRun runManifestUpdater(const std::string& package)
{
    using Code = EventAssetsManagerEx::EventCode;
    ManifestRun result;
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    TempDir root, bundle, work;
    ServerProcess server("http_server.py", {"--root", root.path()});
    EXPECT_TRUE(server.ok());
    if (!server.ok())
        return result;
    const std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
    const std::string storage = work.path() + "/storage/";
    result.storage = storage;
    auto manifest = [&](const std::string& version, const std::string& assets) {
        return "{\"version\": \"" + version + "\", \"packageUrl\": \"" + server.url("/files/v2") +
               "\", \"remoteManifestUrl\": \"" + server.url("/files/project.manifest") +
               "\", \"remoteVersionUrl\": \"" + server.url("/files/version.manifest") + "\", \"assets\": {" +
               assets + "}}\n";
    };
    writeFile(bundle.file("project.manifest"), manifest("1.0", ""));
    EXPECT_EQ(0, corvid::test::run("mkdir -p " + corvid::test::shellQuote(root.file("v2"))));
    writeFile(root.file("v2/pack.zip"), package);
    writeFile(root.file("version.manifest"), R"({"version": "2.0"})");
    writeFile(root.file("project.manifest"),
              manifest("2.0", "\"pack.zip\": {\"md5\": \"" + corvid::test::md5sum(root.file("v2/pack.zip")) +
                                  "\", \"compressed\": true}"));

    AssetsManagerEx* manager = AssetsManagerEx::create(bundle.file("project.manifest"), storage);
    manager->retain();
    auto* listener = EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx* e) {
        if (!e)
            return;
        result.codes.push_back(e->getEventCode());
        result.messages.push_back(e->getMessage());
    });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    manager->update();
    EXPECT_TRUE(pumpUntil([&] {
        return !result.codes.empty() &&
               (result.codes.back() == Code::UPDATE_FINISHED || result.codes.back() == Code::UPDATE_FAILED);
    }));
    result.files = filesUnder(storage);
    result.localVersion = manager->getLocalManifest()->getVersion();
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    manager->release();
    FileUtils::getInstance()->setSearchPaths(searchPaths);
    return result;
}

// The manifest updater's run failed on unpacking pack.zip: event 10 for it,
// the update failed, the archive removed and none of its entries written.
void expectUnpackFailure(const ManifestRun& run)
{
    using Code = EventAssetsManagerEx::EventCode;
    ASSERT_FALSE(run.codes.empty());
    EXPECT_EQ(run.codes.back(), Code::UPDATE_FAILED);
    const auto decompress = std::find(run.codes.begin(), run.codes.end(), Code::ERROR_DECOMPRESS);
    ASSERT_NE(decompress, run.codes.end());
    EXPECT_EQ(run.messages[size_t(decompress - run.codes.begin())], "Unable to decompress file " + run.storage + "pack.zip");
    EXPECT_EQ(std::count(run.codes.begin(), run.codes.end(), Code::UPDATE_FINISHED), 0);
    for (const std::string& file : run.files)
        EXPECT_TRUE(file == "project.manifest.temp" || file == "version.manifest") << file;
    EXPECT_EQ(run.localVersion, "1.0");
}

} // namespace

TEST(UpdateArchiveMethod, TheUnpackerRefusesTheWholeArchiveByEntryAndMethod)
{
    for (const char* archive : kMethodArchives) {
        SCOPED_TRACE(archive);
        TempDir dir;
        writeFile(dir.file("in.zip"), methodFixture(archive));
        LogCapture log;
        std::string why;
        EXPECT_FALSE(ArchiveExtractor::extract(dir.file("in.zip"), dir.path() + "/out/", &why));
        const std::string method = std::string(archive).find("lzma") != std::string::npos
                                       ? "entry main is compressed with lzma (method 14)"
                                       : "entry main is compressed with bzip2 (method 12)";
        EXPECT_NE(why.find(method), std::string::npos) << why;
        EXPECT_NE(why.find("pack the archive again with deflate or stored entries"), std::string::npos) << why;
        EXPECT_TRUE(log.contains("ArchiveExtractor: " + dir.file("in.zip") + " refused: " + method));
        // Not the stored or deflated entry before main either: all or nothing.
        EXPECT_EQ(filesUnder(dir.path() + "/out"), std::vector<std::string>{});
    }
}

TEST(UpdateArchiveMethod, ThePackageUpdaterReportsErrorThreeAndWritesNothing)
{
    for (const char* archive : kMethodArchives) {
        SCOPED_TRACE(archive);
        const PackageRun run = runPackageUpdater(methodFixture(archive));
        EXPECT_EQ(run.errors, std::vector<int>{(int)AssetsManager::ErrorCode::UNCOMPRESS});
        EXPECT_EQ(run.successes, 0);
        // Only the downloaded package itself and the earlier file: no entry,
        // no temporary file.
        EXPECT_EQ(run.files, (std::vector<std::string>{"a.txt", "engine-update-temp-package.zip"}));
        EXPECT_EQ(run.oldFile, "old a");
        EXPECT_EQ(run.version, "");
    }
}

TEST(UpdateArchiveMethod, TheManifestUpdaterPostsEventTenAndWritesNothing)
{
    for (const char* archive : kMethodArchives) {
        SCOPED_TRACE(archive);
        expectUnpackFailure(runManifestUpdater(methodFixture(archive)));
    }
}

// An entry whose bytes or CRC do not match its record refuses the whole
// package: first.txt before it is not written, an a.txt already there keeps
// its bytes, and the reason names the entry (with the byte counts when it
// ran short). The same folder then takes an intact package.
TEST(UpdateArchiveMethod, TheUnpackerRefusesAnEntryThatDoesNotMatchItsRecord)
{
    DamagedPackages packages;
    ASSERT_TRUE(packages.made);
    TempDir dir;
    const std::string out = dir.path() + "/out/";
    ASSERT_TRUE(ArchiveExtractor::makeDirectories(out));
    writeFile(out + "a.txt", "old a");
    for (const DamagedCase& damaged : kDamaged) {
        SCOPED_TRACE(damaged.package);
        LogCapture log;
        std::string why;
        EXPECT_FALSE(ArchiveExtractor::extract(packages.path(damaged.package), out, &why));
        EXPECT_EQ(why, damaged.why);
        EXPECT_TRUE(log.contains("ArchiveExtractor: " + packages.path(damaged.package) + " refused: " + damaged.why));
        EXPECT_EQ(filesUnder(out), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(readFile(out + "a.txt"), "old a");
    }

    // An intact package still unpacks in full, an entry of many read pieces
    // and an empty one included.
    ASSERT_TRUE(ArchiveExtractor::extract(packages.path("intact"), out));
    EXPECT_EQ(filesUnder(out), (std::vector<std::string>{"a.txt", "big.bin", "empty.txt", "first.txt"}));
    EXPECT_EQ(readFile(out + "a.txt"), "helloworld");
    EXPECT_EQ(readFile(out + "first.txt"), "first entry\n");
    EXPECT_EQ(readFile(out + "empty.txt"), "");
    const std::string big = readFile(out + "big.bin");
    ASSERT_EQ(big.size(), 20000u);
    for (size_t i = 0; i < big.size(); ++i)
        if ((unsigned char)big[i] != ((i * 7 + i / 251) & 0xFF))
            FAIL() << "big.bin differs at byte " << i;
}

// Every file takes its name only after all were read; an entry named like
// another's temporary file keeps its own bytes and the other gets its own.
TEST(UpdateArchiveMethod, TheUnpackerKeepsEntriesNamedLikeItsTemporaryFiles)
{
    DamagedPackages packages;
    ASSERT_TRUE(packages.made);
    TempDir dir;
    const std::string out = dir.path() + "/out/";
    ASSERT_TRUE(ArchiveExtractor::makeDirectories(out));
    ASSERT_TRUE(ArchiveExtractor::extract(packages.path("temp-names"), out));
    EXPECT_EQ(filesUnder(out), (std::vector<std::string>{"a.txt", "a.txt.unzip-temp"}));
    EXPECT_EQ(readFile(out + "a.txt"), "outer\n");
    EXPECT_EQ(readFile(out + "a.txt.unzip-temp"), "inner\n");
}

// A package whose entry holds fewer or more bytes than recorded fails the
// update in both updaters, as any unreadable package does; one whose
// recorded size and CRC fit the start of its data too.
TEST(UpdateArchiveMethod, TheUpdatersRefuseAPackageWithAShortOrLongEntry)
{
    DamagedPackages packages;
    ASSERT_TRUE(packages.made);
    for (const char* package : {"short-deflate", "short-stored", "prefix-deflate", "zero-stored"}) {
        SCOPED_TRACE(package);
        const PackageRun run = runPackageUpdater(packages.bytes(package));
        EXPECT_EQ(run.errors, std::vector<int>{(int)AssetsManager::ErrorCode::UNCOMPRESS});
        EXPECT_EQ(run.successes, 0);
        EXPECT_EQ(run.files, (std::vector<std::string>{"a.txt", "engine-update-temp-package.zip"}));
        EXPECT_EQ(run.oldFile, "old a");
        EXPECT_EQ(run.version, "");

        expectUnpackFailure(runManifestUpdater(packages.bytes(package)));
    }
}

// Packages with a file where a folder is, or will be: b, q/c and q (the
// package makes q a folder for q/c), and b and res where the folder already
// has res/. Refused before any file takes its name, so the b already there
// keeps its bytes.
struct FolderCase {
    const char* package;
    bool oldFolder; // the folder holds res/keep from an earlier release
    const char* why;
};

const FolderCase kFolderCases[] = {
    {"file-and-its-folder", false, "entry q would replace a folder of that name"},
    {"file-over-folder", true, "entry res would replace a folder of that name"},
};

void prepareEarlierRelease(const std::string& folder, bool oldFolder)
{
    writeFile(folder + "b", "old b");
    if (oldFolder) {
        ASSERT_TRUE(ArchiveExtractor::makeDirectories(folder + "res"));
        writeFile(folder + "res/keep", "old keep");
    }
}

TEST(UpdateArchiveMethod, TheUnpackerRefusesAFileWhereAFolderIsBeforeRenamingAny)
{
    DamagedPackages packages;
    ASSERT_TRUE(packages.made);
    for (const FolderCase& c : kFolderCases) {
        SCOPED_TRACE(c.package);
        TempDir dir;
        const std::string out = dir.path() + "/out/";
        ASSERT_TRUE(ArchiveExtractor::makeDirectories(out));
        prepareEarlierRelease(out, c.oldFolder);
        LogCapture log;
        std::string why;
        EXPECT_FALSE(ArchiveExtractor::extract(packages.path(c.package), out, &why));
        EXPECT_EQ(why, c.why);
        EXPECT_TRUE(log.contains("ArchiveExtractor: " + packages.path(c.package) + " refused: " + c.why));
        EXPECT_EQ(readFile(out + "b"), "old b");
        if (c.oldFolder) {
            EXPECT_EQ(filesUnder(out), (std::vector<std::string>{"b", "res/keep"}));
            EXPECT_EQ(readFile(out + "res/keep"), "old keep");
        } else {
            EXPECT_EQ(filesUnder(out), std::vector<std::string>{"b"});
        }
    }
}

TEST(UpdateArchiveMethod, ThePackageUpdaterRefusesAFileWhereAFolderIsAndReplacesNothing)
{
    DamagedPackages packages;
    ASSERT_TRUE(packages.made);
    for (const FolderCase& c : kFolderCases) {
        SCOPED_TRACE(c.package);
        const PackageRun run = runPackageUpdater(packages.bytes(c.package),
                                                 [&](const std::string& storage) { prepareEarlierRelease(storage, c.oldFolder); });
        EXPECT_EQ(run.errors, std::vector<int>{(int)AssetsManager::ErrorCode::UNCOMPRESS});
        EXPECT_EQ(run.successes, 0);
        std::map<std::string, std::string> expected {{"a.txt", "old a"}, {"b", "old b"}};
        if (c.oldFolder)
            expected["res/keep"] = "old keep";
        EXPECT_EQ(run.contents, expected);
        EXPECT_EQ(run.version, "");
    }
}

namespace {

// A package of b, q/c and res/x.png over an earlier release of b and
// res/x.png, whose res/x.png cannot take its name after b (and q/c) did.
// The earlier b and res/x.png keep their bytes, the folder q/ the package
// made is gone, no temporary or set-aside file is left, and the reason is
// logged as given.
void prepareTwoReplaced(const std::string& folder)
{
    writeFile(folder + "b", "old b");
    ASSERT_TRUE(ArchiveExtractor::makeDirectories(folder + "res"));
    writeFile(folder + "res/x.png", "old x");
}

// The unpacker's rename, failing once with EPERM: the first rename from the
// target path, or the first one onto it.
struct RenameFault {
    std::string target;
    bool fromTarget = false;
    bool spent = false;
};
RenameFault renameFault;

int renameWithFault(const char* from, const char* to)
{
    if (!renameFault.spent && renameFault.target == (renameFault.fromTarget ? from : to)) {
        renameFault.spent = true;
        errno = EPERM;
        return -1;
    }
    return ::rename(from, to);
}

// Puts the unpacker's own rename back when the test ends.
struct RenameHook {
    RenameHook(const std::string& target, bool fromTarget)
    {
        renameFault = RenameFault {target, fromTarget, false};
        ArchiveExtractor::renameFile = renameWithFault;
    }
    ~RenameHook() { ArchiveExtractor::renameFile = ::rename; }
};

} // namespace

TEST(UpdateArchiveMethod, AFailedRenamePutsBackEveryReplacedFile)
{
    DamagedPackages packages;
    ASSERT_TRUE(packages.made);
    const std::string zip = packages.path("replace-two");
    // The earlier res/x.png cannot step aside, or the new one cannot take
    // its name once the earlier one stepped aside.
    for (const bool fromTarget : {true, false}) {
        SCOPED_TRACE(fromTarget ? "setting the earlier file aside fails" : "renaming the new file fails");
        TempDir dir;
        const std::string out = dir.path() + "/out/";
        ASSERT_TRUE(ArchiveExtractor::makeDirectories(out));
        prepareTwoReplaced(out);
        {
            RenameHook hook(out + "res/x.png", fromTarget);
            LogCapture log;
            std::string why;
            EXPECT_FALSE(ArchiveExtractor::extract(zip, out, &why));
            EXPECT_TRUE(renameFault.spent);
            EXPECT_EQ(why, "cannot rename res/x.png: Operation not permitted");
            EXPECT_TRUE(log.contains("ArchiveExtractor: " + zip + " refused: " + why));
        }
        EXPECT_EQ(pathsUnder(out), (std::vector<std::string>{"b", "res", "res/x.png"}));
        EXPECT_EQ(readFile(out + "b"), "old b");
        EXPECT_EQ(readFile(out + "res/x.png"), "old x");

        // The same folder then takes the package whole, and keeps none of the
        // earlier files aside.
        ASSERT_TRUE(ArchiveExtractor::extract(zip, out));
        EXPECT_EQ(pathsUnder(out), (std::vector<std::string>{"b", "q", "q/c", "res", "res/x.png"}));
        EXPECT_EQ(readFile(out + "b"), "new b\n");
        EXPECT_EQ(readFile(out + "q/c"), "new c\n");
        EXPECT_EQ(readFile(out + "res/x.png"), "new x\n");
    }
}

namespace {

// chattr +i: not even root may rename or replace the file. Empty when that
// works here, otherwise why not.
std::string immutableUnavailable()
{
    TempDir dir;
    writeFile(dir.file("probe"), "probe");
    if (corvid::test::run("chattr +i " + corvid::test::shellQuote(dir.file("probe")) + " 2>/dev/null") != 0)
        return "chattr +i is not available here (needs the chattr tool, CAP_LINUX_IMMUTABLE and ext2/3/4, xfs or btrfs)";
    const bool held = ::rename(dir.file("probe").c_str(), dir.file("moved").c_str()) != 0;
    corvid::test::run("chattr -i " + corvid::test::shellQuote(dir.file("probe")) + " 2>/dev/null");
    return held ? std::string() : "an immutable file can still be renamed here";
}

} // namespace

TEST(UpdateArchiveMethod, ThePackageUpdaterKeepsTheEarlierVersionWholeWhenAFileIsImmutable)
{
    const std::string unavailable = immutableUnavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    DamagedPackages packages;
    ASSERT_TRUE(packages.made);
    LogCapture log;
    const PackageRun run = runPackageUpdater(
        packages.bytes("replace-two"),
        [](const std::string& storage) {
            prepareTwoReplaced(storage);
            ASSERT_EQ(0, corvid::test::run("chattr +i " + corvid::test::shellQuote(storage + "res/x.png")));
        },
        [](const std::string& storage) { corvid::test::run("chattr -i " + corvid::test::shellQuote(storage + "res/x.png")); });
    EXPECT_EQ(run.errors, std::vector<int>{(int)AssetsManager::ErrorCode::UNCOMPRESS});
    EXPECT_EQ(run.successes, 0);
    EXPECT_EQ(run.version, "");
    EXPECT_EQ(run.contents, (std::map<std::string, std::string>{{"a.txt", "old a"}, {"b", "old b"}, {"res/x.png", "old x"}}));
    EXPECT_EQ(run.paths, (std::vector<std::string>{"a.txt", "b", "engine-update-temp-package.zip", "res", "res/x.png"}));
    EXPECT_TRUE(log.contains("refused: cannot rename res/x.png: Operation not permitted"));
}

// An entry marked enciphered is refused by name, before anything is written:
// one packed by zip -P, and a plain one with only the flag set (it would
// otherwise be written as it is).
TEST(UpdateArchiveMethod, TheUnpackerRefusesAnEncipheredEntry)
{
    DamagedPackages packages;
    ASSERT_TRUE(packages.made);
    TempDir source;
    ASSERT_TRUE(ArchiveExtractor::makeDirectories(source.file("d")));
    writeFile(source.file("b"), "new b\n");
    writeFile(source.file("d/x"), "new x\n");
    ASSERT_EQ(0, corvid::test::run("cd " + corvid::test::shellQuote(source.path()) +
                                   " && zip -q -X -r -P secret pack.zip b d"));
    const struct {
        std::string zip;
        std::string entry;
    } cases[] = {{source.file("pack.zip"), "b"}, {packages.path("enciphered-flag"), "a.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zip);
        TempDir dir;
        const std::string out = dir.path() + "/out/";
        ASSERT_TRUE(ArchiveExtractor::makeDirectories(out));
        writeFile(out + "a.txt", "old a");
        LogCapture log;
        std::string why;
        EXPECT_FALSE(ArchiveExtractor::extract(c.zip, out, &why));
        const std::string expected = "entry " + c.entry +
                                     " is enciphered, which this reader cannot unpack: pack the archive again without a password";
        EXPECT_EQ(why, expected);
        EXPECT_TRUE(log.contains("ArchiveExtractor: " + c.zip + " refused: " + expected));
        EXPECT_EQ(pathsUnder(out), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(readFile(out + "a.txt"), "old a");
    }

    const PackageRun run = runPackageUpdater(readFile(source.file("pack.zip")));
    EXPECT_EQ(run.errors, std::vector<int>{(int)AssetsManager::ErrorCode::UNCOMPRESS});
    EXPECT_EQ(run.successes, 0);
    EXPECT_EQ(run.paths, (std::vector<std::string>{"a.txt", "engine-update-temp-package.zip"}));
    EXPECT_EQ(run.oldFile, "old a");
    EXPECT_EQ(run.version, "");
}
