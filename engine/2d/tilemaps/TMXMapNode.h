#pragma once
// The map-level part that both TMX map nodes (the batch map and the faster
// map) share: reading the file, the map's size, tile size, orientation,
// object groups, properties and per-tile properties, and one layer child per
// visible layer, with local z-order and tag equal to the layer's number among
// the visible layers. Each map makes its own kind of layer node.

#include "2d/Node.h"
#include "2d/tilemaps/TMXObjectGroup.h"
#include "2d/tilemaps/TMXXMLParser.h"
#include "base/Value.h"
#include "base/Vector.h"

#include <string>

namespace cc {

class TMXMapNode : public Node {
public:
    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    Value getProperty(const std::string& propertyName) const;
    Value getPropertiesForGID(int GID) const;

    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    int getMapOrientation() const { return _mapOrientation; }
    void setMapOrientation(int orientation) { _mapOrientation = orientation; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

protected:
    TMXMapNode() = default;
    ~TMXMapNode() override = default;

    // The layer node of one visible layer, or null when the layer gets none.
    virtual Node* makeLayerNode(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) = 0;
    void buildFromMapInfo(TMXMapInfo* mapInfo);

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = TMXOrientationOrtho;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
};

} // namespace cc
