// The binder glue of the records, values and scalar arrays: each type
// pushed and read back through Push and Arg, what odd Lua values read as,
// and the arguments reaching a bound function.
#include "LuaTestSupport.h"

#include "2d/text/Label.h"
#include "lua/LuaBinderRecords.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace cc;
using cc::lua::Arg;
using cc::lua::Push;

namespace {

// Both helpers drive Arg<T> in two steps: read converts a stack slot into a Store, then get yields
// the argument from that Store. The check runs while the value is still on the stack, so it may
// look at text that lives only as long as its table, but it must not keep such text.
class LuaBinderRecordsTest : public corvid::test::LuaTest {
protected:
    // Pushes `in`, reads it back with the argument glue and hands the result
    // to `check` while the pushed value is still on the stack.
    template <class T, class Check>
    void roundTrip(const T& in, Check check)
    {
        // Everything is measured from this height, so the helper works with other values already
        // on the stack.
        int top = lua_gettop(L);
        Push<T>::push(L, in);
        ASSERT_EQ(lua_gettop(L), top + 1) << "a push pushes one value";
        typename Arg<T>::Store store{};
        // A failed ASSERT leaves only this helper, not the calling test, and skips the lua_settop
        // below. The next call still works because it takes its own top.
        ASSERT_TRUE(Arg<T>::read(L, top + 1, store));
        EXPECT_EQ(lua_gettop(L), top + 1) << "a read leaves the stack as it was";
        check(Arg<T>::get(store));
        lua_settop(L, top);
    }

    // Reads the value of a Lua expression as an argument of type T; on
    // success hands the converted value to `check`.
    template <class T, class Check>
    bool read(const std::string& expression, Check check)
    {
        // The stack is emptied so that the value lands in slot 1, which the read names directly. A
        // caller loses whatever it had on the stack.
        lua_settop(L, 0);
        EXPECT_EQ(luaL_loadstring(L, ("return " + expression).c_str()), 0) << expression;
        // Asking for exactly one result means that slot 1 is filled even when the expression gives
        // nil.
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0) << expression;
        typename Arg<T>::Store store{};
        // Refusal is a valid outcome here, so it is returned rather than asserted. The check does
        // not run then, and the expected values of a refused row are never compared.
        bool ok = Arg<T>::read(L, 1, store);
        EXPECT_EQ(lua_gettop(L), 1) << expression;
        if (ok)
            check(Arg<T>::get(store));
        lua_settop(L, 0);
        return ok;
    }
};

// Float fields compared as the conversion gives them: NaN equals NaN.
bool recordsSameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Used for failure messages only: to_string prints six decimals, so 1e-30f shows as 0.000000.
std::string recordsDescribe(const Vec4& v) { return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + " " + std::to_string(v.w); }

} // namespace

TEST_F(LuaBinderRecordsTest, RecordsRoundTripThroughPushAndArg)
{
    const float inf = INFINITY;
    // A Lua number is a double, which holds each of these floats exactly, so the results are
    // compared without a tolerance. NaN is left out because it never equals itself;
    // RecordTablesReadByTheirRules covers it.
    const Vec4 vectors[] = {{1, -2.5f, 3e38f, 0}, {inf, -inf, 0.1f, -0.0f}, {FLT_MIN, -FLT_MAX, 1e-30f, 7}};
    for (const Vec4& v : vectors) {
        roundTrip(v, [&](const Vec4& back) { EXPECT_TRUE(back == v) << recordsDescribe(v) << " -> " << recordsDescribe(back); });
        const Quaternion q(v.x, v.y, v.z, v.w);
        roundTrip(q, [&](const Quaternion& back) {
            // Comparison by == takes -0.0f and 0.0f as equal, so the sign of a zero is not part of
            // this check.
            EXPECT_TRUE(back.x == q.x && back.y == q.y && back.z == q.z && back.w == q.w) << recordsDescribe(v);
        });
    }
    // The last entry has a factor above INT_MAX, so it survives only if the value never passes
    // through a signed 32-bit integer.
    const BlendFunc blends[] = {BlendFunc::DISABLE, BlendFunc::ALPHA_PREMULTIPLIED, BlendFunc::ADDITIVE, {UINT32_MAX, 0x0303}};
    for (const BlendFunc& b : blends)
        roundTrip(b, [&](const BlendFunc& back) { EXPECT_EQ(back, b) << b.src << " " << b.dst; });

    // The first transform has six different values, so two swapped fields would show.
    const AffineTransform transforms[] = {{1, 2, 3, 4, 5, 6}, {0.5f, -0.0f, inf, -1e-20f, -3e38f, 0}};
    for (const AffineTransform& t : transforms)
        roundTrip(t, [&](const AffineTransform& back) {
            EXPECT_TRUE(back.a == t.a && back.b == t.b && back.c == t.c && back.d == t.d && back.tx == t.tx && back.ty == t.ty);
        });
}

