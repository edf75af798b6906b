// The colour filters on Mesa against numpy transcriptions of their
// formulas, their clamps and conversions, and the sharing of one program
// state by the filters of a class.

#include "drawing/FiltTestSupport.h"

#include <cmath>
#include <functional>

using namespace cc;
using namespace cc::extension;
using namespace corvid::test;

namespace {

// Input texture and reference rows come from one table file, so both must be regenerated together:
// a row is valid only for the input it was computed from. SetUp runs before every test, so each
// one starts with its own table and texture.
class FiltColourTest : public FiltRenderTest {
protected:
    void SetUp() override
    {
        FiltRenderTest::SetUp();
        table = filtReadTable("drawing/filters/colour_filters.txt");
        const std::vector<double>& in = table["input"];
        // 64 is 4 x 4 texels of four bytes. A fatal failure in SetUp makes gtest skip the test
        // body, so no test runs with a null source.
        ASSERT_EQ(in.size(), 64u);
        std::vector<uint8_t> bytes(in.begin(), in.end());
        source = texture(4, 4, bytes);
    }

    // The 4 x 4 texture drawn through the filter; worst channel difference
    // from the reference row, on the 0-255 scale.
    double worstDifference(Filter* filter, const std::string& reference)
    {
        FilteredSpriteWithOne* s = oneAtOrigin(source);
        s->setFilter(filter);
        frame(s);
        const std::vector<uint8_t> got = block(4, 4);
        // A name missing from the table makes operator[] insert an empty row. The size check then
        // reports it, and worst starts at 1e9, so the caller's bound fails too instead of passing
        // on zero comparisons.
        const std::vector<double>& want = table[reference];
        EXPECT_EQ(want.size(), 64u) << reference;
        double worst = want.size() == 64 ? 0.0 : 1e9;
        for (size_t i = 0; i < want.size() && i < got.size(); ++i)
            worst = std::max(worst, std::fabs(double(got[i]) - want[i]));
        return worst;
    }

