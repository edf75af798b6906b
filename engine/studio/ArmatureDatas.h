#pragma once
// The armature data model: bone trees with their bind poses and displays,
// movements with one keyframe list per bone, and the sub-textures of the
// sprite sheets with their collision contours. Plain holders filled by the
// armature readers and read by the armature runtime: they validate nothing
// and every field is public. A record that holds other records retains
// them, and releases them when it goes or when an entry is replaced.
//
// Units: positions in points with y up, skews in radians, scales as
// factors, durations and frame indexes in editor frames, colour channels as
// integers nominally 0 to 255 (never clamped; differences may be negative).

#include "base/Map.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "math/Vec2.h"

#include <string>
#include <vector>

namespace ccs {

// Data versions of the files (see the armature readers for what each
// switches).
constexpr float DATA_VERSION_DEFAULT = 0.1f;
constexpr float DATA_VERSION_COMBINED = 0.3f;
constexpr float DATA_VERSION_ROTATION_RANGE = 1.0f;
constexpr float DATA_VERSION_COLOR_OBJECT = 1.1f;
// XML files whose tool version reaches this use engine coordinates.
constexpr float TOOL_VERSION_ENGINE_COORDS = 2.0f;

// The transform and colour of a bone's bind pose or of one keyframe.
class BaseData : public cc::Ref {
public:
    static BaseData* create();

    BaseData() = default;
    ~BaseData() override = default;

    // Copies the thirteen fields below.
    virtual void copy(const BaseData* other);
    // This record becomes `to` minus `from`: position, skew and scale field
    // by field; colour as integer differences when any of the three uses
    // colour (else zero); with `limit`, skews brought into [-pi, pi]; and
    // `to`'s whole turns added to the skews.
    virtual void subtract(BaseData* from, BaseData* to, bool limit);
    // Takes the four channels; `useColor` is left as it is.
    virtual void setColor(const cc::Color4B& color);
    // The channels, each cut to its low byte.
    virtual cc::Color4B getColor();

    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // Whole turns added when tweening to this keyframe.
    float tweenRotation = 0.0f;
    bool useColor = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

enum DisplayType {
    DISPLAY_SPRITE = 0,   // an image of the sprite-frame cache
    DISPLAY_ARMATURE = 1, // a nested armature named by displayName
    DISPLAY_PARTICLE = 2, // a particle system; displayName is its plist path
    DISPLAY_NONE = 3,     // the plain base record
};

// What a bone shows.
class DisplayData : public cc::Ref {
public:
    static DisplayData* create();
    // The name without everything from its last dot on ("hero/arm.png"
    // gives "hero/arm").
    static std::string changeDisplayToTexture(const std::string& displayName);

    DisplayData() = default;
    ~DisplayData() override = default;

    // Copies displayName and displayType.
    virtual void copy(DisplayData* other);

    int displayType = DISPLAY_NONE;
    std::string displayName;
};

class SpriteDisplayData : public DisplayData {
public:
    static SpriteDisplayData* create();

    SpriteDisplayData() { displayType = DISPLAY_SPRITE; }

    // As DisplayData::copy; from another sprite display also its skin.
    void copy(DisplayData* other) override;

    // The image's transform relative to its bone.
    BaseData skinData;
};

class ArmatureDisplayData : public DisplayData {
public:
    static ArmatureDisplayData* create();

    ArmatureDisplayData() { displayType = DISPLAY_ARMATURE; }
};

class ParticleDisplayData : public DisplayData {
public:
    static ParticleDisplayData* create();

    ParticleDisplayData() { displayType = DISPLAY_PARTICLE; }
};

// One bone of an armature; the BaseData part is its bind pose.
class BoneData : public BaseData {
public:
    static BoneData* create();

    BoneData() = default;
    ~BoneData() override = default;

    virtual bool init();

    // Appends and retains.
    void addDisplayData(DisplayData* displayData);
    // The display at `index`, or null when the index is outside the list.
    DisplayData* getDisplayData(int index);

    std::string name;
    // Empty for a root bone.
    std::string parentName;
    cc::Vector<DisplayData*> displays;
};

// One armature: its bones by name.
class ArmatureData : public cc::Ref {
public:
    static ArmatureData* create();

