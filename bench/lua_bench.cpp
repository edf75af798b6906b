// Lua → C++ calls through the declarative binder, each beside a minimal
// hand-written lua_CFunction doing the same work (receiver read, numbers
// checked, the engine call, the result pushed), and script start-up.
//
//   BM_Call/setPosition/binder|hand     node:setPosition(x, y)
//   BM_Call/getPosition/binder|hand     node:getPosition() (a new table)
//   BM_Call/getParent/binder|hand       node:getParent() (a cached userdata)
//   BM_SpriteCall/setPosition|getPosition  the same on a cc.Sprite (found one class up)
//   BM_PeerCall/setPosition             the same on a sprite that has a peer table
//   BM_Startup/500 | /1                 Lua engine creation, an enciphered
//                                       archive of N chunks deciphered and
//                                       compiled into package.preload, and
//                                       require 'main' (the launch handler's
//                                       script steps, before the first frame)
//
// Items per second are Lua calls per second.

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/ScriptSupport.h"
#include "lua/LuaConversions.h"
#include "app/LuaModules.h"
#include "lua/LuaEngine.h"
#include "lua/XXTEA.h"

#include <benchmark/benchmark.h>
#include <minizip/zip.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace cc;

namespace {

// Hand-written bindings: what one would write for each call without the
// binder.
int handSetPosition(lua_State* L)
{
    auto* node = static_cast<Node*>(tolua_get_object(L, 1, nullptr));
    if (!node || lua_gettop(L) != 3 || !lua_isnumber(L, 2) || !lua_isnumber(L, 3))
        return luaL_error(L, "invalid arguments");
    node->setPosition(float(lua_tonumber(L, 2)), float(lua_tonumber(L, 3)));
    return 0;
}

int handGetPosition(lua_State* L)
{
    auto* node = static_cast<Node*>(tolua_get_object(L, 1, nullptr));
    if (!node || lua_gettop(L) != 1)
        return luaL_error(L, "invalid arguments");
    vec2_to_luaval(L, node->getPosition());
    return 1;
}

int handGetParent(lua_State* L)
{
    auto* node = static_cast<Node*>(tolua_get_object(L, 1, nullptr));
    if (!node || lua_gettop(L) != 1)
        return luaL_error(L, "invalid arguments");
    object_to_luaval(L, "cc.Node", node->getParent());
    return 1;
}

const char* const kLoops[] = {
    "local n = node for i = 1, 1000 do n:%s(i, i) end",
    "local n = node for i = 1, 1000 do n:%s() end",
    "local n = node for i = 1, 1000 do n:%s() end",
};
const char* const kBinderNames[] = {"setPosition", "getPosition", "getParent"};
const char* const kHandNames[] = {"handSetPosition", "handGetPosition", "handGetParent"};
const lua_CFunction kHand[] = {handSetPosition, handGetPosition, handGetParent};

// Runs 1000 calls of `method` on the global `node` (made by `setup`) per
// iteration; `teardown` releases what setup kept.
void runCallLoop(benchmark::State& state, int which, const char* method, const char* setup, const char* teardown,
                 lua_CFunction hand)
{
    addLuaBindingModules();
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    if (hand) {
        luaL_getmetatable(L, "cc.Node");
        lua_pushcfunction(L, hand);
        lua_setfield(L, -2, method);
        lua_pop(L, 1);
    }
    luaL_dostring(L, setup);
    char code[256];
    snprintf(code, sizeof(code), kLoops[which], method);
    if (luaL_loadstring(L, code) != 0)
        state.SkipWithError("compile");
    int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        if (which == 1)
            lua_gc(L, LUA_GCSTEP, 0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
    luaL_dostring(L, teardown);
    ScriptEngineManager::destroyInstance();
    PoolManager::getInstance()->getCurrentPool()->clear();
    Director::destroyInstance();
}

void BM_Call(benchmark::State& state)
{
    int which = int(state.range(0));
    bool hand = state.range(1) != 0;
    runCallLoop(state, which, hand ? kHandNames[which] : kBinderNames[which],
                "parent = cc.Node:create(); parent:retain(); node = cc.Node:create(); parent:addChild(node)", "parent:release()",
                hand ? kHand[which] : nullptr);
    state.SetLabel(std::string(kBinderNames[which]) + (hand ? " hand-written" : " binder"));
}
BENCHMARK(BM_Call)->ArgsProduct({{0, 1, 2}, {0, 1}});

// The same calls on a cc.Sprite: the method is found one class up the
// chain, as a game's sprites find Node's methods.
void BM_SpriteCall(benchmark::State& state)
{
    int which = int(state.range(0));
    runCallLoop(state, which, kBinderNames[which], "node = cc.Sprite:create(); node:retain()", "node:release()", nullptr);
    state.SetLabel(std::string("sprite:") + kBinderNames[which]);
}
BENCHMARK(BM_SpriteCall)->Arg(0)->Arg(1);

// The same on a sprite with a peer table (as a Lua subclass gives it): the
// peer is asked first, then the class.
void BM_PeerCall(benchmark::State& state)
{
    int which = int(state.range(0));
    runCallLoop(state, which, kBinderNames[which], "node = cc.Sprite:create(); node:retain(); tolua.setpeer(node, {tag = 1})",
                "node:release()", nullptr);
    state.SetLabel(std::string("sprite with a peer:") + kBinderNames[which]);
}
BENCHMARK(BM_PeerCall)->Arg(0);

// An enciphered archive of n chunks (each enciphered too), in a temporary
// file; main requires every other chunk.
std::string makeArchive(int n)
{
    auto encipher = [](const std::string& plain) {
        uint32_t len = 0;
        unsigned char* c = xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()), uint32_t(plain.size()),
                                         reinterpret_cast<const unsigned char*>("cvd"), 3, &len);
        std::string out = "cvd" + std::string(reinterpret_cast<const char*>(c), len);
        free(c);
        return out;
    };
    char path[] = "/tmp/corvid_lua_bench_XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    zipFile zip = zipOpen64(path, APPEND_STATUS_CREATE);
    std::string main = "local sum = 0\n";
    for (int i = 1; i < n; ++i) {
        std::string name = "module" + std::to_string(i);
        std::string source = "local M = {}\nfunction M.value(x)\n  local t = {}\n  for i = 1, 10 do t[i] = x * i end\n  return #t + " + std::to_string(i)
            + "\nend\nreturn M\n";
        std::string bytes = encipher(source);
        zip_fileinfo info = {};
        zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size()));
        zipCloseFileInZip(zip);
        main += "sum = sum + require('" + name + "').value(1)\n";
    }
    main += "return sum\n";
    std::string bytes = encipher(main);
    zip_fileinfo info = {};
    zipOpenNewFileInZip64(zip, "main", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
    zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    return path;
}

void BM_Startup(benchmark::State& state)
{
    std::string archive = makeArchive(int(state.range(0)));
    for (auto _ : state) {
        LuaEngine* engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        engine->getLuaStack()->setXXTEAKeyAndSign("cvd", 3, "cvd", 3);
        if (!engine->getLuaStack()->loadChunksFromZIP(archive.c_str()))
            state.SkipWithError("archive");
        engine->executeString("require 'main'");
        ScriptEngineManager::destroyInstance();
    }
    unlink(archive.c_str());
    Director::destroyInstance();
}
BENCHMARK(BM_Startup)->Arg(500)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
