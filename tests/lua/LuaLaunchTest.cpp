// The launch handler's script steps on a real bundle: the engine becomes the
// script engine, the C modules are preloaded, the archive enciphered with
// the script key setting is loaded and main runs; a wrong key or signature
// is reported with where they are set, without the key appearing in the log.
#include "LuaTestSupport.h"

#include "app/AppDelegate.h"
#include "app/ConfigParser.h"
#include "lua/XXTEA.h"
#include "platform/FileUtils.h"
#include "linux/DirectorCaller.h"
#include "platform/HostPaths.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <functional>

using namespace cc;
using corvid::test::LogCapture;
using corvid::test::TempDir;

namespace {

class LuaLaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostPaths::setBundleRoot(bundle.path());
        HostPaths::setDataRoot(data.path());
        FileUtils::destroyInstance();
        ConfigParser::purge();
    }
    void TearDown() override
    {
        unsetenv("CORVID_SCRIPT_KEY");
        unsetenv("CORVID_SCRIPT_SIGN");
        ScriptEngineManager::destroyInstance();
        DirectorCaller::destroy();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ConfigParser::purge();
        FileUtils::destroyInstance();
        HostPaths::setBundleRoot("");
        HostPaths::setDataRoot("");
    }

    // res/game.zip packed by the packer with the given key and signature.
    void pack(const std::string& key, const std::string& sign)
    {
        corvid::test::writeFile(src.file("main.lua"), "release_print('main ran', type(require('cjson').encode), cc.Node ~= nil)");
        ASSERT_EQ(corvid::test::run("mkdir -p " + bundle.file("res")), 0);
        std::string cmd = std::string(CORVID_PACK) + " --key " + key + " --sign " + sign + " " + src.path() + " " + bundle.file("res/game.zip") + " >/dev/null";
        ASSERT_EQ(corvid::test::run(cmd), 0);
    }

    TempDir bundle, data, src;
};

} // namespace

TEST_F(LuaLaunchTest, MainRunsFromTheArchiveEncipheredWithTheKeySetting)
{
    pack("k9z", "SIG");
    setenv("CORVID_SCRIPT_KEY", "k9z", 1);
    setenv("CORVID_SCRIPT_SIGN", "SIG", 1);
    LogCapture log;
    AppDelegate app;
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), LuaEngine::peekInstance());
    EXPECT_TRUE(log.contains("[LUA-print] main ran\tfunction\ttrue"));
}

