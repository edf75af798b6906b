#include "spine/runtime/Skeleton.h"

#include "spine/runtime/Attachment.h"
#include "spine/runtime/SkeletonData.h"
#include "spine/runtime/Skin.h"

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
        worldRotation = data.inheritRotation ? parent->worldRotation + rotation : rotation;
    } else {
        worldX = skeletonX + (flipX ? -x : x);
        worldY = skeletonY + (flipY ? -y : y);
        worldScaleX = scaleX;
        worldScaleY = scaleY;
        worldRotation = rotation;
    }
    const float radians = worldRotation * float(M_PI) / 180.0f;
    const float cosine = std::cos(radians), sine = std::sin(radians);
    a = cosine * worldScaleX;
    c = sine * worldScaleX;
    b = -sine * worldScaleY;
    d = cosine * worldScaleY;
    if (flipX) {
        a = -a;
        b = -b;
    }
    if (flipY) {
        c = -c;
        d = -d;
    }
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
    slots.reserve(data.slots.size());
    for (const SlotData& slotData : data.slots)
        slots.push_back(std::make_unique<Slot>(slotData, *bones[size_t(slotData.boneIndex)], *this));
    setSlotsToSetupPose();
    updateWorldTransform();
}

Skeleton::~Skeleton() = default;

void Skeleton::updateWorldTransform()
{
    for (auto& bone : bones)
        bone->updateWorldTransform(x, y, flipX, flipY);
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