    std::map<std::string, std::vector<double>> table;
    Texture2D* source = nullptr;
};

TEST_F(FiltColourTest, EachColourFilterMatchesItsFormula)
{
    // The table holds factories, so each filter is made in its own turn. Rows of the same class
    // write to one shared program state, which is why worstDifference applies a filter and draws
    // it before the next row begins.
    const struct {
        const char* reference;
        std::function<Filter*()> make;
    } cases[] = {
        {"gray_default", [] { return GrayFilter::create(); }},
        {"gray_weights", [] { return GrayFilter::create(0.3f, 0.6f, 0.1f, 0.2f); }},
        {"rgb", [] { return RGBFilter::create(0.5f, 1.5f, 0.25f); }},
        {"brightness_up", [] { return BrightnessFilter::create(0.2f); }},
        {"brightness_down", [] { return BrightnessFilter::create(-0.3f); }},
        {"exposure", [] { return ExposureFilter::create(1.0f); }},
        {"contrast", [] { return ContrastFilter::create(2.0f); }},
        {"saturation_low", [] { return SaturationFilter::create(0.3f); }},
        {"saturation_high", [] { return SaturationFilter::create(1.7f); }},
        {"gamma", [] { return GammaFilter::create(2.2f); }},
        {"hue_90", [] { return HueFilter::create(90.0f); }},
        {"hue_minus_200", [] { return HueFilter::create(-200.0f); }},
        {"haze", [] { return HazeFilter::create(0.2f, 0.3f); }},
        {"sepia", [] { return SepiaFilter::create(1.0f); }},
    };
    for (const auto& c : cases) {
        Filter* filter = c.make();
        // A filter without a program state would leave the sprite plain, and the comparison below
        // would then measure the unfiltered texture.
        ASSERT_NE(nullptr, filter->getGLProgramState()) << c.reference;
        EXPECT_LE(worstDifference(filter, c.reference), 2.0) << c.reference;
    }
}

TEST_F(FiltColourTest, SettersClampAndConvertAsSpecified)
{
    SaturationFilter* sat = keep(SaturationFilter::create());
    BrightnessFilter* bri = keep(BrightnessFilter::create());
    ExposureFilter* exp = keep(ExposureFilter::create());
    ContrastFilter* con = keep(ContrastFilter::create());
    GammaFilter* gam = keep(GammaFilter::create());
    HueFilter* hue = keep(HueFilter::create());
    // NaN input must end as the upper limit: 2 for saturation, 1 for brightness, 0.5 for the haze
    // distance. If NaN were stored, EXPECT_NEAR would fail, since no comparison with NaN holds.
    const float nan = std::nanf("");
    // Hue is given in degrees and stored in radians, with whole turns removed and the sign kept:
    // 450 - 360 = 90 gives pi / 2, and -450 + 360 = -90 gives -pi / 2, not 3 pi / 2.
    const struct {
        const char* what;
        SingleFloatParamFilter* filter;
        float in;
        float stored;
    } cases[] = {
        {"saturation above", sat, 5.0f, 2.0f},
        {"saturation below", sat, -1.0f, 0.0f},
        {"saturation at the top", sat, 2.0f, 2.0f},
        {"saturation NaN", sat, nan, 2.0f},
        {"brightness above", bri, 2.0f, 1.0f},
        {"brightness NaN", bri, nan, 1.0f},
        {"exposure below", exp, -20.0f, -10.0f},
        {"exposure inside", exp, 3.5f, 3.5f},
        {"gamma above", gam, 4.0f, 3.0f},
        {"contrast at the top", con, 4.0f, 4.0f},
        {"contrast below", con, -0.5f, 0.0f},
        {"hue past a turn", hue, 450.0f, float(M_PI / 2)},
        {"hue negative", hue, -90.0f, float(-M_PI / 2)},
        {"hue below a turn", hue, -450.0f, float(-M_PI / 2)},
    };
    for (const auto& c : cases) {
        c.filter->setParameter(c.in);
        EXPECT_NEAR(c.stored, c.filter->getParameter(), 1e-6) << c.what;
    }

    // Defaults before any setter.
    EXPECT_EQ(1.0f, SaturationFilter::create()->getParameter());
    EXPECT_EQ(1.0f, ContrastFilter::create()->getParameter());
    EXPECT_EQ(1.0f, GammaFilter::create()->getParameter());
    EXPECT_EQ(0.0f, BrightnessFilter::create()->getParameter());

    // Each component is limited to the range -0.5 to 0.5 separately, so a NaN distance below does
    // not stop the slope of 0.25 from being taken.
    HazeFilter* haze = HazeFilter::create(0.7f, -0.9f);
    EXPECT_EQ(0.5f, haze->getHazeDistance());
    EXPECT_EQ(-0.5f, haze->getSlope());
    haze->setParameter(nan, 0.25f);
    EXPECT_EQ(0.5f, haze->getHazeDistance());
    EXPECT_EQ(0.25f, haze->getSlope());
}

TEST_F(FiltColourTest, FiltersOfOneClassShareTheValuesAppliedLast)
{
    SaturationFilter* grey = keep(SaturationFilter::create(0.0f));
    SaturationFilter* vivid = keep(SaturationFilter::create(2.0f));
    ASSERT_EQ(grey->getGLProgramState(), vivid->getGLProgramState());

    FilteredSpriteWithOne* a = oneAtOrigin(source);
    FilteredSpriteWithOne* b = oneAtOrigin(source);
    b->setPosition(8, 0);
    // The order matters: setFilter puts the filter's value into the shared state, so vivid's 2
    // replaces grey's 0 before anything is drawn.
    a->setFilter(grey);
    b->setFilter(vivid);
    Node* both = keep(Node::create());
    both->addChild(a);
    both->addChild(b);
    frame(both);
    // Both squares show saturation 2: the white texel stays white, the red
    // one stays red, and the two squares are equal.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(px(x, y), px(8 + x, y)) << x << "," << y;
    EXPECT_EQ(rgba(255, 0, 0, 255), px(0, 3));

    // A new value shows only once the filter is applied again.
    vivid->setParameter(0.0f);
    frame(both);
    EXPECT_EQ(rgba(255, 0, 0, 255), px(0, 3));
    // Only b gets the filter again, yet the pixel read next belongs to a, which must turn grey as
    // well.
    b->setFilter(vivid);
    frame(both);
    const uint32_t greyRed = px(0, 3);
    // Pixels are packed with red in the top byte and green in the next. Equal channels prove the
    // grey without fixing its brightness.
    EXPECT_EQ((greyRed >> 24) & 0xFF, (greyRed >> 16) & 0xFF) << std::hex << greyRed;
    EXPECT_EQ(greyRed, px(8, 3));
}

TEST_F(FiltColourTest, ProgramsAreBuiltOnceUnderTheirNameAndAFilterWithoutOneChangesNothing)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Needs a cache that no earlier test has left this program in, because the cache is a
    // singleton.
    EXPECT_EQ(nullptr, cache->getGLProgram("ccFilterShader_saturation"));

    // Made without a value: no program, and a sprite given it draws as
    // before.
    SaturationFilter* bare = keep(SaturationFilter::create());
    EXPECT_EQ(nullptr, bare->getGLProgramState());
    EXPECT_EQ(nullptr, bare->getProgram());
    EXPECT_EQ(nullptr, cache->getGLProgram("ccFilterShader_saturation"));
    FilteredSpriteWithOne* s = oneAtOrigin(source);
    GLProgramState* plain = s->getGLProgramState();
    s->setFilter(bare);
    EXPECT_EQ(plain, s->getGLProgramState());
    frame(s);
    EXPECT_EQ(rgba(0, 255, 0, 255), px(1, 3));
    EXPECT_EQ(rgba(128, 128, 128, 255), px(1, 2));

    // The first value builds the program, even when that value is 0.
    bare->setParameter(0.0f);
    GLProgram* built = cache->getGLProgram("ccFilterShader_saturation");
    ASSERT_NE(nullptr, built);
    EXPECT_EQ(built, bare->getProgram());
    // A later filter of the class takes the cached program.
    SaturationFilter* other = keep(SaturationFilter::create(1.5f));
    EXPECT_EQ(built, other->getProgram());
    EXPECT_EQ(bare->getGLProgramState(), other->getGLProgramState());

    // The bare base classes never get a program.
    Filter* base = keep(new Filter());
    // Drops the reference that new gave. It must follow keep, whose own reference then holds the
    // object.
    base->release();
    // Called directly, so the null below shows that a build was asked for and gave nothing.
    base->ensureProgram();
    EXPECT_EQ(nullptr, base->getProgram());
    s->setFilter(base);
    EXPECT_EQ(plain, s->getGLProgramState()) << "the sprite keeps the state it had";
}

} // namespace
