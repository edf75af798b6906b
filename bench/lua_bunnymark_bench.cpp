// Bunnymark on a headless Mesa context: N sprites of one texture, each with
// its own velocity, falling with a gravity of 0.75 points per frame and
// bouncing inside 960 x 640, anchored at their top-left corners. A frame
// moves every sprite with setPosition, visits the tree into the director's
// renderer, draws and waits for the driver (glFinish).
//
//   BM_Bunnymark/lua/N/side     the motion as a game writes it: bench/bunnymark/
//                               bunnies.lua, a table per bunny (b.s, b.x,
//                               b.vx, ...) and b.s:setPosition(b.x, b.y), a
//                               method call, every frame
//   BM_Bunnymark/cpp/N/side     the same motion in a C++ loop over a struct
//                               per bunny
//
//   BM_BunnymarkPair/N/side     a Lua frame and a C++ frame in turn, each
//                               timed on its own: lua_ms, cpp_ms and their
//                               ratio, steady under a busy machine's drift
//   BM_BunnyMotion/lua|cpp/N    the motion step alone (no visit, no drawing):
//                               the part of the frame that differs
//
// N is 10 000 or 50 000 sprites; side 0 is a 4 x 4 image, 1 a 26 x 37 one.
// Counters: fps (frames per second of wall time), cpu_ms (CPU time per
// frame, the benchmark's CPU column) and draw_calls per frame.
//
// `bench_lua_bunnymark --run lua|cpp N SIDE FRAMES [WARMUP]` runs one side
// alone for FRAMES frames and prints "bunnymark fps F" over the frames after
// WARMUP (default 20): the C++-driven figure of bench/bunnymark_vs_love.sh.
// Both start from the start states of bunnies.lua's spawn.

#include "HeadlessContext.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "base/ScriptSupport.h"
#include "lua/LuaConversions.h"
#include "app/LuaModules.h"
#include "lua/LuaEngine.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr double kGravity = 0.75;

// The game's Lua side, read from the source tree.
std::string bunniesScript() { return std::string(CORVID_SOURCE_DIR) + "/bench/bunnymark/bunnies.lua"; }

// The C++ game's bunny: its sprite, position and velocity (double, like
// Lua's numbers).
struct Bunny {
    cc::Sprite* s;
    double x, y, vx, vy;
};

struct Bunnies {
    corvid::bench::HeadlessContext context{kWidth, kHeight};
    cc::AutoreleasePool pool{"bunnymark"};
    cc::Renderer* renderer = nullptr;
    cc::Node* root = nullptr;
    std::vector<Bunny> cpp; // the C++ side's bunnies
    lua_State* L = nullptr;
    int update = LUA_NOREF; // bunnies.lua's update
    int table = LUA_NOREF;  // the Lua side's bunnies

