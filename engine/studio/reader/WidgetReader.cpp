/*
 * Reads the properties shared by widgets out of UI JSON, compact binary JSON and FlatBuffers
 * tables, and converts the XML source form into such a table. JSON and FlatBuffers values go more
 * or less straight onto the widget. The binary form instead gathers part of its values in members
 * of the reader, between saveBasicProperties, which loads them from the widget, and
 * applyBasicProperties, which writes them back. Size and percent members outlive a widget, and a
 * generation counter raised by beginFile tells a reader when to drop them. On the XML side,
 * readCommonOptionsXml fills a CommonOptionsValues and creates its strings, and buildCommonOptions
 * must run after it to write the table.
 */
#include "studio/reader/WidgetReader.h"

#include "math/NumberRange.h"

#include "base/ObjectFactory.h"
#include "base/Utils.h"
#include "renderer/RenderContext.h"
#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/GUIReader.h"
#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/FlatBuffersSerialize.h"
#include "studio/timeline/ActionTimeline.h"
#include "ui/LayoutParameter.h"

#include <tinyxml2.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace cc;
using namespace cc::ui;

namespace ccs {

namespace {

// Bumped by WidgetReader::beginFile; each reader compares it with the one it
// last read under.
unsigned g_fileGeneration = 1;

// The match is exact and case-sensitive: "true", "1" and a null pointer all count as false. The
// binary form differs, since textToBool there accepts the number 1.
bool isTrueText(const char* text)
{
    return text && std::strcmp(text, "True") == 0;
}

} // namespace

// Reads base 10 and stops at the first character that is not a digit, so "12px" gives 12. Null
// gives 0, the same as text without digits, so callers cannot tell a missing number from a zero.
int parseIntText(const char* text)
{
    if (!text)
        return 0;
    const long value = std::strtol(text, nullptr, 10);
    // The range tests matter where long is wider than int: "3000000000" fits a 64-bit long and is
    // cut to INT_MAX here. Where both have 32 bits, strtol has already saturated the value.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Converts through double so that the range can be tested before narrowing; null gives 0.
float parseFloatText(const char* text)
{
    if (!text)
        return 0.0f;
    const double value = utils::atof(text);
    // Casting a finite double beyond the float range is undefined, so it is clamped first: 1e39
    // becomes FLT_MAX, about 3.4e38. A true infinity has a float counterpart and passes through as
    // infinity. NaN fails both comparisons and stays NaN.
    if (value > FLT_MAX)
        return std::isinf(value) ? static_cast<float>(value) : FLT_MAX;
    if (value < -FLT_MAX)
        return std::isinf(value) ? static_cast<float>(value) : -FLT_MAX;
    return static_cast<float>(value);
}

// A plain cast of an out-of-range double or of NaN to int would be undefined, hence the helper.
// For example, 2.9 gives 2, -2.9 gives -2 and 1e12 gives INT_MAX.
int saturateToInt(double value)
{
    return cc::truncateSaturated<int>(value);
}

// The mapping belongs to the serializer singleton and depends on its state, so one text can map to
// different types at different times.
int resourceTypeFromXml(const std::string& typeText)
{
    return XmlToFlatBuffersSerializer::getInstance()->getResourceType(typeText);
}

// Neither output string is cleared here, so a caller must pass them in empty if an absent
// attribute is to read as empty.
void readXmlFileData(const tinyxml2::XMLElement* element, const char* childName, std::string& path,
                     std::string& plistFile)
{
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        // Only direct children whose name matches exactly are looked at. The loop does not stop at
        // the first match, which is why a later child can replace the path or the sheet of an
        // earlier one.
        if (std::strcmp(child->Name(), childName) != 0)
            continue;
        for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute; attribute = attribute->Next()) {
            if (std::strcmp(attribute->Name(), "Path") == 0)
                path = attribute->Value();
            else if (std::strcmp(attribute->Name(), "Plist") == 0)
                plistFile = attribute->Value();
        }
    }
}

