// System-font text: bitmap size and ink placement checked against FreeType's
// own metrics for DejaVu Sans (computed here from the face, independently of
// the rasteriser), alignment, wrapping, premultiplied colour, the stroke,
// font-name lookup and bad input.

#include "platform/Device.h"
#include "linux/SystemFont.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using cc::Data;
using cc::Device;
using cc::FontDefinition;
using cc::SystemFont;
using corvid::test::LogCapture;
using TextAlign = cc::Device::TextAlign;


namespace {

// The path serves twice: the reference opens the face from it, and the lookup test expects
// fontconfig to answer with the same string. A machine that keeps the font elsewhere fails both.
const char* const DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Right and bottom are exclusive.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty = true;

    void add(int x0, int y0, int x1, int y1)
    {
        // The first rectangle replaces the initial zeros instead of being merged with them;
        // otherwise the box would stretch to the origin. Adding (5, 3, 6, 4) to a fresh box gives
        // left 5, where a plain min with 0 would give 0.
        if (empty) {
            left = x0;
            top = y0;
            right = x1;
            bottom = y1;
            empty = false;
            return;
        }
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    }
};

// Holds what one render call handed back: rows from the top, four bytes a pixel with alpha last,
// and no padding between rows.
struct Bitmap {
    Data data;
    int width = 0;
    int height = 0;
    bool premultiplied = false;

    // The row offset is widened to size_t before it is multiplied, and nothing checks the range,
    // so callers keep x and y inside the bitmap. With width 10, pixel (3, 2) starts at byte (2 *
    // 10 + 3) * 4 = 92.
    const unsigned char* pixel(int x, int y) const { return data.getBytes() + (size_t(y) * width + x) * 4; }

    // Pixels with any alpha within rows [y0, y1).
    Box ink(int y0 = 0, int y1 = -1) const
    {
        Box box;
        // A negative end stands for the full height. The loop below clamps both ends, so a caller
        // may ask for a slice that reaches past the last row, as happens when line heights are
        // rounded up.
        if (y1 < 0)
            y1 = height;
        for (int y = std::max(0, y0); y < std::min(y1, height); ++y)
            for (int x = 0; x < width; ++x)
                if (pixel(x, y)[3] > 0)
                    box.add(x, y, x + 1, y + 1);
        return box;
    }
};

// Width, height and the flag go straight into the result's own fields, which start as 0, 0 and
// false. A refused call therefore shows up as null data, which the tests check before they read
// pixels.
Bitmap render(const std::string& text, const FontDefinition& def, TextAlign align)
{
    Bitmap b;
    b.data = Device::getTextureDataForText(text.c_str(), def, align, b.width, b.height, b.premultiplied);
    return b;
}

// A width or height of 0 leaves that side free, so the bitmap takes its size from the text there.
// Fields not set here, such as colour and stroke, keep FontDefinition's defaults.
FontDefinition definition(const std::string& font, int size, float width = 0, float height = 0)
{
    FontDefinition def;
    def._fontName = font;
    def._fontSize = size;
    def._dimensions = cc::Size(width, height);
    return def;
}

// What FreeType itself says about one line of text in a font at a pixel size:
// the pen advance (kerning included), the line height and ascent from the
// face's metrics, and the exact outline bounds of the ink with the first
// line's top at y = 0.
struct Reference {
    double advance = 0;
    double ascent = 0;
    double lineHeight = 0;
    Box ink;
};

// Owns one FreeType library and one face for the length of a test. The checks in the constructor
// do not stop the test: if the face stays null, measure returns an empty Reference, which
// expectNear then rejects.
class FreeTypeReference {
public:
    explicit FreeTypeReference(const char* path)
    {
        EXPECT_EQ(0, FT_Init_FreeType(&_library));
        EXPECT_EQ(0, FT_New_Face(_library, path, 0, &_face));
    }
    ~FreeTypeReference()
    {
        // The face goes first, because FT_Done_FreeType also destroys the faces opened from the
        // library, and releasing the face after that would touch freed memory.
        if (_face)
            FT_Done_Face(_face);
        if (_library)
            FT_Done_FreeType(_library);
    }

