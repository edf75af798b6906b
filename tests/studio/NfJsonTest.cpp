// JSON node files through the loader: the common node keys and their
// defaults, class loaders, the "3.x" rule for widget children, nesting and
// depth limits, and content that builds no root.

#include "NfTestSupport.h"

#include "2d/tilemaps/TMXTiledMap.h"
#include "studio/timeline/ActionTimeline.h"
#include "ui/Widget.h"

#include <string>

namespace corvid::test {
namespace {

using ccs::CSLoader;

// Action tags are kept in the node's user object. The result -1 means that no such data is
// attached, which differs from 0, the tag of a node that has the data but was given no tag.
int nfJsonActionTag(cc::Node* node)
{
    auto* data = dynamic_cast<ccs::timeline::ActionTimelineData*>(node->getUserObject());
    return data ? data->getActionTag() : -1;
}

using NfJson = NfTest;

TEST_F(NfJson, CommonKeysApplyOnlyWhenTheyDifferFromTheDefaults)
{
    cc::Node* root = keep(CSLoader::createNode("nodes.json"));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->getTag(), 3);
    EXPECT_EQ(nfJsonActionTag(root), 30);
    EXPECT_EQ(root->getPosition(), cc::Vec2(5, 6));

    // "Nothing" has no loader: no node, and its children are not read.
    const auto& children = root->getChildren();
    // An ASSERT, because the children are taken by index below, and the indices count only the
    // nodes that were built.
    ASSERT_EQ(children.size(), 4u);

    cc::Node* hidden = children.at(0);
    EXPECT_FALSE(hidden->isVisible()) << "a node without \"visible\" is hidden";
    // The value is 0 and not -1, so the timeline data is attached even here.
    EXPECT_EQ(nfJsonActionTag(hidden), 0);

