// The table cc.DrawPrimitives: immediate-mode shapes for GL node handlers.
// Each function checks its arguments' types (the "#ferror" texts), reads
// them and draws at once.

#include "lua/bindings/cc/LuaGLBindings.h"

#include "2d/drawnodes/DrawPrimitives.h"
#include "2d/PointArray.h"
#include "lua/LuaBinder.h"
#include "lua/LuaConversions.h"

#include <climits>
#include <new>

namespace cc {

using namespace lua;

namespace {

// A list of points whose length the next argument (the count) gives:
// entries 1 to count must all be tables, and are looked at before anything
// is allocated, so a count longer than the list fails the argument instead
// of reserving room for it.
struct CountedPoints {
    lua_State* L;
    int index;
};

// Any table (a spline's points, converted at the call).
struct PointTable {
    lua_State* L;
    int index;
};

} // namespace

namespace lua {
template <>
struct Arg<CountedPoints> {
    using Store = CountedPoints;
    static bool read(lua_State* L, int lo, Store& out)
    {
        if (!lua_istable(L, lo))
            return false;
        out = CountedPoints{L, lo};
        // A count that is not a number fails its own argument.
        if (!lua_isnumber(L, lo + 1))
            return true;
        const uint32_t count = luaNumberToUint32Clamped(lua_tonumber(L, lo + 1));
        if (count > uint32_t(INT_MAX))
            return false;
        for (int i = 1; i <= int(count); ++i) {
            lua_rawgeti(L, lo, i);
            const bool ok = lua_istable(L, -1);
            lua_pop(L, 1);
            if (!ok)
                return false;
        }
        return true;
    }
    static CountedPoints get(const Store& s) { return s; }
};
template <>
struct ArgName<CountedPoints> {
    static constexpr const char* value = "table of points";
};

template <>
struct Arg<PointTable> {
    using Store = PointTable;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = PointTable{L, lo};
        return lua_istable(L, lo);
    }
    static PointTable get(const Store& s) { return s; }
};
} // namespace lua

