/*
 * Configures a Button from three saved forms, a JSON object, a compact binary node and a
 * FlatBuffers table, and also writes that table from an XML element. The common widget properties
 * are left to WidgetReader, through the base class for JSON and binary and through its shared
 * instance for FlatBuffers. The table made by createOptionsWithFlatBuffers has the layout that
 * verifyOptionsWithFlatBuffers checks and setPropsWithFlatBuffers reads. In each reading path the
 * cap insets and scale-9 size are set after the images and the common size, so that they have the
 * last word on the button's size.
 */
#include "studio/reader/ButtonReader.h"

#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/FlatBuffersSerialize.h"
#include "studio/reader/WidgetReaderRegistry.h"

#include "ui/Button.h"

#include <tinyxml2.h>

#include <cstring>

using cc::ui::Button;
using cc::ui::Widget;

namespace ccs {

namespace {

// Collects the attributes of one file element while the XML is walked. An element that is missing
// leaves empty strings and type 0, and an entry is written for it all the same.
struct ButtonXmlResource {
    std::string path;
    std::string plist;
    int type = 0;
};

// An absent string field of a FlatBuffers table reads as null, which neither std::string nor the
// setters can be given. The returned pointer leads into the buffer, so it is good only while the
// buffer lives.
const char* tableText(const flatbuffers::String* text)
{
    return text ? text->c_str() : "";
}

} // namespace

ButtonReader::ButtonReader() = default;
ButtonReader::~ButtonReader() = default;

// Built on the first call and kept from then on; the initialisation of a local static runs once
// even if several threads arrive together.
ButtonReader* ButtonReader::getInstance()
{
    static ButtonReader* instance = new ButtonReader();
    return instance;
}

// Although the name suggests a fresh object, this hands out the shared reader, so the caller must
// not delete it or expect separate state for each button.
cc::Ref* ButtonReader::createInstance()
{
    return getInstance();
}

// The common mapping of XML resource types.
int ButtonReader::getResourceType(const std::string& key)
{
    return resourceTypeFromXml(key);
}

// The base class reads the common properties first, and the colour properties come at the very
// end. A widget that is not a Button keeps what the base class set and gets nothing more.
void ButtonReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* button = dynamic_cast<Button*>(widget);
    if (!button)
        return;
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    // The same flag decides further down whether insets and size are looked at, so a file with
    // scale9Enable off can carry those keys without effect.
    bool scale9Enable = dic->getBooleanValue_json(options, "scale9Enable");
    button->setScale9Enabled(scale9Enable);

    // The position in this list selects the setter in the loop: 0 is normal, 1 pressed and 2
    // disabled. Reordering the keys would put images on the wrong states.
    static const char* const kImageKeys[] = {"normalData", "pressedData", "disabledData"};
    for (int i = 0; i < 3; ++i) {
        const rapidjson::Value& image = dic->getSubDictionary_json(options, kImageKeys[i]);
        auto type = Widget::TextureResType(dic->getIntValue_json(image, "resourceType"));
        // No "path" names no image (rather than the UI file's folder).
        std::string path = dic->getStringValue_json(image, "path") ? getResourcePath(image, "path", type) : "";
        if (i == 0)
            button->loadTextureNormal(path, type);
        else if (i == 1)
            button->loadTexturePressed(path, type);
        else
            button->loadTextureDisabled(path, type);
    }

    if (scale9Enable) {
        button->setCapInsets(cc::Rect(dic->getFloatValue_json(options, "capInsetsX"),
                                      dic->getFloatValue_json(options, "capInsetsY"),
                                      dic->getFloatValue_json(options, "capInsetsWidth"),
                                      dic->getFloatValue_json(options, "capInsetsHeight")));
        // Both keys are needed. With just scale9Width in the file, the button keeps the size it
        // had after the common properties and images.
        if (dic->checkObjectExist_json(options, "scale9Width") && dic->checkObjectExist_json(options, "scale9Height"))
            button->setContentSize(cc::Size(dic->getFloatValue_json(options, "scale9Width"),
                                            dic->getFloatValue_json(options, "scale9Height")));
    }

    // A title that is not text leaves the title alone, as a missing one does.
    if (const char* text = dic->getStringValue_json(options, "text"))
        button->setTitleText(text);

    // Missing channels count as 255, so a file without colour keys gives a white title. The casts
    // below keep the low eight bits, so a channel should lie in 0 to 255: 300 would come out as
    // 44.
    int r = dic->getIntValue_json(options, "textColorR", 255);
    int g = dic->getIntValue_json(options, "textColorG", 255);
    int b = dic->getIntValue_json(options, "textColorB", 255);
    button->setTitleColor(cc::Color3B(uint8_t(r), uint8_t(g), uint8_t(b)));
    button->setTitleFontSize(float(dic->getIntValue_json(options, "fontSize", 14)));
    button->setTitleFontName(dic->getStringValue_json(options, "fontName", ""));

