// Progress timers on Mesa: the share of the sprite each kind shows against
// a numpy pixel-centre test of the same geometry (make_masks.py), and the
// rebuilds after every setting change.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/drawnodes/ProgressTimer.h"

#include <cmath>

using namespace cc;
using namespace corvid::test;

namespace {

class ProgressTimerTest : public DrawNodeRenderTest {
protected:
    // A timer over an opaque white 48 x 32 sprite whose bottom-left corner
    // lands on (8, 16).
    ProgressTimer* timer()
    {
        Sprite* sprite = Sprite::createWithTexture(solid(48, 32, Color4B(255, 255, 255, 255)));
        ProgressTimer* t = keep(ProgressTimer::create(sprite));
        t->setPosition(32, 32);
        return t;
    }
    // Pixels of the last frame that differ from the mask, against 1% of the
    // sprite's area.
    ::testing::AssertionResult covers(const std::string& maskName)
    {
        const Mask want = loadMask(maskName + ".mask");
        const Mask got = drawn();
        size_t wrong = 0;
        for (size_t i = 0; i < want.size(); ++i)
            wrong += want[i] != got[i];
        if (wrong * 100 <= 48 * 32 && count(want) > 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << maskName << ": " << wrong << " pixels differ (" << count(got)
                                             << " drawn, " << count(want) << " expected)";
    }
};

TEST_F(ProgressTimerTest, EachKindCoversItsShareOfTheSprite)
{
    struct Case {
        ProgressTimer::Type type;
        float percent;
        bool reverse;
        Vec2 midpoint;
        Vec2 rate;
        const char* mask;
    };
    const Case cases[] = {
        {ProgressTimer::Type::RADIAL, 25, false, Vec2(0.5f, 0.5f), Vec2(1, 1), "progress_radial_25"},
        {ProgressTimer::Type::RADIAL, 62.5f, false, Vec2(0.5f, 0.5f), Vec2(1, 1), "progress_radial_62"},
        {ProgressTimer::Type::RADIAL, 62.5f, true, Vec2(0.5f, 0.5f), Vec2(1, 1), "progress_radial_62_rev"},
        {ProgressTimer::Type::RADIAL, 40, false, Vec2(0.3f, 0.6f), Vec2(1, 1), "progress_radial_40_m03_06"},
        {ProgressTimer::Type::RADIAL, 90, true, Vec2(0.8f, 0.2f), Vec2(1, 1), "progress_radial_90_rev_m08_02"},
        {ProgressTimer::Type::BAR, 50, false, Vec2(0, 0.5f), Vec2(1, 0), "progress_bar_50_r10_m0_05"},
        {ProgressTimer::Type::BAR, 40, false, Vec2(0.5f, 0.5f), Vec2(1, 0), "progress_bar_40_r10_m05_05"},
        {ProgressTimer::Type::BAR, 30, false, Vec2(0.5f, 1), Vec2(0, 1), "progress_bar_30_r01_m05_1"},
        {ProgressTimer::Type::BAR, 50, false, Vec2(0.5f, 0.5f), Vec2(1, 1), "progress_bar_50_r11_m05_05"},
        {ProgressTimer::Type::BAR, 40, true, Vec2(0.5f, 0.5f), Vec2(1, 0), "progress_bar_40_r10_m05_05_rev"},
    };
    for (const Case& c : cases) {
        ProgressTimer* t = timer();
        t->setType(c.type);
        t->setReverseDirection(c.reverse);
        t->setMidpoint(c.midpoint);
        t->setBarChangeRate(c.rate);
        t->setPercentage(c.percent);
        frame(t);
        EXPECT_TRUE(covers(c.mask));
        if (c.type == ProgressTimer::Type::BAR && c.reverse)
            EXPECT_EQ(2, renderer->getDrawnBatches()) << "a reversed bar is two strips";
        else
            EXPECT_EQ(1, renderer->getDrawnBatches()) << c.mask;
    }
}

TEST_F(ProgressTimerTest, RadialVertexCountsFollowTheSweep)
{
    ProgressTimer* t = timer();
    t->setPercentage(25);
    ASSERT_EQ(4, t->getVertexCount());
    // Midpoint, top middle, the top-right corner, and the hit on the right
    // edge half way up.
    const V2F_C4B_T2F* v = t->getVertexData();
    EXPECT_TRUE(Vec2(24, 16) == v[0].vertices);
    EXPECT_TRUE(Vec2(24, 32) == v[1].vertices);
    EXPECT_TRUE(Vec2(48, 32) == v[2].vertices);
    EXPECT_NEAR(48.0f, v[3].vertices.x, 1e-4f);
    EXPECT_NEAR(16.0f, v[3].vertices.y, 1e-4f);

    t->setPercentage(0);
    EXPECT_EQ(3, t->getVertexCount());
    frame(t);
    EXPECT_EQ(0u, count(drawn()));
    t->setPercentage(150);
    EXPECT_FLOAT_EQ(100.0f, t->getPercentage());
    EXPECT_EQ(7, t->getVertexCount());
    frame(t);
    EXPECT_EQ(size_t(48 * 32), count(drawn()));

    t->setMidpoint(Vec2(2, -1));
    EXPECT_TRUE(Vec2(1, 0) == t->getMidpoint());
}

TEST_F(ProgressTimerTest, NotANumberIsNoProgress)
{
    ProgressTimer* t = timer();
    for (ProgressTimer::Type type : {ProgressTimer::Type::RADIAL, ProgressTimer::Type::BAR}) {
        t->setType(type);
        t->setPercentage(40);
        t->setPercentage(std::nanf(""));
        EXPECT_EQ(0.0f, t->getPercentage());
        frame(t);
        EXPECT_EQ(size_t(0), count(drawn()));
    }
}

TEST_F(ProgressTimerTest, SettingChangesRebuildTheGeometryAtOnce)
{
    ProgressTimer* t = timer();
    t->setPercentage(40);
    t->setMidpoint(Vec2(0.5f, 0.5f));
    t->setBarChangeRate(Vec2(1, 0));
    // The type change shows the bar without another percentage change.
    t->setType(ProgressTimer::Type::BAR);
    frame(t);
    EXPECT_TRUE(covers("progress_bar_40_r10_m05_05"));

    // The older reverse switch gives the reversed layout of 8 vertices (the
    // bar's 4-vertex array is not reused for it).
    t->setReverseProgress(true);
    EXPECT_EQ(8, t->getVertexCount());
    frame(t);
    EXPECT_TRUE(covers("progress_bar_40_r10_m05_05_rev"));
    t->setReverseProgress(false);
    EXPECT_EQ(4, t->getVertexCount());

    // A new midpoint moves the bar now.
    t->setMidpoint(Vec2(0, 0.5f));
    t->setPercentage(50);
    frame(t);
    EXPECT_TRUE(covers("progress_bar_50_r10_m0_05"));
    t->setPercentage(40);
    t->setMidpoint(Vec2(0.5f, 0.5f));
    frame(t);
    EXPECT_TRUE(covers("progress_bar_40_r10_m05_05"));

    // A new sprite: its size and colour, at once.
    Sprite* red = Sprite::createWithTexture(solid(48, 32, Color4B(255, 0, 0, 255)));
    t->setSprite(red);
    frame(t);
    EXPECT_TRUE(covers("progress_bar_40_r10_m05_05"));
    EXPECT_TRUE(near(px(32, 32), rgba(255, 0, 0)));

    // Colour and opacity go to the sprite and into the vertices.
    t->setColor(Color3B(128, 255, 255));
    EXPECT_EQ(128, red->getColor().r);
    frame(t);
    EXPECT_TRUE(near(px(32, 32), rgba(128, 0, 0)));
}

} // namespace
