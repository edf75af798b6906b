/*
 * Fills text widgets from a JSON dictionary, a compact binary tree or a FlatBuffers table, and
 * builds that table from the editor's XML. The three setters send alignment numbers through the
 * same two helpers, so a number outside the range changes nothing in any form. Font names differ
 * by path: the JSON and binary setters look for the file beside the UI file first, while the
 * FlatBuffers setter uses names and paths as stored. That setter also decides, after the common
 * properties, whether the text has a fixed size or follows its content.
 */
#include "studio/reader/TextReader.h"

#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/TextWidgetOptions_generated.h"
#include "studio/reader/TextWidgetReaders.h"
#include "studio/reader/WidgetReaderRegistry.h"

#include "ui/UIText.h"

#include <tinyxml2.h>

#include <cfloat>
#include <cmath>
#include <cstring>

using cc::ui::Text;
using cc::ui::Widget;

namespace ccs {

namespace {

// The local is left unset when the number is refused, so it may be read only after the helper
// returns true. A value of 1 sets an alignment; a value of 3 leaves the text as it was.
void setTextHorizontal(Text* text, int value)
{
    cc::TextHAlignment alignment;
    if (textwidget::horizontalAlignment(value, alignment))
        text->setTextHorizontalAlignment(alignment);
}

// This works as the horizontal helper does, with its own enum: 0 to 2 are applied and other
// numbers are dropped.
void setTextVertical(Text* text, int value)
{
    cc::TextVAlignment alignment;
    if (textwidget::verticalAlignment(value, alignment))
        text->setTextVerticalAlignment(alignment);
}

} // namespace

TextReader::TextReader() = default;
TextReader::~TextReader() = default;

TextReader* TextReader::getInstance()
{
    // Overlapping first calls still make one reader, because the language guards this
    // initialisation.
    static TextReader* instance = new TextReader();
    return instance;
}

cc::Ref* TextReader::createInstance()
{
    return getInstance();
}

void TextReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    // This runs ahead of the cast, so a widget that is not a text still gets its common
    // properties.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* text = dynamic_cast<Text*>(widget);
    if (!text)
        return;
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    text->setTouchScaleChangeEnabled(dic->getBooleanValue_json(options, "touchScaleEnable"));
    text->setString(dic->getStringValue_json(options, "text", "Text Label"));
    text->setFontSize(dic->getIntValue_json(options, "fontSize", 20));
    // A missing name comes through as an empty string, which the helper returns unchanged without
    // looking for a file.
    text->setFontName(textwidget::fontBesideUiFile(dic->getStringValue_json(options, "fontName", "")));

    // The area is set only when both sides are given; one side alone leaves the current area in
    // place.
    if (dic->checkObjectExist_json(options, "areaWidth") && dic->checkObjectExist_json(options, "areaHeight"))
        text->setTextAreaSize(cc::Size(dic->getFloatValue_json(options, "areaWidth"),
                                       dic->getFloatValue_json(options, "areaHeight")));
    // Numbers outside the three alignments keep the current one.
    if (dic->checkObjectExist_json(options, "hAlignment"))
        setTextHorizontal(text, dic->getIntValue_json(options, "hAlignment"));
    if (dic->checkObjectExist_json(options, "vAlignment"))
        setTextVertical(text, dic->getIntValue_json(options, "vAlignment"));

    // Colour is applied only to a widget that passed the cast, after its own properties.
    setColorPropsFromJsonDictionary(widget, options);
}

