// The old generation of UI JSON files (version below 0.2.5.0 or none): the
// GUI reader hands them to the old property reader, which knows a fixed set
// of classes and reads each property itself. Files are written by
// tests/fixtures/studio/oldui/oldui.py; images live in ../widgets.

#include "studio/WrTestSupport.h"

#include "studio/GUIReader.h"
#include "studio/WidgetPropertiesReader0250.h"

#include "2d/Layer.h"
#include "ui/Layout.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/UIText.h"
#include "ui/UITextField.h"

#include <climits>

using namespace corvid::test;
using namespace cc::ui;

namespace {

// The tests load a JSON file with read() and then take widgets out of the tree by name with
// child(). The names and numbers expected below are therefore tied to the fixture files, and both
// have to change together.
class CmOldUiTest : public WrTest {
protected:
    // Hands back the root after passing it through keep(). A gtest ASSERT cannot be used in a
    // function that returns a value, so the callers check for null themselves before they touch
    // the widget.
    Widget* read(const char* name)
    {
        // The path is a temporary string. It lives until the end of this full expression, so the
        // pointer from c_str() stays valid for the whole call, but it must not be stored for
        // later.
        Widget* widget = ccs::GUIReader::getInstance()->widgetFromJsonFile(fixture(std::string("studio/oldui/") + name).c_str());
        return keep(widget);
    }

    // Finds a child by name and casts it to the class the test expects. A subclass passes too: a
    // ScrollView would also be found as a Layout.
    template <class T>
    static T* child(Widget* parent, const char* name)
    {
        cc::Node* node = parent->getChildByName(name);
        // A dynamic_cast of null gives null, so a missing name and a child of the wrong class both
        // end in the same failure below. That failure does not stop the test, and a caller that
        // goes on to use the pointer needs its own ASSERT_NE.
        T* typed = dynamic_cast<T*>(node);
        EXPECT_NE(typed, nullptr) << name;
        return typed;
    }
};

TEST_F(CmOldUiTest, EveryClassReadsItsProperties)
{
    Widget* root = read("every_class.json");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(dynamic_cast<Layout*>(root), nullptr);
    EXPECT_EQ(root->getName(), "root");
    // A root layout without a size takes the design size.
    EXPECT_TRUE(wrSize(root->getContentSize(), 200, 100));
    // Fourteen known classes; the unknown one and its subtree are dropped.
    EXPECT_EQ(root->getChildrenCount(), 14);
    // The count above tells how many children came through; these two names tell which ones must
    // not be among them.
    EXPECT_EQ(root->getChildByName("gone"), nullptr);
    EXPECT_EQ(root->getChildByName("lost"), nullptr);

    // The reader joins the folder and the image name as text and does not resolve "..", so the
    // expected paths keep their "../widgets/" part.
    const std::string dir = fixture("studio/oldui/");
    // Many of the expected values differ from what empty options give, for example tag 3 and not
    // 0, or opacity 200 and not 255. A property that the reader skips therefore shows up here.
    auto* button = child<Button>(root, "btn");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTag(), 3);
    EXPECT_EQ(button->getActionTag(), 7);
    EXPECT_EQ(button->getPosition(), cc::Vec2(10, 20));
    EXPECT_TRUE(button->isTouchEnabled());
    // The two scales differ, as do the two flip flags further down, so mixing up the axes would
    // fail.
    EXPECT_FLOAT_EQ(button->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(button->getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(button->getRotation(), 30.0f);
    EXPECT_EQ(button->getLocalZOrder(), 4);
    EXPECT_TRUE(button->isScale9Enabled());
    EXPECT_EQ(WrButton::normal(button), dir + "../widgets/btn_normal.png");
    // LOCAL means the name is a file path; the merged-textures test below covers the sprite-frame
    // case, PLIST.
    EXPECT_EQ(WrButton::pressedType(button), Widget::TextureResType::LOCAL);
    EXPECT_TRUE(wrRect(button->getCapInsetsNormalRenderer(), 1, 2, 3, 4));
    EXPECT_TRUE(wrSize(button->getContentSize(), 50, 30));
    EXPECT_EQ(button->getTitleText(), "Go");
    EXPECT_EQ(button->getTitleColor(), cc::Color3B(10, 20, 30));
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 18.0f);
    EXPECT_EQ(button->getTitleFontName(), "Arial");
    EXPECT_EQ(button->getOpacity(), 200);
    // Colour components are used as their low 8 bits (508 -> 252).
    EXPECT_EQ(button->getColor(), cc::Color3B(250, 251, 252));
    EXPECT_EQ(button->getAnchorPoint(), cc::Vec2(0, 0.5f));
    EXPECT_TRUE(button->isFlippedX());
    EXPECT_FALSE(button->isFlippedY());
    // The old generation adds children as they stand, whatever the parent.
    auto* inner = child<Text>(button, "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getPosition(), cc::Vec2(10, 0));

    // This one also comes out as a Button, but without the nine-slicing that "btn" has.
    auto* textButton = child<Button>(root, "tb");
    ASSERT_NE(textButton, nullptr);
    EXPECT_FALSE(textButton->isScale9Enabled());
    EXPECT_EQ(textButton->getTitleText(), "T");

    auto* checkBox = child<CheckBox>(root, "cb");
    ASSERT_NE(checkBox, nullptr);
    EXPECT_TRUE(checkBox->isSelected());
    // The order is box, pressed box, cross, disabled box, disabled cross. Comparing the whole list
    // at once also catches two pictures that have changed places.
    EXPECT_EQ(WrCheckBox::names(checkBox),
              (std::vector<std::string>{dir + "../widgets/box.png", dir + "../widgets/box_pressed.png",
                                        dir + "../widgets/cross.png", dir + "../widgets/box_disabled.png",
                                        dir + "../widgets/cross_disabled.png"}));

    auto* imageView = child<ImageView>(root, "iv");
    ASSERT_NE(imageView, nullptr);
    EXPECT_TRUE(imageView->isScale9Enabled());
    EXPECT_EQ(WrImageView::file(imageView), dir + "../widgets/image.png");
    EXPECT_TRUE(wrSize(imageView->getContentSize(), 40, 20));

    auto* label = child<Text>(root, "lbl");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Hi");
    EXPECT_EQ(label->getFontSize(), 20);
    EXPECT_EQ(label->getFontName(), "DejaVu Sans");
    EXPECT_TRUE(wrSize(label->getTextAreaSize(), 80, 30));
    EXPECT_EQ(label->getTextHorizontalAlignment(), cc::TextHAlignment::RIGHT);
    EXPECT_EQ(label->getTextVerticalAlignment(), cc::TextVAlignment::CENTER);
    EXPECT_TRUE(label->isTouchScaleChangeEnabled());
    auto* area = child<Text>(root, "area");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getString(), "area");

    auto* atlas = child<TextAtlas>(root, "atlas");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getString(), "0123");
    // Four 8 x 8 items.
    EXPECT_TRUE(wrSize(atlas->getVirtualRendererSize(), 32, 8));

