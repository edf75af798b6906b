// Easing curves against an independent numpy table (tools/tween_reference.py)
// and the documented end-point values.

#include "2d/actions/TweenCurves.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cc;

namespace {

// Checks easing functions both by direct call and through tweenTo, which picks a curve by number
// and can take extra parameters through a pointer. The row types come before the included data
// because its tables are built from them; loops then walk the tables and compare each float result
// with a double expectation within kTol. Exact comparison is kept for two routes to the same curve
// and for values a float holds exactly. The tests share no state, so they can run in any order.
struct TweenCase {
    int type;
    float t;
    double expected;
};
struct ElasticCase {
    int type;
    float period;
    float t;
    double expected;
};
struct PowerCase {
    int kind;
    float rate;
    float t;
    double expected;
};
struct BezierCase {
    float p0, p1, p2, p3, t;
    double expected;
};
struct SplineCase {
    float p[4][2];
    float tension;
    float t;
    double x, y;
};

#include "tween_reference_data.inc"

// Single-precision evaluation against double references: a few float ulps
// of the values involved (the elastic curves multiply by up to ~20 pi).
constexpr double kTol = 4e-6;

} // namespace

TEST(TweenCurvesTest, NumberedCurvesMatchTheReferenceTable)
{
    for (const TweenCase& c : kTweenCases) {
        const float got = TweenCurves::tweenTo(c.t, c.type, nullptr);
        EXPECT_NEAR(got, c.expected, kTol) << "type " << c.type << " t " << c.t;
    }
}

TEST(TweenCurvesTest, NamedFunctionsAgreeWithTheDispatcher)
{
    using F = float (*)(float);
    // The position in this array is the type number given to tweenTo, so a reordered or inserted
    // entry compares the wrong pair.
    const F byType[] = {TweenCurves::linear,     TweenCurves::sineIn,     TweenCurves::sineOut,
                        TweenCurves::sineInOut,  TweenCurves::quadIn,     TweenCurves::quadOut,
                        TweenCurves::quadInOut,  TweenCurves::cubicIn,    TweenCurves::cubicOut,
                        TweenCurves::cubicInOut, TweenCurves::quartIn,    TweenCurves::quartOut,
                        TweenCurves::quartInOut, TweenCurves::quintIn,    TweenCurves::quintOut,
                        TweenCurves::quintInOut, TweenCurves::expoIn,     TweenCurves::expoOut,
                        TweenCurves::expoInOut,  TweenCurves::circIn,     TweenCurves::circOut,
                        TweenCurves::circInOut};
    for (int type = 0; type <= 21; ++type)
        for (float t : {0.0f, 0.2f, 0.5f, 0.77f, 1.0f})
            EXPECT_EQ(byType[type](t), TweenCurves::tweenTo(t, type, nullptr)) << type;
    // Numbers 22 to 24 are skipped between the two arrays: the elastic functions also take a
    // period and do not fit F. Entry 0 here is type 25.
    const F tail[] = {TweenCurves::backIn,   TweenCurves::backOut,   TweenCurves::backInOut,
                      TweenCurves::bounceIn, TweenCurves::bounceOut, TweenCurves::bounceInOut};
    for (int i = 0; i < 6; ++i)
        for (float t : {0.0f, 0.2f, 0.5f, 0.77f, 1.0f})
            EXPECT_EQ(tail[i](t), TweenCurves::tweenTo(t, 25 + i, nullptr)) << 25 + i;
}

TEST(TweenCurvesTest, ElasticPeriodsIncludingZero)
{
    for (const ElasticCase& c : kElasticCases) {
        const float period = c.period;
        const float got = TweenCurves::tweenTo(c.t, c.type, &period);
        // A NaN ends the test at once with its row named, instead of going on through the table.
        ASSERT_FALSE(std::isnan(got)) << c.type << " period " << c.period << " t " << c.t;
        EXPECT_NEAR(got, c.expected, kTol) << c.type << " period " << c.period << " t " << c.t;
    }
    // Without parameters the period is 0.3.
    EXPECT_EQ(TweenCurves::tweenTo(0.37f, 22, nullptr), TweenCurves::elasticIn(0.37f, 0.3f));
    // By hand: 2^-5 = 0.03125 times a sine of 0.5 gives 0.015625, added to 1 here and negated for
    // elasticIn below.
    EXPECT_NEAR(TweenCurves::elasticOut(0.5f, 0.3f), 1.015625, 1e-6);
    EXPECT_NEAR(TweenCurves::elasticIn(0.5f, 0.3f), -0.015625, 1e-6);
}

TEST(TweenCurvesTest, PowerAndBezierCurves)
{
    for (const PowerCase& c : kPowerCases) {
        const float got = c.kind == 0   ? TweenCurves::powerIn(c.t, c.rate)
                          : c.kind == 1 ? TweenCurves::powerOut(c.t, c.rate)
                                        : TweenCurves::powerInOut(c.t, c.rate);
        EXPECT_NEAR(got, c.expected, kTol) << c.kind << " rate " << c.rate << " t " << c.t;
    }
    for (const BezierCase& c : kBezierCases) {
        EXPECT_NEAR(TweenCurves::cubicBezier(c.p0, c.p1, c.p2, c.p3, c.t), c.expected, kTol) << c.t;
        // The custom curve reads the y values of four x, y pairs.
        const float params[8] = {-9, c.p0, -9, c.p1, -9, c.p2, -9, c.p3};
        // The x slots hold -9, so a curve that read them by mistake would miss the expected value.
        EXPECT_NEAR(TweenCurves::tweenTo(c.t, -1, params), c.expected, kTol) << c.t;
    }
    // With no control values the custom type hands t back unchanged.
    EXPECT_EQ(TweenCurves::tweenTo(0.3f, -1, nullptr), 0.3f);
}

TEST(TweenCurvesTest, DocumentedEndPointsAndFallback)
{
    EXPECT_FLOAT_EQ(TweenCurves::expoIn(1.0f), 0.999f);
    EXPECT_EQ(TweenCurves::expoIn(0.0f), 0.0f);
    // This curve does not start at 0 or end at 1: it is off by 2^-11 at both ends, which a float
    // holds exactly.
    EXPECT_EQ(TweenCurves::expoInOut(0.0f), 0.00048828125f);
    EXPECT_EQ(TweenCurves::expoInOut(0.5f), 0.5f);
    EXPECT_EQ(TweenCurves::expoInOut(1.0f), 0.99951171875f);
    // 7.5625 * (0.5 - 1.5/2.75)^2 + 0.75 = 0.015625 + 0.75.
    EXPECT_EQ(TweenCurves::bounceOut(0.5f), 0.765625f);
    EXPECT_EQ(TweenCurves::bounceInOut(0.5f), 0.5f);
    for (int type : {-2, 31, 10000})
        EXPECT_FLOAT_EQ(TweenCurves::tweenTo(0.5f, type, nullptr), 0.5f) << type;
    // At 0.5 a linear fallback would also give 0.5; at 0.2 sineInOut gives about 0.095, so this
    // tells the two apart.
    EXPECT_EQ(TweenCurves::tweenTo(0.2f, 31, nullptr), TweenCurves::sineInOut(0.2f));
    // Back dips below 0 and overshoots above 1.
    EXPECT_NEAR(TweenCurves::backIn(0.42f), -0.1, 0.01);
    EXPECT_NEAR(TweenCurves::backOut(0.58f), 1.1, 0.01);
}
