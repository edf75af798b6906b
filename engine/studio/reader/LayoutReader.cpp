/*
 * Fills panel widgets from three stored forms (a JSON dictionary, a tree of compact binary nodes
 * and a FlatBuffers options table) and also writes that options table from XML. In each form the
 * common widget fields go through WidgetReader and the panel's own fields are handled here. The
 * XML path gathers values into a LayoutOptionsValues first and starts the table only afterwards,
 * because nested objects must be finished by then. Reading the table back applies the background
 * first and the common options and size last. One shared reader serves the callers of getInstance,
 * and the binary path keeps some values in its members while it runs, so one binary read must end
 * before the next begins.
 */
#include "studio/reader/LayoutReader.h"

#include "renderer/RenderContext.h"
#include "studio/CompactLoader.h"
#include "studio/ContainerWidgetOptions_generated.h"
#include "studio/DictionaryHelper.h"
#include "studio/reader/FlatBuffersSerialize.h"
#include "studio/reader/WidgetReaderRegistry.h"

#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

#include <tinyxml2.h>

#include <cstring>

using cc::Color3B;
using cc::ui::Layout;
using cc::ui::Widget;

namespace ccs {

namespace containerset {

// Stored numbers are taken as these enums as they stand; one outside its set
// names no value, so the callers keep the widget's current one.
bool isColorType(int value)
{
    return value >= 0 && value <= 2;
}

// Accepts 0 to 3; for 4 or -1 the callers skip setLayoutType, so the panel keeps its type.
bool isLayoutType(int value)
{
    return value >= 0 && value <= 3;
}

bool isDirection(int value)
{
    return value >= 0 && value <= 3;
}

bool isGravity(int value)
{
    return value >= 0 && value <= 5;
}

} // namespace containerset

namespace {

// Keeps the low eight bits and does not clamp: 255 stays 255, 256 becomes 0, 300 becomes 44 and -1
// becomes 255.
uint8_t lowByte(int value)
{
    return static_cast<uint8_t>(value & 0xff);
}

// Each component wraps on its own through lowByte, so an out-of-range red does not disturb green
// or blue.
Color3B colorOf(int r, int g, int b)
{
    return Color3B(lowByte(r), lowByte(g), lowByte(b));
}

// The "R", "G" and "B" attributes of a colour element; absent ones keep
// their value.
void readXmlColor(const tinyxml2::XMLElement* element, uint8_t color[3])
{
    // Names are matched with exact case and other attributes are passed over. An element with only
    // G="128" changes color[1] and leaves the other two as the caller set them.
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        if (std::strcmp(name, "R") == 0)
            color[0] = lowByte(parseIntText(attribute->Value()));
        else if (std::strcmp(name, "G") == 0)
            color[1] = lowByte(parseIntText(attribute->Value()));
        else if (std::strcmp(name, "B") == 0)
            color[2] = lowByte(parseIntText(attribute->Value()));
    }
}

// The JSON colour defaults of a panel depend on the kind of container (a
// list view is also a scroll view, so it is tested first).
struct JsonColorDefaults {
    // Each triple is in red, green, blue order: the solid colour, then the two ends of the
    // gradient. The braces in jsonColorDefaults rely on this order of fields.
    int color[3];
    int start[3];
    int end[3];
};

// The first matching cast decides, so a more derived container must be tested before its base. A
// widget that is none of the three gets the plain panel's colours from the last line.
JsonColorDefaults jsonColorDefaults(Widget* widget)
{
    if (dynamic_cast<cc::ui::PageView*>(widget))
        return {{150, 150, 100}, {255, 255, 255}, {255, 150, 100}};
    if (dynamic_cast<cc::ui::ListView*>(widget))
        return {{150, 150, 255}, {255, 255, 255}, {150, 150, 255}};
    if (dynamic_cast<cc::ui::ScrollView*>(widget))
        return {{255, 150, 100}, {255, 255, 255}, {255, 150, 100}};
    return {{150, 200, 255}, {255, 255, 255}, {150, 200, 255}};
}

} // namespace

LayoutReader::LayoutReader() = default;
LayoutReader::~LayoutReader() = default;

LayoutReader* LayoutReader::getInstance()
{
    // The language runs this initialiser once, even when several threads make the first call
    // together.
    static LayoutReader* instance = new LayoutReader();
    return instance;
}

cc::Ref* LayoutReader::createInstance()
{
    return getInstance();
}

