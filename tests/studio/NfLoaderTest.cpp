// FlatBuffers node files through the loader: the tree and the common
// properties, readers by class name, callbacks, damaged and nesting files,
// and the preview path from the XML source.

#include "NfTestSupport.h"

#include "base/Data.h"
#include "studio/reader/NodeReader.h"
#include "studio/timeline/ActionTimeline.h"
#include "ui/Widget.h"

#include <string>

namespace corvid::test {
namespace {

using ccs::CSLoader;

int nfActionTag(cc::Node* node)
{
    auto* data = dynamic_cast<ccs::timeline::ActionTimelineData*>(node->getUserObject());
    return data ? data->getActionTag() : -1;
}

// A reader for the custom class "Custom": a node read as NodeReader reads it,
// marked by its tag.
class NfCustomReader : public ccs::NodeReader {
public:
    static cc::Ref* create()
    {
        static NfCustomReader reader;
        return &reader;
    }
    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override
    {
        cc::Node* node = ccs::NodeReader::createNodeWithFlatBuffers(options);
        node->setTag(4242);
        return node;
    }
};

// A root that handles the callbacks named "onTap" and "onDrag" and records
// every look-up as "type:name".
class NfHandlerRoot : public cc::Node, public ccs::WidgetCallBackHandlerProtocol {
public:
    static NfHandlerRoot* create()
    {
        auto* node = new NfHandlerRoot();
        node->init();
        node->autorelease();
        return node;
    }
    cc::ui::Widget::ccWidgetTouchCallback findTouchCallback(const std::string& name) override
    {
        asked.push_back("Touch:" + name);
        if (name != "onDrag")
            return nullptr;
        return [](cc::Ref*, cc::ui::Widget::TouchEventType) {};
    }
    cc::ui::Widget::ccWidgetClickCallback findClickCallback(const std::string& name) override
    {
        asked.push_back("Click:" + name);
        if (name != "onTap")
            return nullptr;
        return [](cc::Ref*) {};
    }
    cc::ui::Widget::ccWidgetEventCallback findEventCallback(const std::string& name) override
    {
        asked.push_back("Event:" + name);
        return nullptr;
    }
    std::vector<std::string> asked;
};

class NfHandlerRootReader : public ccs::NodeReader {
public:
    static cc::Ref* create()
    {
        static NfHandlerRootReader reader;
        return &reader;
    }
    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override
    {
        NfHandlerRoot* node = NfHandlerRoot::create();
        setPropsWithFlatBuffers(node, options);
        return node;
    }
};

cc::Ref* nfCreateNotAReader()
{
    return cc::Node::create();
}

using NfLoader = NfTest;

TEST_F(NfLoader, ReadsTheTreeAndTheCommonProperties)
{
    cc::Node* root = keep(CSLoader::createNode("tree.csb"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getTag(), 1);
    EXPECT_EQ(nfActionTag(root), 10);
    EXPECT_EQ(root->getPosition(), cc::Vec2(10, 20));
    EXPECT_FLOAT_EQ(root->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(root->getRotationSkewX(), 30.0f);
    EXPECT_TRUE(root->isCascadeColorEnabled());
    EXPECT_TRUE(root->isCascadeOpacityEnabled());

    // "Mystery" has no reader: no node, and its children go with it. The
    // custom class has no reader either; the node without options is plain.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"a", "w", ""}));

    cc::Node* a = root->getChildByName("a");
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->getOpacity(), 128);
    EXPECT_EQ(a->getAnchorPoint(), cc::Vec2::ZERO) << "anchor (0.5, 0.5) keeps the node's own";
    EXPECT_EQ(a->getColor(), cc::Color3B(10, 20, 30));
    EXPECT_EQ(nfSize(a->getContentSize()), cc::Vec2(40, 30));
    EXPECT_EQ(a->getLocalZOrder(), -2);
    EXPECT_EQ(nfActionTag(a), 0);

    auto* w = dynamic_cast<cc::ui::Widget*>(root->getChildByName("w"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getPosition(), cc::Vec2(5, 6));
    EXPECT_EQ(w->getAnchorPoint(), cc::Vec2(0.5f, 0.5f));
    EXPECT_TRUE(w->isTouchEnabled());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->getOpacity(), 255);
    EXPECT_EQ(w->getActionTag(), 7);
    EXPECT_EQ(nfActionTag(w), 7);
    EXPECT_EQ(w->getCallbackType(), "Click");
    EXPECT_EQ(w->getCallbackName(), "onTap");
}

TEST_F(NfLoader, ReadersAreFoundByClassAndCustomClassName)
{
    cc::ObjectFactory* factory = cc::ObjectFactory::getInstance();
    factory->registerType(cc::ObjectFactory::TInfo("CustomReader", &NfCustomReader::create));
    // A factory object under a reader's name that is no reader is never
    // used as one.
    factory->registerType(cc::ObjectFactory::TInfo("MysteryReader", &nfCreateNotAReader));

    cc::Node* root = keep(CSLoader::createNode("tree.csb"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"a", "w", "custom", ""}));
    EXPECT_EQ(root->getChildByName("custom")->getTag(), 4242);
}

TEST_F(NfLoader, WidgetsBindTheCallbacksOfTheRoot)
{
    cc::ObjectFactory::getInstance()->registerType(
        cc::ObjectFactory::TInfo("HandlerRootReader", &NfHandlerRootReader::create));
    auto* root = dynamic_cast<NfHandlerRoot*>(keep(CSLoader::createNode("callback.csb")));
    ASSERT_NE(root, nullptr);
    // Every widget asks the root for its callback by type; "Swipe" is no
    // type, so nothing is asked for it.
    EXPECT_EQ(root->asked, (std::vector<std::string>{"Click:onTap", "Touch:onDrag", "Event:unknown"}));

    auto* widget = cc::ui::Widget::create();
    struct Case {
        const char* type;
        const char* name;
        cc::Node* handler;
        bool bound;
    } const cases[] = {
        {"Click", "onTap", root, true},   {"Touch", "onDrag", root, true},   {"Event", "onTap", root, false},
        {"Click", "nothing", root, false}, {"Other", "onTap", root, false},  {"Click", "onTap", nullptr, false},
        {"Event", "onTap", cc::Node::create(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSLoader::getInstance()->bindCallback(c.name, c.type, widget, c.handler), c.bound)
            << c.type << " " << c.name;
}

TEST_F(NfLoader, SuffixesChooseTheForm)
{
    struct Case {
        const char* name;
        bool node;
    } const cases[] = {
        {"tree.csb", true}, {"nodes.json", true}, {"tree.CSB", false}, {"nodes.JSON", false}, {"tree", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSLoader::createNode(c.name) != nullptr, c.node) << c.name;

    // Timelines by the same rule.
    ccs::timeline::ActionTimeline* action = CSLoader::createTimeline("action.csb");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getTimelines().size(), 2);
    EXPECT_EQ(action->getDuration(), 10);
    EXPECT_NE(CSLoader::createTimeline("nodes.json"), nullptr);
    EXPECT_EQ(CSLoader::createTimeline("action.CSB"), nullptr);
    EXPECT_EQ(CSLoader::createTimeline("convert.xml"), nullptr);
}

TEST_F(NfLoader, DamagedFilesGiveALogLineAndNoNode)
{
    const std::string good = readFile(nodefile("tree.csb"));
    ASSERT_FALSE(good.empty());
    LogCapture log;

    // Every truncation (but of the padding at the end).
    const size_t meaningful = good.find_last_not_of('\0') + 1;
    for (size_t size = 1; size < meaningful; ++size) {
        writeFile(dir.file("cut.csb"), good.substr(0, size));
        ASSERT_EQ(CSLoader::createNode(dir.file("cut.csb")), nullptr) << size;
    }
    EXPECT_TRUE(log.contains("is damaged"));

    // A root offset outside the file.
    std::string outside = good;
    outside[3] = '\x7f';
    writeFile(dir.file("outside.csb"), outside);
    EXPECT_EQ(CSLoader::createNode(dir.file("outside.csb")), nullptr);

    // One flipped bit in every byte: a node or none, never a crash (the run
    // under the sanitizers checks every read).
    int made = 0;
    for (size_t i = 0; i < good.size(); ++i) {
        std::string flipped = good;
        flipped[i] = static_cast<char>(flipped[i] ^ (1 << (i % 8)));
        writeFile(dir.file("flip.csb"), flipped);
        if (CSLoader::createNode(dir.file("flip.csb")))
            ++made;
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_GT(made, 0);
}

TEST_F(NfLoader, NestedFilesThatNestThemselvesStop)
{
    LogCapture log;
    cc::Node* self = keep(CSLoader::createNode("self.csb"));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->getName(), "outer");
    EXPECT_EQ(self->getChildrenCount(), 0u);
    EXPECT_TRUE(log.contains("nests itself"));

    // a -> b -> a: b is read once, its nested a stops.
    log.clear();
    cc::Node* a = keep(CSLoader::createNode("cycle_a.csb"));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->getChildrenCount(), 1u);
    cc::Node* b = a->getChildren().at(0);
    EXPECT_EQ(b->getPosition(), cc::Vec2(3, 4)) << "the project node's options apply to the nested root";
    EXPECT_EQ(b->getChildrenCount(), 0u);
    EXPECT_TRUE(log.contains("nests itself"));

    // A nested file that does not exist gives no node; the outer file reads.
    cc::Node* missing = keep(CSLoader::createNode("missing.csb"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getChildrenCount(), 0u);

    // The loader leaves no file open behind it: the same file reads again.
    EXPECT_NE(CSLoader::createNode("cycle_b.csb"), nullptr);
}

TEST_F(NfLoader, TreesDeeperThanTheLimitGiveNoNode)
{
    LogCapture log;
    EXPECT_EQ(CSLoader::createNode("deep.csb"), nullptr);
    EXPECT_TRUE(log.contains("deeper than"));
}

TEST_F(NfLoader, PreviewReadsTheXmlSource)
{
    CSLoader* loader = CSLoader::getInstance();
    cc::Node* root = keep(loader->createNodeWithFlatBuffersForSimulator("convert.xml"));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(ccs::XmlToFlatBuffersSerializer::getInstance()->isSimulator());
    EXPECT_EQ(ccs::XmlToFlatBuffersSerializer::getInstance()->getBuilder(), nullptr);
    // Gizmo and Bogus have no readers, the nested source does not exist; the
    // custom class name is not consulted in previews.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"plain", "button-ish", "custom"}));
    cc::Node* plain = root->getChildByName("plain");
    EXPECT_EQ(childNames(plain), std::vector<std::string>{"grandchild"});
    EXPECT_FALSE(plain->isVisible());
    EXPECT_EQ(plain->getOpacity(), 44);
    EXPECT_EQ(plain->getPosition(), cc::Vec2(100, -20.5f));
    EXPECT_EQ(nfActionTag(plain), 2147483647);

    LogCapture log;
    cc::Node* self = keep(loader->createNodeWithFlatBuffersForSimulator("self_preview.xml"));
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(log.contains("nests itself"));
    EXPECT_EQ(childNames(self), (std::vector<std::string>{"plain", "button-ish", "custom"}));
}

} // namespace
} // namespace corvid::test
