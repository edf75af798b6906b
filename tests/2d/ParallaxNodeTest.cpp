// The parallax node: child positions from ratios and offsets as the node and
// its ancestors move, children joining only with a ratio, and the record
// array staying in step with the children through every way of removing
// them (stale records would be dangling pointers: run under ASan).
#include "2d/ParallaxNode.h"

#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace cc;

namespace {

class ParallaxNodeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::destroyInstance();
    }

    static void visit(Node* root)
    {
        root->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
    }

    // The children named by the records, in record order.
    static std::vector<Node*> recordChildren(const ParallaxNode* node)
    {
        std::vector<Node*> out;
        const ccArray* arr = node->getParallaxArray();
        for (ssize_t i = 0; i < arr->num; ++i)
            out.push_back(static_cast<PointObject*>(arr->arr[i])->getChild());
        return out;
    }

    // Records and children must name the same nodes, one record each (the
    // children list is sorted by z at visits, the records keep the order of
    // addition).
    static void expectConsistent(ParallaxNode* node)
    {
        std::vector<Node*> children(node->getChildren().begin(), node->getChildren().end());
        std::vector<Node*> records = recordChildren(node);
        std::sort(children.begin(), children.end());
        std::sort(records.begin(), records.end());
        EXPECT_EQ(records, children);
    }
};

TEST_F(ParallaxNodeTest, ChildPositionsFollowRatiosAndOffsets)
{
    // Expected positions worked by hand from
    // (-p.x + p.x * ratio.x + offset.x, -p.y + p.y * ratio.y + offset.y)
    // with p = node position + parent position.
    struct Case {
        Vec2 parent, node, ratio, offset, expected;
    } cases[] = {
        {{0, 0}, {100, 40}, {0.5f, 1}, {10, 0}, {-40, 0}},
        {{0, 0}, {37, -12}, {1, 1}, {0, 0}, {0, 0}},
        {{300, -7}, {37, -12}, {1, 1}, {0, 0}, {0, 0}},
        {{0, 0}, {100, 40}, {0, 0}, {5, 5}, {-95, -35}},
        {{20, 10}, {30, 30}, {2, 0.25f}, {-3, 7}, {47, -23}},
        {{-50, 0}, {10, 80}, {0.5f, 0.5f}, {0, 0}, {20, -40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio.x << "," << c.ratio.y << " node " << c.node.x << ","
                                        << c.node.y << " parent " << c.parent.x << "," << c.parent.y);
        Node* root = Node::create();
        ParallaxNode* parallax = ParallaxNode::create();
        Node* child = Node::create();
        root->addChild(parallax);
        parallax->addChild(child, 0, c.ratio, c.offset);
        root->setPosition(c.parent);
        parallax->setPosition(c.node);
        visit(root);
        EXPECT_EQ(child->getPosition(), c.expected);
    }
}

TEST_F(ParallaxNodeTest, AddChildPlacesAtOnceAndAddsUnderZAndName)
{
    ParallaxNode* parallax = ParallaxNode::create();
    parallax->setPosition(100, 40);
    Node* child = Node::create();
    child->setName("hills");
    parallax->addChild(child, -3, Vec2(0.5f, 1), Vec2(10, 0));

    EXPECT_EQ(child->getPosition(), Vec2(-40, 0));
    EXPECT_EQ(child->getParent(), parallax);
    EXPECT_EQ(child->getLocalZOrder(), -3);
    EXPECT_EQ(parallax->getChildByName("hills"), child);
    ASSERT_EQ(parallax->getParallaxArray()->num, 1);
    auto* point = static_cast<PointObject*>(parallax->getParallaxArray()->arr[0]);
    EXPECT_EQ(point->getRatio(), Vec2(0.5f, 1));
    EXPECT_EQ(point->getOffset(), Vec2(10, 0));
    EXPECT_EQ(point->getChild(), child);
}

TEST_F(ParallaxNodeTest, MovingAnAncestorMovesChildrenAtTheNextVisitOnly)
{
    Node* root = Node::create();
    Node* middle = Node::create();
    ParallaxNode* parallax = ParallaxNode::create();
    Node* near = Node::create();
    Node* far = Node::create();
    root->addChild(middle);
    middle->addChild(parallax);
    parallax->addChild(near, 1, Vec2(1, 1), Vec2(0, 0));
    parallax->addChild(far, 0, Vec2(0.25f, 0), Vec2(0, 4));
    visit(root);
    EXPECT_EQ(far->getPosition(), Vec2(0, 4));

    root->setPosition(40, 20);
    EXPECT_EQ(far->getPosition(), Vec2(0, 4));
    visit(root);
    // p = (40, 20): (-40 + 10 + 0, -20 + 0 + 4)
    EXPECT_EQ(far->getPosition(), Vec2(-30, -16));
    EXPECT_EQ(near->getPosition(), Vec2(0, 0));

    middle->setPosition(-8, 0);
    visit(root);
    // p = (32, 20)
    EXPECT_EQ(far->getPosition(), Vec2(-24, -16));

    // Nothing moved: a child moved by hand stays where it was put.
    far->setPosition(1, 1);
    visit(root);
    EXPECT_EQ(far->getPosition(), Vec2(1, 1));
}

TEST_F(ParallaxNodeTest, FirstVisitPlacesChildrenEvenAtTheStartingLastPosition)
{
    // The children were placed for (0, 0) when added; the node then moves to
    // (-100, -100), the value the last position starts with.
    ParallaxNode* parallax = ParallaxNode::create();
    Node* child = Node::create();
    parallax->addChild(child, 0, Vec2(0.5f, 0.5f), Vec2(0, 0));
    EXPECT_EQ(child->getPosition(), Vec2(0, 0));
    parallax->setPosition(-100, -100);
    visit(parallax);
    EXPECT_EQ(child->getPosition(), Vec2(50, 50));
}

TEST_F(ParallaxNodeTest, ChildrenJoinOnlyWithARatio)
{
    corvid::test::LogCapture log;
    ParallaxNode* parallax = ParallaxNode::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    Node* d = Node::create();
    parallax->addChild(a, 0, 7);
    parallax->addChild(b, 0, std::string("b"));
    parallax->addChild(c, 2);
    parallax->addChild(d);
    for (Node* n : {a, b, c, d})
        EXPECT_EQ(n->getParent(), nullptr);
    EXPECT_EQ(parallax->getChildrenCount(), 0);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0);
    EXPECT_TRUE(log.contains("ParallaxNode: add children with a parallax ratio and a position offset"));

    // A child in a tree already (here or elsewhere), an ancestor and a null
    // child are refused before any record is made: a record for a child
    // the node does not hold would outlive it.
    Node* other = Node::create();
    other->addChild(a);
    parallax->addChild(a, 0, Vec2(1, 1), Vec2(0, 0));
    EXPECT_EQ(a->getParent(), other);
    parallax->addChild(b, 0, Vec2(1, 1), Vec2(0, 0));
    parallax->addChild(b, 0, Vec2(1, 1), Vec2(0, 0));
    parallax->addChild(nullptr, 0, Vec2(1, 1), Vec2(0, 0));
    Node* root = Node::create();
    root->addChild(parallax);
    parallax->addChild(root, 0, Vec2(1, 1), Vec2(0, 0));
    parallax->addChild(parallax, 0, Vec2(1, 1), Vec2(0, 0));
    EXPECT_EQ(parallax->getParallaxArray()->num, 1);
    EXPECT_EQ(parallax->getChildrenCount(), 1);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_TRUE(log.contains("ParallaxNode::addChild: child already has a parent"));
    EXPECT_TRUE(log.contains("ParallaxNode::addChild: null child"));
    EXPECT_TRUE(log.contains("ParallaxNode::addChild: a node cannot be added below itself"));
}

