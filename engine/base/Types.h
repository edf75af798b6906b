#pragma once
// Colour records and their named constants, the blend-function pair, and the
// brace-delimited text forms of points, sizes and rectangles used by
// sprite-sheet property lists.

#include "math/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cc {

struct Color4B;
struct Color4F;

struct Color3B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    constexpr Color3B() {}
    constexpr Color3B(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}
    // Drops the alpha.
    explicit Color3B(const Color4B& color);

    bool operator==(const Color3B& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const Color3B& c) const { return !(*this == c); }

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B GREEN;
    static const Color3B BLUE;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

struct Color4B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color4B() {}
    constexpr Color4B(uint8_t rr, uint8_t gg, uint8_t bb, uint8_t aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Alpha 255.
    explicit constexpr Color4B(const Color3B& color) : r(color.r), g(color.g), b(color.b), a(255) {}
    // Each component × 255, truncated toward zero and kept to its low eight
    // bits: no clamping, so 1.2 gives 50 (306 mod 256). A component that is
    // not a number, or too large for an int, gives 0.
    explicit Color4B(const Color4F& color);

    bool operator==(const Color4B& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color4B& c) const { return !(*this == c); }

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B GREEN;
    static const Color4B BLUE;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

inline Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

struct Color4F {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color4F() {}
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Components / 255, alpha 1.
    explicit constexpr Color4F(const Color3B& color)
        : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(1.0f)
    {
    }

    bool operator==(const Color4F& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color4F& c) const { return !(*this == c); }

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F GREEN;
    static const Color4F BLUE;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

// The two factors of the GL blend function (GL enum values).
struct BlendFunc {
    uint32_t src;
    uint32_t dst;

    bool operator==(const BlendFunc& f) const { return src == f.src && dst == f.dst; }
    bool operator!=(const BlendFunc& f) const { return !(*this == f); }

    static const BlendFunc DISABLE;
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;
};

// GL blend factors, by value: base does not include the GL headers.
namespace blend {
constexpr uint32_t ZERO = 0;
constexpr uint32_t ONE = 1;
constexpr uint32_t SRC_ALPHA = 0x0302;
constexpr uint32_t ONE_MINUS_SRC_ALPHA = 0x0303;
} // namespace blend

inline constexpr BlendFunc BlendFunc::DISABLE = {blend::ONE, blend::ZERO};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {blend::ONE, blend::ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {blend::SRC_ALPHA, blend::ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ADDITIVE = {blend::SRC_ALPHA, blend::ONE};

// The process-wide empty string, for functions that return a reference to
// "no text". Not for use from other static initialisers.
extern const std::string STD_STRING_EMPTY;

// Text forms. Malformed text gives the zero value; nothing logs or throws.
// Numbers are read with utils::atof (a piece that is not a number reads as
// 0 and is still accepted).

// "{x,y}".
Vec2 PointFromString(const std::string& text);
// "{w,h}".
Size SizeFromString(const std::string& text);
// "{{x,y},{w,h}}".
Rect RectFromString(const std::string& text);

// Splits the text between the first '{' and the first '}' at every ','.
// Succeeds when that gives exactly two non-empty pieces, which are put in
// out; otherwise out is left empty. Text outside the braces is ignored and
// spaces stay inside the pieces.
bool splitWithForm(const std::string& text, std::vector<std::string>& out);

} // namespace cc
