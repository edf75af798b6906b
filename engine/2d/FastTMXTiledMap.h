/*
 * Declares the map node that holds a parsed TMX map: its layers live among the children, while
 * size, orientation, object groups and properties are members filled once parsing has succeeded.
 * The static creators run the matching init method; until one has run, the getters give default
 * values.
 */
#pragma once
// A TMX map whose layers are the faster experimental::TMXLayer: the same
// map-level behaviour as TMXTiledMap, a different layer renderer.

#include "2d/Node.h"
#include "2d/TMXObjectGroup.h"
#include "2d/TMXXMLParser.h"
#include "base/Value.h"
#include "base/Vector.h"

#include <string>

namespace cc {
namespace experimental {

class TMXLayer;

class TMXTiledMap : public Node {
public:
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXTiledMap() = default;
    ~TMXTiledMap() override = default;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    // Looks at direct children only, and returns null when no layer among them has the name.
    TMXLayer* getLayer(const std::string& layerName) const;
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    Value getProperty(const std::string& propertyName) const;
    Value getPropertiesForGID(int GID) const;

    const Size& getMapSize() const { return _mapSize; }
    // Stores the value only; layers already built are not rearranged. The same holds for the tile
    // size and orientation setters below.
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    int getMapOrientation() const { return _mapOrientation; }
    void setMapOrientation(int orientation) { _mapOrientation = orientation; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    // Gives access to the member itself, so a change to the list shows in the next getObjectGroup
    // call.
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    std::string getDescription() const override;

protected:
    // Needs a non-null mapInfo; both init methods check for that before calling.
    void buildFromMapInfo(TMXMapInfo* mapInfo);
    TMXLayer* makeLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = TMXOrientationOrtho;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    // Keyed by GID, filled by buildFromMapInfo and read through getPropertiesForGID.
    ValueMapIntKey _tileProperties;
};

} // namespace experimental
} // namespace cc
