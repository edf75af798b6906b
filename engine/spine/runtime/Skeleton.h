#pragma once
// One posed instance of a skeleton: its bones (local pose and world
// transform), slots (colour and current attachment), draw order and skin.
//
// World transforms: a bone's world rotation and scale are its parent's plus
// (times) its own unless it opts out of inheriting them; its world position
// is its local position through the parent's world matrix. The matrix is
// (a b; c d) = rotation(worldRotation) * scale(worldScaleX, worldScaleY),
// with flips negating the x row (flipX) or y row (flipY). The skeleton's
// x, y place the root.

#include <memory>
#include <string>
#include <vector>

namespace spine {

class Attachment;
class BoneData;
class SkeletonData;
class Skin;
class SlotData;

class Bone {
public:
    Bone(const BoneData& data, Bone* parent);

    void setToSetupPose();
    void updateWorldTransform(float skeletonX, float skeletonY, bool flipX, bool flipY);

    const BoneData& data;
    Bone* const parent;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float a = 1, b = 0, c = 0, d = 1;
    float worldX = 0, worldY = 0, worldRotation = 0, worldScaleX = 1, worldScaleY = 1;
};

class Skeleton;

class Slot {
public:
    Slot(const SlotData& data, Bone& bone, Skeleton& skeleton);

    const SlotData& data;
    Bone& bone;
    Skeleton& skeleton;
    float r = 1, g = 1, b = 1, a = 1;
    // Null when the slot shows nothing.
    const Attachment* attachment = nullptr;
    // A deform key's local vertices for the mesh deformFor (a mesh's
    // points, or a skinned mesh's x, y per bone weight); used only while
    // that mesh is the slot's attachment.
    std::vector<float> attachmentVertices;
    const Attachment* deformFor = nullptr;
};

class Skeleton {
public:
    // The data must outlive the skeleton. Starts in the setup pose.
    explicit Skeleton(const SkeletonData& data);
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    // Setup colours and attachments, and the setup draw order.
    void setSlotsToSetupPose();

    Bone* findBone(const std::string& name);
    Slot* findSlot(const std::string& name);
    int findSlotIndex(const std::string& name) const;

    // By name; an empty name leaves only the default skin. False (nothing
    // changed) when the data has no skin of that name.
    bool setSkinByName(const std::string& name);
    // Null: only the default skin.
    void setSkin(const Skin* skin);
    const Skin* getSkin() const { return _skin; }

    // The named attachment for the slot from the skin, then the default
    // skin; null when neither has it.
    const Attachment* getAttachment(int slotIndex, const std::string& name) const;
    // Shows the named attachment in the named slot (an empty name clears
    // it). False when the slot or the attachment does not exist.
    bool setAttachment(const std::string& slotName, const std::string& attachmentName);

    // Advances the skeleton's own clock.
    void update(float delta) { time += delta; }

    const SkeletonData& data;
    std::vector<std::unique_ptr<Bone>> bones;
    std::vector<std::unique_ptr<Slot>> slots;
    // The slots in the order they are drawn.
    std::vector<Slot*> drawOrder;
    float r = 1, g = 1, b = 1, a = 1;
    float time = 0;
    float x = 0, y = 0;
    bool flipX = false, flipY = false;

private:
    const Skin* _skin = nullptr;
};

} // namespace spine
