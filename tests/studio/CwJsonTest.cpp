// The UI JSON form of panels, scroll, list and page views: the colour
// defaults by container kind, every panel key, the cap insets' 1 by 1
// default, the scroll and list keys, numbers outside their sets keeping the
// current value, and whole UI files (JSON and compact) read by the GUI
// reader into one tree of every container class.

#include "studio/CwTestSupport.h"

#include "base/ObjectFactory.h"
#include "studio/ActionManagerEx.h"
#include "studio/reader/LayoutReader.h"
#include "studio/reader/ListViewReader.h"
#include "studio/reader/PageViewReader.h"
#include "studio/reader/ScrollViewReader.h"
#include "ui/Button.h"
#include "ui/Scale9Sprite.h"

using namespace corvid::test;
using cc::ui::Layout;
using cc::ui::ListView;
using cc::ui::PageView;
using cc::ui::ScrollView;
using cc::ui::Widget;

namespace {

class CwJsonTest : public WrTest {
protected:
    void SetUp() override
    {
        WrTest::SetUp();
        // The UI file's folder: type 0 paths are read under it.
        ccs::GUIReader::getInstance()->setFilePath("widgets/");
    }
    void TearDown() override
    {
        ccs::ActionManagerEx::destroyInstance();
        ccs::GUIReader::destroyInstance();
        WrTest::TearDown();
    }

    static ccs::WidgetReaderProtocol* reader(const char* name)
    {
        auto* reader = dynamic_cast<ccs::WidgetReaderProtocol*>(cc::ObjectFactory::getInstance()->createObject(name));
        EXPECT_NE(reader, nullptr) << name;
        return reader;
    }

    CwJson json;
};

// Without colour keys every container shows a solid background at opacity
// 100 in the colours of its kind; the scroll and list views add their own
// defaults (a list without "direction" is horizontal, a scroll view
// vertical).
TEST_F(CwJsonTest, DefaultsByContainerKind)
{
    struct Case {
        const char* reader;
        Layout* widget;
        int color[3], start[3], end[3];
    };
    const Case cases[] = {
        {"LayoutReader", wrMake<Layout>(), {150, 200, 255}, {255, 255, 255}, {150, 200, 255}},
        {"ScrollViewReader", wrMake<ScrollView>(), {255, 150, 100}, {255, 255, 255}, {255, 150, 100}},
        {"ListViewReader", wrMake<ListView>(), {150, 150, 255}, {255, 255, 255}, {150, 150, 255}},
        {"PageViewReader", wrMake<PageView>(), {150, 150, 100}, {255, 255, 255}, {255, 150, 100}},
        // The kind is the widget's, whichever reader reads it.
        {"LayoutReader", wrMake<PageView>(), {150, 150, 100}, {255, 255, 255}, {255, 150, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reader) + " on " + c.widget->getDescription());
        Layout* panel = c.widget;
        panel->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
        panel->setLayoutType(Layout::Type::RELATIVE);
        if (auto* list = dynamic_cast<ListView*>(panel))
            list->setGravity(ListView::Gravity::BOTTOM);
        reader(c.reader)->setPropsFromJsonDictionary(panel, json("{}"));

        EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
        EXPECT_TRUE(cwColor(panel->getBackGroundColor(), c.color[0], c.color[1], c.color[2]));
        EXPECT_TRUE(cwColor(panel->getBackGroundStartColor(), c.start[0], c.start[1], c.start[2]));
        EXPECT_TRUE(cwColor(panel->getBackGroundEndColor(), c.end[0], c.end[1], c.end[2]));
        EXPECT_EQ(panel->getBackGroundColorOpacity(), 100);
        EXPECT_TRUE(cwVec(panel->getBackGroundColorVector(), 0, -0.5f));
        EXPECT_FALSE(panel->isClippingEnabled());
        EXPECT_FALSE(panel->isBackGroundImageScale9Enabled());
        EXPECT_EQ(panel->getBackGroundImage(), nullptr);
        EXPECT_EQ(panel->getBackGroundImageColor(), cc::Color3B::WHITE);
        EXPECT_EQ(panel->getBackGroundImageOpacity(), 255);
        if (auto* scroll = dynamic_cast<ScrollView*>(panel)) {
            EXPECT_TRUE(wrSize(scroll->getInnerContainerSize(), 200, 200));
            EXPECT_FALSE(scroll->isBounceEnabled());
        }
        if (auto* list = dynamic_cast<ListView*>(panel)) {
            EXPECT_EQ(list->getDirection(), ScrollView::Direction::HORIZONTAL);
            EXPECT_EQ(list->getGravity(), ListView::Gravity::TOP);
            EXPECT_EQ(list->getItemsMargin(), 0.0f);
        } else if (auto* scroll = dynamic_cast<ScrollView*>(panel)) {
            EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::VERTICAL);
            EXPECT_EQ(panel->getLayoutType(), Layout::Type::ABSOLUTE);
        } else {
            EXPECT_EQ(panel->getLayoutType(), Layout::Type::ABSOLUTE);
        }
    }
}

