#pragma once
// A Lua engine made the process's script engine for one test, with helpers
// to run code and read results.

#include "2d/Node.h"
#include "app/LuaModules.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/ScriptSupport.h"
#include "lua/LuaEngine.h"
#include "lua/LuaNodeManager.h"

#include <gtest/gtest.h>

#include <string>

namespace corvid::test {

class LuaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cc::addLuaBindingModules();
        engine = cc::LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->getLuaState();
        cc::registerExtraNodeBindings(L);
    }

    void TearDown() override
    {
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        cc::ScriptEngineManager::destroyInstance();
        cc::Director::destroyInstance();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Runs the code; "" when it ran, else the error text. The stack is
    // left empty.
    std::string run(const std::string& code)
    {
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
        lua_settop(L, 0);
        return error;
    }

    // The value of a Lua expression as text (tostring).
    std::string eval(const std::string& expression)
    {
        std::string error = run("__result = tostring(" + expression + ")");
        if (!error.empty())
            return "ERROR: " + error;
        lua_getglobal(L, "__result");
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return value;
    }

    cc::LuaEngine* engine = nullptr;
    cc::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

} // namespace corvid::test
