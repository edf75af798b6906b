#pragma once
// Helpers the three armature file forms share (not part of the interface).

#include "2d/actions/TweenCurves.h"

#include <vector>

namespace ccs {

class FrameData;
class MovementBoneData;

namespace reader {

// double to int, saturating (NaN gives 0): counts and sums from files may
// be anything.
int clampToInt(double value);
// double to float, out-of-range values as infinities.
float toFloat(double value);
// Decimal text to int, saturating; null gives 0.
int parseInt(const char* text);
// Brings each keyframe's skews within half a turn of the next keyframe's.
void unwrapSkews(MovementBoneData* movementBone);
// Appends a copy of the last keyframe at the movement bone's duration.
void appendClosingFrame(MovementBoneData* movementBone);
// The number of easing parameters the frame's curve reads.
int easingParamsNeeded(int tweenEasing);
// Gives the frame its parameters when they are enough for its curve.
void setEasingParams(FrameData* frame, std::vector<float>&& params);

} // namespace reader
} // namespace ccs