TEST_F(ParallaxNodeTest, RemovalKeepsRecordsInStepWithChildren)
{
    ParallaxNode* parallax = ParallaxNode::create();
    parallax->retain();
    // Each child is held by the parallax node only once the pool is drained,
    // so a removed child is freed at once and a stale record would dangle.
    std::vector<Node*> kids;
    for (int i = 0; i < 8; ++i) {
        Node* kid = Node::create();
        kid->setTag(100 + i);
        kid->setName("kid" + std::to_string(i));
        parallax->addChild(kid, i % 3, Vec2(0.1f * float(i), 1), Vec2(float(i), 0));
        kids.push_back(kid);
    }
    // Enough records to have grown the array past its starting capacity of 5.
    EXPECT_GE(parallax->getParallaxArray()->max, 8);
    PoolManager::getInstance()->getCurrentPool()->clear();
    expectConsistent(parallax);

    struct Step {
        const char* what;
        void (*remove)(ParallaxNode*, const std::vector<Node*>&);
    } steps[] = {
        {"removeChild", [](ParallaxNode* p, const std::vector<Node*>& k) { p->removeChild(k[2], true); }},
        {"removeFromParent", [](ParallaxNode*, const std::vector<Node*>& k) { k[0]->removeFromParent(); }},
        {"removeChildByTag", [](ParallaxNode* p, const std::vector<Node*>&) { p->removeChildByTag(107); }},
        {"removeChildByName", [](ParallaxNode* p, const std::vector<Node*>&) { p->removeChildByName("kid4"); }},
        {"removeChild of a stranger", [](ParallaxNode* p, const std::vector<Node*>&) {
             Node* stranger = Node::create();
             p->removeChild(stranger);
         }},
    };
    float x = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.remove(parallax, kids);
        expectConsistent(parallax);
        // Repositions every recorded child.
        parallax->setPosition(x += 10, 5);
        visit(parallax);
    }
    EXPECT_EQ(parallax->getParallaxArray()->num, 4);
    // The survivors keep their own ratios: kid 5 has ratio (0.5, 1), offset (5, 0).
    Node* kid5 = parallax->getChildByTag(105);
    ASSERT_NE(kid5, nullptr);
    EXPECT_EQ(kid5->getPosition(), Vec2(-50 + 25 + 5, 0));

    parallax->removeAllChildren();
    EXPECT_EQ(parallax->getParallaxArray()->num, 0);
    EXPECT_EQ(parallax->getChildrenCount(), 0);
    parallax->setPosition(1, 1);
    visit(parallax);

    // Refilled after a full clear, then destroyed with children in place.
    for (int i = 0; i < 3; ++i)
        parallax->addChild(Node::create(), 0, Vec2(1, 1), Vec2(0, 0));
    PoolManager::getInstance()->getCurrentPool()->clear();
    expectConsistent(parallax);
    parallax->release();
}

} // namespace
