// The compact binary UI form of the button, check box, image view and
// loading bar (documents written by widgets.py through compact_json.py):
// values are texts ("true" is not the integer 1), start values where keys do
// not come, the common end step overriding sizes, and resource nodes with
// fewer than three items naming no image.

#include "studio/WrTestSupport.h"

#include "studio/reader/ButtonReader.h"
#include "studio/reader/CheckBoxReader.h"
#include "studio/reader/ImageViewReader.h"
#include "studio/reader/LoadingBarReader.h"

using namespace corvid::test;
using cc::ui::Widget;

namespace {

class WrWidgetBinaryTest : public WrTest {
protected:
    void SetUp() override
    {
        WrTest::SetUp();
        ccs::GUIReader::getInstance()->setFilePath("widgets/");
        // Binary scratch values carry over between widgets of one file only.
        ccs::WidgetReader::beginFile();
    }
};

TEST_F(WrWidgetBinaryTest, ButtonNineSlicingByTheIntegerOne)
{
    WrCompact doc("ui_button_scale9.csb");
    ASSERT_NE(doc.root(), nullptr);
    WrButton* button = wrMake<WrButton>();
    button->setTitleFontSize(30);
    ccs::ButtonReader::getInstance()->setPropsFromBinary(button, &doc.loader, doc.root());
    EXPECT_TRUE(button->isScale9Enabled());
    EXPECT_EQ(button->normal(), "widgets/btn_normal.png");
    EXPECT_TRUE(button->isNormalImageLoaded());
    EXPECT_TRUE(wrRect(button->getCapInsetsNormalRenderer(), 1, 2, 3, 4));
    // No nine-slice size keys: (0, 0), applied after the common end step.
    EXPECT_TRUE(wrSize(button->getContentSize(), 0, 0));
    EXPECT_EQ(button->getTitleText(), "Go");
    EXPECT_EQ(button->getTitleColor(), cc::Color3B(44, 255, 7));
    EXPECT_EQ(button->getTitleFontSize(), 12.0f);
    EXPECT_EQ(button->getTitleFontName(), "DejaVu Sans");

    // "true" is false; without "fontSize" the title size stays.
    WrCompact off("ui_button_true.csb");
    WrButton* plain = wrMake<WrButton>();
    plain->setTitleFontSize(30);
    ccs::ButtonReader::getInstance()->setPropsFromBinary(plain, &off.loader, off.root());
    EXPECT_FALSE(plain->isScale9Enabled());
    EXPECT_EQ(plain->getTitleFontSize(), 30.0f);
}

// A resource node holding only its path is read as naming nothing (its
// third item, the type, is not there to read).
TEST_F(WrWidgetBinaryTest, ShortResourceNodeNamesNoImage)
{
    WrCompact doc("ui_button_short.csb");
    ASSERT_NE(doc.root(), nullptr);
    WrButton* button = wrMake<WrButton>();
    ccs::ButtonReader::getInstance()->setPropsFromBinary(button, &doc.loader, doc.root());
    EXPECT_EQ(button->normal(), "");
    EXPECT_FALSE(button->isNormalImageLoaded());
}

TEST_F(WrWidgetBinaryTest, CheckBoxReadsCommonAndImageKeysInOnePass)
{
    WrCompact doc("ui_checkbox.csb");
    ASSERT_NE(doc.root(), nullptr);
    WrCheckBox* box = wrMake<WrCheckBox>();
    ccs::CheckBoxReader::getInstance()->setPropsFromBinary(box, &doc.loader, doc.root());
    // The disabled box's path is two characters (empty), the pressed box's
    // node has two items (skipped), the disabled cross is a sheet frame.
    EXPECT_EQ(box->names(),
              (std::vector<std::string>{"widgets/box.png", "", "widgets/cross.png", "", "c.png"}));
    EXPECT_EQ(box->types()[4], Widget::TextureResType::PLIST);
    EXPECT_EQ(box->getOpacity(), 100);
    EXPECT_EQ(box->getPositionX(), 5.0f);
    EXPECT_TRUE(wrSize(box->getContentSize(), 12, 12));
}

TEST_F(WrWidgetBinaryTest, ImageViewEndsWithTheCommonSize)
{
    WrCompact doc("ui_imageview.csb");
    ASSERT_NE(doc.root(), nullptr);
    WrImageView* image = wrMake<WrImageView>();
    ccs::ImageViewReader::getInstance()->setPropsFromBinary(image, &doc.loader, doc.root());
    EXPECT_EQ(image->file(), "widgets/image.png");
    EXPECT_TRUE(image->isScale9Enabled());
    EXPECT_TRUE(wrRect(image->getCapInsets(), 0, 0, 2, 0));
    EXPECT_TRUE(wrSize(image->getContentSize(), 25, 15));
}

TEST_F(WrWidgetBinaryTest, LoadingBarPercentStartsAtTheBars)
{
    ccs::LoadingBarReader* reader = ccs::LoadingBarReader::getInstance();
    WrCompact doc("ui_loadingbar.csb");
    ASSERT_NE(doc.root(), nullptr);
    WrLoadingBar* bar = wrMake<WrLoadingBar>();
    bar->setPercent(42);
    reader->setPropsFromBinary(bar, &doc.loader, doc.root());
    EXPECT_EQ(bar->file(), "widgets/bar.png");
    EXPECT_EQ(bar->getPercent(), 42.0f);
    EXPECT_EQ(bar->getDirection(), cc::ui::LoadingBar::Direction::RIGHT);
    EXPECT_TRUE(wrSize(bar->getContentSize(), 40, 6));

    WrCompact percent("ui_loadingbar_percent.csb");
    WrLoadingBar* sliced = wrMake<WrLoadingBar>();
    reader->setPropsFromBinary(sliced, &percent.loader, percent.root());
    EXPECT_EQ(sliced->getPercent(), 35.0f);
    EXPECT_TRUE(sliced->isScale9Enabled());
    EXPECT_TRUE(wrRect(sliced->getCapInsets(), 3, 0, 0, 0));
}

} // namespace
