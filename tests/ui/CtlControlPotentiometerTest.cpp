// The extension potentiometer on a running scene, turned through the
// host's input path: a quarter turn gives a quarter, the progress timer's
// drawn sweep equal to numpy's angular mask; turns across straight down;
// bounds that move each other; the circular hit test; and the faults: a
// cancelled turn, a target dropping the knob mid-turn, missing files, a
// range without length.

#include "CtlControlStage.h"

#include "2d/drawnodes/ProgressTimer.h"
#include "2d/Sprite.h"
#include "ui/extension/ControlPotentiometer.h"

#include <cmath>
#include <sstream>

using cc::Color3B;
using cc::Vec2;
using cc::extension::ControlPotentiometer;
using corvid::test::CtlValueLog;

namespace {

// Reports its destruction.
class CtlProbeKnob : public ControlPotentiometer {
public:
    ~CtlProbeKnob() override
    {
        if (destroyed)
            *destroyed = true;
    }
    bool* destroyed = nullptr;
};

class CtlControlPotentiometerTest : public corvid::test::CtlControlStageTest {
protected:
    // A transparent 100 x 100 track, a green 100 x 100 progress image and a
    // transparent thumb; the knob's centre at (256, 128).
    template <class T = ControlPotentiometer>
    T* knob()
    {
        auto* timer = cc::ProgressTimer::create(cc::Sprite::create(ctlInput("knob_progress.png")));
        T* k = cc::createWith<T>([&](T* t) {
            return t->initWithTrackSprite_ProgressTimer_ThumbSprite(cc::Sprite::create(ctlInput("knob_track.png")),
                                                                    timer, cc::Sprite::create(ctlInput("clear10.png")));
        });
        if (k) {
            k->setPosition(Vec2(256, 128));
            stage.scene->addChild(k);
            values.watch(k);
        }
        return k;
    }
    // The scene point at `degrees` clockwise from 12 o'clock, `radius` out.
    static Vec2 onDial(float degrees, float radius = 40)
    {
        const double r = degrees * 3.14159265358979323846 / 180;
        return Vec2(256 + float(radius * std::sin(r)), 128 + float(radius * std::cos(r)));
    }
    // A touch turned from one angle to another in `steps` moves.
    void turn(float from, float to, int steps, bool end = true)
    {
        stage.down(onDial(from).x, onDial(from).y);
        for (int i = 1; i <= steps; ++i) {
            const Vec2 p = onDial(from + (to - from) * i / steps);
            stage.move(p.x, p.y);
        }
        if (end)
            stage.up(onDial(to).x, onDial(to).y);
    }

