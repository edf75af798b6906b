// The compact binary UI form of panels, scroll, list and page views
// (documents written by containers.py through compact_json.py): start
// values where keys do not come (black colours, the colour type kept), the
// end step's order, cap insets whenever the panel is nine-sliced, the
// adapt-to-screen flag, the inner size kept when the file has none, and
// numbers outside their sets keeping the current value.

#include "studio/CwTestSupport.h"

#include "studio/reader/LayoutReader.h"
#include "studio/reader/ListViewReader.h"
#include "studio/reader/PageViewReader.h"
#include "studio/reader/ScrollViewReader.h"

using namespace corvid::test;
using cc::ui::Layout;
using cc::ui::ListView;
using cc::ui::ScrollView;
using cc::ui::Widget;

namespace {

class CwBinaryTest : public WrTest {
protected:
    void SetUp() override
    {
        WrTest::SetUp();
        ccs::GUIReader::getInstance()->setFilePath("widgets/");
        // Binary scratch values and the adapt-to-screen flag carry over
        // between widgets of one file only.
        ccs::WidgetReader::beginFile();
    }

    static void read(ccs::WidgetReader* reader, Widget* widget, const char* name)
    {
        CwCompact doc(name);
        ASSERT_NE(doc.root(), nullptr) << name;
        reader->setPropsFromBinary(widget, &doc.loader, doc.root());
    }
};

// A panel without colour keys keeps its colour type and background
// opacity but gets black colours, a zero vector and layout type 0.
TEST_F(CwBinaryTest, PanelWithoutColourKeys)
{
    CwLayout* panel = wrMake<CwLayout>();
    panel->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    panel->setBackGroundColor(cc::Color3B(1, 2, 3));
    panel->setBackGroundColor(cc::Color3B(4, 5, 6), cc::Color3B(7, 8, 9));
    panel->setBackGroundColorOpacity(77);
    panel->setLayoutType(Layout::Type::VERTICAL);
    read(ccs::LayoutReader::getInstance(), panel, "ui_panel_plain.csb");

    EXPECT_TRUE(wrSize(panel->getContentSize(), 20, 10));
    EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
    EXPECT_TRUE(cwColor(panel->getBackGroundColor(), 0, 0, 0));
    EXPECT_TRUE(cwColor(panel->getBackGroundStartColor(), 0, 0, 0));
    EXPECT_TRUE(cwColor(panel->getBackGroundEndColor(), 0, 0, 0));
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 77);
    EXPECT_TRUE(cwVec(panel->getBackGroundColorVector(), 0, 0));
    EXPECT_EQ(panel->getLayoutType(), Layout::Type::ABSOLUTE);
    EXPECT_TRUE(cwColor(panel->getBackGroundImageColor(), 255, 255, 255));
    EXPECT_EQ(panel->getBackGroundImage(), nullptr);
}

TEST_F(CwBinaryTest, PanelKeys)
{
    CwLayout* panel = wrMake<CwLayout>();
    read(ccs::LayoutReader::getInstance(), panel, "ui_panel_full.csb");

    EXPECT_TRUE(wrSize(panel->getContentSize(), 30, 20));
    EXPECT_TRUE(panel->isClippingEnabled());
    EXPECT_TRUE(panel->isBackGroundImageScale9Enabled());
    EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
    EXPECT_TRUE(cwColor(panel->getBackGroundColor(), 44, 2, 3));
    EXPECT_TRUE(cwColor(panel->getBackGroundStartColor(), 4, 5, 6));
    EXPECT_TRUE(cwColor(panel->getBackGroundEndColor(), 7, 8, 9));
    EXPECT_TRUE(cwVec(panel->getBackGroundColorVector(), 0.25f, 0.75f));
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 44);
    EXPECT_EQ(panel->image(), "widgets/image.png");
    EXPECT_NE(panel->getBackGroundImage(), nullptr);
    EXPECT_TRUE(wrRect(panel->getBackGroundImageCapInsets(), 1, 2, 3, 4));
    EXPECT_EQ(panel->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_TRUE(cwColor(panel->getBackGroundImageColor(), 10, 20, 30));
    EXPECT_EQ(panel->getBackGroundImageOpacity(), 128);
    EXPECT_TRUE(cwColor(panel->getColor(), 10, 20, 30));
    EXPECT_EQ(panel->getOpacity(), 128);
}

