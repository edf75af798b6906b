// File utilities: search-list rules, resolution order, lookup dictionary,
// the full-path cache (also under concurrent lookups), whole-file and zip
// reads, directories and files, and the host folders.

#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using cc::FileUtils;
using cc::Value;
using cc::ValueMap;
using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::readFile;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// A FileUtils whose disk is a set of names; it records every path asked.
class RecordingFileUtils : public FileUtils {
public:
    // The tests build this object directly instead of through getInstance(), so the constructor
    // has to run init() itself. After it both search lists hold the single entry "".
    RecordingFileUtils() { init(); }
    std::string getWritablePath() const override { return "/w/"; }

    // Names must be spelled exactly as the lookup composes them, because the set compares plain
    // strings and nothing is normalised: "s2/ui/r1/a.png" matches, "/s2/ui/r1/a.png" would not.
    std::set<std::string> existing;
    // Probes are kept in order and with repeats, so a test can check both the sequence and the
    // number of disk questions. It is mutable because isFileExistAtPath() is const.
    mutable std::vector<std::string> asked;

protected:
    bool isFileExistAtPath(const std::string& path) const override
    {
        asked.push_back(path);
        return existing.count(path) > 0;
    }
};

// stat() follows symbolic links, so a link to a folder counts as a folder. A missing path and a
// plain file both give false.
bool isDir(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A failed ASSERT returns only from this helper, and the calling test carries on. The single
// quotes let the shell accept spaces in the path, but a path that itself holds a single quote
// would break the command.
void mkdirs(const std::string& path)
{
    ASSERT_EQ(0, corvid::test::run("mkdir -p '" + path + "'"));
}

// Points the host folders at temporary folders and gives a fresh instance.
class FileUtilsTest : public ::testing::Test {
protected:
    // The roots are set first and the instance is then made anew, so no search list, dictionary or
    // cached path from an earlier test or an earlier root can leak into this one.
    void SetUp() override
    {
        cc::HostPaths::setBundleRoot(bundle.path());
        cc::HostPaths::setDataRoot(data.path());
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
        ASSERT_NE(nullptr, fu);
    }
    // The roots are static settings that outlive the fixture, so they are emptied here; otherwise
    // the next test would start with this test's temporary folders. After destroyInstance() the
    // pointer fu must not be used.
    void TearDown() override
    {
        FileUtils::destroyInstance();
        cc::HostPaths::setBundleRoot("");
        cc::HostPaths::setDataRoot("");
    }
    // TempDir paths carry no trailing slash, so the separator is added here and the name has to be
    // relative.
    std::string inBundle(const std::string& name) const { return bundle.path() + "/" + name; }

    TempDir bundle;
    TempDir data;
    // Borrowed from the singleton: destroyInstance() ends its life, so it is not deleted here.
    FileUtils* fu = nullptr;
};

} // namespace