TEST_F(LuaBinderRecordsTest, TrueTypeConfigurationsRoundTripWithEveryField)
{
    // The explicit length 13 counts the zero byte. Built from the literal alone, the string would
    // end after "fonts/a".
    const std::string withZero("fonts/a\0b.ttf", 13);
    // The second entry is used again below, where its values are spelled out in the expected text,
    // so its place in the array matters.
    const TTFConfig configs[] = {
        TTFConfig(),
        TTFConfig("fonts/DejaVuSans.ttf", 24, GlyphCollection::CUSTOM, "abc", true, 2),
        TTFConfig("", -3, GlyphCollection::ASCII, "", false, 0),
    };
    for (const TTFConfig& c : configs) {
        roundTrip(c, [&](const TTFConfig& back) {
            EXPECT_EQ(back.fontFilePath, c.fontFilePath);
            EXPECT_EQ(back.fontSize, c.fontSize);
            EXPECT_EQ(back.glyphs, c.glyphs);
            // No custom glyphs are pushed as "" and read back as "".
            EXPECT_STREQ(back.customGlyphs, c.customGlyphs ? c.customGlyphs : "");
            EXPECT_EQ(back.distanceFieldEnabled, c.distanceFieldEnabled);
            EXPECT_EQ(back.outlineSize, c.outlineSize);
        });
    }
    TTFConfig zero;
    zero.fontFilePath = withZero;
    roundTrip(zero, [&](const TTFConfig& back) { EXPECT_EQ(back.fontFilePath, withZero) << "the path keeps its length"; });

    // The pushed table has the six keys and nothing else.
    ttfconfig_to_luaval(L, configs[1]);
    // Setting the global pops the table, which leaves the stack balanced and lets the expressions
    // below reach it by name.
    lua_setglobal(L, "cfg");
    // The boolean needs tostring because Lua does not concatenate booleans. The 3 is the number
    // pushed for GlyphCollection::CUSTOM.
    EXPECT_EQ(eval("cfg.fontFilePath .. ' ' .. cfg.fontSize .. ' ' .. cfg.glyphs .. ' ' .. cfg.customGlyphs .. ' ' .. "
                   "tostring(cfg.distanceFieldEnabled) .. ' ' .. cfg.outlineSize"),
              "fonts/DejaVuSans.ttf 24 3 abc true 2");
    EXPECT_EQ(eval("(function() local n = 0 for _ in pairs(cfg) do n = n + 1 end return n end)()"), "6");
}