TEST_F(CwJsonTest, PanelKeys)
{
    CwLayout* panel = wrMake<CwLayout>();
    ccs::LayoutReader::getInstance()->setPropsFromJsonDictionary(panel, json(R"({
        "width": 30, "height": 20, "clipAble": true, "backGroundScale9Enable": true,
        "bgColorR": 300, "bgColorG": 2, "bgColorB": 3,
        "bgStartColorR": 4, "bgStartColorG": 5, "bgStartColorB": 6,
        "bgEndColorR": 7, "bgEndColorG": 8, "bgEndColorB": -1,
        "vectorX": 0.25, "vectorY": 0.75, "bgColorOpacity": 300, "colorType": 2,
        "backGroundImageData": {"resourceType": 0, "path": "image.png"},
        "capInsetsX": 1, "capInsetsY": 2, "capInsetsWidth": 3, "capInsetsHeight": 4,
        "layoutType": 2, "colorR": 10, "colorG": 20, "colorB": 30, "opacity": 128})"));

    EXPECT_TRUE(wrSize(panel->getContentSize(), 30, 20));
    EXPECT_TRUE(panel->isClippingEnabled());
    EXPECT_TRUE(panel->isBackGroundImageScale9Enabled());
    EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
    // Low eight bits of each number.
    EXPECT_TRUE(cwColor(panel->getBackGroundColor(), 44, 2, 3));
    EXPECT_TRUE(cwColor(panel->getBackGroundStartColor(), 4, 5, 6));
    EXPECT_TRUE(cwColor(panel->getBackGroundEndColor(), 7, 8, 255));
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 44);
    EXPECT_TRUE(cwVec(panel->getBackGroundColorVector(), 0.25f, 0.75f));
    EXPECT_EQ(panel->image(), "widgets/image.png");
    EXPECT_EQ(panel->imageType(), Widget::TextureResType::LOCAL);
    ASSERT_NE(panel->getBackGroundImage(), nullptr);
    EXPECT_TRUE(wrSize(panel->getBackGroundImage()->getOriginalSize(), 10, 10));
    EXPECT_TRUE(wrRect(panel->getBackGroundImageCapInsets(), 1, 2, 3, 4));
    EXPECT_EQ(panel->getLayoutType(), Layout::Type::HORIZONTAL);
    // The widget's colour keys tint the image as well as the widget.
    EXPECT_TRUE(cwColor(panel->getBackGroundImageColor(), 10, 20, 30));
    EXPECT_EQ(panel->getBackGroundImageOpacity(), 128);
    EXPECT_TRUE(cwColor(panel->getColor(), 10, 20, 30));
    EXPECT_EQ(panel->getOpacity(), 128);

    // A sprite-frame image is named as is.
    CwLayout* framed = wrMake<CwLayout>();
    ccs::LayoutReader::getInstance()->setPropsFromJsonDictionary(
        framed, json(R"({"backGroundImageData": {"resourceType": 1, "path": "a.png"}})"));
    EXPECT_EQ(framed->image(), "a.png");
    EXPECT_EQ(framed->imageType(), Widget::TextureResType::PLIST);
    EXPECT_NE(framed->getBackGroundImage(), nullptr);
}

