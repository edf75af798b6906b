#pragma once
// A TMX map in the scene graph whose layers are TMXLayer nodes (sprite
// batches); reading the map and its map-level data is TMXMapNode's.

#include "2d/tilemaps/TMXMapNode.h"

#include <string>

namespace cc {

class TMXLayer;

class TMXTiledMap : public TMXMapNode {
public:
    // Null (with a log line) when the map cannot be read or is damaged.
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXTiledMap() = default;
    ~TMXTiledMap() override = default;

    TMXLayer* getLayer(const std::string& layerName) const;

    std::string getDescription() const override;

    // The tileset a layer draws from: the last tileset whose first id is at
    // most the first non-empty cell's id; null for a layer of empty cells.
    static TMXTilesetInfo* findTilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

protected:
    Node* makeLayerNode(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) override;
};

} // namespace cc
