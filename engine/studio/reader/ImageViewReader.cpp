/*
 * Fills image views from JSON, compact binary or FlatBuffers data, and converts an XML element
 * into the FlatBuffers form. Each route loads the texture and sets the scale-9 flag, and uses the
 * cap insets only when that flag is on. The routes differ in their defaults and in the order in
 * which common and image properties are applied, so a change to one does not carry over to the
 * others. The XML conversion also records sprite sheets in the shared serializer.
 */
#include "studio/reader/ImageViewReader.h"

#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/FlatBuffersSerialize.h"
#include "studio/reader/WidgetReaderRegistry.h"

#include "ui/ImageView.h"

#include <tinyxml2.h>

#include <cstring>

using cc::ui::ImageView;
using cc::ui::Widget;

namespace ccs {

ImageViewReader::ImageViewReader() = default;
ImageViewReader::~ImageViewReader() = default;

ImageViewReader* ImageViewReader::getInstance()
{
    static ImageViewReader* instance = new ImageViewReader();
    return instance;
}

cc::Ref* ImageViewReader::createInstance()
{
    return getInstance();
}

// The common mapping of XML resource types.
int ImageViewReader::getResourceType(const std::string& key)
{
    return resourceTypeFromXml(key);
}

void ImageViewReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    // The common properties go first, so the image's own size below replaces theirs when scale-9
    // is on.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* imageView = dynamic_cast<ImageView*>(widget);
    if (!imageView)
        return;
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    const rapidjson::Value& image = dic->getSubDictionary_json(options, "fileNameData");
    auto type = Widget::TextureResType(dic->getIntValue_json(image, "resourceType"));
    const char* path = dic->getStringValue_json(image, "path");
    // A missing or empty path leaves the current texture alone, whereas setPropsWithFlatBuffers
    // calls the loader even with an empty path.
    if (path && *path)
        imageView->loadTexture(getResourcePath(image, "path", type), type);

    bool scale9Enable = dic->getBooleanValue_json(options, "scale9Enable");
    imageView->setScale9Enabled(scale9Enable);
    // The size and insets are read only in scale-9 mode. With a "scale9Width" of 120 and no
    // "scale9Height", the size becomes 120 by 80, as both sides default to 80.
    if (scale9Enable) {
        imageView->setContentSize(cc::Size(dic->getFloatValue_json(options, "scale9Width", 80.0f),
                                           dic->getFloatValue_json(options, "scale9Height", 80.0f)));
        imageView->setCapInsets(cc::Rect(dic->getFloatValue_json(options, "capInsetsX"),
                                         dic->getFloatValue_json(options, "capInsetsY"),
                                         dic->getFloatValue_json(options, "capInsetsWidth", 1.0f),
                                         dic->getFloatValue_json(options, "capInsetsHeight", 1.0f)));
    }

    setColorPropsFromJsonDictionary(widget, options);
}

