#pragma once
// A Lua engine made the process's script engine for one test, with helpers
// to run code and read results.

#include "2d/drawnodes/DrawNodeTestSupport.h"
#include "2d/Node.h"
#include "app/LuaModules.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/ScriptSupport.h"
#include "lua/LuaEngine.h"
#include "lua/LuaNodeManager.h"
#include "lua/tolua.h"
#include "lua/tolua_fix.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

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

    // The number of Lua functions the bridge holds under handler ids.
    int heldFunctions()
    {
        lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
        lua_rawget(L, LUA_REGISTRYINDEX);
        int n = 0;
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                ++n;
                lua_pop(L, 1);
            }
        }
        lua_settop(L, 0);
        return n;
    }

    // Runs the code; "" when it ran, else the error text. The stack is
    // left empty.
    std::string run(const std::string& code)
    {
        // As the engine calls scripts: what they drop dies after the call.
        cc::ReleaseSpan call;
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
        lua_settop(L, 0);
        return error;
    }

    // The error text of the code without the position Lua puts in front
    // ("[string \"...\"]:1: ", the calling chunk's); "" when it ran.
    std::string errorOf(const std::string& code)
    {
        std::string error = run(code);
        const std::string prefix = "[string \"";
        size_t close = error.find("\"]:");
        if (error.compare(0, prefix.size(), prefix) == 0 && close != std::string::npos) {
            size_t colon = error.find(": ", close + 3);
            if (colon != std::string::npos)
                error.erase(0, colon + 2);
        }
        return error;
    }

    // The code raises exactly `text` (behind the chunk's position).
    void expectError(const std::string& code, const std::string& text)
    {
        std::string error = run(code);
        std::string tail = "\"]:1: " + text;
        ASSERT_GE(error.size(), tail.size()) << code << " gave '" << error << "'";
        EXPECT_EQ(error.substr(error.size() - tail.size()), tail) << code;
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

    // A class as registered: whether its type exists, its base's Lua type
    // ("tolua_commonclass" when it has no bound base) and the sorted names
    // of the functions in its own metatable (metamethods left out).
    struct ClassShape {
        bool registered = false;
        std::string base;
        std::vector<std::string> functions;
    };
    ClassShape classShape(const std::string& type)
    {
        ClassShape shape;
        luaL_getmetatable(L, type.c_str());
        if (lua_istable(L, -1)) {
            shape.registered = true;
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) {
                    std::string name = lua_tostring(L, -2);
                    if (name.compare(0, 2, "__") != 0)
                        shape.functions.push_back(name);
                }
                lua_pop(L, 1);
            }
            if (lua_getmetatable(L, -1)) {
                lua_rawget(L, LUA_REGISTRYINDEX);
                shape.base = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
            }
        }
        lua_settop(L, 0);
        std::sort(shape.functions.begin(), shape.functions.end());
        return shape;
    }

    // Whether a class is registered with the base `base` and exactly the
    // functions of the space-separated list `functions`; what differs when
    // it is not.
    ::testing::AssertionResult classIs(const std::string& type, const std::string& base, const std::string& functions)
    {
        ClassShape shape = classShape(type);
        if (!shape.registered)
            return ::testing::AssertionFailure() << type << " is not registered";
        std::vector<std::string> wanted;
        std::istringstream in(functions);
        for (std::string w; in >> w;)
            wanted.push_back(w);
        std::sort(wanted.begin(), wanted.end());
        if (shape.base != base || shape.functions != wanted) {
            std::string have;
            for (const std::string& n : shape.functions)
                have += " " + n;
            return ::testing::AssertionFailure() << type << " has base " << shape.base << " and functions" << have
                                                 << "; expected base " << base << " and functions " << functions;
        }
        return ::testing::AssertionSuccess();
    }

    // "base: f1 f2 ..." of a class as registered ("(missing):" when its
    // type does not exist), for manifests.
    std::string describeClass(const std::string& type)
    {
        ClassShape shape = classShape(type);
        std::string s = (shape.registered ? shape.base : "(missing)") + ":";
        for (const std::string& n : shape.functions)
            s += " " + n;
        return s;
    }

    // Sets the Lua global `name` to the string `value`.
    void setGlobal(const char* name, const std::string& value)
    {
        lua_pushstring(L, value.c_str());
        lua_setglobal(L, name);
    }

    // The engine object a Lua global holds, or null.
    template <class T>
    T* globalObject(const char* name)
    {
        lua_getglobal(L, name);
        auto* object = static_cast<T*>(tolua_get_object(L, -1, nullptr));
        lua_settop(L, 0);
        return object;
    }

    cc::LuaEngine* engine = nullptr;
    cc::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