    cc::Node* styled = children.at(1);
    EXPECT_EQ(styled->getAnchorPoint(), cc::Vec2::ZERO) << "anchor (0.5, 0.5) keeps the node's own";
    EXPECT_EQ(styled->getColor(), cc::Color3B(255, 255, 0));
    // 511 is 0x1FF, and keeping the low eight bits gives 0xFF, or 255. The value wraps and isn't
    // clamped.
    EXPECT_EQ(styled->getOpacity(), 255) << "opacity 511 has the low byte 255";
    EXPECT_FLOAT_EQ(styled->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(styled->getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(styled->getRotation(), 30.0f);
    EXPECT_FLOAT_EQ(styled->getSkewY(), 4.0f);
    EXPECT_EQ(styled->getLocalZOrder(), 2);
    EXPECT_EQ(nfSize(styled->getContentSize()), cc::Vec2(10, 20));

    // Only x differs from the default of 0.5, yet the anchor is applied: one differing component
    // is enough.
    EXPECT_EQ(children.at(2)->getAnchorPoint(), cc::Vec2(0.25f, 0.5f));

    // Tile maps ignore the common keys.
    auto* map = dynamic_cast<cc::TMXTiledMap*>(children.at(3));
    ASSERT_NE(map, nullptr);
    // These are the values of a node nobody has touched.
    EXPECT_EQ(map->getPosition(), cc::Vec2::ZERO);
    EXPECT_FLOAT_EQ(map->getScaleX(), 1.0f);
    EXPECT_TRUE(map->isVisible());
}

TEST_F(NfJson, JsonPathIsTheFilesDirectory)
{
    CSLoader* loader = CSLoader::getInstance();
    ASSERT_NE(loader->createNodeFromJson(nodefile("nodes.json")), nullptr);
    EXPECT_EQ(loader->getJsonPath(), nodefile(""));
    EXPECT_EQ(ccs::GUIReader::getInstance()->getFilePath(), nodefile(""));
    // A bare name has no directory, so this load replaces the recorded path with an empty one.
    ASSERT_NE(loader->createNodeFromJson("nodes.json"), nullptr);
    EXPECT_EQ(loader->getJsonPath(), "");

    // The previous load left the path empty, so finding it still empty after loading by full path
    // shows that nothing was recorded. Without that load in between, the old directory could hide
    // the difference.
    loader->setRecordJsonPath(false);
    ASSERT_NE(loader->createNodeFromJson(nodefile("nodes.json")), nullptr);
    EXPECT_EQ(loader->getJsonPath(), "");
}

TEST_F(NfJson, WidgetChildrenMoveByTheParentsAnchorBefore3x)
{
    // Both files are held to the same checks; only the expected numbers differ. In the older form
    // the shift is added to 10, 10, giving 60, 30. Percent positions shift by the anchor itself:
    // 0.1 + 0.5 = 0.6 and 0.2 + 0.5 = 0.7. The 3.x row has no shift.
    struct Case {
        const char* file;
        cc::Vec2 absolute;
        cc::Vec2 percent;
    } const cases[] = {
        // Parent 100 x 40 anchored at (0.5, 0.5): children move by (50, 20).
        {"widgets2x.json", cc::Vec2(60, 30), cc::Vec2(0.6f, 0.7f)},
        {"widgets3x.json", cc::Vec2(10, 10), cc::Vec2(0.1f, 0.2f)},
    };
    for (const Case& c : cases) {
        cc::Node* root = keep(CSLoader::createNode(c.file));
        ASSERT_NE(root, nullptr) << c.file;
        cc::Node* parent = root->getChildByName("parent");
        ASSERT_NE(parent, nullptr) << c.file;
        auto* absolute = dynamic_cast<cc::ui::Widget*>(parent->getChildByName("abs"));
        auto* percent = dynamic_cast<cc::ui::Widget*>(parent->getChildByName("pct"));
        // The cast passes null through, so this catches a missing child as well as one that is no
        // widget.
        ASSERT_TRUE(absolute && percent) << c.file;
        EXPECT_EQ(absolute->getPosition(), c.absolute) << c.file;
        // Sums such as 0.1 + 0.5 aren't exact in floats, hence the margin; the absolute positions
        // are whole numbers and compare exactly.
        EXPECT_NEAR(percent->getPositionPercent().x, c.percent.x, 1e-6) << c.file;
        EXPECT_NEAR(percent->getPositionPercent().y, c.percent.y, 1e-6) << c.file;
    }
}

TEST_F(NfJson, SubGraphsThatNestThemselvesStop)
{
    // Must exist before the load, whose log line it is to catch.
    LogCapture log;
    cc::Node* root = keep(CSLoader::createNode("subgraph_self.json"));
    ASSERT_NE(root, nullptr);
    // Only the nested copy is left out; the outer root is still returned.
    EXPECT_EQ(root->getChildrenCount(), 0u);
    EXPECT_TRUE(log.contains("nests itself"));
}

TEST_F(NfJson, ContentWithoutARootOrTooDeepGivesNoNode)
{
    CSLoader* loader = CSLoader::getInstance();
    // These are JSON texts, not file names. They range from a missing tree, through a wrong
    // top-level type and an unknown or absent class name, to a known class whose own file can't be
    // loaded.
    const char* const contents[] = {
        "", "{}", "[1, 2]", "{\"nodeTree\": {\"classname\": \"Unknown\"}}", "{\"nodeTree\": {\"options\": {}}}",
        "{\"nodeTree\": {\"classname\": \"Particle\", \"options\": {\"plistFile\": \"none.plist\"}}}",
    };
    for (const char* content : contents)
        EXPECT_EQ(loader->loadNodeWithContent(content), nullptr) << content;

    // Built from the inside out: each round wraps the text so far as the only child of a new node.
    // The result is a single chain of kMaxTreeDepth + 6 nodes, the innermost one included, which
    // is past the limit.
    std::string deep = "{\"classname\": \"Node\"}";
    for (int i = 0; i < CSLoader::kMaxTreeDepth + 5; ++i)
        deep = "{\"classname\": \"Node\", \"children\": [" + deep + "]}";
    LogCapture log;
    // Too much depth fails the whole tree; it isn't cut off at the limit, unlike a sub-graph that
    // nests itself, where the outer root survives.
    EXPECT_EQ(loader->loadNodeWithContent("{\"nodeTree\": " + deep + "}"), nullptr);
    EXPECT_TRUE(log.contains("deeper than"));
}

} // namespace
} // namespace corvid::test
