#include "spine/runtime/Skeleton.h"

#include "spine/runtime/Attachment.h"
#include "spine/runtime/SkeletonData.h"
#include "spine/runtime/Skin.h"

#include <algorithm>
#include <cmath>

namespace spine {

Bone::Bone(const BoneData& data, Bone* parent) : data(data), parent(parent)
{
    setToSetupPose();
}

void Bone::setToSetupPose()
{
    x = data.x;
    y = data.y;
    rotation = data.rotation;
    scaleX = data.scaleX;
    scaleY = data.scaleY;
    flipX = data.flipX;
    flipY = data.flipY;
}

void Bone::updateWorldTransform(float skeletonX, float skeletonY, bool flipX, bool flipY)
{
    if (parent) {
        worldX = x * parent->a + y * parent->b + parent->worldX;
        worldY = x * parent->c + y * parent->d + parent->worldY;
        if (data.inheritScale) {
            worldScaleX = parent->worldScaleX * scaleX;
            worldScaleY = parent->worldScaleY * scaleY;
        } else {
            worldScaleX = scaleX;
            worldScaleY = scaleY;
        }
        worldRotation = data.inheritRotation ? parent->worldRotation + constrainedRotation : constrainedRotation;
        worldFlipX = parent->worldFlipX != this->flipX;
        worldFlipY = parent->worldFlipY != this->flipY;
    } else {
        worldX = skeletonX + (flipX ? -x : x);
        worldY = skeletonY + (flipY ? -y : y);
        worldScaleX = scaleX;
        worldScaleY = scaleY;
        worldRotation = constrainedRotation;
        worldFlipX = flipX != this->flipX;
        worldFlipY = flipY != this->flipY;
    }
    const float radians = worldRotation * float(M_PI) / 180.0f;
    const float cosine = std::cos(radians), sine = std::sin(radians);
    a = cosine * worldScaleX;
    c = sine * worldScaleX;
    b = -sine * worldScaleY;
    d = cosine * worldScaleY;
    if (worldFlipX) {
        a = -a;
        b = -b;
    }
    if (worldFlipY) {
        c = -c;
        d = -d;
    }
}

namespace {

constexpr float kDegrees = 180.0f / float(M_PI);

// Shortest signed turn, in (-180, 180].
float wrapDegrees(float degrees)
{
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180)
        degrees -= 360;
    else if (degrees <= -180)
        degrees += 360;
    return degrees;
}

// The direction angle of the unit x axis turned by degrees and then
// mirrored by the flips. Its own inverse.
float flippedAngle(float degrees, bool flipX, bool flipY)
{
    if (flipX && flipY)
        return degrees + 180;
    if (flipX)
        return 180 - degrees;
    if (flipY)
        return -degrees;
    return degrees;
}

// The bone's local rotation that gives it worldRotation.
float localRotation(const Bone& bone, float worldRotation)
{
    return bone.parent && bone.data.inheritRotation ? worldRotation - bone.parent->worldRotation : worldRotation;
}

// Moves the bone's local rotation (as animated, or as an earlier
// constraint left it) toward solved by mix, along the shorter turn.
void mixRotation(Bone& bone, float solved, float mix)
{
    bone.constrainedRotation += wrapDegrees(solved - bone.constrainedRotation) * mix;
}

} // namespace

IkConstraint::IkConstraint(const IkConstraintData& data, Skeleton& skeleton)
    : data(data), target(skeleton.bones[size_t(data.targetIndex)].get()), mix(data.mix),
      bendDirection(data.bendDirection)
{
    // The reader guarantees one or two bones, all inside the skeleton.
    for (int index : data.boneIndices)
        bones.push_back(skeleton.bones[size_t(index)].get());
    // Parents come before their children: one pass marks the subtree.
    std::vector<bool> under(skeleton.bones.size(), false);
    for (size_t i = 0; i < skeleton.bones.size(); ++i) {
        const int parent = skeleton.bones[i]->data.parentIndex;
        under[i] = skeleton.bones[i].get() == bones.front() || (parent >= 0 && under[size_t(parent)]);
        if (under[i])
            moved.push_back(skeleton.bones[i].get());
    }
}