    setColorPropsFromJsonDictionary(widget, options);
}

// Walks the node's children once, in whatever order the file has them. Switch, images, title and
// font go straight to the button; insets, size and colour arrive as separate children, so they are
// gathered in locals and applied together after the loop.
void ButtonReader::setPropsFromBinary(Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode)
{
    WidgetReader::setPropsFromBinary(widget, compactLoader, compactNode);
    auto* button = dynamic_cast<Button*>(widget);
    if (!button || !compactNode)
        return;

    // Paired with applyBasicProperties after the loop; the setBasicPropFromBinary calls in between
    // work on the common properties one child at a time. An early return between the two would
    // leave the pair open.
    saveBasicProperties(widget);
    float capsx = 0.0f, capsy = 0.0f, capsWidth = 0.0f, capsHeight = 0.0f;
    float scale9Width = 0.0f, scale9Height = 0.0f;
    int cri = 255, cgi = 255, cbi = 255;

    stExpCompactNode* children = compactNode->getChildren(compactLoader);
    // Without a child array the count is forced to 0, so the loop body never indexes a null
    // pointer.
    int count = children ? compactNode->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        stExpCompactNode* child = &children[i];
        // The base class is asked first, and a child it accepts is not compared with the names
        // below. The colour test runs only when the basic one declines.
        if (setBasicPropFromBinary(widget, compactLoader, child) || setColorPropFromBinary(widget, compactLoader, child))
            continue;
        const char* key = child->getName(compactLoader);
        const char* value = child->getValue(compactLoader);
        if (std::strcmp(key, "scale9Enable") == 0) {
            button->setScale9Enabled(textToBool(value));
        } else if (std::strcmp(key, "normalData") == 0 || std::strcmp(key, "pressedData") == 0 ||
                   std::strcmp(key, "disabledData") == 0) {
            // Path first, resource type third; a node with fewer items names
            // no image.
            stExpCompactNode* items = child->getChildren(compactLoader);
            // This check has to stay ahead of items[2], which needs at least three entries.
            if (!items || child->getChildCount() < 3)
                continue;
            auto type = Widget::TextureResType(textToInt(items[2].getValue(compactLoader)));
            std::string path = getResourcePath(compactLoader, child, type);
            // One letter is enough here, since the branch admits just normalData, pressedData and
            // disabledData, which start with n, p and d.
            if (key[0] == 'n')
                button->loadTextureNormal(path, type);
            else if (key[0] == 'p')
                button->loadTexturePressed(path, type);
            else
                button->loadTextureDisabled(path, type);
        } else if (std::strcmp(key, "text") == 0) {
            button->setTitleText(value);
        } else if (std::strcmp(key, "capInsetsX") == 0) {
            capsx = textToFloat(value);
        } else if (std::strcmp(key, "capInsetsY") == 0) {
            capsy = textToFloat(value);
        } else if (std::strcmp(key, "capInsetsWidth") == 0) {
            capsWidth = textToFloat(value);
        } else if (std::strcmp(key, "capInsetsHeight") == 0) {
            capsHeight = textToFloat(value);
        } else if (std::strcmp(key, "scale9Width") == 0) {
            scale9Width = textToFloat(value);
        } else if (std::strcmp(key, "scale9Height") == 0) {
            scale9Height = textToFloat(value);
        } else if (std::strcmp(key, "textColorR") == 0) {
            cri = textToInt(value);
        } else if (std::strcmp(key, "textColorG") == 0) {
            cgi = textToInt(value);
        } else if (std::strcmp(key, "textColorB") == 0) {
            cbi = textToInt(value);
        } else if (std::strcmp(key, "fontSize") == 0) {
            button->setTitleFontSize(textToFloat(value));
        } else if (std::strcmp(key, "fontName") == 0) {
            button->setTitleFontName(value);
        }
    }

    // Comes before the scale-9 block on purpose: a size among the common properties could
    // otherwise replace the scale-9 size set there.
    applyBasicProperties(widget);

    // The button itself is asked, since the loop passed the switch straight to it and kept no
    // copy. Values missing from the node are 0 here, whereas the JSON path leaves the size alone
    // unless both keys exist.
    if (button->isScale9Enabled()) {
        button->setCapInsets(cc::Rect(capsx, capsy, capsWidth, capsHeight));
        button->setContentSize(cc::Size(scale9Width, scale9Height));
    }
    button->setTitleColor(cc::Color3B(uint8_t(cri), uint8_t(cgi), uint8_t(cbi)));
}

