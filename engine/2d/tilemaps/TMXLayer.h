#pragma once
// One tile layer of a TMX map drawn as a sprite batch: every non-empty cell
// is a quad of the layer's texture atlas, all drawn in one batch. A Sprite
// exists for a cell only once a caller asks for it (getTileAt). Cells are
// addressed by (x, y) with y counted down from the top row; coordinates
// outside the layer are refused with a log line.
//
// The atlas holds at most TextureAtlas::MAX_QUADS quads: cells past that
// keep their ids but get no quad (a log line says so), and the list of
// cells that have quads stays in step with the atlas.

#include "2d/SpriteBatchNode.h"
#include "2d/tilemaps/TMXXMLParser.h"
#include "base/Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cc {

class Sprite;
class Texture2D;

class TMXLayer : public SpriteBatchNode {
public:
    // Null when the tileset's image cannot be loaded.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // Builds every quad; called once by the map after creation.
    void setupTiles();
    // Frees the cell array; afterwards cell operations are refused.
    void releaseMap();

    // The cell's sprite, made on first request; null for an empty cell, a
    // cell without a quad or a position outside the layer.
    Sprite* getTileAt(const Vec2& tileCoordinate);
    // The id without flags; the flags go to *flags when given.
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags);
    void removeTileAt(const Vec2& tileCoordinate);
    // Where a tile sprite with anchor (0, 0) sits for the cell, in points.
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    Value getProperty(const std::string& propertyName) const;
    void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    uint32_t* getTiles() const { return _tiles; }
    // Takes over a malloc'd array of width x height ids (the layer's size
    // now).
    void setTiles(uint32_t* tiles);
    // Copies count ids as the new tile array; refused (false, with a log
    // line) when they do not cover the layer's width x height cells.
    bool setTiles(const uint32_t* tiles, ssize_t count);
    // The number of ids in the tile array: cell calls never reach past it,
    // whatever size the layer is given later.
    ssize_t getTileCount() const { return _tiles ? _tileCount : 0; }
    // Width x height of the layer's size in whole cells (0 when a side is
    // not usable or the layer would exceed TMXMapInfo::MAX_LAYER_CELLS).
    ssize_t layerCellCount() const;
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    // Cell index of each atlas quad, in atlas order.
    const std::vector<int>& getAtlasIndexArray() const { return _atlasIndexArray; }

    // Tile sprites enter through this class only.
    using SpriteBatchNode::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void removeChild(Node* child, bool cleanup = true) override;
    std::string getDescription() const override;

protected:
    // The cell index for a coordinate, or -1 (with a log line) when there
    // is no such cell in the layer's size or in its tile array.
    int cellIndex(const Vec2& pos, const char* operation) const;
    // The same without the log line.
    int cellOf(const Vec2& pos) const;
    // A side of the layer in whole cells, 0 when not usable.
    int64_t widthInCells() const;
    int64_t heightInCells() const;
    Vec2 calculateLayerOffset(const Vec2& offset);
    void applyLayerProperties();
    int vertexZForPos(const Vec2& pos) const;
    Rect tileRect(uint32_t gid, float scale) const;
    Sprite* reusedTileWithRect(const Rect& rect);
    Sprite* appendTileForGID(uint32_t gid, const Vec2& pos);
    Sprite* insertTileForGID(uint32_t gid, const Vec2& pos);
    void updateTileForGID(uint32_t gid, const Vec2& pos);
    // Position of z in the atlas index list, -1 when the cell has no quad.
    ssize_t atlasIndexForExistantZ(int z) const;
    // Puts the sprite's quad at index; false when the atlas is full.
    bool insertQuad(Sprite* sprite, ssize_t index);

    std::string _layerName;
    unsigned char _opacity = 255;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Sprite* _reusedTile = nullptr;
    std::vector<int> _atlasIndexArray;
    float _contentScaleFactor = 1.0f;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    ssize_t _tileCount = 0;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = TMXOrientationOrtho;
    ValueMap _properties;
    bool _atlasFullLogged = false;
};

} // namespace cc
