// The widget reader's common properties in JSON, compact binary and
// FlatBuffers form, the resource paths, and the node reader's FlatBuffers
// defaults.

#include "NfTestSupport.h"

#include "studio/CompactLoader.h"
#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/NodeReader.h"
#include "studio/reader/WidgetReader.h"
#include "ui/LayoutParameter.h"
#include "ui/Widget.h"

#include <cstring>
#include <string>

namespace corvid::test {
namespace {

using cc::ui::Widget;

// A reader of its own (with its own scratch values) whose adapt-to-screen
// flag the test sets, as the layout readers' "adaptScreen" key does.
class NfScratchReader : public ccs::WidgetReader {
public:
    void setAdaptScreen(bool adapt) { _isAdaptScreen = adapt; }
    bool adaptScreen() const { return _isAdaptScreen; }
};

// Gives each test the compact document widgets.compact, bound to a loader, next to helpers for
// widgets and JSON options. The members of the document's root each serve as the options of one
// widget or resource.
class NfWidgetReader : public NfTest {
protected:
    void SetUp() override
    {
        NfTest::SetUp();
        compact = readFile(nodefile("widgets.compact"));
        ASSERT_TRUE(loader.bindBuffer(&compact[0], compact.size()));
    }

    // The member object `name` of the compact document's root.
    ccs::stExpCompactNode* member(const char* name)
    {
        // A linear search that returns the first child with the given name, as a pointer into the
        // array the loader hands out.
        ccs::stExpCompactNode* root = loader.getRootNode();
        ccs::stExpCompactNode* children = root->getChildren(&loader);
        for (int i = 0; i < root->getChildCount(); ++i) {
            if (std::strcmp(children[i].getName(&loader), name) == 0)
                return &children[i];
        }
        // This failure does not stop the test: the caller goes on with a null node, so a misspelt
        // name is reported here first.
        ADD_FAILURE() << "no member " << name;
        return nullptr;
    }

    Widget* widget() { return keep(Widget::create()); }

    // The parse is checked with EXPECT because gtest's fatal assertions work only in functions
    // returning void. Malformed text fails the test, yet a document is still returned.
    static rapidjson::Document json(const char* text)
    {
        rapidjson::Document document;
        EXPECT_TRUE(cc::parseJsonDocument(document, text)) << text;
        return document;
    }

    // Declared before the loader, so it is destroyed after it; the loader was bound to this
    // string's bytes.
    std::string compact;
    ccs::CompactLoader loader;
};

TEST_F(NfWidgetReader, JsonCommonProperties)
{
    ccs::WidgetReader* reader = ccs::WidgetReader::getInstance();
    Widget* w = widget();
    const auto options = json(R"({"ignoreSize": false, "sizeType": 1, "positionType": 1, "sizePercentX": 0.5,
        "sizePercentY": 0.25, "positionPercentX": 0.1, "positionPercentY": 0.2, "width": 30, "height": 20,
        "tag": 4, "actiontag": 9, "touchAble": true, "name": "w", "x": 3, "y": 4, "scaleX": 2, "scaleY": 3,
        "rotation": 45, "visible": false, "ZOrder": 6, "opacity": 300, "colorR": 1, "colorG": 2, "colorB": 3,
        "anchorPointX": 0.2, "anchorPointY": 0.8, "flipX": true,
        "layoutParameter": {"type": 1, "gravity": 4, "marginLeft": 1, "marginTop": 2, "marginRight": 3,
                            "marginDown": 4}})");
    // The same options go through both calls, and the checks below look at what the two leave
    // behind together.
    reader->setPropsFromJsonDictionary(w, options);
    reader->setColorPropsFromJsonDictionary(w, options);

