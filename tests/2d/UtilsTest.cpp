// Engine utilities that work on node trees.
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "2d/SceneUtils.h"
#include "base/Utils.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace cc;

namespace {
// Builds small node trees and checks searching them by name and measuring the box around their
// visible nodes, plus the engine's version text and clock. Trees come from make(), which hangs a
// node under its parent right away, so parents are made first. TearDown clears the pool.
class UtilsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // The frame's origin is relative to the parent, so world positions add up down the tree. A
    // null parent makes a root.
    Node* make(Node* parent, const std::string& name, Rect frame)
    {
        Node* n = Node::create();
        n->setName(name);
        n->setPosition(frame.origin);
        n->setContentSize(frame.size);
        if (parent)
            parent->addChild(n);
        return n;
    }
};
} // namespace

TEST_F(UtilsTest, FindChildrenCollectsEveryMatchInOrder)
{
    Node* root = make(nullptr, "root", Rect());
    Node* a = make(root, "a", Rect());
    Node* b = make(root, "b", Rect());
    Node* deep = make(b, "a", Rect());
    // The "//" prefix searches below the direct children too: the second match sits under b.
    EXPECT_EQ((std::vector<Node*>{a, deep}), utils::findChildren(*root, "//a"));
    EXPECT_TRUE(utils::findChildren(*root, "zzz").empty());
}

TEST_F(UtilsTest, CascadeBoundingBoxSkipsInvisibleChildrenButKeepsTheirOwnNode)
{
    Node* root = make(nullptr, "root", Rect(10, 10, 20, 20));
    Node* child = make(root, "child", Rect(30, 0, 10, 5)); // world (40, 10, 10, 5)
    Node* hidden = make(root, "hidden", Rect(-100, -100, 5, 5));
    hidden->setVisible(false);
    // The root spans (10, 10) to (30, 30) and the child (40, 10) to (50, 15), which joins to 40 x
    // 20. The hidden node would have pulled the origin to -90.
    Rect box = utils::getCascadeBoundingBox(root);
    EXPECT_TRUE(box.equals(Rect(10, 10, 40, 20))) << box.origin.x << "," << box.origin.y << " " << box.size.width
                                                  << "x" << box.size.height;

    // A zero-sized child contributes its visible descendants.
    Node* holder = make(root, "holder", Rect(0, 0, 0, 0));
    make(holder, "leaf", Rect(-5, -5, 2, 2)); // world (5, 5, 2, 2)
    box = utils::getCascadeBoundingBox(root);
    // The leaf moves the lower-left corner to (5, 5) while the upper right stays at (50, 30): 45 x
    // 25.
    EXPECT_TRUE(box.equals(Rect(5, 5, 45, 25)));
    (void)child;

    Node* empty = make(nullptr, "empty", Rect());
    EXPECT_TRUE(utils::getCascadeBoundingBox(empty).equals(Rect::ZERO));
}

TEST(EngineVersion, IsTheEngineText)
{
    EXPECT_STREQ("corvid 3.3", engineVersion());
    // Only a lower bound, as the value changes between runs.
    EXPECT_GT(utils::gettime(), 1.6e9);
}
