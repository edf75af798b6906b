// The slider on a running scene with touches injected through the host's
// input path: drags in one-point steps against a Python model of the
// slider's rules (tests/fixtures/ui/slider_model.py), the ball's looks while
// dragging, the progress image's cut read back against ImageMagick's,
// nine-slicing, silent percents, handlers that remove the slider, cloning.

#include "ControlStage.h"

#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "base/Touch.h"
#include "ui/Layout.h"
#include "ui/Scale9Sprite.h"
#include "ui/Slider.h"

#include <climits>
#include <cstdio>
#include <sstream>
#include <vector>

using cc::Rect;
using cc::Size;
using cc::Vec2;
using cc::ui::Layout;
using cc::ui::Scale9Sprite;
using cc::ui::Slider;
using cc::ui::Widget;
using corvid::test::ControlStage;
using corvid::test::rgba;

namespace {

// Shows its progress renderer and records whether it has been destroyed.
class SliderProbe : public Slider {
public:
    static SliderProbe* make(bool* destroyed = nullptr)
    {
        auto* slider = new SliderProbe();
        slider->init();
        slider->_destroyed = destroyed;
        slider->autorelease();
        return slider;
    }
    ~SliderProbe() override
    {
        if (_destroyed)
            *_destroyed = true;
    }
    Scale9Sprite* progress() const { return _progressBarRenderer; }
    float progressCut() const { return _progressBarRenderer->getSprite()->getTextureRect().size.width; }

private:
    bool* _destroyed = nullptr;
};

class SliderStageTest : public corvid::test::ControlStageTest {
protected:
    // A slider of the 200 x 20 bar (stretched to `width` when given) centred
    // at (160, 128) in a plain parent node (or a layout clipping to the
    // whole stage with the stencil), its ball 20 x 20 red, green when
    // pressed, blue when disabled; each report logs the percent.
    Slider* loggedSlider(float width = -1, Slider* slider = nullptr, bool inClippingLayout = false)
    {
        if (!slider)
            slider = Slider::create();
        slider->loadBarTexture(input("bar.png"));
        slider->loadProgressBarTexture(input("progress.png"));
        slider->loadSlidBallTextures(input("ball_n.png"), input("ball_p.png"), input("ball_d.png"));
        if (width >= 0) {
            slider->ignoreContentAdaptWithSize(false);
            slider->setContentSize(Size(width, 20));
        }
        slider->setPosition(Vec2(160, 128));
        slider->addEventListener([this](cc::Ref* sender, Slider::EventType) {
            reports.push_back(static_cast<Slider*>(sender)->getPercent());
        });
        cc::Node* parent = cc::Node::create();
        if (inClippingLayout) {
            Layout* layout = Layout::create();
            layout->setClippingEnabled(true);
            layout->setContentSize(Size(ControlStage::kW, ControlStage::kH));
            parent = layout;
        }
        parent->addChild(slider);
        stage.scene->addChild(parent);
        stage.frame(); // fits the renderers; the parent holds the slider
        return slider;
    }

    // The model's reports for a touch beginning at xs[0] and moving on.
    static std::vector<int> modelled(float barLength, float origin, int startPercent, const std::vector<float>& xs)
    {
        std::ostringstream cmd;
        cmd << "/usr/bin/python3 " << corvid::test::fixture("ui/slider_model.py") << ' ' << barLength << ' '
            << origin << " 20 " << startPercent;
        for (float x : xs)
            cmd << ' ' << x;
        std::vector<int> out;
        FILE* pipe = popen(cmd.str().c_str(), "r");
        if (!pipe)
            return out;
        int v = 0;
        while (std::fscanf(pipe, "%d", &v) == 1)
            out.push_back(v);
        EXPECT_EQ(pclose(pipe), 0) << cmd.str();
        return out;
    }

    std::vector<int> reports;
};

// One-point steps from beyond the left end to beyond the right end and
// back: every move is reported, and the percents are the model's. A width
// of 0 makes every quotient infinite or NaN (saturated, then clamped).
TEST_F(SliderStageTest, DragsInOnePointStepsGiveTheModelsPercents)
{
    const struct {
        float width; // -1: the bar's own 200
        int start;
        float grabAt; // from the ball's centre
    } cases[] = {{-1, 0, 3}, {300, 40, -10}, {173, 100, 10}, {0, 0, 5}, {-1, 50, 11}};
    for (bool clipped : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "width " << c.width << " start " << c.start << " grab " << c.grabAt
                                              << (clipped ? " in a clipping layout" : ""));
            Slider* slider = loggedSlider(c.width, nullptr, clipped);
            slider->setPercent(c.start);
            const float length = c.width < 0 ? 200 : c.width;
            const float origin = 160 - length / 2;
            std::vector<float> xs = {origin + c.start / 100.0f * length + c.grabAt};
            for (float x = xs[0]; x >= origin - 30; x -= 1)
                xs.push_back(x);
            for (float x = origin - 30; x <= origin + length + 30; x += 1)
                xs.push_back(x);
            for (float x = origin + length + 30; x >= origin + length / 2; x -= 1)
                xs.push_back(x);
            reports.clear();
            stage.down(xs[0], 128);
            for (size_t i = 1; i < xs.size(); ++i)
                stage.move(xs[i], i % 2 ? 128 : 158); // off the ball's line too
            stage.up(xs.back(), 128);
            const std::vector<int> want = modelled(length, origin, c.start, xs);
            EXPECT_EQ(reports, want);
            if (c.grabAt <= 10)
                EXPECT_EQ(reports.size(), xs.size());
            else
                EXPECT_TRUE(reports.empty());
            slider->getParent()->removeFromParent();
        }
    }
}

