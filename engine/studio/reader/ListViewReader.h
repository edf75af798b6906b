#pragma once
// The reader of list views in UI and node files: a scroll view (see
// ScrollViewReader) whose items line up with a gravity and a margin.

#include "studio/reader/ScrollViewReader.h"

namespace ccs {

class ListViewReader : public ScrollViewReader {
public:
    ListViewReader();
    ~ListViewReader() override;

    // The shared reader, made on first use and never destroyed.
    static ListViewReader* getInstance();
    // The object factory's maker: the shared reader.
    static cc::Ref* createInstance();

    void setPropsFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(cc::ui::Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions) override;
    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
    bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions) override;
};

} // namespace ccs
