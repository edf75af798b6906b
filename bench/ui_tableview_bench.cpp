// 100 000 table-view cells of random heights flicked for 300 frames (a
// finger flick every 60 frames, the table coasting between), once with a
// Lua data source (handlers 27 to 29 written in Lua, cells made and reused
// by the Lua cell handler) and once with a C++ data source doing the same.
// Both tables get the same heights, flicks and time steps, each has its own
// scheduler (its coasting is stepped with its own frame), and the two
// frames are timed interleaved within every iteration.
//
//   BM_EngineCpu   the engine's own work per frame, draw calls skipped:
//                  touches, coasting with the scroll updates it causes (the
//                  data source asked for counts and cells), visit, render
//   BM_Reload      reloadData on each table: every cell's size asked once
// Counters: lua_ms and cpp_ms per frame (per reload), lua_over_cpp, the
// draw calls per frame of each side, the cells each side made in all, and
// how far the Lua table has scrolled.

#include "PairBench.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "app/LuaModules.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/tolua.h"
#include "ui/extension/TableView.h"
#include "ui/extension/TableViewCell.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

using cc::extension::TableView;
using cc::extension::TableViewCell;
using cc::extension::TableViewDataSource;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kCells = 100000;
constexpr int kFlickEvery = 60;
constexpr float kDt = 1.0f / 60;

// The Lua side: make(heights) builds the table through the Lua bindings
// and returns it with a counter of the cells its handler made.
const char* const kScript = R"lua(
local M = {made = 0}
function M.make(heights, width, height)
    local tv = cc.TableView:create({width = width, height = height})
    tv:registerScriptHandler(function(t, i) return heights[i + 1], width end, 6)
    tv:registerScriptHandler(function(t, i)
        local cell = t:dequeueCell()
        if not cell then
            cell = cc.TableViewCell:new()
            local bar = cc.Sprite:create()
            bar:setTextureRect({x = 0, y = 0, width = 200, height = 8})
            bar:setAnchorPoint({x = 0, y = 0})
            cell:addChild(bar)
            M.made = M.made + 1
        end
        return cell
    end, 7)
    local count = #heights
    tv:registerScriptHandler(function() return count end, 8)
    tv:setVerticalFillOrder(0)
    tv:reloadData()
    return tv
end
return M
)lua";

// The C++ side: the same answers and the same cells.
class CppSource : public TableViewDataSource {
public:
    explicit CppSource(const std::vector<float>* h)
        : heights(h)
    {
    }
    cc::Size tableCellSizeForIndex(TableView*, int64_t idx) override
    {
        return cc::Size(float(kWidth), (*heights)[size_t(idx)]);
    }
    TableViewCell* tableCellAtIndex(TableView* table, int64_t) override
    {
        TableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
            cc::Sprite* bar = cc::Sprite::create();
            bar->setTextureRect(cc::Rect(0, 0, 200, 8));
            bar->setAnchorPoint(cc::Vec2::ZERO);
            cell->addChild(bar);
            ++made;
        }
        return cell;
    }
    int64_t numberOfCellsInTableView(TableView*) override { return int64_t(heights->size()); }

    const std::vector<float>* heights;
    int made = 0;
};

struct World {
    corvid::bench::HeadlessContext context{kWidth, kHeight};
    cc::AutoreleasePool pool{"table bench"};
    cc::Renderer* renderer = nullptr;
    lua_State* L = nullptr;
    int module = LUA_NOREF;
    std::vector<float> heights;
    CppSource* cppSource = nullptr;
    TableView* tables[2] = {nullptr, nullptr};
    cc::Scheduler* schedulers[2] = {nullptr, nullptr};
    cc::Touch* touches[2] = {nullptr, nullptr};
    float startY = 0;
    int frame = 0;

