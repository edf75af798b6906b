/*
 * Sets up a LoadingBar from a JSON dictionary, a compact binary node or a FlatBuffers options
 * table, and converts an XML element into that table. WidgetReader supplies the properties common
 * to widgets, and this code adds the image, direction, percentage and, for JSON and binary input,
 * nine-slicing. The binary route gathers the percentage and cap insets while it walks the children
 * and applies them afterwards, so the order of those keys does not matter. The default percentage
 * depends on the route.
 */
#include "studio/reader/LoadingBarReader.h"

#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/FlatBuffersSerialize.h"
#include "studio/reader/WidgetReaderRegistry.h"

#include "ui/LoadingBar.h"

#include <tinyxml2.h>

#include <cstring>

using cc::ui::LoadingBar;
using cc::ui::Widget;

namespace ccs {

LoadingBarReader::LoadingBarReader() = default;
LoadingBarReader::~LoadingBarReader() = default;

LoadingBarReader* LoadingBarReader::getInstance()
{
    static LoadingBarReader* instance = new LoadingBarReader();
    return instance;
}

cc::Ref* LoadingBarReader::createInstance()
{
    return getInstance();
}

// The common mapping of XML resource types.
int LoadingBarReader::getResourceType(const std::string& key)
{
    return resourceTypeFromXml(key);
}

void LoadingBarReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    // The common properties are applied even when the widget turns out not to be a loading bar;
    // the cast below stops just the bar's own part.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* loadingBar = dynamic_cast<LoadingBar*>(widget);
    if (!loadingBar)
        return;
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    const rapidjson::Value& image = dic->getSubDictionary_json(options, "textureData");
    auto type = Widget::TextureResType(dic->getIntValue_json(image, "resourceType"));
    // No "path" names no image (rather than the UI file's folder).
    loadingBar->loadTexture(dic->getStringValue_json(image, "path") ? getResourcePath(image, "path", type) : "", type);

    bool scale9Enable = dic->getBooleanValue_json(options, "scale9Enable");
    loadingBar->setScale9Enabled(scale9Enable);
    // A missing width or height counts as 1 here, while the binary form starts from 0. The
    // rectangle is handed to the bar only when nine-slicing is on.
    cc::Rect capInsets(dic->getFloatValue_json(options, "capInsetsX"), dic->getFloatValue_json(options, "capInsetsY"),
                       dic->getFloatValue_json(options, "capInsetsWidth", 1.0f),
                       dic->getFloatValue_json(options, "capInsetsHeight", 1.0f));
    if (scale9Enable)
        loadingBar->setCapInsets(capInsets);

    // Always, so a bar of an "adaptScreen" object without a size ends at
    // (0, 0) rather than the window size.
    loadingBar->setContentSize(
        cc::Size(dic->getFloatValue_json(options, "width"), dic->getFloatValue_json(options, "height")));
    loadingBar->setDirection(LoadingBar::Direction(dic->getIntValue_json(options, "direction")));
    // A dictionary without "percent" gives a full bar (100), whereas the XML conversion falls back
    // to 80.
    loadingBar->setPercent(float(dic->getIntValue_json(options, "percent", 100)));

    setColorPropsFromJsonDictionary(widget, options);
}

void LoadingBarReader::setPropsFromBinary(Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode)
{
    WidgetReader::setPropsFromBinary(widget, compactLoader, compactNode);
    auto* loadingBar = dynamic_cast<LoadingBar*>(widget);
    if (!loadingBar || !compactNode)
        return;

    // Pairs with applyBasicProperties at the end. The basic keys are handled between the two
    // calls, so both must stay outside the loop.
    saveBasicProperties(widget);
    // Starts from the whole part of the bar's present percentage, so a node without a "percent"
    // key does not fall back to a fixed default.
    int percent = int(loadingBar->getPercent());
    // The four inset parts arrive as separate children and are collected here until they can be
    // set as one rectangle.
    float capsx = 0.0f, capsy = 0.0f, capsWidth = 0.0f, capsHeight = 0.0f;

    stExpCompactNode* children = compactNode->getChildren(compactLoader);
    int count = children ? compactNode->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        stExpCompactNode* child = &children[i];
        // The shared steps get first choice of a child, and the colour step is tried only if the
        // basic one declines it. A child that either accepts never reaches the bar's own keys
        // below.
        if (setBasicPropFromBinary(widget, compactLoader, child) || setColorPropFromBinary(widget, compactLoader, child))
            continue;
        const char* key = child->getName(compactLoader);
        const char* value = child->getValue(compactLoader);
        if (std::strcmp(key, "scale9Enable") == 0) {
            loadingBar->setScale9Enabled(textToBool(value));
        } else if (std::strcmp(key, "textureData") == 0) {
            // Path first, resource type third; a node with fewer items names
            // no image.
            stExpCompactNode* items = child->getChildren(compactLoader);
            // The count must be checked before items[2] is read. Skipping the child keeps whatever
            // texture the bar already has.
            if (!items || child->getChildCount() < 3)
                continue;
            auto type = Widget::TextureResType(textToInt(items[2].getValue(compactLoader)));
            loadingBar->loadTexture(getResourcePath(compactLoader, child, type), type);
        } else if (std::strcmp(key, "capInsetsX") == 0) {
            capsx = textToFloat(value);
        } else if (std::strcmp(key, "capInsetsY") == 0) {
            capsy = textToFloat(value);
        } else if (std::strcmp(key, "capInsetsWidth") == 0) {
            capsWidth = textToFloat(value);
        } else if (std::strcmp(key, "capInsetsHeight") == 0) {
            capsHeight = textToFloat(value);
        } else if (std::strcmp(key, "direction") == 0) {
            loadingBar->setDirection(LoadingBar::Direction(textToInt(value)));
        } else if (std::strcmp(key, "percent") == 0) {
            percent = textToInt(value);
        }
    }

    // Decided after the loop because "scale9Enable" may follow the insets. Without that key, the
    // bar's existing nine-slice state decides.
    if (loadingBar->isScale9Enabled())
        loadingBar->setCapInsets(cc::Rect(capsx, capsy, capsWidth, capsHeight));
    loadingBar->setPercent(float(percent));

    applyBasicProperties(widget);
}

