// Records, values and containers between Lua and the engine: the shapes,
// what missing or odd fields become, and round trips.
#include "LuaTestSupport.h"

#include "lua/LuaConversions.h"
#include "platform/FontDefinition.h"

#include <climits>
#include <string>
#include <sys/resource.h>
#include <cmath>

using namespace cc;

namespace {

class LuaConversionsTest : public corvid::test::LuaTest {
protected:
    // Pushes the value of a Lua expression.
    void push(const std::string& expression)
    {
        ASSERT_EQ(luaL_loadstring(L, ("return " + expression).c_str()), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    }
};

} // namespace

TEST_F(LuaConversionsTest, PointsSizesAndColours)
{
    Vec2 p(9, 9);
    push("{x = 1}");
    ASSERT_TRUE(luaval_to_vec2(L, -1, &p));
    EXPECT_EQ(p, Vec2(1, 0));
    push("{x = '2', y = true}");
    ASSERT_TRUE(luaval_to_vec2(L, -1, &p));
    EXPECT_EQ(p, Vec2(2, 0));
    push("5");
    EXPECT_FALSE(luaval_to_vec2(L, -1, &p));
    push("{x = 1e300, y = -1e300}");
    ASSERT_TRUE(luaval_to_vec2(L, -1, &p));
    EXPECT_TRUE(std::isinf(p.x) && std::isinf(p.y));
    Color3B c;
    push("{r = 300, g = -1, b = 0/0}");
    ASSERT_TRUE(luaval_to_color3b(L, -1, &c));
    EXPECT_EQ(int(c.r), 44);
    EXPECT_EQ(int(c.g), 255);
    EXPECT_EQ(int(c.b), 0);
    EXPECT_EQ(lua_gettop(L), 5) << "readers leave the stack as it was";
}

TEST_F(LuaConversionsTest, FontDefinitionsTakeDefaultsAndEffectsOnlyWhenEnabled)
{
    FontDefinition d;
    d._fontFillColor = Color3B(1, 2, 3);
    d._shadow._shadowEnabled = true;
    d._dimensions = Size(7, 8); // kept: the table leaves it out
    push("{}");
    ASSERT_TRUE(luaval_to_fontdefinition(L, -1, &d));
    EXPECT_EQ(d._fontName, "Arial");
    EXPECT_EQ(d._fontSize, 32);
    EXPECT_EQ(d._alignment, TextHAlignment::LEFT);
    EXPECT_EQ(d._vertAlignment, TextVAlignment::TOP);
    EXPECT_EQ(d._fontFillColor, Color3B(255, 255, 255));
    EXPECT_TRUE(d._dimensions.equals(Size(7, 8)));
    EXPECT_FALSE(d._shadow._shadowEnabled);
    EXPECT_FALSE(d._stroke._strokeEnabled);

    // Enabling an effect sets its defaults, then its keys override them; a
    // stroke that is off reads none of its keys.
    push("{fontName = 12, fontSize = 20.7, fontAlignmentH = 2, shadowEnabled = true, shadowBlur = 'x', "
         "strokeEnabled = false, strokeSize = 9}");
    ASSERT_TRUE(luaval_to_fontdefinition(L, -1, &d));
    EXPECT_EQ(d._fontName, "12");
    EXPECT_EQ(d._fontSize, 20);
    EXPECT_EQ(d._alignment, TextHAlignment::RIGHT);
    EXPECT_TRUE(d._shadow._shadowEnabled);
    EXPECT_TRUE(d._shadow._shadowOffset.equals(Size(5, 5)));
    EXPECT_EQ(d._shadow._shadowBlur, 0.0f) << "a non-numeric value reads as 0";
    EXPECT_EQ(d._shadow._shadowOpacity, 1.0f);
    EXPECT_FALSE(d._stroke._strokeEnabled);
    EXPECT_EQ(d._stroke._strokeSize, 0.0f);

    push("{strokeEnabled = true, strokeColor = {r = 9, g = 8, b = 7}}");
    ASSERT_TRUE(luaval_to_fontdefinition(L, -1, &d));
    EXPECT_EQ(d._stroke._strokeSize, 1.0f);
    EXPECT_EQ(d._stroke._strokeColor, Color3B(9, 8, 7));

    // The pushed table reads back to the same definition.
    fontdefinition_to_luaval(L, d);
    FontDefinition back;
    ASSERT_TRUE(luaval_to_fontdefinition(L, -1, &back));
    EXPECT_EQ(back._fontName, d._fontName);
    EXPECT_EQ(back._fontSize, d._fontSize);
    EXPECT_TRUE(back._dimensions.equals(d._dimensions));
    EXPECT_EQ(back._stroke._strokeColor, d._stroke._strokeColor);
    EXPECT_EQ(back._shadow._shadowEnabled, d._shadow._shadowEnabled);
    push("'text'");
    EXPECT_FALSE(luaval_to_fontdefinition(L, -1, &d));
}

TEST_F(LuaConversionsTest, AffineTransformsNeedEveryKey)
{
    AffineTransform t;
    push("{a = 1, b = 0, c = 0, d = 1, tx = 5}");
    EXPECT_FALSE(luaval_to_affinetransform(L, -1, &t));
    EXPECT_EQ(t.tx, 5) << "fields read before the missing one keep their values";
    AffineTransform in(1, 2, 3, 4, 5, 6);
    affinetransform_to_luaval(L, in);
    AffineTransform back;
    ASSERT_TRUE(luaval_to_affinetransform(L, -1, &back));
    EXPECT_EQ(back.b, 2);
    EXPECT_EQ(back.tx, 5);
    EXPECT_EQ(back.ty, 6);
}

TEST_F(LuaConversionsTest, MatricesAreSixteenNumbersInStorageOrder)
{
    Mat4 m;
    push("{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15}");
    EXPECT_FALSE(luaval_to_mat4(L, -1, &m));
    push("{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17}");
    EXPECT_FALSE(luaval_to_mat4(L, -1, &m));
    push("{'a','a','a','a','a','a','a','a','a','a','a','a','a','a','a','a'}");
    ASSERT_TRUE(luaval_to_mat4(L, -1, &m));
    for (float f : m.m)
        EXPECT_EQ(f, 0);
    for (int i = 0; i < 16; ++i)
        m.m[i] = float(i) * 1.5f;
    mat4_to_luaval(L, m);
    Mat4 back;
    ASSERT_TRUE(luaval_to_mat4(L, -1, &back));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back.m[i], m.m[i]);
}

