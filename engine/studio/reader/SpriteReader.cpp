/*
 * Carries a sprite's image and common node options from XML into a FlatBuffers table and from
 * there onto a cc::Sprite. The writer stores a path with a type, 0 for a file and 1 for a
 * sprite-sheet frame, and the setter picks the matching sprite call by that type. The setter then
 * works in a fixed order: image, common options through NodeReader, then colour, opacity and flips
 * from those same options.
 */
#include "studio/reader/SpriteReader.h"

#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/FlatBuffersSerialize.h"
#include "studio/reader/NodeReader.h"
#include "studio/reader/WidgetReader.h"

#include "2d/Sprite.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

namespace ccs {

SpriteReader::SpriteReader() = default;
SpriteReader::~SpriteReader() = default;

SpriteReader* SpriteReader::getInstance()
{
    static SpriteReader* instance = new SpriteReader();
    return instance;
}

cc::Ref* SpriteReader::createInstance()
{
    return getInstance();
}

// The common node options, then the image of the "FileData" child: a file
// (type 0) or a frame of a sprite sheet (type 1), whose plist joins the
// sheets the node file registers before it builds its nodes.
flatbuffers::Offset<flatbuffers::Table> SpriteReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto common = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    std::string path;
    std::string plistFile;
    int resourceType = 0;
    // Does not stop at the first "FileData". A repeated one overwrites the attributes it carries
    // and keeps the rest.
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "FileData") != 0)
            continue;
        for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            const char* name = attribute->Name();
            if (std::strcmp(name, "Path") == 0)
                path = attribute->Value();
            else if (std::strcmp(name, "Type") == 0)
                resourceType = resourceTypeFromXml(attribute->Value());
            else if (std::strcmp(name, "Plist") == 0)
                plistFile = attribute->Value();
        }
        // Checked once all attributes are read, since "Plist" may stand before or after "Type".
        if (resourceType == 1)
            XmlToFlatBuffersSerializer::getInstance()->addSpriteSheet(*builder, plistFile);
    }

    // Made even without a "FileData" child, with an empty path and type 0; the setter skips an
    // empty path. It must be finished before the options table is begun.
    auto fileNameData = buildResourceEntry(*builder, path, plistFile, resourceType);
    // Fields are added last id first, as in the other node tables.
    fb::SpriteReaderOptionsBuilder options(*builder);
    options.add_fileNameData(fileNameData);
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void SpriteReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* options = reinterpret_cast<const fb::SpriteReaderOptions*>(nodeOptions);
    auto* sprite = dynamic_cast<cc::Sprite*>(node);
    // Stays null when either the table or its common part is absent, and is checked again before
    // the colour step.
    const fb::CommonOptions* common = options ? options->commonOptions() : nullptr;

    if (sprite && options && options->fileNameData()) {
        const fb::ResourceEntry* file = options->fileNameData();
        std::string path = file->path() ? file->path()->str() : std::string();
        // An empty path, or a type other than 0 and 1, leaves the sprite's image as it is. For
        // type 1 the path is a frame name, so its sheet has to be registered by now.
        if (!path.empty()) {
            if (file->resourceType() == 1)
                sprite->setSpriteFrame(path);
            else if (file->resourceType() == 0)
                sprite->setTexture(path);
        }
    }

    // Runs for a node that is no sprite as well. Coming after the image, the common options win
    // wherever both set the same thing.
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(common));

    if (!common || !node)
        return;
    if (const fb::ColorQuad* color = common->color()) {
        // Full values are skipped and not written, so they never reset a node. A stored colour of
        // 255, 255, 255 with alpha 128 sets the opacity to 128 and leaves the colour alone.
        if (color->a() != 255)
            node->setOpacity(color->a());
        if (color->r() != 255 || color->g() != 255 || color->b() != 255)
            node->setColor(cc::Color3B(color->r(), color->g(), color->b()));
    }
    // Flips are just switched on; a stored false does not undo a flip the sprite already has.
    if (sprite && common->flipX())
        sprite->setFlippedX(true);
    if (sprite && common->flipY())
        sprite->setFlippedY(true);
}

cc::Node* SpriteReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    cc::Sprite* sprite = cc::Sprite::create();
    if (sprite)
        setPropsWithFlatBuffers(sprite, nodeOptions);
    return sprite;
}

bool SpriteReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions)
{
    // The cast must name the same table type as the setter's.
    return verifier.VerifyTable(reinterpret_cast<const fb::SpriteReaderOptions*>(nodeOptions));
}

} // namespace ccs