    Reference measure(const std::string& text, int size)
    {
        Reference ref;
        if (!_face)
            return ref;
        // Sizes are given in 1/64 point, and at 72 dpi one point is one pixel, so size * 64 asks
        // for exactly size pixels per em: 24 becomes 1536.
        FT_Set_Char_Size(_face, 0, size * 64, 72, 72);
        // Ascent and line height are scaled from font units by hand because FreeType rounds the
        // scaled metrics it keeps with the face size. In a face of 2048 units per em, size 24
        // gives a scale of 24 / 2048, about 0.0117.
        const double scale = double(size) / _face->units_per_EM;
        ref.ascent = _face->ascender * scale;
        ref.lineHeight = _face->height * scale;
        // The pen runs in 1/64 pixel, the unit of the kerning and advance values added to it, and
        // is turned into pixels only when a box or the total is written.
        long pen = 0;
        FT_UInt previous = 0;
        // Each byte is looked up as a character code of its own, so the reference holds for ASCII
        // text only; a multi-byte UTF-8 character would be measured as several wrong glyphs.
        for (unsigned char c : text) {
            FT_UInt glyph = FT_Get_Char_Index(_face, c);
            // Kerning belongs to a pair, so the first character has none; glyph 0, the missing
            // glyph, is skipped as a left partner as well. The unfitted mode keeps fractions of a
            // pixel.
            if (previous && FT_HAS_KERNING(_face)) {
                FT_Vector kern;
                FT_Get_Kerning(_face, previous, glyph, FT_KERNING_UNFITTED, &kern);
                pen += kern.x;
            }
            // Without hinting the outline and the advance keep their fractional size, so rounding
            // errors do not add up along the line.
            EXPECT_EQ(0, FT_Load_Glyph(_face, glyph, FT_LOAD_NO_HINTING));
            FT_BBox bbox;
            FT_Outline_Get_BBox(&_face->glyph->outline, &bbox);
            // A space has an outline without points. Its bounds must stay out of the ink, or a
            // zero-sized box on the baseline could widen the result.
            if (_face->glyph->outline.n_points > 0) {
                // Outlines measure y upwards from the baseline, bitmaps downwards from the top,
                // hence the subtraction from the ascent. Left and top round down, right and bottom
                // round up, so partly covered pixels count. With ascent 22.3 and yMax 1120 (17.5
                // pixels) the top is floor(4.8) = 4.
                ref.ink.add(int(std::floor((pen + bbox.xMin) / 64.0)), int(std::floor(ref.ascent - bbox.yMax / 64.0)),
                            int(std::ceil((pen + bbox.xMax) / 64.0)), int(std::ceil(ref.ascent - bbox.yMin / 64.0)));
            }
            pen += _face->glyph->advance.x;
            previous = glyph;
        }
        ref.advance = pen / 64.0;
        return ref;
    }

private:
    FT_Library _library = nullptr;
    FT_Face _face = nullptr;
};

// Moves the expected box by (dx, dy) before comparing edges; the tolerance leaves room for
// rounding in the rasteriser. An empty box on either side ends this helper but not the test that
// called it.
void expectNear(const Box& expected, const Box& actual, int dx = 0, int dy = 0, int tolerance = 2)
{
    ASSERT_FALSE(expected.empty);
    ASSERT_FALSE(actual.empty);
    EXPECT_NEAR(expected.left + dx, actual.left, tolerance);
    EXPECT_NEAR(expected.right + dx, actual.right, tolerance);
    EXPECT_NEAR(expected.top + dy, actual.top, tolerance);
    EXPECT_NEAR(expected.bottom + dy, actual.bottom, tolerance);
}

// Sizes are compared first, so memcmp reads the same length from both buffers. Two refused renders
// have equal sizes too, so a match means something only when one side is known to hold data.
bool samePixels(const Bitmap& a, const Bitmap& b)
{
    return a.width == b.width && a.height == b.height && a.data.getSize() == b.data.getSize()
        && std::memcmp(a.data.getBytes(), b.data.getBytes(), size_t(a.data.getSize())) == 0;
}

