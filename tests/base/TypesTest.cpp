// Colour records, blend functions and the brace-delimited text forms.

#include "base/Types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using cc::BlendFunc;
using cc::Color3B;
using cc::Color4B;
using cc::Color4F;

// Checked by the compiler, so a changed constant stops the build instead of failing a test. This
// also requires the constants to stay usable in constant expressions.
static_assert(BlendFunc::DISABLE.src == 1 && BlendFunc::DISABLE.dst == 0);
static_assert(BlendFunc::ALPHA_PREMULTIPLIED.src == 1 && BlendFunc::ALPHA_PREMULTIPLIED.dst == 0x0303);
static_assert(BlendFunc::ALPHA_NON_PREMULTIPLIED.src == 0x0302 && BlendFunc::ALPHA_NON_PREMULTIPLIED.dst == 0x0303);
static_assert(BlendFunc::ADDITIVE.src == 0x0302 && BlendFunc::ADDITIVE.dst == 1);
// Exact sizes mean no padding and no hidden members: three and four single bytes, four 4-byte
// floats, two 4-byte factors. Code that treats arrays of these records as raw memory depends on
// it.
static_assert(sizeof(Color3B) == 3 && sizeof(Color4B) == 4 && sizeof(Color4F) == 16 && sizeof(BlendFunc) == 8);
static_assert(std::is_trivially_copyable_v<Color4B> && std::is_trivially_copyable_v<Color4F>);

TEST(Colors, NamedConstants)
{
    // Holds references to the library's constants next to independently written values, so each
    // comparison reads the real object. Alpha has its own column because Color3B has none.
    struct Row {
        const char* name;
        const Color3B& c3;
        const Color4B& c4;
        const Color4F& cf;
        Color3B bytes;
        uint8_t alpha;
        Color4F floats;
    };
    const Row rows[] = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, {255, 255, 255}, 255, {1, 1, 1, 1}},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, {255, 255, 0}, 255, {1, 1, 0, 1}},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, {0, 255, 0}, 255, {0, 1, 0, 1}},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, {0, 0, 255}, 255, {0, 0, 1, 1}},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, {255, 0, 0}, 255, {1, 0, 0, 1}},
        {"MAGENTA", Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, {255, 0, 255}, 255, {1, 0, 1, 1}},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, {0, 0, 0}, 255, {0, 0, 0, 1}},
        // The float forms of ORANGE and GRAY are not the byte values / 255.
        {"ORANGE", Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE, {255, 127, 0}, 255, {1, 0.5f, 0, 1}},
        {"GRAY", Color3B::GRAY, Color4B::GRAY, Color4F::GRAY, {166, 166, 166}, 255, {0.65f, 0.65f, 0.65f, 1}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.c3, r.bytes) << r.name;
        EXPECT_EQ(r.c4, Color4B(r.bytes.r, r.bytes.g, r.bytes.b, r.alpha)) << r.name;
        // Exact comparison, so the separate float values matter: ORANGE's green is 0.5 here, while
        // its byte value 127 / 255 would be about 0.498.
        EXPECT_EQ(r.cf, r.floats) << r.name;
    }
    EXPECT_EQ(Color3B(), Color3B(0, 0, 0));
    // A default Color4B has alpha 0, unlike the named BLACK, whose alpha is 255.
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
    EXPECT_EQ(Color4F(), Color4F(0, 0, 0, 0));
}

TEST(Colors, ByteConversions)
{
    // Going from four to three channels drops alpha; the opposite direction fills in full opacity,
    // 255 for bytes and 1.0 for floats.
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    EXPECT_EQ(Color4B(Color3B(1, 2, 3)), Color4B(1, 2, 3, 255));
    const Color4F f(Color3B(255, 51, 0));
    EXPECT_EQ(f.r, 1.0f);
    // 51 / 255 is 0.2 only up to rounding, hence the tolerant comparison; the end points 0 and 255
    // must convert exactly.
    EXPECT_FLOAT_EQ(f.g, 0.2f);
    EXPECT_EQ(f.b, 0.0f);
    EXPECT_EQ(f.a, 1.0f);
}

// Each channel is multiplied by 255, truncated towards zero and reduced to its low eight bits. So
// 1.2 gives 306 and then 306 - 256 = 50, while -0.5 gives -127.5, then -127, then 256 - 127 = 129.
TEST(Colors, FloatToByteTruncatesAndWraps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in;
        uint8_t out;
    };
    const Case cases[] = {
        {0.5f, 127},   // 127.5 truncated
        {1.0f, 255},
        {0.0f, 0},
        {0.999f, 254}, // 254.745 truncated
        {1.2f, 50},    // 306: no clamping, the low eight bits remain
        {2.0f, 254},   // 510
        {-0.5f, 129},  // −127 wraps
        {nan, 0},      // not a number: 0, never undefined behaviour
        {1e10f, 0},    // beyond int range: 0
        {-1e10f, 0},
    };
    for (const auto& c : cases) {
        const Color4B b(Color4F(c.in, c.in, c.in, c.in));
        EXPECT_EQ(b, Color4B(c.out, c.out, c.out, c.out)) << c.in;
    }
    // The loop uses one value for all four channels and would miss a mix-up between them;
    // differing values here expose swapped channels.
    EXPECT_EQ(Color4B(Color4F(0.5f, 1.0f, 0.0f, 1.0f)), Color4B(127, 255, 0, 255));
}

