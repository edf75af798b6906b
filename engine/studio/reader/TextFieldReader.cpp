/*
 * Fills text input fields from a JSON dictionary, a compact binary tree or a FlatBuffers table,
 * and builds that table from the editor's XML. The XML is first gathered into local variables
 * holding defaults, then written as one table, which setPropsWithFlatBuffers applies to a field.
 * The JSON and FlatBuffers setters apply the length limit and the password character only when
 * their flags are on, while the binary setter applies each child as it comes. Common properties
 * are left to WidgetReader, and on the FlatBuffers path the field's sizing is settled after them.
 */
#include "studio/reader/TextFieldReader.h"

#include "2d/text/Label.h"
#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/TextWidgetOptions_generated.h"
#include "studio/reader/TextWidgetReaders.h"
#include "studio/reader/WidgetReaderRegistry.h"

#include "ui/UITextField.h"

#include <tinyxml2.h>

#include <cstring>

using cc::ui::TextField;
using cc::ui::Widget;

namespace ccs {

TextFieldReader::TextFieldReader() = default;
TextFieldReader::~TextFieldReader() = default;

TextFieldReader* TextFieldReader::getInstance()
{
    // The initialisation runs once even when first calls overlap, so the registered maker and
    // direct callers share one reader.
    static TextFieldReader* instance = new TextFieldReader();
    return instance;
}

cc::Ref* TextFieldReader::createInstance()
{
    return getInstance();
}

void TextFieldReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    // A widget that is not a text field still receives these common properties; the cast below
    // ends the work only for the field's own.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* field = dynamic_cast<TextField*>(widget);
    if (!field)
        return;
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    // An absent placeholder keeps the field's current one, unlike the text, font size and font
    // name, which are set to defaults when their keys are missing.
    if (dic->checkObjectExist_json(options, "placeHolder"))
        field->setPlaceHolder(dic->getStringValue_json(options, "placeHolder", ""));
    // The editor's own default text, misspelt as it is.
    field->setString(dic->getStringValue_json(options, "text", "Text Tield"));
    field->setFontSize(dic->getIntValue_json(options, "fontSize", 20));
    field->setFontName(dic->getStringValue_json(options, "fontName", ""));

    // Both halves are needed here: a width without a height changes nothing. The binary form takes
    // either half alone.
    if (dic->checkObjectExist_json(options, "touchSizeWidth") && dic->checkObjectExist_json(options, "touchSizeHeight"))
        field->setTouchSize(cc::Size(dic->getFloatValue_json(options, "touchSizeWidth"),
                                     dic->getFloatValue_json(options, "touchSizeHeight")));

    // The limit is read only when the flag is on. With the flag on and no "maxLength" the limit is
    // 10; with the flag off a stored 5 is not passed on.
    const bool maxLengthEnable = dic->getBooleanValue_json(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnable);
    if (maxLengthEnable)
        field->setMaxLength(dic->getIntValue_json(options, "maxLength", 10));

    // The same rule holds for the password character, which falls back to "*" only when the mode
    // is on.
    const bool passwordEnable = dic->getBooleanValue_json(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnable);
    if (passwordEnable)
        field->setPasswordStyleText(dic->getStringValue_json(options, "passwordStyleText", "*"));

    setColorPropsFromJsonDictionary(widget, options);
}

