// Finalizers that run as the Lua state closes cannot call into the engine:
// each bound function they call raises, the refusal is logged once per
// close, and plain Lua (and the log) still works for them. The next state
// calls the engine as usual.
#include "LuaTestSupport.h"

#include "base/Log.h"

#include <mutex>

using namespace cc;

namespace state_close_test {

class LuaStateCloseTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        sink = addLogSink([this](const char* text, size_t length) {
            std::lock_guard<std::mutex> lock(mutex);
            logged.emplace_back(text, length);
        });
    }
    void TearDown() override
    {
        removeLogSink(sink);
        LuaTest::TearDown();
    }
    // The logged lines that contain `fragment`.
    std::vector<std::string> linesWith(const std::string& fragment)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> found;
        for (const std::string& line : logged)
            if (line.find(fragment) != std::string::npos)
                found.push_back(line);
        return found;
    }

    int sink = 0;
    std::mutex mutex;
    std::vector<std::string> logged;
};

} // namespace state_close_test

using namespace state_close_test;

TEST_F(LuaStateCloseTest, FinalizersAtCloseAreRefusedEngineCalls)
{
    // Held by globals: only the close collects them. Each reports through
    // release_print what its calls gave.
    ASSERT_EQ(run(R"(
        node = cc.Node:create()
        node:retain()
        local function report(what, ok, err)
            release_print("AT CLOSE " .. what .. " " .. tostring(ok) .. " " .. tostring(err))
        end
        local calls = {
            director = function() return cc.Director:getInstance() end,
            create = function() return cc.Node:create() end,
            method = function() return node:getPositionX() end,
            plain = function() return string.format("%d", 1) end,
        }
        keep = {}
        for what, call in pairs(calls) do
            local proxy = newproxy(true)
            getmetatable(proxy).__gc = function() report(what, pcall(call)) end
            keep[what] = proxy
        end)"),
              "");
    // The same calls work while the state is open.
    EXPECT_EQ(eval("cc.Node:create() ~= nil and node:getPositionX()"), "0");
    EXPECT_EQ(eval("tolua.type(cc.Director:getInstance())"), "cc.Director");
    lua_getglobal(L, "node");
    auto* node = static_cast<Node*>(tolua_get_object(L, -1, nullptr));
    lua_settop(L, 0);
    ASSERT_NE(node, nullptr);

    // The stack goes with the engine once the pool drops its own hold.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    PoolManager::getInstance()->getCurrentPool()->clear();

    const char* refused = "engine functions cannot be called while the Lua state closes";
    for (const char* what : {"director", "create", "method"}) {
        std::vector<std::string> lines = linesWith(std::string("AT CLOSE ") + what + " ");
        ASSERT_EQ(lines.size(), 1u) << what;
        EXPECT_NE(lines[0].find(std::string("false ")), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(refused), std::string::npos) << lines[0];
    }
    // Plain Lua still runs.
    std::vector<std::string> plain = linesWith("AT CLOSE plain ");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_NE(plain[0].find("true 1"), std::string::npos) << plain[0];
    EXPECT_EQ(linesWith("called an engine function while the Lua state closes").size(), 1u);

    // The refused call did nothing to the node the scripts retained; a new
    // state calls the engine again.
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->release();
    engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    L = engine->getLuaStack()->getLuaState();
    EXPECT_EQ(eval("tolua.type(cc.Node:create())"), "cc.Node");
}