// The common widget properties are applied first, and they are applied even when the widget is not
// a Layout; only the panel part is skipped then. A key missing from the dictionary falls back to a
// default, so this path overwrites most panel values instead of keeping the current ones.
void LayoutReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* panel = dynamic_cast<Layout*>(widget);
    if (!panel)
        return;
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    // With adaptScreen set the panel takes the window size, and the stored width and height are
    // not read at all.
    if (dic->getBooleanValue_json(options, "adaptScreen"))
        panel->setContentSize(cc::RenderContext::getInstance()->getWinSize());
    else
        panel->setContentSize(
            cc::Size(dic->getFloatValue_json(options, "width"), dic->getFloatValue_json(options, "height")));

    panel->setClippingEnabled(dic->getBooleanValue_json(options, "clipAble"));
    // Kept in a local because it is needed again further down, where it decides whether the cap
    // insets are read.
    const bool scale9Enabled = dic->getBooleanValue_json(options, "backGroundScale9Enable");
    panel->setBackGroundImageScale9Enabled(scale9Enabled);

    // Defaults work per component, not per colour: a list view whose file has only bgColorR = 10
    // ends up with (10, 150, 255).
    const JsonColorDefaults defaults = jsonColorDefaults(widget);
    const Color3B color = colorOf(dic->getIntValue_json(options, "bgColorR", defaults.color[0]),
                                  dic->getIntValue_json(options, "bgColorG", defaults.color[1]),
                                  dic->getIntValue_json(options, "bgColorB", defaults.color[2]));
    const Color3B start = colorOf(dic->getIntValue_json(options, "bgStartColorR", defaults.start[0]),
                                  dic->getIntValue_json(options, "bgStartColorG", defaults.start[1]),
                                  dic->getIntValue_json(options, "bgStartColorB", defaults.start[2]));
    const Color3B end = colorOf(dic->getIntValue_json(options, "bgEndColorR", defaults.end[0]),
                                dic->getIntValue_json(options, "bgEndColorG", defaults.end[1]),
                                dic->getIntValue_json(options, "bgEndColorB", defaults.end[2]));

    panel->setBackGroundColorVector(
        cc::Vec2(dic->getFloatValue_json(options, "vectorX"), dic->getFloatValue_json(options, "vectorY", -0.5f)));

    // The defaults here are opacity 100 and colour type 1, a solid fill. The binary path instead
    // keeps the panel's current opacity and colour type when these keys are missing.
    const int opacity = dic->getIntValue_json(options, "bgColorOpacity", 100);
    const int colorType = dic->getIntValue_json(options, "colorType", 1);
    if (containerset::isColorType(colorType))
        panel->setBackGroundColorType(Layout::BackGroundColorType(colorType));

    // The two-argument overload sets the gradient's ends and the one-argument overload the solid
    // colour. Both are set whatever the colour type is, so the type alone selects which one shows.
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(color);
    panel->setBackGroundColorOpacity(lowByte(opacity));

    // No path names no image (rather than the UI file's folder).
    const rapidjson::Value& image = dic->getSubDictionary_json(options, "backGroundImageData");
    const auto imageType = Widget::TextureResType(dic->getIntValue_json(image, "resourceType"));
    // The pointer is tested before its first character, so a null path and an empty one both lead
    // to an empty image name.
    const char* imagePath = dic->getStringValue_json(image, "path");
    panel->setBackGroundImage(imagePath && *imagePath ? getResourcePath(image, "path", imageType) : std::string(),
                              imageType);

    // Insets are read only for a nine-sliced image; a missing width or height counts as 1, while
    // the binary path starts both from 0.
    if (scale9Enabled)
        panel->setBackGroundImageCapInsets(cc::Rect(
            dic->getFloatValue_json(options, "capInsetsX"), dic->getFloatValue_json(options, "capInsetsY"),
            dic->getFloatValue_json(options, "capInsetsWidth", 1.0f),
            dic->getFloatValue_json(options, "capInsetsHeight", 1.0f)));

    const int layoutType = dic->getIntValue_json(options, "layoutType");
    if (containerset::isLayoutType(layoutType))
        panel->setLayoutType(Layout::Type(layoutType));

    // White at full opacity is the default, which leaves the image's own colours unchanged.
    panel->setBackGroundImageColor(colorOf(dic->getIntValue_json(options, "colorR", 255),
                                           dic->getIntValue_json(options, "colorG", 255),
                                           dic->getIntValue_json(options, "colorB", 255)));
    panel->setBackGroundImageOpacity(lowByte(dic->getIntValue_json(options, "opacity", 255)));

    setColorPropsFromJsonDictionary(widget, options);
}

