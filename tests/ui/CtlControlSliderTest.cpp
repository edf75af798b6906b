// The extension slider on a running scene, touched through the host's input
// path: the value at a touch, the progress bar read back against
// ImageMagick's crop of its image, the allowed range, the widened hit
// test, bounds that move each other, and the faults: missing sprites, a
// track without width or a range without length, and a VALUE_CHANGED
// target that drops the slider as the touch ends.

#include "CtlControlStage.h"

#include "2d/Sprite.h"
#include "ui/extension/ControlSlider.h"

#include <cmath>

using cc::Rect;
using cc::Size;
using cc::Vec2;
using cc::extension::ControlSlider;
using corvid::test::CtlValueLog;

namespace {

// Reports its destruction.
class CtlProbeSlider : public ControlSlider {
public:
    static CtlProbeSlider* make(cc::Sprite* bg, cc::Sprite* progress, cc::Sprite* thumb, bool* destroyed)
    {
        auto* slider = cc::createWith<CtlProbeSlider>([&](CtlProbeSlider* s) { return s->initWithSprites(bg, progress, thumb); });
        if (slider)
            slider->_destroyed = destroyed;
        return slider;
    }
    ~CtlProbeSlider() override
    {
        if (_destroyed)
            *_destroyed = true;
    }

private:
    bool* _destroyed = nullptr;
};

class CtlControlSliderTest : public corvid::test::CtlControlStageTest {
protected:
    // The 200 x 20 bar as the track, the progress image as the bar and an
    // invisible 20 x 20 thumb, centred at (256, 128): the track spans
    // x 156..356 and y 118..138 (rows 118..137 from the top).
    ControlSlider* slider()
    {
        ControlSlider* s = ControlSlider::create(input("bar.png"), input("progress.png"), ctlInput("clear20.png"));
        if (s) {
            s->setPosition(Vec2(256, 128));
            stage.scene->addChild(s);
            values.watch(s);
        }
        return s;
    }
    // The bar with the progress image's first `width` columns over it.
    std::string expectedPicture(int width)
    {
        corvid::test::TempDir out;
        char args[512];
        std::snprintf(args, sizeof args, "crop %s %s 0 0 %d 20 0 156 118 512 256 %s 156 118",
                      out.file("e.rgba").c_str(), input("progress.png").c_str(), width, input("bar.png").c_str());
        EXPECT_EQ(corvid::test::controlImages(args), 0);
        return corvid::test::readFile(out.file("e.rgba"));
    }

