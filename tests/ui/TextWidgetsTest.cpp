// The text widgets on a running scene, drawn headless and read back: a
// character-map text against ImageMagick's cut cells, label sides from
// sizes, the press scale, fonts and effects of Text, the bitmap-font text
// that waits for its font, and cloning.

#include "ControlStage.h"

#include "2d/text/Label.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/UIText.h"

#include <cmath>
#include <limits>

using cc::Label;
using cc::Size;
using cc::Vec2;
using cc::ui::Text;
using cc::ui::TextAtlas;
using cc::ui::TextBMFont;

namespace {

int textWidgetsFixture(const std::string& args)
{
    return corvid::test::run("/usr/bin/python3 " + corvid::test::fixture("ui/text_widgets.py") + " " + args);
}

class TextWidgetsStageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        inputs = new corvid::test::TempDir();
        ASSERT_EQ(textWidgetsFixture("charmap " + inputs->file("charmap.png")), 0);
    }
    static void TearDownTestSuite()
    {
        delete inputs;
        inputs = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(stage.open()); }
    void TearDown() override { stage.close(); }

    // ImageMagick's cells of the character map, joined and placed with their
    // top-left corner at (x, y) (y down) on the black stage.
    static std::string cellsOnStage(const std::string& cells, int x, int y)
    {
        corvid::test::TempDir out;
        EXPECT_EQ(textWidgetsFixture("cells " + out.file("e.rgba") + " " + inputs->file("charmap.png") + " 12 16 5 " +
                                     cells + " " + std::to_string(x) + " " + std::to_string(y) + " 512 256"),
                  0);
        return corvid::test::readFile(out.file("e.rgba"));
    }

    inline static corvid::test::TempDir* inputs = nullptr;
    corvid::test::ControlStage stage;
};

// Each character draws its cell of the map (ten 12 x 16 cells, five to a
// row): the frame equals ImageMagick's -crop of those cells joined with
// +append. An empty start string starts the map at character code 0.
TEST_F(TextWidgetsStageTest, TextAtlasDrawsTheCellsOfItsCharacterMap)
{
    struct Case {
        const char* name;
        std::string text;
        std::string start;
        const char* cells;
    };
    const Case cases[] = {
        {"digits from '0'", "3907", "0", "3,9,0,7"},
        {"both rows, repeats", "55104", "0", "5,5,1,0,4"},
        {"from 'a'", "jfa", "abc", "9,5,0"},
        {"empty start: code 0", std::string("\x01\x06\x08", 3), "", "1,6,8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextAtlas* text = TextAtlas::create(c.text, inputs->file("charmap.png"), 12, 16, c.start);
        ASSERT_NE(text, nullptr);
        const float width = 12.0f * float(c.text.size());
        EXPECT_TRUE(text->getContentSize().equals(Size(width, 16)));
        text->setPosition(Vec2(200, 100)); // centred: top-left corner at (200 - width / 2, 148) from the top
        stage.scene->addChild(text);
        EXPECT_TRUE(corvid::test::sameStagePicture(stage.picture(), cellsOnStage(c.cells, 200 - int(width) / 2, 148)));
        text->removeFromParent();
    }

    // A new string resizes the widget and redraws.
    TextAtlas* text = TextAtlas::create("0", inputs->file("charmap.png"), 12, 16, "0");
    text->setPosition(Vec2(200, 100));
    stage.scene->addChild(text);
    stage.frame();
    text->setString("42");
    EXPECT_EQ(text->getString(), "42");
    EXPECT_EQ(text->getStringLength(), 2);
    EXPECT_TRUE(corvid::test::sameStagePicture(stage.picture(), cellsOnStage("4,2", 188, 148)));
}

// Label sides made from float sizes (the text area, and the content size
// when fitting) clamp at 0: negative and NaN sides give 0, not a huge
// unsigned width.
TEST_F(TextWidgetsStageTest, LabelSidesFromSizesClampAtZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Size given;
        Size want;
    };
    const Case cases[] = {
        {Size(30.9f, 12.2f), Size(30, 12)},
        {Size(-5, 20), Size(0, 20)},
        {Size(40, -0.5f), Size(40, 0)},
        {Size(nan, -1e9f), Size(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.given.width << " x " << c.given.height);
        Text* text = Text::create("Hello", "Sans", 20);
        text->setTextAreaSize(c.given);
        EXPECT_TRUE(text->getTextAreaSize().equals(c.want)) << text->getTextAreaSize().width;

        // Fitting into a custom size gives the label the same sides.
        Text* fitted = Text::create("Hello", "Sans", 20);
        fitted->ignoreContentAdaptWithSize(false);
        fitted->setContentSize(c.given);
        stage.scene->addChild(fitted);
        stage.frame();
        EXPECT_TRUE(fitted->getLabelRenderer()->getDimensions().equals(c.want))
            << fitted->getLabelRenderer()->getDimensions().width;
        fitted->removeFromParent();
    }
}

// Text takes its label's size while it ignores its custom size; with a
// custom size the label is scaled to fill it. With touch scale change on,
// pressing grows the label by 0.5 and releasing restores it.
TEST_F(TextWidgetsStageTest, TextFollowsItsLabelAndGrowsWhilePressed)
{
    Text* text = Text::create("Press", "Sans", 24);
    ASSERT_NE(text, nullptr);
    Label* label = text->getLabelRenderer();
    EXPECT_TRUE(text->getContentSize().equals(label->getContentSize()));
    EXPECT_EQ(text->getDescription(), "Label");
    EXPECT_EQ(text->getStringLength(), 5);
    text->setTouchEnabled(true);
    text->setTouchScaleChangeEnabled(true);
    text->setPosition(Vec2(200, 128));
    stage.scene->addChild(text);
    stage.frame();
    EXPECT_EQ(label->getPosition(), Vec2(text->getContentSize().width / 2, text->getContentSize().height / 2));

    stage.down(200, 128);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 1.5f);
    stage.up(200, 128);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);

    // Off: pressing leaves the label's scale alone.
    text->setTouchScaleChangeEnabled(false);
    stage.down(200, 128);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
    stage.up(200, 128);

    // A custom size: the label is scaled to fill it, and that scale is the
    // one pressing grows from.
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(200, 100));
    stage.frame();
    const float sx = 200.0f / label->getContentSize().width;
    EXPECT_FLOAT_EQ(label->getScaleX(), sx);
    EXPECT_EQ(label->getPosition(), Vec2(100, 50));
    text->setTouchScaleChangeEnabled(true);
    stage.down(200, 128);
    EXPECT_FLOAT_EQ(label->getScaleX(), sx + 0.5f);
    stage.up(200, 128);
    EXPECT_FLOAT_EQ(label->getScaleX(), sx);
}