// Walks the node's children once. Switches such as clipping act on the panel at once, while values
// that arrive in pieces, one key for each component, are gathered in locals and applied after the
// loop. This makes the result independent of the order of the keys.
void LayoutReader::setPropsFromBinary(Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode)
{
    // Tested before the base call, so a null node leaves the widget wholly untouched.
    if (!compactNode)
        return;
    WidgetReader::setPropsFromBinary(widget, compactLoader, compactNode);
    auto* panel = dynamic_cast<Layout*>(widget);
    if (!panel)
        return;

    // Must come before the loop and is paired with applyBasicProperties at the end; the helpers
    // called in the loop work between the two.
    saveBasicProperties(widget);
    // Starts from the panel's current value, so a file without bgColorOpacity keeps it. It stays
    // an int until lowByte narrows it after the loop.
    int opacity = panel->getBackGroundColorOpacity();
    // These start from zero instead of the panel's values, so a missing component counts as 0: a
    // file with only bgColorR = 200 gives (200, 0, 0), and one with no colour keys gives black.
    Color3B color(0, 0, 0), start(0, 0, 0), end(0, 0, 0);
    float vectorX = 0.0f, vectorY = 0.0f;
    float capsX = 0.0f, capsY = 0.0f, capsWidth = 0.0f, capsHeight = 0.0f;
    int layoutType = 0;

    stExpCompactNode* children = compactNode->getChildren(compactLoader);
    // A null child array counts as empty whatever the stored count says; the loop is then skipped
    // and the starting values are applied.
    const int count = children ? compactNode->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        stExpCompactNode* child = &children[i];
        // The common helpers see each child first, and a key that either of them takes never
        // reaches the comparisons below. A new panel key must therefore not share a name with one
        // they handle.
        if (setBasicPropFromBinary(widget, compactLoader, child) || setColorPropFromBinary(widget, compactLoader, child))
            continue;
        const char* key = child->getName(compactLoader);
        const char* value = child->getValue(compactLoader);
        if (std::strcmp(key, "adaptScreen") == 0) {
            // Only recorded in the shared reader; unlike the JSON path, this method sets no size
            // itself.
            _isAdaptScreen = textToBool(value);
        } else if (std::strcmp(key, "clipAble") == 0) {
            panel->setClippingEnabled(textToBool(value));
        } else if (std::strcmp(key, "backGroundScale9Enable") == 0) {
            // Set on the panel at once and read back from it after the loop, so the inset keys may
            // come before or after this one.
            panel->setBackGroundImageScale9Enabled(textToBool(value));
        } else if (std::strcmp(key, "bgColorR") == 0) {
            color.r = lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgColorG") == 0) {
            color.g = lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgColorB") == 0) {
            color.b = lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgStartColorR") == 0) {
            start.r = lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgStartColorG") == 0) {
            start.g = lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgStartColorB") == 0) {
            start.b = lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgEndColorR") == 0) {
            end.r = lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgEndColorG") == 0) {
            end.g = lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgEndColorB") == 0) {
            end.b = lowByte(textToInt(value));
        } else if (std::strcmp(key, "vectorX") == 0) {
            vectorX = textToFloat(value);
        } else if (std::strcmp(key, "vectorY") == 0) {
            vectorY = textToFloat(value);
        } else if (std::strcmp(key, "bgColorOpacity") == 0) {
            opacity = textToInt(value);
        } else if (std::strcmp(key, "colorType") == 0) {
            const int colorType = textToInt(value);
            if (containerset::isColorType(colorType))
                panel->setBackGroundColorType(Layout::BackGroundColorType(colorType));
        } else if (std::strcmp(key, "backGroundImageData") == 0) {
            // Path first, resource type third; a node without a third child
            // reads as type 0 rather than past its end.
            if (child->getChildCount() > 0 && child->getChildren(compactLoader)) {
                // The type is found first because the path lookup needs it. Without this key or
                // its children the method leaves the background image alone, whereas the JSON path
                // sets an empty name.
                const auto type = Widget::TextureResType(getResourceType(compactLoader, child));
                panel->setBackGroundImage(getResourcePath(compactLoader, child, type), type);
            }
        } else if (std::strcmp(key, "capInsetsX") == 0) {
            capsX = textToFloat(value);
        } else if (std::strcmp(key, "capInsetsY") == 0) {
            capsY = textToFloat(value);
        } else if (std::strcmp(key, "capInsetsWidth") == 0) {
            capsWidth = textToFloat(value);
        } else if (std::strcmp(key, "capInsetsHeight") == 0) {
            capsHeight = textToFloat(value);
        } else if (std::strcmp(key, "layoutType") == 0) {
            layoutType = textToInt(value);
        }
    }

    // Done after the loop because each setter needs a whole colour and the keys carry one
    // component each.
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(color);
    panel->setBackGroundColorVector(cc::Vec2(vectorX, vectorY));
    panel->setBackGroundColorOpacity(lowByte(opacity));
    // The image's tint and opacity come from members inherited from WidgetReader. Nothing in this
    // method assigns them directly, so these lines must stay after the loop and its helper calls.
    panel->setBackGroundImageColor(_color);
    panel->setBackGroundImageOpacity(lowByte(_opacity));
    // Asks the panel, not the file, so nine-slicing that was already on before this read also gets
    // the insets gathered here, zeros included if the file has none.
    if (panel->isBackGroundImageScale9Enabled())
        panel->setBackGroundImageCapInsets(cc::Rect(capsX, capsY, capsWidth, capsHeight));
    // Without a layoutType key the value is still 0, so the panel is set to absolute layout; only
    // a stored number outside 0 to 3 keeps the current type.
    if (containerset::isLayoutType(layoutType))
        panel->setLayoutType(Layout::Type(layoutType));

    applyBasicProperties(widget);
}

