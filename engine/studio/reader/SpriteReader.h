#pragma once
// The reader of sprites in node files: an image file or a sprite-frame name,
// the common node options, then colour, opacity and flips.

#include "studio/reader/NodeReaderProtocol.h"

#include "base/Ref.h"

namespace ccs {

class SpriteReader : public cc::Ref, public NodeReaderProtocol {
public:
    SpriteReader();
    ~SpriteReader() override;

    // The shared reader, made on first use and never destroyed.
    static SpriteReader* getInstance();
    // The object factory's maker: the shared reader.
    static cc::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions) override;
    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
    bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions) override;
};

} // namespace ccs
