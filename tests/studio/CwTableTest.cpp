// The node-file form of panels, scroll, list and page views: the
// converter's buffer of panels.csd equals, byte for byte, the one
// containers.py builds with Python's flatbuffers module, and Python reads
// ours by vtable offset alone; the node file loaded into widgets; the list
// view's direction and gravity texts; preview conversion; tables that lack
// fields; and the per-form defaults of every container side by side.

#include "studio/CwTestSupport.h"

#include "base/ObjectFactory.h"
#include "studio/ContainerWidgetOptions_generated.h"
#include "studio/reader/CSLoader.h"
#include "studio/reader/LayoutReader.h"
#include "studio/reader/ListViewReader.h"
#include "studio/reader/PageViewReader.h"
#include "studio/reader/ScrollViewReader.h"

using namespace corvid::test;
using cc::ui::Layout;
using cc::ui::ListView;
using cc::ui::PageView;
using cc::ui::ScrollView;
using cc::ui::Widget;

namespace {

// Both helpers work by name: convert takes a fixture file name and returns the node-file bytes
// made from it, and reader takes a class name and asks the object factory for that reader. Neither
// stops the test on failure: convert then returns an empty string and reader a null pointer, with
// the failure already recorded.
class CwTableTest : public WrTest {
protected:
    void TearDown() override
    {
        // The loader is a singleton and would otherwise carry over into the next test. It goes
        // before the base fixture is taken down, the reverse of the order in which the two came
        // up.
        ccs::CSLoader::destroyInstance();
        WrTest::TearDown();
    }

    std::string convert(const std::string& name)
    {
        ccs::XmlToFlatBuffersSerializer* converter = ccs::XmlToFlatBuffersSerializer::getInstance();
        flatbuffers::FlatBufferBuilder* builder =
            converter->createBuilderFromXmlFile(fixture("studio/containers/" + name));
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do
        // not compile in a function that returns a string.
        EXPECT_NE(builder, nullptr) << name;
        std::string bytes;
        // The length is passed explicitly because the buffer is binary: a zero byte inside it
        // would end a copy that treated it as C text.
        if (builder)
            bytes.assign(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize());
        // This has to follow the copy, since the pointer from GetBufferPointer is into the
        // builder's own memory. The returned string owns its bytes and does not depend on the
        // builder.
        converter->deleteBuilder();
        return bytes;
    }

