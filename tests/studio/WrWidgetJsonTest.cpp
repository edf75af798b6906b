// The UI JSON form of the button, check box, image view and loading bar:
// resource paths under the UI file's folder, the per-form defaults (title
// size 14, bar percent 100, cap insets (0, 0, 1, 1), image size 80 x 80)
// and the keys whose absence leaves the widget alone.

#include "studio/WrTestSupport.h"

#include "studio/reader/ButtonReader.h"
#include "studio/reader/CheckBoxReader.h"
#include "studio/reader/ImageViewReader.h"
#include "studio/reader/LoadingBarReader.h"

using namespace corvid::test;
using cc::ui::Widget;

namespace {

class WrWidgetJsonTest : public WrTest {
protected:
    void SetUp() override
    {
        WrTest::SetUp();
        // The UI file's folder: type 0 paths are read under it.
        ccs::GUIReader::getInstance()->setFilePath("widgets/");
    }

    const rapidjson::Value& json(const std::string& text)
    {
        docs.emplace_back(std::make_unique<rapidjson::Document>());
        EXPECT_TRUE(cc::parseJsonDocument(*docs.back(), text)) << text;
        return *docs.back();
    }

    std::vector<std::unique_ptr<rapidjson::Document>> docs;
};

TEST_F(WrWidgetJsonTest, ButtonImagesTitleAndNineSlicing)
{
    ccs::ButtonReader* reader = ccs::ButtonReader::getInstance();
    WrButton* button = wrMake<WrButton>();
    button->setTitleText("kept");
    button->setContentSize(cc::Size(33, 44));
    reader->setPropsFromJsonDictionary(button, json(R"({
        "width": 33, "height": 44, "scale9Enable": true,
        "capInsetsX": 1, "capInsetsY": 2, "capInsetsWidth": 3, "capInsetsHeight": 4, "scale9Width": 70,
        "normalData": {"resourceType": 0, "path": "btn_normal.png"},
        "pressedData": {"resourceType": 1, "path": "a.png"},
        "textColorG": 300, "fontName": "DejaVu Sans"})"));
    EXPECT_EQ(button->normal(), "widgets/btn_normal.png");
    EXPECT_TRUE(button->isNormalImageLoaded());
    EXPECT_EQ(button->pressed(), "a.png");
    EXPECT_TRUE(button->isPressedImageLoaded());
    EXPECT_FALSE(button->isDisabledImageLoaded());
    EXPECT_TRUE(button->isScale9Enabled());
    EXPECT_TRUE(wrRect(button->getCapInsetsNormalRenderer(), 1, 2, 3, 4));
    // Only "scale9Width": the size stays the common one.
    EXPECT_TRUE(wrSize(button->getContentSize(), 33, 44));
    // No "text": the title stays; colour channels default to 255 (low
    // eight bits kept), size to 14.
    EXPECT_EQ(button->getTitleText(), "kept");
    EXPECT_EQ(button->getTitleColor(), cc::Color3B(255, 44, 255));
    EXPECT_EQ(button->getTitleFontSize(), 14.0f);
    EXPECT_EQ(button->getTitleFontName(), "DejaVu Sans");

    WrButton* sized = wrMake<WrButton>();
    reader->setPropsFromJsonDictionary(sized, json(R"({"scale9Enable": true, "scale9Width": 70,
        "scale9Height": 20, "text": "Go", "fontSize": 9})"));
    EXPECT_TRUE(wrSize(sized->getContentSize(), 70, 20));
    EXPECT_TRUE(wrRect(sized->getCapInsetsNormalRenderer(), 0, 0, 0, 0));
    EXPECT_EQ(sized->getTitleText(), "Go");
    EXPECT_EQ(sized->getTitleFontSize(), 9.0f);

    // A null "text" leaves the title too.
    reader->setPropsFromJsonDictionary(sized, json(R"({"text": null})"));
    EXPECT_EQ(sized->getTitleText(), "Go");
}

TEST_F(WrWidgetJsonTest, CheckBoxImagesInTheirOrder)
{
    WrCheckBox* box = wrMake<WrCheckBox>();
    box->setSelected(true);
    ccs::CheckBoxReader::getInstance()->setPropsFromJsonDictionary(box, json(R"({
        "backGroundBoxData": {"path": "box.png"},
        "frontCrossData": {"resourceType": 0, "path": "cross.png"},
        "backGroundBoxDisabledData": {"resourceType": 1, "path": "d.png"},
        "frontCrossDisabledData": {"resourceType": 7, "path": "cross_disabled.png"}})"));
    using T = Widget::TextureResType;
    EXPECT_EQ(box->names(), (std::vector<std::string>{"widgets/box.png", "", "widgets/cross.png", "d.png", ""}));
    EXPECT_EQ(box->types()[3], T::PLIST);
    // No selected-state key in this form: the state stays.
    EXPECT_TRUE(box->isSelected());
}

TEST_F(WrWidgetJsonTest, ImageViewDefaultsAndMissingPath)
{
    ccs::ImageViewReader* reader = ccs::ImageViewReader::getInstance();
    WrImageView* sliced = wrMake<WrImageView>();
    reader->setPropsFromJsonDictionary(sliced, json(R"({"scale9Enable": true,
        "fileNameData": {"resourceType": 0, "path": "image.png"}})"));
    EXPECT_EQ(sliced->file(), "widgets/image.png");
    EXPECT_TRUE(sliced->isScale9Enabled());
    EXPECT_TRUE(wrSize(sliced->getContentSize(), 80, 80));
    EXPECT_TRUE(wrRect(sliced->getCapInsets(), 0, 0, 1, 1));

    // No "path" (or no sub-object): no image; the other keys still apply.
    for (const char* text : {R"({"fileNameData": {"resourceType": 0}, "scale9Enable": true, "scale9Width": 5})",
                             R"({"scale9Enable": true, "scale9Width": 5})"}) {
        WrImageView* image = wrMake<WrImageView>();
        reader->setPropsFromJsonDictionary(image, json(text));
        EXPECT_EQ(image->file(), "") << text;
        EXPECT_TRUE(wrSize(image->getContentSize(), 5, 80)) << text;
    }
}

TEST_F(WrWidgetJsonTest, LoadingBarDefaultsAndSize)
{
    ccs::LoadingBarReader* reader = ccs::LoadingBarReader::getInstance();
    WrLoadingBar* bar = wrMake<WrLoadingBar>();
    bar->setPercent(10);
    reader->setPropsFromJsonDictionary(bar, json(R"({"textureData": {"path": "bar.png"}, "scale9Enable": true,
        "width": 40, "height": 6, "direction": 1})"));
    EXPECT_EQ(bar->file(), "widgets/bar.png");
    EXPECT_EQ(bar->getPercent(), 100.0f);
    EXPECT_EQ(bar->getDirection(), cc::ui::LoadingBar::Direction::RIGHT);
    EXPECT_TRUE(wrRect(bar->getCapInsets(), 0, 0, 1, 1));
    EXPECT_TRUE(wrSize(bar->getContentSize(), 40, 6));

    // The window size that "adaptScreen" gives is replaced by the bar's own
    // size keys, (0, 0) when missing; cap insets only with nine-slicing.
    WrLoadingBar* adapted = wrMake<WrLoadingBar>();
    reader->setPropsFromJsonDictionary(adapted, json(R"({"adaptScreen": true, "percent": 35,
        "capInsetsX": 5})"));
    EXPECT_TRUE(wrSize(adapted->getContentSize(), 0, 0));
    EXPECT_EQ(adapted->getPercent(), 35.0f);
    EXPECT_TRUE(wrRect(adapted->getCapInsets(), 0, 0, 0, 0));
}

} // namespace
