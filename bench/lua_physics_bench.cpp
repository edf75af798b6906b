// 1 000 boxes dropped on an edge and stepped 600 times, with contact
// handlers for begin and post-solve: from Lua (cc.EventListenerPhysicsContact
// with Lua functions, the world stepped by world:step) beside the same world
// with C++ listener callbacks. Both handlers count their calls; begin lets
// every contact through.
//
//   BM_BoxesPair  one Lua run and one C++ run per iteration: lua_ms and
//                 cpp_ms per step and their ratio lua_over_cpp, with the
//                 handler calls per step of each side (equal when both
//                 worlds moved alike)

#include "PairBench.h"

#include "2d/Scene.h"
#include "app/LuaModules.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "base/ScriptSupport.h"
#include "director/Director.h"
#include "lua/LuaEngine.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr int kSteps = 600;

const char* const kScript = R"lua(
local columns, rows, stepsCount = ...
local scene = cc.Scene:createWithPhysics()
scene:retain()
local world = scene:getPhysicsWorld()
world:setAutoStep(false)
local function add(body, x, y)
    local node = cc.Node:create()
    node:setPosition(x, y)
    node:setPhysicsBody(body)
    body:setContactTestBitmask(-1)
    scene:addChild(node)
end
add(cc.PhysicsBody:createEdgeSegment({x = 0, y = 20}, {x = 960, y = 20}), 0, 0)
for r = 0, rows - 1 do
    for c = 0, columns - 1 do
        add(cc.PhysicsBody:createBox({width = 10, height = 10}), 20 + c * 23 + (r % 2) * 5, 40 + r * 12)
    end
end
local calls = 0
local listener = cc.EventListenerPhysicsContact:create()
listener:registerScriptHandler(function(contact) calls = calls + 1 return true end, 53)
listener:registerScriptHandler(function(contact, solve) calls = calls + 1 end, 55)
scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
for i = 1, stepsCount do world:step(1 / 60) end
scene:getEventDispatcher():removeEventListener(listener)
scene:release()
return calls
)lua";

// The same world from C++; the handler calls it made.
long cppRun()
{
    cc::Scene* scene = cc::Scene::createWithPhysics();
    scene->retain();
    cc::PhysicsWorld* world = scene->getPhysicsWorld();
    world->setAutoStep(false);
    auto add = [&](cc::PhysicsBody* body, float x, float y) {
        cc::Node* node = cc::Node::create();
        node->setPosition(x, y);
        node->setPhysicsBody(body);
        body->setContactTestBitmask(-1);
        scene->addChild(node);
    };
    add(cc::PhysicsBody::createEdgeSegment(cc::Vec2(0, 20), cc::Vec2(960, 20)), 0, 0);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            add(cc::PhysicsBody::createBox(cc::Size(10, 10)), float(20 + c * 23 + (r % 2) * 5), float(40 + r * 12));
    long calls = 0;
    auto* listener = cc::EventListenerPhysicsContact::create();
    listener->onContactBegin = [&calls](cc::PhysicsContact&) {
        ++calls;
        return true;
    };
    listener->onContactPostSolve = [&calls](cc::PhysicsContact&, const cc::PhysicsContactPostSolve&) { ++calls; };
    scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    for (int i = 0; i < kSteps; ++i)
        world->step(float(1.0 / 60));
    scene->getEventDispatcher()->removeEventListener(listener);
    scene->release();
    return calls;
}

struct World {
    lua_State* L = nullptr;

    bool setUp()
    {
        cc::registerPhysics();
        cc::addLuaBindingModules();
        cc::LuaEngine* engine = cc::LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        cc::Director::getInstance()->setWinSize(cc::Size(960, 640));
        cc::Director::getInstance()->getEventDispatcher()->setEnabled(true);
        L = engine->getLuaStack()->getLuaState();
        return true;
    }

    // The Lua run; the handler calls it made, -1 when it failed.
    long luaRun()
    {
        if (luaL_loadstring(L, kScript) != 0) {
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
            lua_settop(L, 0);
            return -1;
        }
        lua_pushnumber(L, kColumns);
        lua_pushnumber(L, kRows);
        lua_pushnumber(L, kSteps);
        long calls = -1;
        if (lua_pcall(L, 3, 1, 0) != 0)
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        else
            calls = long(lua_tonumber(L, -1));
        lua_settop(L, 0);
        return calls;
    }
};

void BM_BoxesPair(benchmark::State& state)
{
    World* w = corvid::bench::sharedWorld<World>("lua physics bench: set-up failed");
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    double ms[2] = {0, 0};
    long calls[2] = {0, 0};
    for (auto _ : state) {
        corvid::bench::timeSides(ms, [&](int side) { calls[side] += side == 0 ? w->luaRun() : cppRun(); });
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    const double steps = double(state.iterations()) * kSteps;
    corvid::bench::reportPair(state, ms, steps, "ms", "lua_over_cpp");
    state.counters["lua_calls"] = double(calls[0]) / steps;
    state.counters["cpp_calls"] = double(calls[1]) / steps;
    if (calls[0] != calls[1])
        state.SkipWithError("the Lua and C++ worlds made different handler calls");
}
BENCHMARK(BM_BoxesPair)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