    auto* bmFont = child<TextBMFont>(root, "bm");
    ASSERT_NE(bmFont, nullptr);
    EXPECT_EQ(bmFont->getString(), "bm");
    // A positive width is enough to show that the font was loaded and laid out, and it leaves the
    // test independent of the glyph sizes.
    EXPECT_GT(bmFont->getVirtualRendererSize().width, 0.0f);

    auto* bar = child<LoadingBar>(root, "bar");
    ASSERT_NE(bar, nullptr);
    // Empty options give LEFT, so RIGHT can only have come from the file.
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RIGHT);
    EXPECT_FLOAT_EQ(bar->getPercent(), 40.0f);
    EXPECT_EQ(WrLoadingBar::file(bar), dir + "../widgets/bar.png");

    auto* slider = child<Slider>(root, "slider");
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->isScale9Enabled());
    EXPECT_EQ(slider->getPercent(), 30);
    EXPECT_FLOAT_EQ(slider->getContentSize().width, 120.0f);

    auto* field = child<TextField>(root, "field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getPlaceHolder(), "name?");
    // getString gives the stored text, not the "#" mask, although password mode is on. With 3
    // characters it also stays under the maximum length of 5, so nothing is cut off.
    EXPECT_EQ(field->getString(), "abc");
    EXPECT_EQ(field->getFontSize(), 16);
    EXPECT_TRUE(wrSize(field->getTouchSize(), 50, 20));
    EXPECT_TRUE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 5);
    EXPECT_TRUE(field->isPasswordEnabled());
    // The style text is a C string; EXPECT_EQ would compare the pointers and not the characters.
    EXPECT_STREQ(field->getPasswordStyleText(), "#");

    auto* panel = child<Layout>(root, "panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isClippingEnabled());
    EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(panel->getBackGroundColor(), cc::Color3B(1, 2, 3));
    // The two gradient colours are read although the type is SOLID. They are held apart from the
    // single colour, so neither setter overwrites the other's value.
    EXPECT_EQ(panel->getBackGroundStartColor(), cc::Color3B(4, 5, 6));
    EXPECT_EQ(panel->getBackGroundEndColor(), cc::Color3B(7, 8, 9));
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 150);
    EXPECT_EQ(panel->getBackGroundColorVector(), cc::Vec2(1, 0));
    // A panel in a panel is a plain child.
    EXPECT_NE(child<Layout>(panel, "subpanel"), nullptr);

    auto* scroll = child<ScrollView>(root, "scroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(wrSize(scroll->getInnerContainerSize(), 300, 400));
    // "direction" is read as a float and truncated (2.7 -> HORIZONTAL).
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_TRUE(scroll->isBounceEnabled());
    // "clipAble" is not read for scroll views: the view's own default stays.
    EXPECT_EQ(scroll->isClippingEnabled(), ScrollView::create()->isClippingEnabled());
    EXPECT_EQ(scroll->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
    auto* drag = child<ScrollView>(root, "drag");
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->getDirection(), ScrollView::Direction::VERTICAL);
}

