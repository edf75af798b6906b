// The launch handler on script archives it cannot load or that hold chunks
// by another name than the one asked for, run in-process so that
// package.preload can be looked at: an entry in bzip2 or lzma (archives made
// by zip -Z bzip2 and python3's zipfile, tests/fixtures/compression/
// make_methods.sh) is refused by name and method, main is not looked for
// and none of the archive's modules stays preloaded, nor do those of an
// archive refused as damaged; a 0-byte archive is said to be empty; a
// require of "scenes/play" that only the archive's "scenes.play" answers
// says so.

#include "app/AppDelegate.h"
#include "app/ConfigParser.h"
#include "base/AutoreleasePool.h"
#include "base/ScriptSupport.h"
#include "director/Director.h"
#include "linux/DirectorCaller.h"
#include "lua/LuaEngine.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cc;
using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::readFile;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

class ScriptArchiveLaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostPaths::setBundleRoot(bundle.path());
        HostPaths::setDataRoot(data.path());
        FileUtils::destroyInstance();
        ConfigParser::purge();
        ASSERT_EQ(corvid::test::run("mkdir -p " + corvid::test::shellQuote(bundle.file("res"))), 0);
        // The loose main beside the archive: never run while an archive is there and cannot be loaded.
        writeFile(bundle.file("main.lua"), "release_print('loose main ran')\n");
    }
    void TearDown() override
    {
        endLaunch();
        ConfigParser::purge();
        FileUtils::destroyInstance();
        HostPaths::setBundleRoot("");
        HostPaths::setDataRoot("");
    }
    void endLaunch()
    {
        ScriptEngineManager::destroyInstance();
        DirectorCaller::destroy();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The names package.preload holds after the launch, of those given.
    std::vector<std::string> preloaded(const std::vector<std::string>& names)
    {
        std::vector<std::string> held;
        lua_State* L = LuaEngine::getInstance()->getLuaStack()->getLuaState();
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "preload");
        for (const std::string& name : names) {
            lua_getfield(L, -1, name.c_str());
            if (!lua_isnil(L, -1))
                held.push_back(name);
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        return held;
    }

    TempDir bundle, data;
};

// python3's zipfile writes the archive: the packer's own tests cover its
// names; these are what a hand-made archive holds.
void writeArchiveWithPython(const std::string& path, const std::string& entries)
{
    const std::string script = "import sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n" +
                               entries;
    const std::string scriptPath = path + ".py";
    writeFile(scriptPath, script);
    ASSERT_EQ(corvid::test::run("/usr/bin/python3 " + corvid::test::shellQuote(scriptPath) + " " +
                                corvid::test::shellQuote(path)),
              0);
}

} // namespace