// An archive packed with another key, another signature or both: one line
// says it could not be deciphered with the key and signature the game sets
// and where the two are set (never their values), in place of the zip
// library's "cannot open".
TEST_F(LuaLaunchTest, AnArchiveUnderAnotherKeyOrSignatureSaysWhereTheyAreSet)
{
    const struct {
        const char* key;
        const char* sign;
        const char* stackLine;
    } cases[] = {
        {"k9zQ", "cvd", "[LUA ERROR] cannot decipher the script archive res/game.zip with the key this game sets"},
        {"cvd", "S1gQ", "[LUA ERROR] the script archive res/game.zip is not a zip and does not begin with the signature"},
        {"k9zQ", "S1gQ", "[LUA ERROR] the script archive res/game.zip is not a zip and does not begin with the signature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.sign);
        pack(c.key, c.sign);
        LogCapture log;
        {
            AppDelegate app;
            EXPECT_TRUE(app.applicationDidFinishLaunching());
        }
        EXPECT_FALSE(log.contains("main ran"));
        EXPECT_TRUE(log.contains(c.stackLine));
        EXPECT_TRUE(log.contains("/res/game.zip, which could not be deciphered with the key and signature this game "
                                 "sets: the runtime takes them from CORVID_SCRIPT_KEY and CORVID_SCRIPT_SIGN in the "
                                 "environment (the built-in ones when unset), the packer from its --key and --sign"));
        EXPECT_FALSE(log.contains("ZipFile: cannot open"));
        EXPECT_FALSE(log.contains("is not a script archive"));
        // One cause, one diagnosis: main is not looked for elsewhere.
        EXPECT_FALSE(log.contains("module 'main' not found"));
        EXPECT_FALSE(log.contains("cannot find the main module"));
        EXPECT_FALSE(log.contains("damaged"));
        for (const std::string& line : log.lines()) {
            EXPECT_EQ(line.find("k9zQ"), std::string::npos) << line;
            EXPECT_EQ(line.find("S1gQ"), std::string::npos) << line;
            EXPECT_EQ(line.find("\"cvd\""), std::string::npos) << line;
        }
        ScriptEngineManager::destroyInstance();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The same archive runs with the two it was packed with.
    setenv("CORVID_SCRIPT_KEY", "k9zQ", 1);
    setenv("CORVID_SCRIPT_SIGN", "S1gQ", 1);
    LogCapture log;
    AppDelegate app;
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_TRUE(log.contains("[LUA-print] main ran\tfunction\ttrue"));
    EXPECT_FALSE(log.contains("could not be deciphered"));
}

// An archive damaged after packing (cut short, or with changed bytes) says it
// is damaged and what is wrong with it, not that the key or signature is
// wrong, and nothing more is diagnosed after it.
TEST_F(LuaLaunchTest, ADamagedArchiveSaysSoWithTheReadersReason)
{
    const std::string archive = bundle.file("res/game.zip");
    auto cut = [](std::string bytes, size_t count) { return bytes.substr(0, bytes.size() - count); };
    const struct {
        const char* what;
        bool plain;
        std::function<std::string(const std::string&)> damage;
        const char* reason;
    } cases[] = {
        {"enciphered, cut by 3 bytes", false, [&](const std::string& b) { return cut(b, 3); },
         "which are not whole 4-byte words of enciphered data"},
        {"enciphered, cut to its signature", false, [](const std::string& b) { return b.substr(0, 5); },
         "after its signature it holds 2 bytes"},
        {"a plain zip cut short", true, [&](const std::string& b) { return cut(b, 40); },
         "it begins as a zip archive but has no end record: the file was cut short"},
        // The end record is kept, the directory it points to is gone.
        {"a plain zip without its middle", true,
         [](const std::string& b) { return b.substr(0, 40) + b.substr(b.size() - 22); },
         "its directory of entries"},
        // A changed byte in the entry's data: the reader's check fails.
        {"a plain zip with a changed byte", true,
         [](const std::string& b) {
             std::string d = b;
             const size_t data = 30 + size_t(uint8_t(d[26]) | uint8_t(d[27]) << 8) +
                                 size_t(uint8_t(d[28]) | uint8_t(d[29]) << 8);
             d[data + 4] = char(d[data + 4] ^ 0x5A);
             return d;
         },
         "the entry main cannot be read intact"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        corvid::test::writeFile(src.file("main.lua"),
                                "-- padding so that the entry has a body worth damaging\n"
                                "release_print('main ran', string.rep('feathers ', 40))\n");
        ASSERT_EQ(corvid::test::run("mkdir -p " + bundle.file("res")), 0);
        ASSERT_EQ(corvid::test::run(std::string(CORVID_PACK) + (c.plain ? " --plain " : " ") + src.path() + " " +
                                    archive + " >/dev/null"),
                  0);
        corvid::test::writeFile(archive, c.damage(corvid::test::readFile(archive)));
        LogCapture log;
        {
            AppDelegate app;
            EXPECT_TRUE(app.applicationDidFinishLaunching());
            EXPECT_TRUE(app.scriptArchiveFailed());
        }
        EXPECT_FALSE(log.contains("main ran"));
        EXPECT_TRUE(log.contains("[LUA ERROR] the script archive res/game.zip is damaged: ")) << log.lines().size();
        EXPECT_TRUE(log.contains(c.reason));
        EXPECT_TRUE(log.contains("/res/game.zip, which is damaged: ")) << c.reason;
        EXPECT_FALSE(log.contains("could not be deciphered"));
        EXPECT_FALSE(log.contains("cannot decipher"));
        EXPECT_FALSE(log.contains("does not begin with the signature"));
        EXPECT_FALSE(log.contains("module 'main' not found"));
        EXPECT_FALSE(log.contains("cannot find the main module"));
        ScriptEngineManager::destroyInstance();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}
