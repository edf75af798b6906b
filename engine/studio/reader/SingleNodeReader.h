#pragma once
// The reader of plain nodes in node files: the common node options only.

#include "studio/reader/NodeReaderProtocol.h"

#include "base/Ref.h"

namespace ccs {

class SingleNodeReader : public cc::Ref, public NodeReaderProtocol {
public:
    SingleNodeReader();
    ~SingleNodeReader() override;

    // The shared reader, made on first use and never destroyed.
    static SingleNodeReader* getInstance();
    // The object factory's maker: the shared reader.
    static cc::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions) override;
    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
    bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions) override;
};

} // namespace ccs
