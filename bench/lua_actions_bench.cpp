// Actions and labels driven from Lua beside the same driven from C++, on a
// headless Mesa context.
//
// Actions: 10 000 sprites each run RepeatForever(Sequence(EaseInOut(MoveBy),
// RotateBy, CallFunc)), a 2-second cycle whose CallFunc counts a call and
// takes the sprite back by the move, so that the sprites stay on screen. One
// set's trees are built by a Lua script (cc.* creators, a Lua function as
// the CallFunc's handler), the other's by C++ (a C++ callback); each set has
// its own action manager, so a frame steps one set only.
//
//   BM_ActionFramePair    a Lua set's frame and a C++ set's frame in turn,
//                         each timed on its own (actions stepped, sprites
//                         visited, drawn, glFinish): lua_ms, cpp_ms, ratio;
//                         lua_step_ms, cpp_step_ms and step_ratio give the
//                         action step alone
//   BM_ActionCreatePair   1000 trees built and run on sprites, then stopped,
//                         from Lua and from C++ in turn: lua_per_s,
//                         cpp_per_s (trees per second) and ratio (C++ / Lua)
//
// Labels: 100 TrueType labels (DejaVu Sans 18) given a new text each frame,
// by a Lua loop (labels[i]:setString(string.format(...))) or a C++ loop with
// the same texts.
//
//   BM_LabelTextPair      whole frames in turn (texts set, visited, drawn,
//                         glFinish): lua_ms, cpp_ms, ratio; lua_set_ms,
//                         cpp_set_ms, set_ratio the text setting alone

#include "HeadlessContext.h"
#include "PairBench.h"
#include "2d/actions/ActionEase.h"
#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionManager.h"
#include "2d/text/Label.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "app/LuaModules.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "base/ScriptSupport.h"
#include "lua/LuaConversions.h"
#include "lua/LuaEngine.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSprites = 10000;
constexpr int kCreates = 1000;
constexpr int kLabels = 100;
constexpr int kSize = 256;
constexpr float kDt = 1.0f / 60;
const char* const kTTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The Lua side. build(sprites, from, to) runs the tree on sprites[from..to];
// stop(sprites, from, to) stops them; texts(labels, frame) sets the labels'
// texts; calls() counts the CallFunc's calls.
const char* const kScript = R"lua(
local calls = 0
-- Each cycle ends by taking the sprite back to where it started, so that
-- the sprites stay on screen.
local function back(node)
    calls = calls + 1
    node:setPositionX(node:getPositionX() - 50)
end
local M = {}
function M.build(sprites, from, to)
    for i = from, to do
        local cycle = cc.Sequence:create(
            cc.EaseInOut:create(cc.MoveBy:create(1, {x = 50, y = 0}), 2),
            cc.RotateBy:create(1, 90),
            cc.CallFunc:create(back))
        sprites[i]:runAction(cc.RepeatForever:create(cycle))
    end
end
function M.stop(sprites, from, to)
    for i = from, to do sprites[i]:stopAllActions() end
end
local format = string.format
function M.texts(labels, frame)
    for i = 1, #labels do
        labels[i]:setString(format("Score %d  Coins %d", frame * 37 + i, i))
    end
end
function M.calls() return calls end
return M
)lua";

cc::Sprite* newSprite(cc::Texture2D* texture, int i, cc::ActionManager* manager)
{
    cc::Sprite* s = cc::Sprite::createWithTexture(texture);
    if (!s)
        return nullptr;
    s->setPosition(float(i % 100) * 2.0f, float(i / 100) * 2.0f);
    s->setActionManager(manager);
    return s;
}

struct World {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::AutoreleasePool pool{"lua actions bench"};
    cc::Renderer* renderer = nullptr;
    lua_State* L = nullptr;
    int module = LUA_NOREF;

    // [0] driven from Lua, [1] from C++.
    cc::Node* roots[2] = {};
    cc::ActionManager* managers[2] = {};
    std::vector<cc::Sprite*> sprites[2];
    int luaSprites = LUA_NOREF; // the Lua set's sprites as a Lua array
    long cppCalls = 0;

