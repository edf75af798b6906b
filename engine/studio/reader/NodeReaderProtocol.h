#pragma once
// The interface of the readers of node files: each reader converts the XML
// source of its class into its FlatBuffers options table, and makes and
// sets up a node from that table.
//
// Node files come from outside: before anything reads an options table the
// loader has its reader check it (verifyOptionsWithFlatBuffers) inside the
// verified buffer. Only a table that passed is handed to
// setPropsWithFlatBuffers or createNodeWithFlatBuffers, so those may read
// their fields without further checks (absent fields read as defaults).

#include <flatbuffers/flatbuffers.h>

namespace cc {
class Node;
}
namespace tinyxml2 {
class XMLElement;
}

namespace ccs {

class NodeReaderProtocol {
public:
    virtual ~NodeReaderProtocol() {}
    // Writes the options table of one XML node element into `builder` and
    // returns its offset.
    virtual flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                                                                  flatbuffers::FlatBufferBuilder* builder) = 0;
    // Applies a checked options table to `node`.
    virtual void setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* options) = 0;
    // A new autoreleased node made from a checked options table, or null.
    virtual cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) = 0;
    // Whether `options` (which may be null) is a well-formed options table of
    // this reader inside the buffer `verifier` covers: typically
    // `verifier.VerifyTable(reinterpret_cast<const fb::XOptions*>(options))`.
    virtual bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) = 0;
};

} // namespace ccs