TEST(FileUtilsSearchLists, PathsAndResolutionDirectoriesAreCompleted)
{
    RecordingFileUtils fu;
    using L = std::vector<std::string>;
    EXPECT_EQ(L{""}, fu.getSearchPaths());
    EXPECT_EQ(L{""}, fu.getSearchResolutionsOrder());

    fu.setSearchRootPath("/r/");
    fu.setSearchPaths({"a", "/abs/b"});
    // The relative "a" gets the root in front and a slash behind, giving "/r/a/". The absolute
    // "/abs/b" gets only the slash. The root itself is appended last because the list did not name
    // it.
    EXPECT_EQ((L{"/r/a/", "/abs/b/", "/r/"}), fu.getSearchPaths());
    // A list that already names the root does not get it a second time, and an empty list still
    // ends up with it, so bundle files stay reachable whatever the caller passes.
    fu.setSearchPaths({"/r/"});
    EXPECT_EQ(L{"/r/"}, fu.getSearchPaths());
    fu.setSearchPaths({});
    EXPECT_EQ(L{"/r/"}, fu.getSearchPaths());
    // The flag true puts the new entry at the front; without it the entry goes to the back. Adding
    // does not move the root to the end again, so "/d/" ends up behind "/r/".
    fu.addSearchPath("c", true);
    fu.addSearchPath("/d");
    EXPECT_EQ((L{"/r/c/", "/r/", "/d/"}), fu.getSearchPaths());

    // The entry "" stands for the folder without a resolution part. It is appended when the caller
    // leaves it out, and is neither doubled nor given a slash when it is already there.
    fu.setSearchResolutionsOrder({"hd", ""});
    EXPECT_EQ((L{"hd/", ""}), fu.getSearchResolutionsOrder());
    fu.setSearchResolutionsOrder({"hd"});
    EXPECT_EQ((L{"hd/", ""}), fu.getSearchResolutionsOrder());
    fu.setSearchResolutionsOrder({});
    EXPECT_EQ(L{""}, fu.getSearchResolutionsOrder());
    fu.addSearchResolutionsOrder("sd", true);
    // An entry that already ends in a slash is kept as it is, so "ld/" does not become "ld//".
    fu.addSearchResolutionsOrder("ld/");
    EXPECT_EQ((L{"sd/", "", "ld/"}), fu.getSearchResolutionsOrder());
}

TEST(FileUtilsSearchLists, CandidatesAreTriedPathsOuterResolutionsInner)
{
    RecordingFileUtils fu;
    // With the default entry "" added to each list there are three paths and three resolutions,
    // hence nine candidates. None of them exists, so every one is probed and the name comes back
    // as it was asked.
    fu.setSearchPaths({"s1", "s2"});
    fu.setSearchResolutionsOrder({"r1", "r2"});
    EXPECT_EQ("ui/a.png", fu.fullPathForFilename("ui/a.png"));
    // The resolution folder goes between the folder part of the name and the file name: "s1/" +
    // "ui/" + "r1/" + "a.png", not "s1/r1/ui/a.png".
    const std::vector<std::string> expected = {
        "s1/ui/r1/a.png", "s1/ui/r2/a.png", "s1/ui/a.png", "s2/ui/r1/a.png", "s2/ui/r2/a.png",
        "s2/ui/a.png",    "ui/r1/a.png",    "ui/r2/a.png", "ui/a.png",
    };
    EXPECT_EQ(expected, fu.asked);

    // The first hit wins and is cached under the name as asked; a miss is
    // not cached.
    fu.asked.clear();
    fu.existing = {"s2/ui/r1/a.png", "ui/a.png"};
    EXPECT_EQ("s2/ui/r1/a.png", fu.fullPathForFilename("ui/a.png"));
    // Three probes fail under s1/ (r1, r2 and the plain folder) and the fourth, s2/ui/r1/a.png,
    // hits. The later candidate "ui/a.png" also exists but is not reached.
    EXPECT_EQ(4u, fu.asked.size());
    fu.asked.clear();
    EXPECT_EQ("s2/ui/r1/a.png", fu.fullPathForFilename("ui/a.png"));
    // An empty record shows that the second answer came from the cache without a question to the
    // disk.
    EXPECT_TRUE(fu.asked.empty());
    EXPECT_EQ((std::unordered_map<std::string, std::string>{{"ui/a.png", "s2/ui/r1/a.png"}}),
              fu.getFullPathCache());
    fu.fullPathForFilename("missing.png");
    EXPECT_EQ(1u, fu.getFullPathCache().size());
    fu.asked.clear();
    fu.fullPathForFilename("missing.png");
    // The repeated miss goes back to the disk, so a file that appears later can be found without
    // purging the cache.
    EXPECT_FALSE(fu.asked.empty());

    // Empty and absolute names are never searched.
    fu.asked.clear();
    EXPECT_EQ("", fu.fullPathForFilename(""));
    // An absolute name is returned unchanged with no existence check, so a non-empty result does
    // not prove that the file is there.
    EXPECT_EQ("/not/there.png", fu.fullPathForFilename("/not/there.png"));
    EXPECT_TRUE(fu.asked.empty());
    EXPECT_FALSE(fu.isAbsolutePath(""));
    EXPECT_TRUE(fu.isAbsolutePath("/x"));
    EXPECT_FALSE(fu.isAbsolutePath("x/y"));
}