// Attributes are read before child elements because the Size child is used only when the
// Scale9Enable attribute was true. What the XML does not mention keeps the value already in v.
void LayoutReader::readLayoutXml(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder& builder,
                                 LayoutOptionsValues& v)
{
    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        // The XML names differ from the JSON keys: ComboBoxIndex holds the colour type. It is
        // stored unchecked here, and applyBackground tests its range when the table is read.
        if (std::strcmp(name, "ClipAble") == 0)
            v.clipAble = xmltext::isTrue(value);
        else if (std::strcmp(name, "ComboBoxIndex") == 0)
            v.colorType = parseIntText(value);
        else if (std::strcmp(name, "BackColorAlpha") == 0)
            v.bgColorOpacity = lowByte(parseIntText(value));
        else if (std::strcmp(name, "Scale9Enable") == 0)
            v.scale9Enabled = xmltext::isTrue(value);
        else if (std::strcmp(name, "Scale9OriginX") == 0)
            v.capInsetsX = parseFloatText(value);
        else if (std::strcmp(name, "Scale9OriginY") == 0)
            v.capInsetsY = parseFloatText(value);
        else if (std::strcmp(name, "Scale9Width") == 0)
            v.capInsetsWidth = parseFloatText(value);
        else if (std::strcmp(name, "Scale9Height") == 0)
            v.capInsetsHeight = parseFloatText(value);
    }

    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (std::strcmp(name, "Size") == 0) {
            // The nine-slice size only while nine-slicing; the common reading
            // takes the same element as the widget's size.
            if (!v.scale9Enabled)
                continue;
            for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
                 attribute = attribute->Next()) {
                if (std::strcmp(attribute->Name(), "X") == 0)
                    v.scale9Width = parseFloatText(attribute->Value());
                else if (std::strcmp(attribute->Name(), "Y") == 0)
                    v.scale9Height = parseFloatText(attribute->Value());
            }
        } else if (std::strcmp(name, "SingleColor") == 0) {
            readXmlColor(child, v.bgColor);
        } else if (std::strcmp(name, "FirstColor") == 0) {
            readXmlColor(child, v.bgStartColor);
        } else if (std::strcmp(name, "EndColor") == 0) {
            readXmlColor(child, v.bgEndColor);
        } else if (std::strcmp(name, "ColorVector") == 0) {
            // A missing ScaleX or ScaleY keeps the starting value, so an element with only
            // ScaleX="1" gives the vector (1, -0.5).
            for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
                 attribute = attribute->Next()) {
                if (std::strcmp(attribute->Name(), "ScaleX") == 0)
                    v.colorVectorX = parseFloatText(attribute->Value());
                else if (std::strcmp(attribute->Name(), "ScaleY") == 0)
                    v.colorVectorY = parseFloatText(attribute->Value());
            }
        } else if (std::strcmp(name, "FileData") == 0) {
            // All the attributes are read before the type is tested, so Type and Plist may stand
            // in either order.
            for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
                 attribute = attribute->Next()) {
                const char* key = attribute->Name();
                if (std::strcmp(key, "Path") == 0)
                    v.imagePath = attribute->Value();
                else if (std::strcmp(key, "Type") == 0)
                    v.imageType = resourceTypeFromXml(attribute->Value());
                else if (std::strcmp(key, "Plist") == 0)
                    v.imagePlist = attribute->Value();
            }
            // Type 1 is an image taken from a sprite sheet. This call receives the builder, so it
            // belongs before StartTable: FlatBuffers does not allow strings or other objects to be
            // created while a table is open.
            if (v.imageType == 1)
                XmlToFlatBuffersSerializer::getInstance()->addSpriteSheet(builder, v.imagePlist);
        }
    }
}

