// The UI JSON and compact forms of the text widgets, reader by reader: fonts
// found beside the UI file, keys that act only in pairs (JSON) or one side at
// a time (compact), alignment numbers outside their sets keeping the current
// alignment, glyph files given as sprite frames setting nothing, compact
// values as texts (cell sizes truncated and saturated) and a compact text
// atlas without its char map left alone.

#include "studio/TwTestSupport.h"

#include <climits>
#include <memory>

using namespace corvid::test;
using cc::ui::Widget;

namespace {

class TwJsonBinaryTest : public TwTest {
protected:
    const rapidjson::Value& json(const std::string& text)
    {
        docs.emplace_back(std::make_unique<rapidjson::Document>());
        EXPECT_TRUE(cc::parseJsonDocument(*docs.back(), text)) << text;
        return *docs.back();
    }

    std::vector<std::unique_ptr<rapidjson::Document>> docs;
    TwCases cases;
};

TEST_F(TwJsonBinaryTest, JsonSliderImagesAndLength)
{
    ccs::SliderReader* reader = ccs::SliderReader::getInstance();
    auto* slider = wrMake<cc::ui::Slider>();
    reader->setPropsFromJsonDictionary(slider, json(R"({"scale9Enable": true, "percent": 150,
        "barFileNameData": {"resourceType": 0, "path": "slider_bar.png"},
        "ballNormalData": {"resourceType": 1, "path": "a.png"},
        "progressBarData": {"resourceType": 0}})"));
    EXPECT_EQ(TwSliderPeek::files(slider),
              (std::vector<std::string>{"textwidgets/slider_bar.png", "a.png", "", "", ""}));
    EXPECT_EQ(TwSliderPeek::types(slider)[1], Widget::TextureResType::PLIST);
    EXPECT_TRUE(slider->isScale9Enabled());
    // Clamped by the slider; without "length" the bar is 290 long.
    EXPECT_EQ(slider->getPercent(), 100);
    EXPECT_EQ(slider->getContentSize().width, 290.0f);

    auto* sized = wrMake<cc::ui::Slider>();
    reader->setPropsFromJsonDictionary(sized, json(R"({"scale9Enable": true, "length": 70,
        "barFileNameData": {"path": "slider_bar.png"}})"));
    EXPECT_EQ(sized->getContentSize().width, 70.0f);
}

TEST_F(TwJsonBinaryTest, JsonTextFontAreaAndAlignments)
{
    ccs::TextReader* reader = ccs::TextReader::getInstance();
    // A font file beside the UI file is used by its full name.
    ccs::GUIReader::getInstance()->setFilePath("fonts/");
    auto* text = wrMake<cc::ui::Text>();
    text->setTextAreaSize(cc::Size(11, 12));
    text->setTextHorizontalAlignment(cc::TextHAlignment::RIGHT);
    text->setTextVerticalAlignment(cc::TextVAlignment::CENTER);
    reader->setPropsFromJsonDictionary(text, json(R"({"fontName": "DejaVuSans.ttf", "areaWidth": 40,
        "hAlignment": 3, "vAlignment": -1, "touchScaleEnable": true})"));
    EXPECT_EQ(text->getFontName(), "fonts/DejaVuSans.ttf");
    EXPECT_EQ(text->getType(), cc::ui::Text::Type::TTF);
    // "areaWidth" alone changes nothing; alignments outside 0..2 keep the
    // current ones.
    EXPECT_TRUE(wrSize(text->getTextAreaSize(), 11, 12));
    EXPECT_EQ(text->getTextHorizontalAlignment(), cc::TextHAlignment::RIGHT);
    EXPECT_EQ(text->getTextVerticalAlignment(), cc::TextVAlignment::CENTER);
    EXPECT_TRUE(text->isTouchScaleChangeEnabled());

    // A name with no file beside the UI file stays as it is; both area keys
    // and valid alignments apply.
    reader->setPropsFromJsonDictionary(text, json(R"({"fontName": "DejaVu Sans", "areaWidth": 40,
        "areaHeight": 15, "hAlignment": 0, "vAlignment": 2})"));
    EXPECT_EQ(text->getFontName(), "DejaVu Sans");
    EXPECT_EQ(text->getType(), cc::ui::Text::Type::SYSTEM);
    EXPECT_TRUE(wrSize(text->getTextAreaSize(), 40, 15));
    EXPECT_EQ(text->getTextHorizontalAlignment(), cc::TextHAlignment::LEFT);
    EXPECT_EQ(text->getTextVerticalAlignment(), cc::TextVAlignment::BOTTOM);
    EXPECT_FALSE(text->isTouchScaleChangeEnabled());
}

TEST_F(TwJsonBinaryTest, JsonGlyphFilesAsSpriteFramesSetNothing)
{
    auto* atlas = wrMake<cc::ui::TextAtlas>();
    ccs::TextAtlasReader::getInstance()->setPropsFromJsonDictionary(atlas, json(R"({"stringValue": "12",
        "charMapFileData": {"resourceType": 1, "path": "digits.png"}, "itemWidth": 6, "itemHeight": 8})"));
    EXPECT_EQ(atlas->getString(), "");
    EXPECT_EQ(TwAtlasPeek::charMap(atlas), "");
    EXPECT_EQ(TwAtlasPeek::itemWidth(atlas), 0);

    ccs::TextAtlasReader::getInstance()->setPropsFromJsonDictionary(atlas, json(R"({"stringValue": "12",
        "charMapFileData": {"path": "digits.png"}, "startCharMap": "0"})"));
    EXPECT_EQ(TwAtlasPeek::charMap(atlas), "textwidgets/digits.png");
    EXPECT_EQ(TwAtlasPeek::itemWidth(atlas), 24);
    EXPECT_EQ(TwAtlasPeek::itemHeight(atlas), 32);

    auto* font = wrMake<cc::ui::TextBMFont>();
    ccs::TextBMFontReader::getInstance()->setPropsFromJsonDictionary(font, json(R"({"text": "AB",
        "fileNameData": {"resourceType": 1, "path": "glyphs.fnt"}})"));
    EXPECT_EQ(TwFontPeek::fntFile(font), "");
    EXPECT_EQ(font->getString(), "AB");
    ccs::TextBMFontReader::getInstance()->setPropsFromJsonDictionary(font, json(R"({"text": "AB",
        "fileNameData": {"path": "glyphs.fnt"}})"));
    EXPECT_EQ(TwFontPeek::fntFile(font), "textwidgets/glyphs.fnt");
    EXPECT_EQ(font->getVirtualRendererSize().width, 18.0f);
}

TEST_F(TwJsonBinaryTest, JsonTextFieldPairsAndModes)
{
    ccs::TextFieldReader* reader = ccs::TextFieldReader::getInstance();
    auto* field = wrMake<cc::ui::TextField>();
    field->setTouchSize(cc::Size(3, 4));
    field->setMaxLength(6);
    reader->setPropsFromJsonDictionary(field, json(R"({"touchSizeWidth": 30, "maxLength": 2,
        "passwordEnable": true, "placeHolder": "p"})"));
    // One touch key is not enough; the length is ignored while off.
    EXPECT_TRUE(wrSize(field->getTouchSize(), 3, 4));
    EXPECT_FALSE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 6);
    EXPECT_TRUE(field->isPasswordEnabled());
    EXPECT_STREQ(field->getPasswordStyleText(), "*");
    EXPECT_EQ(field->getPlaceHolder(), "p");

