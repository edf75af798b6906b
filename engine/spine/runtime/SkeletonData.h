#pragma once
// The setup pose and content of a skeleton, shared by every skeleton made
// from it: bones (parents before children), slots in setup draw order,
// IK constraints, skins, user event definitions and animations.

#include <memory>
#include <string>
#include <vector>

namespace spine {

class Animation;
class Skin;

class BoneData {
public:
    std::string name;
    int parentIndex = -1;
    float length = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    bool inheritScale = true;
    bool inheritRotation = true;
    // Mirrors the bone and everything under it (see Skeleton.h).
    bool flipX = false, flipY = false;
};

// Turns a chain of one bone, or of a bone and its child, so that the end of
// the chain reaches the target bone's world position. mix 0 leaves the
// animated pose, 1 reaches fully; bendDirection +1 bends the child
// counter-clockwise from the parent, -1 clockwise.
class IkConstraintData {
public:
    std::string name;
    std::vector<int> boneIndices; // parent first; the second is its child
    int targetIndex = 0;
    float mix = 1;
    int bendDirection = 1;
};

// The numbering is part of the interface.
enum class BlendMode { Normal = 0, Additive = 1, Multiply = 2, Screen = 3 };

class SlotData {
public:
    std::string name;
    int boneIndex = 0;
    float r = 1, g = 1, b = 1, a = 1;
    // Empty with hasAttachment false: the slot starts empty.
    std::string attachmentName;
    bool hasAttachment = false;
    BlendMode blendMode = BlendMode::Normal;
};

class EventData {
public:
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    bool hasStringValue = false;
};

class SkeletonData {
public:
    SkeletonData();
    ~SkeletonData();
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;

    // Index of the named bone or slot; -1 when there is none.
    int findBoneIndex(const std::string& name) const;
    int findSlotIndex(const std::string& name) const;
    // Null when there is none.
    int findIkConstraintIndex(const std::string& name) const;
    const Skin* findSkin(const std::string& name) const;
    const EventData* findEvent(const std::string& name) const;
    const Animation* findAnimation(const std::string& name) const;

    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    // Applied in this order.
    std::vector<IkConstraintData> ikConstraints;
    std::vector<std::unique_ptr<Skin>> skins;
    const Skin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<std::unique_ptr<Animation>> animations;
    float width = 0, height = 0;
};

} // namespace spine
