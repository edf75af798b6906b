#pragma once
// Tolerances and constants shared by the math records. Each tolerance is used
// only where its comment says.

#include <cfloat>

namespace cc {

// Length below which vector normalisation leaves a vector alone, scale below
// which Mat4::decompose refuses a rotation, determinant magnitude at or below
// which Mat4::inverse refuses.
constexpr float MATH_TOLERANCE = 2e-37f;

// Length below which Quaternion::normalize leaves a quaternion alone, trace
// threshold of Mat4::decompose, degenerate field-of-view test of
// Mat4::createPerspective.
constexpr float MATH_EPSILON = 1e-6f;

// Per-component tolerance of the fuzzy equality tests (strict: |a - b| < it).
constexpr float MATH_FLOAT_EPSILON = FLT_EPSILON;

// Degrees to radians, as the perspective projection converts its field of view.
constexpr float MATH_DEG_TO_RAD = 0.017453292f;

} // namespace cc