    CtlValueLog values{[](cc::Ref* s) { return static_cast<ControlSlider*>(s)->getValue(); }};
};

using CtlValues = std::vector<double>;

// A touch at 25 % of the track gives 0.25 and shows the progress image cut
// at the thumb; a move to 75 % cuts it there; the release reports the value
// again, computed back from the thumb.
TEST_F(CtlControlSliderTest, TouchAtAQuarterGivesAQuarterAndCutsTheBar)
{
    ControlSlider* s = slider();
    ASSERT_TRUE(s);
    stage.down(206, 128);
    EXPECT_EQ(s->getValue(), 0.25f);
    EXPECT_TRUE(corvid::test::sameStagePicture(stage.picture(), expectedPicture(50)));
    stage.move(306, 140);
    EXPECT_EQ(s->getValue(), 0.75f);
    EXPECT_TRUE(corvid::test::sameStagePicture(stage.picture(), expectedPicture(150)));
    stage.up(306, 140);
    EXPECT_EQ(values.values, (CtlValues{0.25, 0.75, 0.75}));
    EXPECT_FALSE(s->isSelected());
    EXPECT_TRUE(s->getThumbSprite()->isVisible());
    EXPECT_FALSE(s->getSelectedThumbSprite()->isVisible());
}

// Touches stop at the allowed range, setValue only at the bounds; the hit
// test reaches half a thumb beyond each end of the track; a new minimum at
// or above the maximum pushes the maximum up (and the reverse).
TEST_F(CtlControlSliderTest, AllowedRangeHitTestAndBounds)
{
    ControlSlider* s = slider();
    ASSERT_TRUE(s);
    s->setMaximumAllowedValue(0.5f);
    stage.down(300, 128);
    stage.move(400, 128);
    EXPECT_EQ(s->getValue(), 0.5f);
    stage.up(400, 128);
    s->setValue(0.8f);
    EXPECT_EQ(s->getValue(), 0.8f);

    const struct {
        float x;
        bool claimed;
    } touches[] = {{148, true}, {146, true}, {145, false}, {366, true}, {367, false}};
    for (const auto& t : touches) {
        SCOPED_TRACE(t.x);
        values.values.clear();
        stage.down(t.x, 128);
        EXPECT_EQ(values.values.size(), t.claimed ? 1u : 0u);
        if (t.claimed) {
            EXPECT_EQ(values.values[0], t.x < 200 ? 0.0 : 0.5);
        }
        stage.up(t.x, 128);
    }

    s->setMinimumValue(5);
    EXPECT_EQ(s->getMaximumValue(), 6);
    EXPECT_EQ(s->getValue(), 5);
    s->setMaximumValue(2);
    EXPECT_EQ(s->getMinimumValue(), 1);
    EXPECT_EQ(s->getValue(), 2);
}

// Missing sprites fail creation; a track without width puts touches at
// the minimum and a range without length puts the thumb at the left end
// (both were NaN).
TEST_F(CtlControlSliderTest, MissingSpritesZeroWidthAndZeroRange)
{
    corvid::test::LogCapture logs;
    EXPECT_EQ(ControlSlider::create(ctlInput("none.png"), input("progress.png"), ctlInput("clear20.png")), nullptr);
    EXPECT_EQ(ControlSlider::create(input("bar.png"), input("progress.png"), ctlInput("clear20.png"),
                                    ctlInput("none.png")),
              nullptr);
    EXPECT_EQ(ControlSlider::create(cc::Sprite::create(input("bar.png")), nullptr, nullptr), nullptr);
    EXPECT_TRUE(logs.contains("ControlSlider: a sprite is missing"));

    ControlSlider* flat = ControlSlider::create(cc::Sprite::create(input("bar.png"), Rect(0, 0, 0, 20)),
                                                cc::Sprite::create(input("progress.png")),
                                                cc::Sprite::create(ctlInput("clear20.png")));
    ASSERT_TRUE(flat);
    flat->setPosition(Vec2(256, 128));
    stage.scene->addChild(flat);
    values.watch(flat);
    stage.down(256, 128);
    stage.up(256, 128);
    EXPECT_EQ(values.values, (CtlValues{0, 0}));

    ControlSlider* s = slider();
    s->setMaximumValue(1e8f);
    s->setMinimumValue(1e8f); // the maximum 1e8 + 1 rounds to 1e8
    ASSERT_EQ(s->getMaximumValue(), s->getMinimumValue());
    EXPECT_EQ(s->getValue(), 1e8f);
    EXPECT_EQ(s->getThumbSprite()->getPosition().x, 0);
    EXPECT_EQ(s->getProgressSprite()->getTextureRect().size.width, 0);
}

// A VALUE_CHANGED target that drops the slider's last other reference as
// the touch ends: the end of the touch still finishes on a live slider.
TEST_F(CtlControlSliderTest, TargetDroppingTheSliderAtTheEndOfATouch)
{
    bool destroyed = false;
    CtlProbeSlider* s = CtlProbeSlider::make(cc::Sprite::create(input("bar.png")),
                                             cc::Sprite::create(input("progress.png")),
                                             cc::Sprite::create(ctlInput("clear20.png")), &destroyed);
    ASSERT_TRUE(s);
    s->setPosition(Vec2(256, 128));
    stage.scene->addChild(s);
    cc::PoolManager::getInstance()->getCurrentPool()->clear(); // the scene holds it alone
    values.watch(s);
    stage.down(256, 128);
    values.hook = [](cc::Ref* sender) { static_cast<cc::Node*>(sender)->removeFromParent(); };
    stage.up(256, 128);
    EXPECT_EQ(values.values, (CtlValues{0.5, 0.5}));
    EXPECT_TRUE(destroyed);
    stage.frame();
}

} // namespace