    // Sprites for the creation runs, one set each, outside the frames.
    std::vector<cc::Sprite*> spares[2];
    cc::ActionManager* spareManagers[2] = {};
    int luaSpares = LUA_NOREF;

    std::vector<cc::Label*> labels[2];
    int luaLabels = LUA_NOREF;
    int textFrame = 0;

    bool setUp()
    {
        if (!context.ok())
            return false;
        renderer = corvid::bench::directorRenderer2D(kSize, kSize);

        cc::addLuaBindingModules();
        cc::LuaEngine* engine = cc::LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        if (luaL_loadbuffer(L, kScript, std::strlen(kScript), "lua_actions") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::fprintf(stderr, "lua actions bench: %s\n", lua_tostring(L, -1));
            return false;
        }
        module = luaL_ref(L, LUA_REGISTRYINDEX);

        std::vector<uint8_t> texels(8 * 8 * 4, 200);
        auto* texture = new cc::Texture2D();
        if (!texture->initWithData(texels.data(), ssize_t(texels.size()), cc::Texture2D::PixelFormat::RGBA8888, 8, 8,
                                   cc::Size(8, 8))) {
            texture->release();
            return false;
        }
        bool ok = true;
        for (int side = 0; side < 2 && ok; ++side) {
            roots[side] = cc::Node::create();
            roots[side]->retain();
            managers[side] = new cc::ActionManager();
            spareManagers[side] = new cc::ActionManager();
            for (int i = 0; i < kSprites && ok; ++i) {
                cc::Sprite* s = newSprite(texture, i, managers[side]);
                ok = s != nullptr;
                if (ok) {
                    roots[side]->addChild(s);
                    sprites[side].push_back(s);
                }
            }
            for (int i = 0; i < kCreates && ok; ++i) {
                cc::Sprite* s = newSprite(texture, i, spareManagers[side]);
                ok = s != nullptr;
                if (ok) {
                    s->retain();
                    spares[side].push_back(s);
                }
            }
            for (int i = 0; i < kLabels && ok; ++i) {
                cc::Label* l = cc::Label::createWithTTF("", kTTF, 18);
                ok = l != nullptr;
                if (ok) {
                    l->retain();
                    l->setAnchorPoint(cc::Vec2::ZERO);
                    l->setPosition(cc::Vec2(float(i % 4) * 60, float(i / 4) * 10));
                    labels[side].push_back(l);
                }
            }
        }
        texture->release();
        if (!ok)
            return false;
        luaSprites = luaArray(sprites[0], "cc.Sprite");
        luaSpares = luaArray(spares[0], "cc.Sprite");
        luaLabels = luaArray(labels[0], "cc.Label");
        if (!callLua("build", luaSprites, 1, kSprites))
            return false;
        for (cc::Sprite* s : sprites[1])
            s->runAction(cppTree());
        // The roots run as a scene's would: a node that is not running keeps
        // its actions paused.
        for (cc::Node* root : roots)
            root->onEnter();
        pool.clear();
        // Warm the driver up before anything is timed.
        for (int round = 0; round < 10; ++round) {
            actionFrame(0);
            actionFrame(1);
            labelFrame(true);
            labelFrame(false);
        }
        return true;
    }

    template <typename T>
    int luaArray(const std::vector<T*>& objects, const char* type)
    {
        lua_createtable(L, int(objects.size()), 0);
        for (size_t i = 0; i < objects.size(); ++i) {
            cc::object_to_luaval(L, type, objects[i]);
            lua_rawseti(L, -2, int(i + 1));
        }
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }

