// Bunnymark on a headless Mesa context: N sprites of one texture, each with
// its own velocity, falling with a gravity of 0.75 points per frame and
// bouncing inside 960 x 640. A frame moves every sprite with setPosition,
// visits the tree into the director's renderer, draws and waits for the
// driver (glFinish).
//
//   BM_Bunnymark/lua/N/side     the motion in a Lua update function (the
//                               sprites and their velocities in Lua tables,
//                               setPosition(sprite, x, y) through the binder)
//   BM_Bunnymark/cpp/N/side     the same motion in a C++ loop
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

#include "HeadlessContext.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "base/Director.h"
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
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr float kGravity = 0.75f;

// The motion, as the Lua update and the C++ loop both run it: y grows
// upwards, so gravity pulls vy down; the floor bounces with some loss and a
// fixed kick, the walls and the ceiling reflect.
const char* const kLuaMotion = R"(
local sprites, vx, vy, px, py = bunnies, bunnyVx, bunnyVy, bunnyX, bunnyY
local gravity, maxX, maxY = 0.75, 960, 640
-- The method looked up once, as Lua code in a hot loop does.
local setPosition = cc.Node.setPosition
function bunnyUpdate()
    for i = 1, #sprites do
        local x, y, dx, dy = px[i] + vx[i], py[i] + vy[i], vx[i], vy[i] - gravity
        if x > maxX then dx = -dx; x = maxX elseif x < 0 then dx = -dx; x = 0 end
        if y < 0 then dy = -dy * 0.85 + 2; y = 0 elseif y > maxY then dy = 0; y = maxY end
        px[i], py[i], vx[i], vy[i] = x, y, dx, dy
        setPosition(sprites[i], x, y)
    end
end
)";

struct Bunnies {
    corvid::bench::HeadlessContext context{kWidth, kHeight};
    cc::AutoreleasePool pool{"bunnymark"};
    cc::Renderer* renderer = nullptr;
    cc::Node* root = nullptr;
    std::vector<cc::Sprite*> sprites;
    // C++ state of the motion, double like Lua's numbers.
    std::vector<double> x, y, vx, vy;
    lua_State* L = nullptr;
    int update = LUA_NOREF;

    bool setUp(int count, bool tall)
    {
        if (!context.ok())
            return false;
        cc::GLExtensions::reload();
        cc::Configuration::GLReader reader;
        reader.getString = [](unsigned int name) { return glGetString(name); };
        reader.getIntegerv = [](unsigned int name, int* value) { glGetIntegerv(name, value); };
        cc::Configuration::getInstance()->gatherGPUInfo(reader);
        cc::GL::invalidateStateCache();
        cc::Director* director = cc::Director::getInstance();
        director->setWinSize(cc::Size(kWidth, kHeight));
        director->setProjection(cc::Director::Projection::_2D);
        renderer = director->getRenderer();
        renderer->initGLView();

        const int w = tall ? 26 : 4, h = tall ? 37 : 4;
        std::vector<uint8_t> texels;
        for (int i = 0; i < w * h; ++i)
            texels.insert(texels.end(), {uint8_t(i * 7), 200, uint8_t(255 - i), 255});
        auto* texture = new cc::Texture2D();
        if (!texture->initWithData(texels.data(), ssize_t(texels.size()), cc::Texture2D::PixelFormat::RGBA8888, w, h, cc::Size(w, h)))
            return false;
        root = cc::Node::create();
        root->retain();
        std::mt19937 random(7);
        std::uniform_real_distribution<double> px(0, kWidth), py(kHeight / 2, kHeight), speed(0, 10), lift(-5, 5);
        for (int i = 0; i < count; ++i) {
            cc::Sprite* s = cc::Sprite::createWithTexture(texture);
            if (!s)
                return false;
            x.push_back(px(random));
            y.push_back(py(random));
            vx.push_back(speed(random));
            vy.push_back(lift(random));
            s->setPosition(float(x.back()), float(y.back()));
            root->addChild(s);
            sprites.push_back(s);
        }
        texture->release();

        cc::addLuaBindingModules();
        cc::LuaEngine* engine = cc::LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        const std::vector<double>* columns[] = {&x, &y, &vx, &vy};
        const char* names[] = {"bunnyX", "bunnyY", "bunnyVx", "bunnyVy"};
        for (int c = 0; c < 4; ++c) {
            lua_createtable(L, count, 0);
            for (int i = 0; i < count; ++i) {
                lua_pushnumber(L, (*columns[c])[size_t(i)]);
                lua_rawseti(L, -2, i + 1);
            }
            lua_setglobal(L, names[c]);
        }
        lua_createtable(L, count, 0);
        for (int i = 0; i < count; ++i) {
            cc::object_to_luaval(L, "cc.Sprite", sprites[size_t(i)]);
            lua_rawseti(L, -2, i + 1);
        }
        lua_setglobal(L, "bunnies");
        if (luaL_dostring(L, kLuaMotion) != 0) {
            std::fprintf(stderr, "bunnymark: %s\n", lua_tostring(L, -1));
            return false;
        }
        lua_getglobal(L, "bunnyUpdate");
        update = luaL_ref(L, LUA_REGISTRYINDEX);
        pool.clear();
        return true;
    }

    void tearDown()
    {
        if (L)
            luaL_unref(L, LUA_REGISTRYINDEX, update);
        cc::ScriptEngineManager::destroyInstance();
        L = nullptr;
        if (root)
            root->release();
        root = nullptr;
        sprites.clear();
        x.clear();
        y.clear();
        vx.clear();
        vy.clear();
        pool.clear();
    }

    void moveInLua()
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, update);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            std::fprintf(stderr, "bunnymark: %s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }

    void moveInCpp()
    {
        for (size_t i = 0; i < sprites.size(); ++i) {
            double nx = x[i] + vx[i], ny = y[i] + vy[i], dx = vx[i], dy = vy[i] - kGravity;
            if (nx > kWidth) {
                dx = -dx;
                nx = kWidth;
            } else if (nx < 0) {
                dx = -dx;
                nx = 0;
            }
            if (ny < 0) {
                dy = -dy * 0.85 + 2;
                ny = 0;
            } else if (ny > kHeight) {
                dy = 0;
                ny = kHeight;
            }
            x[i] = nx;
            y[i] = ny;
            vx[i] = dx;
            vy[i] = dy;
            sprites[i]->setPosition(float(nx), float(ny));
        }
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
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        if (lua)
            b->moveInLua();
        else
            b->moveInCpp();
        b->root->visit(b->renderer, cc::Mat4::IDENTITY, 0);
        b->renderer->render();
        glFinish();
    };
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
        glClear(GL_COLOR_BUFFER_BIT);
        if (lua)
            b->moveInLua();
        else
            b->moveInCpp();
        b->root->visit(b->renderer, cc::Mat4::IDENTITY, 0);
        b->renderer->render();
        glFinish();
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

} // namespace

BENCHMARK_MAIN();
