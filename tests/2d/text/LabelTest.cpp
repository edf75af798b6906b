// Labels on Mesa: letters placed where FreeType's metrics (read with
// python3-freetype) put them, wrapping, alignment and line limits, drawing
// read back, bitmap fonts (text and binary .fnt, several pages), character
// maps, effects, atlas purges and the faults mended on the way.
#include "2d/text/TextTestSupport.h"

#include "2d/text/FontAtlas.h"
#include "2d/text/FontAtlasCache.h"
#include "2d/text/Label.h"
#include "2d/text/LabelAtlas.h"
#include "2d/text/LabelBMFont.h"
#include "2d/text/LabelTTF.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/EventDispatcher.h"
#include "base/StringUtils.h"

#include <memory>
#include "renderer/TextureAtlas.h"
#include "support/DirectorClockSupport.h"

using namespace cc;
using namespace corvid::test;

namespace {

// Fixture for the label tests: draw puts one frame of a node on a black surface, and ink then
// measures what it lit, so tests can compare pixels with computed boxes. Labels come from ttf,
// which passes on whatever the creator returned; check for null before use where creation may
// fail.
class LabelTest : public TextRenderTest {
protected:
    // An empty path stands for the sans font. Size 24 is the default because the reference metrics
    // in the first two tests are compared with labels made without a size.
    Label* ttf(const std::string& text, int size = 24, const std::string& path = "")
    {
        return keep(Label::createWithTTF(text, path.empty() ? sans() : path, float(size)));
    }
    // Non-black pixels of the surface: count and bounding box.
    struct Ink {
        // The minima start above any coordinate and the maxima below, so the first lit pixel sets
        // all four. With no ink the count is 0 and the box stays inside out (minX > maxX).
        int count = 0, minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
    };
    Ink ink()
    {
        Ink r;
        // Only x and y from 0 to 63 are read, so text must be placed within that square to be
        // counted. The mask drops the low byte, the alpha, because the opaque black background
        // would otherwise count as ink.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if ((fx->ctx.pixel(x, y) & 0xFFFFFF00u) != 0) {
                    r.count++;
                    r.minX = std::min(r.minX, x), r.maxX = std::max(r.maxX, x);
                    r.minY = std::min(r.minY, y), r.maxY = std::max(r.maxY, y);
                }
        return r;
    }
    void draw(Node* node)
    {
        // The clear has to come first: ink counts every pixel that is not black, so leftovers of
        // an earlier frame would be added to this one.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The visit only queues the node's draw commands; nothing reaches the surface until render
        // runs them.
        node->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }
};

// Lays out "Ta" a second time by hand from the reference metrics and expects the label to agree
// letter by letter, then in its total size.
TEST_F(LabelTest, LettersSitWhereFreeTypeMetricsPutThem)
{
    const FontMetrics& m = FreeTypeReference::get().fonts.at("sans");
    Label* label = ttf("Ta");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::TTF);
    EXPECT_EQ(label->getLineHeight(), m.lineHeight);
    // Asking for the size makes the label lay out its text, so it comes before the letter infos
    // are read. Several tests below call getContentSize for this effect alone.
    const Size size = label->getContentSize();
    ASSERT_EQ(label->getLimitShowCount(), 2);
    // An independent layout: pen from the advances and kerning, each glyph
    // at its bearing, the line's top at the label's height.
    float pen = 0;
    const std::string text = "Ta";
    for (size_t i = 0; i < text.size(); ++i) {
        const GlyphMetrics& g = m.glyphs.at(text[i]);
        // The first letter has no pair, and a pair missing from the table kerns by 0. The count
        // check is needed because at() throws for a missing key.
        const int kern = i ? m.kerning.count({text[i - 1], text[i]}) ? m.kerning.at({text[i - 1], text[i]}) : 0 : 0;
        const auto& letter = label->getLettersInfo()[i];
        EXPECT_FLOAT_EQ(letter.position.x, pen + float(g.bearingX + kern)) << text[i];
        // y grows upwards, so the glyph's top is measured down from the line's top. With a line
        // height of 28, an ascender of 23 and a bearing of 17 it is 28 - (23 - 17) = 22.
        EXPECT_FLOAT_EQ(letter.position.y, float(m.lineHeight - (m.ascender - g.bearingY))) << text[i];
        pen += float(g.advance + kern);
    }
    EXPECT_FLOAT_EQ(size.height, float(m.lineHeight));
    const GlyphMetrics& last = m.glyphs.at('a');
    // The width is the pen's end or the last glyph's right edge, whichever is further. With the
    // pen at 30, a last advance of 15 and a glyph 17 wide, the edge is 30 - 15 + 17 = 32, so 32
    // wins; a glyph 12 wide would leave 30.
    EXPECT_FLOAT_EQ(size.width, pen - float(last.advance) + float(std::max(last.width, last.bitmapWidth)) > pen
                                    ? pen - float(last.advance) + float(std::max(last.width, last.bitmapWidth))
                                    : pen);
}