// Call between StartTable and EndTable, with both offsets already built. Structs are stored inside
// the table itself, so they are passed by address from locals, and they are written even when all
// their values are zero; a null offset is left out.
void LayoutReader::addLayoutWideFields(flatbuffers::FlatBufferBuilder& builder, const LayoutOptionsValues& v,
                                       flatbuffers::Offset<flatbuffers::Table> common,
                                       flatbuffers::Offset<flatbuffers::Table> image)
{
    using Options = fb::LayoutReaderOptions;
    const fb::FloatPair scale9Size(v.scale9Width, v.scale9Height);
    const fb::CapInsets capInsets(v.capInsetsX, v.capInsetsY, v.capInsetsWidth, v.capInsetsHeight);
    const fb::FloatPair colorVector(v.colorVectorX, v.colorVectorY);
    // XML colours carry only red, green and blue, so the first component is fixed at 255;
    // applyBackground uses just the other three.
    const fb::ColorQuad endColor(255, v.bgEndColor[0], v.bgEndColor[1], v.bgEndColor[2]);
    const fb::ColorQuad startColor(255, v.bgStartColor[0], v.bgStartColor[1], v.bgStartColor[2]);
    const fb::ColorQuad color(255, v.bgColor[0], v.bgColor[1], v.bgColor[2]);
    builder.AddStruct(Options::VT_SCALE9SIZE, &scale9Size);
    builder.AddStruct(Options::VT_CAPINSETS, &capInsets);
    builder.AddStruct(Options::VT_COLORVECTOR, &colorVector);
    // The last argument is the field's default. A value equal to it is normally not stored, so the
    // generated accessor must return the same default, here 0, for a missing field.
    builder.AddElement<int32_t>(Options::VT_COLORTYPE, v.colorType, 0);
    builder.AddStruct(Options::VT_BGENDCOLOR, &endColor);
    builder.AddStruct(Options::VT_BGSTARTCOLOR, &startColor);
    builder.AddStruct(Options::VT_BGCOLOR, &color);
    builder.AddOffset(Options::VT_BACKGROUNDIMAGEDATA, image);
    builder.AddOffset(Options::VT_COMMONOPTIONS, common);
}

// These go in after the wider fields so that little padding is needed for alignment. The same
// default rule applies: an opacity of 255 takes no space, while 0 is stored.
void LayoutReader::addLayoutByteFields(flatbuffers::FlatBufferBuilder& builder, const LayoutOptionsValues& v)
{
    using Options = fb::LayoutReaderOptions;
    builder.AddElement<uint8_t>(Options::VT_BACKGROUNDSCALE9ENABLE, v.scale9Enabled, 0);
    builder.AddElement<uint8_t>(Options::VT_BGCOLOROPACITY, v.bgColorOpacity, 255);
    builder.AddElement<uint8_t>(Options::VT_CLIPABLE, v.clipAble, 0);
}

// The same XML element is read twice, by the common reader for the widget's fields and by
// readLayoutXml for the panel's. The nested tables and strings are finished first, since only
// fields may be added once StartTable has run.
flatbuffers::Offset<flatbuffers::Table> LayoutReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // Called on the plain widget reader, not on this object, so the result is the common table
    // that becomes one field of the panel's own.
    auto common = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    LayoutOptionsValues values;
    readLayoutXml(objectData, *builder, values);
    auto image = buildResourceEntry(*builder, values.imagePath, values.imagePlist, values.imageType);

    const auto start = builder->StartTable();
    // The image offset is wrapped again as a generic table offset; the number itself is unchanged.
    addLayoutWideFields(*builder, values, common, flatbuffers::Offset<flatbuffers::Table>(image.o));
    addLayoutByteFields(*builder, values);
    return flatbuffers::Offset<flatbuffers::Table>(builder->EndTable(start));
}

