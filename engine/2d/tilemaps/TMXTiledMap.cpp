/*
 * Supplies the TMXLayer side of a TMX map: while the base class builds the map, makeLayerNode
 * picks one tileset per visible layer, creates the layer node from it and sets up its tiles. A
 * null from there means no child is added, and the map still loads.
 */
#include "2d/tilemaps/TMXTiledMap.h"

#include "2d/tilemaps/TMXLayer.h"
#include "base/Log.h"

#include <cstdio>

namespace cc {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile)
{
    return createWith<TMXTiledMap>([&](TMXTiledMap* map) { return map->initWithTMXFile(tmxFile); });
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    return createWith<TMXTiledMap>(
        [&](TMXTiledMap* map) { return map->initWithXML(tmxString, resourcePath); });
}

TMXTilesetInfo* TMXTiledMap::findTilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    if (!layerInfo || !layerInfo->_tiles)
        return nullptr;
    const int w = int(layerInfo->_layerSize.width), h = int(layerInfo->_layerSize.height);
    const Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    // Searching from the back prefers the later tileset, and one cell that reaches its first id is
    // enough. With tilesets starting at 1 and 101, cells 5 and 120 pick the second, while cells 5
    // and 7 pick the first.
    for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
        TMXTilesetInfo* tileset = *it;
        if (!tileset)
            continue;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t gid = layerInfo->_tiles[x + y * w];
                // The flip bits sit above the id and would make any flipped tile look larger than
                // every first id, so they are masked off before comparing.
                if (gid != 0 && (gid & kTMXFlippedMask) >= tileset->_firstGid)
                    return tileset;
            }
        }
    }
    return nullptr;
}

Node* TMXTiledMap::makeLayerNode(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    TMXTilesetInfo* tileset = findTilesetForLayer(layerInfo, mapInfo);
    if (!tileset) {
        log("TMXTiledMap: layer \"%s\" has no tiles; it gets no node", layerInfo->_name.c_str());
        return nullptr;
    }
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer)
        return nullptr;
    layer->setupTiles();
    return layer;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const
{
    for (Node* child : _children) {
        // Children need not be layers, so other nodes are skipped; among equal names the first
        // child wins.
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer && layer->getLayerName() == layerName)
            return layer;
    }
    return nullptr;
}

std::string TMXTiledMap::getDescription() const
{
    char text[80];
    snprintf(text, sizeof(text), "<TMXTiledMap | Tag = %d, Layers = %d", _tag, int(_children.size()));
    return text;
}

} // namespace cc
