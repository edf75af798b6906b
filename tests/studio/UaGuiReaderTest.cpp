// The GUI reader over the fixtures of tests/fixtures/studio/uiaction: the
// four image widgets read from JSON and compact files alike, children placed
// by their parent's kind, old class names, classes nobody registers, the
// design size, the version rule, script-style custom widgets, and factory
// names that make something other than a widget reader.

#include "studio/UaTestSupport.h"

#include "2d/text/Label.h"
#include "base/ObjectFactory.h"
#include "studio/GUIReader.h"
#include "studio/WidgetPropertiesReader.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/LoadingBar.h"
#include "ui/UIHelper.h"

#include <climits>

using namespace corvid::test;
using cc::Size;
using cc::Vec2;
using cc::ui::Helper;
using cc::ui::Widget;

namespace {

std::string uaSize(const Size& s)
{
    return std::to_string(s.width) + " x " + std::to_string(s.height);
}

// The handler a script-defined widget reader registers.
class UaCustomHandler : public cc::Ref {
public:
    void parse(const std::string& classType, cc::Ref* widget, const rapidjson::Value& doc)
    {
        ++calls;
        lastClass = classType;
        lastWidget = widget;
        speed = doc.IsObject() && doc.HasMember("speed") && doc["speed"].IsInt() ? doc["speed"].GetInt() : -1;
    }
    int calls = 0;
    std::string lastClass;
    cc::Ref* lastWidget = nullptr;
    int speed = 0;
};

cc::Ref* uaMakeCustomWidget()
{
    return UaProbeWidget::create(0);
}

// Registered under a reader's name, but no reader.
cc::Ref* uaMakeNotAReader()
{
    return cc::Node::create();
}

class UaGuiReaderTest : public UaTest {
protected:
    void SetUp() override
    {
        UaTest::SetUp();
        ccs::GUIReader::destroyInstance();
        cc::Director::getInstance()->setWinSize(Size(64, 48));
    }
    void TearDown() override
    {
        ccs::GUIReader::destroyInstance();
        UaTest::TearDown();
    }

    static ccs::GUIReader* reader() { return ccs::GUIReader::getInstance(); }
    static std::string path(const char* name) { return fixture(std::string("studio/uiaction/") + name); }
    static Widget* read(const std::string& file)
    {
        const bool compact = file.size() > 4 && file.compare(file.size() - 4, 4, ".csb") == 0;
        return compact ? reader()->widgetFromBinaryFile(file.c_str()) : reader()->widgetFromJsonFile(file.c_str());
    }
};

TEST_F(UaGuiReaderTest, VersionIntegers)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"1.2.0.0", 1200},
        {"0.2.5.0", 250},
        {"0.2.4.9", 249},
        {"1.0.0", 0},
        {"", 0},
        {"12.3.4.5", 12345},
        {"1.6.0.0.7", 1600},
        // No dots: the text loses its last character at each step.
        {"1234567", 1247037284},
        {"12345678", INT_MAX},
        {"1.2.3456", 1000 + 200 + 34560 + 345},
        // Long digit runs saturate instead of overflowing.
        {"99999999999999999999.0.0.0", INT_MAX},
        {"0.0.0.99999999999", INT_MAX},
        {"-9999999999.0.0.0", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reader()->getVersionInteger(c.text), c.value) << c.text;
    EXPECT_EQ(reader()->getVersionInteger(nullptr), 0);
}