    CtlValueLog values{[](cc::Ref* s) { return static_cast<ControlPotentiometer*>(s)->getValue(); }};
};

// A quarter turn clockwise from 12 o'clock gives 0.25: the timer at 25 %,
// the thumb turned 90 degrees, and the drawn sweep numpy's angular mask.
TEST_F(CtlControlPotentiometerTest, QuarterTurnGivesAQuarterAndItsSweep)
{
    ControlPotentiometer* k = knob();
    ASSERT_TRUE(k);
    turn(0, 90, 9);
    EXPECT_NEAR(k->getValue(), 0.25, 1e-5);
    EXPECT_NEAR(k->getProgressTimer()->getPercentage(), 25, 1e-3);
    EXPECT_NEAR(k->getThumbSprite()->getRotation(), 90, 1e-3);
    EXPECT_EQ(values.values.size(), 9u);
    EXPECT_FALSE(k->isSelected());

    corvid::test::TempDir dir;
    corvid::test::writeFile(dir.file("f.rgba"), stage.picture());
    std::ostringstream cmd;
    cmd << corvid::test::ctlControlsScript() << " sweep " << dir.file("f.rgba") << " 512 256 256 128 100 "
        << k->getProgressTimer()->getPercentage() << " > " << dir.file("out.txt");
    ASSERT_EQ(corvid::test::run(cmd.str()), 0);
    std::istringstream out(corvid::test::readFile(dir.file("out.txt")));
    int mismatches = -1, compared = 0, covered = 0, expected = 0;
    out >> mismatches >> compared >> covered >> expected;
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(compared, 9000);
    EXPECT_NEAR(covered, expected, 200);
    EXPECT_NEAR(expected, 2500, 100);
}

// Turns measured the shorter way round: across straight down the angle
// does not jump by a turn; counter-clockwise lowers the value; the value
// stops at the bounds.
TEST_F(CtlControlPotentiometerTest, TurnsAcrossStraightDownAndAtTheBounds)
{
    const struct {
        float start, from, to;
        double value;
    } turns[] = {{0.5f, 170, 190, 0.5 + 20.0 / 360}, {0.5f, 190, 170, 0.5 - 20.0 / 360},
                 {0.5f, 100, 280, 1.0}, {0.25f, 300, 200, 0.0}, {0.0f, -30, 30, 60.0 / 360}};
    for (const auto& t : turns) {
        SCOPED_TRACE(::testing::Message() << t.from << " -> " << t.to);
        ControlPotentiometer* k = knob();
        k->setValue(t.start);
        turn(t.from, t.to, 10);
        EXPECT_NEAR(k->getValue(), t.value, 1e-5);
        k->removeFromParent();
    }

    ControlPotentiometer* k = knob();
    k->setMinimumValue(0.5f);
    EXPECT_EQ(k->getValue(), 1);
    k->setMaximumValue(0.2f);
    EXPECT_FLOAT_EQ(k->getMinimumValue(), -0.8f);
    EXPECT_FLOAT_EQ(k->getValue(), -0.8f);
}

// Only touches inside the inscribed circle are claimed; a cancelled turn
// ends like a released one (selection and the grey thumb dropped).
TEST_F(CtlControlPotentiometerTest, CircleHitTestAndCancelledTurns)
{
    ControlPotentiometer* k = knob();
    values.values.clear();
    stage.down(256 + 45, 128 + 45); // in the square, outside the circle
    EXPECT_FALSE(k->isSelected());
    stage.move(256 + 45, 128 - 45);
    stage.up(256 + 45, 128 - 45);
    EXPECT_TRUE(values.values.empty());

    turn(0, 45, 5, false);
    EXPECT_TRUE(k->isSelected());
    EXPECT_EQ(k->getThumbSprite()->getColor(), Color3B(166, 166, 166));
    stage.cancel(onDial(45).x, onDial(45).y);
    EXPECT_FALSE(k->isSelected());
    EXPECT_EQ(k->getThumbSprite()->getColor(), Color3B::WHITE);
    EXPECT_NEAR(k->getValue(), 0.125, 1e-5);
}

// A target that drops the knob mid-turn; missing files fail creation; a
// range that rounds to no length shows nothing turned (it was NaN).
TEST_F(CtlControlPotentiometerTest, DroppedMidTurnMissingFilesAndZeroRange)
{
    bool destroyed = false;
    CtlProbeKnob* k = knob<CtlProbeKnob>();
    ASSERT_TRUE(k);
    k->destroyed = &destroyed;
    cc::PoolManager::getInstance()->getCurrentPool()->clear(); // the scene holds it alone
    values.hook = [](cc::Ref* sender) { static_cast<cc::Node*>(sender)->removeFromParent(); };
    turn(0, 30, 3);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(values.values.size(), 1u);
    values.hook = nullptr;

    corvid::test::LogCapture logs;
    EXPECT_EQ(ControlPotentiometer::create(ctlInput("knob_track.png"), ctlInput("none.png"), ctlInput("clear10.png")),
              nullptr);
    EXPECT_EQ(ControlPotentiometer::create(ctlInput("none.png"), ctlInput("knob_progress.png"), ctlInput("clear10.png")),
              nullptr);
    EXPECT_TRUE(logs.contains("ControlPotentiometer: a sprite is missing"));

    ControlPotentiometer* flat =
        ControlPotentiometer::create(ctlInput("knob_track.png"), ctlInput("knob_progress.png"), ctlInput("clear10.png"));
    ASSERT_TRUE(flat);
    flat->setMaximumValue(1e8f);
    flat->setMinimumValue(1e8f); // the maximum 1e8 + 1 rounds to 1e8
    ASSERT_EQ(flat->getMaximumValue(), flat->getMinimumValue());
    EXPECT_EQ(flat->getProgressTimer()->getPercentage(), 0);
    EXPECT_EQ(flat->getThumbSprite()->getRotation(), 0);
}

} // namespace
