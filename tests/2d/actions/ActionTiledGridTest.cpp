// Tiled grid effects on a real grid node (Mesa): the shuffle as a true
// permutation of the picture's tiles, the private random sequence, switching
// and fading tiles, shaking without a range, waves, jumps and splits.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/actions/ActionTiledGrid.h"
#include "2d/drawnodes/NodeGrid.h"

#include <algorithm>
#include <cstdlib>

using namespace cc;
using namespace corvid::test;

namespace {

bool tiledGridTestIsOff(const TileCorners& q)
{
    return q.bl == Vec3(0, 0, 0) && q.br == Vec3(0, 0, 0) && q.tl == Vec3(0, 0, 0) && q.tr == Vec3(0, 0, 0);
}

class ActionTiledGridTest : public DrawNodeRenderTest {
protected:
    // A grid node whose 4 x 4 cells of 16 x 16 pixels each have their own
    // colour.
    NodeGrid* tiles()
    {
        NodeGrid* node = keep(NodeGrid::create());
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                node->addChild(box(float(i) * 16, float(j) * 16, 16, 16, colourOf(i, j)));
        return node;
    }
    static Color4B colourOf(int i, int j) { return Color4B(uint8_t(40 + i * 60), uint8_t(40 + j * 60), 128, 255); }
    TiledGrid3D* runAt(ActionInterval* effect, float t, NodeGrid* node = nullptr)
    {
        if (!node)
            node = tiles();
        effect->startWithTarget(node);
        effect->update(t);
        return dynamic_cast<TiledGrid3D*>(node->getGrid());
    }
};

TEST_F(ActionTiledGridTest, ShuffleEndsOnAPermutationOfTheTiles)
{
    NodeGrid* node = tiles();
    ShuffleTiles* shuffle = ShuffleTiles::create(1, Size(4, 4), 5);
    ASSERT_NE(nullptr, runAt(shuffle, 1, node));
    frame(node);

    // Every cell of the frame shows exactly one source tile, whole; every
    // source tile appears once, at the place its order entry gives.
    std::vector<int> seen(16, 0);
    bool moved = false;
    for (int di = 0; di < 4; ++di)
        for (int dj = 0; dj < 4; ++dj) {
            const uint32_t p = px(di * 16 + 8, dj * 16 + 8);
            int src = -1;
            for (int k = 0; k < 16; ++k) {
                const Color4B c = colourOf(k / 4, k % 4);
                if (p == rgba(c.r, c.g, c.b))
                    src = k;
            }
            ASSERT_GE(src, 0) << "cell " << di << ", " << dj;
            ++seen[size_t(src)];
            moved = moved || src != di * 4 + dj;
            EXPECT_EQ(unsigned(di * 4 + dj), shuffle->getTilesOrder()[size_t(src)]);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(p, px(di * 16 + x, dj * 16 + y)) << "cell " << di << ", " << dj;
        }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
    EXPECT_TRUE(moved);

    // Half way, a tile is on its way: its offset is half its delta, whole pixels.
    shuffle->update(0.5f);
    TiledGrid3D* g = static_cast<TiledGrid3D*>(node->getGrid());
    const Size delta = shuffle->getDelta(Size(0, 0));
    EXPECT_FLOAT_EQ(float(int(delta.width * 0.5f * 16)), g->getTile(Vec2(0, 0)).bl.x);
}

TEST_F(ActionTiledGridTest, ShufflingUsesItsOwnSeededSequence)
{
    ShuffleTiles* a = ShuffleTiles::create(1, Size(4, 3), 9);
    ShuffleTiles* b = a->clone();
    runAt(a, 0);
    runAt(b, 0);
    const std::vector<unsigned int> first = a->getTilesOrder();
    EXPECT_EQ(first, b->getTilesOrder());
    runAt(a, 0);
    EXPECT_EQ(first, a->getTilesOrder()) << "the same order at every start";
    std::vector<unsigned int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    for (unsigned int k = 0; k < 12; ++k)
        EXPECT_EQ(k, sorted[k]);

    // The process-wide sequence is neither reseeded nor advanced.
    std::srand(42);
    const int expected = std::rand();
    std::srand(42);
    runAt(ShuffleTiles::create(1, Size(4, 4), 3), 0.5f);
    runAt(ShuffleTiles::create(1, Size(4, 4), ShuffleTiles::kNoSeed), 0.5f);
    runAt(TurnOffTiles::create(1, Size(4, 4)), 0.5f);
    EXPECT_EQ(expected, std::rand());

    // TurnOffTiles without a seed: the same order every run; all on at 0,
    // all off at 1, and count x t off in between.
    TurnOffTiles* off = TurnOffTiles::create(1, Size(4, 4));
    TiledGrid3D* g = runAt(off, 0);
    const std::vector<unsigned int> order = off->getTilesOrder();
    TurnOffTiles* again = TurnOffTiles::create(1, Size(4, 4));
    runAt(again, 0);
    EXPECT_EQ(order, again->getTilesOrder());
    for (float t : {0.0f, 0.5f, 1.0f}) {
        off->update(t);
        int offCount = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                offCount += tiledGridTestIsOff(g->getTile(Vec2(float(i), float(j))));
        EXPECT_EQ(int(16 * t), offCount) << t;
    }
}

TEST_F(ActionTiledGridTest, FadeOutFamilies)
{
    // TR at 0: undistorted; (0, 0) off as soon as t > 0; far tiles shrunk
    // but visible at 1.
    FadeOutTRTiles* tr = FadeOutTRTiles::create(1, Size(4, 4));
    TiledGrid3D* g = runAt(tr, 0);
    EXPECT_TRUE(g->getTile(Vec2(2, 3)).bl == Vec3(32, 48, 0));
    tr->update(0.01f);
    EXPECT_TRUE(tiledGridTestIsOff(g->getTile(Vec2(0, 0))));
    tr->update(1);
    const TileCorners far = g->getTile(Vec2(3, 2));
    const float shrink = (1 - std::pow(5.0f / 8, 6.0f)) * 8;
    EXPECT_FLOAT_EQ(48 + shrink, far.bl.x);
    EXPECT_FLOAT_EQ(64 - shrink, far.tr.x);
    EXPECT_FLOAT_EQ(48 - shrink, far.tr.y);

    // BL keeps (0, 0) at every t.
    FadeOutBLTiles* bl = FadeOutBLTiles::create(1, Size(4, 4));
    g = runAt(bl, 0.9f);
    EXPECT_TRUE(g->getTile(Vec2(0, 0)).tr == Vec3(16, 16, 0));
    EXPECT_FALSE(g->getTile(Vec2(3, 3)).tr == Vec3(64, 64, 0));

    // Up: the bottom row off at once, the rows shrink to their centre line.
    FadeOutUpTiles* up = FadeOutUpTiles::create(1, Size(4, 4));
    g = runAt(up, 0.1f);
    EXPECT_TRUE(tiledGridTestIsOff(g->getTile(Vec2(2, 0))));
    up->update(1);
    const TileCorners top = g->getTile(Vec2(1, 3));
    EXPECT_FLOAT_EQ(16, top.bl.x) << "x untouched";
    EXPECT_FLOAT_EQ(48 + (1 - std::pow(3.0f / 4, 6.0f)) * 8, top.bl.y);

    // Down: the bottom row stays whole at every t.
    FadeOutDownTiles* down = FadeOutDownTiles::create(1, Size(4, 4));
    g = runAt(down, 0);
    for (float t : {0.3f, 0.9f, 1.0f}) {
        down->update(t);
        EXPECT_TRUE(g->getTile(Vec2(1, 0)).tl == Vec3(16, 16, 0)) << t;
    }
    EXPECT_TRUE(tiledGridTestIsOff(g->getTile(Vec2(1, 3))));
}

TEST_F(ActionTiledGridTest, ShakingShatteringWavesJumpsAndSplits)
{
    std::srand(3);
    TiledGrid3D* g = runAt(ShakyTiles3D::create(1, Size(4, 4), 2, false), 0.5f);
    bool moved = false;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const TileCorners q = g->getTile(Vec2(float(i), float(j)));
            const float ox = q.tr.x - float(i + 1) * 16, oy = q.bl.y - float(j) * 16;
            EXPECT_TRUE(ox >= -2 && ox <= 1 && oy >= -2 && oy <= 1) << ox << ", " << oy;
            EXPECT_FLOAT_EQ(0, q.tl.z);
            moved = moved || ox != 0 || oy != 0;
        }
    EXPECT_TRUE(moved);