// The strings in `v` must already exist in the same builder, because FlatBuffers does not allow a
// string to be created while a table is open. The order of the Add calls below decides the byte
// layout, so reordering them changes the files written even though they would still read the same.
flatbuffers::Offset<fb::CommonOptions> buildCommonOptions(flatbuffers::FlatBufferBuilder& builder,
                                                          const CommonOptionsValues& v)
{
    // Structs are stored inline in the table, so they are prepared as locals here and passed by
    // address; AddStruct copies them before the function returns.
    const fb::FloatPair rotationSkew(v.rotationSkewX, v.rotationSkewY);
    const fb::FloatPair position(v.positionX, v.positionY);
    const fb::FloatPair scale(v.scaleX, v.scaleY);
    const fb::FloatPair anchor(v.anchorX, v.anchorY);
    const fb::FloatPair size(v.width, v.height);
    // The colour quad takes alpha first, then red, green and blue.
    const fb::ColorQuad color(v.colorA, v.colorR, v.colorG, v.colorB);

    const auto start = builder.StartTable();
    // AddOffset skips a null offset, which is how the node form ends up without the two callback
    // strings.
    builder.AddOffset(fb::CommonOptions::VT_CALLBACKNAME, v.callBackName);
    builder.AddOffset(fb::CommonOptions::VT_CALLBACKTYPE, v.callBackType);
    builder.AddOffset(fb::CommonOptions::VT_CUSTOMPROPERTY, v.customProperty);
    builder.AddOffset(fb::CommonOptions::VT_FRAMEEVENT, v.frameEvent);
    builder.AddStruct(fb::CommonOptions::VT_SIZE, &size);
    builder.AddStruct(fb::CommonOptions::VT_COLOR, &color);
    builder.AddStruct(fb::CommonOptions::VT_ANCHORPOINT, &anchor);
    builder.AddStruct(fb::CommonOptions::VT_SCALE, &scale);
    builder.AddStruct(fb::CommonOptions::VT_POSITION, &position);
    builder.AddElement<int32_t>(fb::CommonOptions::VT_TAG, v.tag, 0);
    builder.AddElement<int32_t>(fb::CommonOptions::VT_ZORDER, v.zOrder, 0);
    builder.AddStruct(fb::CommonOptions::VT_ROTATIONSKEW, &rotationSkew);
    builder.AddElement<int32_t>(fb::CommonOptions::VT_ACTIONTAG, v.actionTag, 0);
    builder.AddOffset(fb::CommonOptions::VT_NAME, v.name);
    builder.AddElement<uint8_t>(fb::CommonOptions::VT_TOUCHENABLED, v.touchEnabled, 0);
    builder.AddElement<uint8_t>(fb::CommonOptions::VT_IGNORESIZE, v.ignoreSize, 0);
    builder.AddElement<uint8_t>(fb::CommonOptions::VT_FLIPY, v.flipY, 0);
    builder.AddElement<uint8_t>(fb::CommonOptions::VT_FLIPX, v.flipX, 0);
    // The last argument must equal the field's default in the schema, since a value equal to it is
    // not stored and the reader substitutes the schema's own. An alpha of 255 takes no space,
    // while 0 is written out.
    builder.AddElement<uint8_t>(fb::CommonOptions::VT_ALPHA, v.alpha, 255);
    builder.AddElement<uint8_t>(fb::CommonOptions::VT_VISIBLE, v.visible, 1);
    return flatbuffers::Offset<fb::CommonOptions>(builder.EndTable(start));
}

// Both strings are finished before StartTable because a string cannot be built inside an open
// table. Path, then sheet, is also the order in which their bytes enter the buffer.
flatbuffers::Offset<fb::ResourceEntry> buildResourceEntry(flatbuffers::FlatBufferBuilder& builder,
                                                          const std::string& path, const std::string& plistFile,
                                                          int32_t resourceType)
{
    const auto pathOffset = builder.CreateString(path);
    const auto plistOffset = builder.CreateString(plistFile);
    const auto start = builder.StartTable();
    builder.AddElement<int32_t>(fb::ResourceEntry::VT_RESOURCETYPE, resourceType, 0);
    builder.AddOffset(fb::ResourceEntry::VT_PLISTFILE, plistOffset);
    builder.AddOffset(fb::ResourceEntry::VT_PATH, pathOffset);
    return flatbuffers::Offset<fb::ResourceEntry>(builder.EndTable(start));
}

