/*
 * Poses a skeleton from keyed values over time. Animation::apply wraps the times for looping, then
 * runs its timelines in list order. The pose timelines look up the frame in effect, ease toward
 * the next one where the values can be interpolated, and write to a bone, slot, constraint or the
 * draw order. Values that can be blended move from the skeleton's current state toward the key by
 * alpha, so applying one animation over another gives a crossfade. Event timelines leave the
 * skeleton alone and collect the keys passed since lastTime.
 */
#include "spine/runtime/Animation.h"

#include "spine/runtime/Attachment.h"
#include "spine/runtime/Skeleton.h"
#include "spine/runtime/SkeletonData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace spine {

namespace {

// One coordinate of a cubic Bezier whose ends are fixed at 0 and 1, so the first term drops out
// and the last is just t cubed. With p1 = 0, p2 = 1 and t = 0.5 it gives 0.375 + 0.125 = 0.5.
float bezier(float p1, float p2, float t)
{
    const float u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

// Shortest signed turn from one angle to another, in (-180, 180].
float wrapDegrees(float degrees)
{
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 350
    // becomes -10, -190 becomes 170 and -180 becomes 180.
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180)
        degrees -= 360;
    else if (degrees <= -180)
        degrees += 360;
    return degrees;
}

// Between frame and frame + 1 at time: the eased fraction.
float percentBetween(const CurveTimeline& t, size_t frame, float time)
{
    // Reads frame + 1, so callers must deal with the last frame first.
    const float start = t.times[frame], end = t.times[frame + 1];
    const float span = end - start;
    // Two keys at the same time have no span between them; taking 1 avoids dividing by zero.
    float percent = span > 0 ? (time - start) / span : 1.0f;
    percent = std::min(1.0f, std::max(0.0f, percent));
    return t.getCurvePercent(frame, percent);
}

} // namespace

size_t frameAt(const std::vector<float>& times, float time)
{
    // The last frame whose time is at most time.
    auto it = std::upper_bound(times.begin(), times.end(), time);
    // With times 0, 1, 2 and time 1, upper_bound points at the 2, so the answer is frame 1. The
    // begin check keeps the unsigned subtraction from going below zero.
    return it == times.begin() ? 0 : size_t(it - times.begin()) - 1;
}

float CurveTimeline::getCurvePercent(size_t frame, float percent) const
{
    const Shape& shape = curves[frame];
    switch (shape.curve) {
    case Curve::Linear:
        return percent;
    case Curve::Stepped:
        // A fraction of 0 keeps the caller's interpolation on this frame's value until the next
        // key takes over.
        return 0;
    case Curve::Bezier:
        break;
    }
    // x(t) rises from 0 to 1 (the reader clamps the control x to 0..1):
    // find t where x(t) = percent by bisection, then answer y(t).
    float low = 0, high = 1;
    // Each pass halves the bracket, so 24 passes pin t down to 2^-24, about the precision of a
    // float near 1.
    for (int i = 0; i < 24; ++i) {
        const float mid = (low + high) / 2;
        if (bezier(shape.cx1, shape.cx2, mid) < percent)
            low = mid;
        else
            high = mid;
    }
    return bezier(shape.cy1, shape.cy2, (low + high) / 2);
}

void RotateTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha) const
{
    // Before its first key a timeline leaves the pose untouched. The empty test must come first,
    // because front() needs an element.
    if (times.empty() || time < times.front())
        return;
    Bone& bone = *skeleton.bones[size_t(boneIndex)];
    float angle;
    const size_t frame = frameAt(times, time);
    if (frame + 1 >= times.size()) {
        angle = angles.back();
    } else {
        const float percent = percentBetween(*this, frame, time);
        // Turns the short way between keys: from 350 to 10 the difference of -340 wraps to 20, so
        // halfway is 360 and not 180.
        angle = angles[frame] + wrapDegrees(angles[frame + 1] - angles[frame]) * percent;
    }
    const float target = bone.data.rotation + angle;
    // The step from the current rotation is wrapped as well, so a blend also takes the short way
    // round.
    bone.rotation += wrapDegrees(target - bone.rotation) * alpha;
}

namespace {

// Interpolates both values with one eased fraction and holds the last frame's pair from its time
// onward. Translation and scale share it; only the way they combine the pair with the setup pose
// differs.
void twoValues(const TranslateTimeline& t, float time, float& x, float& y)
{
    const size_t frame = frameAt(t.times, time);
    if (frame + 1 >= t.times.size()) {
        x = t.xs.back();
        y = t.ys.back();
        return;
    }
    const float percent = percentBetween(t, frame, time);
    x = t.xs[frame] + (t.xs[frame + 1] - t.xs[frame]) * percent;
    y = t.ys[frame] + (t.ys[frame + 1] - t.ys[frame]) * percent;
}

} // namespace

void TranslateTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha) const
{
    if (times.empty() || time < times.front())
        return;
    Bone& bone = *skeleton.bones[size_t(boneIndex)];
    float x, y;
    twoValues(*this, time, x, y);
    // A setup x of 10 and a key of 4 give a target of 14; from a current x of 10, alpha 0.5 moves
    // the bone to 12.
    bone.x += (bone.data.x + x - bone.x) * alpha;
    bone.y += (bone.data.y + y - bone.y) * alpha;
}

void ScaleTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha) const
{
    if (times.empty() || time < times.front())
        return;
    Bone& bone = *skeleton.bones[size_t(boneIndex)];
    float x, y;
    twoValues(*this, time, x, y);
    bone.scaleX += (bone.data.scaleX * x - bone.scaleX) * alpha;
    bone.scaleY += (bone.data.scaleY * y - bone.scaleY) * alpha;
}

