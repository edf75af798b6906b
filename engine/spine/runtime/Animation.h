#pragma once
// Animations: timelines of keyed values over time, applied to a skeleton
// with a mix weight. Bone keys are relative to the setup pose (rotation and
// translation added, scale multiplied); slot, flip and IK keys are
// absolute. Event keys
// fire user events between the last time and the current time.

#include <memory>
#include <string>
#include <vector>

namespace spine {

class EventData;
class Skeleton;

// A user event fired by an animation: its definition and the values this
// key gives it (the definition's unless the key sets them).
class Event {
public:
    Event(const EventData& data, float time) : data(data), time(time) {}
    // Null when the event has no string.
    const char* getStringValue() const { return hasStringValue ? stringValue.c_str() : nullptr; }

    const EventData& data;
    const float time;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    bool hasStringValue = false;
};

class Timeline {
public:
    virtual ~Timeline() = default;
    // Sets the skeleton's values for time, weighted by alpha; lastTime is
    // the time of the previous application (for event keys).
    virtual void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* firedEvents,
                       float alpha) const = 0;
    // Frame times in ascending order.
    std::vector<float> times;
};

// Interpolation from each frame to the next: linear, stepped (hold the
// frame's value) or a cubic Bezier from (0, 0) to (1, 1) with two control
// points.
class CurveTimeline : public Timeline {
public:
    enum class Curve { Linear, Stepped, Bezier };
    struct Shape {
        Curve curve = Curve::Linear;
        float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    };
    // The eased fraction for linear fraction percent between frame and
    // frame + 1.
    float getCurvePercent(size_t frame, float percent) const;

    std::vector<Shape> curves; // one per frame
};

// Index of the frame in effect at time (times[i] <= time); times must not be
// empty and time at least the first frame's.
size_t frameAt(const std::vector<float>& times, float time);

class RotateTimeline : public CurveTimeline {
public:
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float) const override;
    int boneIndex = 0;
    std::vector<float> angles;
};

// Also used for scale: the two values multiply the setup scale.
class TranslateTimeline : public CurveTimeline {
public:
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float) const override;
    int boneIndex = 0;
    std::vector<float> xs, ys;
};

class ScaleTimeline : public TranslateTimeline {
public:
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float) const override;
};

// A bone's own flipX or flipY, held from each frame to the next.
class FlipTimeline : public Timeline {
public:
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float) const override;
    int boneIndex = 0;
    bool vertical = false; // flipY, else flipX
    std::vector<bool> flips;
};

// An IK constraint's mix (interpolated) and bend direction (held from
// each frame to the next).
class IkConstraintTimeline : public CurveTimeline {
public:
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float) const override;
    int constraintIndex = 0;
    std::vector<float> mixes;
    std::vector<int> bendDirections;
};

class ColorTimeline : public CurveTimeline {
public:
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float) const override;
    int slotIndex = 0;
    std::vector<float> rgba; // four per frame
};

class AttachmentTimeline : public Timeline {
public:
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float) const override;
    int slotIndex = 0;
    std::vector<std::string> names; // empty: no attachment
    std::vector<bool> hasName;
};

class EventTimeline : public Timeline {
public:
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float) const override;
    std::vector<std::unique_ptr<Event>> events;
};

class DrawOrderTimeline : public Timeline {
public:
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float) const override;
    // Per frame: slot indices in draw order (each a permutation of all
    // slots); an empty list is the setup order.
    std::vector<std::vector<int>> drawOrders;
};

class Attachment;

// Deforms a mesh: per frame, its local vertices (a mesh's points, or a
// skinned mesh's x, y per bone weight). Acts only while the slot shows that
// mesh.
class DeformTimeline : public CurveTimeline {
public:
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float) const override;
    int slotIndex = 0;
    const Attachment* attachment = nullptr;
    std::vector<float> setupVertices; // as frameVertices, undeformed
    std::vector<std::vector<float>> frameVertices;
};

class Animation {
public:
    Animation(std::string name, float duration) : name(std::move(name)), duration(duration) {}

    // Poses the skeleton at time (wrapped into the duration when looping),
    // fully when alpha is 1, else blended from the current pose by alpha.
    // Events keyed after lastTime and up to time are appended to
    // firedEvents when given.
    void apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<const Event*>* firedEvents,
               float alpha = 1.0f) const;

    const std::string name;
    const float duration;
    std::vector<std::unique_ptr<Timeline>> timelines;
};

} // namespace spine