TEST_F(LuaBinderRecordsTest, ValuesRoundTripByTheElementRule)
{
    // Numbers come back as doubles, an int-key map as a map keyed by the
    // decimal texts; empty values and bytes become nil and read as empty.
    ValueMapIntKey intKeys{{7, Value("x")}};
    // The empty middle element of the vector is dropped, not kept as a gap: three elements go in
    // and two come back. The int key 7 returns as the text "7" here, while the typed int-key read
    // further down restores the ints.
    const struct {
        Value in;
        Value expected;
    } cases[] = {
        {Value(), Value()},
        {Value((unsigned char)9), Value()},
        {Value(5), Value(5.0)},
        {Value(2.5f), Value(2.5)},
        {Value(-1e300), Value(-1e300)},
        {Value(true), Value(true)},
        {Value("text"), Value("text")},
        {Value(ValueVector{Value(1.0), Value(), Value("s")}), Value(ValueVector{Value(1.0), Value("s")})},
        {Value(ValueMap{{"a", Value(false)}, {"b", Value(ValueMap{{"c", Value(3.0)}})}}),
         Value(ValueMap{{"a", Value(false)}, {"b", Value(ValueMap{{"c", Value(3.0)}})}})},
        {Value(intKeys), Value(ValueMap{{"7", Value("x")}})},
    };
    for (const auto& c : cases)
        roundTrip(c.in, [&](const Value& back) { EXPECT_EQ(back, c.expected) << c.in.getDescription(); });

    // INT_MIN and INT_MAX are the ends of the key range, and both must come back unchanged.
    const ValueMapIntKey maps[] = {
        {},
        {{3, Value("x")}, {-2, Value(1.5)}, {0, Value(true)}},
        {{INT_MAX, Value(ValueVector{Value(1.0), Value(2.0)})}, {INT_MIN, Value(ValueMap{{"k", Value("v")}})}},
    };
    for (const ValueMapIntKey& m : maps)
        roundTrip(m, [&](const ValueMapIntKey& back) { EXPECT_TRUE(back == m) << Value(m).getDescription(); });
}

TEST_F(LuaBinderRecordsTest, RecordTablesReadByTheirRules)
{
    const float inf = INFINITY;
    const float nan = NAN;
    // A numeric string counts as a number, so '2' gives 2, while true, 'x' and {} give 0. 1e300 is
    // beyond the float range and becomes infinity. {1, 2, 3, 4} has none of the named keys, so it
    // converts to all zeros. The metatable row shows that fields are looked up through __index.
    const struct {
        const char* expression;
        bool converts;
        Vec4 expected;
    } vectors[] = {
        {"{x = 1}", true, {1, 0, 0, 0}},
        {"{x = '2', y = true, z = 0/0, w = 1e300}", true, {2, 0, nan, inf}},
        {"{w = -1e300, z = 'x', y = {}}", true, {0, 0, 0, -inf}},
        {"{1, 2, 3, 4}", true, {0, 0, 0, 0}},
        {"setmetatable({}, {__index = function(t, k) return k == 'z' and 9 or nil end})", true, {0, 0, 9, 0}},
        {"5", false, {}},
        {"nil", false, {}},
        {"'x'", false, {}},
    };
    for (const auto& c : vectors) {
        // Taking four floats lets one comparison serve both Vec4 and Quaternion. The third
        // parameter hides the namespace cc inside the lambda.
        auto same = [&](float a, float b, float cc, float d) {
            return recordsSameFloat(a, c.expected.x) && recordsSameFloat(b, c.expected.y) && recordsSameFloat(cc, c.expected.z) && recordsSameFloat(d, c.expected.w);
        };
        EXPECT_EQ(read<Vec4>(c.expression, [&](const Vec4& v) { EXPECT_TRUE(same(v.x, v.y, v.z, v.w)) << c.expression << ": " << recordsDescribe(v); }),
                  c.converts)
            << c.expression;
        EXPECT_EQ(read<Quaternion>(c.expression, [&](const Quaternion& q) { EXPECT_TRUE(same(q.x, q.y, q.z, q.w)) << c.expression; }),
                  c.converts)
            << c.expression;
    }

    // Blend factors are unsigned 32-bit: negatives give 0, values above the
    // range 4294967295, NaN 0; absent or non-numeric keys read as 0.
    const struct {
        const char* expression;
        bool converts;
        BlendFunc expected;
    } blends[] = {
        {"{src = 1, dst = 771}", true, {1, 771}},
        {"{}", true, {0, 0}},
        {"{src = -1, dst = 2^32}", true, {0, UINT32_MAX}},
        {"{src = 0/0, dst = 1e300}", true, {0, UINT32_MAX}},
        {"{src = '770', dst = 'x'}", true, {770, 0}},
        {"{src = 3.9, dst = true}", true, {3, 0}},
        {"{1, 771}", true, {0, 0}},
        {"770", false, {}},
        {"nil", false, {}},
    };
    // Fractions are cut, so 3.9 gives 3. 2^32 is one above the range and gives 4294967295, not the
    // 0 that wrapping would give.
    for (const auto& c : blends) {
        EXPECT_EQ(read<BlendFunc>(c.expression, [&](const BlendFunc& b) { EXPECT_EQ(b, c.expected) << c.expression << ": " << b.src << " " << b.dst; }),
                  c.converts)
            << c.expression;
    }

    // An affine transform needs all six keys.
    const struct {
        const char* expression;
        bool converts;
        float tx;
    } transforms[] = {
        {"{a = 1, b = 0, c = 0, d = 1, tx = 5, ty = 6}", true, 5},
        {"{a = 'x', b = 0, c = 0, d = 1, tx = 1e300, ty = 0}", true, inf},
        {"{a = 1, b = 0, c = 0, d = 1, tx = 5}", false, 0},
        {"5", false, 0},
    };
    // A key has to be present but not numeric: a = 'x' still converts, while a missing ty refuses
    // the whole table. Only tx is compared, and 1e300 in it reads as infinity.
    for (const auto& c : transforms) {
        EXPECT_EQ(read<AffineTransform>(c.expression, [&](const AffineTransform& t) { EXPECT_EQ(t.tx, c.tx) << c.expression; }), c.converts)
            << c.expression;
    }
}

