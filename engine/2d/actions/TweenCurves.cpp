/*
 * Evaluates easing formulas directly from t, with no tables and no stored state. Apart from the
 * sine one, the in-out curves double t and join two half-height pieces that meet at t = 0.5.
 * tweenTo() picks a curve by number and hands the parameter array only to the custom and elastic
 * curves. The bounce family is built on bounceTime(), and the elastic family on exp2f_() and
 * angularFactor(). Nothing here clamps t, and the back and elastic curves deliberately leave the
 * range 0 to 1 on the way.
 */
#include "2d/actions/TweenCurves.h"

#include <cmath>

namespace cc {
namespace TweenCurves {

namespace {

const float kPi = 3.1415927f;
const float kHalfPi = 1.5707964f;
// Stands in for a period of 0 in elasticIn() and elasticOut(), and for missing parameters in
// tweenTo().
const float kDefaultPeriod = 0.3f;

float exp2f_(float x)
{
    return std::exp2(x);
}

// Bounce base curve; x is compared against the thresholds in double precision.
float bounceTime(float x)
{
    // Four parabolas of the same steepness: 7.5625 is 2.75 squared, so the first reaches 1 exactly
    // at x = 1/2.75. The later ones are shifted to the middle of their interval and raised to low
    // points of 0.75, 0.9375 and 0.984375, each meeting its neighbour at 1. At x = 0.5 the second
    // gives about 0.0156 + 0.75 = 0.7656.
    const double xd = x;
    if (xd < 1.0 / 2.75)
        return 7.5625f * x * x;
    if (xd < 2.0 / 2.75) {
        x -= 1.5f / 2.75f;
        return 7.5625f * x * x + 0.75f;
    }
    if (xd < 2.5 / 2.75) {
        x -= 2.25f / 2.75f;
        return 7.5625f * x * x + 0.9375f;
    }
    x -= 2.625f / 2.75f;
    return 7.5625f * x * x + 0.984375f;
}

// 2 pi / period, formed as ((x pi) 2) / period with x = 1.
float angularFactor(float period)
{
    return (kPi * 2.0f) / period;
}

} // namespace

float linear(float t) { return t; }

float sineIn(float t) { return -1.0f * std::cos(t * kHalfPi) + 1.0f; }
float sineOut(float t) { return std::sin(t * kHalfPi); }
float sineInOut(float t) { return -0.5f * (std::cos(kPi * t) - 1.0f); }

float quadIn(float t) { return t * t; }
float quadOut(float t) { return -1.0f * t * (t - 2.0f); }
// The second half is an upside-down parabola: t = 0.75 doubles to 1.5, shifts to 0.5 and gives
// -0.5 * (0.5 * -1.5 - 1) = 0.875.
float quadInOut(float t)
{
    t = t * 2.0f;
    if (t < 1.0f)
        return 0.5f * t * t;
    t -= 1.0f;
    return -0.5f * (t * (t - 2.0f) - 1.0f);
}

float cubicIn(float t) { return t * t * t; }
float cubicOut(float t)
{
    t -= 1.0f;
    return t * t * t + 1.0f;
}
// Shifting by 2 makes the second half run from -1 to 0, so t = 0.75 becomes -0.5 and gives 0.5 *
// (-0.125 + 2) = 0.9375.
float cubicInOut(float t)
{
    t = t * 2.0f;
    if (t < 1.0f)
        return 0.5f * t * t * t;
    t -= 2.0f;
    return 0.5f * (t * t * t + 2.0f);
}

float quartIn(float t) { return t * t * t * t; }
// An even power loses the sign of the shifted t, so the result is negated here, unlike in the
// cubic and quintic curves.
float quartOut(float t)
{
    t -= 1.0f;
    return -(t * t * t * t - 1.0f);
}
float quartInOut(float t)
{
    t = t * 2.0f;
    if (t < 1.0f)
        return 0.5f * t * t * t * t;
    t -= 2.0f;
    return -0.5f * (t * t * t * t - 2.0f);
}

float quintIn(float t) { return t * t * t * t * t; }
float quintOut(float t)
{
    t -= 1.0f;
    return t * t * t * t * t + 1.0f;
}
float quintInOut(float t)
{
    t = t * 2.0f;
    if (t < 1.0f)
        return 0.5f * t * t * t * t * t;
    t -= 2.0f;
    return 0.5f * (t * t * t * t * t + 2.0f);
}

float expoIn(float t)
{
    // Without the test, t = 0 would give 2^-10 - 0.001, slightly below zero.
    return t == 0.0f ? 0.0f : exp2f_(10.0f * (t - 1.0f)) - 0.001f;
}
float expoOut(float t)
{
    // The exponential never reaches 0: without the test, t = 1 would end at about 0.999.
    return t == 1.0f ? 1.0f : -exp2f_(-10.0f * t) + 1.0f;
}
float expoInOut(float t)
{
    t = t * 2.0f;
    const float w = t - 1.0f;
    if (t < 1.0f)
        return 0.5f * exp2f_(10.0f * w);
    return 0.5f * (-exp2f_(-10.0f * w) + 2.0f);
}

// t must stay within -1 to 1; beyond that r is negative and the square root yields NaN.
float circIn(float t)
{
    const float r = 1.0f - t * t;
    return -float(std::sqrt(double(r)) - 1.0);
}
float circOut(float t)
{
    t = t - 1.0f;
    return std::sqrt(1.0f - t * t);
}
float circInOut(float t)
{
    t = t * 2.0f;
    if (t < 1.0f) {
        const float r = 1.0f - t * t;
        return float(-0.5 * (std::sqrt(double(r)) - 1.0));
    }
    t -= 2.0f;
    const float r = 1.0f - t * t;
    return float(0.5 * (std::sqrt(double(r)) + 1.0));
}

float elasticIn(float t, float period)
{
    // The end points are returned as they are, because the damped sine does not land exactly on 0
    // and 1.
    if (t == 0.0f || t == 1.0f)
        return t;
    // A zero period would divide by zero in angularFactor().
    if (period == 0.0f)
        period = kDefaultPeriod;
    // A quarter period shifts the sine by 90 degrees, so the swing is at full height where the
    // exponential is 1.
    const float s = period / 4.0f;
    t = t - 1.0f;
    return -exp2f_(10.0f * t) * std::sin((t - s) * angularFactor(period));
}
float elasticOut(float t, float period)
{
    if (t == 0.0f || t == 1.0f)
        return t;
    if (period == 0.0f)
        period = kDefaultPeriod;
    const float s = period / 4.0f;
    return exp2f_(-10.0f * t) * std::sin((t - s) * angularFactor(period)) + 1.0f;
}
float elasticInOut(float t, float period)
{
    if (t == 0.0f || t == 1.0f)
        return t;
    t = t * 2.0f;
    if (period == 0.0f)
        period = 0.3f * 1.5f;
    const float s = period / 4.0f;
    // t now runs from -1 to 1: the swing grows up to the middle and dies away after it, both
    // pieces giving 0.5 at 0.
    t = t - 1.0f;
    if (t < 0.0f)
        return -0.5f * exp2f_(10.0f * t) * std::sin((t - s) * angularFactor(period));
    return exp2f_(-10.0f * t) * std::sin((t - s) * angularFactor(period)) * 0.5f + 1.0f;
}

// Runs below 0 until t passes 1.70158 / 2.70158, about 0.63; at t = 0.5 it gives about -0.088.
float backIn(float t)
{
    const float overshoot = 1.70158f;
    return t * t * ((overshoot + 1.0f) * t - overshoot);
}
float backOut(float t)
{
    const float overshoot = 1.70158f;
    t = t - 1.0f;
    return t * t * ((overshoot + 1.0f) * t + overshoot) + 1.0f;
}
float backInOut(float t)
{
    // The larger overshoot makes up for each half being scaled down to half height: t = 0.25 gives
    // about -0.1.
    const float overshoot = 1.70158f * 1.525f;
    t = t * 2.0f;
    if (t < 1.0f)
        return (t * t * ((overshoot + 1.0f) * t - overshoot)) / 2.0f;
    t = t - 2.0f;
    return (t * t * ((overshoot + 1.0f) * t + overshoot)) / 2.0f + 1.0f;
}

// The bounce curve turned around in both time and value, so the small bounces come first.
float bounceIn(float t) { return 1.0f - bounceTime(1.0f - t); }
float bounceOut(float t) { return bounceTime(t); }
float bounceInOut(float t)
{
    if (t < 0.5f) {
        t = t * 2.0f;
        return (1.0f - bounceTime(1.0f - t)) * 0.5f;
    }
    return bounceTime(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

float customBezier(float t, const float* p)
{
    if (!p)
        return t;
    // t is used directly as the curve parameter and the even entries are not read, so p must hold
    // at least eight floats.
    const float u = 1.0f - t;
    return std::pow(u, 3.0f) * p[1] + 3.0f * t * u * u * p[3] + 3.0f * t * t * u * p[5] + std::pow(t, 3.0f) * p[7];
}

float powerIn(float t, float rate) { return std::pow(t, rate); }
float powerOut(float t, float rate) { return std::pow(t, 1.0f / rate); }
// Both halves meet at 0.5. With rate 2, t = 0.75 doubles to 1.5 and gives 1 - 0.5 * 0.5^2 = 0.875.
float powerInOut(float t, float rate)
{
    t *= 2.0f;
    if (t < 1.0f)
        return 0.5f * std::pow(t, rate);
    return 1.0f - 0.5f * std::pow(2.0f - t, rate);
}

float cubicBezier(float p0, float p1, float p2, float p3, float t)
{
    const float u = 1.0f - t;
    return p0 * std::pow(u, 3.0f) + 3.0f * p1 * t * u * u + 3.0f * p2 * t * t * u + p3 * std::pow(t, 3.0f);
}

float tweenTo(float t, int type, const float* params)
{
    switch (type) {
    case CUSTOM_EASING: return customBezier(t, params);
    case LINEAR: return linear(t);
    case SINE_EASE_IN: return sineIn(t);
    case SINE_EASE_OUT: return sineOut(t);
    case SINE_EASE_IN_OUT: return sineInOut(t);
    case QUAD_EASE_IN: return quadIn(t);
    case QUAD_EASE_OUT: return quadOut(t);
    case QUAD_EASE_IN_OUT: return quadInOut(t);
    case CUBIC_EASE_IN: return cubicIn(t);
    case CUBIC_EASE_OUT: return cubicOut(t);
    case CUBIC_EASE_IN_OUT: return cubicInOut(t);
    case QUART_EASE_IN: return quartIn(t);
    case QUART_EASE_OUT: return quartOut(t);
    case QUART_EASE_IN_OUT: return quartInOut(t);
    case QUINT_EASE_IN: return quintIn(t);
    case QUINT_EASE_OUT: return quintOut(t);
    case QUINT_EASE_IN_OUT: return quintInOut(t);
    case EXPO_EASE_IN: return expoIn(t);
    case EXPO_EASE_OUT: return expoOut(t);
    case EXPO_EASE_IN_OUT: return expoInOut(t);
    case CIRC_EASE_IN: return circIn(t);
    case CIRC_EASE_OUT: return circOut(t);
    case CIRC_EASE_IN_OUT: return circInOut(t);
    case ELASTIC_EASE_IN: return elasticIn(t, params ? params[0] : kDefaultPeriod);
    case ELASTIC_EASE_OUT: return elasticOut(t, params ? params[0] : kDefaultPeriod);
    // Without parameters the period here is 0.3; the 0.45 of elasticInOut() applies only when
    // params[0] is 0.
    case ELASTIC_EASE_IN_OUT: return elasticInOut(t, params ? params[0] : kDefaultPeriod);
    case BACK_EASE_IN: return backIn(t);
    case BACK_EASE_OUT: return backOut(t);
    case BACK_EASE_IN_OUT: return backInOut(t);
    case BOUNCE_EASE_IN: return bounceIn(t);
    case BOUNCE_EASE_OUT: return bounceOut(t);
    case BOUNCE_EASE_IN_OUT: return bounceInOut(t);
    default: return sineInOut(t);
    }
}

} // namespace TweenCurves
} // namespace cc