// Attributes are matched by name, so their order in the element does not matter and unknown ones
// are ignored. `objectData` must not be null. `ignoreSize` and the other fields not read here keep
// their defaults, and a caller can change them before it calls buildCommonOptions.
void readCommonOptionsXml(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder& builder,
                          bool widgetForm, CommonOptionsValues& v)
{
    // Texts are collected first and turned into builder strings at the end, so an absent attribute
    // still yields one empty string.
    std::string name, frameEvent, callBackType, callBackName;
    // Resetting the whole struct drops whatever the caller stored before, including string
    // offsets, so overrides belong after this call.
    v = CommonOptionsValues();

    for (const tinyxml2::XMLAttribute* attr = objectData->FirstAttribute(); attr; attr = attr->Next()) {
        const std::string key = attr->Name();
        const char* value = attr->Value();
        if (key == "Name")
            name = value;
        else if (key == "ActionTag")
            v.actionTag = parseIntText(value);
        else if (key == "RotationSkewX")
            v.rotationSkewX = parseFloatText(value);
        else if (key == "RotationSkewY")
            v.rotationSkewY = parseFloatText(value);
        else if (key == "FlipX")
            v.flipX = isTrueText(value);
        else if (key == "FlipY")
            v.flipY = isTrueText(value);
        else if (key == "ZOrder")
            v.zOrder = parseIntText(value);
        else if (key == "VisibleForFrame")
            v.visible = isTrueText(value);
        else if (key == "Alpha")
            v.alpha = static_cast<uint8_t>(parseIntText(value) & 0xff);
        else if (key == "Tag")
            v.tag = parseIntText(value);
        else if (key == "TouchEnable")
            v.touchEnabled = isTrueText(value);
        else if (key == "FrameEvent")
            frameEvent = value;
        else if (widgetForm && key == "CallBackType")
            callBackType = value;
        else if (widgetForm && key == "CallBackName")
            callBackName = value;
        // "Rotation" and "Visible" are the editor's own; the file carries the
        // rotation skews and the visibility for frames instead.
    }

    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const std::string element = child->Name();
        // Nested nodes have their own elements of the same names and are read on their own. Common
        // elements placed after "Children" are therefore not seen.
        if (element == "Children")
            break;
        // An element that lacks one attribute leaves that half at its default: a "Scale" with only
        // "ScaleX" set to 2 gives 2 by 1.
        for (const tinyxml2::XMLAttribute* attr = child->FirstAttribute(); attr; attr = attr->Next()) {
            const std::string key = attr->Name();
            const char* value = attr->Value();
            if (element == "Position") {
                if (key == "X")
                    v.positionX = parseFloatText(value);
                else if (key == "Y")
                    v.positionY = parseFloatText(value);
            } else if (element == "Scale") {
                if (key == "ScaleX")
                    v.scaleX = parseFloatText(value);
                else if (key == "ScaleY")
                    v.scaleY = parseFloatText(value);
            } else if (element == "AnchorPoint") {
                // The anchor element calls its coordinates "ScaleX" and "ScaleY" just as "Scale"
                // does, so the element name has to be tested before the attribute name.
                if (key == "ScaleX")
                    v.anchorX = parseFloatText(value);
                else if (key == "ScaleY")
                    v.anchorY = parseFloatText(value);
            } else if (element == "CColor") {
                // Only the low eight bits are kept, so numbers wrap instead of clamping: "300"
                // gives 44 and "-1" gives 255. Channels that are absent stay at 255.
                const uint8_t byte = static_cast<uint8_t>(parseIntText(value) & 0xff);
                if (key == "A")
                    v.colorA = byte;
                else if (key == "R")
                    v.colorR = byte;
                else if (key == "G")
                    v.colorG = byte;
                else if (key == "B")
                    v.colorB = byte;
            } else if (element == "Size") {
                if (key == "X")
                    v.width = parseFloatText(value);
                else if (key == "Y")
                    v.height = parseFloatText(value);
            }
        }
    }

    // This order fixes where the strings lie in the buffer, and all of them must be complete
    // before buildCommonOptions opens its table.
    v.name = builder.CreateString(name);
    v.frameEvent = builder.CreateString(frameEvent);
    v.customProperty = builder.CreateString("");
    if (widgetForm) {
        v.callBackType = builder.CreateString(callBackType);
        v.callBackName = builder.CreateString(callBackName);
    }
}