    ArmatureData() = default;
    ~ArmatureData() override = default;

    bool init();

    // Stores the bone under its own name, replacing (and releasing) a bone
    // stored under that name before.
    void addBoneData(BoneData* boneData);
    // The bone, or null.
    BoneData* getBoneData(const std::string& boneName);

    std::string name;
    cc::Map<std::string, BoneData*> bones;
    float dataVersion = DATA_VERSION_DEFAULT;
};

// One keyframe of one bone.
class FrameData : public BaseData {
public:
    static FrameData* create();

    FrameData() = default;
    ~FrameData() override;

    // The BaseData fields; from another keyframe also duration, display
    // index, easing (a fresh copy of its parameters), blend function and
    // tweened. Neither the frame index nor the four texts.
    void copy(const BaseData* other) override;

    int frameIndex = 0;
    int duration = 1;
    // Easing type of the tween-curve table; -1 is the custom curve given by
    // easingParams.
    int tweenEasing = 0;
    int easingParamCount = 0;
    // Owned (new[]); freed with the frame.
    float* easingParams = nullptr;
    bool tweened = true;
    int displayIndex = 0;
    cc::BlendFunc blendFunc = cc::BlendFunc::ALPHA_PREMULTIPLIED;
    std::string event;
    std::string movement;
    std::string sound;
    std::string soundEffect;
};

// The keyframes of one bone within one movement.
class MovementBoneData : public cc::Ref {
public:
    static MovementBoneData* create();

    MovementBoneData() = default;
    ~MovementBoneData() override = default;

    virtual bool init();

    // Appends and retains.
    void addFrameData(FrameData* frameData);
    // The keyframe at `index`, or null when the index is outside the list.
    FrameData* getFrameData(int index);

    float delay = 0.0f;
    float scale = 1.0f;
    // Total frames of the keyframes.
    float duration = 0.0f;
    // The bone's name.
    std::string name;
    cc::Vector<FrameData*> frames;
};

// One named movement (animation clip).
class MovementData : public cc::Ref {
public:
    static MovementData* create();

    MovementData() = default;
    ~MovementData() override = default;

    // Stores under the record's name, replacing (and releasing) an earlier
    // entry.
    void addMovementBoneData(MovementBoneData* movBoneData);
    // The record, or null.
    MovementBoneData* getMovementBoneData(const std::string& boneName);

    std::string name;
    int duration = 0;
    float scale = 1.0f;
    int durationTo = 0;
    int durationTween = 0;
    bool loop = true;
    int tweenEasing = 0;
    cc::Map<std::string, MovementBoneData*> boneMovements;
};

// The movements of one armature (the armature of the same name).
class AnimationData : public cc::Ref {
public:
    static AnimationData* create();

    AnimationData() = default;
    ~AnimationData() override = default;

    // Stores under the movement's name, replacing (and releasing) an
    // earlier entry, and appends the name to movementNames (a replaced name
    // is then listed twice).
    void addMovement(MovementData* movData);
    // The movement, or null.
    MovementData* getMovement(const std::string& movementName);
    ssize_t getMovementCount() const;

    std::string name;
    cc::Map<std::string, MovementData*> movements;
    // In the order the movements were added.
    std::vector<std::string> movementNames;
};

// One collision contour.
class ContourData : public cc::Ref {
public:
    static ContourData* create();

    ContourData() = default;
    ~ContourData() override = default;

    virtual bool init();
    virtual void addVertex(const cc::Vec2& vertex);

    std::vector<cc::Vec2> vertices;
};

// One sub-texture of a sprite sheet.
class TextureData : public cc::Ref {
public:
    static TextureData* create();

    TextureData() = default;
    ~TextureData() override = default;

    virtual bool init();

    // Appends and retains.
    void addContourData(ContourData* contourData);
    // The contour at `index`, or null when the index is outside the list.
    ContourData* getContourData(int index);

    float height = 0.0f;
    float width = 0.0f;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    // The frame name.
    std::string name;
    cc::Vector<ContourData*> contours;
};

} // namespace ccs
