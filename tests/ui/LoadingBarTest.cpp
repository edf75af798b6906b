// The loading bar on a running scene, drawn headless and read back: a
// quarter from either end equals ImageMagick's cut of the image, a trimmed
// frame at 100 percent stays within its own rectangle of the sheet, percents
// clamp (NaN and infinities too), nine-slicing and cloning.

#include "ControlStage.h"

#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "ui/LoadingBar.h"
#include "ui/Scale9Sprite.h"

#include <cmath>
#include <limits>

using cc::Rect;
using cc::Size;
using cc::Vec2;
using cc::ui::LoadingBar;
using cc::ui::Scale9Sprite;

namespace {

class LoadingBarStageTest : public corvid::test::ControlStageTest {
protected:
    static Scale9Sprite* barOf(LoadingBar* bar) { return static_cast<Scale9Sprite*>(bar->getVirtualRenderer()); }
    static float cutWidth(LoadingBar* bar) { return barOf(bar)->getSprite()->getTextureRect().size.width; }
    // The cut of a 200-wide image at `percent`, in the bar's float arithmetic.
    static float cutOf(float percent) { return percent / 100.0f * 200.0f; }
};

// The 200 x 20 bar centred at (160, 128) spans x 60..260 and rows 118..138
// from the top. At 25 percent the left 50 columns show, from the left edge,
// or mirrored against the right edge.
TEST_F(LoadingBarStageTest, AQuarterFromEitherEndIsTheImagesCut)
{
    for (LoadingBar::Direction direction : {LoadingBar::Direction::LEFT, LoadingBar::Direction::RIGHT}) {
        const bool right = direction == LoadingBar::Direction::RIGHT;
        SCOPED_TRACE(right ? "from the right" : "from the left");
        LoadingBar* bar = LoadingBar::create(input("bar.png"), 25);
        ASSERT_NE(bar, nullptr);
        bar->setDirection(direction);
        bar->setPosition(Vec2(160, 128));
        stage.scene->addChild(bar);
        EXPECT_TRUE(bar->getContentSize().equals(Size(200, 20)));
        EXPECT_EQ(cutWidth(bar), 50);
        EXPECT_TRUE(corvid::test::sameStagePicture(
            stage.picture(),
            corvid::test::croppedOnStage(input("bar.png"), 0, 0, 50, 20, right, right ? 210 : 60, 118)));
        EXPECT_EQ(barOf(bar)->getPosition(), Vec2(right ? 200 : 0, 10));
        bar->removeFromParent();
    }
}

// The sheet's frames keep 90 of their image's 100 columns and are walled in
// by magenta. At 100 percent the cut is the whole frame and no more, upright
// or stored turned, from either end.
TEST_F(LoadingBarStageTest, TrimmedFrameAtFullShowsNothingOfItsNeighbours)
{
    cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(input("sheet.plist"));
    for (const char* frame : {"bar_upright.png", "bar_rotated.png"}) {
        for (LoadingBar::Direction direction : {LoadingBar::Direction::LEFT, LoadingBar::Direction::RIGHT}) {
            SCOPED_TRACE(::testing::Message() << frame << (direction == LoadingBar::Direction::RIGHT ? " right" : ""));
            LoadingBar* bar = LoadingBar::create();
            bar->setDirection(direction);
            bar->loadTexture(frame, LoadingBar::TextureResType::PLIST);
            EXPECT_TRUE(bar->getContentSize().equals(Size(100, 20)));
            bar->setPercent(50);
            EXPECT_EQ(cutWidth(bar), 50);
            bar->setPercent(100);
            EXPECT_EQ(cutWidth(bar), 90);
            bar->setPosition(Vec2(160, 128));
            stage.scene->addChild(bar);
            const std::string picture = stage.picture();
            int magenta = 0, lit = 0;
            for (int y = 100; y < 156; ++y) {
                for (int x = 40; x < 280; ++x) {
                    const uint32_t p = corvid::test::stagePixel(picture, x, y);
                    magenta += p == corvid::test::rgba(255, 0, 255);
                    lit += p != corvid::test::rgba(0, 0, 0);
                }
            }
            EXPECT_EQ(magenta, 0);
            EXPECT_EQ(lit, 90 * 20);
            bar->removeFromParent();
        }
    }
}

// Above 100 is 100, below 0 is 0, NaN is 0; an unchanged percent does
// nothing, so a freshly loaded image stays whole until the percent moves.
TEST_F(LoadingBarStageTest, PercentsClampAndOnlyAChangeCuts)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float given, stored;
    } cases[] = {
        {150, 100}, {-5, 0}, {std::nanf(""), 0}, {inf, 100}, {-inf, 0}, {1e30f, 100}, {40.5f, 40.5f},
    };
    LoadingBar* bar = LoadingBar::create(input("bar.png"), 30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        bar->setPercent(30);
        bar->setPercent(c.given);
        EXPECT_EQ(bar->getPercent(), c.stored);
        EXPECT_EQ(cutWidth(bar), cutOf(c.stored));
    }

    LoadingBar* late = LoadingBar::create();
    EXPECT_EQ(late->getPercent(), 100);
    late->setPercent(50);
    late->loadTexture(input("bar.png"));
    EXPECT_EQ(cutWidth(late), 200);
    late->setPercent(50);
    EXPECT_EQ(cutWidth(late), 200);
    late->setPercent(60);
    EXPECT_EQ(cutWidth(late), cutOf(60));
    // Every load loads, even under the same name.
    late->loadTexture(input("bar.png"));
    EXPECT_EQ(cutWidth(late), 200);
}

// With nine-slicing the bar's preferred width is the share of the widget's
// width; switching it off cuts the source at once.
TEST_F(LoadingBarStageTest, NineSlicingShortensThePreferredWidth)
{
    LoadingBar* bar = LoadingBar::create(input("bar.png"));
    stage.scene->addChild(bar);
    bar->setScale9Enabled(true);
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    bar->setContentSize(Size(300, 20));
    stage.frame();
    bar->setPercent(25);
    EXPECT_TRUE(barOf(bar)->getPreferredSize().equals(Size(75, 20)));
    bar->setPercent(40);
    EXPECT_TRUE(barOf(bar)->getPreferredSize().equals(Size(120, 20)));

    bar->setScale9Enabled(false);
    EXPECT_TRUE(bar->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(cutWidth(bar), 80);
}

TEST_F(LoadingBarStageTest, CloneHasTheImageInsetsPercentAndDirection)
{
    LoadingBar* model = LoadingBar::create(input("bar.png"), 30);
    model->setCapInsets(Rect(4, 4, 100, 10));
    model->setDirection(LoadingBar::Direction::RIGHT);
    auto* copy = dynamic_cast<LoadingBar*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "LoadingBar");
    EXPECT_EQ(copy->getPercent(), 30);
    EXPECT_EQ(copy->getDirection(), LoadingBar::Direction::RIGHT);
    EXPECT_TRUE(copy->getCapInsets().equals(Rect(4, 4, 100, 10)));
    EXPECT_TRUE(copy->getVirtualRendererSize().equals(Size(200, 20)));
    EXPECT_EQ(cutWidth(copy), cutOf(30));
    EXPECT_TRUE(barOf(copy)->getSprite()->isFlippedX());
    EXPECT_NE(dynamic_cast<LoadingBar*>(LoadingBar::createInstance()), nullptr);
}

} // namespace
