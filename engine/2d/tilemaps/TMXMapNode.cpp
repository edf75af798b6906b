/*
 * Turns a parsed TMX map into a node: an init method empties the content size, has TMXMapInfo
 * parse the file or text, and passes the record to buildFromMapInfo. That copies the map-level
 * data and then adds the layer children, each made by the subclass's makeLayerNode. The getters
 * search the copied data.
 */
#include "2d/tilemaps/TMXMapNode.h"

#include "2d/tilemaps/TMXMapSupport.h"

namespace cc {

bool TMXMapNode::initWithTMXFile(const std::string& tmxFile)
{
    if (tmxFile.empty())
        return false;
    // addTMXLayerNodes only ever enlarges the content size, so a size left from before would
    // survive without this reset.
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (!mapInfo)
        return false;
    buildFromMapInfo(mapInfo);
    return true;
}

bool TMXMapNode::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (!mapInfo)
        return false;
    buildFromMapInfo(mapInfo);
    return true;
}

void TMXMapNode::buildFromMapInfo(TMXMapInfo* mapInfo)
{
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();

    // The map-level fields are filled first, so makeLayerNode can already read them.
    addTMXLayerNodes(this, mapInfo, [&](TMXLayerInfo* layerInfo) { return makeLayerNode(layerInfo, mapInfo); });
}

TMXObjectGroup* TMXMapNode::getObjectGroup(const std::string& groupName) const
{
    return findTMXObjectGroup(_objectGroups, groupName);
}

Value TMXMapNode::getProperty(const std::string& propertyName) const
{
    return findTMXProperty(_properties, propertyName);
}

// The parser keys these by the tileset's first id plus the tile's own id: tile 4 of a tileset
// starting at 1 is found under 5.
Value TMXMapNode::getPropertiesForGID(int GID) const
{
    return findTMXProperty(_tileProperties, GID);
}

} // namespace cc