TEST(SystemFontText, SizeAndInkMatchFreeTypeForDejaVuSans)
{
    FreeTypeReference ft(DEJAVU_SANS);
    struct Case {
        const char* text;
        int size;
    };
    // The texts differ in what they stress: kerning pairs such as AV, Wa and To, then descenders
    // and spaces at a small size, and last a single large glyph.
    const Case cases[] = {{"Hello, World", 24}, {"AVATAR Wavy Toy", 32}, {"fig 1: quick", 13}, {"W", 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Reference ref = ft.measure(c.text, c.size);
        Bitmap b = render(c.text, definition("DejaVu Sans", c.size), TextAlign::TOP_LEFT);
        ASSERT_FALSE(b.data.isNull());
        EXPECT_TRUE(b.premultiplied);
        EXPECT_EQ(b.width * b.height * 4, b.data.getSize());
        // The bitmap is as wide as the pen advance, not the ink, so the side bearings of the first
        // and last glyph are part of it.
        EXPECT_NEAR(std::ceil(ref.advance), b.width, 2);
        EXPECT_NEAR(std::ceil(ref.lineHeight), b.height, 2);
        expectNear(ref.ink, b.ink());
    }
}

TEST(SystemFontText, AlignmentPlacesTheTextInsideTheDimensions)
{
    FreeTypeReference ft(DEJAVU_SANS);
    const int size = 20;
    const float boxW = 240;
    const float boxH = 100;
    Reference ref = ft.measure("Hi", size);
    const double textH = std::ceil(ref.lineHeight);
    enum { LEFT, CENTRE, RIGHT };
    enum { TOP, MIDDLE, BOTTOM };
    struct Case {
        // The low hex digit picks the horizontal place (1 left, 2 right, 3 centre) and the high
        // digit the vertical one (1 top, 2 bottom, 3 middle). In 0x54 neither digit is in that
        // range, so both fall back.
        uint8_t code;
        int h;
        int v;
    };
    const Case cases[] = {
        {0x11, LEFT, TOP},     {0x13, CENTRE, TOP},    {0x12, RIGHT, TOP},
        {0x31, LEFT, MIDDLE},  {0x33, CENTRE, MIDDLE}, {0x32, RIGHT, MIDDLE},
        {0x21, LEFT, BOTTOM},  {0x23, CENTRE, BOTTOM}, {0x22, RIGHT, BOTTOM},
        // Codes outside the table: bottom and left.
        {0x00, LEFT, BOTTOM},  {0x54, LEFT, BOTTOM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        Bitmap b = render("Hi", definition("DejaVu Sans", size, boxW, boxH), TextAlign(c.code));
        ASSERT_EQ(240, b.width);
        ASSERT_EQ(100, b.height);
        // The free space beside the advance goes right, is halved, or is left over. An advance of
        // 20.5 in 240 gives 109.75 for centred text, compared as 110, and 219.5 for right-aligned
        // text.
        double x0 = c.h == LEFT ? 0 : c.h == CENTRE ? (boxW - ref.advance) / 2 : boxW - ref.advance;
        // An odd remainder rounds towards the top: a line of 23 rows in 100 starts at 38, not
        // 38.5.
        double y0 = c.v == TOP ? 0 : c.v == MIDDLE ? std::floor((boxH - textH) / 2) : boxH - textH;
        expectNear(ref.ink, b.ink(), int(std::lround(x0)), int(std::lround(y0)));
    }
}

TEST(SystemFontText, LinesWrapAtSpacesWithinTheWidthAndEachLineIsAligned)
{
    FreeTypeReference ft(DEJAVU_SANS);
    const int size = 20;
    Reference first = ft.measure("one two", size);
    Reference both = ft.measure("one two three", size);
    Reference second = ft.measure("three four", size);
    // Just too narrow for three words, so the first line must break after "two". The assertion
    // that follows makes sure the other two words fit together, which fixes the line count at two.
    const int limit = int(std::floor(both.advance)) - 1;
    ASSERT_LT(second.advance, limit);
    const int lineH = int(std::lround(first.lineHeight));

    for (uint8_t code : {uint8_t(0x11), uint8_t(0x13)}) {
        SCOPED_TRACE(int(code));
        Bitmap b = render("one two three four", definition("DejaVu Sans", size, float(limit)), TextAlign(code));
        ASSERT_EQ(limit, b.width);
        EXPECT_NEAR(2 * first.lineHeight, b.height, 2);
        bool centred = code == 0x13;
        // The two lines have different advances, so centring gives them different offsets; one
        // shift for the whole block would fail here.
        int dx1 = centred ? int(std::lround((limit - first.advance) / 2)) : 0;
        int dx2 = centred ? int(std::lround((limit - second.advance) / 2)) : 0;
        expectNear(first.ink, b.ink(0, lineH), dx1, 0);
        expectNear(second.ink, b.ink(lineH, b.height), dx2, lineH);
    }

    // Line feeds break too; an empty line keeps its place; a final line feed
    // adds no line.
    Bitmap lines = render("top\n\nbottom\n", definition("DejaVu Sans", size), TextAlign::TOP_LEFT);
    EXPECT_NEAR(3 * first.lineHeight, lines.height, 2);
    EXPECT_FALSE(lines.ink(0, lineH).empty);
    // Two rows are left out at both ends of the middle line, since line positions are rounded and
    // ink of a neighbour may lie just across the border.
    EXPECT_TRUE(lines.ink(lineH + 2, 2 * lineH - 2).empty);
    EXPECT_FALSE(lines.ink(2 * lineH, lines.height).empty);
    Bitmap crlf = render("top\r\n\r\nbottom", definition("DejaVu Sans", size), TextAlign::TOP_LEFT);
    EXPECT_TRUE(samePixels(crlf, render("top\n\nbottom", definition("DejaVu Sans", size), TextAlign::TOP_LEFT)));
}

TEST(SystemFontText, AWordWiderThanTheLineBreaksBetweenCharacters)
{
    FreeTypeReference ft(DEJAVU_SANS);
    const int size = 16;
    Reference ref = ft.measure("abcdefghijklmnopqrstuvwxyz", size);
    const int limit = 80;
    Bitmap b = render("abcdefghijklmnopqrstuvwxyz", definition("DejaVu Sans", size, float(limit)), TextAlign::TOP_LEFT);
    ASSERT_EQ(limit, b.width);
    const int lineH = int(std::lround(ref.lineHeight));
    // The count is taken from the bitmap because it can exceed advance / limit: a line ends before
    // the character that would overflow, leaving a gap. An advance of 250 at 80 needs at least
    // ceil(3.125) = 4 lines.
    const int lines = int(std::lround(b.height / ref.lineHeight));
    EXPECT_GE(lines, int(std::ceil(ref.advance / limit)));
    for (int i = 0; i < lines; ++i) {
        Box line = b.ink(i * lineH, (i + 1) * lineH);
        ASSERT_FALSE(line.empty) << "line " << i;
        EXPECT_LE(line.right, limit);
        EXPECT_LE(line.left, 2);
    }
}

TEST(SystemFontText, PixelsArePremultipliedFillColour)
{
    FontDefinition def = definition("DejaVu Sans", 40);
    // The three channels test different things: 255 must equal alpha after premultiplying, 0 must
    // stay 0, and 128 must scale. At alpha 100 green is expected near 50.2.
    def._fontFillColor = cc::Color3B(255, 128, 0);
    Bitmap b = render("Wg&", def, TextAlign::TOP_LEFT);
    ASSERT_FALSE(b.data.isNull());
    ASSERT_TRUE(b.premultiplied);
    int solid = 0;
    int partial = 0;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            const unsigned char* p = b.pixel(x, y);
            const int a = p[3];
            if (a == 0) {
                EXPECT_EQ(0, p[0] | p[1] | p[2]);
                continue;
            }
            EXPECT_EQ(a, p[0]);
            EXPECT_NEAR(128.0 * a / 255.0, p[1], 1.0);
            EXPECT_EQ(0, p[2]);
            (a == 255 ? solid : partial)++;
        }
    }
    // Both kinds must turn up in number, solid glyph interiors and smoothed edges; otherwise the
    // loop could pass on a blank bitmap or on one without partial alpha.
    EXPECT_GT(solid, 50);
    EXPECT_GT(partial, 50);
}

