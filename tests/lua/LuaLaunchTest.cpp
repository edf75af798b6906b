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
        EXPECT_TRUE(log.contains("module 'main' not found"));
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