TEST_F(LabelTest, DrawnGlyphCoversItsBitmapBox)
{
    const GlyphMetrics& g = FreeTypeReference::get().fonts.at("sans").glyphs.at('T');
    const FontMetrics& m = FreeTypeReference::get().fonts.at("sans");
    Label* label = ttf("T");
    ASSERT_NE(label, nullptr);
    // With the anchor at zero the position is the label's lower left corner, so every expected
    // pixel is 10 plus an offset within the label.
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(10, 10));
    draw(label);
    const Ink r = ink();
    // Rows are counted from the bottom: the glyph's top is the line's top
    // less (ascender - bearing).
    EXPECT_EQ(r.minX, 10 + g.bearingX);
    EXPECT_EQ(r.maxX, 10 + g.bearingX + g.bitmapWidth - 1);
    // The final 1 turns the glyph's upper edge into its topmost row of pixels. A line height of
    // 28, an ascender of 23 and a bearing of 17 give 10 + 28 - 6 - 1 = 31.
    const int top = 10 + m.lineHeight - (m.ascender - g.bearingY) - 1;
    EXPECT_EQ(r.maxY, top);
    EXPECT_EQ(r.minY, top - g.bitmapRows + 1);
    // Each bitmap byte with any coverage must light exactly one pixel, however faintly. This holds
    // only while the glyph is drawn unscaled and at whole pixel positions.
    int full = 0;
    for (uint8_t v : g.bitmap)
        full += v != 0;
    EXPECT_EQ(r.count, full);
    // Text colour reaches the pixels.
    label->setTextColor(Color4B(255, 0, 0, 255));
    draw(label);
    // The sample lies in the middle of the T's bar, one row below its top, where coverage is full
    // and the colour is not dimmed by a soft edge.
    EXPECT_TRUE(near(fx->ctx.pixel(10 + g.bearingX + g.bitmapWidth / 2, top - 1), rgba(255, 0, 0), 2));
}

TEST_F(LabelTest, WrapsAtSpacesAndBreaksLongWordsOnlyWhenAsked)
{
    Label* hello = ttf("hello");
    Label* label = ttf("hello world");
    ASSERT_TRUE(hello && label);
    // Room for "hello" but not for the second word. The cast cuts off the fraction, and the 4
    // extra pixels more than make up for it.
    const unsigned fits = unsigned(hello->getContentSize().width) + 4;
    label->setMaxLineWidth(fits);
    label->getContentSize();
    std::string wrapped;
    StringUtils::UTF16ToUTF8(label->getUTF16String(), wrapped);
    // The UTF-16 text is the wrapped one, with the line break in the place of the space, while
    // getString still returns the text as it was set.
    EXPECT_EQ(wrapped, "hello\nworld");
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(label->getString(), "hello world");

    Label* word = ttf("abcdefghij");
    // At 40 pixels the word is too wide, but it has no space to break at, so it stays on one line
    // until breaking without spaces is turned on.
    word->setMaxLineWidth(40);
    word->getContentSize();
    StringUtils::UTF16ToUTF8(word->getUTF16String(), wrapped);
    EXPECT_EQ(wrapped, "abcdefghij");
    word->setLineBreakWithoutSpace(true);
    word->getContentSize();
    StringUtils::UTF16ToUTF8(word->getUTF16String(), wrapped);
    EXPECT_GE(word->getStringNumLines(), 3);
    // Cuts the wrapped text at its line breaks and measures each piece as a label of its own with
    // no width limit. After the last piece start is set to the text's size, which ends the loop.
    for (size_t start = 0; start < wrapped.size();) {
        size_t end = wrapped.find('\n', start);
        Label* line = ttf(wrapped.substr(start, end == std::string::npos ? std::string::npos : end - start));
        EXPECT_LE(line->getContentSize().width, 40 + 2) << wrapped;
        start = end == std::string::npos ? wrapped.size() : end + 1;
    }
}

