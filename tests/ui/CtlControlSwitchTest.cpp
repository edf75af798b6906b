// The extension switch on a running scene, touched through the host's input
// path: drags decided by the side they end on, taps that slide over 0.2 s,
// the clipped picture read back, the disabled look, missing sprites.

#include "CtlControlStage.h"

#include "2d/text/Label.h"
#include "2d/Sprite.h"
#include "base/Touch.h"
#include "ui/extension/ControlSwitch.h"

using cc::Vec2;
using cc::extension::ControlSwitch;
using corvid::test::CtlValueLog;
using corvid::test::rgba;
using corvid::test::stagePixel;

namespace {

class CtlControlSwitchTest : public corvid::test::CtlControlStageTest {
protected:
    // A 100 x 30 white mask, green on and red off halves of 100 x 30 and a
    // blue 50 x 30 thumb, centred at (256, 128): node x 0 is scene x 206,
    // node y 0 scene y 113.
    ControlSwitch* makeSwitch(bool withLabels = false)
    {
        auto sprite = [](const std::string& file) { return cc::Sprite::create(ctlInput(file)); };
        ControlSwitch* s = withLabels
                               ? ControlSwitch::create(sprite("mask100.png"), sprite("on.png"), sprite("off.png"),
                                                       sprite("thumb50.png"), cc::Label::create(), cc::Label::create())
                               : ControlSwitch::create(sprite("mask100.png"), sprite("on.png"), sprite("off.png"),
                                                       sprite("thumb50.png"));
        if (s) {
            s->setPosition(Vec2(256, 128));
            stage.scene->addChild(s);
            values.watch(s);
        }
        return s;
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            stage.frame();
    }
    // A pixel at a point of the switch's node space.
    uint32_t at(const std::string& picture, int x, int y) { return stagePixel(picture, 206 + x, 256 - 113 - y - 1); }

    CtlValueLog values{[](cc::Ref* s) { return static_cast<ControlSwitch*>(s)->isOn() ? 1.0 : 0.0; }};
};

using CtlValues = std::vector<double>;

// The off position is thumb width / 2 - on width = -75. A drag ends on the
// side of the middle (x 50 of 100) where it is released, from either state.
TEST_F(CtlControlSwitchTest, DragsEndOnTheSideOfTheirRelease)
{
    ControlSwitch* s = makeSwitch();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getSwitchSprite()->getOffPosition(), -75);
    const struct {
        bool startOn;
        float downX, upX; // node space
        bool on;
    } drags[] = {{true, 60, 40, false}, {true, 60, 50, true}, {false, 10, 50, true},
                 {false, 10, 49, false}, {true, 90, 0, false}, {false, 0, 99, true}};
    for (const auto& d : drags) {
        SCOPED_TRACE(::testing::Message() << d.startOn << " " << d.downX << " -> " << d.upX);
        s->setOn(d.startOn);
        values.values.clear();
        stage.down(206 + d.downX, 128);
        stage.move(206 + (d.downX + d.upX) / 2, 128);
        stage.move(206 + d.upX, 128);
        EXPECT_TRUE(s->hasMoved());
        stage.up(206 + d.upX, 128);
        EXPECT_EQ(s->isOn(), d.on);
        EXPECT_EQ(values.values, (CtlValues{d.on ? 1.0 : 0.0}));
        frames(14); // the 0.2 s slide
        EXPECT_EQ(s->getSwitchSprite()->getSliderXPosition(), d.on ? 0 : -75);
    }
}

// A tap toggles with one report and a 0.2 s slide, drawn clipped to the
// mask: on shows green then the thumb's right half; off the thumb's left
// half then red; nothing beyond the mask. setOn with the same state still
// reports.
TEST_F(CtlControlSwitchTest, TapSlidesAndThePictureIsClippedToTheMask)
{
    ControlSwitch* s = makeSwitch(true);
    ASSERT_TRUE(s);
    const uint32_t green = rgba(0, 255, 0), blue = rgba(0, 0, 255), red = rgba(255, 0, 0), black = rgba(0, 0, 0);
    std::string picture = stage.picture();
    EXPECT_EQ(at(picture, 30, 15), green);
    EXPECT_EQ(at(picture, 90, 15), blue);
    EXPECT_EQ(at(picture, 130, 15), black);

    stage.down(256, 128);
    stage.up(256, 128);
    EXPECT_FALSE(s->isOn());
    EXPECT_EQ(values.values, (CtlValues{0}));
    frames(6);
    const float mid = s->getSwitchSprite()->getSliderXPosition();
    EXPECT_LT(mid, 0);
    EXPECT_GT(mid, -75);
    frames(8);
    picture = stage.picture();
    EXPECT_EQ(at(picture, 30, 15), blue);
    EXPECT_EQ(at(picture, 80, 15), red);
    EXPECT_EQ(at(picture, 130, 15), black);
    EXPECT_EQ(at(picture, 30, 32), black);

    s->setOn(false);
    EXPECT_EQ(values.values, (CtlValues{0, 0}));
}

// Disabled: drawn at 128, touches ignored, the state value untouched.
// Missing sprites fail creation.
TEST_F(CtlControlSwitchTest, DisabledAndMissingSprites)
{
    ControlSwitch* s = makeSwitch();
    ASSERT_TRUE(s);
    s->setEnabled(false);
    EXPECT_EQ(s->getSwitchSprite()->getOpacity(), 128);
    EXPECT_EQ(s->getState(), cc::extension::Control::State::NORMAL);
    stage.down(256, 128);
    stage.up(256, 128);
    EXPECT_TRUE(s->isOn());
    EXPECT_TRUE(values.values.empty());

    corvid::test::LogCapture logs;
    cc::Sprite* ok = cc::Sprite::create(ctlInput("on.png"));
    EXPECT_EQ(ControlSwitch::create(cc::Sprite::create(ctlInput("none.png")), ok, ok, ok), nullptr);
    EXPECT_EQ(ControlSwitch::create(ok, ok, nullptr, ok), nullptr);
    EXPECT_TRUE(logs.contains("ControlSwitch: a sprite is missing"));

    // A switch made without init (a script's `new`) has no sprites: touches
    // handed to it directly are refused or ignored.
    auto* bare = new ControlSwitch();
    cc::Touch touch;
    touch.setTouchInfo(0, 10, 10);
    EXPECT_FALSE(bare->onTouchBegan(&touch, nullptr));
    bare->onTouchMoved(&touch, nullptr);
    bare->onTouchEnded(&touch, nullptr);
    bare->onTouchCancelled(&touch, nullptr);
    bare->release();
}

} // namespace