    bool setUp(int count, bool tall)
    {
        if (!context.ok())
            return false;
        corvid::bench::HeadlessContext::readGLInfo();
        cc::Director* director = cc::Director::getInstance();
        director->setWinSize(cc::Size(kWidth, kHeight));
        director->setProjection(cc::Director::Projection::_2D);
        renderer = director->getRenderer();
        renderer->initGLView();

        cc::addLuaBindingModules();
        cc::LuaEngine* engine = cc::LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        // module = dofile(bunnies.lua); bunnies = module.spawn(count)
        if (luaL_loadfile(L, bunniesScript().c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0 || !lua_istable(L, -1)) {
            std::fprintf(stderr, "bunnymark: %s\n", lua_isstring(L, -1) ? lua_tostring(L, -1) : "bunnies.lua returned no table");
            lua_settop(L, 0);
            return false;
        }
        lua_getfield(L, -1, "update");
        update = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_getfield(L, -1, "spawn");
        lua_pushinteger(L, count);
        if (lua_pcall(L, 1, 1, 0) != 0 || !lua_istable(L, -1) || int(lua_objlen(L, -1)) != count) {
            std::fprintf(stderr, "bunnymark: %s\n", lua_isstring(L, -1) ? lua_tostring(L, -1) : "spawn gave no bunnies");
            lua_settop(L, 0);
            return false;
        }

        const int w = tall ? 26 : 4, h = tall ? 37 : 4;
        std::vector<uint8_t> texels;
        for (int i = 0; i < w * h; ++i)
            texels.insert(texels.end(), {uint8_t(i * 7), 200, uint8_t(255 - i), 255});
        auto* texture = new cc::Texture2D();
        if (!texture->initWithData(texels.data(), ssize_t(texels.size()), cc::Texture2D::PixelFormat::RGBA8888, w, h, cc::Size(w, h))) {
            texture->release();
            lua_settop(L, 0);
            return false;
        }
        root = cc::Node::create();
        root->retain();
        // Each bunny's sprite goes into its table as b.s; the C++ side starts
        // from the same states.
        for (int i = 1; i <= count; ++i) {
            cc::Sprite* s = cc::Sprite::createWithTexture(texture);
            if (!s)
                break;
            lua_rawgeti(L, -1, i);
            double state[4];
            const char* fields[] = {"x", "y", "vx", "vy"};
            for (int f = 0; f < 4; ++f) {
                lua_getfield(L, -1, fields[f]);
                state[f] = lua_tonumber(L, -1);
                lua_pop(L, 1);
            }
            cc::object_to_luaval(L, "cc.Sprite", s);
            lua_setfield(L, -2, "s");
            lua_pop(L, 1);
            s->setAnchorPoint(cc::Vec2(0, 1));
            s->setPosition(float(state[0]), float(state[1]));
            root->addChild(s);
            cpp.push_back({s, state[0], state[1], state[2], state[3]});
        }
        texture->release();
        table = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_settop(L, 0);
        pool.clear();
        return int(cpp.size()) == count;
    }

    void tearDown()
    {
        if (L) {
            luaL_unref(L, LUA_REGISTRYINDEX, update);
            luaL_unref(L, LUA_REGISTRYINDEX, table);
        }
        update = table = LUA_NOREF;
        cc::ScriptEngineManager::destroyInstance();
        L = nullptr;
        if (root)
            root->release();
        root = nullptr;
        cpp.clear();
        pool.clear();
    }

    void moveInLua()
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, update);
        lua_rawgeti(L, LUA_REGISTRYINDEX, table);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            std::fprintf(stderr, "bunnymark: %s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }

    // bunnies.lua's update, line for line.
    void moveInCpp()
    {
        for (Bunny& b : cpp) {
            b.x += b.vx;
            b.y += b.vy;
            b.vy -= kGravity;
            if (b.x > kWidth) {
                b.vx = -b.vx;
                b.x = kWidth;
            } else if (b.x < 0) {
                b.vx = -b.vx;
                b.x = 0;
            }
            if (b.y < 0) {
                b.vy = -b.vy * 0.85 + 2;
                b.y = 0;
            } else if (b.y > kHeight) {
                b.vy = 0;
                b.y = kHeight;
            }
            b.s->setPosition(float(b.x), float(b.y));
        }
    }

    void frame(bool lua)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        if (lua)
            moveInLua();
        else
            moveInCpp();
        root->visit(renderer, cc::Mat4::IDENTITY, 0);
        renderer->render();
        glFinish();
    }
};

Bunnies* bunnies(int count, bool tall)
{
    static Bunnies* b = nullptr;
    static int builtCount = 0;
    static bool builtTall = false;
    if (b && builtCount == count && builtTall == tall)
        return b;
    if (b)
        b->tearDown();
    else
        b = new Bunnies();
    if (!b->setUp(count, tall)) {
        std::fprintf(stderr, "bunnymark: set-up failed\n");
        return nullptr;
    }
    builtCount = count;
    builtTall = tall;
    return b;
}