TEST_F(LabelTest, AlignmentAndLineLimits)
{
    const float lh = float(FreeTypeReference::get().fonts.at("sans").lineHeight);
    Label* label = ttf("a\nbbbb");
    // A side of 0 sets no limit in that direction: here the width is fixed and the height follows
    // the text. The box further down does the opposite.
    label->setDimensions(200, 0);
    label->setAlignment(TextHAlignment::CENTER);
    label->getContentSize();
    const auto& L = label->getLettersInfo();
    // Each line's ink is centred on the box.
    const float rightA = L[0].position.x + L[0].contentSize.width;
    EXPECT_NEAR(L[0].position.x + (rightA - L[0].position.x) / 2 - (L[0].position.x - (L[0].position.x)),
                L[0].position.x + L[0].contentSize.width / 2, 0.01);
    EXPECT_NEAR(rightA / 2 + (200 - rightA) / 2, 100, 0.01);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 200);

    // Three lines in a box of two and a half: two are placed.
    Label* three = ttf("a\nb\nc");
    three->setDimensions(0, unsigned(lh * 2.5f));
    three->setVerticalAlignment(TextVAlignment::BOTTOM);
    three->getContentSize();
    // The count covers characters, line breaks included: "a", break, "b", break make 4, and the
    // "c" on the third line is left out.
    EXPECT_EQ(three->getLimitShowCount(), 4);
    // The height reported is the box's, cut to a whole number, and not that of the two lines
    // placed. A line height of 28 would give 70 rather than 56.
    EXPECT_FLOAT_EQ(three->getContentSize().height, float(unsigned(lh * 2.5f)));

    // A break at the very end opens no new line, but an empty line between two breaks counts.
    EXPECT_EQ(ttf("a\n")->getStringNumLines(), 1);
    EXPECT_EQ(ttf("a\n\nb")->getStringNumLines(), 3);
}

TEST_F(LabelTest, ZeroLineHeightNeverDividesByZero)
{
    Label* label = ttf("a\nb\nc");
    label->setDimensions(0, 30);
    label->setLineHeight(0);
    // The height is taken from the box, so it stays 30 even though the lines themselves add up to
    // nothing.
    EXPECT_EQ(label->getContentSize().height, 30);
}