    bool callLua(const char* name, int array, int a, int b)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, module);
        lua_getfield(L, -1, name);
        lua_rawgeti(L, LUA_REGISTRYINDEX, array);
        lua_pushinteger(L, a);
        lua_pushinteger(L, b);
        const bool ok = lua_pcall(L, 3, 0, 0) == 0;
        if (!ok) {
            std::fprintf(stderr, "lua actions bench: %s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return ok;
    }

    long luaCalls()
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, module);
        lua_getfield(L, -1, "calls");
        lua_pcall(L, 0, 1, 0);
        const long n = long(lua_tonumber(L, -1));
        lua_pop(L, 2);
        return n;
    }

    cc::Action* cppTree()
    {
        auto* cycle = cc::Sequence::create({cc::EaseInOut::create(cc::MoveBy::create(1.0f, cc::Vec2(50, 0)), 2.0f),
                                            cc::RotateBy::create(1.0f, 90),
                                            cc::CallFuncN::create([this](cc::Node* node) {
                                                ++cppCalls;
                                                node->setPositionX(node->getPositionX() - 50);
                                            })});
        return cc::RepeatForever::create(cycle);
    }

    // One frame of a set: its actions stepped, visited, drawn. Returns the
    // step's milliseconds.
    double actionFrame(int side)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        auto start = std::chrono::steady_clock::now();
        managers[side]->update(kDt);
        const double step = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        roots[side]->visit(renderer, cc::Mat4::IDENTITY, 0);
        renderer->render();
        glFinish();
        return step;
    }

    void createLua()
    {
        callLua("build", luaSpares, 1, kCreates);
        callLua("stop", luaSpares, 1, kCreates);
    }

    void createCpp()
    {
        for (cc::Sprite* s : spares[1])
            s->runAction(cppTree());
        for (cc::Sprite* s : spares[1])
            s->stopAllActions();
        pool.clear();
    }

    // A label frame; returns the text setting's milliseconds.
    double labelFrame(bool lua)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        ++textFrame;
        auto start = std::chrono::steady_clock::now();
        if (lua) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, module);
            lua_getfield(L, -1, "texts");
            lua_rawgeti(L, LUA_REGISTRYINDEX, luaLabels);
            lua_pushinteger(L, textFrame);
            if (lua_pcall(L, 2, 0, 0) != 0) {
                std::fprintf(stderr, "lua actions bench: %s\n", lua_tostring(L, -1));
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        } else {
            char text[64];
            for (int i = 1; i <= kLabels; ++i) {
                std::snprintf(text, sizeof(text), "Score %d  Coins %d", textFrame * 37 + i, i);
                labels[1][size_t(i - 1)]->setString(text);
            }
        }
        const double set = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        for (cc::Label* l : labels[lua ? 0 : 1])
            l->visit(renderer, cc::Mat4::IDENTITY, 0);
        renderer->render();
        glFinish();
        return set;
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>("lua actions bench: set-up failed");
}

void BM_ActionFramePair(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    double ms[2] = {}, step[2] = {};
    const long luaCallsBefore = w->luaCalls(), cppCallsBefore = w->cppCalls;
    for (auto _ : state)
        corvid::bench::timeSides(ms, [&](int side) { step[side] += w->actionFrame(side); });
    const double n = double(state.iterations());
    corvid::bench::reportPair(state, ms, n, "ms", "ratio");
    corvid::bench::reportPair(state, step, n, "step_ms", "step_ratio");
    // Both sets' callbacks ran equally often.
    state.counters["lua_calls"] = double(w->luaCalls() - luaCallsBefore) / n;
    state.counters["cpp_calls"] = double(w->cppCalls - cppCallsBefore) / n;
}
BENCHMARK(BM_ActionFramePair)->Unit(benchmark::kMillisecond);

void BM_ActionCreatePair(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    double ms[2] = {};
    for (auto _ : state) {
        corvid::bench::timeSides(ms, [w](int side) {
            if (side == 0)
                w->createLua();
            else
                w->createCpp();
        });
    }
    const double trees = double(state.iterations()) * kCreates;
    state.counters["lua_per_s"] = trees / (ms[0] / 1000);
    state.counters["cpp_per_s"] = trees / (ms[1] / 1000);
    state.counters["ratio"] = ms[0] / ms[1];
}
BENCHMARK(BM_ActionCreatePair)->Unit(benchmark::kMillisecond);

void BM_LabelTextPair(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    double ms[2] = {}, set[2] = {};
    for (auto _ : state)
        corvid::bench::timeSides(ms, [&](int side) { set[side] += w->labelFrame(side == 0); });
    const double n = double(state.iterations());
    corvid::bench::reportPair(state, ms, n, "ms", "ratio");
    corvid::bench::reportPair(state, set, n, "set_ms", "set_ratio");
}
BENCHMARK(BM_LabelTextPair)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