// Cap insets are read only for a nine-sliced panel, and then default to a
// 1 by 1 rectangle; an image object without a path names no image (not
// the UI file's folder).
TEST_F(CwJsonTest, CapInsetsAndMissingImagePath)
{
    ccs::LayoutReader* reader = ccs::LayoutReader::getInstance();
    CwLayout* nine = wrMake<CwLayout>();
    reader->setPropsFromJsonDictionary(nine, json(R"({"backGroundScale9Enable": true, "capInsetsX": 5,
        "capInsetsY": 6, "backGroundImageData": {"resourceType": 0}})"));
    EXPECT_TRUE(wrRect(nine->getBackGroundImageCapInsets(), 5, 6, 1, 1));
    EXPECT_EQ(nine->image(), "");

    CwLayout* plain = wrMake<CwLayout>();
    plain->setBackGroundImageCapInsets(cc::Rect(9, 9, 9, 9));
    reader->setPropsFromJsonDictionary(plain, json(R"({"capInsetsX": 5, "capInsetsWidth": 7,
        "backGroundImageData": {"resourceType": 0, "path": ""}})"));
    EXPECT_TRUE(wrRect(plain->getBackGroundImageCapInsets(), 9, 9, 9, 9));
    EXPECT_EQ(plain->getBackGroundImage(), nullptr);
}

TEST_F(CwJsonTest, ScrollAndListKeys)
{
    ScrollView* scroll = wrMake<ScrollView>();
    ccs::ScrollViewReader::getInstance()->setPropsFromJsonDictionary(scroll, json(R"({"width": 40, "height": 30,
        "innerWidth": 100, "innerHeight": 10, "direction": 3, "bounceEnable": true, "colorG": 7})"));
    EXPECT_TRUE(wrSize(scroll->getContentSize(), 40, 30));
    // Never smaller than the view.
    EXPECT_TRUE(wrSize(scroll->getInnerContainerSize(), 100, 30));
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_TRUE(scroll->isBounceEnabled());
    EXPECT_TRUE(cwColor(scroll->getColor(), 255, 7, 255));

    ListView* list = wrMake<ListView>();
    ccs::ListViewReader::getInstance()->setPropsFromJsonDictionary(list, json(R"({"width": 30, "height": 50,
        "innerHeight": 90, "direction": 1, "gravity": 2, "itemMargin": 4.5})"));
    EXPECT_TRUE(wrSize(list->getInnerContainerSize(), 200, 90));
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_HORIZONTAL);
    EXPECT_EQ(list->getItemsMargin(), 4.5f);
}

