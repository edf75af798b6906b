/*
 * Fills bitmap-font labels from a JSON dictionary, a compact binary tree or a FlatBuffers table,
 * and builds that table from the editor's XML. On the FlatBuffers path,
 * createOptionsWithFlatBuffers packs an XML element into a table, and createNodeWithFlatBuffers
 * later makes a label and hands such a table to setPropsWithFlatBuffers. Properties common to
 * widgets go through WidgetReader, while the code here adds the string and the font. A font whose
 * resource type is not 0 leaves the label's font as it was.
 */
#include "studio/reader/TextBMFontReader.h"

#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/GUIReader.h"
#include "studio/TextWidgetOptions_generated.h"
#include "studio/reader/TextWidgetReaders.h"

#include "ui/TextBMFont.h"

#include <tinyxml2.h>

#include <cstring>

using cc::ui::TextBMFont;
using cc::ui::Widget;

namespace ccs {

TextBMFontReader::TextBMFontReader() = default;
TextBMFontReader::~TextBMFontReader() = default;

TextBMFontReader* TextBMFontReader::getInstance()
{
    // C++ initialises a function-local static once even if two threads get here together, so both
    // receive the same reader.
    static TextBMFontReader* instance = new TextBMFontReader();
    return instance;
}

cc::Ref* TextBMFontReader::createInstance()
{
    return getInstance();
}

// Only a font given as a plain file (type 0) is set.
void TextBMFontReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    // The common properties come before the cast, so a widget of another type still gets them and
    // loses only the label's own.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* label = dynamic_cast<TextBMFont*>(widget);
    if (!label)
        return;
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    const rapidjson::Value& font = dic->getSubDictionary_json(options, "fileNameData");
    if (dic->getIntValue_json(font, "resourceType") == 0) {
        // No "path" names no font (rather than the UI file's folder).
        if (const char* path = dic->getStringValue_json(font, "path"))
            label->setFntFile(GUIReader::getInstance()->getFilePath() + path);
    }
    label->setString(dic->getStringValue_json(options, "text", "Text Label"));

    setColorPropsFromJsonDictionary(widget, options);
}

void TextBMFontReader::setPropsFromBinary(Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode)
{
    // The cast also gives null for a null widget, so one test covers both a missing and a mistyped
    // widget.
    auto* label = dynamic_cast<TextBMFont*>(widget);
    if (!label || !compactNode)
        return;

    // This pairs with applyBasicProperties after the loop. The early return stands before it, so
    // either both run or neither does.
    saveBasicProperties(widget);

    stExpCompactNode* children = compactNode->getChildren(compactLoader);
    // A null child array counts as 0 children: the loop is skipped, but applyBasicProperties still
    // runs.
    const int count = children ? compactNode->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        stExpCompactNode* child = &children[i];
        // The colour handler is asked only when the basic one declines, and a child taken by
        // either is not compared with the names below.
        if (setBasicPropFromBinary(widget, compactLoader, child) || setColorPropFromBinary(widget, compactLoader, child))
            continue;
        const char* key = child->getName(compactLoader);
        if (std::strcmp(key, "fileNameData") == 0) {
            // Path first, resource type third; a node with fewer items names
            // no font.
            stExpCompactNode* items = child->getChildren(compactLoader);
            if (!items || child->getChildCount() < 3)
                continue;
            const int type = textToInt(items[2].getValue(compactLoader));
            if (type == 0)
                label->setFntFile(getResourcePath(compactLoader, child, Widget::TextureResType::LOCAL));
        } else if (std::strcmp(key, "text") == 0) {
            label->setString(child->getValue(compactLoader));
        }
    }

    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextBMFontReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // FlatBuffers cannot build one table inside another, so the common table, the font entry and
    // the string must be finished before the options builder starts. Only their offsets are added
    // to it.
    auto common = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    std::string text = "Fnt Text Label";
    textwidget::XmlResource font;

    if (const char* labelText = objectData->Attribute("LabelText"))
        text = labelText;
    // The font is a plain file whatever its "Type" says.
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        // If the element occurs twice, the later one overwrites only the attributes it carries.
        if (std::strcmp(child->Name(), "LabelBMFontFile_CNB") == 0)
            textwidget::readXmlResource(child, font, false);
    }

    auto fileNameData = buildResourceEntry(*builder, font.path, font.plist, 0);
    auto textString = builder->CreateString(text);

    fb::TextBMFontReaderOptionsBuilder options(*builder);
    options.add_text(textString);
    options.add_fileNameData(fileNameData);
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

// The path is used as stored; an absent entry or string reads as empty.
void TextBMFontReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* label = dynamic_cast<TextBMFont*>(node);
    auto* options = reinterpret_cast<const fb::TextBMFontReaderOptions*>(nodeOptions);
    if (!label || !options)
        return;

    // A missing entry or another resource type skips just the font; the string below is set either
    // way.
    const fb::ResourceEntry* font = options->fileNameData();
    if (font && font->resourceType() == 0)
        label->setFntFile(textwidget::tableString(font->path()));
    label->setString(textwidget::tableString(options->text()));

    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        label, reinterpret_cast<const flatbuffers::Table*>(options->commonOptions()));
}

// With null options the setter returns at once, so the caller gets a label as create() made it.
cc::Node* TextBMFontReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    TextBMFont* label = TextBMFont::create();
    if (label)
        setPropsWithFlatBuffers(label, nodeOptions);
    return label;
}

bool TextBMFontReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                    const flatbuffers::Table* nodeOptions)
{
    // The cast picks which generated check runs. A null table passes, which fits the setter, as
    // that ignores null options.
    return verifier.VerifyTable(reinterpret_cast<const fb::TextBMFontReaderOptions*>(nodeOptions));
}

} // namespace ccs