TEST_F(LuaBinderRecordsTest, TrueTypeTablesWriteEveryField)
{
    const struct {
        const char* expression;
        bool converts;
        const char* path;
        // Sizes are cut toward zero: '20.7' gives 20 and -3.9 gives -3. A boolean gives 0.
        int size;
        // A missing key and the numbers 7 and -1 give NEHE, while NaN gives DYNAMIC.
        GlyphCollection glyphs;
        // A missing or unusable text must read as "" and not as null; EXPECT_STREQ tells the two
        // apart. Numbers are accepted as text, so 123 gives "123".
        const char* custom;
        // Only the boolean true switches this on; 1 and 'true' both read as false.
        bool distanceField;
        int outline;
    } cases[] = {
        {"{}", true, "", 0, GlyphCollection::NEHE, "", false, 0},
        {"{fontFilePath = 'a.ttf', fontSize = '20.7', glyphs = 3, customGlyphs = 'xyz', distanceFieldEnabled = true, outlineSize = 2}", true,
         "a.ttf", 20, GlyphCollection::CUSTOM, "xyz", true, 2},
        {"{fontFilePath = 12, fontSize = -3.9, glyphs = 7, customGlyphs = 123, distanceFieldEnabled = 1, outlineSize = 'x'}", true, "12",
         -3, GlyphCollection::NEHE, "123", false, 0},
        {"{fontFilePath = {}, fontSize = true, glyphs = -1, customGlyphs = print, distanceFieldEnabled = 'true', outlineSize = {}}", true, "",
         0, GlyphCollection::NEHE, "", false, 0},
        {"{glyphs = 0/0}", true, "", 0, GlyphCollection::DYNAMIC, "", false, 0},
        {"'a.ttf'", false, "", 0, GlyphCollection::DYNAMIC, "", false, 0},
        {"nil", false, "", 0, GlyphCollection::DYNAMIC, "", false, 0},
    };
    for (const auto& c : cases) {
        bool ok = read<TTFConfig>(c.expression, [&](const TTFConfig& t) {
            EXPECT_EQ(t.fontFilePath, c.path) << c.expression;
            EXPECT_EQ(t.fontSize, c.size) << c.expression;
            EXPECT_EQ(t.glyphs, c.glyphs) << c.expression;
            EXPECT_STREQ(t.customGlyphs, c.custom) << c.expression;
            EXPECT_EQ(t.distanceFieldEnabled, c.distanceField) << c.expression;
            EXPECT_EQ(t.outlineSize, c.outline) << c.expression;
        });
        EXPECT_EQ(ok, c.converts) << c.expression;
    }
}