void TextFieldReader::setPropsFromBinary(Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode)
{
    // A null widget fails the cast too, so nothing below has to test for it.
    auto* field = dynamic_cast<TextField*>(widget);
    if (!field || !compactNode)
        return;

    // Nothing between this call and applyBasicProperties leaves the method, so the pair stays
    // matched whatever children the node holds.
    saveBasicProperties(widget);

    stExpCompactNode* children = compactNode->getChildren(compactLoader);
    // Without a child array the count is forced to 0, so the array is not indexed.
    const int count = children ? compactNode->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        stExpCompactNode* child = &children[i];
        // Children the base class recognises stop here; the name comparisons below see only what
        // both handlers declined.
        if (setBasicPropFromBinary(widget, compactLoader, child) || setColorPropFromBinary(widget, compactLoader, child))
            continue;
        const char* key = child->getName(compactLoader);
        const char* value = child->getValue(compactLoader);
        if (std::strcmp(key, "placeHolder") == 0) {
            field->setPlaceHolder(value);
        } else if (std::strcmp(key, "text") == 0) {
            field->setString(value);
        } else if (std::strcmp(key, "fontSize") == 0) {
            field->setFontSize(textToInt(value));
        } else if (std::strcmp(key, "fontName") == 0) {
            field->setFontName(value);
        } else if (std::strcmp(key, "touchSizeWidth") == 0) {
            // Width and height arrive as separate children in either order, so each one keeps the
            // other half from the field. From 0 x 0, a width of 120 gives 120 x 0, and a height of
            // 40 then gives 120 x 40.
            field->setTouchSize(cc::Size(textToFloat(value), field->getTouchSize().height));
        } else if (std::strcmp(key, "touchSizeHeight") == 0) {
            field->setTouchSize(cc::Size(field->getTouchSize().width, textToFloat(value)));
        } else if (std::strcmp(key, "maxLengthEnable") == 0) {
            field->setMaxLengthEnabled(textToBool(value));
        } else if (std::strcmp(key, "maxLength") == 0) {
            // The limit is passed on whether or not the flag is set, since its child may come
            // before or after "maxLengthEnable".
            field->setMaxLength(textToInt(value));
        } else if (std::strcmp(key, "passwordEnable") == 0) {
            field->setPasswordEnabled(textToBool(value));
        } else if (std::strcmp(key, "passwordStyleText") == 0) {
            field->setPasswordStyleText(value);
        }
    }

    // Children with unknown names have been passed over by now without ending the loop.
    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextFieldReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // This call writes a table of its own to the builder, so it has to finish before the options
    // table is started; FlatBuffers does not allow nested building.
    auto common = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // These values stand for attributes the XML leaves out. An attribute that is present but empty
    // still replaces its default, so PlaceHolderText="" gives an empty placeholder.
    std::string placeHolder = "Text Field";
    std::string text;
    std::string fontName;
    int32_t fontSize = 20;
    int32_t maxLength = 10;
    std::string passwordStyleText = "*";
    bool maxLengthEnabled = false;
    bool passwordEnabled = false;
    bool isCustomSize = false;
    textwidget::XmlResource font;

    // Each known attribute goes to its own variable, so their order in the XML does not matter,
    // and unknown ones are ignored.
    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (std::strcmp(name, "PlaceHolderText") == 0)
            placeHolder = value;
        else if (std::strcmp(name, "LabelText") == 0)
            text = value;
        else if (std::strcmp(name, "FontSize") == 0)
            fontSize = parseIntText(value);
        else if (std::strcmp(name, "FontName") == 0)
            fontName = value;
        else if (std::strcmp(name, "MaxLengthEnable") == 0)
            maxLengthEnabled = xmltext::isTrue(value);
        else if (std::strcmp(name, "MaxLengthText") == 0)
            maxLength = parseIntText(value);
        else if (std::strcmp(name, "PasswordEnable") == 0)
            passwordEnabled = xmltext::isTrue(value);
        else if (std::strcmp(name, "PasswordStyleText") == 0)
            passwordStyleText = value;
        else if (std::strcmp(name, "IsCustomSize") == 0)
            isCustomSize = xmltext::isTrue(value);
    }

    // The font is a plain file whatever its "Type" says.
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "FontResource") == 0)
            textwidget::readXmlResource(child, font, false);
    }

    // The entry is written even when there is no FontResource element. Its path is then empty,
    // which the setter takes as no font file.
    auto fontResource = buildResourceEntry(*builder, font.path, font.plist, 0);
    auto fontNameString = builder->CreateString(fontName);
    auto textString = builder->CreateString(text);
    auto placeHolderString = builder->CreateString(placeHolder);
    auto passwordStyleString = builder->CreateString(passwordStyleText);

    // The text area is not carried: both fields hold 0 (left out).
    fb::TextFieldReaderOptionsBuilder options(*builder);
    options.add_areaHeight(0);
    options.add_areaWidth(0);
    // A field's slot in the table is fixed by the schema, not by the order of these calls. A
    // scalar equal to its schema default is normally not stored and reads back as that default.
    options.add_maxLength(maxLength);
    options.add_passwordStyleText(passwordStyleString);
    options.add_placeHolder(placeHolderString);
    options.add_text(textString);
    options.add_fontSize(fontSize);
    options.add_fontName(fontNameString);
    options.add_fontResource(fontResource);
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    options.add_isCustomSize(isCustomSize);
    options.add_maxLengthEnable(maxLengthEnabled);
    options.add_passwordEnable(passwordEnabled);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

// Absent strings read as empty; without a common size the field keeps its
// current size.
void TextFieldReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* field = dynamic_cast<TextField*>(node);
    auto* options = reinterpret_cast<const fb::TextFieldReaderOptions*>(nodeOptions);
    if (!field || !options)
        return;

    field->setPlaceHolder(textwidget::tableString(options->placeHolder()));
    field->setString(textwidget::tableString(options->text()));
    field->setFontSize(options->fontSize());
    field->setFontName(textwidget::tableString(options->fontName()));

    // As in the JSON form, the stored limit is applied only with its flag on; otherwise the field
    // keeps the limit it had.
    const bool maxLengthEnabled = options->maxLengthEnable();
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled)
        field->setMaxLength(options->maxLength());

    const bool passwordEnabled = options->passwordEnable();
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled)
        field->setPasswordStyleText(textwidget::tableString(options->passwordStyleText()).c_str());

    // A font file given as a resource replaces the font name.
    const fb::ResourceEntry* font = options->fontResource();
    // This must follow the setFontName call above: both set the same property, so the last one
    // wins. A missing or empty path keeps the name set there.
    if (font && font->path() && font->path()->size() > 0)
        field->setFontName(font->path()->str());

    const fb::CommonOptions* common = options->commonOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(field, reinterpret_cast<const flatbuffers::Table*>(common));

    // Sizing comes after the common properties, so the fixed size chosen here is the one that
    // stays.
    field->setUnifySizeEnabled(false);
    field->ignoreContentAdaptWithSize(false);
    // The mode is read back from the field, so the block runs only if it really takes a fixed
    // size.
    if (!field->isIgnoreContentAdaptWithSize()) {
        // In a fixed width, a long run without spaces has no place to wrap, so the label may break
        // inside it. A renderer of another type is skipped.
        if (auto* label = dynamic_cast<cc::Label*>(field->getVirtualRenderer()))
            label->setLineBreakWithoutSpace(true);
        if (common && common->size())
            field->setContentSize(cc::Size(common->size()->x(), common->size()->y()));
    }
}

// A failed create() is returned as null with no properties set, so callers have to expect null.
cc::Node* TextFieldReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    TextField* field = TextField::create();
    if (field)
        setPropsWithFlatBuffers(field, nodeOptions);
    return field;
}

// The generated check covers the table and the strings and sub-tables it refers to. It belongs
// before setPropsWithFlatBuffers, whose accessors do no bounds checks of their own.
bool TextFieldReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                   const flatbuffers::Table* nodeOptions)
{
    return verifier.VerifyTable(reinterpret_cast<const fb::TextFieldReaderOptions*>(nodeOptions));
}

} // namespace ccs