// "direction" is a number truncated toward zero (1.9 is vertical); numbers
// outside the sets of colour types, layout types, directions and gravities
// keep what the widget had, also where the truncation saturates (1e30).
TEST_F(CwJsonTest, NumbersOutsideTheirSetsKeepTheCurrentValue)
{
    struct Case {
        const char* json;
        ScrollView::Direction scrollDirection;
        ScrollView::Direction listDirection;
        ListView::Gravity gravity;
        Layout::Type layoutType;
        Layout::BackGroundColorType colorType;
    };
    using D = ScrollView::Direction;
    using G = ListView::Gravity;
    using T = Layout::Type;
    using C = Layout::BackGroundColorType;
    // Before each read: direction both / vertical, gravity bottom, layout
    // relative, colour type gradient.
    const Case cases[] = {
        {R"({"direction": 1.9, "gravity": 5, "layoutType": 1, "colorType": 0})", D::VERTICAL, D::VERTICAL,
         G::CENTER_VERTICAL, T::VERTICAL, C::NONE},
        {R"({"direction": 2.99, "gravity": 0, "layoutType": 3, "colorType": 2})", D::HORIZONTAL, D::HORIZONTAL,
         G::LEFT, T::RELATIVE, C::GRADIENT},
        {R"({"direction": 1e30, "gravity": 6, "layoutType": 4, "colorType": 3})", D::BOTH, D::VERTICAL, G::BOTTOM,
         T::RELATIVE, C::GRADIENT},
        {R"({"direction": -1e30, "gravity": -1, "layoutType": -1, "colorType": -1})", D::BOTH, D::VERTICAL,
         G::BOTTOM, T::RELATIVE, C::GRADIENT},
        {R"({"direction": 4, "gravity": 2147483648, "layoutType": 1e10, "colorType": 1e10})", D::BOTH, D::VERTICAL,
         G::BOTTOM, T::RELATIVE, C::GRADIENT},
        {R"({"direction": -0.5, "gravity": 3})", D::NONE, D::VERTICAL, G::TOP, T::ABSOLUTE, C::SOLID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Layout* panel = wrMake<Layout>();
        panel->setLayoutType(T::RELATIVE);
        panel->setBackGroundColorType(C::GRADIENT);
        ccs::LayoutReader::getInstance()->setPropsFromJsonDictionary(panel, json(c.json));
        EXPECT_EQ(panel->getLayoutType(), c.layoutType);
        EXPECT_EQ(panel->getBackGroundColorType(), c.colorType);

        ScrollView* scroll = wrMake<ScrollView>();
        scroll->setDirection(D::BOTH);
        ccs::ScrollViewReader::getInstance()->setPropsFromJsonDictionary(scroll, json(c.json));
        EXPECT_EQ(scroll->getDirection(), c.scrollDirection);

        ListView* list = wrMake<ListView>();
        list->setDirection(D::VERTICAL);
        list->setGravity(G::BOTTOM);
        ccs::ListViewReader::getInstance()->setPropsFromJsonDictionary(list, json(c.json));
        EXPECT_EQ(list->getDirection(), c.listDirection);
        EXPECT_EQ(list->getGravity(), c.gravity);
    }
}

// One UI tree of every container class, as a JSON file and as its compact
// form: the GUI reader finds each reader by class, pages go to the page
// view and items to the list. The forms differ where their defaults do: the
// JSON root takes the panel colours, the compact one black colours and its
// own colour type.
TEST_F(CwJsonTest, WholeUiFilesInBothForms)
{
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "JSON");
        ccs::WidgetReader::beginFile();
        const std::string name = std::string("containers/ui_containers.") + (compact ? "csb" : "json");
        ccs::GUIReader* gui = ccs::GUIReader::getInstance();
        Widget* root = compact ? gui->widgetFromBinaryFile(name.c_str()) : gui->widgetFromJsonFile(name.c_str());
        ASSERT_NE(root, nullptr);
        keep(root);

        auto* panel = dynamic_cast<Layout*>(root);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(wrSize(panel->getContentSize(), 120, 100));
        if (compact) {
            EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
            EXPECT_TRUE(cwColor(panel->getBackGroundColor(), 0, 0, 0));
        } else {
            EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
            EXPECT_TRUE(cwColor(panel->getBackGroundColor(), 150, 200, 255));
            EXPECT_EQ(panel->getBackGroundColorOpacity(), 100);
        }

        auto* scroll = dynamic_cast<ScrollView*>(root->getChildByName("scroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(dynamic_cast<ListView*>(scroll), nullptr);
        EXPECT_TRUE(wrSize(scroll->getContentSize(), 40, 30));
        EXPECT_TRUE(wrSize(scroll->getInnerContainerSize(), 80, 90));
        EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::HORIZONTAL);
        EXPECT_TRUE(scroll->isBounceEnabled());
        EXPECT_NE(scroll->getChildByName("inside"), nullptr);

        auto* list = dynamic_cast<ListView*>(root->getChildByName("list"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
        EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_HORIZONTAL);
        EXPECT_EQ(list->getItemsMargin(), 4.0f);
        ASSERT_EQ(list->getItems().size(), 1u);
        EXPECT_NE(dynamic_cast<cc::ui::Button*>(list->getItem(0)), nullptr);

        auto* pages = dynamic_cast<PageView*>(root->getChildByName("pages"));
        ASSERT_NE(pages, nullptr);
        ASSERT_EQ(pages->getPages().size(), 1u);
        EXPECT_EQ(pages->getPages().at(0)->getName(), "page_1");
        if (!compact) {
            EXPECT_TRUE(cwColor(pages->getBackGroundColor(), 150, 150, 100));
        }
    }
}

} // namespace
