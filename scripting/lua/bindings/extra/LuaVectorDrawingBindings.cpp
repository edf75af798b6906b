// cc.NVGNode and cc.NVGDrawNode: the generated rows, then the four methods
// that take tables of points. Those never raise for their arguments: a
// wrong count, a count that is not a number, beyond the table or below 1,
// an entry that is not a table or a colour that does not convert leaves the
// node as it was. Their receiver is checked like any other.
#include "lua/bindings/extra/LuaExtraModule.h"

#include "drawing/NVGDrawNode.h"
#include "lua/LuaBinder.h"

#include <cstring>

CORVID_LUA_TYPE(cc::extension::NVGNode, "cc.NVGNode")
CORVID_LUA_TYPE(cc::extension::NVGDrawNode, "cc.NVGDrawNode")

namespace cc {

using namespace lua;
using extension::NVGDrawNode;
using extension::NVGNode;

namespace {

constexpr const char* kWord = "extension_nanovg";

constexpr void (NVGDrawNode::*rectTwo)(const Vec2&, const Vec2&, const Color4F&) = &NVGDrawNode::drawRect;
constexpr void (NVGDrawNode::*rectFour)(const Vec2&, const Vec2&, const Vec2&, const Vec2&, const Color4F&) =
    &NVGDrawNode::drawRect;
constexpr void (NVGDrawNode::*rectOne)(const Rect&, const Color4F&) = &NVGDrawNode::drawRect;
constexpr void (NVGDrawNode::*circleEight)(const Vec2&, float, float, unsigned int, bool, float, float,
                                           const Color4F&) = &NVGDrawNode::drawCircle;
constexpr void (NVGDrawNode::*circleThree)(const Vec2&, float, const Color4F&) = &NVGDrawNode::drawCircle;

const MethodRow kNVGDrawNodeRows[] = {
    row<SINGLE>("drawArc", M<&NVGDrawNode::drawArc>{}),
    row<SINGLE>("drawLine", M<&NVGDrawNode::drawLine>{}),
    row<OVERLOADED, 5>("drawRect", M<rectTwo>{}, M<rectFour>{}, M<rectOne>{}),
    row<SINGLE>("setLineColor", M<&NVGDrawNode::setLineColor>{}),
    row<SINGLE>("drawSolidCircle", M<&NVGDrawNode::drawSolidCircle>{}),
    row<SINGLE>("setLineWidth", M<&NVGDrawNode::setLineWidth>{}),
    row<SINGLE>("drawDot", M<&NVGDrawNode::drawDot>{}),
    row<SINGLE>("setOpacityf", M<&NVGDrawNode::setOpacityf>{}),
    row<SINGLE>("addPoint", M<&NVGDrawNode::addPoint>{}),
    row<SINGLE>("setFillColor", M<&NVGDrawNode::setFillColor>{}),
    row<OVERLOADED, 8>("drawCircle", M<circleEight>{}, M<circleThree>{}),
    row<SINGLE>("drawQuadBezier", M<&NVGDrawNode::drawQuadBezier>{}),
    row<SINGLE>("setColor", M<&NVGDrawNode::setColor>{}),
    row<SINGLE>("clear", M<&NVGDrawNode::clear>{}),
    row<SINGLE>("drawSolidRect", M<&NVGDrawNode::drawSolidRect>{}),
    row<SINGLE>("drawPoint", M<&NVGDrawNode::drawPoint>{}),
    row<SINGLE>("drawCubicBezier", M<&NVGDrawNode::drawCubicBezier>{}),
    row<SINGLE>("setRadius", M<&NVGDrawNode::setRadius>{}),
    row<SINGLE>("setFill", M<&NVGDrawNode::setFill>{}),
    row<SINGLE>("create", S<&NVGDrawNode::create>{}),
};

// ---- the methods taking tables of points ----

enum class CountRule { UINT32, TRUNCATED };

// Reads `count` entries of the table at `lo` into an array owned by Lua (a
// userdata left on the stack: nothing to free if anything below raises).
// Null when the count is not a number, below 1 or beyond the table's
// length, or an entry is not a table; nothing is allocated for a count the
// table cannot hold.
const Vec2* readPoints(lua_State* L, int lo, int countLo, CountRule rule, unsigned int* countOut)
{
    if (!lua_istable(L, lo) || !lua_isnumber(L, countLo))
        return nullptr;
    const lua_Number n = lua_tonumber(L, countLo);
    // Both rules truncate toward zero; NaN and negatives give 0, and huge
    // values saturate (then exceed any table).
    unsigned int count = 0;
    if (rule == CountRule::UINT32)
        luaval_to_uint32(L, countLo, &count);
    else
        count = luaNumberToUint32Clamped(n);
    if (count == 0 || size_t(count) > lua_objlen(L, lo))
        return nullptr;
    auto* points = static_cast<Vec2*>(lua_newuserdata(L, sizeof(Vec2) * count));
    for (unsigned int i = 0; i < count; ++i) {
        lua_rawgeti(L, lo, int(i) + 1);
        Vec2 p;
        const bool ok = lua_istable(L, -1) && luaval_to_vec2(L, -1, &p);
        lua_pop(L, 1);
        if (!ok)
            return nullptr;
        std::memcpy(static_cast<void*>(points + i), &p, sizeof(Vec2));
    }
    *countOut = count;
    return points;
}

int drawPointsBody(lua_State* L, NVGDrawNode* self, int argc)
{
    unsigned int count = 0;
    Color4F color;
    if (argc != 3)
        return 0;
    const Vec2* points = readPoints(L, 2, 3, CountRule::UINT32, &count);
    if (!points || !luaval_to_color4f(L, 4, &color))
        return 0;
    self->drawPoints(points, count, color);
    return 0;
}

int drawPolygonBody(lua_State* L, NVGDrawNode* self, int argc)
{
    unsigned int count = 0;
    bool closed = false;
    Color4F color;
    if (argc != 4)
        return 0;
    const Vec2* points = readPoints(L, 2, 3, CountRule::UINT32, &count);
    if (!points || !luaval_to_boolean(L, 4, &closed) || !luaval_to_color4f(L, 5, &color))
        return 0;
    self->drawPolygon(points, count, closed, color);
    return 0;
}

int drawSolidPolygonBody(lua_State* L, NVGDrawNode* self, int argc)
{
    unsigned int count = 0;
    Color4F color;
    if (argc != 3)
        return 0;
    const Vec2* points = readPoints(L, 2, 3, CountRule::TRUNCATED, &count);
    if (!points || !luaval_to_color4f(L, 4, &color))
        return 0;
    self->drawSolidPolygon(points, count, color);
    return 0;
}

int setPointsBody(lua_State* L, NVGDrawNode* self, int argc)
{
    unsigned int count = 0;
    if (argc != 2)
        return 0;
    const Vec2* points = readPoints(L, 2, 3, CountRule::TRUNCATED, &count);
    if (!points)
        return 0;
    self->setPoints(points, count);
    return 0;
}

// Any count reaches the body, which ignores a wrong one; only a bad
// receiver raises.
template <auto Body>
MethodRow pointsRow(const char* name)
{
    return raw<Body, 0, -1>(name).withCount(text::SILENT).withArgs(text::SILENT);
}

const MethodRow kNVGDrawNodeHandRows[] = {
    pointsRow<drawPointsBody>("drawPoints"),
    pointsRow<drawPolygonBody>("drawPolygon"),
    pointsRow<drawSolidPolygonBody>("drawSolidPolygon"),
    pointsRow<setPointsBody>("setPoints"),
};

} // namespace

// A launch run again on the same state (the host relaunching) finds the
// classes there and registers nothing twice.
int registerVectorDrawingBindings(lua_State* L)
{
    if (isClassRegistered(L, "cc.NVGNode") || isClassRegistered(L, "cc.NVGDrawNode"))
        return 1;
    registerModule(L, "cc",
                   {declareClass<NVGNode>("cc.Node").withWord(kWord),
                    declareClass<NVGDrawNode>("cc.NVGNode", kNVGDrawNodeRows).withWord(kWord)},
                   {"cc.NVGNode", "cc.NVGDrawNode"});
    return 1;
}

int registerVectorDrawingManualBindings(lua_State* L)
{
    // Only onto the class the generated module registered, and once.
    if (!isClassRegistered(L, "cc.NVGDrawNode"))
        return 1;
    luaL_getmetatable(L, "cc.NVGDrawNode");
    bool bound = false;
    if (lua_istable(L, -1)) {
        lua_pushstring(L, kNVGDrawNodeHandRows[0].name);
        lua_rawget(L, -2);
        bound = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (!bound)
        registerModule(L, "cc", {extendClass("cc.NVGDrawNode", kNVGDrawNodeHandRows).withWord(kWord)});
    return 1;
}

} // namespace cc
