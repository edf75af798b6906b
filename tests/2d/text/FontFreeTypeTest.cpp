// TrueType fonts against FreeType's own numbers read independently with
// python3-freetype (metrics, bitmaps, kerning, outline boxes), distance
// fields against scipy's exact distance transform, and damaged or bitmap-only
// fonts (a log line and no font, never a crash).
#include "2d/text/TextTestSupport.h"

#include "2d/text/FontAtlas.h"
#include "2d/text/FontFreeType.h"
#include "2d/text/Label.h"
#include "base/StringUtils.h"

#include <cmath>
#include <cstdlib>

using namespace cc;
using namespace corvid::test;

namespace {

// Compares FontFreeType with reference tables from FreeTypeReference and with small synthetic
// inputs whose answers can be worked out by hand. Glyph pixels are checked first as getGlyphBitmap
// returns them, then again after createFontAtlas has copied them into a page, while
// makeDistanceMap runs on raw coverage buffers without a font. Fonts made through font() are
// handed to kept, but the sharing test creates and releases its own because it counts references.
// The library and the font bytes are shared between fonts, so a font still alive from elsewhere
// would upset those counts.
class FontFreeTypeTest : public TextRenderTest {
protected:
    FontFreeType* font(const std::string& path, int size, bool df = false, int outline = 0)
    {
        FontFreeType* f = FontFreeType::create(path, size, GlyphCollection::DYNAMIC, nullptr, df, outline);
        // A failed creation is returned as null and never enters kept, so callers assert on the
        // result before using it.
        if (f)
            kept.push_back(f);
        return f;
    }
};

TEST_F(FontFreeTypeTest, MetricsAndBitmapsMatchFreeType)
{
    const auto& ref = FreeTypeReference::get();
    for (const char* name : {"sans", "mono"}) {
        SCOPED_TRACE(name);
        const FontMetrics& m = ref.fonts.at(name);
        FontFreeType* f = font(std::string(name) == "sans" ? sans() : mono(), 24);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getLineHeight(), m.lineHeight);
        EXPECT_EQ(f->getAscender(), m.ascender);
        for (const auto& [code, g] : m.glyphs) {
            SCOPED_TRACE(code);
            // The -1 values cannot come from a real glyph, so an output that getGlyphBitmap leaves
            // unwritten fails the comparisons below.
            long w = -1, h = -1;
            Rect rect;
            int advance = -1;
            const unsigned char* bitmap = f->getGlyphBitmap(char16_t(code), w, h, rect, advance);
            EXPECT_EQ(advance, g.advance);
            EXPECT_EQ(rect.origin.x, g.bearingX);
            // FreeType measures the bearing upwards from the baseline, while the rect's y grows
            // downwards, hence the sign change: a bearing of 17 gives an origin of -17.
            EXPECT_EQ(rect.origin.y, -g.bearingY);
            EXPECT_EQ(rect.size.width, g.width);
            EXPECT_EQ(rect.size.height, g.height);
            // Width and height must match before the pixels are compared, because w * h sets how
            // many bytes are read from the bitmap.
            ASSERT_EQ(w, g.bitmapWidth);
            ASSERT_EQ(h, g.bitmapRows);
            ASSERT_NE(bitmap, nullptr);
            // Plain glyphs hold one coverage byte per pixel with no padding between rows, so the
            // whole bitmap is a single run of w * h bytes.
            EXPECT_EQ(std::vector<uint8_t>(bitmap, bitmap + w * h), g.bitmap);
        }
    }
}

TEST_F(FontFreeTypeTest, KerningPairsMatchFreeTypeAndMonoHasNone)
{
    const auto& ref = FreeTypeReference::get();
    FontFreeType* sansFont = font(sans(), 24);
    FontFreeType* monoFont = font(mono(), 24);
    ASSERT_TRUE(sansFont && monoFont);
    int nonZero = 0;
    for (const auto& [pair, amount] : ref.fonts.at("sans").kerning) {
        const std::u16string text = {char16_t(pair.first), char16_t(pair.second)};
        int n = 0;
        std::vector<int> k = sansFont->getHorizontalKerningForTextUTF16(text, n);
        ASSERT_EQ(n, 2);
        // The result has one entry per character, and a pair's kerning is stored at its second
        // character. The first entry is 0 because nothing precedes it.
        EXPECT_EQ(k, (std::vector<int>{0, amount})) << char(pair.first) << char(pair.second);
        nonZero += amount != 0;
        k = monoFont->getHorizontalKerningForTextUTF16(text, n);
        EXPECT_EQ(k, (std::vector<int>{0, 0}));
    }
    // Guards against a reference table full of zeros, which would let the loop pass without
    // testing kerning at all.
    EXPECT_GE(nonZero, 3);
    // Starting at -1 shows that the empty text really writes a count of 0 instead of leaving the
    // argument alone.
    int n = -1;
    EXPECT_TRUE(sansFont->getHorizontalKerningForTextUTF16(u"", n).empty());
    EXPECT_EQ(n, 0);
    EXPECT_EQ(sansFont->getHorizontalKerningForTextUTF16(u"J", n), std::vector<int>{0});
}