// ---------------------------------------------------------------------------

WidgetReader::WidgetReader()
    : textToInt([](const char* text) { return parseIntText(text); }),
      textToBool([](const char* text) { return parseIntText(text) == 1; }),
      textToFloat([](const char* text) { return parseFloatText(text); }),
      _fileGeneration(g_fileGeneration)
{
}

WidgetReader::~WidgetReader() = default;

// The shared reader is created on first use and never deleted. Its scratch members are shared by
// every caller too, so two widgets must not be read through it in an interleaved way.
WidgetReader* WidgetReader::getInstance()
{
    static WidgetReader* instance = new WidgetReader();
    return instance;
}

// Hands out the shared reader without adding a reference, so the caller does not receive an object
// of its own.
Ref* WidgetReader::createInstance()
{
    return getInstance();
}

// Only the counter moves here. Each reader object holds its own scratch values and compares
// generations the next time it reads, so no list of readers is needed.
void WidgetReader::beginFile()
{
    ++g_fileGeneration;
}

// Scratch values carry over from widget to widget within a file, as the
// format expects; a new file starts them afresh so that one file's leftovers
// never size the widgets of the next.
void WidgetReader::refreshForFile()
{
    // Equal generations mean the reader has already started this file, and its leftovers must be
    // kept. A reader constructed in the middle of a file takes the current number and relies on
    // its member defaults.
    if (_fileGeneration == g_fileGeneration)
        return;
    _fileGeneration = g_fileGeneration;
    // Of the values reset here, the percents, the size and the adapt flag are the ones that matter
    // to the next widget: saveBasicProperties overwrites colour, opacity, position and anchor
    // right after this call.
    _sizePercentX = _sizePercentY = 0;
    _positionPercentX = _positionPercentY = 0;
    _width = _height = 0;
    _color = Color3B(0, 0, 0);
    _opacity = 255;
    _position = Vec2::ZERO;
    _originalAnchorPoint = Vec2::ZERO;
    _isAdaptScreen = false;
}