void LayoutReader::applyBackground(Layout* layout, const fb::LayoutReaderOptions* options)
{
    layout->setClippingEnabled(options->clipAble());
    layout->setBackGroundImageScale9Enabled(options->backGroundScale9Enable());

    if (const fb::FloatPair* vector = options->colorVector())
        layout->setBackGroundColorVector(cc::Vec2(vector->x(), vector->y()));
    if (containerset::isColorType(options->colorType()))
        layout->setBackGroundColorType(Layout::BackGroundColorType(options->colorType()));

    const fb::ColorQuad* start = options->bgStartColor();
    const fb::ColorQuad* end = options->bgEndColor();
    // This setter takes both ends at once, so an absent one is filled from the layout: with only
    // an end colour stored, the start colour stays as it was.
    layout->setBackGroundColor(start ? Color3B(start->r(), start->g(), start->b()) : layout->getBackGroundStartColor(),
                               end ? Color3B(end->r(), end->g(), end->b()) : layout->getBackGroundEndColor());
    if (const fb::ColorQuad* color = options->bgColor())
        layout->setBackGroundColor(Color3B(color->r(), color->g(), color->b()));
    layout->setBackGroundColorOpacity(options->bgColorOpacity());

    // The path as stored, no folder in front; an absent entry names nothing.
    const fb::ResourceEntry* image = options->backGroundImageData();
    // The image is set even when there is no entry, with an empty name and type 0, so an earlier
    // image name is not kept.
    layout->setBackGroundImage(image && image->path() ? image->path()->str() : std::string(),
                               Widget::TextureResType(image ? image->resourceType() : 0));

    if (const fb::CommonOptions* common = options->commonOptions()) {
        if (const fb::ColorQuad* color = common->color())
            layout->setColor(Color3B(color->r(), color->g(), color->b()));
        layout->setOpacity(common->alpha());
    }
}

// The common options go first and the size last, so that a size chosen here replaces one set by
// the common reader.
void LayoutReader::applyCommonAndSize(Layout* layout, const fb::LayoutReaderOptions* options)
{
    const fb::CommonOptions* common = options->commonOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(layout, reinterpret_cast<const flatbuffers::Table*>(common));

    // Nine-slicing picks which size is used: with a common size of 200 by 100 and a nine-slice
    // size of 300 by 150, the panel becomes 300 by 150 when it is on. When it is off, the common
    // size applies only if the layout does not ignore its content size.
    if (options->backGroundScale9Enable()) {
        if (const fb::CapInsets* caps = options->capInsets())
            layout->setBackGroundImageCapInsets(cc::Rect(caps->x(), caps->y(), caps->width(), caps->height()));
        if (const fb::FloatPair* size = options->scale9Size())
            layout->setContentSize(cc::Size(size->x(), size->y()));
    } else if (!layout->isIgnoreContentAdaptWithSize()) {
        // A table without common options gives no size here, and the layout's size is left alone.
        if (const fb::FloatPair* size = common ? common->size() : nullptr)
            layout->setContentSize(cc::Size(size->x(), size->y()));
    }
}

// A node that is not a Layout, or null options, changes nothing. The cast to the options type
// checks nothing, so the table must have been written with this field layout.
void LayoutReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* layout = dynamic_cast<Layout*>(node);
    auto* options = reinterpret_cast<const fb::LayoutReaderOptions*>(nodeOptions);
    if (!layout || !options)
        return;
    applyBackground(layout, options);
    applyCommonAndSize(layout, options);
}

// The call is qualified, which bypasses virtual dispatch: a derived reader that inherits this
// method still gets a plain Layout filled with the panel's fields alone. Null options return a
// layout with its initial values, and a failed creation returns null.
cc::Node* LayoutReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    Layout* layout = Layout::create();
    if (layout)
        LayoutReader::setPropsWithFlatBuffers(layout, nodeOptions);
    return layout;
}

// FlatBuffers treats a null table as valid, which fits setPropsWithFlatBuffers doing nothing for
// null options. Otherwise the generated type checks its own fields.
bool LayoutReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions)
{
    return verifier.VerifyTable(reinterpret_cast<const fb::LayoutReaderOptions*>(nodeOptions));
}

} // namespace ccs