TEST(BlendFunc, Equality)
{
    EXPECT_EQ(BlendFunc::DISABLE, (BlendFunc{1, 0}));
    // These two share the same dst and differ only in src, so the comparison has to look at src as
    // well.
    EXPECT_NE(BlendFunc::ALPHA_PREMULTIPLIED, BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

TEST(Types, EmptyString)
{
    EXPECT_TRUE(cc::STD_STRING_EMPTY.empty());
}

// The rows fit a cut from the first '{' to the first '}', which must leave exactly two non-empty
// pieces without braces. "{1,2}}" yields "1,2" and passes; "{{1,2}" yields "{1,2" and fails.
TEST(TextForms, SplitWithForm)
{
    struct Case {
        const char* text;
        bool ok;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"{1,2}", true, "1", "2"},
        {"abc{1,2}xyz", true, "1", "2"},   // text outside the braces ignored
        {"{1 , 2}", true, "1 ", " 2"},     // spaces stay in the pieces
        {"{a,b}", true, "a", "b"},
        {"{1,2}}", true, "1", "2"},
        {"", false, nullptr, nullptr},
        {"1,2", false, nullptr, nullptr},
        {"{1,2", false, nullptr, nullptr},
        {"1,2}", false, nullptr, nullptr},
        {"}1,2{", false, nullptr, nullptr}, // closing before opening
        {"{}", false, nullptr, nullptr},
        {"{1}", false, nullptr, nullptr},
        {"{1,}", false, nullptr, nullptr},
        {"{,2}", false, nullptr, nullptr},
        {"{1,,2}", false, nullptr, nullptr},
        {"{1,2,3}", false, nullptr, nullptr},
        {"{{1,2}", false, nullptr, nullptr}, // a brace inside
    };
    for (const auto& c : cases) {
        std::vector<std::string> out;
        EXPECT_EQ(cc::splitWithForm(c.text, out), c.ok) << c.text;
        if (c.ok) {
            // Fatal on purpose: the next lines index the list and would read past its end if it
            // were shorter.
            ASSERT_EQ(out.size(), 2u) << c.text;
            EXPECT_EQ(out[0], c.first);
            EXPECT_EQ(out[1], c.second);
        } else {
            EXPECT_TRUE(out.empty()) << c.text;
        }
    }
    // A stale list from the caller does not leak into the result.
    std::vector<std::string> out = {"old"};
    EXPECT_TRUE(cc::splitWithForm("{3,4}", out));
    EXPECT_EQ(out, (std::vector<std::string>{"3", "4"}));
    // A failed call also empties the list, so the "3" and "4" from the call before must be gone.
    EXPECT_FALSE(cc::splitWithForm("{3}", out));
    EXPECT_TRUE(out.empty());
}

// Both parsers take the same text form and share one table, with x as width and y as height.
// Rejected text gives 0,0, which a caller cannot tell apart from an accepted "{a,b}" or "{0,0}".
TEST(TextForms, PointAndSize)
{
    struct Case {
        const char* text;
        float x, y;
    };
    const Case cases[] = {
        {"{3.5,-2}", 3.5f, -2},
        {"{1 , 2}", 1, 2},
        {"{a,b}", 0, 0},          // accepted; not numbers read as 0
        {"{7,b}", 7, 0},
        {"{1e2,0.25}", 100, 0.25f},
        {"{1.123456789,2}", 1.1234567f, 2}, // at most seven decimals
        {"{3,4,5}", 0, 0},
        {"{3,}", 0, 0},
        {"3,4", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cc::PointFromString(c.text), cc::Vec2(c.x, c.y)) << c.text;
        const cc::Size s = cc::SizeFromString(c.text);
        EXPECT_EQ(s.width, c.x) << c.text;
        EXPECT_EQ(s.height, c.y) << c.text;
    }
}

// A rectangle is two brace pairs inside an outer pair, with a comma between them. It is all or
// nothing: "{{10,20},{30,40,50}}" has a readable origin, yet all four numbers come back as 0
// because the second half is malformed.
TEST(TextForms, Rect)
{
    struct Case {
        const char* text;
        float x, y, w, h;
    };
    const Case cases[] = {
        {"{{10,20},{30,40}}", 10, 20, 30, 40},
        {"{{1,2},{3,4}}", 1, 2, 3, 4},
        {"{{-1.5, 2}, {3 ,4.25}}", -1.5f, 2, 3, 4.25f},
        {"x{{1,2},{3,4}}y", 1, 2, 3, 4},
        {"{{10,20},{30,40,50}}", 0, 0, 0, 0},
        {"{1,2,3,4}", 0, 0, 0, 0},      // one '}'
        {"{{1,2},{3,4}", 0, 0, 0, 0},   // two '}'
        {"{{1,2}{3,4}}", 0, 0, 0, 0},   // no ',' between the halves
        {"{{1},{3,4}}", 0, 0, 0, 0},
        {"{1,2},{3,4}}", 0, 0, 0, 0},
        {"}}}", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const cc::Rect r = cc::RectFromString(c.text);
        EXPECT_EQ(r.origin, cc::Vec2(c.x, c.y)) << c.text;
        EXPECT_EQ(r.size.width, c.w) << c.text;
        EXPECT_EQ(r.size.height, c.h) << c.text;
    }
}

} // namespace
