// cc.AABB, cc.OBB and cc.Ray from Lua: their answers against numpy's (the
// table made by tests/fixtures/3d/lua/make_bounds_cases.py), defaults and
// variables, calls that do nothing, hostile values, Lua's ownership of the
// values it makes, and a sprite's box, which lives and dies with the sprite.

#include "lua/LuaTestSupport.h"

#include "3d/AABB.h"
#include "3d/Sprite3D.h"
#include "base/AutoreleasePool.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using corvid::test::countText;
using corvid::test::fixture;
using corvid::test::kMethodCount;

// A float as Lua source that reads back as the same number.
std::string tdExact(float v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.17g", double(v));
    return buf;
}

class TdBoundsTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        cc::lua_module_register(L);
        // Helpers of the checks: near-equality of vectors, a vector as text.
        ASSERT_EQ(run("function tdNear(v, w, tol) tol = tol or 1e-4 "
                      "  for _, k in ipairs({'x', 'y', 'z'}) do "
                      "    if not (math.abs(v[k] - w[k]) <= tol * math.max(1, math.abs(w[k]))) then return false end "
                      "  end return true end "
                      "function tdText(v) return string.format('%g %g %g', v.x, v.y, v.z) end"),
                  "");
    }
};

// The numpy table, checked in Lua; the result lists every mismatch.
const char* kTdNumpyCheck = R"(
local C = dofile(CASES)
local bad = {}
local function vec(v, w, what)
  if not tdNear(v, w) then bad[#bad + 1] = what .. ': ' .. tdText(v) .. ' vs ' .. tdText(w) end
end
local function same(a, b, what)
  if a ~= b then bad[#bad + 1] = what .. ': ' .. tostring(a) .. ' vs ' .. tostring(b) end
end
local function obb(t)
  local o = cc.OBB:new()
  o:set(t.center, t.x, t.y, t.z, t.e)
  return o
end
for i, c in ipairs(C.aabb) do
  local b = cc.AABB:new(c.min, c.max)
  vec(b:getCenter(), c.center, 'aabb centre ' .. i)
  same(b:isEmpty(), false, 'aabb empty ' .. i)
  for j, p in ipairs(c.inside) do same(b:containPoint(p), true, 'aabb inside ' .. i .. '.' .. j) end
  for j, p in ipairs(c.outside) do same(b:containPoint(p), false, 'aabb outside ' .. i .. '.' .. j) end
  b:transform(c.matrix)
  vec(b._min, c.tmin, 'aabb transformed min ' .. i)
  vec(b._max, c.tmax, 'aabb transformed max ' .. i)
end
for i, c in ipairs(C.obb) do
  local o = cc.OBB:new(cc.AABB:new(c.min, c.max))
  vec(o._center, c.center, 'obb centre ' .. i)
  vec(o._extents, c.extents, 'obb extents ' .. i)
  vec(o._yAxis, {x = 0, y = 1, z = 0}, 'obb y axis ' .. i)
  o:transform(c.matrix)
  vec(o._center, c.tcenter, 'obb moved centre ' .. i)
  vec(o._xAxis, c.txAxis, 'obb moved x axis ' .. i)
  vec(o._yAxis, c.tyAxis, 'obb moved y axis ' .. i)
  vec(o._zAxis, c.tzAxis, 'obb moved z axis ' .. i)
  vec(o._extents, c.textents, 'obb moved extents ' .. i)
  local corners = o:getCorners({1, 2, 3, 4, 5, 6, 7, 8})
  same(#corners, 8, 'obb corner count ' .. i)
  for k = 1, 8 do vec(corners[k], c.corners[k], 'obb corner ' .. i .. '.' .. k) end
  for j, p in ipairs(c.inside) do same(o:containPoint(p), true, 'obb inside ' .. i .. '.' .. j) end
  for j, p in ipairs(c.outside) do same(o:containPoint(p), false, 'obb outside ' .. i .. '.' .. j) end
end
for i, c in ipairs(C.pairs) do
  local a, b = obb(c.a), obb(c.b)
  same(a:intersects(b), c.hit, 'obb pair ' .. i)
  same(b:intersects(a), c.hit, 'obb pair reversed ' .. i)
end
for i, c in ipairs(C.rays) do
  same(cc.Ray:new(c.origin, c.direction):intersects(obb(c.box)), c.hit, 'ray ' .. i)
end
for i, c in ipairs(C.moved) do
  local r = cc.Ray:new()
  r:set(c.origin, c.direction)
  r:transform(c.matrix)
  vec(r._origin, c.torigin, 'ray moved origin ' .. i)
  vec(r._direction, c.tdirection, 'ray moved direction ' .. i)
end
local hits, misses = 0, 0
for _, c in ipairs(C.rays) do if c.hit then hits = hits + 1 else misses = misses + 1 end end
if #C.aabb == 0 or #C.obb == 0 or hits == 0 or misses == 0 then bad[#bad + 1] = 'table lacks cases' end
return table.concat(bad, '\n')
)";

TEST_F(TdBoundsTest, AnswersEqualNumpy)
{
    setGlobal("CASES", fixture("3d/lua/bounds_cases.lua"));
    ASSERT_EQ(run(std::string("tdMismatches = (function() ") + kTdNumpyCheck + " end)()"), "");
    EXPECT_EQ(eval("tdMismatches"), "");
}

TEST_F(TdBoundsTest, DefaultsVariablesAndCorners)
{
    // A new box is the reset box; min and max given as tables.
    EXPECT_EQ(eval("tdText(cc.AABB:new()._min) .. ' ' .. tostring(cc.AABB:new():isEmpty())"), "99999 99999 99999 true");
    EXPECT_EQ(eval("cc.AABB:new({x = 0, y = 0, z = 0}, {x = 1, y = 1, z = 1}):containPoint({x = 1, y = 1, z = 1})"), "true");
    ASSERT_EQ(run("b = cc.AABB:new({x = 0, y = 0, z = 0}, {x = 2, y = 2, z = 2})"), "");
    // Each read is a new table; a missing or non-numeric component is 0; a
    // value that is no table leaves the field.
    EXPECT_EQ(eval("b._max ~= b._max"), "true");
    ASSERT_EQ(run("b._max = {x = 5}"), "");
    EXPECT_EQ(eval("tdText(b._max)"), "5 0 0");
    ASSERT_EQ(run("b._min = {x = 'a', y = -1, z = '2'} b._max = 7 b._max = nil b._max = 'x'"), "");
    EXPECT_EQ(eval("tdText(b._min) .. ' / ' .. tdText(b._max)"), "0 -1 2 / 5 0 0");
    ASSERT_EQ(run("b:reset()"), "");
    EXPECT_EQ(eval("b:isEmpty()"), "true");

    // The oriented box: zero; from a box; from (nil, n) the zero box.
    EXPECT_EQ(eval("tdText(cc.OBB:new()._extents) .. ' / ' .. tdText(cc.OBB:new()._xAxis)"), "0 0 0 / 0 0 0");
    ASSERT_EQ(run("o = cc.OBB:new(cc.AABB:new({x = 1, y = 2, z = 3}, {x = 3, y = 6, z = 11}))"), "");
    EXPECT_EQ(eval("tdText(o._center) .. ' / ' .. tdText(o._extents) .. ' / ' .. tdText(o._zAxis)"), "2 4 7 / 1 2 4 / 0 0 1");
    for (const char* made : {"cc.OBB:new(nil, 5)", "cc.OBB:new(nil, -5)", "cc.OBB:new(nil, 1e300)", "cc.OBB:new(nil)"})
        EXPECT_EQ(eval(std::string("tdText(") + made + "._center) .. ' ' .. tdText(" + made + "._extents)"), "0 0 0 0 0 0")
            << made;

    // Corners over a table: shorter gives the first corners, longer keeps
    // its own entries (as points) past the eighth; an empty one is refused.
    EXPECT_EQ(eval("#o:getCorners({true, 'x'}) .. ' ' .. tdText(o:getCorners({true, 'x'})[1])"), "2 1 6 11");
    ASSERT_EQ(run("long = o:getCorners({1, 2, 3, 4, 5, 6, 7, 8, {x = 1, y = 2, z = 3}, {x = 4}, 'z'})"), "");
    EXPECT_EQ(eval("#long .. ' ' .. tdText(long[7]) .. ' / ' .. tdText(long[9]) .. ' / ' .. tdText(long[10]) .. ' / ' .. tdText(long[11])"),
              "11 1 2 3 / 1 2 3 / 4 0 0 / 0 0 0");
    expectError("o:getCorners({})", "Table's len equal 0");
    expectError("o:getCorners(5)", "Table's len equal 0");
    // A table whose length reads 2^25 from 26 entries is refused before
    // anything of that size is made.
    EXPECT_NE(errorOf("local t = {} for i = 25, 0, -1 do t[2 ^ i] = {} end assert(#t == 2 ^ 25) o:getCorners(t)")
                  .find("Table's len too large"),
              std::string::npos);
    // Entries read through __index.
    EXPECT_EQ(eval("#o:getCorners(setmetatable({1, 2}, {__index = function() return {x = 9} end}))"), "2");

    // Rays.
    EXPECT_EQ(eval("tdText(cc.Ray:new()._origin) .. ' / ' .. tdText(cc.Ray:new()._direction)"), "0 0 0 / 0 0 1");
    ASSERT_EQ(run("r = cc.Ray:new({x = 0, y = 0, z = -10}, {x = 0, y = 0, z = 1})"), "");
    EXPECT_EQ(eval("r:intersects(cc.OBB:new(cc.AABB:new({x = -1, y = -1, z = -1}, {x = 1, y = 1, z = 1})))"), "true");
    EXPECT_EQ(eval("cc.Ray:new():intersects(cc.OBB:new(cc.AABB:new({x = -1, y = -1, z = -1}, {x = 1, y = 1, z = 1})))"),
              "false"); // starts inside
}

TEST_F(TdBoundsTest, CallsThatDoNothingAndHostileValues)
{
    ASSERT_EQ(run("b = cc.AABB:new({x = 0, y = 0, z = 0}, {x = 1, y = 1, z = 1}) o = cc.OBB:new(b) r = cc.Ray:new()"), "");
    // Arguments that do not convert: no result, no error, nothing changed.
    const char* quiet[] = {
        "b:set(1, 2)", "b:set({x = 9}, 'y')", "b:transform({1, 2, 3})", "b:transform('m')", "b:containPoint('p')",
        "b:getCorners(nil)", "b:getCorners({})", "b:updateMinMax(nil, 5)", "b:updateMinMax(nil, 1e300)",
        "b:updateMinMax({}, 2)", "o:set(1, 2, 3, 4, 5)", "o:transform(1)", "o:containPoint(true)", "o:intersects(nil)",
        "o:intersects(b)", "o:intersects(r)", "r:set(nil, nil)", "r:transform({})", "r:intersects(nil)", "r:intersects(b)",
    };
    for (const char* call : quiet)
        EXPECT_EQ(eval(std::string("select('#', ") + call + ")"), "0") << call;
    EXPECT_EQ(eval("tdText(b._min) .. ' / ' .. tdText(b._max)"), "0 0 0 / 1 1 1");
    EXPECT_EQ(eval("tdText(o._center) .. ' / ' .. tdText(o._extents)"), "0.5 0.5 0.5 / 0.5 0.5 0.5");
    EXPECT_EQ(eval("tdText(r._direction)"), "0 0 1");

    // NaN and huge numbers give answers, not faults.
    ASSERT_EQ(run("n = cc.AABB:new({x = 0/0, y = 1e308, z = -1e308}, {x = 1/0, y = 0, z = 0}) "
                  "n:transform({0/0, 1e300, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1/0, 1, 1, 1}) "
                  "p = cc.OBB:new(n) p:transform({1e300, 0, 0, 0, 0, 0/0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}) "
                  "q = cc.Ray:new({x = 0/0}, {x = 1/0}) q:transform({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})"),
              "");
    EXPECT_EQ(eval("type(n:containPoint({x = 0/0})) .. type(p:intersects(o)) .. type(q:intersects(p)) .. "
                   "#p:getCorners({0/0}) .. type(n:isEmpty())"),
              "booleanbooleanboolean1boolean");

    // Receivers must be live values of the class; counts name the function.
    struct Case {
        const char* code;
        std::string text;
    } cases[] = {
        {"cc.AABB:new(1)", countText(kMethodCount, "cc.AABB:AABB", 1, 0)},
        {"cc.AABB:new(1, 2)", countText(kMethodCount, "cc.AABB:AABB", 2, 0)},
        {"cc.AABB:new({}, {}, {})", countText(kMethodCount, "cc.AABB:AABB", 3, 0)},
        {"cc.OBB:new(1, 2, 3)", countText(kMethodCount, "cc.OBB:OBB", 3, 2)},
        {"cc.OBB:new('x')", countText(kMethodCount, "cc.OBB:OBB", 1, 2)},
        {"cc.OBB:new(nil, 'n')", countText(kMethodCount, "cc.OBB:OBB", 2, 2)},
        {"cc.Ray:new({})", countText(kMethodCount, "cc.Ray:Ray", 1, 0)},
        {"b:set(1)", countText(kMethodCount, "cc.AABB:set", 1, 2)},
        {"b:getCenter(1)", countText(kMethodCount, "cc.AABB:getCenter", 1, 0)},
        {"b:updateMinMax(nil)", countText(kMethodCount, "cc.AABB:updateMinMax", 1, 2)},
        {"o:set(1, 2, 3, 4)", countText(kMethodCount, "cc.OBB:set", 4, 5)},
        {"o:getCorners()", countText(kMethodCount, "cc.OBB:getCorners", 0, 1)},
        {"r:intersects()", countText(kMethodCount, "cc.Ray:intersects", 0, 1)},
        {"r:transform()", countText(kMethodCount, "cc.Ray:transform", 0, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;
    for (const char* bad : {"cc.AABB.getCenter(nil)", "cc.AABB.getCenter(o)", "cc.OBB.getCorners(b, {1})",
                            "cc.Ray.intersects(cc.Node:create(), o)", "cc.OBB.reset(cc.OBB)", "cc.AABB.new()",
                            "cc.AABB.isEmpty(1e300)"})
        EXPECT_NE(run(bad), "") << bad;
}

TEST_F(TdBoundsTest, ValuesMadeByNewBelongToLua)
{
    // Thousands made and dropped: each is freed by its collector (the
    // sanitizer build sees a leak or a double free otherwise); kept ones
    // stay intact through the collections.
    ASSERT_EQ(run("keepBox = cc.AABB:new({x = 1, y = 2, z = 3}, {x = 4, y = 5, z = 6}) keepRay = cc.Ray:new() "
                  "for i = 1, 3000 do local b = cc.AABB:new() local o = cc.OBB:new(b) local r = cc.Ray:new() "
                  "  o:getCorners({1}) end "
                  "collectgarbage('collect') collectgarbage('collect')"),
              "");
    EXPECT_EQ(eval("tdText(keepBox:getCenter()) .. ' / ' .. tdText(keepRay._direction)"), "2.5 3.5 4.5 / 0 0 1");
    EXPECT_EQ(eval("tolua.type(keepBox) .. ' ' .. tolua.type(cc.OBB:new()) .. ' ' .. tolua.type(keepRay)"),
              "cc.AABB cc.OBB cc.Ray");
}

// A sprite's box is the sprite's: one userdata, current after each
// recomputation, read as destroyed once the sprite is gone.
class TdSpriteBoxTest : public TdBoundsTest {
protected:
    void SetUp() override
    {
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        TdBoundsTest::SetUp();
        setGlobal("CUBE", fixture("3d/cube_v05.c3b"));
    }
    void TearDown() override
    {
        TdBoundsTest::TearDown();
        gl.reset();
    }
    std::unique_ptr<corvid::test::GLTestContext> gl;
};

TEST_F(TdSpriteBoxTest, BoxFollowsAndDiesWithItsSprite)
{
    ASSERT_EQ(run("s = cc.Sprite3D:create(CUBE) s:retain() box = s:getAABB()"), "");
    auto* sprite = globalObject<cc::Sprite3D>("s");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(eval("rawequal(box, s:getAABB()) and tolua.type(box)"), "cc.AABB");
    const cc::AABB& native = sprite->getAABB();
    EXPECT_FALSE(native.isEmpty());
    EXPECT_EQ(eval("box._max.x == " + tdExact(native._max.x)), "true");

    // Moved, the sprite recomputes its box, and the same userdata shows it.
    ASSERT_EQ(run("s:setPosition(10, 0) s:getAABB()"), "");
    EXPECT_EQ(eval("box._min.x == " + tdExact(sprite->getAABB()._min.x)), "true");
    EXPECT_EQ(eval("box._min.x > 5"), "true");
    // It reads and converts as any box.
    EXPECT_EQ(eval("tdText(cc.OBB:new(box)._center) == tdText(box:getCenter())"), "true");
    // Not Lua's: collections leave it (and the sprite) alone.
    ASSERT_EQ(run("local t = s:getAABB() t = nil collectgarbage('collect') collectgarbage('collect')"), "");
    EXPECT_EQ(eval("box:isEmpty()"), "false");

    // The sprite goes: the box reads as destroyed, and every use is a Lua error or a no-op.
    ASSERT_EQ(run("s:release() s = nil"), "");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("tolua.isnull(box)"), "true");
    for (const char* use : {"box:getCenter()", "return box._min", "box:set({}, {})"})
        EXPECT_NE(run(use), "") << use;
    EXPECT_EQ(run("box._max = {x = 1}"), ""); // assignments to a dead value are ignored
    EXPECT_EQ(eval("tdText(cc.OBB:new(box)._extents)"), "0 0 0");
    EXPECT_EQ(eval("select('#', cc.Ray:new():intersects(box))"), "0");
    // New objects (at whatever address) get userdata of their own.
    ASSERT_EQ(run("for i = 1, 50 do local s2 = cc.Sprite3D:create(CUBE) local b2 = s2:getAABB() "
                  "  assert(b2 ~= box and not tolua.isnull(b2)) end"),
              "");
}

TEST_F(TdSpriteBoxTest, BoxOfASpriteWhoseComponentsAreCleared)
{
    // The box lives as long as its sprite, whatever happens to the
    // sprite's components.
    ASSERT_EQ(run("s = cc.Sprite3D:create(CUBE) s:retain() box = s:getAABB() s:removeAllComponents()"), "");
    EXPECT_EQ(eval("tolua.isnull(box)"), "false");
    EXPECT_EQ(eval("rawequal(box, s:getAABB()) and not box:isEmpty()"), "true");
    ASSERT_EQ(run("s:release()"), "");
}

} // namespace
