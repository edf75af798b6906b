#pragma once
// One posed instance of a skeleton: its bones (local pose and world
// transform), slots (colour and current attachment), draw order and skin.
//
// World transforms: a bone's world rotation and scale are its parent's plus
// (times) its own unless it opts out of inheriting them; its world position
// is its local position through the parent's world matrix. The matrix is
// (a b; c d) = rotation(worldRotation) * scale(worldScaleX, worldScaleY),
// with world flips negating the x row (flipX) or y row (flipY). A bone's
// world flip is the skeleton's flip toggled by the own flip of each bone
// from the root down to it, so a flipped bone mirrors itself and its
// subtree. The skeleton's x, y place the root.
//
// IK constraints run inside updateWorldTransform: every bone is placed with
// its animated rotation, then each constraint in turn turns its bones
// toward its target and the bones it moved (its chain and everything under
// it) are placed again, so a later constraint and the drawing see the
// result.

#include <memory>
#include <string>
#include <vector>

namespace spine {

class Attachment;
class BoneData;
class IkConstraintData;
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
    // The local pose animations set.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    bool flipX = false, flipY = false;
    // The local rotation the world transform uses: rotation, turned by the
    // IK constraints acting on the bone.
    float constrainedRotation = 0;
    float a = 1, b = 0, c = 0, d = 1;
    float worldX = 0, worldY = 0, worldRotation = 0, worldScaleX = 1, worldScaleY = 1;
    bool worldFlipX = false, worldFlipY = false;
};

class Skeleton;

class IkConstraint {
public:
    IkConstraint(const IkConstraintData& data, Skeleton& skeleton);

    // Sets constrainedRotation of the chain's bones from the current world
    // transforms (the chain's parents and the target must be placed).
    void apply();

    // One bone pointing its x axis at (targetX, targetY), in world space.
    static void applyOneBone(Bone& bone, float targetX, float targetY, float mix);
    // A parent and its child, the child's tip (its length along its x axis)
    // reaching (targetX, targetY) when it can, else the chain stretched
    // toward it.
    static void applyTwoBones(Bone& parent, Bone& child, float targetX, float targetY, int bendDirection,
                              float mix);

    const IkConstraintData& data;
    std::vector<Bone*> bones;
    Bone* target;
    float mix;
    int bendDirection;
    // The chain's first bone and all bones under it, in bone order: what
    // the constraint moves.
    std::vector<Bone*> moved;
};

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

    // Places every bone and applies the IK constraints (see above).
    void updateWorldTransform();
    void setToSetupPose();
    // Bones and IK constraints (mix and bend direction) to the setup pose.
    void setBonesToSetupPose();
    // Setup colours and attachments, and the setup draw order.
    void setSlotsToSetupPose();

    Bone* findBone(const std::string& name);
    IkConstraint* findIkConstraint(const std::string& name);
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
    std::vector<std::unique_ptr<IkConstraint>> ikConstraints;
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
