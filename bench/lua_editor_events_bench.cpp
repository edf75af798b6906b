// Editor and skeleton events handled in Lua beside the same handlers in C++.
//
//   BM_EventsPair     50 armatures and 50 skeletons, each sending an event
//                     every frame (the armature's root keyframes carry a
//                     frame event at every frame, the skeleton's animation
//                     60 events a second) and a movement or track
//                     completion once a pass. One side's nodes were made in
//                     Lua (ccs.Armature:create, sp.SkeletonAnimation:create)
//                     with Lua handlers (setFrameEventCallFunc,
//                     setMovementEventCallFunc, registerSpineEventHandler),
//                     the other's in C++ with C++ listeners; every frame
//                     steps each node of a side by 1/60 s. lua_ms and cpp_ms
//                     per frame, their ratio lua_over_cpp, and the handler
//                     calls per frame of each side (equal when both moved
//                     alike).
//   BM_NodeFilePair   a node file of 1 000 nodes (FlatBuffers) loaded by
//                     cc.CSLoader:createNode from Lua beside
//                     CSLoader::createNode from C++: ms per load and ratio.

#include "ArmatureBenchData.h"
#include "NodeFileBenchData.h"
#include "PairBench.h"
#include "SkeletonBenchData.h"

#include "2d/Node.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "app/LuaModules.h"
#include "base/AutoreleasePool.h"
#include "base/ScriptSupport.h"
#include "director/Director.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "spine/SkeletonAnimation.h"
#include "studio/Armature.h"
#include "studio/ArmatureAnimation.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::kArmatures;
using bench::kDt;

constexpr int kSkeletonEvents = 60; // a second, one pass of the animation

// Makes the nodes of the Lua side under `root` (argument 1) and returns the
// handler calls counter's reader.
const char* const kEventsScript = R"lua(
local root, count, json, atlas = ...
local calls = 0
for i = 1, count do
    local a = ccs.Armature:create("bench")
    local animation = a:getAnimation()
    animation:setFrameEventCallFunc(function(bone, name, origin, current) calls = calls + 1 end)
    animation:setMovementEventCallFunc(function(armature, kind, id) calls = calls + 1 end)
    animation:play("run")
    root:addChild(a)
    local s = sp.SkeletonAnimation:create(json, atlas)
    s:registerSpineEventHandler(function(event) calls = calls + 1 end, 3)
    s:registerSpineEventHandler(function(event) calls = calls + 1 end, 2)
    s:setAnimation(0, "run", true)
    root:addChild(s)
end
benchEventCalls = function() return calls end
)lua";

const char* const kLoadScript = R"lua(
local path = ...
local node = cc.CSLoader:createNode(path)
return node and node:getChildrenCount() or -1
)lua";

struct World {
    corvid::bench::HeadlessContext context{64, 64};
    cc::AutoreleasePool pool{"editor events bench"};
    lua_State* L = nullptr;
    std::string dir;
    std::string json;
    std::string atlas;
    cc::Node* sides[2] = {nullptr, nullptr};
    long cppCalls = 0;
    bench::NodeFileBenchFiles nodeFiles;

    ~World()
    {
        for (const char* name : {"/skeleton.json", "/skeleton.atlas", "/page.png"})
            std::remove((dir + name).c_str());
        rmdir(dir.c_str());
    }