// A font name that is a file makes a TrueType label at the stored size;
// any other name is a system font. Glow needs TrueType.
TEST_F(TextWidgetsStageTest, TextFontsAndEffects)
{
    const std::string ttf = corvid::test::fixture("fonts/DejaVuSans.ttf");
    Text* text = Text::create("Font", "Sans", 18);
    Label* label = text->getLabelRenderer();
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_EQ(label->getSystemFontName(), "Sans");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 18.0f);
    // A size no int holds keeps the default size.
    for (float unusable : {NAN, INFINITY, 1e30f, -1e30f}) {
        Text* odd = Text::create("Font", "Sans", unusable);
        ASSERT_NE(odd, nullptr);
        EXPECT_EQ(odd->getFontSize(), 10) << unusable;
    }
    text->enableGlow(cc::Color4B::RED);
    EXPECT_EQ(label->getLabelEffectType(), cc::LabelEffect::NORMAL);

    text->setFontName(ttf);
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    EXPECT_EQ(text->getFontName(), ttf);
    EXPECT_EQ(label->getTTFConfig().fontFilePath, ttf);
    EXPECT_EQ(label->getTTFConfig().fontSize, 18);
    EXPECT_TRUE(text->getContentSize().equals(label->getContentSize()));
    text->setFontSize(26);
    EXPECT_EQ(label->getTTFConfig().fontSize, 26);
    EXPECT_EQ(text->getFontSize(), 26);
    text->enableGlow(cc::Color4B::RED);
    EXPECT_EQ(label->getLabelEffectType(), cc::LabelEffect::GLOW);
    text->disableEffect();
    EXPECT_EQ(label->getLabelEffectType(), cc::LabelEffect::NORMAL);

    text->setFontName("Serif");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_EQ(label->getSystemFontName(), "Serif");

    text->setTextHorizontalAlignment(cc::TextHAlignment::RIGHT);
    text->setTextVerticalAlignment(cc::TextVAlignment::BOTTOM);
    EXPECT_EQ(text->getTextHorizontalAlignment(), cc::TextHAlignment::RIGHT);
    EXPECT_EQ(text->getTextVerticalAlignment(), cc::TextVAlignment::BOTTOM);
    text->setTextColor(cc::Color4B(1, 2, 3, 4));
    EXPECT_EQ(text->getTextColor(), cc::Color4B(1, 2, 3, 4));
}