void IkConstraint::apply()
{
    if (bones.size() == 1)
        applyOneBone(*bones[0], target->worldX, target->worldY, mix);
    else
        applyTwoBones(*bones[0], *bones[1], target->worldX, target->worldY, bendDirection, mix);
}

void IkConstraint::applyOneBone(Bone& bone, float targetX, float targetY, float mix)
{
    // In the bone's unmirrored frame the x axis points along worldRotation
    // (turned half round by a negative x scale).
    const float dx = (targetX - bone.worldX) * (bone.worldFlipX ? -1.0f : 1.0f);
    const float dy = (targetY - bone.worldY) * (bone.worldFlipY ? -1.0f : 1.0f);
    float world = std::atan2(dy, dx) * kDegrees;
    if (bone.worldScaleX < 0)
        world += 180;
    mixRotation(bone, localRotation(bone, world), mix);
}

void IkConstraint::applyTwoBones(Bone& parent, Bone& child, float targetX, float targetY, int bendDirection,
                                 float mix)
{
    // Solved in the parent's unmirrored frame: the child's origin sits at
    // u (its position through the parent's scale) turned by the parent's
    // world rotation, and its tip a further len2 along direction psi,
    // which is the child's world rotation mirrored by the flips the two
    // bones do not share.
    const float sx = parent.worldFlipX ? -1.0f : 1.0f, sy = parent.worldFlipY ? -1.0f : 1.0f;
    const float dx = (targetX - parent.worldX) * sx, dy = (targetY - parent.worldY) * sy;
    const float ux = child.x * parent.worldScaleX, uy = child.y * parent.worldScaleY;
    const float len1 = std::sqrt(ux * ux + uy * uy);
    const float len2 = child.data.length * child.worldScaleX;
    const float offset = std::atan2(uy, ux);
    const bool mirrorX = parent.worldFlipX != child.worldFlipX, mirrorY = parent.worldFlipY != child.worldFlipY;
    const float toTarget = std::atan2(dy, dx);

    float parentWorld = parent.worldRotation, psi;
    if (len1 < 1e-4f && std::fabs(len2) < 1e-4f) {
        return;
    } else if (len1 < 1e-4f) {
        // The child turns about the parent's origin: aim it alone.
        psi = toTarget + (len2 < 0 ? float(M_PI) : 0.0f);
    } else if (std::fabs(len2) < 1e-4f) {
        // A child without length: aim the parent so the child's origin
        // heads for the target; the child keeps its own rotation.
        parentWorld = (toTarget - offset) * kDegrees;
        mixRotation(parent, localRotation(parent, parentWorld), mix);
        return;
    } else {
        // Law of cosines for the angle beta between u and the child.
        const float distanceSquared = dx * dx + dy * dy;
        float cosine = (distanceSquared - len1 * len1 - len2 * len2) / (2 * len1 * len2);
        cosine = std::max(-1.0f, std::min(1.0f, cosine));
        const float beta = std::acos(cosine) * float(bendDirection < 0 ? -1 : 1);
        const float alpha = toTarget - std::atan2(len2 * std::sin(beta), len1 + len2 * cosine);
        parentWorld = (alpha - offset) * kDegrees;
        psi = alpha + beta;
    }
    const float childWorld = flippedAngle(psi * kDegrees, mirrorX, mirrorY);
    const float parentLocal = localRotation(parent, parentWorld);
    const float childLocal = child.data.inheritRotation ? childWorld - parentWorld : childWorld;
    mixRotation(parent, parentLocal, mix);
    mixRotation(child, childLocal, mix);
}

Slot::Slot(const SlotData& data, Bone& bone, Skeleton& skeleton) : data(data), bone(bone), skeleton(skeleton) {}