// Uses no scratch members, so nothing carries over from one JSON widget to another. Colour,
// opacity, anchor and flips are left to setColorPropsFromJsonDictionary.
void WidgetReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    DictionaryHelper* dh = DictionaryHelper::getInstance();

    // The key is tested first so that its absence keeps the widget's own setting; "visible" below
    // is handled the same way. Keys read without such a test are set on the widget even when the
    // object lacks them.
    if (dh->checkObjectExist_json(options, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(dh->getBooleanValue_json(options, "ignoreSize"));

    widget->setSizeType(static_cast<Widget::SizeType>(dh->getIntValue_json(options, "sizeType")));
    widget->setPositionType(static_cast<Widget::PositionType>(dh->getIntValue_json(options, "positionType")));
    widget->setSizePercent(
        Vec2(dh->getFloatValue_json(options, "sizePercentX"), dh->getFloatValue_json(options, "sizePercentY")));
    widget->setPositionPercent(Vec2(dh->getFloatValue_json(options, "positionPercentX"),
                                    dh->getFloatValue_json(options, "positionPercentY")));

    Size size;
    // With "adaptScreen" the window size replaces "width" and "height" for this widget alone,
    // unlike the binary form, where the flag stays on for the widgets that follow.
    if (dh->getBooleanValue_json(options, "adaptScreen"))
        size = RenderContext::getInstance()->getWinSize();
    else
        size = Size(dh->getFloatValue_json(options, "width"), dh->getFloatValue_json(options, "height"));
    widget->setContentSize(size);

    widget->setTag(dh->getIntValue_json(options, "tag"));
    widget->setActionTag(dh->getIntValue_json(options, "actiontag"));
    widget->setTouchEnabled(dh->getBooleanValue_json(options, "touchAble"));
    widget->setName(DictionaryHelper::toString(dh->getStringValue_json(options, "name"), "default"));

    widget->setPosition(Vec2(dh->getFloatValue_json(options, "x"), dh->getFloatValue_json(options, "y")));
    // The explicit default of 1 keeps an object without scale keys at its natural size; a default
    // of 0 would collapse it.
    widget->setScaleX(dh->getFloatValue_json(options, "scaleX", 1.0f));
    widget->setScaleY(dh->getFloatValue_json(options, "scaleY", 1.0f));
    widget->setRotation(dh->getFloatValue_json(options, "rotation"));

    if (dh->checkObjectExist_json(options, "visible"))
        widget->setVisible(dh->getBooleanValue_json(options, "visible"));
    widget->setLocalZOrder(dh->getIntValue_json(options, "ZOrder"));

    if (dh->checkObjectExist_json(options, "layoutParameter")) {
        const rapidjson::Value& param = dh->getSubDictionary_json(options, "layoutParameter");
        // Stays null for a type other than 1 or 2; the margins are then not read and the widget
        // keeps the layout parameter it had.
        LayoutParameter* parameter = nullptr;
        switch (dh->getIntValue_json(param, "type")) {
        case 2: {
            RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
            relative->setRelativeName(DictionaryHelper::toString(dh->getStringValue_json(param, "relativeName")));
            relative->setRelativeToWidgetName(
                DictionaryHelper::toString(dh->getStringValue_json(param, "relativeToName")));
            relative->setAlign(
                static_cast<RelativeLayoutParameter::RelativeAlign>(dh->getIntValue_json(param, "align")));
            parameter = relative;
            break;
        }
        case 1: {
            LinearLayoutParameter* linear = LinearLayoutParameter::create();
            linear->setGravity(
                static_cast<LinearLayoutParameter::LinearGravity>(dh->getIntValue_json(param, "gravity")));
            parameter = linear;
            break;
        }
        default:
            break;
        }
        if (parameter) {
            // The margin values are passed in the order left, top, right, bottom, the last under
            // the key "marginDown".
            parameter->setMargin(Margin(dh->getFloatValue_json(param, "marginLeft"),
                                        dh->getFloatValue_json(param, "marginTop"),
                                        dh->getFloatValue_json(param, "marginRight"),
                                        dh->getFloatValue_json(param, "marginDown")));
            widget->setLayoutParameter(parameter);
        }
    }
}

// Expects the widget to be set up already, because an anchor given by halves is completed from the
// widget.
void WidgetReader::setColorPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    DictionaryHelper* dh = DictionaryHelper::getInstance();

    if (dh->checkObjectExist_json(options, "opacity"))
        widget->setOpacity(static_cast<uint8_t>(dh->getIntValue_json(options, "opacity") & 0xff));

    // The colour is set whether or not the keys exist, with 255 for a missing channel. An object
    // without colour keys turns the widget white, and one with only "colorR" 0 gives (0, 255,
    // 255).
    const bool hasR = dh->checkObjectExist_json(options, "colorR");
    const bool hasG = dh->checkObjectExist_json(options, "colorG");
    const bool hasB = dh->checkObjectExist_json(options, "colorB");
    const int r = hasR ? dh->getIntValue_json(options, "colorR") : 255;
    const int g = hasG ? dh->getIntValue_json(options, "colorG") : 255;
    const int b = hasB ? dh->getIntValue_json(options, "colorB") : 255;
    // Each channel wraps to its low eight bits, so 256 becomes 0.
    widget->setColor(Color3B(static_cast<uint8_t>(r & 0xff), static_cast<uint8_t>(g & 0xff),
                             static_cast<uint8_t>(b & 0xff)));

    const bool hasAnchorX = dh->checkObjectExist_json(options, "anchorPointX");
    const bool hasAnchorY = dh->checkObjectExist_json(options, "anchorPointY");
    // With one key present, the other coordinate is taken from the widget; with neither, the
    // anchor is not touched.
    if (hasAnchorX || hasAnchorY) {
        const Vec2& current = widget->getAnchorPoint();
        const float x = hasAnchorX ? dh->getFloatValue_json(options, "anchorPointX") : current.x;
        const float y = hasAnchorY ? dh->getFloatValue_json(options, "anchorPointY") : current.y;
        widget->setAnchorPoint(Vec2(x, y));
    }

    widget->setFlippedX(dh->getBooleanValue_json(options, "flipX"));
    widget->setFlippedY(dh->getBooleanValue_json(options, "flipY"));
}

