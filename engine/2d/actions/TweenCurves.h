#pragma once
// Easing curves: stateless functions mapping a normalised time t (0 at the
// start, 1 at the end) to an eased progress. The ease actions call one curve
// each; keyframe data names a curve by its number through tweenTo().

namespace cc {

namespace TweenCurves {

// Curve numbers as stored by editor files; within each family of three the
// order is in, out, in-out. Any other number selects SINE_EASE_IN_OUT.
enum TweenType {
    CUSTOM_EASING = -1,
    LINEAR = 0,
    SINE_EASE_IN, SINE_EASE_OUT, SINE_EASE_IN_OUT,
    QUAD_EASE_IN, QUAD_EASE_OUT, QUAD_EASE_IN_OUT,
    CUBIC_EASE_IN, CUBIC_EASE_OUT, CUBIC_EASE_IN_OUT,
    QUART_EASE_IN, QUART_EASE_OUT, QUART_EASE_IN_OUT,
    QUINT_EASE_IN, QUINT_EASE_OUT, QUINT_EASE_IN_OUT,
    EXPO_EASE_IN, EXPO_EASE_OUT, EXPO_EASE_IN_OUT,
    CIRC_EASE_IN, CIRC_EASE_OUT, CIRC_EASE_IN_OUT,
    ELASTIC_EASE_IN, ELASTIC_EASE_OUT, ELASTIC_EASE_IN_OUT,
    BACK_EASE_IN, BACK_EASE_OUT, BACK_EASE_IN_OUT,
    BOUNCE_EASE_IN, BOUNCE_EASE_OUT, BOUNCE_EASE_IN_OUT,
};


// Curve number `type` at t. `params` may be null: the custom curve reads the
// y values params[1], [3], [5], [7] of four control points (t itself without
// them); the elastic curves read the period from params[0] (0.3 without).
float tweenTo(float t, int type, const float* params);

float linear(float t);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float quadIn(float t);
float quadOut(float t);
float quadInOut(float t);
float cubicIn(float t);
float cubicOut(float t);
float cubicInOut(float t);
float quartIn(float t);
float quartOut(float t);
float quartInOut(float t);
float quintIn(float t);
float quintOut(float t);
float quintInOut(float t);
// Ends at 0.999 at t = 1.
float expoIn(float t);
float expoOut(float t);
// No special cases at the end points.
float expoInOut(float t);
float circIn(float t);
float circOut(float t);
float circInOut(float t);
// A period of 0 (outside the curves' domain) is taken as 0.3.
float elasticIn(float t, float period);
float elasticOut(float t, float period);
// A period of 0 is taken as 0.45.
float elasticInOut(float t, float period);
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
float customBezier(float t, const float* params);

// t^rate, t^(1/rate) and their in-out combination (the rate eases).
float powerIn(float t, float rate);
float powerOut(float t, float rate);
float powerInOut(float t, float rate);
// p0(1-t)^3 + 3 p1 t (1-t)^2 + 3 p2 t^2 (1-t) + p3 t^3.
float cubicBezier(float p0, float p1, float p2, float p3, float t);

} // namespace TweenCurves
} // namespace cc