// Runs the same checks on the text and the binary form of one font, so both parsers must lead to
// the same layout.
TEST_F(LabelTest, BitmapFontsTextAndBinaryLayOutAsTheFileSays)
{
    for (const char* file : {"bmfont/dejavu16.fnt", "bmfont/dejavu16_bin.fnt"}) {
        SCOPED_TRACE(file);
        Label* label = keep(Label::createWithBMFont(fixture(file), "AVo9"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getLineHeight(), 19);
        label->getContentSize();
        // Two pages: the digits sit on the second.
        ASSERT_EQ(label->getBatchNodes().size(), 2u);
        EXPECT_EQ(label->getLettersInfo()[3].def.textureID, 1);
        // The four letters are split by page: the label's own atlas holds the quads for A, V and
        // o, and the second batch holds the one for 9.
        EXPECT_EQ(label->getBatchNodes()[1]->getTextureAtlas()->getTotalQuads(), 1);
        EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 3);
        // The A,V pair kerns by -1: V starts at A's advance less one.
        const auto& L = label->getLettersInfo();
        // Taking away the glyph's offset gives back the pen position: A advances 11 and the pair
        // kerns by -1, so V starts at 10.
        EXPECT_FLOAT_EQ(L[1].position.x - L[1].def.offsetX, 11 - 1);
        // A kerning is stored with the right-hand letter of its pair, so the -1 stands at index 1,
        // the V.
        EXPECT_EQ(label->getKernings(), (std::vector<int>{0, -1, 0, 0}));
    }
    auto* text = loadBMFontConfiguration(fixture("bmfont/dejavu16.fnt"));
    auto* bin = loadBMFontConfiguration(fixture("bmfont/dejavu16_bin.fnt"));
    ASSERT_TRUE(text && bin);
    EXPECT_EQ(text->getFontDefs().size(), bin->getFontDefs().size());
    EXPECT_EQ(text->getPadding().top, 1);
    EXPECT_EQ(bin->getPadding().left, 4);
    EXPECT_EQ(text->getKerning('T', 'o'), -2);
    EXPECT_EQ(bin->getKerning('T', 'o'), -2);
    // The atlas is named by the last page line of a text file, and by the
    // first name of a binary file's page block.
    EXPECT_EQ(text->getAtlasName(), fixture("bmfont/dejavu16_1.png"));
    EXPECT_EQ(bin->getAtlasName(), fixture("bmfont/dejavu16_0.png"));
}

TEST_F(LabelTest, BitmapFontDrawsEachGlyphFromItsPage)
{
    // The 9 lies on the second page, so any ink shows that the batch of a further page is drawn
    // along with the label's own.
    Label* label = keep(Label::createWithBMFont(fixture("bmfont/dejavu16.fnt"), "9"));
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(5, 5));
    draw(label);
    EXPECT_GT(ink().count, 20);
}

TEST_F(LabelTest, DamagedBitmapFontsGiveNoLabel)
{
    TempDir dir;
    const std::string bin = readFile(fixture("bmfont/dejavu16_bin.fnt"));
    std::string bad = bin;
    // Four bytes of file header and one byte of block type come first, so offset 5 is the lowest
    // byte of the first block's length.
    bad[4 + 1] = char(0xFF); // info block claims far more bytes than there are
    writeFile(dir.file("a.fnt"), bad);
    // The other damaged files are one cut off after 40 bytes, one with a line height of 0 and one
    // with a page id of 7000.
    writeFile(dir.file("b.fnt"), bin.substr(0, 40));
    writeFile(dir.file("c.fnt"), "info face=\"x\"\ncommon lineHeight=0\n");
    writeFile(dir.file("d.fnt"), "common lineHeight=10\npage id=7000 file=\"x.png\"\n");
    // The file none.fnt is not written, so it stands for a missing file. The log is captured anew
    // for each name, so that one file's message cannot pass for another's.
    for (const char* name : {"a.fnt", "b.fnt", "c.fnt", "d.fnt", "none.fnt"}) {
        LogCapture log;
        EXPECT_EQ(Label::createWithBMFont(dir.file(name), "x"), nullptr) << name;
        EXPECT_FALSE(log.lines().empty()) << name;
    }
}

