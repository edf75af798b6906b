#pragma once
// The reader of particle systems in node files: a particle file and the
// common node options. A system that cannot be made gives no node.

#include "studio/reader/NodeReaderProtocol.h"

#include "base/Ref.h"

namespace ccs {

class ParticleReader : public cc::Ref, public NodeReaderProtocol {
public:
    ParticleReader();
    ~ParticleReader() override;

    // The shared reader, made on first use and never destroyed.
    static ParticleReader* getInstance();
    // The object factory's maker: the shared reader.
    static cc::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions) override;
    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
    bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions) override;
};

} // namespace ccs
