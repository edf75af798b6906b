// Font sizes at and past their limits: a TrueType size whose lines are taller
// than a page of the glyph atlas is refused before any glyph is rendered (and
// the font it made goes with it), and float sizes no int holds are judged as
// floats, never converted.
#include "2d/text/TextTestSupport.h"

#include "2d/text/FontAtlas.h"
#include "2d/text/FontAtlasCache.h"
#include "2d/text/FontFreeType.h"
#include "2d/text/Label.h"
#include "2d/text/LabelTTF.h"
#include "2d/text/TextFieldTTF.h"

#include <chrono>
#include <cmath>
#include <limits>

using namespace cc;
using namespace corvid::test;

namespace {

class FontSizeLimitsTest : public TextRenderTest {
protected:
    static int countLines(const LogCapture& log, const std::string& text)
    {
        int n = 0;
        for (const std::string& line : log.lines())
            n += line.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(FontSizeLimitsTest, TrueTypeSizeTallerThanAnAtlasPageIsRefusedBeforeRendering)
{
    const std::string path = sans();
    // DejaVu Sans lines are about 1.16 em: 400 fits a 512-pixel page, 600 does not.
    Label* fits = keep(Label::createWithTTF("Wg", path, 400));
    ASSERT_NE(fits, nullptr);
    EXPECT_GT(fits->getContentSize().height, 400);
    EXPECT_LE(fits->getFontAtlas()->getCommonLineHeight(), float(FontAtlas::CacheTextureHeight));

    for (float size : {600.0f, 30000.0f, 2147483520.0f}) {
        SCOPED_TRACE(size);
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Label::createWithTTF("W", path, size), nullptr);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Rendering a whole glyph at 30 000 pixels took seconds; refusing takes none.
        EXPECT_LT(seconds, 0.5);
        // One line: the atlas's refusal, or FreeType's for a size it cannot scale to.
        EXPECT_EQ(log.lines().size(), 1u);
        if (size < 1e5f) {
            EXPECT_EQ(countLines(log, "more than a font atlas page"), 1);
        }
    }
    // A label that had a font falls back to the system font, holding no atlas.
    Label* label = keep(Label::createWithTTF("W", path, 24));
    ASSERT_NE(label, nullptr);
    TTFConfig huge(path.c_str(), 5000);
    EXPECT_FALSE(label->setTTFConfig(huge));
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    const std::string key = FontAtlasCache::generateFontName(path, 5000, GlyphCollection::DYNAMIC, false);
    EXPECT_EQ(FontAtlasCache::getCachedAtlas(key + "_outline_0"), nullptr);
}

TEST_F(FontSizeLimitsTest, RefusedAtlasReleasesItsFont)
{
    TempDir dir;
    // A copy of its own: no other test's font holds the shared bytes.
    const std::string path = dir.file("refused.ttf");
    writeFile(path, readFile(sans()));
    EXPECT_EQ(FontFreeType::getFontDataReferences(path), 0);
    Label* label = keep(Label::createWithTTF("x", path, 24));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(FontFreeType::getFontDataReferences(path), 1);
    // Two refused sizes, the second through the cache directly.
    EXPECT_EQ(Label::createWithTTF("x", path, 3000), nullptr);
    TTFConfig config(path.c_str(), 4000);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(config), nullptr);
    // Only the size-24 font still holds the file.
    EXPECT_EQ(FontFreeType::getFontDataReferences(path), 1);
}

TEST_F(FontSizeLimitsTest, SystemFontSizesNoIntHoldsAreRefusedNotConverted)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float size : {1e30f, inf, -inf, std::nanf(""), 2147483648.0f, -3e9f}) {
        SCOPED_TRACE(size);
        LogCapture log;
        Label* label = keep(Label::createWithSystemFont("Hi", "DejaVu Sans", 12));
        ASSERT_NE(label, nullptr);
        EXPECT_GT(label->getContentSize().width, 0);
        label->setSystemFontSize(size);
        // The stored size is the one given.
        EXPECT_EQ(std::isnan(size) ? 1 : 0, std::isnan(label->getSystemFontSize()) ? 1 : 0);
        const Size shown = label->getContentSize();
        EXPECT_EQ(shown.width, 0);
        EXPECT_EQ(countLines(log, "out of range"), 1);
        EXPECT_EQ(countLines(log, "-2147483648"), 0);
        // A usable size again draws again.
        label->setSystemFontSize(14);
        EXPECT_GT(label->getContentSize().width, 0);
    }
    // The TrueType creator judges its float size the same way.
    for (float size : {1e30f, std::nanf(""), 2147483648.0f}) {
        LogCapture log;
        EXPECT_EQ(Label::createWithTTF("x", sans(), size), nullptr) << size;
        EXPECT_EQ(countLines(log, "out of range"), 1) << size;
    }
    // Dimensions too: negative, NaN and huge sides give 0 or the largest side.
    Label* boxed = keep(Label::createWithSystemFont("x", "DejaVu Sans", 12, Size(-5, std::nanf(""))));
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->getWidth(), 0u);
    EXPECT_EQ(boxed->getHeight(), 0u);
    Label* wide = keep(Label::createWithTTF("x", sans(), 12, Size(1e30f, 20)));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->getWidth(), std::numeric_limits<unsigned>::max());
    // The older wrappers and the text field judge their sides the same way.
    const float nan = std::nanf("");
    struct Side {
        float width, height;
        unsigned wantWidth, wantHeight;
    };
    const Side sides[] = {{-5, nan, 0, 0}, {1e30f, -1, std::numeric_limits<unsigned>::max(), 0}, {30.7f, 4, 30, 4}};
    for (const Side& side : sides) {
        SCOPED_TRACE(side.width);
        LabelTTF* older = keep(LabelTTF::create("x", "DejaVu Sans", 12, Size(side.width, side.height)));
        ASSERT_NE(older, nullptr);
        EXPECT_EQ(older->getRenderLabel()->getWidth(), side.wantWidth);
        EXPECT_EQ(older->getRenderLabel()->getHeight(), side.wantHeight);
        older->setDimensions(Size(side.height, side.width));
        EXPECT_EQ(older->getRenderLabel()->getWidth(), side.wantHeight);
        EXPECT_EQ(older->getRenderLabel()->getHeight(), side.wantWidth);
        TextFieldTTF* field = keep(TextFieldTTF::textFieldWithPlaceHolder("type", Size(side.width, side.height),
                                                                          TextHAlignment::LEFT, "DejaVu Sans", 12));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getWidth(), side.wantWidth);
        EXPECT_EQ(field->getHeight(), side.wantHeight);
    }
}

} // namespace