// Every class with empty options: the defaults the old reader applies.
TEST_F(CmOldUiTest, EmptyOptionsGiveTheDefaults)
{
    Widget* root = read("defaults.json");
    ASSERT_NE(root, nullptr);
    // This has to be fatal: with no children the loop below would pass without checking anything.
    ASSERT_EQ(root->getChildrenCount(), 15);
    // All children carry the name "default", so they cannot be told apart by name. The loop visits
    // each one and uses casts to pick the checks for its class.
    for (cc::Node* node : root->getChildren()) {
        auto* widget = dynamic_cast<Widget*>(node);
        ASSERT_NE(widget, nullptr);
        // Since the names are equal, the description is what tells in a failure message which
        // widget was at fault.
        SCOPED_TRACE(widget->getDescription());
        EXPECT_EQ(widget->getName(), "default");
        EXPECT_EQ(widget->getTag(), 0);
        EXPECT_EQ(widget->getActionTag(), 0);
        EXPECT_EQ(widget->getPosition(), cc::Vec2(0, 0));
        EXPECT_FALSE(widget->isTouchEnabled());
        EXPECT_EQ(widget->getLocalZOrder(), 0);
        EXPECT_EQ(widget->getColor(), cc::Color3B(255, 255, 255));
        EXPECT_EQ(widget->getOpacity(), 255);
        EXPECT_FALSE(widget->isFlippedX());
        EXPECT_FALSE(widget->isFlippedY());
        EXPECT_TRUE(widget->isVisible());
        EXPECT_FLOAT_EQ(widget->getScaleX(), 1.0f);
        if (auto* button = dynamic_cast<Button*>(widget)) {
            EXPECT_EQ(button->getTitleColor(), cc::Color3B(255, 255, 255));
            EXPECT_FALSE(button->isScale9Enabled());
        }
        if (auto* checkBox = dynamic_cast<CheckBox*>(widget)) {
            EXPECT_FALSE(checkBox->isSelected());
        }
        if (auto* bar = dynamic_cast<LoadingBar*>(widget)) {
            EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::LEFT);
            EXPECT_FLOAT_EQ(bar->getPercent(), 0.0f);
        }
        if (auto* field = dynamic_cast<TextField*>(widget)) {
            EXPECT_FALSE(field->isMaxLengthEnabled());
            EXPECT_FALSE(field->isPasswordEnabled());
        }
        // A scroll view is a Layout as well, so it goes through these background checks and then
        // through its own branch below.
        if (auto* layout = dynamic_cast<Layout*>(widget)) {
            EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
            EXPECT_EQ(layout->getBackGroundColor(), cc::Color3B(0, 0, 0));
            EXPECT_EQ(layout->getBackGroundColorOpacity(), 0);
        }
        // The scroll view must be tested first, because the cast to Layout succeeds for it too.
        // The clipping check is meant for plain panels, as a scroll view keeps its own clipping
        // default.
        if (auto* scroll = dynamic_cast<ScrollView*>(widget)) {
            // A missing direction is applied as NONE. That differs from a number outside the set,
            // which leaves the direction untouched, as the next test shows.
            EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::NONE);
            EXPECT_FALSE(scroll->isBounceEnabled());
        } else if (auto* layout = dynamic_cast<Layout*>(widget)) {
            EXPECT_FALSE(layout->isClippingEnabled());
        }
    }
}