    // Range 0 or less: no offsets, and no division by zero.
    for (int range : {0, -1}) {
        g = runAt(ShakyTiles3D::create(1, Size(2, 2), range, true), 0.5f);
        EXPECT_TRUE(g->getTile(Vec2(1, 1)).bl == Vec3(32, 32, 0));
        g = runAt(ShatteredTiles3D::create(1, Size(2, 2), range, true), 0.5f);
        EXPECT_TRUE(g->getTile(Vec2(1, 1)).bl == Vec3(32, 32, 0));
    }

    // Shattered throws once per object: a second run on a fresh grid stays
    // undistorted.
    ShatteredTiles3D* shatter = ShatteredTiles3D::create(1, Size(4, 4), 6, false);
    g = runAt(shatter, 0.1f);
    bool thrown = false;
    for (int i = 0; i < 4; ++i)
        thrown = thrown || !(g->getTile(Vec2(float(i), 1)).bl == Vec3(float(i) * 16, 16, 0));
    EXPECT_TRUE(thrown);
    g = runAt(shatter, 0.2f);
    EXPECT_TRUE(g->getTile(Vec2(2, 1)).bl == Vec3(32, 16, 0));

    // Waves: one z for all four corners of a tile, different between tiles.
    g = runAt(WavesTiles3D::create(1, Size(4, 4), 1, 10), 0.3f);
    const TileCorners w = g->getTile(Vec2(1, 2));
    EXPECT_FLOAT_EQ(w.bl.z, w.tr.z);
    EXPECT_FLOAT_EQ(std::sin(0.3f * 3.1415927f * 2 + (32 + 16) * 0.01f) * 10, w.tl.z);
    EXPECT_NE(w.bl.z, g->getTile(Vec2(3, 3)).bl.z);

