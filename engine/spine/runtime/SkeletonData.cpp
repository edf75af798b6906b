/*
 * Looks up the parts of a skeleton's shared data by exact name. Each lookup is a linear search
 * that stops at the first match, so of two equal names the earlier one wins. A miss is -1 from the
 * index lookups and null from the others, whose results stay owned by this object.
 */
#include "spine/runtime/SkeletonData.h"

#include "spine/runtime/Animation.h"
#include "spine/runtime/Skin.h"

namespace spine {

// Defined here, where Animation and Skin are complete: the header only declares them, and the
// unique_ptr members need the full types to delete.
SkeletonData::SkeletonData() = default;
SkeletonData::~SkeletonData() = default;

int SkeletonData::findBoneIndex(const std::string& name) const
{
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name)
            return int(i);
    return -1;
}

int SkeletonData::findSlotIndex(const std::string& name) const
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == name)
            return int(i);
    return -1;
}

int SkeletonData::findIkConstraintIndex(const std::string& name) const
{
    for (size_t i = 0; i < ikConstraints.size(); ++i)
        if (ikConstraints[i].name == name)
            return int(i);
    return -1;
}

const Skin* SkeletonData::findSkin(const std::string& name) const
{
    for (const auto& skin : skins)
        if (skin->name == name)
            return skin.get();
    return nullptr;
}

const EventData* SkeletonData::findEvent(const std::string& name) const
{
    for (const auto& event : events)
        if (event->name == name)
            return event.get();
    return nullptr;
}

const Animation* SkeletonData::findAnimation(const std::string& name) const
{
    for (const auto& animation : animations)
        if (animation->name == name)
            return animation.get();
    return nullptr;
}

} // namespace spine
