// Tile cells written and read from Lua beside the same from C++, on a
// headless Mesa context (256 x 256): two copies of a 100 x 100 orthogonal
// map of 32 x 32 tiles over the desert tile sheet of tests/fixtures/tmx,
// one layer, every cell filled. Each frame an update writes all 10 000
// cells of its copy (setTileGID, a new id per cell and frame) and reads
// them back (getTileGIDAt, summing the ids): a Lua function calling
// layer:setTileGID(gid, pos) and layer:getTileGIDAt(pos) with one reused
// position table, or the same loop in C++.
//
//   BM_TileUpdatePair     a Lua frame and a C++ frame in turn, each timed on
//                         its own (update, visit, draw, glFinish; wall
//                         time): lua_ms, cpp_ms, ratio; lua_update_ms,
//                         cpp_update_ms and update_ratio give the update
//                         alone, in the thread's CPU time
//   BM_TileReadPair       the reads alone (10 000 getTileGIDAt), Lua and C++
//                         in turn, thread CPU time: lua_read_ms,
//                         cpp_read_ms, read_ratio
//
// The updates are timed in CPU time so that a loaded machine's waits do not
// count; the whole frames are wall time (the software rasteriser draws on
// threads of its own).
//
// Both copies hold the same ids after every pair of frames (checked).

#include "HeadlessContext.h"
#include "PairBench.h"
#include "2d/tilemaps/TMXLayer.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "app/LuaModules.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/ScriptSupport.h"
#include "lua/LuaConversions.h"
#include "lua/LuaEngine.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr int kSize = 256;
constexpr int kSide = 100; // 10 000 cells

std::string luaTmxBenchFixtures()
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string();
    for (int up = 0; up < 4 && !dir.empty(); ++up)
        dir = dir.substr(0, dir.find_last_of('/'));
    return dir + "/tests/fixtures/tmx";
}

// Milliseconds of CPU time of the calling thread.
double luaTmxBenchCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The id a cell gets in a frame: 1 to 48, different from the last frame's.
inline uint32_t luaTmxBenchGid(int x, int y, int frame) { return uint32_t(1 + (x * 7 + y * 3 + frame) % 48); }

// update(layer, frame) writes every cell, then reads them all and returns
// the sum; read(layer) reads them alone.
const char* const kScript = R"lua(
local side = ...
local M = {}
local pos = {x = 0, y = 0}
function M.update(layer, frame)
    for y = 0, side - 1 do
        pos.y = y
        for x = 0, side - 1 do
            pos.x = x
            layer:setTileGID(1 + (x * 7 + y * 3 + frame) % 48, pos)
        end
    end
    return M.read(layer)
end
function M.read(layer)
    local sum = 0
    for y = 0, side - 1 do
        pos.y = y
        for x = 0, side - 1 do
            pos.x = x
            sum = sum + layer:getTileGIDAt(pos)
        end
    end
    return sum
end
return M
)lua";

struct World {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::AutoreleasePool pool{"lua tmx bench"};
    cc::Renderer* renderer = nullptr;
    lua_State* L = nullptr;
    int module = LUA_NOREF;
    // [0] written from Lua, [1] from C++.
    cc::TMXTiledMap* maps[2] = {};
    cc::TMXLayer* layers[2] = {};
    int luaLayer = LUA_NOREF;
    int frame = 0;
    double sums[2] = {};

    bool setUp()
    {
        if (!context.ok())
            return false;
        renderer = corvid::bench::directorRenderer2D(kSize, kSize);

        std::string xml = "<map orientation=\"orthogonal\" width=\"100\" height=\"100\" tilewidth=\"32\" tileheight=\"32\">"
                          "<tileset firstgid=\"1\" name=\"desert\" tilewidth=\"32\" tileheight=\"32\" spacing=\"1\" "
                          "margin=\"1\"><image source=\"desert/tmw_desert_spacing.png\"/></tileset>"
                          "<layer name=\"ground\" width=\"100\" height=\"100\"><data encoding=\"csv\">";
        for (int i = 0; i < kSide * kSide; ++i)
            xml += std::to_string(luaTmxBenchGid(i % kSide, i / kSide, 0)) + (i + 1 < kSide * kSide ? "," : "");
        xml += "</data></layer></map>";
        for (int side = 0; side < 2; ++side) {
            maps[side] = cc::TMXTiledMap::createWithXML(xml, luaTmxBenchFixtures());
            if (!maps[side] || !(layers[side] = maps[side]->getLayer("ground")))
                return false;
            maps[side]->retain();
        }

        cc::addLuaBindingModules();
        cc::LuaEngine* engine = cc::LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        if (luaL_loadbuffer(L, kScript, std::strlen(kScript), "lua_tmx") != 0) {
            std::fprintf(stderr, "lua tmx bench: %s\n", lua_tostring(L, -1));
            return false;
        }
        lua_pushinteger(L, kSide);
        if (lua_pcall(L, 1, 1, 0) != 0) {
            std::fprintf(stderr, "lua tmx bench: %s\n", lua_tostring(L, -1));
            return false;
        }
        module = luaL_ref(L, LUA_REGISTRYINDEX);
        cc::object_to_luaval(L, "cc.TMXLayer", layers[0]);
        luaLayer = luaL_ref(L, LUA_REGISTRYINDEX);
        pool.clear();
        for (int round = 0; round < 5; ++round)
            framePair(nullptr, nullptr);
        return same();
    }

