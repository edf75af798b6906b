#pragma once
// Converts the editor's XML node files into the FlatBuffers node file form,
// in memory, for previews. Each node element is written by the reader of its
// class; the "Animation" section by the timeline converter.

#include <flatbuffers/flatbuffers.h>

#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace ccs {

namespace fb {
struct NodeTree;
struct NodeAction;
} // namespace fb

class XmlToFlatBuffersSerializer {
public:
    static XmlToFlatBuffersSerializer* getInstance();
    // Forgets the shared converter (tests); the next getInstance starts anew.
    static void destroyInstance();

    XmlToFlatBuffersSerializer();
    ~XmlToFlatBuffersSerializer();

    // Converts the XML node file into a new current builder holding the
    // finished buffer (the converter keeps it until deleteBuilder), or null
    // when the file cannot be read or parsed or has no attribute-less
    // "Content" element.
    flatbuffers::FlatBufferBuilder* createBuilderFromXmlFile(const std::string& xmlFileName);
    void deleteBuilder();
    flatbuffers::FlatBufferBuilder* getBuilder() const { return _builder.get(); }

    // Writes one node element and its children; `classType` is the element's
    // "ctype" ("SpriteObjectData" ...).
    flatbuffers::Offset<fb::NodeTree> createNodeTree(const tinyxml2::XMLElement* objectData, std::string classType);
    // Writes the "Animation" element as the file's action section.
    flatbuffers::Offset<fb::NodeAction> createNodeAction(const tinyxml2::XMLElement* objectData);

    // The resource type of an XML "Type" text under the current mode.
    int getResourceType(const std::string& key) const;

    // In preview mode "MarkedSubImage" resources are files.
    bool isSimulator() const { return _isSimulator; }
    void setSimulator(bool simulator) { _isSimulator = simulator; }

    // Readers converting sprite-frame resources record the sheet's plist
    // string (created in the current builder); the list becomes the file's
    // "textures".
    void addSpriteSheet(flatbuffers::Offset<flatbuffers::String> plist) { _textures.push_back(plist); }
    void addSpriteSheet(flatbuffers::FlatBufferBuilder& builder, const std::string& plist);

private:
    flatbuffers::Offset<fb::NodeTree> createNodeTree(const tinyxml2::XMLElement* objectData,
                                                     const std::string& classType, int depth);

    bool _isSimulator = false;
    // Set when the tree is too deep; the conversion then yields no builder.
    bool _failed = false;
    std::vector<flatbuffers::Offset<flatbuffers::String>> _textures;
    std::vector<flatbuffers::Offset<flatbuffers::String>> _texturesPng;
    std::unique_ptr<flatbuffers::FlatBufferBuilder> _builder;
};

} // namespace ccs