TEST_F(ScriptArchiveLaunchTest, AnEntryInAnotherMethodFailsTheLaunchByNameAndMethodAndPreloadsNothing)
{
    const struct {
        const char* archive;
        const char* line; // the reader's reason, by entry and method
        std::vector<std::string> modules;
    } cases[] = {
        {"bzip2-main.zip", "entry main is compressed with bzip2 (method 12)", {"util", "main"}},
        {"lzma-main.zip", "entry main is compressed with lzma (method 14)", {"util", "main"}},
        {"bzip2-zip-tool.zip", "entry main is compressed with bzip2 (method 12)", {"helper", "main"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        writeFile(bundle.file("res/game.zip"), readFile(fixture(std::string("compression/") + c.archive)));
        LogCapture log;
        {
            AppDelegate app;
            EXPECT_TRUE(app.applicationDidFinishLaunching());
            EXPECT_TRUE(app.scriptArchiveFailed());
            // The stored or deflated module read before main is not left behind either.
            EXPECT_EQ(preloaded(c.modules), std::vector<std::string>{});
        }
        EXPECT_TRUE(log.contains(std::string("[LUA ERROR] the script archive res/game.zip cannot be loaded: ") + c.line))
            << log.lines().size();
        EXPECT_TRUE(log.contains(std::string("/res/game.zip, which cannot be loaded: its ") + c.line));
        EXPECT_TRUE(log.contains("pack the archive again with deflate or stored entries"));
        EXPECT_FALSE(log.contains("chunks)"));
        EXPECT_FALSE(log.contains("main ran"));
        EXPECT_FALSE(log.contains("'=' expected"));
        EXPECT_FALSE(log.contains("module 'main' not found"));
        EXPECT_FALSE(log.contains("cannot find the main module"));
        endLaunch();
    }
}

// An archive whose second entry has a changed byte: the first, read
// intact, is not preloaded either (it once was, beside a failed launch, so a
// later cc.LuaLoadChunksFromZIP or require found half an archive).
TEST_F(ScriptArchiveLaunchTest, AnArchiveRefusedAsDamagedLeavesNoneOfItsModulesPreloaded)
{
    const std::string archive = bundle.file("res/game.zip");
    writeArchiveWithPython(archive, "    z.writestr('first', 'return 1')\n"
                                    "    z.writestr('main', 'release_print(\"main ran\") -- ' + 'x' * 200)\n");
    std::string bytes = readFile(archive);
    // The second local header and its data (deflated, so a flipped byte fails the CRC or the inflater).
    const size_t second = bytes.find(std::string("PK\x03\x04", 4), 4);
    ASSERT_NE(second, std::string::npos);
    const size_t body = second + 30 + 4; // header, the name "main"
    bytes[body + 2] = char(bytes[body + 2] ^ 0x41);
    writeFile(archive, bytes);
    LogCapture log;
    AppDelegate app;
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_TRUE(app.scriptArchiveFailed());
    EXPECT_TRUE(log.contains("the entry main cannot be read intact")) << log.lines().size();
    EXPECT_EQ(preloaded({"first", "main"}), std::vector<std::string>{});
    EXPECT_FALSE(log.contains("main ran"));
}

TEST_F(ScriptArchiveLaunchTest, AnEmptyArchiveIsSaidToBeEmpty)
{
    writeFile(bundle.file("res/game.zip"), "");
    LogCapture log;
    AppDelegate app;
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_TRUE(app.scriptArchiveFailed());
    EXPECT_TRUE(log.contains("[LUA ERROR] the script archive res/game.zip is empty (0 bytes)")) << log.lines().size();
    EXPECT_TRUE(log.contains("/res/game.zip, which is empty (0 bytes)"));
    EXPECT_FALSE(log.contains("could not be loaded"));
    EXPECT_FALSE(log.contains("cannot read the script archive"));
    EXPECT_FALSE(log.contains("loose main ran"));
}

// Loose files answer "scenes/play" and "scenes.play" alike; an archive's
// chunk only its dotted name. The "not found" error says which to write when
// the archive holds the dotted one, and nothing of the kind otherwise.
TEST_F(ScriptArchiveLaunchTest, ASlashedRequireOfAPackedModuleHintsAtItsDottedName)
{
    writeArchiveWithPython(bundle.file("res/game.zip"),
                           "    z.writestr('scenes.play', 'return { name = \"play\" }')\n"
                           "    z.writestr('main', 'for _, m in ipairs({\"scenes/play\", \"scenes/other\", \"nowhere\"}) do\\n'\n"
                           "               '  local ok, err = pcall(require, m)\\n'\n"
                           "               '  release_print(\"require \" .. m .. \": \" .. tostring(err))\\n'\n"
                           "               'end\\n'\n"
                           "               'release_print(\"dotted: \" .. require(\"scenes.play\").name)\\n')\n");
    LogCapture log;
    AppDelegate app;
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_FALSE(app.scriptArchiveFailed());
    const std::string hint = "the script archive holds it as 'scenes.play': archive chunks are named with dots, so "
                             "require 'scenes.play'";
    std::string slashed, other, nowhere;
    for (const std::string& line : log.lines()) {
        if (line.find("require scenes/play: ") != std::string::npos)
            slashed = line;
        if (line.find("require scenes/other: ") != std::string::npos)
            other = line;
        if (line.find("require nowhere: ") != std::string::npos)
            nowhere = line;
    }
    EXPECT_NE(slashed.find("module 'scenes/play' not found"), std::string::npos) << slashed;
    EXPECT_NE(slashed.find(hint), std::string::npos) << slashed;
    EXPECT_NE(other.find("module 'scenes/other' not found"), std::string::npos) << other;
    EXPECT_EQ(other.find("named with dots"), std::string::npos) << other;
    EXPECT_NE(nowhere.find("module 'nowhere' not found"), std::string::npos) << nowhere;
    EXPECT_EQ(nowhere.find("named with dots"), std::string::npos) << nowhere;
    EXPECT_TRUE(log.contains("dotted: play"));
}