// A bitmap-font text given before its font reports the text but draws
// nothing and has no size; the font shows it. An empty font name changes
// nothing.
TEST_F(TextWidgetsStageTest, TextBMFontWaitsForItsFont)
{
    TextBMFont* text = TextBMFont::create("Wait", "");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "Wait");
    EXPECT_EQ(text->getLabelRenderer()->getString(), "");
    EXPECT_TRUE(text->getContentSize().equals(Size::ZERO));
    text->setPosition(Vec2(200, 128));
    stage.scene->addChild(text);
    const std::string blank = stage.picture();
    for (size_t i = 0; i < blank.size(); i += 4)
        ASSERT_EQ(corvid::test::stagePixel(blank, int(i / 4 % 512), int(i / 4 / 512)), 0x000000ffu);

    text->setFntFile(corvid::test::fixture("bmfont/dejavu16.fnt"));
    EXPECT_EQ(text->getLabelRenderer()->getString(), "Wait");
    EXPECT_EQ(text->getStringLength(), 4);
    EXPECT_GT(text->getContentSize().width, 0);
    EXPECT_TRUE(text->getContentSize().equals(text->getLabelRenderer()->getContentSize()));
    EXPECT_FALSE(corvid::test::sameStagePicture(stage.picture(), blank));

    text->setFntFile("");
    EXPECT_EQ(text->getLabelRenderer()->getBMFontFilePath(), corvid::test::fixture("bmfont/dejavu16.fnt"));
    text->setString("On");
    EXPECT_EQ(text->getString(), "On");
    EXPECT_EQ(text->getLabelRenderer()->getString(), "On");
}

// Clones: Text takes the model's font, size, text, alignments, area and
// content size but not its colour; TextAtlas and TextBMFont their stored
// properties. Each describes itself by its class name, Text as "Label".
TEST_F(TextWidgetsStageTest, ClonesAndDescriptions)
{
    const std::string ttf = corvid::test::fixture("fonts/DejaVuSans.ttf");
    Text* model = Text::create("Model", ttf, 22);
    model->setTextHorizontalAlignment(cc::TextHAlignment::CENTER);
    model->setTextVerticalAlignment(cc::TextVAlignment::CENTER);
    model->ignoreContentAdaptWithSize(false);
    model->setTextAreaSize(Size(150, 40));
    model->setTextColor(cc::Color4B(10, 20, 30, 255));
    model->setTouchScaleChangeEnabled(true);
    auto* copy = dynamic_cast<Text*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "Model");
    EXPECT_EQ(copy->getFontName(), ttf);
    EXPECT_EQ(copy->getType(), Text::Type::TTF);
    EXPECT_EQ(copy->getFontSize(), 22);
    EXPECT_EQ(copy->getTextHorizontalAlignment(), cc::TextHAlignment::CENTER);
    EXPECT_EQ(copy->getTextVerticalAlignment(), cc::TextVAlignment::CENTER);
    EXPECT_TRUE(copy->getTextAreaSize().equals(Size(150, 40)));
    EXPECT_TRUE(copy->getContentSize().equals(model->getContentSize()));
    EXPECT_TRUE(copy->isTouchScaleChangeEnabled());
    EXPECT_EQ(copy->getTextColor(), cc::Color4B::WHITE);

    TextAtlas* atlas = TextAtlas::create("12", inputs->file("charmap.png"), 12, 16, "0");
    auto* atlasCopy = dynamic_cast<TextAtlas*>(atlas->clone());
    ASSERT_NE(atlasCopy, nullptr);
    EXPECT_EQ(atlasCopy->getString(), "12");
    EXPECT_TRUE(atlasCopy->getContentSize().equals(Size(24, 16)));

    TextBMFont* bm = TextBMFont::create("Code", corvid::test::fixture("bmfont/dejavu16.fnt"));
    auto* bmCopy = dynamic_cast<TextBMFont*>(bm->clone());
    ASSERT_NE(bmCopy, nullptr);
    EXPECT_EQ(bmCopy->getLabelRenderer()->getString(), "Code");
    EXPECT_TRUE(bmCopy->getContentSize().equals(bm->getContentSize()));

    struct Case {
        cc::Ref* (*make)();
        const char* description;
    };
    const Case cases[] = {
        {&Text::createInstance, "Label"},
        {&TextAtlas::createInstance, "TextAtlas"},
        {&TextBMFont::createInstance, "TextBMFont"},
    };
    for (const Case& c : cases) {
        auto* widget = dynamic_cast<cc::ui::Widget*>(c.make());
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->getDescription(), c.description);
    }
}

} // namespace