// Works in three stages: attributes, then child elements, then writing. FlatBuffers cannot build
// one object inside another, so the common table, resource entries and strings must all be
// finished before the options table is opened.
flatbuffers::Offset<flatbuffers::Table> ButtonReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto common = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    bool scale9Enabled = false;
    float capInsetsX = 0, capInsetsY = 0, capInsetsWidth = 0, capInsetsHeight = 0;
    float scale9Width = 0, scale9Height = 0;
    std::string text;
    std::string fontName;
    int32_t fontSize = 14;
    uint8_t red = 255, green = 255, blue = 255;
    bool displayState = true;
    ButtonXmlResource normal, pressed, disabled, font;

    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (std::strcmp(name, "Scale9Enable") == 0) {
            // A false value changes nothing, because the flag starts out false. DisplayState below
            // starts out true and is therefore assigned either way.
            if (xmltext::isTrue(value))
                scale9Enabled = true;
        } else if (std::strcmp(name, "Scale9OriginX") == 0) {
            capInsetsX = parseFloatText(value);
        } else if (std::strcmp(name, "Scale9OriginY") == 0) {
            capInsetsY = parseFloatText(value);
        } else if (std::strcmp(name, "Scale9Width") == 0) {
            // Despite their names, the attributes Scale9Width and Scale9Height hold the width and
            // height of the cap insets. The size of the button comes from the X and Y of the Size
            // child element.
            capInsetsWidth = parseFloatText(value);
        } else if (std::strcmp(name, "Scale9Height") == 0) {
            capInsetsHeight = parseFloatText(value);
        } else if (std::strcmp(name, "ButtonText") == 0) {
            text = value;
        } else if (std::strcmp(name, "FontSize") == 0) {
            fontSize = parseIntText(value);
        } else if (std::strcmp(name, "FontName") == 0) {
            fontName = value;
        } else if (std::strcmp(name, "DisplayState") == 0) {
            displayState = xmltext::isTrue(value);
        }
    }

    // Must follow the attribute loop, because the Size branch depends on the final value of
    // scale9Enabled.
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (std::strcmp(name, "Size") == 0) {
            // Without scale-9 the written size stays 0 by 0, which does no harm because
            // setPropsWithFlatBuffers reads it only when the flag is on.
            if (!scale9Enabled)
                continue;
            for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
                 attribute = attribute->Next()) {
                if (std::strcmp(attribute->Name(), "X") == 0)
                    scale9Width = parseFloatText(attribute->Value());
                else if (std::strcmp(attribute->Name(), "Y") == 0)
                    scale9Height = parseFloatText(attribute->Value());
            }
        } else if (std::strcmp(name, "TextColor") == 0) {
            for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
                 attribute = attribute->Next()) {
                const char* channel = attribute->Name();
                if (std::strcmp(channel, "R") == 0)
                    red = uint8_t(parseIntText(attribute->Value()));
                else if (std::strcmp(channel, "G") == 0)
                    green = uint8_t(parseIntText(attribute->Value()));
                else if (std::strcmp(channel, "B") == 0)
                    blue = uint8_t(parseIntText(attribute->Value()));
            }
        } else {
            // Points at the record the element fills, so that the four kinds of file element share
            // one attribute loop. It stays null for unknown elements, which are skipped.
            ButtonXmlResource* resource = nullptr;
            if (std::strcmp(name, "NormalFileData") == 0)
                resource = &normal;
            else if (std::strcmp(name, "PressedFileData") == 0)
                resource = &pressed;
            else if (std::strcmp(name, "DisabledFileData") == 0)
                resource = &disabled;
            else if (std::strcmp(name, "FontResource") == 0)
                resource = &font;
            if (!resource)
                continue;
            // Path, Type and Plist may come in any order, so the sprite sheet test has to wait
            // until this loop is done.
            for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
                 attribute = attribute->Next()) {
                const char* key = attribute->Name();
                if (std::strcmp(key, "Path") == 0)
                    resource->path = attribute->Value();
                else if (std::strcmp(key, "Type") == 0)
                    resource->type = getResourceType(attribute->Value());
                else if (std::strcmp(key, "Plist") == 0)
                    resource->plist = attribute->Value();
            }
            // A font file is never a sprite sheet.
            if (resource != &font && resource->type == 1)
                XmlToFlatBuffersSerializer::getInstance()->addSpriteSheet(*builder, resource->plist);
        }
    }

    // Entries are written even for elements the XML lacks, with empty texts and type 0. A reader
    // of the table must therefore test the path and not just whether the entry exists.
    auto normalData = buildResourceEntry(*builder, normal.path, normal.plist, normal.type);
    auto pressedData = buildResourceEntry(*builder, pressed.path, pressed.plist, pressed.type);
    auto disabledData = buildResourceEntry(*builder, disabled.path, disabled.plist, disabled.type);
    auto fontResource = buildResourceEntry(*builder, font.path, font.plist, font.type);
    auto textString = builder->CreateString(text);
    auto fontNameString = builder->CreateString(fontName);

    fb::FloatPair scale9Size(scale9Width, scale9Height);
    fb::CapInsets capInsets(capInsetsX, capInsetsY, capInsetsWidth, capInsetsHeight);
    // Red is the second argument, after a fixed 255. Passing the channels from the first place on
    // would shift the colours.
    fb::ColorQuad textColor(255, red, green, blue);
    fb::ButtonReaderOptionsBuilder options(*builder);
    // Readers find fields by their id in the table, so the order of these calls does not affect
    // what they see. Structs are copied in from their address and need no offset of their own.
    options.add_scale9Size(&scale9Size);
    options.add_capInsets(&capInsets);
    options.add_textColor(&textColor);
    options.add_fontSize(fontSize);
    options.add_fontName(fontNameString);
    options.add_text(textString);
    options.add_fontResource(fontResource);
    options.add_disabledData(disabledData);
    options.add_pressedData(pressedData);
    options.add_normalData(normalData);
    // Only the type of the offset changes; the number still points at the table WidgetReader wrote
    // into this same builder.
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    options.add_displayState(displayState);
    options.add_scale9Enable(scale9Enabled);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

