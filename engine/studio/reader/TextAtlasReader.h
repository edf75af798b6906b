#pragma once
// The reader of character-map texts in UI and node files: the string, the
// char-map image (a plain file only), its cell size and start character.

#include "studio/reader/WidgetReader.h"

#include <string>

namespace ccs {

class TextAtlasReader : public WidgetReader {
public:
    TextAtlasReader();
    ~TextAtlasReader() override;

    // The shared reader, made on first use and never destroyed.
    static TextAtlasReader* getInstance();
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
