// A scene's triggers under the Lua engine: the reader hands the section to
// the script global __onParseConfig with kind 1, as text that Python's json
// reads back to the array the scene file holds; nothing is built in C++.

#include "lua/LuaTestSupport.h"

#include "studio/SceneReader.h"
#include "studio/TriggerMng.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using corvid::test::fixture;

class SceneTriggersLuaTest : public corvid::test::LuaTest {
protected:
    void TearDown() override
    {
        ccs::SceneReader::destroyInstance();
        LuaTest::TearDown();
    }
};

TEST_F(SceneTriggersLuaTest, TriggersReachTheScriptsConfigurationHook)
{
    ASSERT_EQ(run("calls = {} function __onParseConfig(kind, text) calls[#calls + 1] = {kind, text} end"), "");
    for (const char* file : {"triggers.json", "triggers.csb"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(run("calls = {}"), "");
        ASSERT_NE(ccs::SceneReader::getInstance()->createNodeWithSceneFile(fixture(std::string("studio/scene/") + file)),
                  nullptr);
        EXPECT_EQ(eval("#calls"), "1");
        EXPECT_EQ(eval("calls[1][1]"), "1");
        EXPECT_EQ(ccs::TriggerMng::getInstance()->getTriggerCount(), 0u);

        corvid::test::TempDir dir;
        corvid::test::writeFile(dir.file("config.json"), eval("calls[1][2]"));
        const std::string command = "/usr/bin/python3 " + fixture("studio/scene/check_config.py") + " " +
                                    dir.file("config.json") + " " + fixture("studio/scene/triggers.json");
        EXPECT_EQ(std::system(command.c_str()), 0) << eval("calls[1][2]");
    }
}

} // namespace