TEST_F(FontFreeTypeTest, OutlinedGlyphsAreTheStrokedBoxWithTwoChannels)
{
    const auto& ref = FreeTypeReference::get();
    FontFreeType* plain = font(sans(), 24);
    FontFreeType* outlined = font(sans(), 24, false, 2);
    ASSERT_TRUE(plain && outlined);
    EXPECT_EQ(outlined->getOutlineSize(), 2.0f);
    for (const auto& [code, box] : ref.outline) {
        long w, h;
        Rect rect;
        int plainAdvance = 0, advance = 0;
        // Both calls write to the same w, h and rect, so only plainAdvance survives from the plain
        // glyph; the checks below see the outlined size.
        ASSERT_NE(plain->getGlyphBitmap(char16_t(code), w, h, rect, plainAdvance), nullptr);
        const unsigned char* bitmap = outlined->getGlyphBitmap(char16_t(code), w, h, rect, advance);
        ASSERT_NE(bitmap, nullptr);
        // The reference holds two boxes, and the bitmap has to be large enough for both, so each
        // dimension is the larger of the two.
        EXPECT_EQ(w, std::max(box[0], box[2]));
        EXPECT_EQ(h, std::max(box[1], box[3]));
        // The outline of 2 widens the glyph on both sides, so the advance grows by 2 * 2 = 4.
        EXPECT_EQ(advance, plainAdvance + 4);
        // The fill (byte 1) lies inside the outline (byte 0).
        int fill = 0, outsideOutline = 0;
        for (long i = 0; i < w * h; ++i) {
            fill += bitmap[i * 2 + 1] > 0;
            // Only pixels with full fill and no outline at all count as outside; partly covered
            // edge pixels are left out of this check.
            outsideOutline += bitmap[i * 2 + 1] == 255 && bitmap[i * 2] == 0;
        }
        EXPECT_GT(fill, 50);
        EXPECT_EQ(outsideOutline, 0);
    }
}

TEST_F(FontFreeTypeTest, AtlasCropsAreFreeTypeBitmapsByteForByte)
{
    const auto& g = FreeTypeReference::get().fonts.at("sans").glyphs;
    FontFreeType* f = FontFreeType::create(sans(), 24, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(f, nullptr);
    FontAtlas* atlas = f->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // All letters are prepared in one call before the page is read. The space is included here but
    // left out of the loop, since it has no pixels to compare.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"AVa j"));
    const auto& page = atlas->getPageBuffer();
    for (char16_t c : std::u16string(u"AVaj")) {
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c, def));
        const GlyphMetrics& m = g.at(int(c));
        ASSERT_TRUE(def.validDefinition);
        EXPECT_EQ(def.xAdvance, m.advance);
        // The quad must hold the rendered pixels as well as the metric box, so the larger of the
        // two is expected in each direction.
        EXPECT_EQ(def.width, std::max(m.width, m.bitmapWidth));
        EXPECT_EQ(def.height, std::max(m.height, m.bitmapRows));
        // The page is 512 bytes wide with one byte per pixel, and U and V give the glyph's left
        // column and top row. With U = 3 and V = 2, the pixel at x = 4, r = 1 is byte 3 * 512 + 7
        // = 1543.
        for (int r = 0; r < m.bitmapRows; ++r)
            for (int x = 0; x < m.bitmapWidth; ++x)
                ASSERT_EQ(page[size_t((int(def.V) + r) * 512 + int(def.U) + x)], m.bitmap[size_t(r * m.bitmapWidth + x)])
                    << char(c) << " at " << x << "," << r;
    }
    // The space advances without a quad.
    FontLetterDefinition space;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u' ', space));
    EXPECT_TRUE(space.validDefinition);
    EXPECT_EQ(space.width, 0);
    EXPECT_GT(space.xAdvance, 0);
    atlas->release();
}