// Must run before the property loop. It loads position, opacity and anchor from the widget, so a
// file that gives only "x" keeps the widget's own y. Width, height and the percents are not loaded
// and still hold what the previous widget of the file left.
void WidgetReader::saveBasicProperties(Widget* widget)
{
    // Has to come first: a reset after the lines below would wipe the values just taken from the
    // widget.
    refreshForFile();
    _position = widget->getPosition();
    _color = Color3B(255, 255, 255);
    widget->setColor(_color);
    _opacity = widget->getOpacity();
    _originalAnchorPoint = widget->getAnchorPoint();
}

// Must follow saveBasicProperties and the loop on the same widget. If an earlier widget of the
// file was 100 by 50 and this one gives only a width of 80, it is sized 80 by 50.
void WidgetReader::applyBasicProperties(Widget* widget)
{
    // Overwrites the scratch size itself, so the window size is what later widgets of the file
    // start from.
    if (_isAdaptScreen) {
        const Size screen = RenderContext::getInstance()->getWinSize();
        _width = screen.width;
        _height = screen.height;
    }
    widget->setPositionPercent(Vec2(_positionPercentX, _positionPercentY));
    widget->setSizePercent(Vec2(_sizePercentX, _sizePercentY));
    widget->setColor(_color);
    widget->setOpacity(static_cast<uint8_t>(_opacity & 0xff));
    // A widget that sizes itself to its content must not be given the file's size. The flag was
    // set directly by the loop if the file has "ignoreSize", so it is already final here.
    if (!widget->isIgnoreContentAdaptWithSize())
        widget->setContentSize(Size(_width, _height));
    widget->setPosition(_position);
    widget->setAnchorPoint(_originalAnchorPoint);
}

// Values that stand alone go straight to the widget, while those that form pairs, such as
// position, size and percents, wait in members until applyBasicProperties, since their halves
// arrive as separate children.
bool WidgetReader::setBasicPropFromBinary(Widget* widget, CompactLoader* loader, stExpCompactNode* child)
{
    const std::string key = child->getName(loader);
    const char* value = child->getValue(loader);

    if (key == "ignoreSize") {
        widget->ignoreContentAdaptWithSize(textToBool(value));
    } else if (key == "sizeType") {
        widget->setSizeType(static_cast<Widget::SizeType>(textToInt(value)));
    } else if (key == "positionType") {
        widget->setPositionType(static_cast<Widget::PositionType>(textToInt(value)));
    } else if (key == "sizePercentX") {
        _sizePercentX = textToFloat(value);
    } else if (key == "sizePercentY") {
        _sizePercentY = textToFloat(value);
    } else if (key == "positionPercentX") {
        _positionPercentX = textToFloat(value);
    } else if (key == "positionPercentY") {
        _positionPercentY = textToFloat(value);
    } else if (key == "width") {
        _width = textToFloat(value);
    } else if (key == "height") {
        _height = textToFloat(value);
    } else if (key == "tag") {
        widget->setTag(textToInt(value));
    } else if (key == "actiontag") {
        widget->setActionTag(textToInt(value));
    } else if (key == "touchAble") {
        widget->setTouchEnabled(textToBool(value));
    } else if (key == "name") {
        // An empty text becomes "default"; the FlatBuffers form keeps an empty name empty.
        widget->setName(*value ? value : "default");
    } else if (key == "x") {
        _position.x = textToFloat(value);
    } else if (key == "y") {
        _position.y = textToFloat(value);
    } else if (key == "scaleX") {
        widget->setScaleX(textToFloat(value));
    } else if (key == "scaleY") {
        widget->setScaleY(textToFloat(value));
    } else if (key == "rotation") {
        widget->setRotation(textToFloat(value));
    } else if (key == "visible") {
        widget->setVisible(textToBool(value));
    } else if (key == "ZOrder") {
        widget->setLocalZOrder(textToInt(value));
    } else if (key == "layoutParameter") {
        // The "type" child may come after the others, so both kinds are filled side by side and
        // the choice is made at the end. Keys meant for the kind not chosen have no effect.
        LinearLayoutParameter* linear = LinearLayoutParameter::create();
        RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
        Margin margin;
        int type = 0;
        const int count = child->getChildCount();
        stExpCompactNode* params = child->getChildren(loader);
        for (int i = 0; params && i < count; ++i) {
            const std::string paramKey = params[i].getName(loader);
            const char* paramValue = params[i].getValue(loader);
            if (paramKey == "type")
                type = textToInt(paramValue);
            else if (paramKey == "gravity")
                linear->setGravity(static_cast<LinearLayoutParameter::LinearGravity>(textToInt(paramValue)));
            else if (paramKey == "relativeName")
                relative->setRelativeName(paramValue);
            else if (paramKey == "relativeToName")
                relative->setRelativeToWidgetName(paramValue);
            else if (paramKey == "align")
                relative->setAlign(static_cast<RelativeLayoutParameter::RelativeAlign>(textToInt(paramValue)));
            else if (paramKey == "marginLeft")
                margin.left = textToFloat(paramValue);
            else if (paramKey == "marginTop")
                margin.top = textToFloat(paramValue);
            else if (paramKey == "marginRight")
                margin.right = textToFloat(paramValue);
            else if (paramKey == "marginDown")
                margin.bottom = textToFloat(paramValue);
        }
        linear->setMargin(margin);
        relative->setMargin(margin);
        // Any type other than 1 or 2 leaves the widget's layout parameter as it was.
        if (type == 1)
            widget->setLayoutParameter(linear);
        else if (type == 2)
            widget->setLayoutParameter(relative);
    } else {
        return false;
    }
    return true;
}

