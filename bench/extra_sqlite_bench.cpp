// 100 000 rows inserted (one transaction, one prepared statement) and read
// back through the lsqlite3 module, beside the same work through SQLite's C
// interface. Each iteration runs both sides, interleaved, on fresh
// in-memory databases; reported per iteration with their ratio.

#include "lua/LuaHeaders.h"
#include "lua/bindings/extra/LuaSqlite3.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kRows = 100000;

// The chunk returns a function, so compiling it and the require happen once, and a timed call runs
// only the database work.
const char* const kLuaSide = R"LUA(
local sqlite3 = require "lsqlite3"
return function(rows)
    local db = sqlite3.open_memory()
    db:exec("create table t (id integer primary key, n integer, r real, s text)")
    db:exec("begin")
    local insert = db:prepare("insert into t (n, r, s) values (?, ?, ?)")
    for i = 1, rows do
        insert:bind_values(i, i * 0.5, "row")
        insert:step()
        insert:reset()
    end
    insert:finalize()
    db:exec("commit")
    local sum = 0
    for n, r, s in db:urows("select n, r, s from t") do
        sum = sum + n + r + #s
    end
    db:close()
    return sum
end
)LUA";

// Runs the same statements in the same order as the Lua function and returns the same sum, so that
// BM_SqliteRows can compare the two.
double cSide(int rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "create table t (id integer primary key, n integer, r real, s text)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "insert into t (n, r, s) values (?, ?, ?)", -1, &insert, nullptr);
    for (int i = 1; i <= rows; ++i) {
        // Parameters count from 1, while the result columns read below count from 0.
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_double(insert, 2, i * 0.5);
        sqlite3_bind_text(insert, 3, "row", 3, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // A stepped statement must be reset before it can be bound and run again.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "select n, r, s from t", -1, &select, nullptr);
    double sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW)
        sum += double(sqlite3_column_int64(select, 0)) + sqlite3_column_double(select, 1) + sqlite3_column_bytes(select, 2);
    // sqlite3_close refuses a connection that still has unfinalized statements, so this comes
    // first.
    sqlite3_finalize(select);
    sqlite3_close(db);
    return sum;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_SqliteRows(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // An opener placed in package.preload lets require find the module without a file search.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_lsqlite3);
    lua_setfield(L, -2, "lsqlite3");
    lua_pop(L, 2);
    if (luaL_dostring(L, kLuaSide) != 0) {
        // The message is a string owned by L, so it is passed on before lua_close.
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    // Pops the function and keeps it alive in the registry; each iteration fetches it again by
    // this reference.
    int side = luaL_ref(L, LUA_REGISTRYINDEX);
    double ms[2] = {0, 0};
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        lua_rawgeti(L, LUA_REGISTRYINDEX, side);
        lua_pushinteger(L, kRows);
        if (lua_pcall(L, 1, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        double luaSum = lua_tonumber(L, -1);
        lua_pop(L, 1);
        ms[0] += msSince(start);
        start = std::chrono::steady_clock::now();
        double cSum = cSide(kRows);
        ms[1] += msSince(start);
        // Exact comparison works because every term is a multiple of 0.5 and the total stays far
        // below 2^53. For 100000 rows it is 5000050000 + 2500025000 + 300000 = 7500375000.
        if (luaSum != cSum) {
            state.SkipWithError("the two sides read different rows");
            break;
        }
    }
    const double n = double(state.iterations());
    state.counters["lua_ms"] = ms[0] / n;
    state.counters["c_ms"] = ms[1] / n;
    // A ratio of the totals, so the iteration count cancels out.
    state.counters["lua_over_c"] = ms[0] / ms[1];
    lua_close(L);
}

} // namespace

// The time the library reports covers both sides together; the counters separate them.
BENCHMARK(BM_SqliteRows)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
