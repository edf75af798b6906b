// Motion streaks: the ribbon a moved head leaves on Mesa (its width and
// fade), the point bookkeeping, and refused fade times.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/drawnodes/MotionStreak.h"

#include <cmath>
#include <limits>

using namespace cc;
using namespace corvid::test;

namespace {

class MotionStreakTest : public DrawNodeRenderTest {
protected:
    MotionStreak* streak(float fade, float minSeg, float stroke)
    {
        MotionStreak* s =
            keep(MotionStreak::create(fade, minSeg, stroke, Color3B(255, 255, 255), solid(4, 4, Color4B(255, 255, 255, 255))));
        EXPECT_NE(nullptr, s);
        return s;
    }
};

TEST_F(MotionStreakTest, AMovedHeadLeavesARibbonOfTheStrokeWidthThatFades)
{
    MotionStreak* s = streak(1.0f, 1.0f, 8.0f);
    // The head moves 4 points right per frame, from (8, 32) to (56, 32).
    const float dt = 1.0f / 60.0f;
    for (int x = 8; x <= 56; x += 4) {
        s->setPosition(float(x), 32.0f);
        s->update(dt);
    }
    ASSERT_EQ(13u, s->getNumberOfPoints());
    frame(s);
    EXPECT_EQ(drawn(), centres([](float x, float y) { return x > 8 && x < 56 && y > 28 && y < 36; }));

    // Opacity fades towards the tail: the newest point is 255, the oldest
    // has lived 12 frames of a one-second fade.
    auto grey = [&](int x) { return int(px(x, 32) >> 24); };
    EXPECT_NEAR(255.0, grey(55), 4.0);
    const double tail = 255.0 * (1.0 - 12.0 / 60.0);
    EXPECT_NEAR(tail, grey(8), 4.0);
    EXPECT_LT(grey(8), grey(30));
    EXPECT_LT(grey(30), grey(55));
    const uint8_t* colors = s->getColors();
    EXPECT_NEAR((1.0f - 12.0f * dt) * 255.0f, float(colors[3]), 1.0f);

    // A head that stays still adds nothing; the old points expire: after
    // 0.84 s more, the points younger than 0.16 s are left (10 of them).
    s->update(0.5f);
    EXPECT_EQ(13u, s->getNumberOfPoints());
    s->update(0.34f);
    EXPECT_EQ(10u, s->getNumberOfPoints());
    s->update(0.6f);
    // Every point expired this frame: the head is appended at once.
    EXPECT_EQ(1u, s->getNumberOfPoints());
    frame(s);
    EXPECT_EQ(0u, count(drawn())) << "one point draws nothing";
}

TEST_F(MotionStreakTest, PointBookkeeping)
{
    MotionStreak* s = streak(1.0f, -1.0f, 10.0f);
    EXPECT_EQ(62u, s->getMaxPoints());
    EXPECT_FLOAT_EQ(4.0f, s->getMinSegment());

    // The position is the head; the node stays at the origin.
    s->setPosition(Vec2(20, 30));
    EXPECT_TRUE(Vec2(20, 30) == s->getPosition());
    EXPECT_FLOAT_EQ(20.0f, s->getPositionX());
    EXPECT_TRUE(Vec2::ZERO == s->Node::getPosition());
    s->update(0.0f);

    // Points closer than the minimum segment are not recorded.
    s->setPosition(Vec2(21, 30));
    s->update(0.0f);
    EXPECT_EQ(1u, s->getNumberOfPoints());
    for (int k = 1; k <= 3; ++k) {
        s->setPosition(Vec2(20.0f + 5.0f * float(k), 30));
        s->update(0.0f);
    }
    ASSERT_EQ(4u, s->getNumberOfPoints());
    const float* t = s->getTexCoords();
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(0.25f * float(k), t[k * 4 + 1]) << k;

    // Half the life left: alpha 127. A tint keeps each point's alpha.
    s->update(0.5f);
    EXPECT_EQ(127, s->getColors()[3]);
    s->tintWithColor(Color3B(10, 20, 30));
    EXPECT_EQ(10, s->getColors()[0]);
    EXPECT_EQ(30, s->getColors()[6]);
    EXPECT_EQ(127, s->getColors()[7]);

    s->reset();
    EXPECT_EQ(0u, s->getNumberOfPoints());
}

TEST_F(MotionStreakTest, RefusesFadeTimesWithoutAStorageSize)
{
    LogCapture logs;
    Texture2D* t = solid(2, 2, Color4B(255, 255, 255, 255));
    const float inf = std::numeric_limits<float>::infinity();
    for (float fade : {0.0f, -1.0f, -0.01f, std::numeric_limits<float>::quiet_NaN(), inf, 1e9f})
        EXPECT_EQ(nullptr, MotionStreak::create(fade, 1, 4, Color3B(255, 255, 255), t)) << fade;
    EXPECT_TRUE(logs.contains("refused fade time"));
    // Without a texture the streak still draws (nothing is bound).
    MotionStreak* s = keep(MotionStreak::create(0.5f, 1, 4, Color3B(255, 255, 255), static_cast<Texture2D*>(nullptr)));
    ASSERT_NE(nullptr, s);
    s->setPosition(10, 10);
    s->update(0.01f);
    s->setPosition(40, 10);
    s->update(0.01f);
    frame(s);
}

} // namespace