// A flip has no halfway state, so it takes full effect whatever alpha is.
void FlipTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float) const
{
    if (times.empty() || time < times.front())
        return;
    Bone& bone = *skeleton.bones[size_t(boneIndex)];
    (vertical ? bone.flipY : bone.flipX) = flips[frameAt(times, time)];
}

void IkConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*,
                                 float alpha) const
{
    if (times.empty() || time < times.front())
        return;
    IkConstraint& constraint = *skeleton.ikConstraints[size_t(constraintIndex)];
    const size_t frame = frameAt(times, time);
    float mix = mixes[frame];
    if (frame + 1 < times.size())
        mix += (mixes[frame + 1] - mix) * percentBetween(*this, frame, time);
    constraint.mix += (mix - constraint.mix) * alpha;
    // Only the mix is blended; the bend direction switches at its key regardless of alpha.
    constraint.bendDirection = bendDirections[frame];
}

void ColorTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha) const
{
    if (times.empty() || time < times.front())
        return;
    Slot& slot = *skeleton.slots[size_t(slotIndex)];
    float c[4];
    const size_t frame = frameAt(times, time);
    if (frame + 1 >= times.size()) {
        for (int i = 0; i < 4; ++i)
            c[i] = rgba[frame * 4 + size_t(i)];
    } else {
        const float percent = percentBetween(*this, frame, time);
        for (int i = 0; i < 4; ++i) {
            const float from = rgba[frame * 4 + size_t(i)], to = rgba[(frame + 1) * 4 + size_t(i)];
            c[i] = from + (to - from) * percent;
        }
    }
    // At full weight the colour is assigned outright, which gives the slot the exact value without
    // the rounding of an added difference.
    if (alpha < 1) {
        slot.r += (c[0] - slot.r) * alpha;
        slot.g += (c[1] - slot.g) * alpha;
        slot.b += (c[2] - slot.b) * alpha;
        slot.a += (c[3] - slot.a) * alpha;
    } else {
        slot.r = c[0];
        slot.g = c[1];
        slot.b = c[2];
        slot.a = c[3];
    }
}

void AttachmentTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float) const
{
    if (times.empty() || time < times.front())
        return;
    const size_t frame = frameAt(times, time);
    skeleton.slots[size_t(slotIndex)]->attachment =
        hasName[frame] ? skeleton.getAttachment(slotIndex, names[frame]) : nullptr;
}

void EventTimeline::apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* firedEvents,
                          float alpha) const
{
    if (!firedEvents || times.empty())
        return;
    // With keys at 0, 0.5 and 0.9, a step from 0.8 to 0.1 first fires 0.9 in the nested call, then
    // 0. The nested call does not recurse again, as its end time is FLT_MAX.
    if (lastTime > time) {
        // Wrapped around a loop: the rest of the last pass, then from the
        // start (a key at time 0 fires).
        apply(skeleton, lastTime, FLT_MAX, firedEvents, alpha);
        lastTime = -1;
    } else if (lastTime >= times.back()) {
        return;
    }
    if (time < times.front())
        return;
    // Starts strictly after lastTime and includes time itself, so a key that ended the previous
    // step is not fired again by the next one.
    size_t i = size_t(std::upper_bound(times.begin(), times.end(), lastTime) - times.begin());
    for (; i < times.size() && times[i] <= time; ++i)
        firedEvents->push_back(events[i].get());
}

void DrawOrderTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float) const
{
    if (times.empty() || time < times.front())
        return;
    const std::vector<int>& order = drawOrders[frameAt(times, time)];
    if (order.empty()) {
        for (size_t i = 0; i < skeleton.slots.size(); ++i)
            skeleton.drawOrder[i] = skeleton.slots[i].get();
    } else {
        // Writes by index without resizing, so drawOrder must already be as long as slots.
        for (size_t i = 0; i < order.size(); ++i)
            skeleton.drawOrder[i] = skeleton.slots[size_t(order[i])].get();
    }
}

void DeformTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha) const
{
    if (times.empty() || time < times.front())
        return;
    Slot& slot = *skeleton.slots[size_t(slotIndex)];
    // Depends on the attachment currently shown, so an attachment timeline for the same slot has
    // to run earlier to count in this pass.
    if (slot.attachment != attachment)
        return;
    const size_t frame = frameAt(times, time);
    const std::vector<float>& from = frameVertices[frame];
    std::vector<float>& out = slot.attachmentVertices;
    // The buffer carries over between calls, so later blends continue from the last deformed
    // shape. setupVertices and the frame lists must have equal lengths, since the loops below
    // index them together.
    if (slot.deformFor != attachment || out.size() != from.size()) {
        // Not deformed yet: blend from the mesh's own vertices.
        out = setupVertices;
        slot.deformFor = attachment;
    }
    if (frame + 1 >= times.size()) {
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += (from[i] - out[i]) * alpha;
        return;
    }
    const std::vector<float>& to = frameVertices[frame + 1];
    const float percent = percentBetween(*this, frame, time);
    for (size_t i = 0; i < out.size(); ++i) {
        const float target = from[i] + (to[i] - from[i]) * percent;
        out[i] += (target - out[i]) * alpha;
    }
}

void Animation::apply(Skeleton& skeleton, float lastTime, float time, bool loop,
                      std::vector<const Event*>* firedEvents, float alpha) const
{
    if (loop && duration > 0) {
        time = std::fmod(time, duration);
        // A negative lastTime means nothing was applied yet and is kept, so a key at 0 can fire.
        // With duration 2, a step from 1.9 to 2.1 becomes 1.9 to 0.1, which event timelines read
        // as a wrap.
        if (lastTime > 0)
            lastTime = std::fmod(lastTime, duration);
    }
    for (const auto& timeline : timelines)
        timeline->apply(skeleton, lastTime, time, firedEvents, alpha);
}

} // namespace spine
