#pragma once
// The reader of loading bars in UI and node files: the bar image, its
// direction and percentage, and (in UI files) nine-slicing.

#include "studio/reader/WidgetReader.h"

#include <string>

namespace ccs {

class LoadingBarReader : public WidgetReader {
public:
    LoadingBarReader();
    ~LoadingBarReader() override;

    // The shared reader, made on first use and never destroyed.
    static LoadingBarReader* getInstance();
    // The object factory's maker: the shared reader.
    static cc::Ref* createInstance();

    void setPropsFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(cc::ui::Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions) override;
    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
    bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions) override;

    // The resource type of an XML resource element's "Type" text: "Normal" and
    // "Default" are files (0), "MarkedSubImage" a file only while the
    // converter previews, anything else a sprite-frame name (1).
    int getResourceType(const std::string& key);
};

} // namespace ccs
