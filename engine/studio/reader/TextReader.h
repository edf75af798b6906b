#pragma once
// The reader of text widgets in UI and node files: the string, the font (a
// file beside the UI file, a file on the search paths or a system font),
// its size, a fixed text area with its alignments and the zoom on press.

#include "studio/reader/WidgetReader.h"

#include <string>

namespace ccs {

class TextReader : public WidgetReader {
public:
    TextReader();
    ~TextReader() override;

    // The shared reader, made on first use and never destroyed.
    static TextReader* getInstance();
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
