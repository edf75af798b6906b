/*
 * Stores a tile map's common node options and TMX file in a FlatBuffers table, and makes the map
 * node from that table. The map is created straight from its file, so the path is checked before
 * any node exists, and the common options are applied afterwards.
 */
#include "studio/reader/GameMapReader.h"

#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/NodeReader.h"
#include "studio/reader/WidgetReader.h"

#include "2d/tilemaps/TMXTiledMap.h"

#include <tinyxml2.h>

#include <string>

namespace ccs {

GameMapReader::GameMapReader() = default;
GameMapReader::~GameMapReader() = default;

GameMapReader* GameMapReader::getInstance()
{
    static GameMapReader* instance = new GameMapReader();
    return instance;
}

cc::Ref* GameMapReader::createInstance()
{
    return getInstance();
}

// The common node options and the TMX file of the "FileData" child, always
// stored as a file (its "Type" is not used).
flatbuffers::Offset<flatbuffers::Table> GameMapReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // Written first because the options table below may not be open while another table is built.
    auto common = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    std::string path;
    std::string plistFile;
    readXmlFileData(objectData, "FileData", path, plistFile);

    // Type 0 matches the test in createNodeWithFlatBuffers, which refuses any other type.
    auto fileNameData = buildResourceEntry(*builder, path, plistFile, 0);
    fb::GameMapReaderOptionsBuilder options(*builder);
    options.add_fileNameData(fileNameData);
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void GameMapReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* options = reinterpret_cast<const fb::GameMapReaderOptions*>(nodeOptions);
    // Only the common options are applied; the file is not reloaded, since the map was already
    // built from it.
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(options ? options->commonOptions() : nullptr));
}

// No node for a sprite-frame resource, an empty path or a file that does
// not make a tile map.
cc::Node* GameMapReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    auto* options = reinterpret_cast<const fb::GameMapReaderOptions*>(nodeOptions);
    const fb::ResourceEntry* file = options ? options->fileNameData() : nullptr;
    // The tests run from left to right, so the entry and its path are known to exist before they
    // are read.
    if (!file || file->resourceType() != 0 || !file->path() || file->path()->size() == 0)
        return nullptr;
    cc::Node* node = cc::TMXTiledMap::create(file->path()->str());
    if (node)
        setPropsWithFlatBuffers(node, nodeOptions);
    return node;
}

bool GameMapReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions)
{
    // A null table passes here, while createNodeWithFlatBuffers makes no node from one.
    return verifier.VerifyTable(reinterpret_cast<const fb::GameMapReaderOptions*>(nodeOptions));
}

} // namespace ccs