// Nested objects are built first, then the options table that refers to them by offset.
flatbuffers::Offset<flatbuffers::Table> LoadingBarReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto common = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    int32_t direction = 0;
    // Stays in force when the element has no "ProgressInfo" attribute.
    int32_t percent = 80;
    std::string path;
    std::string plistFile;
    int resourceType = 0;

    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        // Any text other than "Left_To_Right" gives 1, while a missing attribute keeps the initial
        // 0.
        if (std::strcmp(name, "ProgressType") == 0)
            direction = std::strcmp(attribute->Value(), "Left_To_Right") == 0 ? 0 : 1;
        else if (std::strcmp(name, "ProgressInfo") == 0)
            percent = parseIntText(attribute->Value());
    }

    // Children with other names are passed over. If there are several "ImageFileData" elements,
    // later attributes replace earlier ones, and those not repeated carry over.
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "ImageFileData") != 0)
            continue;
        for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            const char* key = attribute->Name();
            if (std::strcmp(key, "Path") == 0)
                path = attribute->Value();
            else if (std::strcmp(key, "Type") == 0)
                resourceType = getResourceType(attribute->Value());
            else if (std::strcmp(key, "Plist") == 0)
                plistFile = attribute->Value();
        }
        // Waits until all attributes of the child are read, since "Plist" may come after "Type".
        // Only sprite-frame images (type 1) register their sheet with the serializer.
        if (resourceType == 1)
            XmlToFlatBuffersSerializer::getInstance()->addSpriteSheet(*builder, plistFile);
    }

    // Must come before the options builder, whose constructor opens the table; FlatBuffers does
    // not allow another table to be built inside it.
    auto textureData = buildResourceEntry(*builder, path, plistFile, resourceType);
    fb::LoadingBarReaderOptionsBuilder options(*builder);
    options.add_direction(direction);
    options.add_percent(percent);
    options.add_textureData(textureData);
    // The widget reader returns an untyped table offset, so the raw position is wrapped again in
    // the type this field expects.
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

// Never nine-sliced from this form. An absent entry names no image.
void LoadingBarReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* loadingBar = dynamic_cast<LoadingBar*>(node);
    auto* options = reinterpret_cast<const fb::LoadingBarReaderOptions*>(nodeOptions);
    if (!loadingBar || !options)
        return;

    // Both the entry and its path may be null. A missing entry loads an empty name with type 0.
    const fb::ResourceEntry* image = options->textureData();
    loadingBar->loadTexture(image && image->path() ? image->path()->str() : std::string(),
                            Widget::TextureResType(image ? image->resourceType() : 0));
    loadingBar->setDirection(LoadingBar::Direction(options->direction()));
    loadingBar->setPercent(float(options->percent()));

    // The common options are a nested table of their own, so they go to the shared widget reader
    // rather than being read from this one.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        loadingBar, reinterpret_cast<const flatbuffers::Table*>(options->commonOptions()));
}

cc::Node* LoadingBarReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    LoadingBar* loadingBar = LoadingBar::create();
    // This is a virtual call, so a derived reader that overrides the setter has its version used.
    // A null table leaves the new bar as created.
    if (loadingBar)
        setPropsWithFlatBuffers(loadingBar, nodeOptions);
    return loadingBar;
}

bool LoadingBarReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                    const flatbuffers::Table* nodeOptions)
{
    // Checks the table as loading bar options, the type the setter casts to. A null table passes.
    return verifier.VerifyTable(reinterpret_cast<const fb::LoadingBarReaderOptions*>(nodeOptions));
}

} // namespace ccs
