// Blur, sharpen and screen-effect filters: a one-pixel line through each
// blur against the numpy profile of its weights, the values derived from
// the sprite's size (and from an empty one), and initSprite without a
// sprite for every filter.

#include "drawing/FiltTestSupport.h"

#include <cmath>
#include <functional>

using namespace cc;
using namespace cc::extension;
using namespace corvid::test;

namespace {

class FiltBlurTest : public FiltRenderTest {
protected:
    // 32 x 4 opaque black with an opaque white line at 16, across x
    // (vertical line) or, transposed, across y.
    Texture2D* line(bool vertical)
    {
        const int w = vertical ? 32 : 4;
        const int h = vertical ? 4 : 32;
        std::vector<uint8_t> bytes;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t v = (vertical ? x : y) == 16 ? 255 : 0;
                bytes.insert(bytes.end(), {v, v, v, 255});
            }
        return texture(w, h, bytes);
    }

    // Worst difference between the red channel along the blur's axis (row
    // or column 1) and the reference profile.
    double worstAlong(bool horizontal, const std::vector<double>& want)
    {
        EXPECT_EQ(want.size(), 32u);
        double worst = want.size() == 32 ? 0.0 : 1e9;
        for (int i = 0; i < 32 && i < int(want.size()); ++i) {
            // Texture rows are given top row first; the profile is
            // symmetric about 16, the screen's row 15 is texture row 16.
            const uint32_t p = horizontal ? px(i, 1) : px(1, 31 - i);
            worst = std::max(worst, std::fabs(double(p >> 24) - want[size_t(i)]));
        }
        return worst;
    }
};

TEST_F(FiltBlurTest, ALineThroughEachBlurGivesItsWeights)
{
    auto profiles = filtReadTable("drawing/filters/blur_weights.txt");
    // Each step is one texel: r / 7 = 1 / 32 for the 15-sample blurs,
    // radius / 1024 = 1 / 32 for the Gaussian ones (resolution 1024 once
    // applied; the 800 of construction would miss every texel centre).
    const struct {
        const char* what;
        bool horizontal;
        const char* profile;
        std::function<Filter*()> make;
    } cases[] = {
        {"hblur", true, "blur15", [] { return HBlurFilter::create(7.0f / 32.0f); }},
        {"vblur", false, "blur15", [] { return VBlurFilter::create(7.0f / 32.0f); }},
        {"gaussian hblur", true, "gaussian9", [] { return GaussianHBlurFilter::create(32.0f); }},
        {"gaussian vblur", false, "gaussian9", [] { return GaussianVBlurFilter::create(32.0f); }},
    };
    for (const auto& c : cases) {
        FilteredSpriteWithOne* s = oneAtOrigin(line(c.horizontal));
        Filter* f = c.make();
        ASSERT_NE(nullptr, f->getProgram()) << c.what;
        s->setFilter(f);
        frame(s);
        EXPECT_LE(worstAlong(c.horizontal, profiles[c.profile]), 1.0) << c.what;
    }
}

TEST_F(FiltBlurTest, BlurWithoutARadiusHasNoProgramAndLeavesTheSpritePlain)
{
    HBlurFilter* bare = keep(HBlurFilter::create());
    EXPECT_EQ(nullptr, bare->getProgram());
    EXPECT_EQ(0.1f, bare->getRadius());
    FilteredSpriteWithOne* s = oneAtOrigin(line(true));
    s->setFilter(bare);
    frame(s);
    EXPECT_EQ(rgba(255, 255, 255, 255), px(16, 1));
    EXPECT_EQ(rgba(0, 0, 0, 255), px(15, 1));
    // The radius is kept as given, unclamped.
    bare->setParameter(-3.0f);
    EXPECT_EQ(-3.0f, bare->getRadius());
    EXPECT_EQ(0.0f, bare->getParameter());
}