// Colour, opacity and anchor only reach the widget through applyBasicProperties, while the flips
// are applied at once. Opacity is kept as a full int and cut to eight bits on applying.
bool WidgetReader::setColorPropFromBinary(Widget* widget, CompactLoader* loader, stExpCompactNode* child)
{
    const std::string key = child->getName(loader);
    const char* value = child->getValue(loader);

    if (key == "opacity")
        _opacity = textToInt(value);
    else if (key == "colorR")
        _color.r = static_cast<uint8_t>(textToInt(value) & 0xff);
    else if (key == "colorG")
        _color.g = static_cast<uint8_t>(textToInt(value) & 0xff);
    else if (key == "colorB")
        _color.b = static_cast<uint8_t>(textToInt(value) & 0xff);
    else if (key == "flipX")
        widget->setFlippedX(textToBool(value));
    else if (key == "flipY")
        widget->setFlippedY(textToBool(value));
    else if (key == "anchorPointX")
        _originalAnchorPoint.x = textToFloat(value);
    else if (key == "anchorPointY")
        _originalAnchorPoint.y = textToFloat(value);
    else
        return false;
    return true;
}

// The result of each call is ignored, so keys outside the common set are skipped. As the colour
// keys are not offered to setColorPropFromBinary here, the widget ends up white with the opacity
// and anchor it came with.
void WidgetReader::setPropsFromBinary(Widget* widget, CompactLoader* loader, stExpCompactNode* node)
{
    saveBasicProperties(widget);
    const int count = node->getChildCount();
    stExpCompactNode* children = node->getChildren(loader);
    for (int i = 0; children && i < count; ++i)
        setBasicPropFromBinary(widget, loader, &children[i]);
    applyBasicProperties(widget);
}

// A frame name must stay as it is, since it is a key into a sheet and not a file; only a plain
// file gets the UI file's directory in front.
std::string WidgetReader::getResourcePath(const rapidjson::Value& dict, const std::string& key,
                                          Widget::TextureResType texType)
{
    const std::string path =
        DictionaryHelper::toString(DictionaryHelper::getInstance()->getStringValue_json(dict, key.c_str()));
    if (texType == Widget::TextureResType::PLIST)
        return path;
    if (texType == Widget::TextureResType::LOCAL)
        return GUIReader::getInstance()->getFilePath() + path;
    return std::string();
}

std::string WidgetReader::getResourcePath(CompactLoader* loader, stExpCompactNode* node,
                                          Widget::TextureResType texType)
{
    // The path is the resource node's first child; the sheet and the type
    // that follow it are not needed here.
    if (!node || node->getChildCount() < 1)
        return std::string();
    stExpCompactNode* children = node->getChildren(loader);
    if (!children)
        return std::string();
    const std::string path = children[0].getValue(loader);
    // The length is tested before the directory is put in front; afterwards even an empty path
    // would look like a usable one. "ab" gives an empty result, "a.b" passes.
    if (path.size() < 3)
        return std::string();
    if (texType == Widget::TextureResType::PLIST)
        return path;
    if (texType == Widget::TextureResType::LOCAL)
        return GUIReader::getInstance()->getFilePath() + path;
    return std::string();
}

