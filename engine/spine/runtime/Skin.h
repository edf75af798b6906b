#pragma once
// A named set of attachments, each kept under a slot index and a name.

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace spine {

class Attachment;
class Skeleton;

class Skin {
public:
    explicit Skin(std::string name);
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // Replaces any attachment of that slot and name.
    void addAttachment(int slotIndex, const std::string& name, std::unique_ptr<Attachment> attachment);
    const Attachment* getAttachment(int slotIndex, const std::string& name) const;
    // For each of the skeleton's slots showing an attachment of oldSkin,
    // shows this skin's attachment of the same name instead when it has one.
    void attachAll(Skeleton& skeleton, const Skin& oldSkin) const;

    const std::string name;
    const std::map<std::pair<int, std::string>, std::unique_ptr<Attachment>>& entries() const { return _entries; }

private:
    std::map<std::pair<int, std::string>, std::unique_ptr<Attachment>> _entries;
};

} // namespace spine