    EXPECT_EQ(w->getSizeType(), Widget::SizeType::PERCENT);
    EXPECT_EQ(w->getPositionType(), Widget::PositionType::PERCENT);
    EXPECT_EQ(w->getTag(), 4);
    EXPECT_EQ(w->getActionTag(), 9);
    EXPECT_TRUE(w->isTouchEnabled());
    EXPECT_EQ(w->getName(), "w");
    EXPECT_FLOAT_EQ(w->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(w->getScaleY(), 3.0f);
    EXPECT_FLOAT_EQ(w->getRotation(), 45.0f);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->getLocalZOrder(), 6);
    // The value is cut to its low byte, not clamped: 300 - 256 gives 44, where clamping would give
    // 255.
    EXPECT_EQ(w->getOpacity(), 300 & 0xff);
    EXPECT_EQ(w->getColor(), cc::Color3B(1, 2, 3));
    EXPECT_EQ(w->getAnchorPoint(), cc::Vec2(0.2f, 0.8f));
    EXPECT_TRUE(w->isFlippedX());
    EXPECT_FALSE(w->isFlippedY());
    auto* linear = dynamic_cast<cc::ui::LinearLayoutParameter*>(w->getLayoutParameter());
    ASSERT_NE(linear, nullptr);
    // Type 1 in the options selects the linear parameter, and gravity 4 comes out as BOTTOM.
    EXPECT_EQ(linear->getGravity(), cc::ui::LinearLayoutParameter::LinearGravity::BOTTOM);
    const cc::ui::Margin& margin = linear->getMargin();
    EXPECT_EQ(cc::Vec2(margin.left, margin.top), cc::Vec2(1, 2));
    // The key "marginDown" ends up in the margin's bottom, here 4.
    EXPECT_EQ(cc::Vec2(margin.right, margin.bottom), cc::Vec2(3, 4));
}

TEST_F(NfWidgetReader, JsonMissingKeys)
{
    ccs::WidgetReader* reader = ccs::WidgetReader::getInstance();
    Widget* w = widget();
    // These values differ from those of a fresh widget, so a property that is kept can be told
    // from one that is reset.
    w->setVisible(false);
    w->setOpacity(77);
    w->setAnchorPoint(cc::Vec2(0.3f, 0.3f));
    cc::ui::LayoutParameter* before = w->getLayoutParameter();
    const auto options = json(R"({"colorR": 10, "anchorPointY": 0.9, "layoutParameter": {"type": 3}})");
    reader->setPropsFromJsonDictionary(w, options);
    reader->setColorPropsFromJsonDictionary(w, options);

    // Unlike visibility and opacity, the name is not left alone: without the key it becomes
    // "default".
    EXPECT_EQ(w->getName(), "default");
    EXPECT_FALSE(w->isVisible()) << "a widget without \"visible\" keeps its visibility";
    EXPECT_EQ(w->getOpacity(), 77);
    // Only red is given; the two missing channels come out as 255.
    EXPECT_EQ(w->getColor(), cc::Color3B(10, 255, 255));
    // The anchor's coordinates are handled one by one: x keeps the 0.3 set above while y takes 0.9
    // from the options.
    EXPECT_EQ(w->getAnchorPoint(), cc::Vec2(0.3f, 0.9f));
    EXPECT_EQ(w->getLayoutParameter(), before) << "a parameter of type 3 attaches nothing";
}

TEST_F(NfWidgetReader, BinaryValuesAndScratchValuesWithinAFile)
{
    // Created with new and released by hand at the end. The checks in between are all non-fatal,
    // so a failing one does not skip that release.
    NfScratchReader* reader = new NfScratchReader();
    ccs::WidgetReader::beginFile();

    Widget* first = widget();
    reader->setPropsFromBinary(first, &loader, member("first"));
    // This size is what the second widget inherits below.
    EXPECT_EQ(nfSize(first->getContentSize()), cc::Vec2(30, 10));
    EXPECT_FALSE(first->isTouchEnabled()) << "\"true\" is not the integer 1";
    EXPECT_EQ(first->getName(), "default");
    EXPECT_EQ(first->getPosition(), cc::Vec2(4, 5));
    EXPECT_EQ(first->getLocalZOrder(), 3);
    EXPECT_FALSE(first->isVisible());
    // The plain widget's own loop leaves the colour keys to the widget readers.
    EXPECT_EQ(first->getColor(), cc::Color3B::WHITE);
    EXPECT_EQ(first->getOpacity(), 255);

    // In one file a widget without "width" keeps the previous one's.
    Widget* second = widget();
    reader->setPropsFromBinary(second, &loader, member("second"));
    EXPECT_EQ(nfSize(second->getContentSize()), cc::Vec2(30, 10));
    EXPECT_TRUE(second->isTouchEnabled());
    EXPECT_EQ(second->getName(), "two");

    // A new file starts afresh, also from an adapt-to-screen flag.
    reader->setAdaptScreen(true);
    ccs::WidgetReader::beginFile();
    Widget* third = widget();
    reader->setPropsFromBinary(third, &loader, member("second"));
    EXPECT_FALSE(reader->adaptScreen());
    // The same member "second" gave 30 by 10 above and gives 0 by 0 now, so the earlier size came
    // from the first widget's scratch values and not from the file.
    EXPECT_EQ(nfSize(third->getContentSize()), cc::Vec2(0, 0));
    reader->release();
}

TEST_F(NfWidgetReader, BinaryLayoutParameter)
{
    ccs::WidgetReader* reader = ccs::WidgetReader::getInstance();
    Widget* w = widget();
    reader->setPropsFromBinary(w, &loader, member("relative"));
    auto* relative = dynamic_cast<cc::ui::RelativeLayoutParameter*>(w->getLayoutParameter());
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->getRelativeName(), "r");
    EXPECT_EQ(relative->getRelativeToWidgetName(), "t");
    EXPECT_EQ(relative->getAlign(), cc::ui::RelativeLayoutParameter::RelativeAlign::CENTER_IN_PARENT);
    EXPECT_EQ(relative->getMargin().left, 1);
    EXPECT_EQ(relative->getMargin().bottom, 4);