TEST(FileUtilsSearchLists, CacheIsKeptUntilPurgedOrListsAreReplaced)
{
    RecordingFileUtils fu;
    fu.existing = {"a.png", "front/a.png"};
    EXPECT_EQ("a.png", fu.fullPathForFilename("a.png"));
    // Adding a search path keeps the old answer until the cache is emptied.
    fu.addSearchPath("front", true);
    EXPECT_EQ("a.png", fu.fullPathForFilename("a.png"));
    fu.purgeCachedEntries();
    EXPECT_EQ("front/a.png", fu.fullPathForFilename("a.png"));
    // Replacing the lists or the dictionary empties the cache.
    fu.setSearchPaths({});
    EXPECT_EQ("a.png", fu.fullPathForFilename("a.png"));
    // "front/a.png" is now the first candidate, yet the cached "a.png" still answers, because
    // adding a resolution leaves the cache alone just as adding a search path does.
    fu.addSearchResolutionsOrder("front", true);
    EXPECT_EQ("a.png", fu.fullPathForFilename("a.png"));
    fu.setSearchResolutionsOrder({"front"});
    EXPECT_EQ("front/a.png", fu.fullPathForFilename("a.png"));
    fu.existing.insert("b.png");
    // The rename happens before the search. The resolution "front/" is still active, so
    // "front/b.png" is tried first, is missing, and the plain "b.png" is found.
    fu.setFilenameLookupDictionary(ValueMap{{"a.png", Value("b.png")}});
    EXPECT_EQ("b.png", fu.fullPathForFilename("a.png"));
}

TEST_F(FileUtilsTest, BundleIsTheDefaultSearchPathAndAbsolutePathsComeFirstWhenAdded)
{
    writeFile(inBundle("a.png"), "bundle");
    mkdirs(inBundle("ui/hd"));
    writeFile(inBundle("ui/b.png"), "sd");
    writeFile(inBundle("ui/hd/b.png"), "hd");

    EXPECT_EQ(inBundle("a.png"), fu->fullPathForFilename("a.png"));
    EXPECT_TRUE(fu->isFileExist("a.png"));
    EXPECT_TRUE(fu->isFileExist("ui/b.png"));
    EXPECT_TRUE(fu->isFileExist(inBundle("ui/b.png")));
    EXPECT_FALSE(fu->isFileExist("nothing.png"));
    EXPECT_FALSE(fu->isFileExist(inBundle("nothing.png")));
    // Reading goes through the same lookup as fullPathForFilename(). The contents "sd" and "hd"
    // differ on purpose, so they tell which copy was opened.
    EXPECT_EQ("sd", fu->getStringFromFile("ui/b.png"));

    // "ui/b.png" is already cached as the plain copy. Replacing the resolution list empties the
    // cache, which is why the hd copy is found without a purge.
    fu->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(inBundle("ui/hd/b.png"), fu->fullPathForFilename("ui/b.png"));
    EXPECT_EQ("hd", fu->getStringFromFile("ui/b.png"));

    // A downloaded copy in the writable folder shadows the bundle.
    std::string docs = fu->getWritablePath();
    writeFile(docs + "a.png", "update");
    fu->addSearchPath(docs, true);
    // "a.png" was cached as the bundle copy above, and adding a search path does not drop that
    // answer. Without this purge the update would stay hidden.
    fu->purgeCachedEntries();
    EXPECT_EQ(docs + "a.png", fu->fullPathForFilename("a.png"));
    EXPECT_EQ("update", fu->getStringFromFile("a.png"));

    // Relative search paths are bundle folders.
    mkdirs(inBundle("res"));
    writeFile(inBundle("res/c.txt"), "c");
    fu->setSearchPaths({"res"});
    EXPECT_EQ(inBundle("res/c.txt"), fu->fullPathForFilename("c.txt"));
}