TEST(SystemFontText, TheStrokeGrowsTheBitmapAndOutlinesTheFill)
{
    FreeTypeReference ft(DEJAVU_SANS);
    FontDefinition plainDef = definition("DejaVu Sans", 20, 200, 100);
    Bitmap plain = render("Hi", plainDef, TextAlign::LEFT);
    ASSERT_EQ(200, plain.width);
    ASSERT_EQ(100, plain.height);
    // Vertical centre: the text's line starts (100 - h) / 2 rows down.
    Reference ref = ft.measure("Hi", 20);
    const int start = int((100 - std::ceil(ref.lineHeight)) / 2);
    expectNear(ref.ink, plain.ink(), 0, start);

    FontDefinition def = plainDef;
    def._fontFillColor = cc::Color3B(255, 255, 255);
    def._stroke._strokeEnabled = true;
    def._stroke._strokeColor = cc::Color3B(255, 0, 0);
    def._stroke._strokeSize = 1.5f;
    Bitmap stroked = render("Hi", def, TextAlign::LEFT);
    // The stroke size 1.5 is rounded up to 2 and added on both sides, so 200 becomes 204 and 100
    // becomes 104.
    ASSERT_EQ(204, stroked.width);
    ASSERT_EQ(104, stroked.height);

    // Fill pixels (green present) sit where the plain text was, moved by
    // the 2-pixel padding on both axes; stroke-only pixels (red without
    // green) ring them, at most a pixel further out (half of 1.5, rounded
    // out to whole pixels).
    Box fill;
    int strokeOnly = 0;
    for (int y = 0; y < stroked.height; ++y) {
        for (int x = 0; x < stroked.width; ++x) {
            const unsigned char* p = stroked.pixel(x, y);
            // With a white fill on a red stroke, green comes from the fill alone, which is what
            // lets one bitmap be split into fill and outline.
            if (p[1] > 0)
                fill.add(x, y, x + 1, y + 1);
            if (p[3] > 0 && p[1] == 0) {
                EXPECT_EQ(p[3], p[0]);
                EXPECT_EQ(0, p[2]);
                ++strokeOnly;
            }
        }
    }
    expectNear(plain.ink(), fill, 2, 2, 1);
    EXPECT_GT(strokeOnly, 40);
    Box all = stroked.ink();
    EXPECT_GE(all.left, fill.left - 1);
    EXPECT_LE(all.left, fill.left);
    EXPECT_GE(all.right, fill.right);
    EXPECT_LE(all.right, fill.right + 1);
    EXPECT_GE(all.top, fill.top - 1);
    EXPECT_LE(all.top, fill.top);
    EXPECT_GE(all.bottom, fill.bottom);
    EXPECT_LE(all.bottom, fill.bottom + 1);
    // Nothing is clipped at the bitmap's left edge.
    EXPECT_GT(all.left, 0);
}