TEST_F(LuaConversionsTest, ArraysOfPoints)
{
    Vec2* points = reinterpret_cast<Vec2*>(0x1);
    int count = -1;
    push("{}");
    ASSERT_TRUE(luaval_to_array_of_vec2(L, -1, &points, &count));
    EXPECT_EQ(count, -1) << "an empty table leaves the outputs";
    points = nullptr;
    push("{{x = 1, y = 2}, 5}");
    EXPECT_FALSE(luaval_to_array_of_vec2(L, -1, &points, &count));
    EXPECT_EQ(points, nullptr);
    push("{{x = 1, y = 2}, {y = 3}}");
    ASSERT_TRUE(luaval_to_array_of_vec2(L, -1, &points, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(points[1], Vec2(0, 3));
    points_to_luaval(L, points, count);
    lua_setglobal(L, "pts");
    delete[] points;
    EXPECT_EQ(eval("#pts .. pts[1].y"), "22");
}

// A table whose length reads 2^26 while it holds 27 points (its keys in
// the hash part, where the length operator doubles its way up) is refused
// at its first hole, before an array of its length is allocated.
TEST_F(LuaConversionsTest, ASparseArrayOfPointsIsRefusedBeforeItsLengthIsAllocated)
{
    std::string keys;
    for (int e = 0; e <= 26; ++e)
        keys += "[" + std::to_string(1 << e) + "] = {x = 1, y = 2}, ";
    push("{" + keys + "}");
    ASSERT_EQ(lua_objlen(L, -1), size_t(1) << 26);
    Vec2* points = nullptr;
    int count = -1;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_FALSE(luaval_to_array_of_vec2(L, -1, &points, &count));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(points, nullptr);
    // 2^26 points are 512 MiB; the peak grew by far less.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
}

TEST_F(LuaConversionsTest, ValuesAndContainers)
{
    ValueVector v;
    push("{1, 'a', true, {2}}");
    ASSERT_TRUE(luaval_to_ccvaluevector(L, -1, &v));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].getType(), Value::Type::DOUBLE);
    EXPECT_EQ(v[1].asString(), "a");
    EXPECT_EQ(v[2].asBool(), true);
    EXPECT_EQ(v[3].asValueVector().at(0).asDouble(), 2);
    ValueVector skipped;
    push("{1, print, 2}");
    ASSERT_TRUE(luaval_to_ccvaluevector(L, -1, &skipped));
    EXPECT_EQ(skipped.size(), 2u);
    ValueMapIntKey m;
    push("{['3'] = 'x'}");
    ASSERT_TRUE(luaval_to_ccvaluemapintkey(L, -1, &m));
    EXPECT_EQ(m.at(3).asString(), "x");
    ccvaluemapintkey_to_luaval(L, m);
    lua_setglobal(L, "ik");
    EXPECT_EQ(eval("ik['3']"), "x");
    // A table that contains itself converts without running away.
    push("(function() local t = {} t[1] = t return t end)()");
    Value self;
    EXPECT_TRUE(luaval_to_ccvalue(L, -1, &self));
}