TEST_F(FiltBlurTest, ValuesDerivedFromTheSpriteSize)
{
    FilteredSpriteWithOne* wide = keep(FilteredSpriteWithOne::createWithTexture(solid(200, 2, Color4B(9, 9, 9, 255))));
    FilteredSpriteWithOne* box = keep(FilteredSpriteWithOne::createWithTexture(solid(100, 50, Color4B(9, 9, 9, 255))));
    FilteredSpriteWithOne* empty = keep(FilteredSpriteWithOne::create());
    ASSERT_TRUE(empty->getContentSize().equals(Size::ZERO));

    // Motion: a negative size is 0; both components divided by the width.
    MotionBlurFilter* motion = keep(MotionBlurFilter::create(-3.0f, 90.0f));
    EXPECT_EQ(0.0f, motion->getBlurSize());
    EXPECT_EQ(90.0f, motion->getBlurAngle());
    EXPECT_EQ(nullptr, motion->getProgram());
    motion->setParameter(2.0f, 90.0f);
    wide->setFilter(motion);
    EXPECT_NEAR(0.0f, motion->getTexelStepX(), 1e-7);
    EXPECT_NEAR(0.01f, motion->getTexelStepY(), 1e-7);
    ASSERT_NE(nullptr, motion->getProgram());
    EXPECT_EQ(motion->getGLProgramState(), wide->getGLProgramState());
    motion->setParameter(4.0f, 30.0f);
    box->setFilter(motion);
    EXPECT_NEAR(4.0 * std::cos(M_PI / 6) / 100.0, motion->getTexelStepX(), 1e-7);
    EXPECT_NEAR(4.0 * std::sin(M_PI / 6) / 100.0, motion->getTexelStepY(), 1e-7) << "divided by the width";
    // An empty sprite gives no step rather than an infinite one.
    empty->setFilter(motion);
    EXPECT_EQ(0.0f, motion->getTexelStepX());
    EXPECT_EQ(0.0f, motion->getTexelStepY());

    // Sharpen: the amount sets the factors from the size.
    SharpenFilter* sharpen = keep(SharpenFilter::create(0.5f, 2));
    EXPECT_EQ(nullptr, sharpen->getProgram());
    box->setFilter(sharpen);
    EXPECT_NEAR(0.02f, sharpen->getWidthFactor(), 1e-7);
    EXPECT_NEAR(0.04f, sharpen->getHeightFactor(), 1e-7);
    empty->setFilter(sharpen);
    EXPECT_EQ(0.0f, sharpen->getWidthFactor());
    EXPECT_EQ(0.0f, sharpen->getHeightFactor());
    // With amount 0 the factors given are the ones written.
    SharpenFilter* given = keep(SharpenFilter::create(0.25f, 0.125f, 0.5f));
    box->setFilter(given);
    EXPECT_EQ(0.125f, given->getWidthFactor());
    EXPECT_EQ(0.5f, given->getHeightFactor());
    frame(box);
    EXPECT_EQ(0.25f, uniformValue(given->getProgram(), "u_sharpness", 1).at(0));
    EXPECT_EQ(0.125f, uniformValue(given->getProgram(), "u_widthFactor", 1).at(0));
    EXPECT_EQ(0.5f, uniformValue(given->getProgram(), "u_heightFactor", 1).at(0));

    // Gaussian: 800 when made, 1024 once applied, whatever the size.
    GaussianVBlurFilter* gauss = keep(GaussianVBlurFilter::create(2.0f));
    EXPECT_EQ(800.0f, gauss->getResolution());
    box->setFilter(gauss);
    EXPECT_EQ(1024.0f, gauss->getResolution());
    frame(box);
    EXPECT_EQ(1024.0f, uniformValue(gauss->getProgram(), "u_resolution", 1).at(0));
    EXPECT_EQ(2.0f, uniformValue(gauss->getProgram(), "u_radius", 1).at(0));

    // Drop shadow: 480 x 320 whatever the size; the value is not used.
    DropShadowFilter* shadow = keep(DropShadowFilter::create(7.0f));
    shadow->setParameter(3.0f);
    EXPECT_EQ(nullptr, shadow->getProgram());
    box->setFilter(shadow);
    EXPECT_EQ(480.0f, shadow->getResolutionWidth());
    EXPECT_EQ(320.0f, shadow->getResolutionHeight());
    frame(box);
    EXPECT_EQ((std::vector<float>{480.0f, 320.0f}), uniformValue(shadow->getProgram(), "u_resolution", 2));
}

TEST_F(FiltBlurTest, ScreenEffectsDrawOpaque)
{
    // A translucent texture comes out opaque through the drop shadow and
    // the sepia filter (alpha forced to 1).
    Texture2D* translucent = solid(8, 8, Color4B(200, 100, 50, 80));
    for (Filter* f : {static_cast<Filter*>(DropShadowFilter::create()), static_cast<Filter*>(SepiaFilter::create(0))}) {
        FilteredSpriteWithOne* s = oneAtOrigin(translucent);
        s->setFilter(f);
        frame(s);
        EXPECT_EQ(255u, px(3, 3) & 0xFF);
        EXPECT_NE(0u, px(3, 3) & 0xFFFFFF00u);
    }
}

TEST_F(FiltBlurTest, InitSpriteWithoutASpriteDoesNothingForEveryFilter)
{
    const std::function<Filter*()> makers[] = {
        []() -> Filter* { auto* f = new Filter(); f->autorelease(); return f; },
        []() -> Filter* { auto* f = new SingleFloatParamFilter(); f->autorelease(); return f; },
        []() -> Filter* { auto* f = new BlurBaseFilter(); f->autorelease(); return f; },
        [] { return GrayFilter::create(); },
        [] { return RGBFilter::create(1, 1, 1); },
        [] { return BrightnessFilter::create(0.5f); },
        [] { return ExposureFilter::create(0.5f); },
        [] { return ContrastFilter::create(0.5f); },
        [] { return SaturationFilter::create(0.5f); },
        [] { return GammaFilter::create(0.5f); },
        [] { return HueFilter::create(0.5f); },
        [] { return HazeFilter::create(0.1f, 0.1f); },
        [] { return SepiaFilter::create(0); },
        [] { return HBlurFilter::create(0.1f); },
        [] { return VBlurFilter::create(0.1f); },
        [] { return GaussianHBlurFilter::create(); },
        [] { return GaussianVBlurFilter::create(); },
        [] { return ZoomBlurFilter::create(); },
        [] { return MotionBlurFilter::create(2, 45); },
        [] { return SharpenFilter::create(0.5f, 3); },
        [] { return DropShadowFilter::create(); },
        [] { return TestFilter::create(); },
        [] { return CustomFilter::create(); },
        [] { return MaskFilter::create("anything"); },
    };
    for (const auto& make : makers) {
        Filter* f = make();
        GLProgramState* before = f->getGLProgramState();
        f->initSprite(nullptr);
        EXPECT_EQ(before, f->getGLProgramState()) << typeid(*f).name();
    }
    GaussianHBlurFilter* gauss = keep(GaussianHBlurFilter::create());
    gauss->initSprite(nullptr);
    EXPECT_EQ(800.0f, gauss->getResolution());
    MotionBlurFilter* motion = keep(MotionBlurFilter::create(2, 45));
    motion->initSprite(nullptr);
    EXPECT_EQ(0.0f, motion->getTexelStepX());
    DropShadowFilter* shadow = keep(DropShadowFilter::create());
    shadow->initSprite(nullptr);
    EXPECT_EQ(0.0f, shadow->getResolutionWidth());
}

} // namespace