TEST_F(FileUtilsTest, LookupDictionaryRenamesAndVersionIsChecked)
{
    writeFile(inBundle("a.png"), "a");
    writeFile(inBundle("b.png"), "b");
    // Each file is loaded over the dictionary a.png -> b.png, with a.png
    // resolved (and cached) before: what a.png finds after the load.
    const struct {
        const char* file;
        const char* found;
    } cases[] = {
        {"files/lookup-v1.plist", "b.png"},
        {"files/lookup-v2.plist", "b.png"},                  // another version: ignored
        {"files/lookup-v1-no-filenames.plist", "a.png"},     // no renames
        {"files/lookup-v1-filenames-array.plist", "a.png"},  // not a dictionary: no renames
        {"files/missing.plist", "b.png"},                    // nothing read: unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ValueMap renames;
        renames["a.png"] = Value("b.png");
        // The dictionary is set again in each turn because the previous load may have replaced it.
        // This also empties the cache, so every row starts from the same state.
        fu->setFilenameLookupDictionary(renames);
        ASSERT_EQ(inBundle("b.png"), fu->fullPathForFilename("a.png"));
        // A load that is accepted must also drop the cached answer. Otherwise the rows expecting
        // a.png would still be given the b.png path resolved just before.
        fu->loadFilenameLookupDictionaryFromFile(fixture(c.file));
        EXPECT_EQ(inBundle(c.found), fu->fullPathForFilename("a.png"));
    }
    fu->setFilenameLookupDictionary(ValueMap());
    fu->loadFilenameLookupDictionaryFromFile(fixture("files/lookup-v1.plist"));
    EXPECT_EQ("b", fu->getStringFromFile("a.png"));
    // The name is first renamed by the dictionary and then joined to the folder part of the second
    // argument: "/x/y/" + "b.png". The result is not checked against the disk, as /x/y need not
    // exist.
    EXPECT_EQ("/x/y/b.png", fu->fullPathFromRelativeFile("a.png", "/x/y/z.plist"));
    // Without a slash in the second argument there is no folder part to join, so only the name is
    // left.
    EXPECT_EQ("c.png", fu->fullPathFromRelativeFile("c.png", "noslash"));
    fu->setFilenameLookupDictionary(ValueMap());
    EXPECT_EQ(inBundle("a.png"), fu->fullPathForFilename("a.png"));
}

TEST_F(FileUtilsTest, WholeFileReads)
{
    // The length 5 is passed because a plain literal would end at its zero byte.
    // getStringFromFile() also stops at that zero and gives "ab", while getDataFromFile() keeps
    // all five bytes.
    writeFile(inBundle("zero.bin"), std::string("ab\0cd", 5));
    writeFile(inBundle("empty.txt"), "");
    mkdirs(inBundle("folder"));

    EXPECT_EQ("ab", fu->getStringFromFile("zero.bin"));
    cc::Data d = fu->getDataFromFile("zero.bin");
    ASSERT_EQ(5, d.getSize());
    EXPECT_EQ(0, memcmp(d.getBytes(), "ab\0cd", 5));

    // The size starts at -1, a value no read should leave behind, so the checks below prove that
    // the call wrote it.
    ssize_t size = -1;
    unsigned char* bytes = fu->getFileData("zero.bin", "rb", &size);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(5, size);
    // The buffer belongs to the caller and is released with free(), not with delete[].
    free(bytes);

    LogCapture log;
    // A missing file, an empty file, a folder and an empty name give the same result: null data,
    // an empty string, and a null pointer with size 0. A caller therefore can't tell an empty file
    // from a missing one by these calls.
    for (const char* name : {"missing.txt", "empty.txt", "folder", ""}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fu->getDataFromFile(name).isNull());
        EXPECT_EQ("", fu->getStringFromFile(name));
        size = -1;
        EXPECT_EQ(nullptr, fu->getFileData(name, "rb", &size));
        EXPECT_EQ(0, size);
    }
    EXPECT_TRUE(log.lines().empty()) << "read failures are silent";

    // A writing mode is refused instead of truncating the file.
    EXPECT_EQ(nullptr, fu->getFileData("zero.bin", "w", &size));
    EXPECT_EQ(nullptr, fu->getFileData("zero.bin", "r+", &size));
    EXPECT_EQ(5u, readFile(inBundle("zero.bin")).size());
}

