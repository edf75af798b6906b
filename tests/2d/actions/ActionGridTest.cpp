// The grid action base on a real grid node (Mesa): installing, replacing and
// reusing grids, StopGrid and ReuseGrid, and the refusals (targets that are
// not grid nodes, grids of another kind or size, grids that cannot be made).

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/actions/ActionGrid.h"
#include "2d/drawnodes/NodeGrid.h"

using namespace cc;
using namespace corvid::test;

namespace {

// Moves every grid point by (dx, dy) x t from its undistorted place.
class ActionGridShift : public Grid3DAction {
public:
    static ActionGridShift* create(float d, const Size& size, float dx, float dy)
    {
        return createWith<ActionGridShift>([&](ActionGridShift* a) {
            a->_dx = dx;
            a->_dy = dy;
            return a->initWithDuration(d, size);
        });
    }
    ActionGridShift* clone() const override { return create(_duration, _gridSize, _dx, _dy); }
    void update(float t) override
    {
        for (int i = 0; i <= int(_gridSize.width); ++i)
            for (int j = 0; j <= int(_gridSize.height); ++j) {
                const Vec2 p{float(i), float(j)};
                const Vec3 v = getOriginalVertex(p);
                setVertex(p, Vec3(v.x + _dx * t, v.y + _dy * t, v.z));
            }
    }
    float _dx = 0, _dy = 0;
};

// Moves every tile by (dx, 0) x t.
class ActionGridTileShift : public TiledGrid3DAction {
public:
    static ActionGridTileShift* create(float d, const Size& size, float dx)
    {
        return createWith<ActionGridTileShift>([&](ActionGridTileShift* a) {
            a->_dx = dx;
            return a->initWithDuration(d, size);
        });
    }
    ActionGridTileShift* clone() const override { return create(_duration, _gridSize, _dx); }
    void update(float t) override
    {
        for (int i = 0; i < int(_gridSize.width); ++i)
            for (int j = 0; j < int(_gridSize.height); ++j) {
                const Vec2 p{float(i), float(j)};
                TileCorners q = getOriginalTile(p);
                for (Vec3* c : {&q.bl, &q.br, &q.tl, &q.tr})
                    c->x += _dx * t;
                setTile(p, q);
            }
    }
    float _dx = 0;
};

class ActionGridTest : public DrawNodeRenderTest {
protected:
    // A grid node holding a white 16 x 16 box at (16, 16).
    NodeGrid* gridNode()
    {
        NodeGrid* node = keep(NodeGrid::create());
        node->addChild(box(16, 16, 16, 16, Color4B(255, 255, 255, 255)));
        return node;
    }
    // Starts the action on the node and runs it to its end.
    void run(FiniteTimeAction* a, Node* node)
    {
        a->startWithTarget(node);
        a->update(1.0f);
        a->stop();
    }
};

TEST_F(ActionGridTest, InstallsReplacesAndReusesGrids)
{
    NodeGrid* node = gridNode();
    run(ActionGridShift::create(1, Size(2, 2), 4, 0), node);
    GridBase* first = node->getGrid();
    ASSERT_NE(nullptr, dynamic_cast<Grid3D*>(first));
    EXPECT_TRUE(first->isActive()) << "stays installed and active after the end";
    EXPECT_TRUE(Size(2, 2).equals(first->getGridSize()));
    first->retain();

    // A second effect without ReuseGrid: fresh grid, undistorted start.
    ActionGridShift* second = ActionGridShift::create(1, Size(2, 2), 0, 8);
    second->startWithTarget(node);
    GridBase* fresh = node->getGrid();
    EXPECT_NE(first, fresh);
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(fresh->isActive());
    EXPECT_TRUE(Vec3(32, 32, 0) == static_cast<Grid3D*>(fresh)->getOriginalVertex(Vec2(1, 1)));
    first->release();
    second->update(1);

    // ReuseGrid 1, then an effect of the same size continues from (32, 40).
    run(ReuseGrid::create(1), node);
    EXPECT_EQ(1, fresh->getReuseGrid());
    ActionGridShift* third = ActionGridShift::create(1, Size(2, 2), 4, 0);
    third->startWithTarget(node);
    EXPECT_EQ(fresh, node->getGrid());
    EXPECT_EQ(0, fresh->getReuseGrid());
    EXPECT_TRUE(Vec3(32, 40, 0) == third->getOriginalVertex(Vec2(1, 1)));
    third->update(1);
    EXPECT_TRUE(Vec3(36, 40, 0) == static_cast<Grid3D*>(fresh)->getVertex(Vec2(1, 1)));
    // The count is used up: the next effect installs a fresh grid.
    run(ActionGridShift::create(1, Size(2, 2), 0, 0), node);
    EXPECT_NE(fresh, node->getGrid());

    // StopGrid switches the grid off but keeps it; ReuseGrid then does
    // nothing, and the next effect replaces the grid.
    GridBase* last = node->getGrid();
    run(StopGrid::create(), node);
    EXPECT_EQ(last, node->getGrid());
    EXPECT_FALSE(last->isActive());
    run(ReuseGrid::create(3), node);
    EXPECT_EQ(0, last->getReuseGrid());
    run(ActionGridTileShift::create(1, Size(2, 2), 4), node);
    EXPECT_NE(nullptr, dynamic_cast<TiledGrid3D*>(node->getGrid()));

    // StopGrid and ReuseGrid on a grid node without a grid.
    NodeGrid* bare = gridNode();
    run(StopGrid::create(), bare);
    run(ReuseGrid::create(1), bare);
    EXPECT_EQ(nullptr, bare->getGrid());
}

TEST_F(ActionGridTest, ReverseAndClone)
{
    ActionGridShift* a = ActionGridShift::create(2, Size(2, 2), 4, 0);
    ActionInterval* back = a->reverse();
    ASSERT_NE(nullptr, dynamic_cast<ReverseTime*>(back));
    EXPECT_FLOAT_EQ(2, back->getDuration());
    // Played backwards: at its time 0.25 the inner effect is at 0.75.
    NodeGrid* node = gridNode();
    back->startWithTarget(node);
    back->update(0.25f);
    EXPECT_TRUE(Vec3(35, 32, 0) == static_cast<Grid3D*>(node->getGrid())->getVertex(Vec2(1, 1)));

    EXPECT_NE(nullptr, dynamic_cast<StopGrid*>(StopGrid::create()->reverse()));
    ReuseGrid* r = ReuseGrid::create(2)->reverse();
    ASSERT_NE(nullptr, r);
    run(ActionGridShift::create(1, Size(2, 2), 0, 0), node);
    run(r, node);
    EXPECT_EQ(2, node->getGrid()->getReuseGrid());
}

TEST_F(ActionGridTest, RefusesWhatItCannotAddress)
{
    LogCapture logs;
    // Sizes that are not whole numbers of cells.
    for (const Size& s : {Size(1.5f, 2), Size(-2, 2), Size(0, 3), Size(2, 0.25f)})
        EXPECT_EQ(nullptr, ActionGridShift::create(1, s, 1, 1)) << s.width << " x " << s.height;

    // A node that is not a grid node: nothing happens.
    Node* plain = keep(Node::create());
    run(ActionGridShift::create(1, Size(2, 2), 4, 4), plain);
    run(ActionGridTileShift::create(1, Size(2, 2), 4), plain);
    run(StopGrid::create(), plain);
    run(ReuseGrid::create(1), plain);
    EXPECT_TRUE(Vec2(0, 0) == plain->getPosition());

    // A positive reuse count on a grid of another kind or size: the grid is
    // neither reused nor written, and nothing else is installed.
    NodeGrid* node = gridNode();
    run(ActionGridShift::create(1, Size(2, 2), 0, 0), node);
    Grid3D* mesh = static_cast<Grid3D*>(node->getGrid());
    mesh->setReuseGrid(1);
    for (GridAction* other : {static_cast<GridAction*>(ActionGridTileShift::create(1, Size(2, 2), 4)),
                              static_cast<GridAction*>(ActionGridShift::create(1, Size(4, 2), 4, 4))}) {
        run(other, node);
        EXPECT_EQ(mesh, node->getGrid());
        EXPECT_EQ(1, mesh->getReuseGrid());
        EXPECT_TRUE(Vec3(32, 32, 0) == mesh->getVertex(Vec2(1, 1)));
    }

    // A grid that cannot be made (too many tile corners for 16-bit indices)
    // is never installed; the grid present stays as it was.
    mesh->setReuseGrid(0);
    ActionGridTileShift* huge = ActionGridTileShift::create(1, Size(129, 128), 1);
    ASSERT_NE(nullptr, huge);
    run(huge, node);
    EXPECT_EQ(mesh, node->getGrid());
    EXPECT_TRUE(mesh->isActive());
    EXPECT_TRUE(logs.contains("refused grid size"));

    // The base action makes no grid and has no copy.
    GridAction* base = createWith<GridAction>([](GridAction* a) { return a->initWithDuration(1, Size(2, 2)); });
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(nullptr, base->reverse());
    run(base, node);
    EXPECT_EQ(mesh, node->getGrid());
}

TEST_F(ActionGridTest, UndistortedEffectDrawsLikeThePlainNodeAndTheEndStaysShown)
{
    NodeGrid* node = gridNode();
    frame(node);
    const std::vector<uint8_t> plain = pixels;

    for (bool tiled : {false, true}) {
        GridAction* still = tiled ? static_cast<GridAction*>(ActionGridTileShift::create(1, Size(4, 4), 0))
                                  : static_cast<GridAction*>(ActionGridShift::create(1, Size(4, 4), 0, 0));
        run(still, node);
        ASSERT_TRUE(node->getGrid()->isActive());
        frame(node);
        EXPECT_EQ(plain, pixels) << "tiled " << tiled;
    }

    // After a shift by (8, 4) has ended the picture stays shifted.
    run(ActionGridShift::create(1, Size(4, 4), 8, 4), node);
    frame(node);
    const Mask white = mask([](uint32_t p) { return near(p, rgba(255, 255, 255), 8); });
    EXPECT_EQ(white, centres([](float x, float y) { return x > 24 && x < 40 && y > 20 && y < 36; }));
    // StopGrid: drawn plainly again.
    run(StopGrid::create(), node);
    frame(node);
    EXPECT_EQ(plain, pixels);
}

} // namespace