Skeleton::Skeleton(const SkeletonData& data) : data(data)
{
    bones.reserve(data.bones.size());
    for (const BoneData& boneData : data.bones) {
        // The reader guarantees parents come first.
        Bone* parent = boneData.parentIndex >= 0 ? bones[size_t(boneData.parentIndex)].get() : nullptr;
        bones.push_back(std::make_unique<Bone>(boneData, parent));
    }
    for (const IkConstraintData& constraintData : data.ikConstraints)
        ikConstraints.push_back(std::make_unique<IkConstraint>(constraintData, *this));
    slots.reserve(data.slots.size());
    for (const SlotData& slotData : data.slots)
        slots.push_back(std::make_unique<Slot>(slotData, *bones[size_t(slotData.boneIndex)], *this));
    setSlotsToSetupPose();
    updateWorldTransform();
}

Skeleton::~Skeleton() = default;

void Skeleton::updateWorldTransform()
{
    for (auto& bone : bones) {
        bone->constrainedRotation = bone->rotation;
        bone->updateWorldTransform(x, y, flipX, flipY);
    }
    for (auto& constraint : ikConstraints) {
        constraint->apply();
        for (Bone* bone : constraint->moved)
            bone->updateWorldTransform(x, y, flipX, flipY);
    }
}

void Skeleton::setToSetupPose()
{
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose()
{
    for (auto& bone : bones)
        bone->setToSetupPose();
    for (auto& constraint : ikConstraints) {
        constraint->mix = constraint->data.mix;
        constraint->bendDirection = constraint->data.bendDirection;
    }
}

void Skeleton::setSlotsToSetupPose()
{
    drawOrder.clear();
    for (size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = *slots[i];
        drawOrder.push_back(&slot);
        slot.r = slot.data.r;
        slot.g = slot.data.g;
        slot.b = slot.data.b;
        slot.a = slot.data.a;
        slot.attachment = slot.data.hasAttachment ? getAttachment(int(i), slot.data.attachmentName) : nullptr;
        slot.deformFor = nullptr;
        slot.attachmentVertices.clear();
    }
}

Bone* Skeleton::findBone(const std::string& name)
{
    const int i = data.findBoneIndex(name);
    return i < 0 ? nullptr : bones[size_t(i)].get();
}

IkConstraint* Skeleton::findIkConstraint(const std::string& name)
{
    const int i = data.findIkConstraintIndex(name);
    return i < 0 ? nullptr : ikConstraints[size_t(i)].get();
}

Slot* Skeleton::findSlot(const std::string& name)
{
    const int i = data.findSlotIndex(name);
    return i < 0 ? nullptr : slots[size_t(i)].get();
}

int Skeleton::findSlotIndex(const std::string& name) const
{
    return data.findSlotIndex(name);
}

bool Skeleton::setSkinByName(const std::string& name)
{
    if (name.empty()) {
        setSkin(nullptr);
        return true;
    }
    const Skin* skin = data.findSkin(name);
    if (!skin)
        return false;
    setSkin(skin);
    return true;
}

void Skeleton::setSkin(const Skin* skin)
{
    if (skin) {
        if (_skin) {
            skin->attachAll(*this, *_skin);
        } else {
            // Show the new skin's attachments named by the setup pose.
            for (size_t i = 0; i < slots.size(); ++i) {
                const SlotData& slotData = slots[i]->data;
                if (!slotData.hasAttachment)
                    continue;
                if (const Attachment* attachment = skin->getAttachment(int(i), slotData.attachmentName))
                    slots[i]->attachment = attachment;
            }
        }
    }
    _skin = skin;
}

const Attachment* Skeleton::getAttachment(int slotIndex, const std::string& name) const
{
    if (_skin)
        if (const Attachment* attachment = _skin->getAttachment(slotIndex, name))
            return attachment;
    return data.defaultSkin ? data.defaultSkin->getAttachment(slotIndex, name) : nullptr;
}

bool Skeleton::setAttachment(const std::string& slotName, const std::string& attachmentName)
{
    const int i = data.findSlotIndex(slotName);
    if (i < 0)
        return false;
    if (attachmentName.empty()) {
        slots[size_t(i)]->attachment = nullptr;
        return true;
    }
    const Attachment* attachment = getAttachment(i, attachmentName);
    if (!attachment)
        return false;
    slots[size_t(i)]->attachment = attachment;
    return true;
}

} // namespace spine