TEST_F(FileUtilsTest, ZipEntriesAreReadFromArchivesOnDisk)
{
    mkdirs(data.path() + "/src/dir");
    writeFile(data.path() + "/src/a.txt", "alpha");
    // Ten thousand equal bytes pack down to very little, so the size 10000 expected below can only
    // be the unpacked length.
    writeFile(data.path() + "/src/dir/B.txt", std::string(10000, 'b'));
    std::string zipPath = data.path() + "/pack.zip";
    // zip runs inside src so that the entries are stored as "a.txt" and "dir/B.txt", without the
    // temporary folder in front.
    ASSERT_EQ(0, corvid::test::run("cd '" + data.path() + "/src' && zip -q -r '" + zipPath + "' a.txt dir"));

    ssize_t size = -1;
    unsigned char* bytes = fu->getFileDataFromZip(zipPath, "a.txt", &size);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ("alpha", std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)));
    free(bytes);
    bytes = fu->getFileDataFromZip(zipPath, "dir/B.txt", &size);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(10000, size);
    free(bytes);

    // Entry names are matched with their case, so "dir/b.txt" and "A.TXT" miss. The other rows are
    // an absent entry, an empty archive path, a missing archive and a file that is no archive.
    // Each gives null and resets the size to 0.
    for (auto [zip, entry] : std::vector<std::pair<std::string, std::string>>{
             {zipPath, "dir/b.txt"}, {zipPath, "A.TXT"}, {zipPath, "none"}, {"", "a.txt"},
             {data.path() + "/nothing.zip", "a.txt"}, {data.path() + "/src/a.txt", "a.txt"}}) {
        SCOPED_TRACE(zip + " : " + entry);
        size = -1;
        EXPECT_EQ(nullptr, fu->getFileDataFromZip(zip, entry, &size));
        EXPECT_EQ(0, size);
    }
}

