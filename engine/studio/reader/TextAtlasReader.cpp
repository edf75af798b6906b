/*
 * Configures number-style labels drawn from a character image, from JSON, compact binary or
 * FlatBuffers data, and writes the FlatBuffers table from XML. Each path gathers the text, image
 * path, cell size and first character, then passes them to TextAtlas in a single setProperty call,
 * made just when the image is of type 0. The general widget properties are handled by WidgetReader
 * whether or not that call is made. Defaults for missing values differ between the sources.
 */
#include "studio/reader/TextAtlasReader.h"

#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/GUIReader.h"
#include "studio/TextWidgetOptions_generated.h"
#include "studio/reader/TextWidgetReaders.h"

#include "ui/TextAtlas.h"

#include <tinyxml2.h>

#include <cstring>

using cc::ui::TextAtlas;
using cc::ui::Widget;

namespace ccs {

TextAtlasReader::TextAtlasReader() = default;
TextAtlasReader::~TextAtlasReader() = default;

TextAtlasReader* TextAtlasReader::getInstance()
{
    static TextAtlasReader* instance = new TextAtlasReader();
    return instance;
}

cc::Ref* TextAtlasReader::createInstance()
{
    return getInstance();
}

// Only a char map given as a plain file (type 0) sets the atlas up.
void TextAtlasReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* atlas = dynamic_cast<TextAtlas*>(widget);
    if (!atlas)
        return;
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    const rapidjson::Value& charMap = dic->getSubDictionary_json(options, "charMapFileData");
    if (dic->getIntValue_json(charMap, "resourceType") == 0) {
        // No "path" names no file (rather than the UI file's folder).
        const char* path = dic->getStringValue_json(charMap, "path");
        // The stored path is relative to the UI file's folder, which is put in front: "ui/" and
        // "digits.png" give "ui/digits.png". The FlatBuffers form adds no such prefix.
        const std::string file = path ? GUIReader::getInstance()->getFilePath() + path : std::string();
        // Missing keys give a sample text and cells of 24 by 32. The binary form starts from an
        // empty text and 0 by 0 instead.
        atlas->setProperty(dic->getStringValue_json(options, "stringValue", "12345678"), file,
                           dic->getIntValue_json(options, "itemWidth", 24),
                           dic->getIntValue_json(options, "itemHeight", 32),
                           dic->getStringValue_json(options, "startCharMap", ""));
    }

    // Outside the type check, so colour properties are applied even when the atlas is not set up.
    setColorPropsFromJsonDictionary(widget, options);
}