    // Jumps: neighbours half a period apart.
    g = runAt(JumpTiles3D::create(1, Size(4, 4), 1, 10), 0.25f);
    EXPECT_NEAR(10, g->getTile(Vec2(0, 0)).bl.z, 1e-4);
    EXPECT_NEAR(-10, g->getTile(Vec2(0, 1)).bl.z, 1e-4);

    // SplitRows with 3 rows: rows 0 and 2 leave left, row 1 right; the
    // reverse brings them back.
    SplitRows* split = SplitRows::create(1, 3);
    ASSERT_NE(nullptr, split);
    NodeGrid* node = tiles();
    g = runAt(split, 1, node);
    EXPECT_FLOAT_EQ(-64, g->getTile(Vec2(0, 0)).bl.x);
    EXPECT_FLOAT_EQ(64, g->getTile(Vec2(0, 1)).bl.x);
    EXPECT_FLOAT_EQ(-64, g->getTile(Vec2(0, 2)).bl.x);
    frame(node);
    EXPECT_EQ(0u, count(drawn())) << "everything has left the window";
    ActionInterval* back = split->reverse();
    g = runAt(back, 1);
    EXPECT_FLOAT_EQ(0, g->getTile(Vec2(0, 1)).bl.x);
    SplitCols* cols = SplitCols::create(1, 2);
    g = runAt(cols, 0.5f);
    EXPECT_FLOAT_EQ(-32, g->getTile(Vec2(0, 0)).bl.y);
    EXPECT_FLOAT_EQ(32, g->getTile(Vec2(1, 0)).bl.y);
    EXPECT_EQ(nullptr, SplitRows::create(1, 0)) << "no rows";
}

} // namespace