// Absent resource entries and strings read as empty; an absent struct
// leaves its property alone.
void ButtonReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    // The second cast checks nothing at run time, so nodeOptions must really be laid out as
    // ButtonReaderOptions. With null options, or a node that is no Button, nothing is changed.
    auto* button = dynamic_cast<Button*>(node);
    auto* options = reinterpret_cast<const fb::ButtonReaderOptions*>(nodeOptions);
    if (!button || !options)
        return;

    bool scale9Enabled = options->scale9Enable();
    button->setScale9Enabled(scale9Enabled);

    const fb::ResourceEntry* images[] = {options->normalData(), options->pressedData(), options->disabledData()};
    // An absent entry is still loaded, as an empty path of type 0, so each of the three states is
    // set on every call.
    for (int i = 0; i < 3; ++i) {
        std::string path = images[i] ? tableText(images[i]->path()) : "";
        auto type = Widget::TextureResType(images[i] ? images[i]->resourceType() : 0);
        if (i == 0)
            button->loadTextureNormal(path, type);
        else if (i == 1)
            button->loadTexturePressed(path, type);
        else
            button->loadTextureDisabled(path, type);
    }

    // An absent title becomes an empty one here, while the JSON path leaves the title as it was.
    button->setTitleText(tableText(options->text()));
    if (const fb::ColorQuad* color = options->textColor())
        button->setTitleColor(cc::Color3B(color->r(), color->g(), color->b()));
    button->setTitleFontSize(float(options->fontSize()));
    button->setTitleFontName(tableText(options->fontName()));
    // A font file given as a resource replaces the font name.
    const fb::ResourceEntry* font = options->fontResource();
    // The length test matters because the XML conversion writes a fontResource entry even when
    // there was no font file. Without it, the name just set would be wiped by an empty one.
    if (font && font->path() && font->path()->size() > 0)
        button->setTitleFontName(font->path()->str());

    bool displayState = options->displayState();
    // One flag drives both look and input: false shows the disabled state and also stops the
    // button from taking touches.
    button->setBright(displayState);
    button->setEnabled(displayState);

    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        button, reinterpret_cast<const flatbuffers::Table*>(options->commonOptions()));

    // Runs after the common options, so the scale-9 size replaces the common one. The widget must
    // first be told not to follow its texture's size: with a 40 by 40 image and a scale9Size of
    // 200 by 60, the button then stays 200 by 60.
    if (scale9Enabled) {
        button->setUnifySizeEnabled(false);
        button->ignoreContentAdaptWithSize(false);
        if (const fb::CapInsets* caps = options->capInsets())
            button->setCapInsets(cc::Rect(caps->x(), caps->y(), caps->width(), caps->height()));
        if (const fb::FloatPair* size = options->scale9Size())
            button->setContentSize(cc::Size(size->x(), size->y()));
    }
}

// The button comes back autoreleased, so the caller has to retain it or add it to a parent. With
// null options it is a plain button with its default properties.
cc::Node* ButtonReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    Button* button = Button::create();
    if (button)
        setPropsWithFlatBuffers(button, nodeOptions);
    return button;
}

// Checks that offsets and fields lie within the buffer before anything reads them. A null table
// passes, which suits the setter, since that does nothing with one.
bool ButtonReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions)
{
    return verifier.VerifyTable(reinterpret_cast<const fb::ButtonReaderOptions*>(nodeOptions));
}

} // namespace ccs