    static bool write(const std::string& path, const std::string& text)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        const bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (f)
            std::fclose(f);
        return ok;
    }

    bool setUp()
    {
        if (!context.ok())
            return false;
        corvid::bench::directorRenderer2D(64, 64);
        cc::addLuaBindingModules();
        cc::LuaEngine* engine = cc::LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        // The optional modules (ccs, sp, cc.CSLoader), as the launch handler
        // registers them.
        cc::lua_module_register(L);

        // The bones' picture and the skeleton's files.
        std::vector<uint8_t> texels(64 * 64 * 4, 200);
        auto* texture = new cc::Texture2D();
        if (!texture->initWithData(texels.data(), ssize_t(texels.size()), cc::Texture2D::PixelFormat::RGBA8888, 64,
                                   64, cc::Size(64, 64)))
            return false;
        cc::SpriteFrameCache::getInstance()->addSpriteFrame(
            cc::SpriteFrame::createWithTexture(texture, cc::Rect(0, 0, 16, 16)), "part.png");
        texture->release();
        char pattern[] = "/tmp/corvid-editor-events-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return false;
        dir = pattern;
        json = dir + "/skeleton.json";
        atlas = dir + "/skeleton.atlas";
        cc::Image image;
        if (!write(json, bench::skeletonJson(kSkeletonEvents)) || !write(atlas, bench::kSkeletonAtlas) ||
            !image.initWithRawData(texels.data(), ssize_t(texels.size()), 64, 64, 8) ||
            !image.saveToFile(dir + "/page.png", false))
            return false;
        bench::registerArmatureData(true);

        for (cc::Node*& side : sides) {
            side = cc::Node::create();
            side->retain();
        }
        // The Lua side.
        if (luaL_loadstring(L, kEventsScript) != 0)
            return fail();
        engine->getLuaStack()->pushObject(sides[0], "cc.Node");
        lua_pushnumber(L, kArmatures);
        lua_pushstring(L, json.c_str());
        lua_pushstring(L, atlas.c_str());
        if (lua_pcall(L, 4, 0, 0) != 0)
            return fail();
        // The C++ side.
        for (int i = 0; i < kArmatures; ++i) {
            ccs::Armature* armature = ccs::Armature::create("bench");
            spine::SkeletonAnimation* skeleton = spine::SkeletonAnimation::createWithFile(json, atlas);
            if (!armature || !skeleton)
                return false;
            armature->getAnimation()->setFrameEventCallFunc(
                [this](ccs::Bone*, const std::string&, int, int) { ++cppCalls; });
            armature->getAnimation()->setMovementEventCallFunc(
                [this](ccs::Armature*, ccs::MovementEventType, const std::string&) { ++cppCalls; });
            armature->getAnimation()->play("run");
            sides[1]->addChild(armature);
            skeleton->setEventListener([this](int, const spine::Event*) { ++cppCalls; });
            skeleton->setCompleteListener([this](int, int) { ++cppCalls; });
            skeleton->setAnimation(0, "run", true);
            sides[1]->addChild(skeleton);
        }
        pool.clear();
        return sides[0]->getChildrenCount() == sides[1]->getChildrenCount();
    }

    bool fail()
    {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        lua_settop(L, 0);
        return false;
    }

    void frame(int side)
    {
        for (cc::Node* node : sides[side]->getChildren())
            node->update(kDt);
    }

    long luaCalls()
    {
        lua_getglobal(L, "benchEventCalls");
        long calls = lua_pcall(L, 0, 1, 0) == 0 ? long(lua_tonumber(L, -1)) : -1;
        lua_settop(L, 0);
        return calls;
    }

    // The children of the loaded root, -1 when the load failed.
    long luaLoad()
    {
        long children = -1;
        if (luaL_loadstring(L, kLoadScript) == 0) {
            lua_pushstring(L, nodeFiles.paths[0].c_str());
            if (lua_pcall(L, 1, 1, 0) == 0)
                children = long(lua_tonumber(L, -1));
        }
        lua_settop(L, 0);
        return children;
    }

    long cppLoad()
    {
        cc::Node* root = cc::CSLoader::createNode(nodeFiles.paths[0]);
        return root ? long(root->getChildrenCount()) : -1;
    }
};

World* world() { return corvid::bench::sharedWorld<World>("editor events bench: set-up failed"); }

void BM_EventsPair(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    double ms[2] = {0, 0};
    const long luaBefore = w->luaCalls();
    const long cppBefore = w->cppCalls;
    for (auto _ : state) {
        corvid::bench::timeSides(ms, [&](int side) { w->frame(side); });
        w->pool.clear();
    }
    const double frames = double(state.iterations());
    corvid::bench::reportPair(state, ms, frames, "ms", "lua_over_cpp");
    const long luaCalls = w->luaCalls() - luaBefore;
    const long cppCalls = w->cppCalls - cppBefore;
    state.counters["lua_calls"] = double(luaCalls) / frames;
    state.counters["cpp_calls"] = double(cppCalls) / frames;
    if (luaCalls != cppCalls || cppCalls == 0)
        state.SkipWithError("the Lua and C++ sides made different handler calls");
}
BENCHMARK(BM_EventsPair)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NodeFilePair(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    double ms[2] = {0, 0};
    long children[2] = {0, 0};
    for (auto _ : state) {
        corvid::bench::timeSides(ms, [&](int side) { children[side] = side == 0 ? w->luaLoad() : w->cppLoad(); });
        w->pool.clear();
    }
    corvid::bench::reportPair(state, ms, double(state.iterations()), "ms", "lua_over_cpp");
    if (children[0] != bench::kGroups || children[1] != bench::kGroups)
        state.SkipWithError("a side did not load the whole tree");
}
BENCHMARK(BM_NodeFilePair)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