void TextReader::setPropsFromBinary(Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode)
{
    // Both tests come before saveBasicProperties, so an early return leaves no save without its
    // matching apply.
    auto* text = dynamic_cast<Text*>(widget);
    if (!text || !compactNode)
        return;

    saveBasicProperties(widget);

    stExpCompactNode* children = compactNode->getChildren(compactLoader);
    // A missing child array gives a count of 0, and the method goes straight to
    // applyBasicProperties.
    const int count = children ? compactNode->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        stExpCompactNode* child = &children[i];
        // The order of the two calls matters for a child both could take: the basic handler gets
        // it and the colour handler is not asked.
        if (setBasicPropFromBinary(widget, compactLoader, child) || setColorPropFromBinary(widget, compactLoader, child))
            continue;
        const char* key = child->getName(compactLoader);
        const char* value = child->getValue(compactLoader);
        if (std::strcmp(key, "touchScaleEnable") == 0) {
            text->setTouchScaleChangeEnabled(textToBool(value));
        } else if (std::strcmp(key, "text") == 0) {
            text->setString(value);
        } else if (std::strcmp(key, "fontSize") == 0) {
            text->setFontSize(textToInt(value));
        } else if (std::strcmp(key, "fontName") == 0) {
            text->setFontName(textwidget::fontBesideUiFile(value));
        } else if (std::strcmp(key, "areaWidth") == 0) {
            // The two sides are separate children, so each changes its own half and reads the
            // other back. With an area of 0 x 0, a height of 30 gives 0 x 30, and a later width of
            // 200 gives 200 x 30.
            text->setTextAreaSize(cc::Size(textToFloat(value), text->getTextAreaSize().height));
        } else if (std::strcmp(key, "areaHeight") == 0) {
            text->setTextAreaSize(cc::Size(text->getTextAreaSize().width, textToFloat(value)));
        } else if (std::strcmp(key, "hAlignment") == 0) {
            setTextHorizontal(text, textToInt(value));
        } else if (std::strcmp(key, "vAlignment") == 0) {
            setTextVertical(text, textToInt(value));
        }
    }

    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // The common table must be complete before the options builder below exists, as FlatBuffers
    // builds one table at a time.
    auto common = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // These defaults hold for attributes that are absent. An area of 0 x 0 means that no area is
    // given, and the setter then leaves the text's area alone.
    std::string text = "Text Label";
    std::string fontName;
    int32_t fontSize = 20;
    int32_t areaWidth = 0;
    int32_t areaHeight = 0;
    int32_t hAlignment = 0;
    int32_t vAlignment = 0;
    bool touchScaleEnabled = false;
    bool isCustomSize = false;
    textwidget::XmlResource font;

    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (std::strcmp(name, "TouchScaleChangeAble") == 0) {
            touchScaleEnabled = xmltext::isTrue(value);
        } else if (std::strcmp(name, "LabelText") == 0) {
            text = value;
        } else if (std::strcmp(name, "FontSize") == 0) {
            fontSize = parseIntText(value);
        } else if (std::strcmp(name, "FontName") == 0) {
            fontName = value;
        } else if (std::strcmp(name, "AreaWidth") == 0) {
            // The editor may write a fraction: only the integer part counts.
            areaWidth = saturateToInt(parseFloatText(value));
        } else if (std::strcmp(name, "AreaHeight") == 0) {
            areaHeight = saturateToInt(parseFloatText(value));
        } else if (std::strcmp(name, "HorizontalAlignmentType") == 0) {
            // The names become the numbers the setters expect, so "HT_Center" is stored as 1. An
            // unknown name keeps the default 0, the same as "HT_Left".
            if (std::strcmp(value, "HT_Left") == 0)
                hAlignment = 0;
            else if (std::strcmp(value, "HT_Center") == 0)
                hAlignment = 1;
            else if (std::strcmp(value, "HT_Right") == 0)
                hAlignment = 2;
        } else if (std::strcmp(name, "VerticalAlignmentType") == 0) {
            // The vertical names follow the same pattern from top to bottom, with "VT_Bottom"
            // stored as 2.
            if (std::strcmp(value, "VT_Top") == 0)
                vAlignment = 0;
            else if (std::strcmp(value, "VT_Center") == 0)
                vAlignment = 1;
            else if (std::strcmp(value, "VT_Bottom") == 0)
                vAlignment = 2;
        } else if (std::strcmp(name, "IsCustomSize") == 0) {
            isCustomSize = xmltext::isTrue(value);
        }
    }

    // A font file is a plain file whatever its "Type" says, and no sheet.
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "FontResource") == 0)
            textwidget::readXmlResource(child, font, false);
    }

    // Strings and the font entry are written first and only referred to by offset below. Without a
    // FontResource element the entry has an empty path, and the setter keeps the font name.
    auto fontResource = buildResourceEntry(*builder, font.path, font.plist, 0);
    auto fontNameString = builder->CreateString(fontName);
    auto textString = builder->CreateString(text);

    fb::TextReaderOptionsBuilder options(*builder);
    options.add_vAlignment(vAlignment);
    options.add_hAlignment(hAlignment);
    options.add_areaHeight(areaHeight);
    options.add_areaWidth(areaWidth);
    options.add_text(textString);
    options.add_fontSize(fontSize);
    options.add_fontName(fontNameString);
    options.add_fontResource(fontResource);
    // Only the offset's type changes here; the number still points to the table made at the top of
    // the method.
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    options.add_isCustomSize(isCustomSize);
    options.add_touchScaleEnable(touchScaleEnabled);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

// Absent strings read as empty; without a common size a custom-sized text
// keeps its current size.
void TextReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* text = dynamic_cast<Text*>(node);
    auto* options = reinterpret_cast<const fb::TextReaderOptions*>(nodeOptions);
    if (!text || !options)
        return;

    text->setTouchScaleChangeEnabled(options->touchScaleEnable());
    text->setString(textwidget::tableString(options->text()));
    text->setFontSize(options->fontSize());
    text->setFontName(textwidget::tableString(options->fontName()));

    // One side other than 0 is enough to set the area: 200 x 0 is applied as it stands, while 0 x
    // 0 is skipped.
    const float areaWidth = float(options->areaWidth());
    const float areaHeight = float(options->areaHeight());
    if (std::fabs(areaWidth) > FLT_EPSILON || std::fabs(areaHeight) > FLT_EPSILON)
        text->setTextAreaSize(cc::Size(areaWidth, areaHeight));
    setTextHorizontal(text, options->hAlignment());
    setTextVertical(text, options->vAlignment());

    // A font file given as a resource replaces the font name.
    const fb::ResourceEntry* font = options->fontResource();
    // Coming after the earlier setFontName call is what lets the file win. The path is not looked
    // up beside a UI file here.
    if (font && font->path() && font->path()->size() > 0)
        text->setFontName(font->path()->str());

    const fb::CommonOptions* common = options->commonOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(text, reinterpret_cast<const flatbuffers::Table*>(common));

    text->setUnifySizeEnabled(false);
    // The flag is inverted: a custom size of true turns content sizing off, so the stored size can
    // be set below. With false the text takes its size from its content and the stored size is not
    // set here.
    text->ignoreContentAdaptWithSize(!options->isCustomSize());
    if (!text->isIgnoreContentAdaptWithSize() && common && common->size())
        text->setContentSize(cc::Size(common->size()->x(), common->size()->y()));
}

// Null options leave the new text with the properties create() gave it.
cc::Node* TextReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    Text* text = Text::create();
    if (text)
        setPropsWithFlatBuffers(text, nodeOptions);
    return text;
}

// The check follows the layout of this reader's own options, so a table made for another reader
// has to go to that reader's check.
bool TextReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions)
{
    return verifier.VerifyTable(reinterpret_cast<const fb::TextReaderOptions*>(nodeOptions));
}

} // namespace ccs