TEST_F(FontFreeTypeTest, DistanceFieldFollowsTheExactTransform)
{
    const auto& ref = FreeTypeReference::get();
    ASSERT_GT(ref.dfWidth, 0);
    unsigned char* field = FontFreeType::makeDistanceMap(ref.dfSource.data(), ref.dfWidth, ref.dfHeight);
    ASSERT_NE(field, nullptr);
    // The field adds a border of 3 pixels on every side, so both dimensions grow by 6.
    const int W = ref.dfWidth + 6, H = ref.dfHeight + 6;
    ASSERT_EQ(ref.dfScipy.size(), size_t(W * H));
    double sum = 0;
    int worst = 0, counted = 0;
    for (int i = 0; i < W * H; ++i) {
        const int ours = field[i], exact = ref.dfScipy[size_t(i)];
        // Near the edge (within 6 pixels) both measure the same distance;
        // one pixel is 16 levels.
        if (exact > 32 && exact < 224) {
            const int d = std::abs(ours - exact);
            worst = std::max(worst, d);
            sum += d;
            ++counted;
        }
    }
    // The map comes from the C allocator and belongs to the caller, so it is released with free,
    // not delete.
    std::free(field);
    // Keeps the mean below from dividing by zero, and makes sure enough edge pixels took part for
    // it to mean something.
    ASSERT_GT(counted, 100);
    EXPECT_LT(sum / counted, 6.0) << "mean difference in levels";
    EXPECT_LE(worst, 24) << "more than a pixel and a half off";
}

