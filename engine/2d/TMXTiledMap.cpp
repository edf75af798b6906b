/*
 * Turns a parsed TMX map into a node with one child per drawable layer. Both init methods get a
 * TMXMapInfo, from a file or from text, and pass it to buildFromMapInfo, which copies the
 * map-level data and then walks the layers. For each visible layer makeLayer picks a tileset and
 * creates the node, and the map grows to cover it. The getters search the children and the copied
 * tables afterwards and need no parser data.
 */
#include "2d/TMXTiledMap.h"

#include "2d/TMXLayer.h"
#include "base/Log.h"

#include <algorithm>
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

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile)
{
    if (tmxFile.empty())
        return false;
    // Starts from zero because buildFromMapInfo only ever enlarges the content size.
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

TMXTilesetInfo* TMXTiledMap::findTilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    if (!layerInfo || !layerInfo->_tiles)
        return nullptr;
    const int w = int(layerInfo->_layerSize.width), h = int(layerInfo->_layerSize.height);
    const Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    // Tilesets are tried from last to first, and one matches as soon as any cell's id reaches its
    // first id. With first ids 1 and 101, a layer holding 5 and 120 gets the second tileset; one
    // holding only 5 gets the first.
    for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
        TMXTilesetInfo* tileset = *it;
        if (!tileset)
            continue;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Cells are stored row by row, so x=2, y=3 in a layer 10 wide is index 32. Id 0
                // marks an empty cell, and the mask is applied before comparing so that flag bits
                // do not count as part of the id.
                const uint32_t gid = layerInfo->_tiles[x + y * w];
                if (gid != 0 && (gid & kTMXFlippedMask) >= tileset->_firstGid)
                    return tileset;
            }
        }
    }
    return nullptr;
}

TMXLayer* TMXTiledMap::makeLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    TMXTilesetInfo* tileset = findTilesetForLayer(layerInfo, mapInfo);
    if (!tileset) {
        log("TMXTiledMap: layer \"%s\" has no tiles; it gets no node", layerInfo->_name.c_str());
        return nullptr;
    }
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer)
        return nullptr;
    // Cleared only once the layer exists, so after a failed create the layer info is still marked
    // as owner of the tiles.
    layerInfo->_ownTiles = false;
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

    int idx = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo || !layerInfo->_visible)
            continue;
        TMXLayer* layer = makeLayer(layerInfo, mapInfo);
        if (layer) {
            addChild(layer, idx, idx);
            const Size& own = getContentSize();
            const Size& size = layer->getContentSize();
            setContentSize(Size(std::max(own.width, size.width), std::max(own.height, size.height)));
        }
        // Counts visible layers even when they yield no node. With A visible, B hidden, C visible
        // but empty and D visible, A gets 0 and D gets 2, as C used up 1.
        idx++;
    }
}

// Returns the first match among the children; other node types are passed over. Hidden and empty
// layers have no node, so asking for them gives null.
TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const
{
    for (Node* child : _children) {
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer && layer->getLayerName() == layerName)
            return layer;
    }
    return nullptr;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const
{
    for (TMXObjectGroup* group : _objectGroups) {
        if (group && group->getGroupName() == groupName)
            return group;
    }
    return nullptr;
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

Value TMXTiledMap::getPropertiesForGID(int GID) const
{
    // The id is looked up as given, with no mask applied, so flag bits must be removed beforehand.
    auto it = _tileProperties.find(GID);
    return it != _tileProperties.end() ? it->second : Value();
}

std::string TMXTiledMap::getDescription() const
{
    char text[80];
    snprintf(text, sizeof(text), "<TMXTiledMap | Tag = %d, Layers = %d", _tag, int(_children.size()));
    return text;
}

} // namespace cc