// The formats of the count texts: a method's (blank and newline at the
// end), a creator's (newline, then a blank), an overload set's (nothing)
// and the hand-written functions' (a newline).
constexpr const char* kMethodCount = "%s has wrong number of arguments: %d, was expecting %d \n";
constexpr const char* kStaticCount = "%s has wrong number of arguments: %d, was expecting %d\n ";
constexpr const char* kOverloadCount = "%s has wrong number of arguments: %d, was expecting %d";
constexpr const char* kCountA = "%s has wrong number of arguments: %d, was expecting %d\n";

// A row's count text: the format's "%s", "%d" and "%d" filled with the
// name, the count given and the count expected.
inline std::string countText(const char* format, const char* name, int n, int expected)
{
    char buf[256];
    snprintf(buf, sizeof buf, format, name, n, expected);
    return buf;
}

// The words of a space-separated list, sorted (a manifest's functions).
inline std::vector<std::string> sortedWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    std::sort(words.begin(), words.end());
    return words;
}

// The text of a row that refused its arguments.
inline std::string invalidArgs(const char* binding)
{
    return std::string("invalid arguments in function '") + binding + "'";
}

// The text of a row given a dead object as its argument at `position`
// (from 1, after the receiver or the class table).
inline std::string deadArgument(int position, const std::string& binding)
{
    return "invalid argument " + std::to_string(position) + " in function '" + binding +
           "' (the object is dead: its last reference was released)";
}

// A Lua engine whose application bundle is a fresh temporary folder.
class LuaBundleTest : public LuaTest {
protected:
    void SetUp() override
    {
        cc::HostPaths::setBundleRoot(bundle.path());
        cc::FileUtils::destroyInstance();
        LuaTest::SetUp();
    }
    void TearDown() override
    {
        LuaTest::TearDown();
        cc::FileUtils::destroyInstance();
        cc::HostPaths::setBundleRoot("");
    }

    TempDir bundle;
};

// A Lua engine over a 64 x 64 Mesa surface behind a minimal GL view, the
// director in its 2-D projection (one point per pixel), and the bundle in
// a temporary folder. The objects in `kept` and in the Lua table `keep` are
// released at the end. A derived SetUp returns when this one failed.
class LuaRenderTest : public LuaBundleTest {
protected:
    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        LuaBundleTest::SetUp();
        cc::Director* director = cc::Director::getInstance();
        auto* view = new SurfaceView();
        director->setOpenGLView(view);
        view->release();
        director->setProjection(cc::Director::Projection::_2D);
        renderer = director->getRenderer();
    }

    void TearDown() override
    {
        run("if keep then for _, o in ipairs(keep) do o:release() end end keep = nil");
        for (cc::Ref* r : kept)
            r->release();
        kept.clear();
        LuaBundleTest::TearDown();
        renderer = nullptr;
        fx.reset();
    }

    // One frame of the node over opaque black; the pixels are read back.
    void frame(cc::Node* node)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        node->visit(renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
        renderer->render();
        pixels = fx->ctx.readPixels();
    }
    // The last frame's pixel at (x, y), as rgba().
    uint32_t px(int x, int y) const
    {
        const size_t i = (size_t(y) * 64 + size_t(x)) * 4;
        return rgba(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
    }

    std::unique_ptr<RenderFixture> fx;
    cc::Renderer* renderer = nullptr;
    std::vector<cc::Ref*> kept;
    std::vector<uint8_t> pixels;
};

} // namespace corvid::test