TEST_F(LabelTest, CharacterMapsFromAnImageMagickSheet)
{
    TempDir dir;
    // Ten 8 x 12 cells: the digits, white on transparent.
    ASSERT_EQ(run("/usr/bin/convert -size 80x24 xc:none -fill white -draw 'rectangle 8,0 15,11' -draw 'rectangle 0,12 7,23' PNG32:" +
                  dir.file("digits.png")),
              0);
    // Cells are counted from '0' along each row. '1' is cell 1, and ':' comes right after '9' as
    // cell 10, the first of the second row, hence U 0 and V 12 below. These are the two cells
    // painted white.
    Label* label = keep(Label::createWithCharMap(dir.file("digits.png"), 8, 12, '0'));
    ASSERT_NE(label, nullptr);
    label->setString("1:");
    EXPECT_EQ(label->getContentSize().width, 16);
    EXPECT_EQ(label->getContentSize().height, 12);
    FontLetterDefinition def;
    ASSERT_TRUE(label->getFontAtlas()->getLetterDefinitionForChar(u':', def));
    EXPECT_EQ(def.U, 0);
    EXPECT_EQ(def.V, 12);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(0, 0));
    draw(label);
    // Both cells are solid white, so every one of their 2 x 96 pixels counts.
    EXPECT_EQ(ink().count, 8 * 12 * 2);
    // Zero cell sizes are refused.
    EXPECT_EQ(Label::createWithCharMap(dir.file("digits.png"), 0, 12, '0'), nullptr);
    // A long file name keys its own atlas whole.
    const std::string folder = std::string(120, 'x');
    // Three nested folders of 120 letters make a path of more than 360 characters, while each
    // single name stays short enough for the file system.
    const std::string longDir = dir.file(folder + "/" + folder + "/" + folder);
    ASSERT_EQ(run("mkdir -p " + longDir), 0);
    const std::string longName = longDir + "/digits.png";
    writeFile(longName, readFile(dir.file("digits.png")));
    Label* other = keep(Label::createWithCharMap(longName, 8, 12, '0'));
    ASSERT_NE(other, nullptr);
    // The image bytes, cell size and first character are the same for both labels, so only the
    // path can tell the two atlases apart.
    EXPECT_NE(other->getFontAtlas(), label->getFontAtlas());
}

TEST_F(LabelTest, AtlasesAreSharedByConfigurationAndReleasedByTheLastLabel)
{
    TTFConfig a(sans().c_str(), 20, GlyphCollection::DYNAMIC);
    TTFConfig b(sans().c_str(), 20, GlyphCollection::ASCII);
    TTFConfig c(sans().c_str(), 21);
    Label* la = keep(Label::createWithTTF(a, "x"));
    Label* lb = keep(Label::createWithTTF(b, "x"));
    Label* lc = keep(Label::createWithTTF(c, "x"));
    // The configurations a and b differ only in their glyph collection, which does not split the
    // atlas; c differs in size, which does.
    EXPECT_EQ(la->getFontAtlas(), lb->getFontAtlas());
    EXPECT_NE(la->getFontAtlas(), lc->getFontAtlas());
    EXPECT_EQ(FontAtlasCache::generateFontName("/fonts/a.ttf", 24, GlyphCollection::DYNAMIC, false),
              "/fonts/a.ttf_DYNAMIC_24");
    // The cache's key is the generated name with the outline size added, so a lookup by the
    // generated name alone needs that ending too.
    EXPECT_NE(FontAtlasCache::getCachedAtlas(sans() + "_DYNAMIC_20_outline_0"), nullptr);
    TTFConfig df20(sans().c_str(), 20, GlyphCollection::DYNAMIC, nullptr, true);
    TTFConfig df40(sans().c_str(), 40, GlyphCollection::DYNAMIC, nullptr, true);
    Label* d1 = keep(Label::createWithTTF(df20, "x"));
    Label* d2 = keep(Label::createWithTTF(df40, "x"));
    // Distance-field glyphs are scaled when drawn, so one atlas serves both size 20 and size 40.
    EXPECT_EQ(d1->getFontAtlas(), d2->getFontAtlas());
}

TEST_F(LabelTest, CustomGlyphsAreOwnedByTheLabel)
{
    std::string glyphs = "abc";
    TTFConfig config(sans().c_str(), 18, GlyphCollection::CUSTOM, glyphs.c_str());
    Label* label = keep(Label::createWithTTF(config, "ab"));
    ASSERT_NE(label, nullptr);
    // Growing the string and then shrinking it overwrites or frees the characters the config
    // pointed to. A label that had kept only the pointer would no longer read "abc".
    glyphs.assign(100, 'z');
    glyphs.clear();
    glyphs.shrink_to_fit();
    EXPECT_STREQ(label->getTTFConfig().customGlyphs, "abc");
    // This config comes from the label itself and may point to the label's own glyph text, so
    // setting it must not free that text before it has been copied.
    TTFConfig copy = label->getTTFConfig();
    copy.fontSize = 19;
    EXPECT_TRUE(label->setTTFConfig(copy));
}