    static ccs::NodeReaderProtocol* reader(const char* name)
    {
        // The cast goes from the factory's general object to the reader interface. It yields null
        // both when the factory made nothing and when the object is no node reader, so the check
        // below covers both cases.
        auto* reader = dynamic_cast<ccs::NodeReaderProtocol*>(cc::ObjectFactory::getInstance()->createObject(name));
        EXPECT_NE(reader, nullptr) << name;
        return reader;
    }
};

TEST_F(CwTableTest, ConverterWritesThePythonBuildByteForByte)
{
    const std::string ours = convert("panels.csd");
    const std::string python = readFile(fixture("studio/containers/panels.expected.csb"));
    // Without this check a fixture that could not be read would compare equal to a failed
    // conversion, as both strings would be empty.
    ASSERT_FALSE(python.empty());
    EXPECT_EQ(ours.size(), python.size());
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not two binary
    // buffers. The size check above still reports both lengths.
    EXPECT_TRUE(ours == python) << "the buffers differ";

    // The directory object has to live until the script below has run, because the script opens
    // the file by its path.
    TempDir dir;
    writeFile(dir.file("ours.csb"), ours);
    EXPECT_EQ(run("/usr/bin/python3 " + fixture("studio/containers/containers.py") + " check " + dir.file("ours.csb")),
              0);
}

// The node file (the converter's bytes, see above) through the loader:
// each container class with what panels.csd says.
TEST_F(CwTableTest, NodeFileLoadsIntoContainers)
{
    cc::Node* root = keep(ccs::CSLoader::createNode("containers/panels.expected.csb"));
    ASSERT_NE(root, nullptr);
    // Eight is the number of children looked up by name below, so a child that is added or lost
    // shows up here even if the named ones still load.
    ASSERT_EQ(root->getChildrenCount(), 8);

    auto* solid = dynamic_cast<Layout*>(root->getChildByName("Solid"));
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->getTag(), 4);
    EXPECT_TRUE(solid->isClippingEnabled());
    EXPECT_EQ(solid->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
    EXPECT_TRUE(cwColor(solid->getBackGroundColor(), 44, 20, 30));
    EXPECT_EQ(solid->getBackGroundColorOpacity(), 44);
    EXPECT_TRUE(cwVec(solid->getBackGroundColorVector(), 0.5f, -1.0f));
    ASSERT_NE(solid->getBackGroundImage(), nullptr);
    EXPECT_TRUE(wrSize(solid->getBackGroundImageTextureSize(), 10, 10));
    EXPECT_FALSE(solid->isBackGroundImageScale9Enabled());
    // Not nine-sliced: the common size; the insets are not applied.
    EXPECT_TRUE(wrSize(solid->getContentSize(), 24, 16));
    EXPECT_TRUE(wrRect(solid->getBackGroundImageCapInsets(), 0, 0, 0, 0));
    EXPECT_TRUE(cwVec(solid->getPosition(), 3, 4));
    EXPECT_EQ(solid->getLayoutType(), Layout::Type::ABSOLUTE);

    auto* nine = dynamic_cast<Layout*>(root->getChildByName("Nine"));
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->isBackGroundImageScale9Enabled());
    EXPECT_TRUE(wrRect(nine->getBackGroundImageCapInsets(), 1, 2, 3, 4));
    EXPECT_TRUE(wrSize(nine->getContentSize(), 30, 20));
    // The start and end colours below are the pair that a gradient draws between, whereas the
    // solid panel above is checked by its single background colour.
    EXPECT_EQ(nine->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
    EXPECT_TRUE(cwColor(nine->getBackGroundStartColor(), 10, 20, 0));
    EXPECT_TRUE(cwColor(nine->getBackGroundEndColor(), 40, 50, 60));
    EXPECT_EQ(nine->getBackGroundColorOpacity(), 255);
    EXPECT_NE(nine->getBackGroundImage(), nullptr);

    auto* scroll = dynamic_cast<ScrollView*>(root->getChildByName("Scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(wrSize(scroll->getContentSize(), 40, 30));
    EXPECT_TRUE(wrSize(scroll->getInnerContainerSize(), 100, 80));
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_TRUE(scroll->isBounceEnabled());

    // No "InnerNodeSize": 200 by 300; a direction text outside the list: 0.
    auto* scroll2 = dynamic_cast<ScrollView*>(root->getChildByName("Scroll_2"));
    ASSERT_NE(scroll2, nullptr);
    EXPECT_TRUE(wrSize(scroll2->getInnerContainerSize(), 200, 300));
    EXPECT_EQ(scroll2->getDirection(), ScrollView::Direction::NONE);
    EXPECT_FALSE(scroll2->isBounceEnabled());

    auto* list = dynamic_cast<ListView*>(root->getChildByName("List"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getGravity(), ListView::Gravity::RIGHT);
    EXPECT_EQ(list->getItemsMargin(), 7.0f);
    EXPECT_TRUE(wrSize(list->getInnerContainerSize(), 30, 90));
    EXPECT_TRUE(list->isBounceEnabled());

    auto* list2 = dynamic_cast<ListView*>(root->getChildByName("List_2"));
    ASSERT_NE(list2, nullptr);
    // The two lists show the pairing of direction and gravity: the vertical one above ends up with
    // a horizontal alignment (right), this horizontal one with a vertical alignment (centre).
    EXPECT_EQ(list2->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(list2->getGravity(), ListView::Gravity::CENTER_VERTICAL);

    // A direction text other than empty and "Vertical": the list's own.
    ListView* fresh = wrMake<ListView>();
    auto* list3 = dynamic_cast<ListView*>(root->getChildByName("List_3"));
    ASSERT_NE(list3, nullptr);
    // Compared with an untouched list and not with fixed values, so the check holds whatever
    // direction and gravity a new ListView starts with.
    EXPECT_EQ(list3->getDirection(), fresh->getDirection());
    EXPECT_EQ(list3->getGravity(), fresh->getGravity());

    auto* pages = dynamic_cast<PageView*>(root->getChildByName("Pages"));
    ASSERT_NE(pages, nullptr);
    // The image is present although the colour type checked next is NONE: a background image does
    // not need a background colour.
    EXPECT_NE(pages->getBackGroundImage(), nullptr);
    EXPECT_EQ(pages->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
}

// The list view's direction and alignment texts as a table; the gravity
// texts are read only for their direction.
TEST_F(CwTableTest, ListDirectionAndGravityTexts)
{
    // Each row's attributes are pasted into one element. The direction is settled first and
    // decides which alignment text counts: a missing DirectionType gives horizontal and reads
    // VerticalType, "Vertical" reads HorizontalType. With "Vertical", "Align_Left" and
    // "Align_Bottom" together, the bottom text is ignored and the left text, not being one that
    // sets a gravity, leaves centre-horizontal. A missing alignment text does set one: top for
    // horizontal, left for vertical. Any other direction text, even "vertical" in lower case,
    // changes neither value.
    struct Case {
        const char* attributes;
        ScrollView::Direction direction;
        ListView::Gravity gravity;
    };
    using D = ScrollView::Direction;
    using G = ListView::Gravity;
    // Before each: vertical, gravity centre-horizontal.
    const Case cases[] = {
        {"", D::HORIZONTAL, G::TOP},
        {R"(VerticalType="Align_Bottom")", D::HORIZONTAL, G::BOTTOM},
        {R"(VerticalType="Align_VerticalCenter" HorizontalType="Align_Right")", D::HORIZONTAL, G::CENTER_VERTICAL},
        {R"(VerticalType="Align_Top")", D::HORIZONTAL, G::CENTER_HORIZONTAL},
        {R"(DirectionType="Vertical")", D::VERTICAL, G::LEFT},
        {R"(DirectionType="Vertical" HorizontalType="Align_Right")", D::VERTICAL, G::RIGHT},
        {R"(DirectionType="Vertical" HorizontalType="Align_HorizontalCenter")", D::VERTICAL, G::CENTER_HORIZONTAL},
        {R"(DirectionType="Vertical" HorizontalType="Align_Left" VerticalType="Align_Bottom")", D::VERTICAL,
         G::CENTER_HORIZONTAL},
        {R"(DirectionType="vertical")", D::VERTICAL, G::CENTER_HORIZONTAL},
        {R"(DirectionType="Horizontal" VerticalType="Align_Bottom")", D::VERTICAL, G::CENTER_HORIZONTAL},
    };
    ccs::NodeReaderProtocol* listReader = reader("ListViewReader");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string xml = std::string("<AbstractNodeData Name=\"L\" ") + c.attributes + " />";
        // A FlatBuffers table is read in place, so this buffer has to stay alive until
        // setPropsWithFlatBuffers has returned.
        const std::vector<uint8_t> buffer = wrOptions(listReader, xml.c_str());
        ListView* list = wrMake<ListView>();
        // The starting pair makes a kept value visible: a row that expects horizontal, top, left,
        // right or bottom passes only if the reader has really set it.
        list->setDirection(D::VERTICAL);
        list->setGravity(G::CENTER_HORIZONTAL);
        listReader->setPropsWithFlatBuffers(list, wrTable(listReader, buffer));
        EXPECT_EQ(list->getDirection(), c.direction);
        EXPECT_EQ(list->getGravity(), c.gravity);
    }
}

// In preview mode a "MarkedSubImage" image is a file and records no sheet.
TEST_F(CwTableTest, PreviewConversionKeepsMarkedSubImagesAsFiles)
{
    // The converter is a singleton and convert fetches the same instance, so the flag set here
    // applies to that conversion. It has to be set before convert is called.
    ccs::XmlToFlatBuffersSerializer::getInstance()->setSimulator(true);
    const std::string bytes = convert("panels.csd");
    ASSERT_FALSE(bytes.empty());
    // GetRoot only follows the offset stored at the start of the buffer and checks nothing, which
    // is why empty bytes are ruled out first. The tables below point into bytes, so the string
    // must outlive them.
    auto* root = flatbuffers::GetRoot<ccs::fb::NodeFileRoot>(bytes.data());
    ASSERT_NE(root->textures(), nullptr);
    ASSERT_EQ(root->textures()->size(), 1u);
    // The cast names the table type that a panel's options were written with. Nothing checks it at
    // run time: another type would compile and read unrelated fields. Index 1 is the second child,
    // so the order of the nodes in panels.csd matters here.
    auto* nine = reinterpret_cast<const ccs::fb::LayoutReaderOptions*>(
        root->nodeTree()->children()->Get(1)->options()->data());
    EXPECT_EQ(nine->backGroundImageData()->resourceType(), 0);
    EXPECT_EQ(nine->backGroundImageData()->path()->str(), "a.png");
}

// Tables written by other writers may leave out any field: absent scalars
// take the table defaults, absent structs keep the widget's value (the
// inner size too), absent list texts read as empty; a node without options
// still makes its container.
TEST_F(CwTableTest, TablesWithoutFields)
{
    // One buffer serves all four readers. A table without fields has no entries in its vtable, so
    // each getter falls back to its default whichever table type it is read as. The bytes are
    // copied into a vector of their own, the form that wrTable takes.
    flatbuffers::FlatBufferBuilder b;
    b.Finish(ccs::fb::ListViewReaderOptionsBuilder(b).Finish());
    const std::vector<uint8_t> empty(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());

    Layout* panel = wrMake<Layout>();
    // These values differ from black, from the vector (0, -0.5) and from an empty size, so a
    // reader that wrote a default in place of an absent struct would be noticed.
    panel->setBackGroundColor(cc::Color3B(1, 2, 3));
    panel->setBackGroundColorVector(cc::Vec2(0.5f, 0.5f));
    panel->setContentSize(cc::Size(11, 12));
    reader("LayoutReader")->setPropsWithFlatBuffers(panel, wrTable(reader("LayoutReader"), empty));
    EXPECT_TRUE(cwColor(panel->getBackGroundColor(), 1, 2, 3));
    EXPECT_TRUE(cwVec(panel->getBackGroundColorVector(), 0.5f, 0.5f));
    EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 255);
    EXPECT_TRUE(wrSize(panel->getContentSize(), 11, 12));
    EXPECT_EQ(panel->getBackGroundImage(), nullptr);

    ScrollView* scroll = wrMake<ScrollView>();
    scroll->setInnerContainerSize(cc::Size(70, 80));
    // BOTH is set so that the change shows: the direction is a scalar in the scroll view's table,
    // so its absence reads as 0 and gives NONE, while the inner size, a struct, stays at 70 by 80.
    scroll->setDirection(ScrollView::Direction::BOTH);
    reader("ScrollViewReader")->setPropsWithFlatBuffers(scroll, wrTable(reader("ScrollViewReader"), empty));
    EXPECT_TRUE(wrSize(scroll->getInnerContainerSize(), 70, 80));
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::NONE);

    ListView* list = wrMake<ListView>();
    list->setInnerContainerSize(cc::Size(70, 80));
    reader("ListViewReader")->setPropsWithFlatBuffers(list, wrTable(reader("ListViewReader"), empty));
    EXPECT_TRUE(wrSize(list->getInnerContainerSize(), 70, 80));
    // The same outcome as the row without attributes in ListDirectionAndGravityTexts: no direction
    // text means horizontal, and then no vertical alignment text means top.
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(list->getGravity(), ListView::Gravity::TOP);

    struct Made {
        const char* reader;
        // The lambdas in the table capture nothing and so convert to this plain function pointer.
        // Some also rule out subclasses: a list view is a scroll view and every container is a
        // Layout, so a single cast would accept too much. A null node fails each of them, since
        // dynamic_cast of null is null.
        bool (*isKind)(cc::Node*);
    };
    const Made made[] = {
        {"LayoutReader", [](cc::Node* n) { return dynamic_cast<Layout*>(n) && !dynamic_cast<ScrollView*>(n) &&
                                                  !dynamic_cast<PageView*>(n); }},
        {"ScrollViewReader",
         [](cc::Node* n) { return dynamic_cast<ScrollView*>(n) && !dynamic_cast<ListView*>(n); }},
        {"ListViewReader", [](cc::Node* n) { return dynamic_cast<ListView*>(n) != nullptr; }},
        {"PageViewReader", [](cc::Node* n) { return dynamic_cast<PageView*>(n) != nullptr; }},
    };
    for (const Made& m : made) {
        // A null options pointer stands for a node without options; the next check passes a table
        // that is there but has no fields. Both must give the same kind of container.
        EXPECT_TRUE(m.isKind(reader(m.reader)->createNodeWithFlatBuffers(nullptr))) << m.reader;
        EXPECT_TRUE(m.isKind(reader(m.reader)->createNodeWithFlatBuffers(wrTable(reader(m.reader), empty))))
            << m.reader;
    }
}

// The defaults of each form side by side, for a source that says nothing
// but the size: JSON takes a solid background in the kind's colours at
// opacity 100; the compact form keeps the widget's colour type and opacity
// with black colours; the node file has no background, opacity 255, black
// colours and the vector (0, -0.5). Inner sizes: 200 x 200 (JSON), kept
// (compact), 200 x 300 (node file).
TEST_F(CwTableTest, DefaultsOfEachFormAsATable)
{
    enum Form { JSON, COMPACT, NODEFILE };
    using C = Layout::BackGroundColorType;
    // Columns that do not apply to a row hold fillers that are never compared: 0, 0 and D::NONE
    // for panels and page views, G::LEFT for everything but lists. The checks at the end of the
    // loop skip them by testing scroll and list.
    struct Case {
        Form form;
        const char* reader;
        C colorType;
        int color[3];
        int opacity;
        float vectorY;
        float innerW, innerH;                  // scroll and list views
        ScrollView::Direction direction;       // scroll and list views
        ListView::Gravity gravity;             // list views
    };
    using D = ScrollView::Direction;
    using G = ListView::Gravity;
    // Before each read: no background, opacity 77, inner 70 x 80, direction
    // both (a list view: vertical), gravity bottom.
    const Case cases[] = {
        {JSON, "LayoutReader", C::SOLID, {150, 200, 255}, 100, -0.5f, 0, 0, D::NONE, G::LEFT},
        {JSON, "ScrollViewReader", C::SOLID, {255, 150, 100}, 100, -0.5f, 200, 200, D::VERTICAL, G::LEFT},
        {JSON, "ListViewReader", C::SOLID, {150, 150, 255}, 100, -0.5f, 200, 200, D::HORIZONTAL, G::TOP},
        {JSON, "PageViewReader", C::SOLID, {150, 150, 100}, 100, -0.5f, 0, 0, D::NONE, G::LEFT},
        {COMPACT, "LayoutReader", C::NONE, {0, 0, 0}, 77, 0.0f, 0, 0, D::NONE, G::LEFT},
        {COMPACT, "ScrollViewReader", C::NONE, {0, 0, 0}, 77, 0.0f, 70, 80, D::BOTH, G::LEFT},
        {COMPACT, "ListViewReader", C::NONE, {0, 0, 0}, 77, 0.0f, 70, 80, D::VERTICAL, G::BOTTOM},
        {COMPACT, "PageViewReader", C::NONE, {0, 0, 0}, 77, 0.0f, 0, 0, D::NONE, G::LEFT},
        {NODEFILE, "LayoutReader", C::NONE, {0, 0, 0}, 255, -0.5f, 0, 0, D::NONE, G::LEFT},
        {NODEFILE, "ScrollViewReader", C::NONE, {0, 0, 0}, 255, -0.5f, 200, 300, D::NONE, G::LEFT},
        {NODEFILE, "ListViewReader", C::NONE, {0, 0, 0}, 255, -0.5f, 200, 300, D::HORIZONTAL, G::TOP},
        {NODEFILE, "PageViewReader", C::NONE, {0, 0, 0}, 255, -0.5f, 0, 0, D::NONE, G::LEFT},
    };
    CwJson json;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form == JSON ? "JSON " : c.form == COMPACT ? "compact " : "node file ") +
                     c.reader);
        const std::string name = c.reader;
        // The last arm gives the whole expression its type: each of the other pointers converts to
        // Layout*, whereas ScrollView and PageView pointers alone would have no common type to
        // convert to.
        Layout* panel = name == "ScrollViewReader" ? wrMake<ScrollView>()
                        : name == "ListViewReader" ? wrMake<ListView>()
                        : name == "PageViewReader" ? wrMake<PageView>()
                                                   : wrMake<Layout>();
        // 77 is neither the JSON default of 100 nor the node file's 255, so finding it after the
        // read proves that the opacity was kept.
        panel->setBackGroundColorOpacity(77);
        auto* scroll = dynamic_cast<ScrollView*>(panel);
        auto* list = dynamic_cast<ListView*>(panel);
        if (scroll) {
            // 70 by 80 is larger than the 20 by 10 view that is read later, so the rule that the
            // inner container is never smaller than the view cannot alter it. What the compact
            // rows then find is the kept size.
            scroll->setInnerContainerSize(cc::Size(70, 80));
            // A list view is a scroll view too and passes through here, but starts vertical.
            // Together with the bottom gravity set below, this differs from the horizontal and top
            // that the JSON and node-file rows expect.
            scroll->setDirection(list ? D::VERTICAL : D::BOTH);
        }
        if (list)
            list->setGravity(G::BOTTOM);

        // One reader object serves all three forms: JSON and compact sources go through its
        // WidgetReaderProtocol side, node files through its NodeReaderProtocol side.
        auto* object = cc::ObjectFactory::getInstance()->createObject(c.reader);
        if (c.form == JSON) {
            dynamic_cast<ccs::WidgetReaderProtocol*>(object)->setPropsFromJsonDictionary(
                panel, json(R"({"width": 20, "height": 10})"));
        } else if (c.form == COMPACT) {
            ccs::WidgetReader::beginFile();
            // The document has to outlive the read, as the reader is handed a pointer to the
            // loader inside it. A missing root ends the whole test here and not just this row,
            // because ASSERT returns from the function.
            CwCompact doc("ui_panel_plain.csb");
            ASSERT_NE(doc.root(), nullptr);
            dynamic_cast<ccs::WidgetReaderProtocol*>(object)->setPropsFromBinary(panel, &doc.loader, doc.root());
        } else {
            auto* nodeReader = dynamic_cast<ccs::NodeReaderProtocol*>(object);
            const std::vector<uint8_t> buffer =
                wrOptions(nodeReader, R"(<AbstractNodeData Name="P"><Size X="20" Y="10" /></AbstractNodeData>)");
            nodeReader->setPropsWithFlatBuffers(panel, wrTable(nodeReader, buffer));
        }

        // The same size is expected for each form, which shows that the source was really read and
        // that the other values are defaults and not the result of a skipped read.
        EXPECT_TRUE(wrSize(panel->getContentSize(), 20, 10));
        EXPECT_EQ(panel->getBackGroundColorType(), c.colorType);
        EXPECT_TRUE(cwColor(panel->getBackGroundColor(), c.color[0], c.color[1], c.color[2]));
        EXPECT_EQ(panel->getBackGroundColorOpacity(), c.opacity);
        EXPECT_TRUE(cwVec(panel->getBackGroundColorVector(), 0, c.vectorY));
        // Null for panels and page views alike: a page view here is a Layout but not a ScrollView,
        // so it has no inner size or direction to compare.
        if (scroll) {
            EXPECT_TRUE(wrSize(scroll->getInnerContainerSize(), c.innerW, c.innerH));
            EXPECT_EQ(scroll->getDirection(), c.direction);
        }
        if (list) {
            EXPECT_EQ(list->getGravity(), c.gravity);
        }
    }
}

} // namespace
