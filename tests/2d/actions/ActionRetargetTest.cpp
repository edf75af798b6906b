// Actions that keep a second pointer to their node (the grid node, the
// progress timer, the tween delegate) write through it only while that node
// is still their target; times and positions far outside their ranges (and
// NaN) reach no integer conversion; a spline without a target places
// nothing.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/actions/ActionCatmullRom.h"
#include "2d/actions/ActionGrid3D.h"
#include "2d/actions/ActionProgressTimer.h"
#include "2d/actions/ActionTiledGrid.h"
#include "2d/actions/ActionTween.h"
#include "2d/drawnodes/NodeGrid.h"
#include "2d/PointArray.h"
#include "2d/drawnodes/ProgressTimer.h"
#include "2d/Sprite.h"

#include <cmath>
#include <limits>

using namespace cc;
using namespace corvid::test;

namespace {

// Starts actions on one node, then points them at another, stops them or feeds them out-of-range
// input, and checks what the first node holds afterwards. Grid state is compared as text made by
// tilesOf, progress through the timer's percentage, tween output through the values this delegate
// records, and splines through the node's position. An action has to be started before its grid
// can be read, since starting it is what puts the tiles on the node.
class ActionRetargetTweenProbe : public Node, public ActionTweenDelegate {
public:
    void updateTweenAction(float value, const std::string&) override { values.push_back(value); }
    std::vector<float> values;
};

class ActionRetargetTest : public DrawNodeRenderTest {
protected:
    // Writes the four corners of every current tile as text, so two grid states compare with one
    // string test. A 2 by 2 grid gives 16 points. std::to_string keeps six decimals, so smaller
    // differences go unseen. A node without a tiled grid gives "(none)", which callers must rule
    // out first, or two missing grids would compare equal.
    static std::string tilesOf(NodeGrid* node)
    {
        auto* grid = dynamic_cast<TiledGrid3D*>(node->getGrid());
        if (!grid)
            return "(none)";
        std::string s;
        const Size size = grid->getGridSize();
        for (int i = 0; i < int(size.width); ++i)
            for (int j = 0; j < int(size.height); ++j) {
                const Quad3 q = grid->getTile(Vec2(float(i), float(j)));
                for (const Vec3& c : {q.bl, q.br, q.tl, q.tr})
                    s += std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z) + " ";
            }
        return s;
    }
};

// Every ordered comparison with NaN is false, so a check such as t < 0 or t > 1 does not catch it.
constexpr float kRetargetNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(ActionRetargetTest, GridProgressAndTweenActionsLeaveTheNodeTheyNoLongerTarget)
{
    NodeGrid* gridNode = keep(NodeGrid::create());
    Node* other = keep(Node::create());

    for (int kind = 0; kind < 2; ++kind) {
        TiledGrid3DAction* a = kind == 0 ? static_cast<TiledGrid3DAction*>(FadeOutTRTiles::create(1, Size(2, 2)))
                                         : static_cast<TiledGrid3DAction*>(JumpTiles3D::create(1, Size(2, 2), 1, 10));
        a->startWithTarget(gridNode);
        const std::string start = tilesOf(gridNode);
        ASSERT_NE(start, "(none)");
        // Only the target changes here; the action is not started again, so its own pointer to the
        // grid node is what the update must not write through.
        a->setTarget(other);
        a->update(0.5f);
        EXPECT_EQ(tilesOf(gridNode), start) << "kind " << kind;
        // Stopped: the grid is not written either.
        a->setTarget(gridNode);
        // The target is back on the grid node, so the other target can no longer be why the grid
        // stays unchanged.
        a->stop();
        a->update(0.5f);
        EXPECT_EQ(tilesOf(gridNode), start) << "kind " << kind;
    }
    FadeOutTRTiles* fade = FadeOutTRTiles::create(1, Size(2, 2));
    fade->startWithTarget(gridNode);
    fade->turnOffTile(Vec2(1, 1));
    auto* tiles = dynamic_cast<TiledGrid3D*>(gridNode->getGrid());
    ASSERT_NE(tiles, nullptr);
    EXPECT_TRUE(Vec3(0, 0, 0) == tiles->getTile(Vec2(1, 1)).tr) << "while it is the target";
    // Turning a tile off changes the current tile only. Tile (1, 1) is the last of the 2 by 2
    // grid, so its original top right corner is the far corner of the grid.
    EXPECT_TRUE(Vec3(64, 64, 0) == fade->getOriginalTile(Vec2(1, 1)).tr);

    ProgressTimer* timer = keep(ProgressTimer::create(Sprite::create()));
    timer->setPercentage(10);
    ProgressFromTo* fromTo = ProgressFromTo::create(1, 0, 100);
    ProgressTo* to = ProgressTo::create(1, 100);
    for (ActionInterval* p : {static_cast<ActionInterval*>(fromTo), static_cast<ActionInterval*>(to)}) {
        p->startWithTarget(timer);
        p->setTarget(other);
        // Were the timer written, the first action would leave 50 and the second, starting from
        // 10, would leave 55.
        p->update(0.5f);
    }
    EXPECT_EQ(10.0f, timer->getPercentage());
    fromTo->startWithTarget(timer);
    fromTo->update(0.5f);
    EXPECT_EQ(50.0f, timer->getPercentage()) << "while it is the target";

    auto* probe = new ActionRetargetTweenProbe();
    probe->init();
    keep(probe);
    // Gives up the reference that came with new; the probe is used further on, so it relies on the
    // one keep holds.
    probe->release();
    ActionTween* tween = ActionTween::create(1, "k", 0, 4);
    tween->startWithTarget(probe);
    tween->setTarget(other);
    tween->update(0.5f);
    EXPECT_TRUE(probe->values.empty());
    // Setting the target back is enough, with no new start. The single recorded value, 0 + 4 * 0.5
    // = 2, shows that the earlier update never reached the delegate.
    tween->setTarget(probe);
    tween->update(0.5f);
    ASSERT_EQ(probe->values.size(), 1u);
    EXPECT_EQ(probe->values[0], 2.0f);
}