TEST_F(LuaConversionsTest, IntegerReadersClampToTheirRangeAndSixteenBitsKeepTheLowBits)
{
    // Expected values follow the integer rule: truncate toward zero, NaN
    // gives 0, beyond the 32-bit range the nearest end (unsigned: 0 and
    // 4294967295); the 16-bit readers keep the low 16 bits of the int32.
    const struct {
        const char* value;
        bool converts;
        int32_t i32;
        uint32_t u32;
        uint16_t u16;
        long l;
    } cases[] = {
        {"3.9", true, 3, 3, 3, 3},
        {"-3.9", true, -3, 0, 65533, -3},
        {"'42'", true, 42, 42, 42, 42},
        {"0/0", true, 0, 0, 0, 0},
        {"-1", true, -1, 0, 65535, -1},
        {"70000", true, 70000, 70000, 4464, 70000},
        {"2^31", true, INT32_MAX, 2147483648u, 65535, 2147483648L},
        {"-2^31 - 1", true, INT32_MIN, 0, 0, -2147483649L},
        {"2^32 - 1", true, INT32_MAX, UINT32_MAX, 65535, 4294967295L},
        {"2^32", true, INT32_MAX, UINT32_MAX, 65535, 4294967296L},
        {"2^32 + 5", true, INT32_MAX, UINT32_MAX, 65535, 4294967301L},
        {"1e300", true, INT32_MAX, UINT32_MAX, 65535, LONG_MAX},
        {"-1e300", true, INT32_MIN, 0, 0, LONG_MIN},
        {"1/0", true, INT32_MAX, UINT32_MAX, 65535, LONG_MAX},
        {"true", false, 0, 0, 0, 0},
        {"nil", false, 0, 0, 0, 0},
        {"{}", false, 0, 0, 0, 0},
        {"'x'", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        push(c.value);
        int i32 = 7;
        unsigned u32 = 7;
        uint16_t u16 = 7;
        unsigned short us = 7;
        long l = 7;
        EXPECT_EQ(luaval_to_int32(L, 1, &i32), c.converts) << c.value;
        EXPECT_EQ(luaval_to_uint32(L, 1, &u32), c.converts) << c.value;
        EXPECT_EQ(luaval_to_uint16(L, 1, &u16), c.converts) << c.value;
        EXPECT_EQ(luaval_to_ushort(L, 1, &us), c.converts) << c.value;
        EXPECT_EQ(luaval_to_long(L, 1, &l), c.converts) << c.value;
        // A value that does not convert leaves the output as it was.
        EXPECT_EQ(i32, c.converts ? c.i32 : 7) << c.value;
        EXPECT_EQ(u32, c.converts ? c.u32 : 7u) << c.value;
        EXPECT_EQ(u16, c.converts ? c.u16 : 7) << c.value;
        EXPECT_EQ(us, c.converts ? c.u16 : 7) << c.value;
        EXPECT_EQ(l, c.converts ? c.l : 7) << c.value;
        lua_settop(L, 0);
    }
    // An index beyond the top converts nothing.
    int i32 = 7;
    EXPECT_FALSE(luaval_to_int32(L, 1, &i32));
}
