/*
 * Stores attachments in an ordered map under slot index and name, owns them, and moves a
 * skeleton's slots from one skin's attachments to another's by that shared key.
 */
#include "spine/runtime/Skin.h"

#include "spine/runtime/Attachment.h"
#include "spine/runtime/Skeleton.h"

namespace spine {

Skin::Skin(std::string name) : name(std::move(name)) {}
// Defined here, where Attachment is a complete type, because the map's unique_ptr entries need
// that to delete it.
Skin::~Skin() = default;

void Skin::addAttachment(int slotIndex, const std::string& attachmentName, std::unique_ptr<Attachment> attachment)
{
    _entries[{slotIndex, attachmentName}] = std::move(attachment);
}

const Attachment* Skin::getAttachment(int slotIndex, const std::string& attachmentName) const
{
    auto it = _entries.find({slotIndex, attachmentName});
    return it == _entries.end() ? nullptr : it->second.get();
}

void Skin::attachAll(Skeleton& skeleton, const Skin& oldSkin) const
{
    for (const auto& entry : oldSkin._entries) {
        const int slotIndex = entry.first.first;
        if (slotIndex < 0 || size_t(slotIndex) >= skeleton.slots.size())
            continue;
        Slot& slot = *skeleton.slots[size_t(slotIndex)];
        // Compares pointers, not names, so a slot showing anything other than oldSkin's own object
        // is left alone.
        if (slot.attachment == entry.second.get())
            if (const Attachment* mine = getAttachment(slotIndex, entry.first.second))
                slot.attachment = mine;
    }
}

} // namespace spine