TEST_F(FileUtilsTest, DirectoriesAreCreatedTestedAndRemoved)
{
    const std::string root = data.path() + "/";
    // Missing parents are created along the way, with or without a trailing slash. A folder that
    // already exists counts as success, as the repeated call below shows.
    EXPECT_TRUE(fu->createDirectory(root + "a/b/c/"));
    EXPECT_TRUE(isDir(root + "a/b/c"));
    EXPECT_TRUE(fu->createDirectory(root + "x/y"));
    EXPECT_TRUE(isDir(root + "x/y"));
    EXPECT_TRUE(fu->isDirectoryExist(root + "x/y"));
    EXPECT_TRUE(fu->createDirectory(root + "a/b/c/"));

    // Something else standing in the way is a failure.
    writeFile(root + "file", "f");
    EXPECT_FALSE(fu->createDirectory(root + "file"));
    EXPECT_FALSE(fu->createDirectory(root + "file/sub/"));

    // A name without a separator is created in the working folder.
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, chdir(data.path().c_str()));
    // The working folder is shared by the whole process, so the results are stored and checked
    // only after it has been restored. A failing ASSERT in between would leave later tests running
    // in a temporary folder.
    bool created = fu->createDirectory("plain");
    bool exists = isDir(root + "plain");
    ASSERT_EQ(0, chdir(cwd));
    EXPECT_TRUE(created);
    EXPECT_TRUE(exists);

    // Relative folders are looked up in the bundle and cached.
    mkdirs(inBundle("levels/hd"));
    EXPECT_TRUE(fu->isDirectoryExist("levels"));
    EXPECT_FALSE(fu->isDirectoryExist("nothing"));
    fu->setSearchResolutionsOrder({"hd"});
    EXPECT_TRUE(fu->isDirectoryExist("levels/"));

    // removeDirectory wants a trailing slash and does not follow links.
    writeFile(root + "a/b/c/f.txt", "x");
    mkdirs(root + "outside");
    writeFile(root + "outside/keep.txt", "keep");
    // The link sits inside the tree that is about to be removed. Deleting through it would destroy
    // outside/keep.txt; only the link itself may go.
    ASSERT_EQ(0, symlink((root + "outside").c_str(), (root + "a/b/link").c_str()));
    // Without the trailing slash the call fails and leaves the tree untouched.
    EXPECT_FALSE(fu->removeDirectory(root + "a"));
    EXPECT_TRUE(isDir(root + "a"));
    EXPECT_TRUE(fu->removeDirectory(root + "a/"));
    EXPECT_FALSE(isDir(root + "a"));
    EXPECT_EQ("keep", readFile(root + "outside/keep.txt"));
    // Removing a folder that does not exist is a failure, unlike creating one that already does.
    EXPECT_FALSE(fu->removeDirectory(root + "gone/"));
}

