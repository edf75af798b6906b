/*
 * Builds a map node from TMX data given as a file or as XML text. Both init methods parse into a
 * TMXMapInfo and hand it to buildFromMapInfo, which stores the map-level data in this node and has
 * makeLayer produce the layers. The lookups afterwards read only those members and the child list.
 */
#include "2d/FastTMXTiledMap.h"

#include "2d/FastTMXLayer.h"
#include "2d/TMXTiledMap.h"
#include "2d/TMXMapSupport.h"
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

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile)
{
    // An empty name fails before the node is touched, whereas a failed parse below returns false
    // with the content size already reset to zero.
    if (tmxFile.empty())
        return false;
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (!mapInfo)
        return false;
    buildFromMapInfo(mapInfo);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (!mapInfo)
        return false;
    buildFromMapInfo(mapInfo);
    return true;
}

TMXLayer* TMXTiledMap::makeLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    // The cc:: prefix is needed: inside this namespace the plain name TMXTiledMap means this
    // class, not the one that has the lookup.
    TMXTilesetInfo* tileset = cc::TMXTiledMap::findTilesetForLayer(layerInfo, mapInfo);
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer)
        return nullptr;
    // The tiles are set up before the layer is handed back, so the caller receives a finished
    // layer or null.
    layer->setupTiles();
    return layer;
}

void TMXTiledMap::buildFromMapInfo(TMXMapInfo* mapInfo)
{
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();

    addTMXLayerNodes(this, mapInfo, [&](TMXLayerInfo* layerInfo) { return makeLayer(layerInfo, mapInfo); });
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const
{
    for (Node* child : _children) {
        // Children need not be layers: the cast skips other nodes, and of two layers with the same
        // name the first in child order is returned.
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer && layer->getLayerName() == layerName)
            return layer;
    }
    return nullptr;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const
{
    return findTMXObjectGroup(_objectGroups, groupName);
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const
{
    return findTMXProperty(_properties, propertyName);
}

Value TMXTiledMap::getPropertiesForGID(int GID) const
{
    return findTMXProperty(_tileProperties, GID);
}

std::string TMXTiledMap::getDescription() const
{
    char text[80];
    snprintf(text, sizeof(text), "<FastTMXTiledMap | Tag = %d, Layers = %d", _tag, int(_children.size()));
    return text;
}

} // namespace experimental
} // namespace cc