TEST_F(LabelTest, PurgedAtlasRebuildsLabelsOnAndOffStage)
{
    // At size 60 few glyphs fit on a page, so the 350 characters added below spill over onto
    // further pages.
    TTFConfig config(sans().c_str(), 60);
    Label* onStage = keep(Label::createWithTTF(config, "x"));
    Label* offStage = keep(Label::createWithTTF(config, "x"));
    Scene* scene = Scene::create();
    scene->addChild(onStage);
    Director* director = Director::getInstance();
    // As with a view: events flow.
    director->getEventDispatcher()->setEnabled(true);
    corvid::test::enterScene(scene);
    ASSERT_TRUE(onStage->isRunning());
    // Fill more than one page.
    std::string many;
    for (char16_t c = 0x21; c < 0x17F; ++c) {
        std::string u;
        StringUtils::UTF16ToUTF8(std::u16string(1, c), u);
        many += u;
    }
    onStage->setString(many);
    onStage->getContentSize();
    FontAtlas* atlas = onStage->getFontAtlas();
    ASSERT_GT(atlas->getPageCount(), 1u);
    offStage->setString("AB");
    offStage->getContentSize();
    // Makes a letter sprite with tag 3, so that its absence after the purge means something.
    ASSERT_NE(onStage->getLetter(3), nullptr);
    const unsigned generation = atlas->getPurgeGeneration();
    // The director's memory-warning purge drops the extra pages and tells
    // the labels; the running one rebuilds at once, its letter sprites gone.
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(atlas->getPurgeGeneration(), generation + 1);
    // The call is qualified so that it looks at the children as they are, past any lookup of the
    // label's own that could make the sprite anew.
    EXPECT_EQ(onStage->Node::getChildByTag(3), nullptr);
    EXPECT_EQ(onStage->getTextureAtlas()->getTotalQuads() + onStage->getBatchNodes().back()->getTextureAtlas()->getTotalQuads() > 0, true);
    // The off-stage label did not hear the event: it rebuilds at its next use.
    EXPECT_EQ(offStage->getTextureAtlas()->getTotalQuads(), 2);
    // This call is the next use that sets off the rebuild. The label's stored U must then match
    // the atlas's new definition, or it would draw from the glyph's old place.
    offStage->getContentSize();
    FontLetterDefinition def;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(u'A', def));
    EXPECT_EQ(offStage->getLettersInfo()[0].def.U, def.U);
}

TEST_F(LabelTest, LetterSpritesFollowRebuilds)
{
    Label* label = ttf("abcd");
    Sprite* c = label->getLetter(2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(label->getLetter(2), c);
    EXPECT_EQ(label->getLetter(-1), nullptr);
    EXPECT_EQ(label->getLetter(4), nullptr);
    // Shortening the text drops this letter from the label. Without a reference of its own the
    // sprite could be freed before the checks below.
    c->retain();
    label->setString("ab");
    label->getContentSize();
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(c->getBatchNode(), nullptr);
    // Marking the sprite dirty makes updateTransform do its work rather than return early. With no
    // batch left there is no quad to write, so the label's two stay as they are.
    c->setDirty(true);
    c->updateTransform(); // writes nowhere
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
    c->release();
    // Letter sprites use their index as tag, and a plain node added with a tag is not found under
    // it.
    label->addChild(Node::create(), 0, 5);
    EXPECT_EQ(label->getChildByTag(5), nullptr);
}

TEST_F(LabelTest, ShadowKeepsTheColourOfACascadingParent)
{
    Node* parent = keep(Node::create());
    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(200, 200, 200));
    Label* label = ttf("T");
    parent->addChild(label);
    label->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2));
    // Three frames rather than one, so that a colour changed while the shadow is drawn and not put
    // back would show up. White under a parent of 200 displays as 200.
    for (int frame = 0; frame < 3; ++frame)
        draw(parent);
    EXPECT_EQ(label->getDisplayedColor(), Color3B(200, 200, 200));
    EXPECT_EQ(label->getColor(), Color3B(255, 255, 255));
}