    // The pointer is compared for identity, so replacing the parameter with an equal one would be
    // noticed too.
    Widget* untyped = widget();
    cc::ui::LayoutParameter* before = untyped->getLayoutParameter();
    reader->setPropsFromBinary(untyped, &loader, member("untyped"));
    EXPECT_EQ(untyped->getLayoutParameter(), before) << "without \"type\" nothing is attached";
}

TEST_F(NfWidgetReader, ResourcePaths)
{
    ccs::WidgetReader* reader = ccs::WidgetReader::getInstance();
    // Sets the folder that LOCAL paths are prefixed with, so it must come before the lookups.
    // PLIST names stay bare: "a.png" gives "ui/a.png" as LOCAL and "a.png" as PLIST.
    ccs::GUIReader::getInstance()->setFilePath("ui/");
    using Type = Widget::TextureResType;

    const auto options = json(R"({"file": {"path": "a.png"}})");
    // A reference into options, which therefore has to stay alive for the lookups below.
    const rapidjson::Value& file = options["file"];
    EXPECT_EQ(reader->getResourcePath(file, "path", Type::LOCAL), "ui/a.png");
    EXPECT_EQ(reader->getResourcePath(file, "path", Type::PLIST), "a.png");
    // The cast makes a resource type that is neither LOCAL nor PLIST; it yields an empty path
    // rather than a guess.
    EXPECT_EQ(reader->getResourcePath(file, "path", static_cast<Type>(2)), "");
    EXPECT_EQ(reader->getResourcePath(file, "none", Type::PLIST), "");

    EXPECT_EQ(reader->getResourcePath(&loader, member("res3"), Type::LOCAL), "ui/image.png");
    EXPECT_EQ(reader->getResourcePath(&loader, member("res3"), Type::PLIST), "image.png");
    EXPECT_EQ(reader->getResourceType(&loader, member("res3")), 1);
    // A resource node holding only its path still names that path; its
    // missing type reads as 0.
    EXPECT_EQ(reader->getResourcePath(&loader, member("res1"), Type::LOCAL), "ui/image.png");
    EXPECT_EQ(reader->getResourcePath(&loader, member("res1"), Type::PLIST), "image.png");
    EXPECT_EQ(reader->getResourceType(&loader, member("res1")), 0);
    // A path of one or two characters names nothing.
    EXPECT_EQ(reader->getResourcePath(&loader, member("resShort"), Type::LOCAL), "");
}

TEST_F(NfWidgetReader, FlatBuffersAbsentFieldsReadAsDefaults)
{
    flatbuffers::FlatBufferBuilder builder;
    // The string is created before the table is begun, since FlatBuffers does not allow building
    // one object while a table is under construction.
    const auto name = builder.CreateString("n");
    ccs::fb::CommonOptionsBuilder options(builder);
    // The name is the only field stored, so every other one is absent from the table.
    options.add_name(name);
    builder.Finish(options.Finish());
    // Generated table types hide their Table base, hence the cast. The pointer leads into the
    // builder's buffer, so the builder must outlive both readers' use of it.
    const auto* table = reinterpret_cast<const flatbuffers::Table*>(
        flatbuffers::GetRoot<ccs::fb::CommonOptions>(builder.GetBufferPointer()));

    // A widget: alpha 255 and visible; absent structs keep the widget's own.
    Widget* w = widget();
    // Each value set here differs from the default it is checked against, so what is overwritten
    // and what is kept can be told apart.
    w->setOpacity(10);
    w->setVisible(false);
    w->setPosition(cc::Vec2(7, 7));
    w->setAnchorPoint(cc::Vec2(0.5f, 0.5f));
    ccs::WidgetReader::getInstance()->setPropsWithFlatBuffers(w, table);
    EXPECT_EQ(w->getName(), "n");
    EXPECT_EQ(w->getOpacity(), 255);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->getPosition(), cc::Vec2(7, 7));
    // The anchor point does not stay as the position does: the 0.5, 0.5 set above becomes zero.
    EXPECT_EQ(w->getAnchorPoint(), cc::Vec2::ZERO);
    EXPECT_TRUE(w->isUnifySizeEnabled());

    // A node keeps its opacity and visibility when the fields are absent.
    cc::Node* node = keep(cc::Node::create());
    // The same table goes to the node reader. The opacity of 77 survives here, where the widget's
    // 10 was replaced by 255.
    node->setOpacity(77);
    node->setPosition(cc::Vec2(7, 7));
    ccs::NodeReader::getInstance()->setPropsWithFlatBuffers(node, table);
    EXPECT_EQ(node->getOpacity(), 77);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getPosition(), cc::Vec2(7, 7));
    EXPECT_EQ(node->getName(), "n");
}

} // namespace
} // namespace corvid::test