TEST_F(UaGuiReaderTest, ImageWidgetsReadAlikeFromJsonAndCompactFiles)
{
    for (const char* file : {"widgets.json", "widgets.csb"}) {
        SCOPED_TRACE(file);
        Widget* top = read(path(file));
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(reader()->getFilePath(), fixture("studio/uiaction") + "/");
        EXPECT_EQ(uaSize(reader()->getFileDesignSize(path(file).c_str())), uaSize(Size(480, 320)));
        // A root panel without a size takes the design size.
        ASSERT_NE(dynamic_cast<cc::ui::Layout*>(top), nullptr);
        EXPECT_EQ(uaSize(top->getContentSize()), uaSize(Size(480, 320)));
        // The class nobody registers is dropped with its subtree.
        EXPECT_EQ(top->getChildrenCount(), 4);
        EXPECT_EQ(Helper::seekWidgetByName(top, "lost"), nullptr);
        EXPECT_EQ(Helper::seekWidgetByName(top, "orphan"), nullptr);

        // "TextButton" is a button; its plain child is placed from the
        // button's anchor: (10, 0) + (50, 20).
        auto* button = dynamic_cast<cc::ui::Button*>(Helper::seekWidgetByName(top, "button"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getActionTag(), 21);
        EXPECT_EQ(button->getPosition(), Vec2(100, 50));
        EXPECT_EQ(uaSize(button->getContentSize()), uaSize(Size(100, 40)));
        EXPECT_EQ(button->getTitleText(), "Go");
        Widget* inner = Helper::seekWidgetByName(top, "inner");
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->getParent(), button);
        EXPECT_EQ(inner->getPosition(), Vec2(60, 20));

        // Images found beside the file: each widget takes its image's size.
        auto* check = dynamic_cast<cc::ui::CheckBox*>(Helper::seekWidgetByName(top, "check"));
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(uaSize(check->getContentSize()), uaSize(Size(16, 16)));
        auto* image = dynamic_cast<cc::ui::ImageView*>(Helper::seekWidgetByName(top, "image"));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(uaSize(image->getContentSize()), uaSize(Size(30, 12)));
        auto* bar = dynamic_cast<cc::ui::LoadingBar*>(Helper::seekWidgetByName(top, "bar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(uaSize(bar->getContentSize()), uaSize(Size(50, 8)));
        EXPECT_FLOAT_EQ(bar->getPercent(), 40);

        // A percent-placed child of a widget that lays nothing out moves by
        // the parent's anchor.
        Widget* placed = Helper::seekWidgetByName(top, "placed");
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->getPositionType(), Widget::PositionType::PERCENT);
        EXPECT_NEAR(placed->getPositionPercent().x, 0.6f, 1e-6f);
        EXPECT_NEAR(placed->getPositionPercent().y, 0.7f, 1e-6f);

        // The file's animation is filed under its name and bound to the image.
        ccs::ActionObject* blink = manager()->getActionByName(file, "blink");
        ASSERT_NE(blink, nullptr);
        ASSERT_EQ(blink->getActionNodes().size(), 1);
        EXPECT_EQ(blink->getActionNodes().at(0)->getObject(), image);
        manager()->releaseActions();
        drain();
    }
}

TEST_F(UaGuiReaderTest, DesignSizeAndRootSizeRules)
{
    // The tree comes before the design size: the window's size is recorded
    // and the root panel keeps the (0, 0) read so far.
    Widget* late = read(path("late_design.csb"));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(uaSize(reader()->getFileDesignSize(path("late_design.csb").c_str())), uaSize(Size(64, 48)));
    EXPECT_EQ(uaSize(late->getContentSize()), uaSize(Size(0, 0)));

    TempDir dir;
    // A root of another class keeps its zero size; a design size of 0
    // records the window.
    writeFile(dir.file("plain.json"), R"({"version": "1.6.0.0", "designWidth": 300, "designHeight": 0,
        "widgetTree": {"classname": "Widget", "options": {"name": "w"}}})");
    Widget* plain = read(dir.file("plain.json"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getName(), "w");
    EXPECT_EQ(uaSize(plain->getContentSize()), uaSize(Size(0, 0)));
    EXPECT_EQ(uaSize(reader()->getFileDesignSize(dir.file("plain.json").c_str())), uaSize(Size(64, 48)));
    EXPECT_EQ(reader()->getFilePath(), dir.path() + "/");
}

TEST_F(UaGuiReaderTest, OldMissingAndBrokenFilesGiveNoWidget)
{
    // Files before version 0.2.5.0 go to the old generation, which reads
    // JSON only.
    cc::ui::Widget* old = read(path("old.json"));
    ASSERT_NE(old, nullptr);
    EXPECT_NE(dynamic_cast<cc::ui::Layout*>(old), nullptr);
    EXPECT_TRUE(old->getContentSize().equals(cc::Size(480, 320)));
    EXPECT_EQ(read(path("old.csb")), nullptr);
    // A name without a directory leaves the file path empty.
    EXPECT_EQ(read("nofile.json"), nullptr);
    EXPECT_EQ(reader()->getFilePath(), "");
    EXPECT_EQ(read("nofile.csb"), nullptr);

    TempDir dir;
    // Cut short: the compact document does not bind.
    const std::string bytes = readFile(path("widgets.csb"));
    writeFile(dir.file("cut.csb"), bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(read(dir.file("cut.csb")), nullptr);
    writeFile(dir.file("bad.json"), "{\"version\": \"1.6.0.0\", \"widgetTree\": {");
    EXPECT_EQ(read(dir.file("bad.json")), nullptr);
}

// A button's "fontSize" in a compact UI file is a float text. The title
// takes it truncated when an int holds it; a size no int holds (beyond the
// range, the largest float, an infinity) leaves the title at its size rather
// than being converted (which gave INT_MIN). Files by the independent
// compact writer, read by the GUI reader.
TEST_F(UaGuiReaderTest, CompactButtonFontSizesBeyondIntKeepTheTitleSize)
{
    const struct {
        const char* text;
        float titleSize; // getTitleFontSize afterwards
        float labelSize; // the title label's system font size
    } cases[] = {
        {"12.7", 12, 12.7f}, {"-3.5", -3, -3.5f}, {"1e30", 10, 0}, {"-1e30", 10, 0},
        {"1e39", 10, 0},     {"1e999", 10, 0},    {"-1e999", 10, 0}, {"2147483648", 10, 0},
    };
    TempDir dir;
    std::string script = "import sys\nsys.path.insert(0, '" + fixture("studio") +
                         "')\nimport compact_json as cj\n"
                         "for i, text in enumerate(sys.argv[2:]):\n"
                         "    button = {'classname': 'Button', 'name': 'b',\n"
                         "              'options': {'name': 'b', 'text': 'Go', 'fontSize': cj.Raw('T', text)},\n"
                         "              'children': []}\n"
                         "    doc = {'version': '1.6.0.0', 'designWidth': 64, 'designHeight': 48,\n"
                         "           'widgetTree': {'classname': 'Panel', 'options': {'name': 'root'}, 'children': [button]}}\n"
                         "    open('%s/size%d.csb' % (sys.argv[1], i), 'wb').write(cj.dumps(doc))\n";
    writeFile(dir.file("write.py"), script);
    std::string command = "/usr/bin/python3 " + dir.file("write.py") + " " + dir.file("");
    for (const auto& c : cases)
        command += std::string(" ") + c.text;
    ASSERT_EQ(run(command), 0);

    const float startLabelSize = cc::ui::Button::create()->getTitleRenderer()->getSystemFontSize();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].text);
        Widget* top = read(dir.file("size" + std::to_string(i) + ".csb"));
        ASSERT_NE(top, nullptr);
        auto* button = dynamic_cast<cc::ui::Button*>(Helper::seekWidgetByName(top, "b"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getTitleText(), "Go");
        EXPECT_EQ(button->getTitleFontSize(), cases[i].titleSize);
        EXPECT_EQ(button->getTitleRenderer()->getSystemFontSize(),
                  cases[i].labelSize != 0 ? cases[i].labelSize : startLabelSize);
    }
}