TEST_F(ActionRetargetTest, TimesAndTilePositionsOutsideTheirRangesStayInside)
{
    NodeGrid* gridNode = keep(NodeGrid::create());

    // Switching tiles off: a time below 0 (or NaN) has none off, above 1 all.
    TurnOffTiles* off = TurnOffTiles::create(1, Size(2, 2), 3);
    off->startWithTarget(gridNode);
    const std::string allOn = tilesOf(gridNode);
    // Some tiles are off before the loop, so its first pass has to switch them on again to match
    // allOn.
    off->update(0.5f);
    EXPECT_NE(tilesOf(gridNode), allOn);
    for (float t : {-1.0f, -1e30f, kRetargetNaN}) {
        off->update(t);
        EXPECT_EQ(tilesOf(gridNode), allOn) << t;
    }
    off->update(1e30f);
    const std::string allOff = tilesOf(gridNode);
    off->update(1.0f);
    EXPECT_EQ(tilesOf(gridNode), allOff);

    // Tile and point positions that are no whole positions of the grid.
    FadeOutTRTiles* fade = FadeOutTRTiles::create(1, Size(2, 2));
    fade->startWithTarget(gridNode);
    const std::string before = tilesOf(gridNode);
    // Valid tile indices are 0 and 1 on each axis, so 2 is already one past the end.
    for (Vec2 p : {Vec2(kRetargetNaN, 0), Vec2(0, kRetargetNaN), Vec2(1e30f, 0), Vec2(-1e30f, 1), Vec2(0.5f, 0),
                   Vec2(2, 0), Vec2(0, -1)}) {
        fade->turnOffTile(p);
        // The top right corner is tested because the bottom left of tile (0, 0) may itself be zero
        // and would prove nothing.
        EXPECT_TRUE(Vec3(0, 0, 0) == fade->getOriginalTile(p).tr);
    }
    EXPECT_EQ(tilesOf(gridNode), before);
    Waves3D* waves = Waves3D::create(1, Size(2, 2), 1, 5);
    waves->startWithTarget(gridNode);
    // A mesh of 2 by 2 tiles has 3 by 3 points, so index 2 is valid here although it was not for
    // tiles, and 3 is the first one outside.
    for (Vec2 p : {Vec2(kRetargetNaN, 0), Vec2(3, 0), Vec2(0, 2.5f), Vec2(-1e30f, 0)}) {
        waves->setVertex(p, Vec3(1, 1, 1));
        EXPECT_TRUE(Vec3(0, 0, 0) == waves->getOriginalVertex(p));
    }
    EXPECT_TRUE(Vec3(64, 64, 0) == waves->getOriginalVertex(Vec2(2, 2))) << "the far corner is a point of the mesh";

    // A shuffle's deltas exist for whole tile positions inside the grid only.
    ShuffleTiles* shuffle = ShuffleTiles::create(1, Size(3, 3), 5);
    shuffle->startWithTarget(gridNode);
    int moved = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            moved += !shuffle->getDelta(Size(float(i), float(j))).equals(Size(0, 0));
    // A shuffle may leave single tiles in place, so only one moved tile is required.
    EXPECT_GT(moved, 0);
    // Size(-1, 4) shows why each axis needs its own check: flattened as -1 * 3 + 4 it gives 1,
    // which looks like a valid index.
    for (Size p : {Size(0.5f, 0), Size(-1, 4), Size(kRetargetNaN, 1), Size(1e30f, 0), Size(3, 0)})
        EXPECT_TRUE(shuffle->getDelta(p).equals(Size(0, 0))) << p.width << "," << p.height;
}

TEST_F(ActionRetargetTest, SplinesTakeAnyTimeAndPlaceNothingWithoutATarget)
{
    PointArray* points = PointArray::create(3);
    for (Vec2 p : {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)})
        points->addControlPoint(p);
    Node* node = keep(Node::create());
    CardinalSplineTo* to = CardinalSplineTo::create(1, points, 0.5f);
    // Called before any start, so there is no node to place and the call must simply return.
    to->updatePosition(Vec2(5, 5)); // never started: no target
    CardinalSplineBy* by = CardinalSplineBy::create(1, points, 0.5f);
    by->updatePosition(Vec2(5, 5));
    EXPECT_EQ(Vec2(0, 0), node->getPosition());

    to->startWithTarget(node);
    to->update(0.5f);
    const Vec2 half = node->getPosition();
    // Three control points make two segments, so 0.5 falls exactly on the middle point.
    EXPECT_EQ(Vec2(10, 0), half);
    to->update(kRetargetNaN);
    EXPECT_EQ(half, node->getPosition()) << "NaN places nothing";
    to->update(1e30f);
    EXPECT_EQ(Vec2(10, 10), node->getPosition()) << "far past the end: the last point";
    to->update(-1e30f);
    EXPECT_EQ(Vec2(0, 0), node->getPosition()) << "far before the start: the first point";
    to->stop();
    // stop has dropped the target, so the node stays at the first point, where the last update put
    // it.
    to->updatePosition(Vec2(7, 7));
    EXPECT_EQ(Vec2(0, 0), node->getPosition());
}

} // namespace
