#pragma once
// The reader of check boxes in UI and node files: the box, pressed box,
// cross, disabled box and disabled cross images, the checked state and (in
// node files) the display state.

#include "studio/reader/WidgetReader.h"

#include <string>

namespace ccs {

class CheckBoxReader : public WidgetReader {
public:
    CheckBoxReader();
    ~CheckBoxReader() override;

    // The shared reader, made on first use and never destroyed.
    static CheckBoxReader* getInstance();
    // The object factory's maker: the shared reader.
    static cc::Ref* createInstance();

    void setPropsFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(cc::ui::Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions) override;
    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
    bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions) override;

    // The resource type of an XML resource element's "Type" text: "Normal",
    // "Default" and "MarkedSubImage" are files (0), anything else a
    // sprite-frame name (1), previewing or not.
    virtual int getResourceType(const std::string& key);
};

} // namespace ccs
