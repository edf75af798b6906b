// The launch handler's script steps on a real bundle: the engine becomes the
// script engine, the C modules are preloaded, the archive enciphered with
// the script key setting is loaded and main runs; a wrong key is reported
// without the key appearing in the log.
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

TEST_F(LuaLaunchTest, AnArchiveUnderAnotherKeyIsReportedWithoutTheKey)
{
    pack("k9z", "cvd"); // the default signature, another key
    LogCapture log;
    AppDelegate app;
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_FALSE(log.contains("main ran"));
    EXPECT_TRUE(log.contains("[LUA ERROR] cannot decipher the script archive res/game.zip"));
    EXPECT_TRUE(log.contains("module 'main' not found"));
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("k9z"), std::string::npos) << line;
        EXPECT_EQ(line.find("\"cvd\""), std::string::npos) << line;
    }
}