int WidgetReader::getResourceType(CompactLoader* loader, stExpCompactNode* node)
{
    // The type is the third child; a node without one reads as type 0
    // instead of being read past its last child.
    if (!node || node->getChildCount() < 3)
        return 0;
    stExpCompactNode* children = node->getChildren(loader);
    // A child list that cannot be had also reads as type 0, the plain file.
    return children ? textToInt(children[2].getValue(loader)) : 0;
}

// The offset is retyped to the generic table that the reader interface expects; the position in
// the buffer stays the same, and setPropsWithFlatBuffers casts it back to the common options.
flatbuffers::Offset<flatbuffers::Table> WidgetReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    CommonOptionsValues values;
    readCommonOptionsXml(objectData, *builder, true, values);
    return flatbuffers::Offset<flatbuffers::Table>(buildCommonOptions(*builder, values).o);
}

// Does nothing when the node is not a widget or the table is null. The table's type is taken on
// trust from the caller, because a FlatBuffers table does not carry it. The size field is not
// applied here, so a reader that needs it has to set the size itself.
void WidgetReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* table)
{
    Widget* widget = dynamic_cast<Widget*>(node);
    const auto* options = reinterpret_cast<const fb::CommonOptions*>(table);
    if (!widget || !options)
        return;

    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    // The anchor is the exception among the structs: it is zeroed first, so a table without one
    // leaves (0, 0) and not the widget's former anchor.
    widget->setAnchorPoint(Vec2::ZERO);
    widget->setUnifySizeEnabled(true);
    widget->ignoreContentAdaptWithSize(options->ignoreSize());

    widget->setTag(options->tag());
    const int actionTag = options->actionTag();
    widget->setActionTag(actionTag);
    // The action tag is stored a second time in the user object, in the form the timeline code
    // uses; this replaces any user object the node had.
    widget->setUserObject(timeline::ActionTimelineData::create(actionTag));
    widget->setTouchEnabled(options->touchEnabled());
    widget->setName(options->name() ? options->name()->str() : std::string());

    // An absent struct keeps the widget's own value.
    if (const fb::FloatPair* position = options->position())
        widget->setPosition(Vec2(position->x(), position->y()));
    if (const fb::FloatPair* scale = options->scale()) {
        widget->setScaleX(scale->x());
        widget->setScaleY(scale->y());
    }
    if (const fb::FloatPair* skew = options->rotationSkew()) {
        widget->setRotationSkewX(skew->x());
        widget->setRotationSkewY(skew->y());
    }
    widget->setVisible(options->visible());
    widget->setLocalZOrder(options->zOrder());
    // The alpha of the colour quad is not used; opacity comes from the separate alpha field, which
    // reads as 255 when absent.
    if (const fb::ColorQuad* color = options->color())
        widget->setColor(Color3B(color->r(), color->g(), color->b()));
    widget->setOpacity(options->alpha());
    if (const fb::FloatPair* anchor = options->anchorPoint())
        widget->setAnchorPoint(Vec2(anchor->x(), anchor->y()));
    widget->setFlippedX(options->flipX());
    widget->setFlippedY(options->flipY());
    widget->setCallbackType(options->callBackType() ? options->callBackType()->str() : std::string());
    widget->setCallbackName(options->callBackName() ? options->callBackName()->str() : std::string());
}

// A null table still yields a plain widget, as setPropsWithFlatBuffers returns early. The result
// is null only when the widget could not be created.
Node* WidgetReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    Widget* widget = Widget::create();
    if (widget)
        setPropsWithFlatBuffers(widget, options);
    return widget;
}

// Checks against the same table type that setPropsWithFlatBuffers casts to; a reader with an
// options table of its own has to override both together.
bool WidgetReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    return verifier.VerifyTable(reinterpret_cast<const fb::CommonOptions*>(options));
}

} // namespace ccs