// Numbers outside their sets keep the widget's current value; huge floats
// saturate before they are checked.
TEST_F(CmOldUiTest, NumbersOutsideTheirSetsKeepTheCurrentValue)
{
    Widget* root = read("bad_numbers.json");
    ASSERT_NE(root, nullptr);
    auto* label = child<Text>(root, "lbl");
    ASSERT_NE(label, nullptr);
    // The expected value comes from a newly made Text and not from a constant, so the check still
    // holds if the class default changes.
    EXPECT_EQ(label->getTextHorizontalAlignment(), Text::create()->getTextHorizontalAlignment());
    EXPECT_EQ(label->getTextVerticalAlignment(), Text::create()->getTextVerticalAlignment());
    auto* panel = child<Layout>(root, "panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
    auto* bar = child<LoadingBar>(root, "bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::LEFT);
    // One new view supplies the expected direction for both names in the loop.
    const ScrollView::Direction fresh = ScrollView::create()->getDirection();
    for (const char* name : {"scroll", "drag"}) {
        auto* scroll = child<ScrollView>(root, name);
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->getDirection(), fresh) << name;
    }
    auto* huge = child<Text>(root, "huge");
    ASSERT_NE(huge, nullptr);
    // Converting a float beyond the int range is undefined in C++, so the value is clamped first:
    // INT_MAX at the upper end, INT_MIN at the lower.
    EXPECT_EQ(huge->getTag(), INT_MAX);
    EXPECT_EQ(huge->getLocalZOrder(), INT_MIN);
}

// With merged textures every image name is a sprite-frame name, used as it
// stands; otherwise non-empty names get the file's folder.
TEST_F(CmOldUiTest, MergedTexturesAreFrameNames)
{
    Widget* root = read("merged.json");
    ASSERT_NE(root, nullptr);
    auto* imageView = child<ImageView>(root, "iv");
    ASSERT_NE(imageView, nullptr);
    EXPECT_EQ(WrImageView::file(imageView), "a.png");
    EXPECT_EQ(WrImageView::type(imageView), Widget::TextureResType::PLIST);
    auto* button = child<Button>(root, "btn");
    EXPECT_EQ(WrButton::normal(button), "a.png");
    EXPECT_EQ(WrButton::pressed(button), "b.png");
    EXPECT_EQ(WrButton::pressedType(button), Widget::TextureResType::PLIST);
    // This button sits in the same file as the merged ones yet gets the folder in front of its
    // image name, so the choice is not made once for the whole file.
    auto* plain = child<Button>(root, "plain");
    EXPECT_EQ(WrButton::normal(plain), fixture("studio/oldui/") + "../widgets/btn_normal.png");
    // An empty name must stay empty. With the folder put in front it would become the path of a
    // directory and no longer mean "no image".
    EXPECT_EQ(WrButton::pressed(plain), "");
}

TEST_F(CmOldUiTest, VersionChoosesTheGeneration)
{
    // "1.0.0" is shorter than seven characters: version 0, the old reader.
    ccs::GUIReader* reader = ccs::GUIReader::getInstance();
    EXPECT_EQ(reader->getVersionInteger("1.0.0"), 0);
    ASSERT_NE(read("bad_numbers.json"), nullptr);

    // The old generation reads JSON only.
    EXPECT_EQ(reader->widgetFromBinaryFile(fixture("studio/oldui/old_binary.csb").c_str()), nullptr);
    // The same call succeeds for a file of the newer generation, so the null above comes from the
    // file's generation and not from binary reading as such.
    Widget* current = reader->widgetFromBinaryFile(fixture("studio/oldui/new_binary.csb").c_str());
    ASSERT_NE(current, nullptr);
    EXPECT_NE(dynamic_cast<Button*>(current), nullptr);

    // Here the old reader is called directly, without GUIReader choosing it. Both binary entry
    // points must answer null even when the loader and node are null.
    ccs::WidgetPropertiesReader0250 old;
    EXPECT_EQ(old.createWidgetFromBinary(nullptr, nullptr, "x"), nullptr);
    EXPECT_EQ(old.widgetFromBinary(nullptr, nullptr), nullptr);

    // A missing file reads as an empty document: no root widget.
    EXPECT_EQ(reader->widgetFromJsonFile(fixture("studio/oldui/missing.json").c_str()), nullptr);
}

TEST_F(CmOldUiTest, LabelAtlasItemSizeFollowsTheContentScale)
{
    // The scale is set before the file is read. At scale 2 each of the four characters of "0123"
    // is 4 points wide, 16 in all, half the 32 that the first test finds for the same file.
    ContentScale::set(2.0f);
    Widget* root = read("every_class.json");
    ASSERT_NE(root, nullptr);
    auto* atlas = child<TextAtlas>(root, "atlas");
    ASSERT_NE(atlas, nullptr);
    // Items of 8 / 2 = 4 points.
    EXPECT_FLOAT_EQ(atlas->getVirtualRendererSize().width, 16.0f);
}

// Solid and gradient panels drawn on Mesa, at the pixels their options give.
TEST_F(CmOldUiTest, PanelsDrawTheirBackgroundColours)
{
    Widget* root = read("panels.json");
    ASSERT_NE(root, nullptr);
    // The panels have to be drawn before px() can read their pixels.
    frame(root);
    // Solid orange over (4, 40) to (24, 50).
    for (int y = 40; y < 50; ++y) {
        // ASSERT stops at the first wrong pixel, where EXPECT could report up to 20 x 10 = 200 of
        // them.
        for (int x = 4; x < 24; ++x)
            ASSERT_EQ(px(x, y), rgba(255, 128, 0, 255)) << x << "," << y;
    }
    // The far edges are exclusive: column 23 is the last one filled and column 24 is background
    // again. The same goes for row 50.
    EXPECT_EQ(px(3, 45), kBackground);
    EXPECT_EQ(px(24, 45), kBackground);
    EXPECT_EQ(px(10, 50), kBackground);
    // The gradient over (30, 4) to (60, 36): red at the top, blue at the
    // bottom, linear in between along the vector (0, -1).
    for (int y = 4; y < 36; ++y) {
        // Rows count upwards from the bottom, and y + 0.5 is the pixel's centre. Top row 35 gives
        // t = 0.5 / 32, about 0.016, so red 251 and blue 4; bottom row 4 gives t of about 0.984,
        // so red 4 and blue 251.
        const float t = (36.0f - (y + 0.5f)) / 32.0f;
        // The conversion to int drops the fraction, so adding 0.5 rounds to the nearest value.
        const int red = int(255.0f * (1.0f - t) + 0.5f);
        const int blue = int(255.0f * t + 0.5f);
        // Column 45 is halfway between 30 and 60, well away from the side edges.
        const uint32_t got = px(45, y);
        // Red is in the highest byte, followed by green, blue and alpha. Red and blue may be off
        // by 3 to allow for rounding in the interpolation, while green must be exactly 0 because
        // neither end colour has any.
        EXPECT_NEAR(int(got >> 24), red, 3) << "y " << y;
        EXPECT_EQ(int((got >> 16) & 0xFF), 0) << "y " << y;
        EXPECT_NEAR(int((got >> 8) & 0xFF), blue, 3) << "y " << y;
    }
    // The pixels just outside the gradient: column 29 to its left, column 60 to its right, and row
    // 36 above it.
    EXPECT_EQ(px(29, 20), kBackground);
    EXPECT_EQ(px(60, 20), kBackground);
    EXPECT_EQ(px(45, 36), kBackground);
    // Colour without opacity: nothing drawn.
    EXPECT_EQ(px(8, 8), kBackground);
}

} // namespace
