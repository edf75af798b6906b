// A UI file of the five text widgets (tests/fixtures/studio/textwidgets/
// textwidgets.json, and the same in compact form) read by the GUI reader:
// both forms give the same widgets, with files found beside the UI file.
// The same widgets in a JSON node file reach the readers through the node
// file loader.

#include "studio/TwTestSupport.h"

#include "studio/reader/CSLoader.h"
#include "ui/UIHelper.h"

using namespace corvid::test;
using cc::ui::Helper;
using cc::ui::Widget;

namespace {

// Each test starts with no GUI reader and ends with neither that reader nor the node file loader,
// so a folder or other state left in these shared instances cannot pass from one test to the next.
// The tests then load a fixture by its full path, look its widgets up by name and compare what
// they kept with the values in the fixture.
class TwUiFileTest : public TwTest {
protected:
    void SetUp() override
    {
        TwTest::SetUp();
        // This has to follow the base set-up, which sets the folder "textwidgets/" on the reader.
        // With that instance gone, the folder in the paths expected below can only come from
        // loading the file.
        ccs::GUIReader::destroyInstance();
    }
    void TearDown() override
    {
        ccs::CSLoader::destroyInstance();
        ccs::GUIReader::destroyInstance();
        TwTest::TearDown();
    }
};

TEST_F(TwUiFileTest, JsonAndCompactFilesGiveTheSameWidgets)
{
    for (const char* name : {"textwidgets.json", "textwidgets.csb"}) {
        SCOPED_TRACE(name);
        const std::string file = twFixture(name);
        // Both passes share this reader, so the compact file is read by an instance that has
        // already read the JSON one.
        ccs::GUIReader* reader = ccs::GUIReader::getInstance();
        // "textwidgets." takes up indexes 0 to 11, so index 12 is the first letter of the
        // extension: 'j' for JSON, 'c' for compact. A file name of another length would break this
        // choice.
        Widget* root = name[12] == 'j' ? reader->widgetFromJsonFile(file.c_str())
                                       : reader->widgetFromBinaryFile(file.c_str());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getChildrenCount(), 5);
        // An empty name gives the fixture folder with its closing slash, ready to be put before a
        // file name.
        const std::string folder = twFixture("");

        // A missing name and a widget of another class both end as null here, so the one assertion
        // below covers both.
        auto* slider = dynamic_cast<cc::ui::Slider*>(Helper::seekWidgetByName(root, "slider"));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(TwSliderPeek::files(slider),
                  (std::vector<std::string>{folder + "slider_bar.png", folder + "ball_normal.png",
                                            folder + "ball_pressed.png", folder + "ball_disabled.png",
                                            folder + "slider_progress.png"}));
        EXPECT_EQ(slider->getPercent(), 40);
        EXPECT_TRUE(slider->isScale9Enabled());
        EXPECT_EQ(slider->getActionTag(), 2);

        auto* label = dynamic_cast<cc::ui::Text*>(Helper::seekWidgetByName(root, "label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), "Score");
        EXPECT_EQ(label->getFontSize(), 16);
        // No such file beside the UI file: the name as it stands.
        EXPECT_EQ(label->getFontName(), "no-such-font.ttf");
        EXPECT_TRUE(wrSize(label->getTextAreaSize(), 80, 20));
        EXPECT_EQ(label->getTextHorizontalAlignment(), cc::TextHAlignment::CENTER);
        EXPECT_EQ(label->getTextVerticalAlignment(), cc::TextVAlignment::BOTTOM);
        EXPECT_TRUE(label->isTouchScaleChangeEnabled());
        EXPECT_EQ(label->getColor(), cc::Color3B(10, 20, 30));

        auto* atlas = dynamic_cast<cc::ui::TextAtlas*>(Helper::seekWidgetByName(root, "atlas"));
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getString(), "2024");
        EXPECT_EQ(TwAtlasPeek::charMap(atlas), folder + "digits.png");
        // Four digits in cells of 6 x 8: 4 * 6 = 24 wide and one cell high.
        EXPECT_TRUE(wrSize(atlas->getVirtualRendererSize(), 24, 8));

        auto* font = dynamic_cast<cc::ui::TextBMFont*>(Helper::seekWidgetByName(root, "bmfont"));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(TwFontPeek::fntFile(font), folder + "glyphs.fnt");
        EXPECT_EQ(font->getString(), "BA");
        // Two glyphs advancing 9 pixels each.
        EXPECT_EQ(font->getVirtualRendererSize().width, 18.0f);

        auto* field = dynamic_cast<cc::ui::TextField*>(Helper::seekWidgetByName(root, "field"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getPlaceHolder(), "Who?");
        EXPECT_EQ(field->getString(), "Ann");
        EXPECT_EQ(field->getFontSize(), 12);
        EXPECT_EQ(field->getFontName(), "DejaVu Sans");
        EXPECT_TRUE(wrSize(field->getTouchSize(), 50, 14));
        EXPECT_TRUE(field->isMaxLengthEnabled());
        // "Ann" has three characters, so this limit leaves the string above whole.
        EXPECT_EQ(field->getMaxLength(), 5);
        EXPECT_TRUE(field->isPasswordEnabled());
        EXPECT_STREQ(field->getPasswordStyleText(), "*");
    }
}

TEST_F(TwUiFileTest, JsonNodeFileUsesTheSameReaders)
{
    cc::Node* root = ccs::CSLoader::createNode(twFixture("textwidgets_node.json"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 5);
    const std::string folder = twFixture("");
    // The root is a plain node here, so its direct children are searched instead of using the
    // widget helper.
    auto* slider = dynamic_cast<cc::ui::Slider*>(root->getChildByName("slider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(TwSliderPeek::files(slider)[0], folder + "slider_bar.png");
    EXPECT_EQ(slider->getPercent(), 40);
    auto* label = dynamic_cast<cc::ui::Text*>(root->getChildByName("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Score");
    auto* atlas = dynamic_cast<cc::ui::TextAtlas*>(root->getChildByName("atlas"));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(TwAtlasPeek::charMap(atlas), folder + "digits.png");
    auto* font = dynamic_cast<cc::ui::TextBMFont*>(root->getChildByName("bmfont"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getString(), "BA");
    auto* field = dynamic_cast<cc::ui::TextField*>(root->getChildByName("field"));
    ASSERT_NE(field, nullptr);
    // The JSON reader ignores the length while its mode is off, so 5 also shows that the enabling
    // key arrived.
    EXPECT_EQ(field->getMaxLength(), 5);
}

} // namespace
