// Mesh grid effects on a real grid node (Mesa): the flips against the
// mirrored plain frame, the effects' formulas at chosen points, and the
// mended edges (no shake range, the page turn's last frame).

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/actions/ActionGrid3D.h"
#include "2d/drawnodes/NodeGrid.h"

#include <cmath>

using namespace cc;
using namespace corvid::test;

namespace {

class ActionGrid3DTest : public DrawNodeRenderTest {
protected:
    // A grid node with a white box at (8, 16) and a red one at (40, 40),
    // so that both mirror images differ from the original.
    NodeGrid* picture()
    {
        NodeGrid* node = keep(NodeGrid::create());
        node->addChild(box(8, 16, 16, 8, Color4B(255, 255, 255, 255)));
        node->addChild(box(40, 40, 8, 12, Color4B(255, 0, 0, 255)));
        return node;
    }
    // Starts the effect on a fresh grid node, updates it at t and returns
    // the installed mesh.
    Grid3D* runAt(GridAction* effect, float t, NodeGrid* node = nullptr)
    {
        if (!node)
            node = picture();
        effect->startWithTarget(node);
        effect->update(t);
        return dynamic_cast<Grid3D*>(node->getGrid());
    }
    static std::vector<uint8_t> mirrored(const std::vector<uint8_t>& px, bool horizontal)
    {
        std::vector<uint8_t> out(px.size());
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int sx = horizontal ? 63 - x : x;
                const int sy = horizontal ? y : 63 - y;
                for (int c = 0; c < 4; ++c)
                    out[size_t((y * 64 + x) * 4 + c)] = px[size_t((sy * 64 + sx) * 4 + c)];
            }
        return out;
    }
};

TEST_F(ActionGrid3DTest, FlipsAtTheStartAndTheEnd)
{
    NodeGrid* node = picture();
    frame(node);
    const std::vector<uint8_t> plain = pixels;
    for (bool horizontal : {true, false}) {
        FlipX3D* flip = horizontal ? FlipX3D::create(1) : FlipY3D::create(1);
        ASSERT_NE(nullptr, flip);
        ASSERT_NE(plain, mirrored(plain, horizontal)) << "the picture must not be symmetric";
        EXPECT_TRUE(Size(1, 1).equals(flip->getGridSize()));
        runAt(flip, 0, node);
        frame(node);
        EXPECT_EQ(plain, pixels) << "t = 0, horizontal " << horizontal;
        flip->update(1);
        frame(node);
        EXPECT_EQ(mirrored(plain, horizontal), pixels) << "t = 1, horizontal " << horizontal;
    }
    FlipX3D probe;
    EXPECT_FALSE(probe.initWithSize(1, Size(2, 1)));
    EXPECT_TRUE(probe.initWithSize(1, Size(1, 1)));

    // Half way: the left edge at x (1 - cos(pi / 4)), z offsets |floor(x / 4)|.
    Grid3D* g = runAt(FlipX3D::create(1), 0.5f);
    const float dx = 64 - std::cos(3.1415927f * 0.5f * 0.5f) * 64;
    EXPECT_FLOAT_EQ(dx, g->getVertex(Vec2(0, 0)).x);
    EXPECT_FLOAT_EQ(16, g->getVertex(Vec2(0, 1)).z);
    EXPECT_FLOAT_EQ(64 - dx, g->getVertex(Vec2(1, 0)).x);
    EXPECT_FLOAT_EQ(-16, g->getVertex(Vec2(1, 1)).z);
}

TEST_F(ActionGrid3DTest, WavesRippleLiquidAndTwirlFormulas)
{
    // No amplitude, or a zero rate: undistorted.
    Waves3D* flat = Waves3D::create(1, Size(4, 4), 2, 0);
    Grid3D* g = runAt(flat, 0.3f);
    EXPECT_TRUE(Vec3(16, 16, 0) == g->getVertex(Vec2(1, 1)));
    Waves3D* waves = Waves3D::create(1, Size(4, 4), 2, 10);
    waves->setAmplitudeRate(0);
    g = runAt(waves, 0.3f);
    EXPECT_TRUE(Vec3(16, 16, 0) == g->getVertex(Vec2(1, 1)));
    waves->setAmplitudeRate(1);
    waves->update(0.3f);
    const float pi = 3.1415927f;
    EXPECT_FLOAT_EQ(std::sin(0.3f * pi * 2.0f * 2 + 32 * 0.01f) * 10, g->getVertex(Vec2(1, 1)).z);
    EXPECT_NE(nullptr, dynamic_cast<ReverseTime*>(waves->reverse()));

    // Ripple around (32, 32), radius 20: (1, 2) lies 16 away, (0, 0) outside.
    g = runAt(Ripple3D::create(1, Size(4, 4), Vec2(32, 32), 20, 1, 8), 0.25f);
    const float d = 4, k = d / 20;
    EXPECT_FLOAT_EQ(k * k * (std::sin(d * 0.1f + 0.25f * pi * 2) * 8), g->getVertex(Vec2(1, 2)).z);
    EXPECT_TRUE(Vec3(0, 0, 0) == g->getVertex(Vec2(0, 0)));

    // Liquid leaves the border alone and moves the inner points.
    g = runAt(Liquid::create(1, Size(4, 4), 1, 5), 0.3f);
    for (int i = 0; i <= 4; ++i) {
        EXPECT_TRUE(Vec3(float(i) * 16, 0, 0) == g->getVertex(Vec2(float(i), 0)));
        EXPECT_TRUE(Vec3(64, float(i) * 16, 0) == g->getVertex(Vec2(4, float(i))));
    }
    EXPECT_FLOAT_EQ(32 + std::sin(32 * 0.01f + 0.3f * pi * 2) * 5, g->getVertex(Vec2(2, 2)).x);

    // Waves with both flags: y uses the x moved in the same frame.
    g = runAt(Waves::create(1, Size(4, 4), 1, 5, true, true), 0.2f);
    const float w = 0.2f * pi * 2;
    const float x = 16 + std::sin(32 * 0.01f + w) * 5;
    EXPECT_FLOAT_EQ(x, g->getVertex(Vec2(1, 2)).x);
    EXPECT_FLOAT_EQ(32 + std::sin(x * 0.01f + w) * 5, g->getVertex(Vec2(1, 2)).y);

    // Twirl: the centre point of the grid (r = 0) stays; all points keep
    // their distance from the twirl centre.
    g = runAt(Twirl::create(1, Size(4, 4), Vec2(32, 32), 1, 2), 0.4f);
    EXPECT_TRUE(Vec3(32, 32, 0) == g->getVertex(Vec2(2, 2)));
    const Vec3 v = g->getVertex(Vec2(0, 0));
    EXPECT_NEAR(std::sqrt(2.0f) * 32, std::hypot(v.x - 32, v.y - 32), 1e-3);
    EXPECT_GT(std::fabs(v.x), 1e-3f) << "the corner has turned";
}