TEST_F(FileUtilsTest, FilesAreRemovedRenamedAndMeasured)
{
    const std::string root = data.path() + "/";
    writeFile(root + "old.txt", "12345");
    // The folder is passed with its trailing slash, and the two names are relative to it.
    EXPECT_TRUE(fu->renameFile(root, "old.txt", "new.txt"));
    EXPECT_EQ("12345", readFile(root + "new.txt"));
    EXPECT_FALSE(fu->renameFile(root, "old.txt", "other.txt"));

    // Names from outside stay inside the folder.
    LogCapture log;
    // Each bad name is tried as the new name and as the old one, because either could lead out of
    // the folder. "sub/../../x.txt" shows that a climb in the middle is caught too, and "a\\b" is
    // a single backslash.
    for (const char* bad : {"../escaped.txt", "/tmp/abs.txt", "sub/../../x.txt", "a\\b", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(fu->renameFile(root, "new.txt", bad));
        EXPECT_FALSE(fu->renameFile(root, bad, "x.txt"));
    }
    EXPECT_TRUE(log.contains("renameFile"));
    EXPECT_EQ("12345", readFile(root + "new.txt"));

    EXPECT_EQ(5, fu->getFileSize(root + "new.txt"));
    // A missing absolute path gives -1, but a relative name that is not found gives 0, so a caller
    // can't use one value as the test for absence.
    EXPECT_EQ(-1, fu->getFileSize(root + "missing.txt"));
    writeFile(inBundle("in-bundle.txt"), "abc");
    EXPECT_EQ(3, fu->getFileSize("in-bundle.txt"));
    EXPECT_EQ(0, fu->getFileSize("not-found.txt"));

    EXPECT_TRUE(fu->removeFile(root + "new.txt"));
    EXPECT_FALSE(fu->removeFile(root + "new.txt"));
}

// A process id that no process has any more: a child that has ended and
// been reaped.
pid_t endedProcess()
{
    // The child leaves with _exit() so that it neither runs the parent's exit handlers nor flushes
    // copied output buffers. It has to be reaped as well, because an ended child keeps its process
    // id until waitpid() collects it.
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(FileUtilsTest, TemporaryFilesOfEndedWritersAreRemovedAndOthersKept)
{
    const std::string dead = std::to_string(endedProcess());
    const std::string self = std::to_string(getpid());
    const std::string root = data.path() + "/sweep/";
    const std::string outside = data.path() + "/outside/";
    mkdirs(root + "sub/deep");
    // A folder whose name fits the pattern exactly must survive, since only files are swept.
    mkdirs(root + "folder.tmp." + dead + ".0");
    mkdirs(outside);
    writeFile(outside + "far.tmp." + dead + ".0", "x");
    ASSERT_EQ(0, symlink(outside.c_str(), (root + "link").c_str()));

    // A file counts as stale when its name is a non-empty base, ".tmp.", a numeric process id, "."
    // and a counter, with nothing after that, and the process has ended. Most rows that are kept
    // break one part of this rule.
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"UserDefault.settings.tmp." + dead + ".0", true},
        {"sub/deep/save.json.tmp." + dead + ".12", true},
        {"live.tmp." + self + ".1", false},        // this process may be writing it
        {"init.tmp.1.0", false},                   // process 1 lives
        {"word.tmp.abc.0", false},
        {"nocounter.tmp." + dead, false},
        {".tmp." + dead + ".0", false},            // no name before the suffix
        {"more.tmp." + dead + ".0.bak", false},
        {"plain.txt", false},
    };
    for (const auto& c : cases)
        writeFile(root + c.name, "partial");

    // The folder sub holds only the folder deep, so without recursion there is nothing to remove.
    // The matching file two levels down stays for the next call.
    EXPECT_EQ(0, FileUtils::removeStaleTemporaryFiles(root + "sub", false)) << "not recursive";
    // The two removals are the two rows marked true, one at the top and one in sub/deep, so the
    // sweep is recursive by default.
    EXPECT_EQ(2, FileUtils::removeStaleTemporaryFiles(root));
    for (const auto& c : cases)
        EXPECT_EQ(c.removed, access((root + c.name).c_str(), F_OK) != 0) << c.name;
    EXPECT_TRUE(isDir(root + "folder.tmp." + dead + ".0"));
    EXPECT_EQ("x", readFile(outside + "far.tmp." + dead + ".0")) << "a symbolic link is not followed";
    // A missing folder counts as having nothing to remove.
    EXPECT_EQ(0, FileUtils::removeStaleTemporaryFiles(data.path() + "/missing/"));
}

TEST(FileUtilsNames, SafeRelativePaths)
{
    // Each part between slashes must be non-empty and neither "." nor "..", and no backslash is
    // allowed. Dots within a longer part are harmless, so "a..b" and "..a" pass, while "a//b" and
    // "a/" fail on an empty part.
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"a.txt", true},      {"dir/a.txt", true}, {"a..b", true},   {"..a", true},
        {"", false},          {"/abs", false},     {"..", false},    {"../a", false},
        {"a/../../b", false}, {"a/..", false},     {"./a", false},   {"a//b", false},
        {"a/", false},        {"a\\..\\b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.safe, FileUtils::isSafeRelativePath(c.path)) << c.path;
    // The length 3 keeps the zero byte in the string. A plain literal would end there and test
    // only "a", which passes.
    EXPECT_FALSE(FileUtils::isSafeRelativePath(std::string("a\0b", 3)));
}

TEST_F(FileUtilsTest, WritablePathIsDocumentsUnlessSet)
{
    std::string path = fu->getWritablePath();
    EXPECT_EQ(data.path() + "/Documents/", path);
    // The folder already exists when its path is handed out, so a caller can write to it at once.
    EXPECT_TRUE(isDir(path));
    // A path set by hand is returned as given, and nullptr restores the default instead of giving
    // an empty path.
    fu->setWritablePath("/somewhere/else/");
    EXPECT_EQ("/somewhere/else/", fu->getWritablePath());
    fu->setWritablePath(nullptr);
    EXPECT_EQ(path, fu->getWritablePath());
    EXPECT_EQ(data.path() + "/Caches/", cc::HostPaths::cachesDirectory());
    EXPECT_TRUE(isDir(data.path() + "/Caches"));
    EXPECT_EQ(bundle.path() + "/", cc::HostPaths::bundleDirectory());
}