// A touch on the bar away from the ball does nothing; a grabbed ball keeps
// its pressed look wherever the touch goes, and ending the touch on the
// still-highlighted slider gives ended and click (moves send no touch
// callback).
TEST_F(SliderStageTest, OnlyTheBallIsGrabbedAndKeepsThePressedLook)
{
    Slider* slider = loggedSlider();
    std::vector<std::string> touches;
    slider->addTouchEventListener([&](cc::Ref*, Widget::TouchEventType t) { touches.push_back(std::to_string(int(t))); });
    slider->addClickEventListener([&](cc::Ref*) { touches.push_back("click"); });
    stage.down(120, 128);
    stage.up(120, 128);
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(touches.empty());

    // The ball at percent 0 is centred on the bar's left end (60, 128).
    stage.down(66, 128);
    EXPECT_EQ(reports, (std::vector<int>{3}));
    EXPECT_EQ(corvid::test::stagePixel(stage.picture(), 66, 128), rgba(0, 255, 0));
    stage.move(150, 200);
    EXPECT_EQ(slider->getPercent(), 45);
    // The ball (pressed, green) now centred at x = 150.
    EXPECT_EQ(corvid::test::stagePixel(stage.picture(), 150, 128), rgba(0, 255, 0));
    stage.up(150, 200);
    EXPECT_EQ(corvid::test::stagePixel(stage.picture(), 150, 128), rgba(255, 0, 0));
    EXPECT_EQ(touches, (std::vector<std::string>{"0", "2", "click"}));
    EXPECT_EQ(reports, (std::vector<int>{3, 45}));

    // Disabled looks blue and takes no touch.
    slider->setBright(false);
    slider->setEnabled(false);
    stage.down(150, 128);
    EXPECT_EQ(corvid::test::stagePixel(stage.picture(), 150, 128), rgba(0, 0, 255));
    stage.up(150, 128);
    EXPECT_EQ(reports.size(), 2u);
}

// Only the part of the ball inside a clipping layout above the slider can
// be grabbed.
TEST_F(SliderStageTest, BallOutsideAClippingParentIsNotGrabbed)
{
    // The ball at percent 0 spans x 50..70; the layout clips to 65..512.
    Slider* slider = loggedSlider();
    Layout* clip = Layout::create();
    clip->setClippingEnabled(true);
    clip->setClippingType(Layout::ClippingType::SCISSOR);
    clip->setPosition(Vec2(65, 0));
    clip->setContentSize(Size(ControlStage::kW - 65, ControlStage::kH));
    slider->getParent()->addChild(clip);
    slider->retain();
    slider->removeFromParent();
    slider->setPosition(Vec2(160 - 65, 128));
    clip->addChild(slider);
    slider->release();
    stage.down(62, 128);
    stage.move(100, 128);
    stage.up(100, 128);
    EXPECT_TRUE(reports.empty());
    stage.down(68, 128);
    stage.move(100, 128);
    stage.up(100, 128);
    EXPECT_EQ(reports, (std::vector<int>{4, 20}));
}

// The progress image over the bar at 25 percent is its left quarter, equal
// to ImageMagick's cut over the bar; a trimmed frame at 100 percent keeps to
// its own rectangle of the sheet, upright or stored turned.
TEST_F(SliderStageTest, ProgressIsTheImagesCutAndStaysInItsFrame)
{
    SliderProbe* slider = SliderProbe::make();
    slider->loadBarTexture(input("bar.png"));
    slider->loadProgressBarTexture(input("progress.png"));
    slider->setPosition(Vec2(160, 128));
    stage.scene->addChild(slider);
    slider->setPercent(25);
    corvid::test::TempDir out;
    ASSERT_EQ(corvid::test::controlImages("crop " + out.file("e.rgba") + " " + input("progress.png") +
                                          " 0 0 50 20 0 60 118 512 256 " + input("bar.png") + " 60 118"),
              0);
    EXPECT_TRUE(corvid::test::sameStagePicture(stage.picture(), corvid::test::readFile(out.file("e.rgba"))));
    EXPECT_EQ(slider->progressCut(), 50);
    slider->removeFromParent();

    cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(input("sheet.plist"));
    for (const char* frame : {"bar_upright.png", "bar_rotated.png"}) {
        SCOPED_TRACE(frame);
        SliderProbe* trimmed = SliderProbe::make();
        trimmed->loadBarTexture(frame, Slider::TextureResType::PLIST);
        trimmed->loadProgressBarTexture(frame, Slider::TextureResType::PLIST);
        trimmed->setPosition(Vec2(160, 128));
        stage.scene->addChild(trimmed);
        stage.frame();
        trimmed->setPercent(100);
        EXPECT_EQ(trimmed->progressCut(), 90);
        const std::string picture = stage.picture();
        int magenta = 0;
        for (int y = 100; y < 156; ++y)
            for (int x = 40; x < 280; ++x)
                magenta += corvid::test::stagePixel(picture, x, y) == rgba(255, 0, 255);
        EXPECT_EQ(magenta, 0);
        trimmed->removeFromParent();
    }
}