TEST_F(LuaBinderRecordsTest, CustomGlyphTextsOutliveACollectionWhileTheTableLives)
{
    // The table holds a number or a string an __index function makes: no
    // Lua value keeps the glyph text, so it must not point into a string
    // the collector frees (new strings of the same size would reuse it).
    // The table stays on the stack throughout, as an argument does.
    const char* tables[] = {"{customGlyphs = 123, fontFilePath = 456}",
                            "setmetatable({}, {__index = function(t, k) if k == 'customGlyphs' then return 'q' .. 'rs' end end})"};
    const char* expected[] = {"123", "qrs"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(run(std::string("__t = ") + tables[i]), "");
        // The table lands in slot 1, which both reads below name, because each pass ends with an
        // empty stack.
        lua_getglobal(L, "__t");
        TTFConfig plain;
        // The direct conversion and the Arg glue are both filled before the collection, so each
        // has to keep its glyph text alive by itself.
        ASSERT_TRUE(luaval_to_ttfconfig(L, 1, &plain));
        Arg<TTFConfig>::Store store{};
        ASSERT_TRUE(Arg<TTFConfig>::read(L, 1, store));
        // After the full collection, 2000 new three-character strings are made and kept, the same
        // length as "123" and "qrs"; i = 1 gives "b01". Each is a letter followed by two digits,
        // so none can equal an expected text by chance if freed memory is reused.
        ASSERT_EQ(run("collectgarbage('collect'); __keep = {} for i = 1, 2000 do __keep[i] = string.format('%c%02d', 97 + i % 26, i % 100) end"), "");
        EXPECT_STREQ(plain.customGlyphs, expected[i]);
        // get runs only now, so the Store alone must have carried the texts across the collection.
        TTFConfig fromArg = Arg<TTFConfig>::get(store);
        EXPECT_STREQ(fromArg.customGlyphs, expected[i]);
        // Only the first table has a font path; the __index function of the second returns nil for
        // that key.
        if (i == 0) {
            EXPECT_EQ(fromArg.fontFilePath, "456");
        }
        // This drops the table that the glyph texts depend on, so neither config may be read after
        // this point.
        lua_settop(L, 0);
    }
}

TEST_F(LuaBinderRecordsTest, ContainerArgumentsReadByTheElementRule)
{
    const struct {
        const char* expression;
        bool converts;
        std::vector<int> ints;
        std::vector<float> floats;
    } arrays[] = {
        {"{}", true, {}, {}},
        {"{1, '2', 3.9, -3.9, 'x', true, {}}", true, {1, 2, 3, -3}, {1, 2, 3.9f, -3.9f}},
        {"{2^32, -1e300, 1e300, -1}", true, {INT_MAX, INT_MIN, INT_MAX, -1}, {4294967296.0f, -INFINITY, INFINITY, -1}},
        {"{x = 1}", true, {}, {}},
        {"5", false, {}, {}},
        {"nil", false, {}, {}},
    };
    // Elements that are not numeric are skipped without leaving gaps, so seven elements give four
    // numbers. Ints are cut toward zero and clamped: 3.9 gives 3 and 2^32 gives INT_MAX. Floats
    // keep 2^32 exactly and turn 1e300 into infinity. A table with only named keys is an empty
    // list, not a refusal.
    for (const auto& c : arrays) {
        EXPECT_EQ(read<std::vector<int>>(c.expression, [&](const std::vector<int>& v) { EXPECT_EQ(v, c.ints) << c.expression; }), c.converts)
            << c.expression;
        EXPECT_EQ(read<std::vector<float>>(c.expression, [&](const std::vector<float>& v) { EXPECT_EQ(v, c.floats) << c.expression; }),
                  c.converts)
            << c.expression;
    }
    // NaN needs its own check, because comparing vectors with == fails on it.
    EXPECT_TRUE(read<std::vector<float>>("{0/0}", [](const std::vector<float>& v) {
        // A failed ASSERT leaves the lambda here, so v[0] is never read from an empty vector.
        ASSERT_EQ(v.size(), 1u);
        EXPECT_TRUE(std::isnan(v[0]));
    }));

    // Any Lua value is a Value argument; what converts to nothing is empty.
    const struct {
        const char* expression;
        Value expected;
    } values[] = {
        {"nil", Value()},
        {"print", Value()},
        {"'12'", Value("12")},
        {"1e300", Value(1e300)},
        {"{}", Value(ValueMap{})},
        {"{1, nil, 3}", Value(ValueVector{Value(1.0), Value(3.0)})},
        {"{[2] = 'b'}", Value(ValueMap{{"2", Value("b")}})},
        {"{x = {1}, y = print}", Value(ValueMap{{"x", Value(ValueVector{Value(1.0)})}})},
    };
    // The Lua type decides, so '12' stays a string. {1, nil, 3} becomes a vector of two, whereas
    // {[2] = 'b'} becomes a map with the key "2" and {} an empty map. The function under y has no
    // Value form, so its key is dropped.
    for (const auto& c : values)
        EXPECT_TRUE(read<Value>(c.expression, [&](const Value& v) { EXPECT_EQ(v, c.expected) << c.expression << v.getDescription(); }))
            << c.expression;

    // Int-key maps take their keys through atoi.
    const struct {
        const char* expression;
        bool converts;
        ValueMapIntKey expected;
    } maps[] = {
        {"{['3'] = 'x', [7] = true, ['12abc'] = 1}", true, {{3, Value("x")}, {7, Value(true)}, {12, Value(1.0)}}},
        {"{['a'] = print}", true, {}},
        {"{}", true, {}},
        {"'x'", false, {}},
        {"nil", false, {}},
    };
    // atoi stops at the first character that is not a digit, so '12abc' gives 12. For 'a' it would
    // give 0, but print converts to nothing, so no entry is made and the map stays empty.
    for (const auto& c : maps) {
        EXPECT_EQ(read<ValueMapIntKey>(c.expression, [&](const ValueMapIntKey& m) { EXPECT_TRUE(m == c.expected) << c.expression; }),
                  c.converts)
            << c.expression;
    }
}

