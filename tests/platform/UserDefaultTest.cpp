// User settings: typed values that survive a restart, numeric conversions,
// setters that only mark the store changed and the end-of-frame write,
// atomic saves that survive a writer killed at any moment, damaged files, and
// the key-by-key migration out of the legacy XML file.

#include "platform/UserDefault.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "linux/DirectorCaller.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using cc::UserDefault;
using corvid::test::LogCapture;
using corvid::test::readFile;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefault::destroyInstance();
        cc::HostPaths::setDataRoot(data.path());
        ud = UserDefault::getInstance();
        ASSERT_NE(nullptr, ud);
    }
    void TearDown() override
    {
        UserDefault::destroyInstance();
        cc::FileUtils::destroyInstance();
        cc::HostPaths::setDataRoot("");
    }
    // A new instance reading the same file, as after a restart.
    UserDefault* restart()
    {
        UserDefault::destroyInstance();
        ud = UserDefault::getInstance();
        return ud;
    }
    std::string settingsPath() const { return data.path() + "/Preferences/UserDefault.settings"; }
    std::string legacyPath() const { return data.path() + "/Caches/UserDefault.xml"; }

    std::vector<std::string> preferenceFiles() const
    {
        std::vector<std::string> names;
        if (DIR* d = opendir((data.path() + "/Preferences").c_str())) {
            while (struct dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir data;
    UserDefault* ud = nullptr;
};

} // namespace

TEST_F(UserDefaultTest, PathsFollowTheDataFolder)
{
    EXPECT_EQ(settingsPath(), UserDefault::getFilePath());
    EXPECT_EQ(legacyPath(), UserDefault::getXMLFilePath());
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, EveryTypeSurvivesARestart)
{
    const std::string binary("\x00\x01\xff bytes \n", 10);
    const std::string oddKey("key with\nnewline and \xff");
    ud->setBoolForKey("bool", true);
    ud->setIntegerForKey("int", -123456789);
    ud->setFloatForKey("float", 0.1f);
    ud->setDoubleForKey("double", 0.1);
    ud->setStringForKey("string", "caf\u00e9 \"quoted\" end 3 4\n");
    ud->setStringForKey("binary", binary);
    ud->setStringForKey(oddKey.c_str(), "odd");
    ud->setStringForKey("empty", "");
    cc::Data blob;
    blob.copy(reinterpret_cast<const unsigned char*>("\x00\x10\x20\xff"), 4);
    ud->setDataForKey("data", blob);
    ud->flush();

    UserDefault* again = restart();
    EXPECT_TRUE(again->getBoolForKey("bool"));
    EXPECT_EQ(-123456789, again->getIntegerForKey("int"));
    EXPECT_EQ(0.1f, again->getFloatForKey("float"));
    EXPECT_EQ(0.1, again->getDoubleForKey("double"));
    EXPECT_EQ("caf\u00e9 \"quoted\" end 3 4\n", again->getStringForKey("string"));
    EXPECT_EQ(binary, again->getStringForKey("binary"));
    EXPECT_EQ("odd", again->getStringForKey(oddKey.c_str()));
    EXPECT_EQ("", again->getStringForKey("empty", "default"));
    cc::Data back = again->getDataForKey("data");
    ASSERT_EQ(4, back.getSize());
    EXPECT_EQ(0, memcmp(back.getBytes(), "\x00\x10\x20\xff", 4));

    // Overwriting changes the type; defaults for absent keys and null keys.
    again->setStringForKey("int", "now text");
    EXPECT_EQ("now text", restart()->getStringForKey("int"));
    EXPECT_FALSE(ud->getBoolForKey("absent"));
    EXPECT_TRUE(ud->getBoolForKey("absent", true));
    EXPECT_EQ(0, ud->getIntegerForKey("absent"));
    EXPECT_EQ(7, ud->getIntegerForKey("absent", 7));
    EXPECT_EQ(0.0f, ud->getFloatForKey("absent"));
    EXPECT_EQ(2.5, ud->getDoubleForKey("absent", 2.5));
    EXPECT_EQ("", ud->getStringForKey("absent"));
    EXPECT_TRUE(ud->getDataForKey("absent").isNull());
    EXPECT_EQ(9, ud->getIntegerForKey(nullptr, 9));
    ud->setIntegerForKey(nullptr, 1);

    // The file holds the header and a checksum trailer.
    std::string file = readFile(settingsPath());
    EXPECT_EQ(0u, file.find("corvid-settings 1\n"));
    EXPECT_NE(std::string::npos, file.rfind("\nend 9 "));
}

TEST_F(UserDefaultTest, NumbersConvertBetweenTypes)
{
    ud->setFloatForKey("f", 2.5f);
    ud->setDoubleForKey("big", 1e20);
    ud->setDoubleForKey("neg", -3.75);
    ud->setIntegerForKey("i", 3);
    ud->setBoolForKey("b", true);
    ud->setStringForKey("s", "  42.5xyz");
    ud->setStringForKey("t", "true");
    ud->setStringForKey("n", "no");
    restart();
    const struct {
        const char* key;
        int asInt;
        double asDouble;
        bool asBool;
        const char* asString;
    } cases[] = {
        {"f", 2, 2.5, true, "2.5"},
        {"big", 2147483647, 1e20, true, "1e+20"},
        {"neg", -3, -3.75, true, "-3.75"},
        {"i", 3, 3.0, true, "3"},
        {"b", 1, 1.0, true, "1"},
        {"s", 42, 42.5, true, "  42.5xyz"},
        {"t", 0, 0.0, true, "true"},
        {"n", 0, 0.0, false, "no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.asInt, ud->getIntegerForKey(c.key));
        EXPECT_EQ(c.asDouble, ud->getDoubleForKey(c.key));
        EXPECT_EQ(static_cast<float>(c.asDouble), ud->getFloatForKey(c.key));
        EXPECT_EQ(c.asBool, ud->getBoolForKey(c.key));
        EXPECT_EQ(c.asString, ud->getStringForKey(c.key));
    }
}

TEST_F(UserDefaultTest, SettersWriteNothingUntilTheStoreIsFlushed)
{
    ud->setIntegerForKey("level", 1);
    ud->flush();
    const std::string first = readFile(settingsPath());
    struct stat before;
    ASSERT_EQ(0, stat(settingsPath().c_str(), &before));

    ud->setIntegerForKey("level", 2);
    ud->setStringForKey("name", "player");
    // Nothing reached the disk, and the file was not rewritten.
    EXPECT_EQ(first, readFile(settingsPath()));
    struct stat after;
    ASSERT_EQ(0, stat(settingsPath().c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);

    // The end-of-frame hook writes the changes once...
    UserDefault::flushAfterFrame();
    ASSERT_EQ(0, stat(settingsPath().c_str(), &after));
    EXPECT_NE(before.st_ino, after.st_ino);
    std::string written = readFile(settingsPath());
    EXPECT_NE(std::string::npos, written.find("player"));
    // ...and a frame without changes, or a value set to what it holds,
    // writes nothing.
    ud->setIntegerForKey("level", 2);
    UserDefault::flushAfterFrame();
    ud->flush();
    struct stat idle;
    ASSERT_EQ(0, stat(settingsPath().c_str(), &idle));
    EXPECT_EQ(after.st_ino, idle.st_ino);

    // Changes left at the instance's end are written then.
    ud->setIntegerForKey("level", 3);
    EXPECT_EQ(3, restart()->getIntegerForKey("level"));
    // flushIfExists makes no instance of its own.
    UserDefault::destroyInstance();
    UserDefault::flushIfExists();
    UserDefault::flushAfterFrame();
    EXPECT_EQ(3, UserDefault::getInstance()->getIntegerForKey("level"));
}

TEST_F(UserDefaultTest, TheDisplayLinkWritesAFramesChangesAtTheEndOfThatFrame)
{
    const std::string path = settingsPath();
    // The record of an integer setting as the file holds it.
    auto record = [](const std::string& key, int value) {
        std::string v = std::to_string(value);
        return "i " + std::to_string(key.size()) + " " + std::to_string(v.size()) + "\n" + key + v + "\n";
    };
    cc::DirectorCaller* caller = cc::DirectorCaller::getInstance();
    caller->setFixedDelta(0.01);
    caller->startMainLoop();
    std::vector<std::string> seen;
    std::vector<ino_t> inodes;
    caller->setBeforeTick([&](unsigned int tick) {
        // What the disk holds when this frame starts.
        seen.push_back(readFile(path));
        struct stat st;
        inodes.push_back(stat(path.c_str(), &st) == 0 ? st.st_ino : 0);
        if (tick < 3) {
            ud->setIntegerForKey("frame", int(tick) + 10);
            ud->setIntegerForKey("other", int(tick) + 20);
        }
    });
    EXPECT_EQ(6u, caller->run(6));
    ASSERT_EQ(6u, seen.size());
    EXPECT_TRUE(seen[0].empty());
    for (unsigned int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        EXPECT_NE(std::string::npos, seen[t].find(record("frame", int(t) + 9)));
        EXPECT_NE(std::string::npos, seen[t].find(record("other", int(t) + 19)));
    }
    // Frames that change nothing leave the file alone.
    EXPECT_EQ(inodes[3], inodes[4]);
    EXPECT_EQ(inodes[3], inodes[5]);
    caller->setBeforeTick(nullptr);
    cc::DirectorCaller::destroy();
    cc::Director::destroyInstance();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(UserDefaultTest, AProcessKilledAtRandomMomentsLosesAtMostItsLastFrame)
{
    // A child sets ten keys a frame through the real display link and
    // reports each frame that the end-of-frame hook has written; it is
    // killed at a random moment. The file must load undamaged, hold a whole
    // frame (all ten keys of one frame, never a mix), and that frame is the
    // last reported or the one after it.
    ud->setStringForKey("keep", "precious");
    UserDefault::destroyInstance();
    const int kKeys = 10;
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delayMicros(0, 25000);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int reports[2];
        ASSERT_EQ(0, pipe(reports));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(reports[0]);
            UserDefault* writer = UserDefault::getInstance();
            const int base = writer->getIntegerForKey("k0");
            cc::DirectorCaller* caller = cc::DirectorCaller::getInstance();
            caller->setFixedDelta(0.001);
            caller->startMainLoop();
            caller->setBeforeTick([&](unsigned int tick) {
                // The previous frame has ended: its values are on disk.
                int flushed = base + int(tick);
                if (write(reports[1], &flushed, sizeof flushed) != sizeof flushed)
                    _exit(1);
                for (int k = 0; k < kKeys; ++k)
                    writer->setIntegerForKey(("k" + std::to_string(k)).c_str(), flushed + 1);
            });
            caller->run(0);
            _exit(2);
        }
        close(reports[1]);
        int flushed = -1;
        int value = 0;
        // Started: the first report came.
        ASSERT_EQ(ssize_t(sizeof value), read(reports[0], &value, sizeof value));
        usleep(useconds_t(delayMicros(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
        flushed = value;
        while (read(reports[0], &value, sizeof value) == ssize_t(sizeof value))
            flushed = value;
        close(reports[0]);

        LogCapture log;
        UserDefault* reader = UserDefault::getInstance();
        EXPECT_FALSE(log.contains("damaged"));
        EXPECT_EQ("precious", reader->getStringForKey("keep"));
        const int stored = reader->getIntegerForKey("k0");
        EXPECT_GE(stored, flushed);
        EXPECT_LE(stored, flushed + 1);
        for (int k = 1; k < kKeys; ++k)
            EXPECT_EQ(stored, reader->getIntegerForKey(("k" + std::to_string(k)).c_str())) << "k" << k;
        UserDefault::destroyInstance();
        // Temporary files of the killed writer are cleaned up at the next start.
        UserDefault::getInstance();
        UserDefault::destroyInstance();
        for (const auto& name : preferenceFiles())
            EXPECT_EQ("UserDefault.settings", name);
    }
}

TEST_F(UserDefaultTest, AWriteCutAtAnyByteKeepsThePreviousFile)
{
    // The child's file-size limit stops its save at a chosen byte (the
    // kernel kills it with SIGXFSZ inside the write), which is what a crash
    // or a full disk does to a writer.
    const std::string before(5000, 'a');
    ud->setStringForKey("keep", "precious");
    ud->setStringForKey("big", before);
    UserDefault::destroyInstance();
    const size_t fileSize = readFile(settingsPath()).size();

    for (size_t cut : {size_t(0), size_t(1), size_t(17), fileSize / 2, fileSize - 1, fileSize + 100}) {
        SCOPED_TRACE(cut);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            struct rlimit limit = {cut, cut};
            setrlimit(RLIMIT_FSIZE, &limit);
            UserDefault::getInstance()->setStringForKey("big", std::string(6000, 'b'));
            UserDefault::getInstance()->flush();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(SIGXFSZ, WTERMSIG(status));
        // The cut-off temporary file is there, the settings file untouched.
        EXPECT_EQ(2u, preferenceFiles().size());

        LogCapture log;
        UserDefault* reader = UserDefault::getInstance();
        EXPECT_EQ("precious", reader->getStringForKey("keep"));
        EXPECT_EQ(before, reader->getStringForKey("big"));
        EXPECT_FALSE(log.contains("damaged"));
        UserDefault::destroyInstance();
        EXPECT_EQ(std::vector<std::string>{"UserDefault.settings"}, preferenceFiles());
    }
}

TEST_F(UserDefaultTest, LeftoverTemporaryFileDoesNotReplaceTheSettings)
{
    ud->setIntegerForKey("level", 5);
    ud->flush();
    std::string good = readFile(settingsPath());
    // What a crash between write and rename leaves: a cut-off copy beside
    // it, named after its writer (a process that has ended). A live
    // process's temporary file may be a write in progress and stays.
    pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string live = "UserDefault.settings.tmp." + std::to_string(getpid()) + ".7";
    writeFile(settingsPath() + ".tmp." + std::to_string(ended) + ".0", good.substr(0, good.size() / 2));
    writeFile(data.path() + "/Preferences/" + live, good.substr(0, 3));
    UserDefault* again = restart();
    EXPECT_EQ(5, again->getIntegerForKey("level"));
    EXPECT_EQ((std::vector<std::string>{"UserDefault.settings", live}), preferenceFiles());
}

TEST_F(UserDefaultTest, DamagedFileIsLoggedKeptAsideAndTreatedAsEmpty)
{
    ud->setIntegerForKey("level", 5);
    ud->setStringForKey("name", "player");
    ud->flush();
    const std::string good = readFile(settingsPath());
    UserDefault::destroyInstance();

    std::string flipped = good;
    flipped[good.find("player")] = 'P';
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut in a record", good.substr(0, good.size() / 2)},
        {"cut before the trailer", good.substr(0, good.find("end "))},
        {"checksum mismatch", flipped},
        {"not a settings file", "<?xml version=\"1.0\"?><dict/>"},
        {"length beyond the end", "corvid-settings 1\ni 5 99999999999\nlevel5\nend 1 00000000\n"},
        {"bad number", "corvid-settings 1\ni 5 2\nlevelxx\nend 1 00000000\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(settingsPath(), c.bytes);
        LogCapture log;
        UserDefault* u = UserDefault::getInstance();
        EXPECT_EQ(0, u->getIntegerForKey("level"));
        EXPECT_EQ("", u->getStringForKey("name"));
        EXPECT_TRUE(log.contains("damaged"));
        EXPECT_EQ(c.bytes, readFile(settingsPath() + ".damaged"));
        // The store works on.
        u->setIntegerForKey("level", 6);
        EXPECT_EQ(6, restart()->getIntegerForKey("level"));
        UserDefault::destroyInstance();
    }
}

TEST_F(UserDefaultTest, LegacyXmlMigratesKeyByKey)
{
    writeFile(legacyPath(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<userDefaultRoot><level>7</level><score>12</score></userDefaultRoot>\n");
    ASSERT_TRUE(UserDefault::isXMLFileExist());

    EXPECT_EQ(7, ud->getIntegerForKey("level"));
    std::string rest = readFile(legacyPath());
    EXPECT_EQ(std::string::npos, rest.find("level"));
    EXPECT_NE(std::string::npos, rest.find("<score>12</score>"));
    // The migrated value lives in the store from now on.
    EXPECT_EQ(7, restart()->getIntegerForKey("level"));

    EXPECT_EQ(12, ud->getIntegerForKey("score"));
    EXPECT_TRUE(UserDefault::isXMLFileExist());
    EXPECT_EQ(std::string::npos, readFile(legacyPath()).find("score"));
    // The next access finds the root empty and deletes the file.
    EXPECT_EQ(0, ud->getIntegerForKey("other"));
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    EXPECT_EQ(12, restart()->getIntegerForKey("score"));
}

TEST_F(UserDefaultTest, LegacyValuesConvertByTheTypeAskedFor)
{
    writeFile(legacyPath(), "<root><t>true</t><y>yes</y><one>1</one><f>2.75</f><d>0.125</d>"
                            "<s>  text &amp; more </s><data>AAEC/w==</data><empty></empty>"
                            "<setme>old</setme><hex>0x10</hex><huge>1e999</huge></root>");
    ud->setIntegerForKey("empty", 4);
    EXPECT_TRUE(ud->getBoolForKey("t"));
    EXPECT_FALSE(ud->getBoolForKey("y"));
    EXPECT_FALSE(ud->getBoolForKey("one"));
    EXPECT_EQ(2.75f, ud->getFloatForKey("f"));
    EXPECT_EQ(0.125, ud->getDoubleForKey("d"));
    // Read as the C library reads numbers: hexadecimal forms, and overflow to infinity.
    EXPECT_EQ(16.0, ud->getDoubleForKey("hex"));
    EXPECT_EQ(HUGE_VAL, ud->getDoubleForKey("huge"));
    EXPECT_EQ("  text & more ", ud->getStringForKey("s"));
    cc::Data data = ud->getDataForKey("data");
    ASSERT_EQ(4, data.getSize());
    EXPECT_EQ(0, memcmp(data.getBytes(), "\x00\x01\x02\xff", 4));
    // An empty element is dropped and the store answers.
    EXPECT_EQ(4, ud->getIntegerForKey("empty"));
    // A setter removes the legacy entry; the new value wins.
    ud->setStringForKey("setme", "new");
    EXPECT_EQ("new", ud->getStringForKey("setme"));

    std::string rest = readFile(legacyPath());
    for (const char* key : {"<t>", "<y>", "<one>", "<f>", "<d>", "<s>", "<data>", "<empty>", "<setme>", "<hex>", "<huge>"})
        EXPECT_EQ(std::string::npos, rest.find(key)) << key;

    restart();
    EXPECT_TRUE(ud->getBoolForKey("t"));
    EXPECT_EQ(0.125, ud->getDoubleForKey("d"));
    EXPECT_EQ("new", ud->getStringForKey("setme"));
}

TEST_F(UserDefaultTest, ASetterOfALegacyKeyKeepsAValueThroughACrashBeforeTheFlush)
{
    writeFile(legacyPath(), "<root><best>40</best><other>1</other></root>");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Dies without flushing: the legacy entry is gone, so the new value
        // must be on disk already.
        UserDefault::getInstance()->setIntegerForKey("best", 41);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    restart();
    EXPECT_EQ(41, ud->getIntegerForKey("best"));
    EXPECT_EQ(1, ud->getIntegerForKey("other"));
}

TEST_F(UserDefaultTest, UnreadableLegacyFilesAreLoggedAndKept)
{
    const struct {
        const char* bytes;
        const char* message;
    } cases[] = {
        {"", "can not read xml file"},
        {"this is not xml", "read root node error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        writeFile(legacyPath(), c.bytes);
        ud->setIntegerForKey("k", 3);
        for (int i = 0; i < 2; ++i) {
            LogCapture log;
            EXPECT_EQ(3, ud->getIntegerForKey("k"));
            EXPECT_TRUE(log.contains(c.message));
        }
        EXPECT_TRUE(UserDefault::isXMLFileExist());
        EXPECT_EQ(c.bytes, readFile(legacyPath()));
    }
}

TEST_F(UserDefaultTest, ALegacyFileThatAppearsDuringTheRunIsMigratedOnTheNextAccess)
{
    // No legacy file at first: the store answers, and writes once a frame.
    EXPECT_EQ(0, ud->getIntegerForKey("best"));
    ud->setIntegerForKey("other", 1);
    ud->flush();

    // Restored while the game runs (by the game itself, or from a backup).
    writeFile(legacyPath(), "<root><best>40</best><name>ann</name><level>3</level></root>");
    EXPECT_EQ(40, ud->getIntegerForKey("best"));
    EXPECT_EQ(std::string::npos, readFile(legacyPath()).find("best"));
    // A setter of a legacy key: the new value wins and the entry goes.
    ud->setStringForKey("name", "bob");
    EXPECT_EQ(std::string::npos, readFile(legacyPath()).find("name"));
    EXPECT_EQ(3, ud->getIntegerForKey("level"));
    // The emptied file is deleted by the next access, and a file restored
    // after that is read again.
    EXPECT_EQ(1, ud->getIntegerForKey("other"));
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    writeFile(legacyPath(), "<root><coins>9</coins></root>");
    EXPECT_EQ(9, ud->getIntegerForKey("coins"));

    restart();
    EXPECT_EQ(40, ud->getIntegerForKey("best"));
    EXPECT_EQ("bob", ud->getStringForKey("name"));
    EXPECT_EQ(3, ud->getIntegerForKey("level"));
    EXPECT_EQ(9, ud->getIntegerForKey("coins"));
}
