/*
 * Turns float colours into byte colours, defines the named colours, and parses brace-delimited
 * text into points, sizes and rectangles. The parsers share splitWithForm, which yields two
 * non-empty pieces or nothing. Points and sizes read those pieces directly as numbers, while a
 * rectangle is first cut at the comma between its halves and each half goes through the same
 * splitter.
 */
#include "base/Types.h"

#include "base/Utils.h"

#include <cmath>

namespace cc {

namespace {

uint8_t wrapToByte(float component)
{
    const float scaled = component * 255.0f;
    // Out of int range (or NaN) has no meaningful low bits.
    if (!(std::fabs(scaled) < 2147483648.0f))
        return 0;
    // The step through int keeps the wrap defined, since converting an out-of-range float straight
    // to uint8_t is not. For -0.5, -127.5 truncates to -127, which wraps to 129.
    return static_cast<uint8_t>(static_cast<int>(scaled));
}

} // namespace

Color4B::Color4B(const Color4F& color)
    : r(wrapToByte(color.r)), g(wrapToByte(color.g)), b(wrapToByte(color.b)), a(wrapToByte(color.a))
{
}

// These colours are constant-initialised, so other static initialisers may read them, unlike
// STD_STRING_EMPTY below.
constexpr Color3B Color3B::WHITE(255, 255, 255);
constexpr Color3B Color3B::YELLOW(255, 255, 0);
constexpr Color3B Color3B::GREEN(0, 255, 0);
constexpr Color3B Color3B::BLUE(0, 0, 255);
constexpr Color3B Color3B::RED(255, 0, 0);
constexpr Color3B Color3B::MAGENTA(255, 0, 255);
constexpr Color3B Color3B::BLACK(0, 0, 0);
constexpr Color3B Color3B::ORANGE(255, 127, 0);
constexpr Color3B Color3B::GRAY(166, 166, 166);

constexpr Color4B Color4B::WHITE(255, 255, 255, 255);
constexpr Color4B Color4B::YELLOW(255, 255, 0, 255);
constexpr Color4B Color4B::GREEN(0, 255, 0, 255);
constexpr Color4B Color4B::BLUE(0, 0, 255, 255);
constexpr Color4B Color4B::RED(255, 0, 0, 255);
constexpr Color4B Color4B::MAGENTA(255, 0, 255, 255);
constexpr Color4B Color4B::BLACK(0, 0, 0, 255);
constexpr Color4B Color4B::ORANGE(255, 127, 0, 255);
constexpr Color4B Color4B::GRAY(166, 166, 166, 255);

constexpr Color4F Color4F::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
constexpr Color4F Color4F::YELLOW(1.0f, 1.0f, 0.0f, 1.0f);
constexpr Color4F Color4F::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
constexpr Color4F Color4F::BLUE(0.0f, 0.0f, 1.0f, 1.0f);
constexpr Color4F Color4F::RED(1.0f, 0.0f, 0.0f, 1.0f);
constexpr Color4F Color4F::MAGENTA(1.0f, 0.0f, 1.0f, 1.0f);
constexpr Color4F Color4F::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
constexpr Color4F Color4F::ORANGE(1.0f, 0.5f, 0.0f, 1.0f);
// Converting this to bytes truncates 165.75 to 165, one less than Color4B::GRAY.
constexpr Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1.0f);

const std::string STD_STRING_EMPTY;

bool splitWithForm(const std::string& text, std::vector<std::string>& out)
{
    out.clear();
    if (text.empty())
        return false;

    const size_t left = text.find('{');
    const size_t right = text.find('}');
    if (left == std::string::npos || right == std::string::npos || right < left)
        return false;

    const std::string inner = text.substr(left + 1, right - left - 1);
    // A nested opening brace is refused here: "{{1,2}" leaves "{1,2".
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos)
        return false;

    size_t start = 0;
    for (;;) {
        const size_t comma = inner.find(',', start);
        if (comma == std::string::npos) {
            // The tail is pushed even when empty, so "1,2," makes three pieces and fails the count
            // check below.
            out.push_back(inner.substr(start));
            break;
        }
        out.push_back(inner.substr(start, comma - start));
        start = comma + 1;
    }

    if (out.size() != 2 || out[0].empty() || out[1].empty()) {
        out.clear();
        return false;
    }
    return true;
}

namespace {

float readFloat(const std::string& piece)
{
    return static_cast<float>(utils::atof(piece.c_str()));
}

} // namespace

Vec2 PointFromString(const std::string& text)
{
    std::vector<std::string> pieces;
    if (!splitWithForm(text, pieces))
        return Vec2::ZERO;
    return Vec2(readFloat(pieces[0]), readFloat(pieces[1]));
}

Size SizeFromString(const std::string& text)
{
    std::vector<std::string> pieces;
    if (!splitWithForm(text, pieces))
        return Size::ZERO;
    return Size(readFloat(pieces[0]), readFloat(pieces[1]));
}

Rect RectFromString(const std::string& text)
{
    if (text.empty())
        return Rect::ZERO;

    const size_t left = text.find('{');
    if (left == std::string::npos)
        return Rect::ZERO;

    // The closing brace of the whole form is the third '}'.
    size_t right = text.find('}');
    // Steps from the first '}' to the third. In "{{1,2},{3,4}}" they stand at 5, 11 and 12, so the
    // content becomes "{1,2},{3,4}".
    for (int i = 0; i < 2 && right != std::string::npos; ++i)
        right = text.find('}', right + 1);
    if (right == std::string::npos)
        return Rect::ZERO;

    // A third '}' before the first '{' leaves everything after the '{'.
    const std::string content =
        right > left ? text.substr(left + 1, right - left - 1) : text.substr(left + 1);

    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos)
        return Rect::ZERO;
    // Searching from the point's closing brace skips the comma between x and y; in the example it
    // finds index 5, leaving "{1,2}" and "{3,4}".
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos)
        return Rect::ZERO;

    std::vector<std::string> point;
    std::vector<std::string> size;
    // Both halves must split, so the four reads below always have a piece to index.
    if (!splitWithForm(content.substr(0, comma), point) || !splitWithForm(content.substr(comma + 1), size))
        return Rect::ZERO;

    return Rect(readFloat(point[0]), readFloat(point[1]), readFloat(size[0]), readFloat(size[1]));
}

} // namespace cc
