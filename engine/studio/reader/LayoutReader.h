#pragma once
// The reader of panels (layouts) in UI and node files: background colour
// (none, solid or gradient), background image (possibly nine-sliced),
// clipping and layout type. The scroll, list and page view readers build on
// it.

#include "studio/reader/WidgetReader.h"

#include <cstdint>
#include <string>

namespace cc::ui {
class Layout;
}

namespace ccs {

namespace fb {
struct LayoutReaderOptions;
}

// What the XML source of a panel says, before the options table is written.
// Shared by the scroll and list views, whose tables begin with the same
// twelve fields.
struct LayoutOptionsValues {
    std::string imagePath;
    std::string imagePlist;
    int32_t imageType = 0;
    bool clipAble = false;
    bool scale9Enabled = false;
    uint8_t bgColor[3] = {0, 0, 0};
    uint8_t bgStartColor[3] = {0, 0, 0};
    uint8_t bgEndColor[3] = {0, 0, 0};
    int32_t colorType = 0;
    uint8_t bgColorOpacity = 255;
    float colorVectorX = 0.0f, colorVectorY = -0.5f;
    float capInsetsX = 0.0f, capInsetsY = 0.0f, capInsetsWidth = 0.0f, capInsetsHeight = 0.0f;
    float scale9Width = 0.0f, scale9Height = 0.0f;
};

class LayoutReader : public WidgetReader {
public:
    LayoutReader();
    ~LayoutReader() override;

    // The shared reader, made on first use and never destroyed.
    static LayoutReader* getInstance();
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
    // The panel's attributes and children of an XML element into `values`;
    // a sprite-frame image records its sheet with the converter.
    static void readLayoutXml(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder& builder,
                              LayoutOptionsValues& values);
    // The panel's fields of an options table being built, in the writers'
    // order: first the four-byte fields (ids 10 down to 0), later the byte
    // fields (ids 11, 7, 2). Tables with more fields add their own wider
    // fields before the first call and their byte fields before the second.
    static void addLayoutWideFields(flatbuffers::FlatBufferBuilder& builder, const LayoutOptionsValues& values,
                                    flatbuffers::Offset<flatbuffers::Table> common,
                                    flatbuffers::Offset<flatbuffers::Table> image);
    static void addLayoutByteFields(flatbuffers::FlatBufferBuilder& builder, const LayoutOptionsValues& values);

    // The first part of applying a panel's fields (the scroll and list
    // views' tables share them): clipping, nine-slicing, colour vector,
    // colour type, colours and opacity, background image, widget colour and
    // opacity. An absent struct keeps the layout's value.
    static void applyBackground(cc::ui::Layout* layout, const fb::LayoutReaderOptions* options);
    // The last part: the common options, then the cap insets and nine-slice
    // size, or the common size.
    static void applyCommonAndSize(cc::ui::Layout* layout, const fb::LayoutReaderOptions* options);
};

// Numbers from files that select one of a fixed set: the setter is called
// only for values inside the set, so a stray number keeps the current value.
namespace containerset {
bool isColorType(int value);  // 0 none, 1 solid, 2 gradient
bool isLayoutType(int value); // 0 absolute, 1 vertical, 2 horizontal, 3 relative
bool isDirection(int value);  // 0 none, 1 vertical, 2 horizontal, 3 both
bool isGravity(int value);    // 0 to 5
} // namespace containerset

} // namespace ccs