    // The Lua function's result (the sum of the ids read), or -1.
    double callLua(const char* name, bool withFrame)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, module);
        lua_getfield(L, -1, name);
        lua_rawgeti(L, LUA_REGISTRYINDEX, luaLayer);
        if (withFrame)
            lua_pushinteger(L, frame);
        double sum = -1;
        if (lua_pcall(L, withFrame ? 2 : 1, 1, 0) != 0)
            std::fprintf(stderr, "lua tmx bench: %s\n", lua_tostring(L, -1));
        else
            sum = lua_tonumber(L, -1);
        lua_pop(L, 2);
        return sum;
    }

    double readCpp()
    {
        cc::TMXLayer* layer = layers[1];
        double sum = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                sum += layer->getTileGIDAt(cc::Vec2(float(x), float(y)));
        return sum;
    }

    double updateCpp()
    {
        cc::TMXLayer* layer = layers[1];
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                layer->setTileGID(luaTmxBenchGid(x, y, frame), cc::Vec2(float(x), float(y)));
        return readCpp();
    }

    // One frame of a side: the update, then visit, draw and finish. The
    // update's milliseconds go to *update, the frame's are returned.
    double sideFrame(int side, double* update)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        const auto start = std::chrono::steady_clock::now();
        const double cpu = luaTmxBenchCpuMs();
        sums[side] = side == 0 ? callLua("update", true) : updateCpp();
        *update = luaTmxBenchCpuMs() - cpu;
        maps[side]->visit(renderer, cc::Mat4::IDENTITY, 0);
        renderer->render();
        glFinish();
        return corvid::bench::msSince(start);
    }

    void framePair(double* ms, double* update)
    {
        ++frame;
        double u[2], f[2];
        f[0] = sideFrame(0, &u[0]);
        f[1] = sideFrame(1, &u[1]);
        for (int i = 0; ms && i < 2; ++i) {
            ms[i] += f[i];
            update[i] += u[i];
        }
    }

    bool same() const
    {
        if (sums[0] != sums[1] || sums[0] <= 0)
            return false;
        return std::memcmp(layers[0]->getTiles(), layers[1]->getTiles(), sizeof(uint32_t) * kSide * kSide) == 0;
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>(
        "lua tmx bench: set-up failed (no GL context, the map, or the two sides differ)");
}

void BM_TileUpdatePair(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    double ms[2] = {}, update[2] = {};
    long n = 0;
    for (auto _ : state) {
        w->framePair(ms, update);
        ++n;
    }
    if (!w->same()) {
        state.SkipWithError("the Lua and C++ sides hold different ids");
        return;
    }
    corvid::bench::reportPair(state, ms, double(n), "ms", "ratio");
    corvid::bench::reportPair(state, update, double(n), "update_ms", "update_ratio");
}
BENCHMARK(BM_TileUpdatePair)->Unit(benchmark::kMillisecond);

void BM_TileReadPair(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    double ms[2] = {};
    long n = 0;
    for (auto _ : state) {
        const double t0 = luaTmxBenchCpuMs();
        const double luaSum = w->callLua("read", false);
        const double t1 = luaTmxBenchCpuMs();
        const double cppSum = w->readCpp();
        const double t2 = luaTmxBenchCpuMs();
        benchmark::DoNotOptimize(cppSum);
        if (luaSum != cppSum) {
            state.SkipWithError("the Lua and C++ reads differ");
            return;
        }
        ms[0] += t1 - t0;
        ms[1] += t2 - t1;
        ++n;
    }
    corvid::bench::reportPair(state, ms, double(n), "read_ms", "read_ratio");
}
BENCHMARK(BM_TileReadPair)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