void TextAtlasReader::setPropsFromBinary(Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode)
{
    auto* atlas = dynamic_cast<TextAtlas*>(widget);
    if (!atlas || !compactNode)
        return;

    // Paired with applyBasicProperties at the end; the children read in between must not leave the
    // method early.
    saveBasicProperties(widget);

    // setProperty needs all five values at once while the children come in any order, so they are
    // collected here and handed over after the loop. A key that is missing keeps the starting
    // value.
    std::string stringValue;
    std::string charMapFile;
    std::string startCharMap;
    float itemWidth = 0.0f;
    float itemHeight = 0.0f;
    // Without a char-map node there is no resource type to decide on: the
    // atlas is then left alone.
    bool haveCharMap = false;
    int resourceType = 0;

    stExpCompactNode* children = compactNode->getChildren(compactLoader);
    const int count = children ? compactNode->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        stExpCompactNode* child = &children[i];
        // Children that belong to the general widget or colour properties are consumed here and
        // never compared with the atlas keys.
        if (setBasicPropFromBinary(widget, compactLoader, child) || setColorPropFromBinary(widget, compactLoader, child))
            continue;
        const char* key = child->getName(compactLoader);
        const char* value = child->getValue(compactLoader);
        if (std::strcmp(key, "stringValue") == 0) {
            stringValue = value;
        } else if (std::strcmp(key, "charMapFileData") == 0) {
            // Path first, resource type third; a node with fewer items names
            // no char map.
            stExpCompactNode* items = child->getChildren(compactLoader);
            // Skips this child without touching the flag, so a complete char map read earlier
            // still counts.
            if (!items || child->getChildCount() < 3)
                continue;
            // Kept beyond this branch, because the decision to set up the atlas is made after the
            // loop. If the key is repeated, the last complete node supplies both type and path.
            resourceType = textToInt(items[2].getValue(compactLoader));
            charMapFile = getResourcePath(compactLoader, child, Widget::TextureResType(resourceType));
            haveCharMap = true;
        } else if (std::strcmp(key, "itemWidth") == 0) {
            itemWidth = textToFloat(value);
        } else if (std::strcmp(key, "itemHeight") == 0) {
            itemHeight = textToFloat(value);
        } else if (std::strcmp(key, "startCharMap") == 0) {
            startCharMap = value;
        }
    }

    // The cell sizes are read as floats in this form and lose their fraction here: 24.7 becomes
    // 24.
    if (haveCharMap && resourceType == 0)
        atlas->setProperty(stringValue, charMapFile, saturateToInt(itemWidth), saturateToInt(itemHeight),
                           startCharMap);

    // Reached with or without a char map, so the basic widget properties are applied either way.
    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextAtlasReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // Built first, since a finished table is needed to refer to and none may be started inside
    // another.
    auto common = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // These stand when an attribute is absent: the ten digits as text and a cell size of 0 by 0,
    // unlike the JSON defaults.
    std::string stringValue = "0123456789";
    std::string startCharMap;
    int32_t itemWidth = 0;
    int32_t itemHeight = 0;
    textwidget::XmlResource charMap;

    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (std::strcmp(name, "LabelText") == 0)
            stringValue = value;
        else if (std::strcmp(name, "CharWidth") == 0)
            itemWidth = parseIntText(value);
        else if (std::strcmp(name, "CharHeight") == 0)
            itemHeight = parseIntText(value);
        else if (std::strcmp(name, "StartChar") == 0)
            startCharMap = value;
    }

    // The char map is a plain file whatever its "Type" says.
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "LabelAtlasFileImage_CNB") == 0)
            textwidget::readXmlResource(child, charMap, false);
    }

    // The fixed 0 is what the setter tests for, so a table written here always passes its type
    // check. The plist is stored along with the path all the same.
    auto charMapFileData = buildResourceEntry(*builder, charMap.path, charMap.plist, 0);
    // Strings are objects of their own in FlatBuffers and have to be created before the options
    // builder opens its table; inside it just their offsets are added.
    auto stringValueString = builder->CreateString(stringValue);
    auto startCharMapString = builder->CreateString(startCharMap);

    fb::TextAtlasReaderOptionsBuilder options(*builder);
    options.add_itemHeight(itemHeight);
    options.add_itemWidth(itemWidth);
    options.add_startCharMap(startCharMapString);
    options.add_stringValue(stringValueString);
    options.add_charMapFileData(charMapFileData);
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

// The path is used as stored. A table without its char-map entry leaves the
// atlas alone; absent strings read as empty.
void TextAtlasReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* atlas = dynamic_cast<TextAtlas*>(node);
    auto* options = reinterpret_cast<const fb::TextAtlasReaderOptions*>(nodeOptions);
    if (!atlas || !options)
        return;

    const fb::ResourceEntry* charMap = options->charMapFileData();
    // Any other type leaves the atlas as it is, while the common options below are still applied.
    if (charMap && charMap->resourceType() == 0)
        atlas->setProperty(textwidget::tableString(options->stringValue()), textwidget::tableString(charMap->path()),
                           options->itemWidth(), options->itemHeight(),
                           textwidget::tableString(options->startCharMap()));

    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        atlas, reinterpret_cast<const flatbuffers::Table*>(options->commonOptions()));
}

cc::Node* TextAtlasReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    TextAtlas* atlas = TextAtlas::create();
    // If create fails, null is returned and no options are read.
    if (atlas)
        setPropsWithFlatBuffers(atlas, nodeOptions);
    return atlas;
}

bool TextAtlasReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                   const flatbuffers::Table* nodeOptions)
{
    // Meant to run before the setter, which follows the table's offsets with no checks of its own.
    // The result covers the strings and nested tables the generated type knows of.
    return verifier.VerifyTable(reinterpret_cast<const fb::TextAtlasReaderOptions*>(nodeOptions));
}

} // namespace ccs
