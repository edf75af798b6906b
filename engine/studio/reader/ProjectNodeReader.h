#pragma once
// The reader of a node file nested in a node file: the nested file's name and
// the common node options. It makes no node: the loader reads the nested file
// itself and hands its root here for the common options.

#include "studio/reader/NodeReaderProtocol.h"

#include "base/Ref.h"

namespace ccs {

class ProjectNodeReader : public cc::Ref, public NodeReaderProtocol {
public:
    ProjectNodeReader();
    ~ProjectNodeReader() override;

    // The shared reader, made on first use and never destroyed.
    static ProjectNodeReader* getInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions) override;
    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
    bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions) override;
};

} // namespace ccs