    reader->setPropsFromJsonDictionary(field, json(R"({"touchSizeWidth": 30, "touchSizeHeight": 9,
        "maxLengthEnable": true})"));
    EXPECT_TRUE(wrSize(field->getTouchSize(), 30, 9));
    EXPECT_TRUE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 10);
    EXPECT_FALSE(field->isPasswordEnabled());
}

TEST_F(TwJsonBinaryTest, CompactSliderReadsImagesAtOnceAndPercentLast)
{
    auto* slider = wrMake<cc::ui::Slider>();
    ccs::SliderReader::getInstance()->setPropsFromBinary(slider, &cases.loader, cases.node("slider"));
    // The progress bar's node has two items: no image.
    EXPECT_EQ(TwSliderPeek::files(slider),
              (std::vector<std::string>{"textwidgets/slider_bar.png", "a.png", "", "", ""}));
    EXPECT_EQ(TwSliderPeek::types(slider)[1], Widget::TextureResType::PLIST);
    EXPECT_TRUE(slider->isScale9Enabled());
    EXPECT_EQ(slider->getPercent(), 35);
    // The common end step sizes the nine-sliced slider last.
    EXPECT_TRUE(wrSize(slider->getContentSize(), 40, 6));
}

TEST_F(TwJsonBinaryTest, CompactTextKeysOneSideAtATime)
{
    ccs::TextReader* reader = ccs::TextReader::getInstance();
    auto* text = wrMake<cc::ui::Text>();
    text->setTextAreaSize(cc::Size(0, 12));
    text->setTextVerticalAlignment(cc::TextVAlignment::CENTER);
    reader->setPropsFromBinary(text, &cases.loader, cases.node("text"));
    EXPECT_EQ(text->getString(), "Hi");
    EXPECT_EQ(text->getFontSize(), 22);
    EXPECT_EQ(text->getFontName(), "no-such-font.ttf");
    EXPECT_TRUE(text->isTouchScaleChangeEnabled());
    EXPECT_TRUE(wrSize(text->getTextAreaSize(), 50, 12));
    EXPECT_EQ(text->getTextHorizontalAlignment(), cc::TextHAlignment::RIGHT);
    // 7 is no alignment: the current one stays.
    EXPECT_EQ(text->getTextVerticalAlignment(), cc::TextVAlignment::CENTER);
    EXPECT_EQ(text->getColor(), cc::Color3B(255, 5, 255));

    reader->setPropsFromBinary(text, &cases.loader, cases.node("text_height"));
    EXPECT_TRUE(wrSize(text->getTextAreaSize(), 50, 9));
}