TEST(HostPathsTest, XdgFoldersAreUsedWithoutADataRoot)
{
    TempDir home;
    struct Saved {
        const char* name;
        std::string value;
        // This flag tells a variable that was unset from one that was set to an empty string, so
        // that each can be put back as it was.
        bool set;
    } saved[] = {{"HOME", "", false}, {"XDG_DATA_HOME", "", false}, {"XDG_CACHE_HOME", "", false},
                 {"XDG_CONFIG_HOME", "", false}};
    for (auto& s : saved) {
        if (const char* v = getenv(s.name)) {
            s.value = v;
            s.set = true;
        }
    }
    // A data root would take the place of the XDG folders, so it must be empty before the three
    // folders are asked for.
    cc::HostPaths::setDataRoot("");
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    // A relative value is ignored and the default under HOME is used, giving .config/corvid/. The
    // unset cache variable falls back to .cache/corvid/ in the same way.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    std::string docs = cc::HostPaths::documentsDirectory();
    std::string caches = cc::HostPaths::cachesDirectory();
    std::string prefs = cc::HostPaths::preferencesDirectory();
    // The environment belongs to the whole process, so it is restored as soon as the three paths
    // have been read and before they are checked.
    for (auto& s : saved) {
        if (s.set)
            setenv(s.name, s.value.c_str(), 1);
        else
            unsetenv(s.name);
    }
    EXPECT_EQ(home.path() + "/data/corvid/", docs);
    EXPECT_EQ(home.path() + "/.cache/corvid/", caches);
    EXPECT_EQ(home.path() + "/.config/corvid/", prefs);
    EXPECT_TRUE(isDir(docs));
    EXPECT_TRUE(isDir(caches));

    // A relative bundle root is taken from the working folder.
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    cc::HostPaths::setBundleRoot("game");
    EXPECT_EQ(std::string(cwd) + "/game/", cc::HostPaths::bundleDirectory());
    cc::HostPaths::setBundleRoot("");
    EXPECT_EQ(std::string(cwd) + "/", cc::HostPaths::bundleDirectory());
}

TEST_F(FileUtilsTest, LookupsOnWorkerThreadsWhileTheMainThreadChangesTheLists)
{
    const int kNames = 16;
    for (int i = 0; i < kNames; ++i)
        writeFile(inBundle("f" + std::to_string(i) + ".png"), "x");
    // This folder holds no files, so a search that starts in it still ends at the bundle. The
    // correct answer for each name thus stays the same whatever the main thread does to the lists.
    mkdirs(data.path() + "/empty");

    std::atomic<int> wrong{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the threads run. Everything else is
        // captured by reference and has to outlive the join below.
        workers.emplace_back([&, t]() {
            // Each worker makes at least 2000 lookups and goes on until the main thread is done.
            // The cap of 200000 below keeps the test finite if that takes long.
            for (int n = 0; !stop.load() || n < 2000; ++n) {
                std::string name = "f" + std::to_string((n + t) % kNames) + ".png";
                if (fu->fullPathForFilename(name) != inBundle(name))
                    ++wrong;
                if (n > 200000)
                    break;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        switch (i % 4) {
        case 0: fu->addSearchPath(data.path() + "/empty", true); break;
        case 1: fu->purgeCachedEntries(); break;
        // Replacing the list discards the folders added by case 0, so the list stays short over
        // the 2000 rounds. The bundle is appended again by the call itself.
        case 2: fu->setSearchPaths({data.path() + "/empty"}); break;
        case 3: fu->setSearchResolutionsOrder({"none", ""}); break;
        }
    }
    stop = true;
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(0, wrong.load());
}