// The cap insets are applied whenever the panel is nine-sliced after the
// pass, also when nine-slicing came from before the file; otherwise the
// panel's insets stay.
TEST_F(CwBinaryTest, CapInsetsFollowTheNineSlicingAfterThePass)
{
    CwLayout* sliced = wrMake<CwLayout>();
    sliced->setBackGroundImageScale9Enabled(true);
    read(ccs::LayoutReader::getInstance(), sliced, "ui_panel_caps.csb");
    EXPECT_TRUE(wrRect(sliced->getBackGroundImageCapInsets(), 6, 0, 7, 0));

    CwLayout* plain = wrMake<CwLayout>();
    plain->setBackGroundImageCapInsets(cc::Rect(9, 9, 9, 9));
    read(ccs::LayoutReader::getInstance(), plain, "ui_panel_caps.csb");
    EXPECT_TRUE(wrRect(plain->getBackGroundImageCapInsets(), 9, 9, 9, 9));
}

TEST_F(CwBinaryTest, ShortImageNodeAndStrayNumbers)
{
    CwLayout* panel = wrMake<CwLayout>();
    // An image node holding only its path still names that file; its missing
    // type reads as 0 (a file beside the UI file).
    read(ccs::LayoutReader::getInstance(), panel, "ui_panel_short_image.csb");
    EXPECT_EQ(panel->image(), "widgets/image.png");
    EXPECT_NE(panel->getBackGroundImage(), nullptr);

    Layout* stray = wrMake<Layout>();
    stray->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    stray->setLayoutType(Layout::Type::VERTICAL);
    read(ccs::LayoutReader::getInstance(), stray, "ui_panel_stray.csb");
    EXPECT_EQ(stray->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(stray->getLayoutType(), Layout::Type::VERTICAL);
}

// "adaptScreen" sizes the widget to the window, and later widgets of the
// same file read through the same reader class; other reader classes and
// later files are not touched.
TEST_F(CwBinaryTest, AdaptScreenCarriesOverWithinAFileAndReader)
{
    Layout* adapted = wrMake<Layout>();
    read(ccs::LayoutReader::getInstance(), adapted, "ui_panel_adapt.csb");
    EXPECT_TRUE(wrSize(adapted->getContentSize(), 64, 64));

    Layout* next = wrMake<Layout>();
    read(ccs::LayoutReader::getInstance(), next, "ui_panel_plain.csb");
    EXPECT_TRUE(wrSize(next->getContentSize(), 64, 64));

    Layout* page = wrMake<cc::ui::PageView>();
    read(ccs::PageViewReader::getInstance(), page, "ui_panel_plain.csb");
    EXPECT_TRUE(wrSize(page->getContentSize(), 20, 10));

    ccs::WidgetReader::beginFile();
    Layout* later = wrMake<Layout>();
    read(ccs::LayoutReader::getInstance(), later, "ui_panel_plain.csb");
    EXPECT_TRUE(wrSize(later->getContentSize(), 20, 10));
}

// Without "innerHeight" the inner container keeps its height (the value
// was undefined before); a direction outside the set (the text saturates
// to the int range) keeps the current one.
TEST_F(CwBinaryTest, ScrollViewKeys)
{
    ScrollView* scroll = wrMake<ScrollView>();
    scroll->setInnerContainerSize(cc::Size(10, 300));
    read(ccs::ScrollViewReader::getInstance(), scroll, "ui_scroll.csb");
    EXPECT_TRUE(wrSize(scroll->getContentSize(), 50, 40));
    EXPECT_TRUE(wrSize(scroll->getInnerContainerSize(), 120, 300));
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_TRUE(scroll->isBounceEnabled());

    ScrollView* stray = wrMake<ScrollView>();
    stray->setDirection(ScrollView::Direction::BOTH);
    stray->setInnerContainerSize(cc::Size(70, 80));
    read(ccs::ScrollViewReader::getInstance(), stray, "ui_scroll_stray.csb");
    EXPECT_EQ(stray->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_TRUE(wrSize(stray->getInnerContainerSize(), 70, 80));
}

TEST_F(CwBinaryTest, ListViewKeys)
{
    ListView* list = wrMake<ListView>();
    list->setGravity(ListView::Gravity::BOTTOM);
    read(ccs::ListViewReader::getInstance(), list, "ui_list.csb");
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_HORIZONTAL);
    EXPECT_EQ(list->getItemsMargin(), 6.5f);

    // Direction 3 is no list direction, gravity 9 no gravity.
    ListView* stray = wrMake<ListView>();
    stray->setDirection(ScrollView::Direction::VERTICAL);
    stray->setGravity(ListView::Gravity::BOTTOM);
    read(ccs::ListViewReader::getInstance(), stray, "ui_list_stray.csb");
    EXPECT_EQ(stray->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(stray->getGravity(), ListView::Gravity::BOTTOM);
}

} // namespace