namespace {

std::string recordsTestDescribe(const TTFConfig& config, const std::vector<int>& counts, const Value& value, BlendFunc blend)
{
    // customGlyphs is appended as a C string and must not be null; the argument glue supplies ""
    // when the key is missing.
    std::string text = config.fontFilePath + " " + config.customGlyphs + " " + std::to_string(int(config.glyphs));
    for (int n : counts)
        text += " " + std::to_string(n);
    // The type is tested before the map is taken, so any other kind of value counts as 0 entries.
    text += " " + std::to_string(value.getType() == Value::Type::MAP ? value.asValueMap().size() : 0);
    return text + " " + std::to_string(blend.src) + "/" + std::to_string(blend.dst);
}

Vec4 recordsTestScale(const Vec4& v, const ValueMapIntKey& factors)
{
    // at throws on a missing key, so count is asked first; without a factor under 1 the vector
    // keeps its size.
    float f = factors.count(1) ? factors.at(1).asFloat() : 1.0f;
    return Vec4(v.x * f, v.y * f, v.z * f, v.w * f);
}

} // namespace

TEST_F(LuaBinderRecordsTest, ArgumentsAndResultsReachABoundFunction)
{
    // A function bound through S takes its arguments from the second Lua value on. The calls below
    // have no class table to pass, so they put nil in the first place.
    lua_pushcfunction(L, (&lua::thunk<lua::S<&recordsTestDescribe>>));
    lua_setglobal(L, "describe");
    lua_pushcfunction(L, (&lua::thunk<lua::S<&recordsTestScale>>));
    lua_setglobal(L, "scale");
    // Each parameter goes through its own read rule: the glyph text 12 becomes "12", 2^40 is
    // clamped to 2147483647, and the map reports its two entries.
    EXPECT_EQ(eval("describe(nil, {fontFilePath = 'f.ttf', glyphs = 3, customGlyphs = 12}, {4, 2^40}, {k = 1, j = 2}, {src = 770, dst = 771})"),
              "f.ttf 12 3 4 2147483647 2 770/771");
    // The key '1' becomes the int 1, so the factor is 3: x gives 3, y gives -6, w gives 1.5, and
    // the missing z stays 0. The returned Vec4 reaches Lua as a table with the same four field
    // names.
    EXPECT_EQ(eval("(function() local v = scale(nil, {x = 1, y = -2, w = 0.5}, {['1'] = 3}) return v.x .. ' ' .. v.y .. ' ' .. v.z .. ' ' .. v.w end)()"),
              "3 -6 0 1.5");
}