TEST(SystemFontText, FontNamesResolveThroughFontconfig)
{
    SystemFont::FontFile file;
    // Lower case and a doubled space still have to find the family. The unknown name below must
    // report failure rather than accept the closest font, which fontconfig would otherwise offer.
    ASSERT_TRUE(SystemFont::findFont("dejavu  sans", &file));
    EXPECT_EQ(DEJAVU_SANS, file.path);
    EXPECT_FALSE(SystemFont::findFont("Title Face", &file));
    ASSERT_TRUE(SystemFont::findSystemFont(&file));
    // The fallback font on the test machine is expected to be DejaVu Sans; the comparisons of
    // unknown and empty names with the sans bitmap rest on this.
    EXPECT_EQ(DEJAVU_SANS, file.path);
    EXPECT_EQ("Title Face", SystemFont::fontNameFromPath("fonts/Title Face.ttf"));
    EXPECT_EQ("Plain", SystemFont::fontNameFromPath("Plain"));
    EXPECT_EQ(".hidden", SystemFont::fontNameFromPath("dir/.hidden"));

    auto draw = [](const std::string& font) { return render("Ragged Text", definition(font, 24), TextAlign::TOP_LEFT); };
    Bitmap sans = draw("DejaVu Sans");
    Bitmap serif = draw("DejaVu Serif");
    ASSERT_FALSE(sans.data.isNull());
    ASSERT_FALSE(serif.data.isNull());
    // Shows that different fonts give different pixels, without which the equalities that follow
    // would prove nothing.
    EXPECT_FALSE(samePixels(sans, serif));
    // Folder and extension are dropped from the name.
    EXPECT_TRUE(samePixels(serif, draw("fonts/DejaVu Serif.ttf")));
    // An unknown name gives the system font of the same size.
    EXPECT_TRUE(samePixels(sans, draw("Title Face")));
    EXPECT_TRUE(samePixels(sans, draw("")));
    // Full and PostScript names name single faces.
    Bitmap bold = draw("DejaVu Sans Bold");
    EXPECT_FALSE(samePixels(sans, bold));
    EXPECT_TRUE(samePixels(bold, draw("DejaVuSans-Bold")));

    // After the caches are dropped, fonts load again and draw the same.
    SystemFont::purgeCache();
    EXPECT_TRUE(samePixels(sans, draw("Title Face")));
    EXPECT_TRUE(samePixels(bold, draw("DejaVuSans-Bold")));
}