    bool setUp()
    {
        if (!context.ok())
            return false;
        renderer = corvid::bench::directorRenderer2D(kWidth, kHeight);
        std::mt19937 random(37);
        std::uniform_int_distribution<int> height(20, 80);
        for (int i = 0; i < kCells; ++i)
            heights.push_back(float(height(random)));

        cc::addLuaBindingModules();
        cc::LuaEngine* engine = cc::LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        cc::lua_module_register(L); // the optional modules, the extension among them, as at launch
        if (luaL_loadbuffer(L, kScript, std::strlen(kScript), "tableview") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::fprintf(stderr, "table bench: %s\n", lua_tostring(L, -1));
            return false;
        }
        module = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_rawgeti(L, LUA_REGISTRYINDEX, module);
        lua_getfield(L, -1, "make");
        lua_createtable(L, kCells, 0);
        for (int i = 0; i < kCells; ++i) {
            lua_pushnumber(L, heights[size_t(i)]);
            lua_rawseti(L, -2, i + 1);
        }
        lua_pushnumber(L, kWidth);
        lua_pushnumber(L, kHeight);
        if (lua_pcall(L, 3, 1, 0) != 0) {
            std::fprintf(stderr, "table bench: %s\n", lua_tostring(L, -1));
            return false;
        }
        tables[0] = static_cast<TableView*>(tolua_get_object(L, -1, nullptr));
        lua_settop(L, 0);

        cppSource = new CppSource(&heights);
        tables[1] = TableView::create(cppSource, cc::Size(kWidth, kHeight));
        if (!tables[0] || !tables[1])
            return false;
        tables[1]->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        tables[1]->reloadData();
        for (int side = 0; side < 2; ++side) {
            schedulers[side] = new cc::Scheduler();
            tables[side]->retain();
            tables[side]->setScheduler(schedulers[side]);
            tables[side]->onEnter();
        }
        startY = tables[0]->getContentOffset().y;
        pool.clear();
        // The two tables must show the same cells at the same places.
        return sameCells();
    }

    bool sameCells()
    {
        const auto& a = tables[0]->getUsedCells();
        const auto& b = tables[1]->getUsedCells();
        if (a.size() != b.size() || a.empty()) {
            std::fprintf(stderr, "table bench: %zu and %zu cells shown\n", a.size(), b.size());
            return false;
        }
        for (TableViewCell* cell : a) {
            TableViewCell* other = tables[1]->cellAtIndex(cell->getIdx());
            if (!other || other->getPosition() != cell->getPosition()) {
                std::fprintf(stderr, "table bench: cell %lld differs\n", (long long)cell->getIdx());
                return false;
            }
        }
        return true;
    }

    // A side's frame: the flick's touches, its scheduler's step (coasting),
    // visit, render.
    void step(int side)
    {
        TableView* table = tables[side];
        cc::Touch*& touch = touches[side];
        const int phase = frame % kFlickEvery;
        const float x = kWidth / 2.0f;
        if (phase == 0 && !touch) {
            touch = new cc::Touch();
            touch->setTouchInfo(0, x, 140);
            table->onTouchBegan(touch, nullptr);
        } else if (touch && phase <= 3) {
            touch->setTouchInfo(0, x, 140 + 60.0f * float(phase));
            table->onTouchMoved(touch, nullptr);
        } else if (touch && phase == 4) {
            table->onTouchEnded(touch, nullptr);
            touch->release();
            touch = nullptr;
        }
        schedulers[side]->update(kDt);
        table->visit(renderer, cc::Mat4::IDENTITY, 0);
        renderer->render();
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>("table bench: no GL context, or the tables differ");
}

[[gnu::noinline]] void luaFrame(World* w) { w->step(0); }
[[gnu::noinline]] void cppFrame(World* w) { w->step(1); }

void BM_EngineCpu(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    w->renderer->setIssueBatchedDraws(false);
    corvid::bench::runDrawnPair(state, w->renderer, "lua", "cpp", [w] { ++w->frame; },
                                [w](int side) { side == 0 ? luaFrame(w) : cppFrame(w); });
    w->renderer->setIssueBatchedDraws(true);
    lua_rawgeti(w->L, LUA_REGISTRYINDEX, w->module);
    lua_getfield(w->L, -1, "made");
    state.counters["lua_cells_made"] = lua_tonumber(w->L, -1);
    lua_settop(w->L, 0);
    state.counters["cpp_cells_made"] = w->cppSource->made;
    state.counters["scrolled_pts"] = double(w->tables[0]->getContentOffset().y - w->startY);
    if (!w->sameCells())
        state.SkipWithError("the tables came apart");
}
BENCHMARK(BM_EngineCpu)->Unit(benchmark::kMillisecond)->Iterations(300);

// reloadData on each table in turn: every cell's size asked once (100 000
// calls of the size handler on the Lua side), the shown cells recycled and
// asked again.
void BM_Reload(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    double ms[2] = {0, 0};
    for (auto _ : state)
        corvid::bench::timeSides(ms, [w](int side) { w->tables[side]->reloadData(); });
    corvid::bench::reportPair(state, ms, double(state.iterations()), "ms", "lua_over_cpp");
    if (!w->sameCells())
        state.SkipWithError("the tables came apart");
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