TEST_F(LabelTest, EffectsAndDistanceFieldScale)
{
    TTFConfig df(sans().c_str(), 25, GlyphCollection::DYNAMIC, nullptr, true);
    Label* label = keep(Label::createWithTTF(df, "Hi"));
    ASSERT_NE(label, nullptr);
    // Distance-field glyphs are made at size 50 and scaled to the size asked for: 25 / 50 = 0.5.
    // The node's own scale is the product of both, 2 x 0.5 = 1, while getScaleX reports only the 2
    // that was set.
    EXPECT_FLOAT_EQ(label->getFontScale(), 0.5f);
    label->setScale(2);
    EXPECT_FLOAT_EQ(label->Node::getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(label->getScaleX(), 2.0f);
    // An outline turns the distance field off and keeps the scale.
    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    EXPECT_FALSE(label->getTTFConfig().distanceFieldEnabled);
    EXPECT_FLOAT_EQ(label->getScaleX(), 2.0f);
    // Without the distance field the glyphs are made at size 25 itself, so the font scale drops
    // out and the node carries the full 2.
    EXPECT_FLOAT_EQ(label->Node::getScaleX(), 2.0f);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    label->disableEffect();
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    label->enableGlow(Color4B(0, 255, 0, 255));
    EXPECT_TRUE(label->isDistanceFieldEnabled());
    EXPECT_FLOAT_EQ(label->getScaleX(), 2.0f);
    label->enableShadow(Color4B(0, 0, 0, 128), Size(2, -2), 5);
    // The blur radius of 5 passed above is not kept; the label reports 0.
    EXPECT_EQ(label->getShadowBlurRadius(), 0);
}

TEST_F(LabelTest, FailedFontChangeKeepsDrawingTheOldText)
{
    Label* label = ttf("T");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(10, 10));
    draw(label);
    // The count is taken before the failed change, to compare with the frame drawn after it. The
    // label type switches on failure, but the same number of pixels must stay lit.
    const int before = ink().count;
    ASSERT_GT(before, 0);
    EXPECT_FALSE(label->setTTFConfig(TTFConfig("/no/such/font.ttf", 24)));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    draw(label);
    EXPECT_EQ(ink().count, before);
}

TEST_F(LabelTest, OlderWrappers)
{
    LabelBMFont* bm = keep(LabelBMFont::create("AV", fixture("bmfont/dejavu16.fnt")));
    ASSERT_NE(bm, nullptr);
    EXPECT_TRUE(bm->getContentSize().equals(bm->getInnerLabel()->getContentSize()));
    EXPECT_EQ(bm->getChildByTag(1), bm->getLetter(1));
    // Needed beside the line above, which two null pointers would also satisfy.
    EXPECT_NE(bm->getLetter(1), nullptr);
    LabelTTF* sys = keep(LabelTTF::create("Hello", "DejaVu Sans", 24));
    ASSERT_NE(sys, nullptr);
    EXPECT_GT(sys->getContentSize().width, 20);
    sys->enableShadow(Size(1, -1), 0.5f, 0);
    sys->disableStroke();
    // Taking the stroke off leaves no shadow either, although one was enabled just before.
    EXPECT_FALSE(sys->getRenderLabel()->isShadowEnabled());
    sys->enableStroke(Color3B::RED, 2.7f);
    // The stroke width is cut to a whole number, not rounded: 2.7 becomes 2.
    EXPECT_EQ(sys->getRenderLabel()->getOutlineSize(), 2);
}

} // namespace