void ImageViewReader::setPropsFromBinary(Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode)
{
    // The base pass handles the whole node first; the loop below then offers every child to the
    // basic and colour helpers again, between its own save and apply.
    WidgetReader::setPropsFromBinary(widget, compactLoader, compactNode);
    auto* imageView = dynamic_cast<ImageView*>(widget);
    if (!imageView || !compactNode)
        return;

    saveBasicProperties(widget);
    // The four insets arrive as separate children in no fixed order, so they are collected here
    // and set together after the loop. A missing width or height stays 0 here, while the JSON
    // route uses 1.
    float capsx = 0.0f, capsy = 0.0f, capsWidth = 0.0f, capsHeight = 0.0f;

    stExpCompactNode* children = compactNode->getChildren(compactLoader);
    int count = children ? compactNode->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        stExpCompactNode* child = &children[i];
        // A child taken by either helper is not compared with the image keys below.
        if (setBasicPropFromBinary(widget, compactLoader, child) || setColorPropFromBinary(widget, compactLoader, child))
            continue;
        const char* key = child->getName(compactLoader);
        const char* value = child->getValue(compactLoader);
        if (std::strcmp(key, "scale9Enable") == 0) {
            imageView->setScale9Enabled(textToBool(value));
        } else if (std::strcmp(key, "fileNameData") == 0) {
            // Path first, resource type third; a node with fewer items names
            // no image.
            stExpCompactNode* items = child->getChildren(compactLoader);
            // items[2] is read next, so a node with just a path and one more item is skipped and
            // the texture stays as it was.
            if (!items || child->getChildCount() < 3)
                continue;
            auto type = Widget::TextureResType(textToInt(items[2].getValue(compactLoader)));
            imageView->loadTexture(getResourcePath(compactLoader, child, type), type);
        } else if (std::strcmp(key, "scale9Width") == 0) {
            // Width and height come as separate children, so each one replaces its own side and
            // keeps the other. With a current size of 50 by 40, a width of "120" asks for 120 by
            // 40. The two may therefore come in either order.
            imageView->setContentSize(cc::Size(textToFloat(value), imageView->getContentSize().height));
        } else if (std::strcmp(key, "scale9Height") == 0) {
            imageView->setContentSize(cc::Size(imageView->getContentSize().width, textToFloat(value)));
        } else if (std::strcmp(key, "capInsetsX") == 0) {
            capsx = textToFloat(value);
        } else if (std::strcmp(key, "capInsetsY") == 0) {
            capsy = textToFloat(value);
        } else if (std::strcmp(key, "capInsetsWidth") == 0) {
            capsWidth = textToFloat(value);
        } else if (std::strcmp(key, "capInsetsHeight") == 0) {
            capsHeight = textToFloat(value);
        }
    }

    // Asked after the loop because the enabling key may come after the insets. When scale-9 is
    // off, the collected insets are dropped.
    if (imageView->isScale9Enabled())
        imageView->setCapInsets(cc::Rect(capsx, capsy, capsWidth, capsHeight));

    // Closes the pair opened by saveBasicProperties, once every child has been read.
    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> ImageViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // Completed before this reader's own table starts, because FlatBuffers does not allow nested
    // table building.
    auto common = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    bool scale9Enabled = false;
    float capInsetsX = 0, capInsetsY = 0, capInsetsWidth = 0, capInsetsHeight = 0;
    float scale9Width = 0, scale9Height = 0;
    std::string path;
    std::string plistFile;
    int resourceType = 0;

    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (std::strcmp(name, "Scale9Enable") == 0) {
            if (xmltext::isTrue(value))
                scale9Enabled = true;
        } else if (std::strcmp(name, "Scale9OriginX") == 0) {
            // The four "Scale9" attributes below describe the cap insets. In particular
            // "Scale9Width" and "Scale9Height" are the size of the inset rectangle, and the size
            // of the widget comes from the "Size" child.
            capInsetsX = parseFloatText(value);
        } else if (std::strcmp(name, "Scale9OriginY") == 0) {
            capInsetsY = parseFloatText(value);
        } else if (std::strcmp(name, "Scale9Width") == 0) {
            capInsetsWidth = parseFloatText(value);
        } else if (std::strcmp(name, "Scale9Height") == 0) {
            capInsetsHeight = parseFloatText(value);
        }
    }

    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (std::strcmp(name, "Size") == 0) {
            // The attributes were all read before the children, so the flag is final here. Without
            // scale-9 the stored size stays 0 by 0, which does no harm to the result because the
            // loader reads it only in scale-9 mode.
            if (!scale9Enabled)
                continue;
            for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
                 attribute = attribute->Next()) {
                if (std::strcmp(attribute->Name(), "X") == 0)
                    scale9Width = parseFloatText(attribute->Value());
                else if (std::strcmp(attribute->Name(), "Y") == 0)
                    scale9Height = parseFloatText(attribute->Value());
            }
        } else if (std::strcmp(name, "FileData") == 0) {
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
            // Placed after the attribute loop since "Plist" may come later than "Type". The
            // recorded string belongs to the serializer's current builder, so the builder passed
            // in must be that same one.
            if (resourceType == 1)
                XmlToFlatBuffersSerializer::getInstance()->addSpriteSheet(*builder, plistFile);
        }
    }

    auto fileNameData = buildResourceEntry(*builder, path, plistFile, resourceType);
    // These are FlatBuffers structs, which are copied inline into the table; that is why they can
    // be locals passed by address and need no offset of their own.
    fb::FloatPair scale9Size(scale9Width, scale9Height);
    fb::CapInsets capInsets(capInsetsX, capInsetsY, capInsetsWidth, capInsetsHeight);
    fb::ImageViewReaderOptionsBuilder options(*builder);
    options.add_scale9Size(&scale9Size);
    options.add_capInsets(&capInsets);
    options.add_fileNameData(fileNameData);
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    options.add_scale9Enable(scale9Enabled);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

// An absent resource entry names no image; an absent struct leaves its
// property alone.
void ImageViewReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* imageView = dynamic_cast<ImageView*>(node);
    // An unchecked cast: the table has to be image view options, which
    // verifyOptionsWithFlatBuffers can confirm beforehand.
    auto* options = reinterpret_cast<const fb::ImageViewReaderOptions*>(nodeOptions);
    if (!imageView || !options)
        return;

    const fb::ResourceEntry* image = options->fileNameData();
    // With no entry or no path, the loader is still called, with an empty name and type 0.
    imageView->loadTexture(image && image->path() ? image->path()->str() : std::string(),
                           Widget::TextureResType(image ? image->resourceType() : 0));

    bool scale9Enabled = options->scale9Enable();
    imageView->setScale9Enabled(scale9Enabled);

    // Has to come before the scale-9 block: the size set there must be the last one, or a size
    // from the common options would replace it.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        imageView, reinterpret_cast<const flatbuffers::Table*>(options->commonOptions()));

    if (scale9Enabled) {
        imageView->setUnifySizeEnabled(false);
        // Turned off before the size is set, so that the widget takes the stored size and does not
        // follow the size of its texture.
        imageView->ignoreContentAdaptWithSize(false);
        if (const fb::FloatPair* size = options->scale9Size())
            imageView->setContentSize(cc::Size(size->x(), size->y()));
        if (const fb::CapInsets* caps = options->capInsets())
            imageView->setCapInsets(cc::Rect(caps->x(), caps->y(), caps->width(), caps->height()));
    }
}

cc::Node* ImageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    // A failed create gives null. With null options the new view is returned with nothing applied.
    ImageView* imageView = ImageView::create();
    if (imageView)
        setPropsWithFlatBuffers(imageView, nodeOptions);
    return imageView;
}

bool ImageViewReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                   const flatbuffers::Table* nodeOptions)
{
    // A null table counts as valid, and setPropsWithFlatBuffers ignores one.
    return verifier.VerifyTable(reinterpret_cast<const fb::ImageViewReaderOptions*>(nodeOptions));
}

} // namespace ccs