TEST_F(UaGuiReaderTest, CustomWidgetsAndFactoryNamesThatAreNoReaders)
{
    auto* handler = new UaCustomHandler();
    reader()->registerTypeAndCallBack("UaCustom", &uaMakeCustomWidget, handler,
                                      parseselector(UaCustomHandler::parse));
    cc::ObjectFactory::TInfo("UaOdd", &uaMakeCustomWidget);
    cc::ObjectFactory::TInfo("UaOddReader", &uaMakeNotAReader);
    EXPECT_EQ(ccs::WidgetPropertiesReader::createWidgetReaderProtocol("UaOddReader"), nullptr);
    EXPECT_EQ(ccs::WidgetPropertiesReader::createGUI("UaOddReader"), nullptr);

    for (const char* file : {"custom.json", "custom.csb"}) {
        SCOPED_TRACE(file);
        handler->calls = 0;
        Widget* top = read(path(file));
        ASSERT_NE(top, nullptr);
        // The custom class: the plain widget's reader, then the handler with
        // the parsed custom property.
        Widget* custom = Helper::seekWidgetByName(top, "custom");
        ASSERT_NE(custom, nullptr);
        EXPECT_EQ(custom->getActionTag(), 31);
        EXPECT_EQ(custom->getPositionX(), 3);
        EXPECT_EQ(handler->calls, 1);
        EXPECT_EQ(handler->lastClass, "UaCustom");
        EXPECT_EQ(handler->lastWidget, custom);
        EXPECT_EQ(handler->speed, 5);
        // "UaOddReader" makes a node: never called as a reader, so the
        // widget is read by its kind's reader.
        Widget* odd = Helper::seekWidgetByName(top, "odd");
        ASSERT_NE(odd, nullptr);
        EXPECT_EQ(odd->getActionTag(), 32);
        EXPECT_EQ(odd->getPositionX(), 4);
        drain();
    }
    handler->release();
}

TEST_F(UaGuiReaderTest, ClassNamesAndReaderNames)
{
    using R = ccs::WidgetPropertiesReader;
    const std::pair<const char*, const char*> names[] = {
        {"Panel", "Layout"},         {"TextArea", "Text"},          {"TextButton", "Button"}, {"Label", "Text"},
        {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"}, {"Slider", "Slider"},     {"", ""},
    };
    for (const auto& n : names) {
        EXPECT_EQ(R::getGUIClassName(n.first), n.second);
        EXPECT_EQ(R::getWidgetReaderClassName(std::string(n.first)), std::string(n.second) + "Reader");
    }
    reader();
    EXPECT_EQ(R::getWidgetReaderClassName(R::createGUI("TextButton")), "ButtonReader");
    EXPECT_EQ(R::getWidgetReaderClassName(R::createGUI("ListView")), "ListViewReader");
    EXPECT_EQ(R::getWidgetReaderClassName(R::createGUI("Label")), "TextReader");
    EXPECT_EQ(R::getWidgetReaderClassName(R::createGUI("Widget")), "WidgetReader");
    EXPECT_EQ(R::getWidgetReaderClassName(static_cast<Widget*>(nullptr)), "");
    EXPECT_EQ(R::createGUI("Nothing"), nullptr);
}

} // namespace
