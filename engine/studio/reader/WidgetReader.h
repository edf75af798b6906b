#pragma once
// The reader of a plain widget and the base of every widget reader: the
// properties all widgets share, in the four forms of editor files (UI JSON,
// compact binary JSON, the XML source and FlatBuffers node files), and the
// FlatBuffers blocks every options table is built from (the common options,
// pairs, colours, cap insets and resource entries).

#include "base/Ref.h"
#include "base/Types.h"
#include "math/Vec2.h"
#include "studio/reader/NodeReaderProtocol.h"
#include "studio/reader/WidgetReaderProtocol.h"
#include "ui/Widget.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ccs {

namespace fb {
struct CommonOptions;
struct ResourceEntry;
} // namespace fb

// The values of one common options table before it is written. The string
// offsets are created by the caller; a null offset leaves the string out.
struct CommonOptionsValues {
    flatbuffers::Offset<flatbuffers::String> name;
    int32_t actionTag = 0;
    float rotationSkewX = 0, rotationSkewY = 0;
    int32_t zOrder = 0;
    bool visible = true;
    uint8_t alpha = 255;
    int32_t tag = 0;
    float positionX = 0, positionY = 0;
    float scaleX = 1, scaleY = 1;
    float anchorX = 0, anchorY = 0;
    uint8_t colorA = 255, colorR = 255, colorG = 255, colorB = 255;
    float width = 0, height = 0;
    bool flipX = false, flipY = false, ignoreSize = false, touchEnabled = false;
    flatbuffers::Offset<flatbuffers::String> frameEvent;
    flatbuffers::Offset<flatbuffers::String> customProperty;
    flatbuffers::Offset<flatbuffers::String> callBackType;
    flatbuffers::Offset<flatbuffers::String> callBackName;
};

// Writes a common options table in the fixed field order of the format:
// strings 19..16, structs 11 (size), 10 (colour), 9, 8, 7, int fields 6, 3,
// struct 2, int field 1, string 0, byte fields 15, 14, 13, 12, 5, 4.
// Scalars at their defaults are left out; the structs are always written.
flatbuffers::Offset<fb::CommonOptions> buildCommonOptions(flatbuffers::FlatBufferBuilder& builder,
                                                          const CommonOptionsValues& values);

// Writes the path and plist strings (both always, possibly empty) and then a
// resource entry table over them; a resource type of 0 is left out.
flatbuffers::Offset<fb::ResourceEntry> buildResourceEntry(flatbuffers::FlatBufferBuilder& builder,
                                                          const std::string& path, const std::string& plistFile,
                                                          int32_t resourceType);

// Reads the common attributes and child elements ("Position", "Scale",
// "AnchorPoint", "CColor", "Size" up to the first "Children") of an XML node
// element into `values`, creating the strings in `builder`. The widget form
// also carries "CallBackType" and "CallBackName"; the node form leaves both
// strings out. The custom property is written as an empty string.
void readCommonOptionsXml(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder& builder,
                          bool widgetForm, CommonOptionsValues& values);

// The resource type of an XML resource element's "Type" text: "Normal" and
// "Default" are files (0); "MarkedSubImage" is a file while the converter
// previews and a sprite frame (1) otherwise; anything else is a frame.
int resourceTypeFromXml(const std::string& typeText);

// The "Path" and "Plist" attributes of the children of `element` named
// `childName` (the last one of each wins; absent ones stay empty).
void readXmlFileData(const tinyxml2::XMLElement* element, const char* childName, std::string& path,
                     std::string& plistFile);

// Number texts of editor files, read as the standard conversions do
// (leading space, sign, digits; 0 without any) but safely: an integer beyond
// the int range saturates, and a decimal beyond the float range becomes the
// largest float of its sign.
int parseIntText(const char* text);
float parseFloatText(const char* text);
// A float from a file as an int: truncated toward zero, saturating at the
// int range; NaN gives 0.
int saturateToInt(double value);

class WidgetReader : public cc::Ref, public WidgetReaderProtocol, public NodeReaderProtocol {
public:
    WidgetReader();
    ~WidgetReader() override;

    static WidgetReader* getInstance();
    // Creates the reader registered as "WidgetReader" (the shared one).
    static cc::Ref* createInstance();

    // A UI file starts: every reader forgets the binary scratch values and
    // the adapt-to-screen flag the previous file left (they carry over only
    // from widget to widget inside one file). The GUI reader calls it once
    // per file it reads.
    static void beginFile();

    void setPropsFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options) override;
    // Opacity, colour, anchor point and flips of a JSON widget object;
    // widget readers call it after their own keys.
    virtual void setColorPropsFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);
    void setPropsFromBinary(cc::ui::Widget* widget, CompactLoader* loader, stExpCompactNode* node) override;

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                                                          flatbuffers::FlatBufferBuilder* builder) override;
    // Applies a common options table to a widget.
    void setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* options) override;
    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    // The plain widget's options are a common options table.
    bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // The two halves around a binary property loop: the first records the
    // widget's position, opacity and anchor point and whitens it, the second
    // applies the scratch values the loop gathered.
    void saveBasicProperties(cc::ui::Widget* widget);
    void applyBasicProperties(cc::ui::Widget* widget);

    // The path of a JSON resource object member `key`: a frame name as is
    // (type 1), a file under the UI file's directory (type 0), else empty.
    std::string getResourcePath(const rapidjson::Value& dict, const std::string& key,
                                cc::ui::Widget::TextureResType texType);
    // The same for a binary resource node (its first child holds the path;
    // a path shorter than three characters, or no child, gives empty).
    std::string getResourcePath(CompactLoader* loader, stExpCompactNode* node,
                                cc::ui::Widget::TextureResType texType);

    // The resource type of a binary resource node (its third child), 0 when
    // the node has fewer than three children.
    int getResourceType(CompactLoader* loader, stExpCompactNode* node);

    // One child of a binary widget node against the common keys; returns
    // whether it was one. Readers with their own loops call both for each
    // child before their own keys; the colour keys (opacity, colours, flips,
    // anchor point) are read only by those loops.
    bool setBasicPropFromBinary(cc::ui::Widget* widget, CompactLoader* loader, stExpCompactNode* child);
    bool setColorPropFromBinary(cc::ui::Widget* widget, CompactLoader* loader, stExpCompactNode* child);

protected:
    // Starts afresh when a new file began since this reader last read.
    void refreshForFile();

    std::function<int(const char*)> textToInt;
    std::function<bool(const char*)> textToBool;
    std::function<float(const char*)> textToFloat;

    float _sizePercentX = 0;
    float _sizePercentY = 0;
    float _positionPercentX = 0;
    float _positionPercentY = 0;
    float _width = 0;
    float _height = 0;
    cc::Color3B _color{0, 0, 0};
    int _opacity = 255;
    cc::Vec2 _position;
    // Set by the binary "adaptScreen" key of the layout readers; sizes the
    // widgets of the rest of the file to the window.
    bool _isAdaptScreen = false;
    cc::Vec2 _originalAnchorPoint;

private:
    unsigned _fileGeneration = 0;
};

} // namespace ccs
