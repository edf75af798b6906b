#pragma once
// Binder kinds for lists that are not engine vectors:
//
//   PointsArg<Binding>  an array of {x, y} tables read as points (a missing
//                       or non-number field is 0). A value that is not a
//                       table, or an element that is not one, fails; the
//                       precondition log naming Binding is written whenever
//                       the list ends up empty (an empty table still
//                       converts, to no points).
//   PointList           a result: a new array table of {x, y} from index 1
//   std::vector<T*>     a result: a dense array of engine objects that are
//                       not kept in a Vector (null elements left out), each
//                       as its most-derived registered class
//
// The points are taken only when the call is made, with raw reads, so no
// Lua error can unwind the list.

#include "base/Log.h"
#include "lua/LuaBinder.h"

#include <climits>
#include <vector>

namespace cc {
namespace lua {

struct PointList {
    std::vector<Vec2> points;

    const Vec2* data() const { return points.empty() ? nullptr : points.data(); }
    int count() const { return int(points.size()); }
};

template <const char* Binding>
struct PointsArg : PointList {
};

// The precondition log of a list that gave no points, naming the binding.
inline void logNoPoints(const char* binding, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    log("lua: ERROR: File %s: Line: %d, Function: %s", file, line, binding);
    log("Invalid Native Object");
}

template <const char* Binding>
struct Arg<PointsArg<Binding>> {
    struct Store {
        lua_State* L;
        int index;
    };
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = Store{L, lo};
        if (!lua_istable(L, lo)) {
            logNoPoints(Binding);
            return false;
        }
        size_t n = lua_objlen(L, lo);
        if (n > size_t(INT_MAX) / sizeof(Vec2)) {
            logNoPoints(Binding);
            return false;
        }
        for (size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, lo, int(i));
            bool ok = lua_istable(L, -1);
            lua_pop(L, 1);
            if (!ok) {
                logNoPoints(Binding);
                return false;
            }
        }
        if (n == 0)
            logNoPoints(Binding);
        return true;
    }
    static PointsArg<Binding> get(const Store& s)
    {
        PointsArg<Binding> r;
        Vec2* points = nullptr;
        int count = 0;
        if (luaval_to_array_of_vec2(s.L, s.index, &points, &count) && points) {
            r.points.assign(points, points + count);
            delete[] points;
        }
        return r;
    }
};
template <const char* Binding>
struct ArgName<PointsArg<Binding>> {
    static constexpr const char* value = "table";
};

template <>
struct Push<PointList> {
    static void push(lua_State* L, const PointList& v) { points_to_luaval(L, v.data(), v.count()); }
};

template <class T>
struct Push<std::vector<T*>, std::enable_if_t<std::is_class_v<T>>> {
    static void push(lua_State* L, const std::vector<T*>& v)
    {
        lua_createtable(L, int(v.size()), 0);
        int index = 1;
        for (T* e : v) {
            if (!e)
                continue;
            Push<T*>::push(L, e);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                continue;
            }
            lua_rawseti(L, -2, index++);
        }
    }
};

} // namespace lua
} // namespace cc