TEST_F(TwJsonBinaryTest, CompactTextAtlasCells)
{
    ccs::TextAtlasReader* reader = ccs::TextAtlasReader::getInstance();
    const struct {
        const char* node;
        const char* string; // "77" where the atlas is left alone
        int width;
        int height;
    } rows[] = {
        {"atlas", "012", 6, 8},              // "6.9" truncated
        {"atlas_no_charmap", "77", 5, 7},    // no char map: no resource type to go by
        {"atlas_frame", "77", 5, 7},         // a sprite frame: nothing set
        {"atlas_huge", "1", INT_MAX, INT_MIN}, // saturated, no cells cut
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.node);
        auto* atlas = wrMake<cc::ui::TextAtlas>();
        atlas->setProperty("77", "textwidgets/digits.png", 5, 7, "0");
        reader->setPropsFromBinary(atlas, &cases.loader, cases.node(row.node));
        EXPECT_EQ(atlas->getString(), row.string);
        EXPECT_EQ(TwAtlasPeek::itemWidth(atlas), row.width);
        EXPECT_EQ(TwAtlasPeek::itemHeight(atlas), row.height);
        EXPECT_EQ(TwAtlasPeek::charMap(atlas), "textwidgets/digits.png");
    }
}

TEST_F(TwJsonBinaryTest, CompactBitmapFontInEitherOrder)
{
    ccs::TextBMFontReader* reader = ccs::TextBMFontReader::getInstance();
    for (const char* node : {"bmfont", "bmfont_text_first"}) {
        SCOPED_TRACE(node);
        auto* font = wrMake<cc::ui::TextBMFont>();
        reader->setPropsFromBinary(font, &cases.loader, cases.node(node));
        EXPECT_EQ(TwFontPeek::fntFile(font), "textwidgets/glyphs.fnt");
        EXPECT_EQ(font->getString(), "AB");
        EXPECT_EQ(font->getVirtualRendererSize().width, 18.0f);
    }
    auto* frame = wrMake<cc::ui::TextBMFont>();
    reader->setPropsFromBinary(frame, &cases.loader, cases.node("bmfont_frame"));
    EXPECT_EQ(TwFontPeek::fntFile(frame), "");
    EXPECT_EQ(frame->getString(), "AB");
}

TEST_F(TwJsonBinaryTest, CompactTextFieldAppliesEachKeyAtOnce)
{
    auto* field = wrMake<cc::ui::TextField>();
    field->setTouchSize(cc::Size(0, 14));
    ccs::TextFieldReader::getInstance()->setPropsFromBinary(field, &cases.loader, cases.node("field"));
    EXPECT_EQ(field->getPlaceHolder(), "Who?");
    EXPECT_EQ(field->getString(), "Ann");
    EXPECT_EQ(field->getFontSize(), 12);
    EXPECT_EQ(field->getFontName(), "DejaVu Sans");
    EXPECT_TRUE(wrSize(field->getTouchSize(), 30, 14));
    // The length applies whatever the (absent) enabled flag.
    EXPECT_FALSE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 4);
    EXPECT_TRUE(field->isPasswordEnabled());
    EXPECT_STREQ(field->getPasswordStyleText(), "#");
}

} // namespace
