#pragma once
// The reader of audio nodes in node files: a sound file, a loop flag, the
// component name and the common node options. It makes no node: the loader
// makes a plain node and adds the component createComAudio returns.

#include "studio/reader/NodeReaderProtocol.h"

#include "base/Ref.h"

namespace ccs {

class ComAudio;

class ComAudioReader : public cc::Ref, public NodeReaderProtocol {
public:
    ComAudioReader();
    ~ComAudioReader() override;

    // The shared reader, made on first use and never destroyed.
    static ComAudioReader* getInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions) override;
    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
    bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions) override;

    // A new audio component (autoreleased) with the file (when the resource
    // type is a file), loop flag and name of the options.
    ComAudio* createComAudio(const flatbuffers::Table* nodeOptions);
};

} // namespace ccs
