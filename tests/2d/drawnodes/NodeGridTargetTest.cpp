// A grid node whose target leads back to it (itself, or a node holding it)
// draws its children once instead of visiting itself without end.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/drawnodes/NodeGrid.h"

using namespace cc;
using namespace corvid::test;

namespace {

class NgtNodeGridTargetTest : public DrawNodeRenderTest {
};

} // namespace

TEST_F(NgtNodeGridTargetTest, TargetsThatLeadBackToTheGridDrawOnce)
{
    const Color4B red(255, 0, 0, 255);
    NodeGrid* grid = keep(NodeGrid::create());
    grid->addChild(box(4, 4, 8, 8, red));
    grid->setTarget(grid);
    frame(grid);
    EXPECT_TRUE(near(px(6, 6), rgba(255, 0, 0)));
    EXPECT_TRUE(near(px(20, 20), rgba(0, 0, 0)));

    // The target holds the grid: the grid is drawn where it stands, once.
    Node* holder = keep(Node::create());
    NodeGrid* inner = NodeGrid::create();
    inner->addChild(box(30, 30, 4, 4, red));
    holder->addChild(inner);
    inner->setTarget(holder);
    frame(holder);
    EXPECT_TRUE(near(px(31, 31), rgba(255, 0, 0)));
    EXPECT_TRUE(near(px(40, 40), rgba(0, 0, 0)));

    // Later frames are drawn the same: the guard is lifted after each visit.
    frame(grid);
    EXPECT_TRUE(near(px(6, 6), rgba(255, 0, 0)));
    grid->setTarget(nullptr);
    inner->setTarget(nullptr);
}