namespace {

float rawNumberField(lua_State* L, int table, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, table);
    const float v = lua_isnumber(L, -1) ? toFloat(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return v;
}

// The first count points of a checked list (new[]; null when there is no
// room). Raw reads: nothing here raises a Lua error while the array is held.
Vec2* readPoints(const CountedPoints& list, unsigned int count)
{
    Vec2* points = new (std::nothrow) Vec2[count];
    if (!points)
        return nullptr;
    for (unsigned int i = 0; i < count; ++i) {
        lua_rawgeti(list.L, list.index, int(i) + 1);
        const int point = lua_gettop(list.L);
        points[i] = Vec2(rawNumberField(list.L, point, "x"), rawNumberField(list.L, point, "y"));
        lua_pop(list.L, 1);
    }
    return points;
}

void drawPoints(CountedPoints list, unsigned int count)
{
    if (count == 0)
        return;
    if (Vec2* points = readPoints(list, count)) {
        DrawPrimitives::drawPoints(points, count);
        delete[] points;
    }
}

void drawPoly(CountedPoints list, unsigned int count, bool closed)
{
    if (count == 0)
        return;
    if (Vec2* points = readPoints(list, count)) {
        DrawPrimitives::drawPoly(points, count, closed);
        delete[] points;
    }
}

void drawSolidPoly(CountedPoints list, unsigned int count, const Color4F& color)
{
    if (count == 0)
        return;
    if (Vec2* points = readPoints(list, count)) {
        DrawPrimitives::drawSolidPoly(points, count, color);
        delete[] points;
    }
}

// The list's own length counts; a list with an entry that is not a table
// draws nothing.
PointArray* splinePoints(PointTable list)
{
    Vec2* points = nullptr;
    int count = 0;
    if (!luaval_to_array_of_vec2(list.L, list.index, &points, &count) || count <= 0 || !points)
        return nullptr;
    PointArray* array = PointArray::create(count);
    if (array)
        for (int i = 0; i < count; ++i)
            array->addControlPoint(points[i]);
    delete[] points;
    return array;
}

void drawCatmullRom(PointTable list, unsigned int segments)
{
    if (PointArray* points = splinePoints(list))
        DrawPrimitives::drawCatmullRom(points, segments);
}

void drawCardinalSpline(PointTable list, float tension, unsigned int segments)
{
    if (PointArray* points = splinePoints(list))
        DrawPrimitives::drawCardinalSpline(points, tension, segments);
}

void drawCircle5(const Vec2& c, float r, float a, unsigned int segments, bool toCenter)
{
    DrawPrimitives::drawCircle(c, r, a, segments, toCenter, 1.0f, 1.0f);
}
void drawCircle6(const Vec2& c, float r, float a, unsigned int segments, bool toCenter, float sx)
{
    DrawPrimitives::drawCircle(c, r, a, segments, toCenter, sx, 1.0f);
}
void drawCircle7(const Vec2& c, float r, float a, unsigned int segments, bool toCenter, float sx, float sy)
{
    DrawPrimitives::drawCircle(c, r, a, segments, toCenter, sx, sy);
}
void drawSolidCircle4(const Vec2& c, float r, float a, unsigned int segments)
{
    DrawPrimitives::drawSolidCircle(c, r, a, segments, 1.0f, 1.0f);
}
void drawSolidCircle5(const Vec2& c, float r, float a, unsigned int segments, float sx)
{
    DrawPrimitives::drawSolidCircle(c, r, a, segments, sx, 1.0f);
}
void drawSolidCircle6(const Vec2& c, float r, float a, unsigned int segments, float sx, float sy)
{
    DrawPrimitives::drawSolidCircle(c, r, a, segments, sx, sy);
}

// drawPoly's texts name the function the table once called.
constexpr ErrorText kPolyText = customText("#ferror in function 'ccDrawPoly'.");

// Forms of several counts: the longest first, so that a missing or extra
// argument is reported where the type checks reported it.
const MethodRow kDrawPrimitivesRows[] = {
    typedRow("drawPoint", Typed<G<DrawPrimitives::drawPoint>>{}),
    typedRow("drawPoints", Typed<G<drawPoints>>{}),
    typedRow("drawLine", Typed<G<DrawPrimitives::drawLine>>{}),
    typedRow("drawRect", Typed<G<DrawPrimitives::drawRect>>{}),
    typedRow("drawSolidRect", Typed<G<DrawPrimitives::drawSolidRect>>{}),
    typedRow("drawPoly", Typed<G<drawPoly>>{}).withCount(kPolyText).withArgs(kPolyText).withSelf(kPolyText),
    typedRow("drawSolidPoly", Typed<G<drawSolidPoly>>{}),
    typedRow("drawCircle", Typed<G<drawCircle7>>{}, Typed<G<drawCircle6>>{}, Typed<G<drawCircle5>>{}),
    typedRow("drawSolidCircle", Typed<G<drawSolidCircle6>>{}, Typed<G<drawSolidCircle5>>{}, Typed<G<drawSolidCircle4>>{}),
    typedRow("drawQuadBezier", Typed<G<DrawPrimitives::drawQuadBezier>>{}),
    typedRow("drawCubicBezier", Typed<G<DrawPrimitives::drawCubicBezier>>{}),
    typedRow("drawCatmullRom", Typed<G<drawCatmullRom>>{}),
    typedRow("drawCardinalSpline", Typed<G<drawCardinalSpline>>{}),
    typedRow("drawColor4B", Typed<G<DrawPrimitives::drawColor4B>>{}),
    typedRow("drawColor4F", Typed<G<DrawPrimitives::drawColor4F>>{}),
    typedRow("setPointSize", Typed<G<DrawPrimitives::setPointSize>>{}),
};

} // namespace

int registerDrawPrimitivesBindings(lua_State* L)
{
    if (L)
        registerFunctions(L, "cc.DrawPrimitives", kDrawPrimitivesRows);
    return 0;
}

} // namespace cc
