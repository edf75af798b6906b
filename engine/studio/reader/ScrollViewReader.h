#pragma once
// The reader of scroll views in UI and node files: a panel (see
// LayoutReader) with an inner container, a scroll direction and bouncing.

#include "studio/reader/LayoutReader.h"

namespace cc::ui {
class ScrollView;
}

namespace ccs {

class ScrollViewReader : public LayoutReader {
public:
    ScrollViewReader();
    ~ScrollViewReader() override;

    // The shared reader, made on first use and never destroyed.
    static ScrollViewReader* getInstance();
    // The object factory's maker: the shared reader.
    static cc::Ref* createInstance();

    void setPropsFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(cc::ui::Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions) override;
    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
    bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions) override;

protected:
    // The "IsBounceEnabled" attribute and the "InnerNodeSize" child (200 by
    // 300 without one), which the list view shares.
    static void readInnerSizeAndBounceXml(const tinyxml2::XMLElement* objectData, float& innerWidth,
                                          float& innerHeight, bool& bounce);
};

} // namespace ccs
