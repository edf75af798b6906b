#pragma once
// The reader of a plain node in node files, and the common node properties
// (position, scale, skews, anchor, size, z order, visibility, opacity,
// colour, tag, action tag) that the other node readers share.

#include "base/Ref.h"
#include "studio/reader/NodeReaderProtocol.h"

namespace ccs {

namespace fb {
struct CommonOptions;
}

class NodeReader : public cc::Ref, public NodeReaderProtocol {
public:
    NodeReader();
    ~NodeReader() override;

    static NodeReader* getInstance();
    // Creates the reader registered as "NodeReader" (the shared one).
    static cc::Ref* createInstance();

    // Writes a common options table (the node form: no callback strings).
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                                                          flatbuffers::FlatBufferBuilder* builder) override;
    // Applies a common options table; an absent table changes nothing.
    void setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* options) override;
    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

} // namespace ccs