TEST_F(ActionGrid3DTest, LensComputesOncePerPosition)
{
    Lens3D* lens = Lens3D::create(1, Size(4, 4), Vec2(32, 32), 24);
    NodeGrid* node = picture();
    Grid3D* g = runAt(lens, 0.1f, node);
    EXPECT_FLOAT_EQ(0, g->getVertex(Vec2(2, 2)).z) << "r = 0 keeps z";
    const float p = 8.0f / 24, nr = std::exp(std::log(p) * 0.7f) * 24;
    EXPECT_FLOAT_EQ(nr * 0.7f, g->getVertex(Vec2(1, 2)).z);
    EXPECT_FLOAT_EQ(0, g->getVertex(Vec2(0, 0)).z) << "outside the radius";

    // Not dirty: a manual change survives the next update.
    g->setVertex(Vec2(1, 2), Vec3(16, 32, 99));
    lens->setPosition(Vec2(32 + 1e-8f, 32));
    lens->setLensEffect(1.5f);
    lens->setConcave(true);
    lens->update(0.5f);
    EXPECT_FLOAT_EQ(99, g->getVertex(Vec2(1, 2)).z);
    // A real move recomputes, with the new effect and concavity.
    lens->setPosition(Vec2(32, 48));
    lens->update(0.6f);
    EXPECT_LT(g->getVertex(Vec2(2, 2)).z, 0.0f);

    Lens3D* copy = lens->clone();
    EXPECT_FLOAT_EQ(0.7f, copy->getLensEffect());
    g = runAt(copy, 0);
    EXPECT_GT(g->getVertex(Vec2(2, 2)).z, 0.0f) << "the copy is convex";
}

TEST_F(ActionGrid3DTest, ShakyOffsetsAndNoRange)
{
    std::srand(7);
    Grid3D* g = runAt(Shaky3D::create(1, Size(4, 4), 4, false), 0.5f);
    bool moved = false;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            const Vec3 v = g->getVertex(Vec2(float(i), float(j)));
            const float ox = v.x - float(i) * 16, oy = v.y - float(j) * 16;
            EXPECT_TRUE(ox >= -4 && ox <= 3 && oy >= -4 && oy <= 3) << ox << ", " << oy;
            EXPECT_FLOAT_EQ(0, v.z);
            moved = moved || ox != 0 || oy != 0;
        }
    EXPECT_TRUE(moved);
    // Range 0 or less: no offset (and no division by zero).
    for (int range : {0, -3}) {
        g = runAt(Shaky3D::create(1, Size(4, 4), range, true), 0.5f);
        for (int i = 0; i <= 4; ++i)
            EXPECT_TRUE(Vec3(float(i) * 16, 16, 0) == g->getVertex(Vec2(float(i), 1))) << range;
    }
}

TEST_F(ActionGrid3DTest, PageTurnStartAndEnd)
{
    PageTurn3D* turn = PageTurn3D::create(1, Size(4, 4));
    NodeGrid* node = picture();
    Grid3D* g = runAt(turn, 0, node);
    EXPECT_TRUE(g->getNeedDepthTestForBlit());
    for (int i = 0; i <= 4; ++i)
        EXPECT_FLOAT_EQ(0.5f, g->getVertex(Vec2(float(i), 3)).z);
    // Mid-turn every vertex is a number; at the end the page has no area
    // and nothing of it is drawn.
    for (float t : {0.6f, 1.0f}) {
        turn->update(t);
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) {
                const Vec3 v = g->getVertex(Vec2(float(i), float(j)));
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << t;
            }
    }
    frame(node);
    EXPECT_EQ(0u, count(drawn()));
}

} // namespace