// Nine-sliced, the progress is fitted to the slider and then given the
// share of its width; without nine-slicing the source is cut to the share
// of the image's natural width and the renderer's scale stretches it.
TEST_F(SliderStageTest, ProgressShareWithAndWithoutNineSlicing)
{
    SliderProbe* slider = SliderProbe::make();
    loggedSlider(300, slider);
    slider->setPercent(40);
    EXPECT_EQ(slider->progressCut(), 80);
    EXPECT_EQ(slider->progress()->getScaleX(), 1.5f);

    slider->setScale9Enabled(true);
    stage.frame();
    slider->setPercent(40);
    EXPECT_TRUE(slider->progress()->getPreferredSize().equals(Size(120, 20)));
    EXPECT_FALSE(slider->isIgnoreContentAdaptWithSize());
}

// Percents given by the program clamp and are never reported.
TEST_F(SliderStageTest, SetPercentClampsSilently)
{
    Slider* slider = loggedSlider();
    const struct {
        int given, stored;
    } cases[] = {{150, 100}, {-3, 0}, {INT_MAX, 100}, {INT_MIN, 0}, {37, 37}};
    for (const auto& c : cases) {
        slider->setPercent(c.given);
        EXPECT_EQ(slider->getPercent(), c.stored) << c.given;
    }
    EXPECT_TRUE(reports.empty());
}

// Handlers that remove the slider (its parent holding the only reference)
// leave no step on freed memory. Run under AddressSanitizer too.
TEST_F(SliderStageTest, HandlersRemovingTheSliderLeaveItAliveUntilTheyEnd)
{
    // Through the host: the first report removes the slider; later moves
    // reach nobody.
    {
        Slider* slider = loggedSlider();
        slider->addEventListener([this](cc::Ref* sender, Slider::EventType) {
            reports.push_back(static_cast<Slider*>(sender)->getPercent());
            static_cast<Slider*>(sender)->removeFromParent();
        });
        stage.down(62, 128);
        stage.move(70, 128);
        stage.up(70, 128);
        EXPECT_EQ(reports, (std::vector<int>{1}));
    }
    // Directly: the began callback removes the slider; the percent and the
    // report after it run on a live slider, whose event callback clears
    // itself.
    bool destroyed = false;
    SliderProbe* slider = SliderProbe::make(&destroyed);
    loggedSlider(-1, slider);
    reports.clear();
    slider->addTouchEventListener([](cc::Ref* sender, Widget::TouchEventType t) {
        if (t == Widget::TouchEventType::BEGAN)
            static_cast<Slider*>(sender)->removeFromParent();
    });
    bool aliveAtReport = false;
    slider->addEventListener([&](cc::Ref* sender, Slider::EventType) {
        aliveAtReport = !destroyed;
        reports.push_back(static_cast<Slider*>(sender)->getPercent());
        static_cast<Slider*>(sender)->addEventListener(nullptr);
    });
    auto* touch = new cc::Touch();
    touch->autorelease();
    touch->setTouchInfo(1, 64, ControlStage::kH - 128);
    EXPECT_TRUE(slider->onTouchBegan(touch, nullptr));
    EXPECT_TRUE(aliveAtReport);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(reports, (std::vector<int>{2}));
}

// A clone has the model's images, percent and callbacks, not its insets.
TEST_F(SliderStageTest, CloneHasImagesPercentAndCallbacksButNoInsets)
{
    Slider* model = loggedSlider();
    model->setCapInsets(Rect(2, 2, 10, 10));
    model->setPercent(30);
    auto* copy = dynamic_cast<Slider*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "Slider");
    EXPECT_EQ(copy->getPercent(), 30);
    EXPECT_TRUE(copy->getCapInsetsBarRenderer().equals(Rect::ZERO));
    EXPECT_TRUE(copy->getCapInsetsProgressBarRebderer().equals(Rect::ZERO));
    EXPECT_TRUE(copy->getVirtualRendererSize().equals(Size(200, 20)));
    model->getParent()->removeFromParent();
    stage.scene->addChild(copy);
    stage.frame();
    // The ball at 30 percent: x = 60 + 60.
    stage.down(121, 128);
    stage.move(160, 128);
    stage.up(160, 128);
    EXPECT_EQ(reports, (std::vector<int>{30, 50}));
    EXPECT_EQ(corvid::test::stagePixel(stage.picture(), 160, 128), rgba(255, 0, 0));
    EXPECT_NE(dynamic_cast<Slider*>(Slider::createInstance()), nullptr);
}

} // namespace