TEST(SystemFontText, BadInputFailsSoftly)
{
    // No render would report -7, so finding it afterwards shows that a refused call left the
    // outputs alone.
    int width = -7;
    int height = -7;
    bool premultiplied = false;
    FontDefinition def = definition("DejaVu Sans", 20);
    EXPECT_TRUE(Device::getTextureDataForText(nullptr, def, TextAlign::CENTER, width, height, premultiplied).isNull());
    EXPECT_EQ(-7, width);
    EXPECT_EQ(-7, height);
    EXPECT_FALSE(premultiplied);

    // No text and no dimensions: nothing to draw.
    EXPECT_TRUE(Device::getTextureDataForText("", def, TextAlign::CENTER, width, height, premultiplied).isNull());
    EXPECT_EQ(-7, width);
    // No text inside dimensions: a clear bitmap of that size.
    Bitmap clear = render("", definition("DejaVu Sans", 20, 50, 20), TextAlign::CENTER);
    ASSERT_EQ(50, clear.width);
    ASSERT_EQ(20, clear.height);
    EXPECT_TRUE(clear.ink().empty);

    {
        LogCapture log;
        EXPECT_TRUE(render("abc", definition("DejaVu Sans", 0), TextAlign::CENTER).data.isNull());
        EXPECT_TRUE(log.contains("font size 0"));
    }
    {
        LogCapture log;
        EXPECT_TRUE(render("abc", definition("DejaVu Sans", 20, 1e6f, 10), TextAlign::CENTER).data.isNull());
        FontDefinition stroke = def;
        stroke._stroke._strokeEnabled = true;
        // Infinity is refused as too large, whereas a NaN stroke further down is ignored and the
        // text is drawn.
        stroke._stroke._strokeSize = std::numeric_limits<float>::infinity();
        EXPECT_TRUE(render("abc", stroke, TextAlign::CENTER).data.isNull());
        EXPECT_TRUE(log.contains("too large"));
    }

    // Negative and NaN dimensions, or a NaN stroke, constrain nothing.
    Bitmap free = render("abc def", def, TextAlign::TOP_LEFT);
    ASSERT_FALSE(free.data.isNull());
    // NaN compares false with everything, so a test such as width <= 0 does not catch it; that is
    // why it is tried apart from the negative sizes.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(samePixels(free, render("abc def", definition("DejaVu Sans", 20, -30, -5), TextAlign::TOP_LEFT)));
    EXPECT_TRUE(samePixels(free, render("abc def", definition("DejaVu Sans", 20, nan, nan), TextAlign::TOP_LEFT)));
    FontDefinition nanStroke = def;
    nanStroke._stroke._strokeEnabled = true;
    nanStroke._stroke._strokeSize = nan;
    EXPECT_TRUE(samePixels(free, render("abc def", nanStroke, TextAlign::TOP_LEFT)));

    // Broken UTF-8 is drawn with replacement characters, never read past
    // its end.
    const char broken[] = {'a', char(0xFF), char(0xC3), '(', 'b', char(0xE2), char(0x82), 0};
    // The bytes cover three kinds of damage: 0xFF, which starts no sequence; 0xC3, whose second
    // byte is missing because '(' follows; and 0xE2 0x82, cut short by the terminator.
    Bitmap b = render(broken, def, TextAlign::TOP_LEFT);
    ASSERT_FALSE(b.data.isNull());
    EXPECT_FALSE(b.ink().empty);
}

} // namespace