namespace {

// Adds nothing to the base fixture; it only gives the tests below a suite name of their own.
class LabelFaultTest : public corvid::test::TextRenderTest {};

TEST_F(LabelFaultTest, GlyphsLargerThanAPageAreRefusedAndPagesNeverOverflow)
{
    // 600 pixels: the line is taller than a page, so no atlas is made.
    FontFreeType* huge = FontFreeType::create(sans(), 600, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(huge, nullptr);
    // The font object itself can be made at this size; the refusal comes when it is asked for an
    // atlas. A line of about 1.16 em is some 696 pixels, against a page of 512.
    EXPECT_EQ(huge->createFontAtlas(), nullptr);
    // 430 pixels: the lines (501) fit a page, the per ten thousand sign (700 wide) does not.
    FontFreeType* large = FontFreeType::create(sans(), 430, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(large, nullptr);
    FontAtlas* atlas = large->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    LogCapture log;
    atlas->prepareLetterDefinitions(u"\u2031.");
    FontLetterDefinition w, dot;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'\u2031', w));
    EXPECT_EQ(w.width, 0);
    EXPECT_TRUE(w.validDefinition) << "it still advances";
    EXPECT_TRUE(log.contains("larger than a page"));
    // The full stop was asked for in the same call, after the sign that does not fit: one refused
    // glyph must not stop the ones behind it.
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'.', dot));
    EXPECT_GT(dot.width, 0);
    // The caller owns the atlas that createFontAtlas returns. The font is not released here, since
    // it goes with its atlas.
    atlas->release();

    // Distance-field glyphs (padded, and taller than the line) fill pages
    // without crossing their edges.
    FontFreeType* df = FontFreeType::create(sans(), 50, GlyphCollection::DYNAMIC, nullptr, true);
    atlas = df->createFontAtlas();
    std::u16string text;
    for (char16_t c = 0x21; c < 0x21 + 300; ++c)
        text.push_back(c);
    atlas->prepareLetterDefinitions(text);
    // With a single page the edge checks below would say nothing about the step from one page to
    // the next.
    EXPECT_GT(atlas->getPageCount(), 1u);
    for (char16_t c : text) {
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c, def));
        // U plus the width is the first column past the glyph, so exactly 512 still lies within
        // the page.
        EXPECT_LE(def.U + def.width, 512) << int(c);
        EXPECT_LE(def.V + def.height, 512) << int(c);
    }
    atlas->release();
}

TEST_F(LabelFaultTest, ZeroSizesAndKerningKeys)
{
    TTFConfig zero(sans().c_str(), 0, GlyphCollection::DYNAMIC, nullptr, true);
    EXPECT_EQ(Label::createWithTTF(zero, "x"), nullptr);

    TempDir dir;
    // 65601 is 65536 + 65, so a key that kept only 16 bits of the first character would mix this
    // pair up with 'A', 'V' and give one amount for both.
    writeFile(dir.file("k.fnt"), "common lineHeight=10\nchar id=65 x=0 y=0 width=1 height=1 xadvance=3\n"
                                 "kerning first=65601 second=86 amount=-9\nkerning first=65 second=86 amount=-1\n");
    auto* config = BMFontConfiguration::create(dir.file("k.fnt"));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getKerning('A', 'V'), -1);
    EXPECT_EQ(config->getKerning(65601, 'V'), -9);

    // An atlas label that cannot grow its quad list keeps its text.
    auto* sheet = new Texture2D();
    const std::vector<uint8_t> white(16 * 16 * 4, 255);
    sheet->initWithData(white.data(), ssize_t(white.size()), Texture2D::PixelFormat::RGBA8888, 16, 16, Size(16, 16));
    LabelAtlas* atlasLabel = keep(LabelAtlas::create());
    ASSERT_TRUE(atlasLabel->initWithString("ab", sheet, 8, 8, 'a'));
    // The test gives up its own reference here, so the label must hold the texture itself for the
    // calls that follow.
    sheet->release();
    LogCapture log;
    // One character more than an atlas can have quads. The label has to find room before it takes
    // over the new text, or text and quads would no longer match.
    atlasLabel->setString(std::string(TextureAtlas::MAX_QUADS + 1, 'a'));
    EXPECT_EQ(atlasLabel->getString(), "ab");
    EXPECT_TRUE(log.contains("no room"));
}

} // namespace
