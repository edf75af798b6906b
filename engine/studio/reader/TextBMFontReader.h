#pragma once
// The reader of bitmap-font texts in UI and node files: the font file (a
// plain file only) and the string.

#include "studio/reader/WidgetReader.h"

#include <string>

namespace ccs {

class TextBMFontReader : public WidgetReader {
public:
    TextBMFontReader();
    ~TextBMFontReader() override;

    // The shared reader, made on first use and never destroyed.
    static TextBMFontReader* getInstance();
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