TEST_F(FontFreeTypeTest, DistanceFieldLayoutAndExtremes)
{
    // 10 x 12 glyph, fully covered: 16 x 18 bytes, the glyph in columns 3
    // to 12 and rows 0 to 11; deep inside reads 255, far outside 0, and a
    // straight edge of half coverage 128.
    std::vector<unsigned char> box(10 * 12, 255);
    unsigned char* f = FontFreeType::makeDistanceMap(box.data(), 10, 12);
    ASSERT_NE(f, nullptr);
    // Row 5, column 7 is glyph column 4, more than 3 pixels from the nearest edge. At 16 levels
    // per pixel above 128, it must read at least 176.
    EXPECT_GE(f[5 * 16 + 7], 128 + 16 * 3);
    // The nearest glyph pixel is at column 3, row 11, which is 3 across and 6 down: the root of
    // 45, about 6.7 pixels. That gives roughly 128 - 107 = 21.
    EXPECT_LT(f[17 * 16 + 0], 40) << "6.7 pixels outside";
    EXPECT_LT(f[17 * 16 + 0], f[15 * 16 + 1]);
    std::free(f);

    std::vector<unsigned char> wide(20 * 20, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            wide[size_t(y * 20 + x)] = x < 10 ? 255 : (x == 10 ? 128 : 0);
    f = FontFreeType::makeDistanceMap(wide.data(), 20, 20);
    ASSERT_NE(f, nullptr);
    // Rows are 20 + 6 = 26 bytes wide, and column 13 is glyph column 10, the half-covered one, so
    // the edge runs through this pixel.
    EXPECT_NEAR(f[10 * 26 + 13], 128, 2);
    // Five pixels inside would ideally read 128 + 5 * 16 = 208, and four outside 128 - 4 * 16 =
    // 64; the limits leave about one pixel of slack.
    EXPECT_GT(f[10 * 26 + 3 + 5], 190) << "5 pixels inside";
    EXPECT_LT(f[10 * 26 + 13 + 4], 80) << "4 pixels outside";
    std::free(f);

    std::vector<unsigned char> empty(4 * 4, 0);
    f = FontFreeType::makeDistanceMap(empty.data(), 4, 4);
    // A 4 x 4 glyph gives a 10 x 10 field. With no covered pixel there is no edge to measure from,
    // and every byte has to be 0.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(f[i], 0);
    std::free(f);
    // A glyph without pixels, such as a space, still gets a buffer that the caller must free.
    f = FontFreeType::makeDistanceMap(nullptr, 0, 0);
    ASSERT_NE(f, nullptr);
    std::free(f);
}

TEST_F(FontFreeTypeTest, DamagedFontsGiveALogLineAndNoFont)
{
    TempDir dir;
    const std::string bytes = readFile(sans());
    writeFile(dir.file("truncated.ttf"), bytes.substr(0, 2000));
    writeFile(dir.file("garbage.ttf"), std::string(4096, '\x5a'));
    writeFile(dir.file("empty.ttf"), "");
    // The last name is never written to the folder, so it covers the absent file beside the three
    // damaged ones.
    for (const char* name : {"truncated.ttf", "garbage.ttf", "empty.ttf", "missing.ttf"}) {
        LogCapture log;
        EXPECT_EQ(FontFreeType::create(dir.file(name), 24, GlyphCollection::DYNAMIC, nullptr), nullptr) << name;
        EXPECT_TRUE(log.contains("cannot load font \"" + dir.file(name) + "\": ")) << name;
        // A failed load must also let go of the file's bytes, or they would stay in the shared
        // store with no font to release them.
        EXPECT_EQ(FontFreeType::getFontDataReferences(dir.file(name)), 0) << name;
    }
    LogCapture log;
    // The font file is good here, so the size alone causes the refusal.
    EXPECT_EQ(FontFreeType::create(sans(), 0, GlyphCollection::DYNAMIC, nullptr), nullptr);
    EXPECT_TRUE(log.contains("not above 0"));
}

TEST_F(FontFreeTypeTest, MonochromeBitmapFontsAreReadByTheirPixelMode)
{
    // The 6x13 PCF font has one 13-pixel strike of 1-bit glyphs.
    FontFreeType* f = font(fixture("fonts/6x13.pcf"), 13);
    ASSERT_NE(f, nullptr);
    long w = 0, h = 0;
    Rect rect;
    int advance = 0;
    const unsigned char* bitmap = f->getGlyphBitmap(u'A', w, h, rect, advance);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(advance, 6);
    // Without any pixels the loop below would pass without checking anything.
    ASSERT_GT(w * h, 0);
    int on = 0;
    for (long i = 0; i < w * h; ++i) {
        // Each 1-bit pixel has to be expanded to a whole byte, 0 or 255. Copying the packed rows
        // unchanged would give other values.
        ASSERT_TRUE(bitmap[i] == 0 || bitmap[i] == 255);
        on += bitmap[i] == 255;
    }
    EXPECT_GT(on, 10);
    // A whole label of it lays out and draws.
    Label* label = keep(Label::createWithTTF("Hello", fixture("fonts/6x13.pcf"), 13));
    ASSERT_NE(label, nullptr);
    // Five letters with an advance of 6 each make 30.
    EXPECT_EQ(label->getContentSize().width, 30);
    // Sizes the strike lacks are refused.
    LogCapture log;
    EXPECT_EQ(FontFreeType::create(fixture("fonts/6x13.pcf"), 40, GlyphCollection::DYNAMIC, nullptr), nullptr);
    EXPECT_TRUE(log.contains("no size"));
}

TEST_F(FontFreeTypeTest, FontBytesAreSharedAndTheLibraryOutlivesItsFonts)
{
    FontFreeType* a = FontFreeType::create(sans(), 20, GlyphCollection::DYNAMIC, nullptr);
    FontFreeType* b = FontFreeType::create(sans(), 30, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_TRUE(a && b);
    // The bytes are shared by path whatever the size, so sizes 20 and 30 count as two references
    // to one entry.
    EXPECT_EQ(FontFreeType::getFontDataReferences(sans()), 2);
    // The director's purge asks for the library to go while fonts live.
    FontFreeType::shutdownFreeType();
    // With two fonts alive the request must not take the library away, since b still renders
    // through it below.
    EXPECT_TRUE(FontFreeType::isFreeTypeInitialized());
    long w, h;
    Rect rect;
    int advance;
    EXPECT_NE(b->getGlyphBitmap(u'A', w, h, rect, advance), nullptr);
    a->release();
    EXPECT_EQ(FontFreeType::getFontDataReferences(sans()), 1);
    b->release();
    EXPECT_EQ(FontFreeType::getFontDataReferences(sans()), 0);
    // Releasing the last font carries out the shutdown asked for earlier.
    EXPECT_FALSE(FontFreeType::isFreeTypeInitialized());
    // A later font starts it again.
    FontFreeType* c = font(sans(), 20);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(FontFreeType::isFreeTypeInitialized());
}

TEST_F(FontFreeTypeTest, GlyphCollections)
{
    FontFreeType* f = font(sans(), 12);
    std::u16string ascii;
    f->setCurrentGlyphCollection(GlyphCollection::ASCII);
    // The set contains characters longer than one UTF-8 byte, so it is converted first to count
    // characters and not bytes.
    StringUtils::UTF8ToUTF16(f->getCurrentGlyphCollection(), ascii);
    ASSERT_EQ(ascii.size(), 189u);
    EXPECT_EQ(ascii.substr(0, 3), u"\"!#");
    EXPECT_EQ(ascii.back(), u' ');
    f->setCurrentGlyphCollection(GlyphCollection::NEHE);
    EXPECT_EQ(std::string(f->getCurrentGlyphCollection()).size(), 95u);
    f->setCurrentGlyphCollection(GlyphCollection::DYNAMIC);
    // A dynamic font has no fixed set, so callers must be ready for null here.
    EXPECT_EQ(f->getCurrentGlyphCollection(), nullptr);
    f->setCurrentGlyphCollection(GlyphCollection::CUSTOM, "xyz");
    EXPECT_STREQ(f->getCurrentGlyphCollection(), "xyz");
}

} // namespace
