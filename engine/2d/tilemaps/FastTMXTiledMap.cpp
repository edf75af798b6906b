/*
 * Builds a map node from a TMX file or XML text and supplies its layer nodes. Here TMXLayer means
 * the experimental class, not cc::TMXLayer, though the tileset is still chosen by the regular
 * map's findTilesetForLayer. makeLayerNode returns a layer with its tiles already set up, and
 * getLayer later finds it among the children.
 */
#include "2d/tilemaps/FastTMXTiledMap.h"

#include "2d/tilemaps/FastTMXLayer.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "base/Log.h"

#include <cstdio>

namespace cc {
namespace experimental {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile)
{
    return createWith<TMXTiledMap>([&](TMXTiledMap* map) { return map->initWithTMXFile(tmxFile); });
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    return createWith<TMXTiledMap>(
        [&](TMXTiledMap* map) { return map->initWithXML(tmxString, resourcePath); });
}

Node* TMXTiledMap::makeLayerNode(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    TMXTilesetInfo* tileset = cc::TMXTiledMap::findTilesetForLayer(layerInfo, mapInfo);
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer)
        return nullptr;
    layer->setupTiles();
    return layer;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const
{
    // Children of other types fail the cast and are skipped; if two layers share a name, the first
    // one wins.
    for (Node* child : _children) {
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer && layer->getLayerName() == layerName)
            return layer;
    }
    return nullptr;
}

std::string TMXTiledMap::getDescription() const
{
    char text[80];
    snprintf(text, sizeof(text), "<FastTMXTiledMap | Tag = %d, Layers = %d", _tag, int(_children.size()));
    return text;
}

} // namespace experimental
} // namespace cc