void runBunnymark(benchmark::State& state, bool lua)
{
    const int count = int(state.range(0));
    Bunnies* b = bunnies(count, state.range(1) != 0);
    if (!b) {
        state.SkipWithError("no GL context");
        return;
    }
    auto frame = [&] { b->frame(lua); };
    frame(); // the driver compiles its shader variants on first use
    b->renderer->clearDrawStats();
    for (auto _ : state)
        frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = benchmark::Counter(double(b->renderer->getDrawnBatches()) / double(state.iterations()));
    state.counters["sprites"] = count;
}

void BM_Bunnymark_lua(benchmark::State& state) { runBunnymark(state, true); }
void BM_Bunnymark_cpp(benchmark::State& state) { runBunnymark(state, false); }

void BM_BunnymarkPair(benchmark::State& state)
{
    const int count = int(state.range(0));
    Bunnies* b = bunnies(count, state.range(1) != 0);
    if (!b) {
        state.SkipWithError("no GL context");
        return;
    }
    auto frame = [&](bool lua) {
        auto start = std::chrono::steady_clock::now();
        b->frame(lua);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    frame(true);
    frame(false);
    double luaMs = 0, cppMs = 0;
    for (auto _ : state) {
        luaMs += frame(true);
        cppMs += frame(false);
    }
    const double n = double(state.iterations());
    state.counters["lua_ms"] = luaMs / n;
    state.counters["cpp_ms"] = cppMs / n;
    state.counters["ratio"] = cppMs > 0 ? luaMs / cppMs : 0;
}
BENCHMARK(BM_BunnymarkPair)->ArgsProduct({{10000, 50000}, {0, 1}})->Unit(benchmark::kMillisecond);

void runMotion(benchmark::State& state, bool lua)
{
    const int count = int(state.range(0));
    Bunnies* b = bunnies(count, false);
    if (!b) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        if (lua)
            b->moveInLua();
        else
            b->moveInCpp();
    }
    state.counters["ns_per_sprite"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BunnyMotion_lua(benchmark::State& state) { runMotion(state, true); }
void BM_BunnyMotion_cpp(benchmark::State& state) { runMotion(state, false); }
BENCHMARK(BM_BunnyMotion_lua)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BunnyMotion_cpp)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Lua and C++ runs of one size side by side.
BENCHMARK(BM_Bunnymark_lua)->Args({10000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bunnymark_cpp)->Args({10000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bunnymark_lua)->Args({10000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bunnymark_cpp)->Args({10000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bunnymark_lua)->Args({50000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bunnymark_cpp)->Args({50000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bunnymark_lua)->Args({50000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bunnymark_cpp)->Args({50000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// --run lua|cpp N SIDE FRAMES [WARMUP]: one side's frames in a loop, as a
// whole program, for comparison with other programs' frame rates and peak
// memory.
int runAlone(int argc, char** argv)
{
    const bool lua = argc > 2 && std::strcmp(argv[2], "lua") == 0;
    const int count = argc > 3 ? std::atoi(argv[3]) : 0;
    const int side = argc > 4 ? std::atoi(argv[4]) : -1;
    const int frames = argc > 5 ? std::atoi(argv[5]) : 0;
    const int warmup = argc > 6 ? std::atoi(argv[6]) : 20;
    if (argc < 6 || argc > 7 || (!lua && std::strcmp(argv[2], "cpp") != 0) || count < 1 || (side != 0 && side != 1) ||
        warmup < 0 || frames <= warmup) {
        std::fprintf(stderr, "usage: %s --run lua|cpp COUNT SIDE(0 4x4, 1 26x37) FRAMES [WARMUP]\n", argv[0]);
        return 2;
    }
    Bunnies* b = bunnies(count, side != 0);
    if (!b)
        return 1;
    std::chrono::steady_clock::time_point start;
    for (int i = 0; i < frames; ++i) {
        if (i == warmup)
            start = std::chrono::steady_clock::now();
        b->frame(lua);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("bunnymark fps %.2f\n", double(frames - warmup) / seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--run") == 0)
        return runAlone(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
