#pragma once
// The editor's XML source of a timeline (the "Animation" element of a node
// file's "Content") written as the FlatBuffers action section of a node file.

#include <flatbuffers/flatbuffers.h>

#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace ccs {
namespace fb {
struct NodeAction;
}

namespace timeline {

// Writes the `NodeAction` table of the "Animation" element into the builder
// and returns its offset. `simulator` maps the resource type "MarkedSubImage"
// to a file instead of a sprite frame. The plist of every texture keyframe
// that names a sprite frame is written as a string and its offset appended
// to `spriteSheets` (the list the converter stores as the root's textures).
// Keyframes of a type the binary form has no field for are left out.
flatbuffers::Offset<fb::NodeAction> createNodeActionFromXml(
    flatbuffers::FlatBufferBuilder& builder, const tinyxml2::XMLElement* animation, bool simulator,
    std::vector<flatbuffers::Offset<flatbuffers::String>>& spriteSheets);

} // namespace timeline
} // namespace ccs
