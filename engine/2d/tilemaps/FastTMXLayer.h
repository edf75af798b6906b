#pragma once
// The faster tile layer: a plain node that keeps every non-empty cell as a
// quad in its own GL vertex buffers and, each frame, draws only the cells
// that can be on screen, one primitive command per depth value. Quads are
// rebuilt whole when a cell changes. A cell becomes a Sprite only when a
// caller asks for one, and then leaves the quad set.
//
// Vertex indices are 16-bit, so quads are kept in blocks of at most
// MAX_QUADS_PER_BLOCK, each with its own vertex buffer: large layers draw
// with one command per block and depth instead of wrapping their indices.

#include "2d/Node.h"
#include "2d/tilemaps/TMXXMLParser.h"
#include "base/Value.h"
#include "math/Mat4.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/VertexTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cc {

class IndexBuffer;
class Primitive;
class Sprite;
class Texture2D;
class VertexBuffer;
class VertexData;

namespace experimental {

class TMXLayer : public Node {
public:
    static constexpr int MAX_QUADS_PER_BLOCK = 16384;

    // Always a layer; without a loadable tileset image it draws nothing.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles();

    // Cell operations; a position outside the layer is refused with a log
    // line (null, 0 or nothing).
    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags);
    void removeTileAt(const Vec2& tileCoordinate);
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
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    Texture2D* getTexture() const { return _texture; }

    // Quads built at the last draw (one per non-empty cell without a sprite).
    const std::vector<V3F_C4B_T2F_Quad>& getQuads() const { return _totalQuads; }
    const std::vector<int>& getTileToQuadIndex() const { return _tileToQuadIndex; }
    // Primitive commands issued at the last draw.
    int getLastDrawCommandCount() const { return _lastCommandCount; }
    // Builds the quads now (draw does it when needed).
    void buildQuadsNow() { buildQuads(); }

    using Node::removeChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    std::string getDescription() const override;

protected:
    // A depth value and a vertex block.
    using DepthKey = std::pair<int, int>;

    int cellIndex(const Vec2& pos, const char* operation) const;
    void buildTileToNodeTransform();
    int vertexZForPos(const Vec2& pos) const;
    void buildQuads();
    void uploadVertices();
    void cullTiles(const Rect& visibleRect);
    void uploadIndices();
    void refreshPrimitives();
    // Drops the container's entry of a tile sprite leaving the children.
    void forgetTileSprite(Node* node);

    std::string _layerName;
    Size _layerSize;
    Size _mapTileSize;
    // The layer's own copy of the ids and their number: cell calls never
    // reach past it, whatever size the layer is given later.
    uint32_t* _tiles = nullptr;
    ssize_t _tileCount = 0;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = TMXOrientationOrtho;
    ValueMap _properties;
    Texture2D* _texture = nullptr;
    // Cell index -> (sprite, gid) for cells turned into sprites.
    std::map<int, std::pair<Sprite*, uint32_t>> _spriteContainer;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Mat4 _tileToNodeTransform;
    bool _quadsDirty = true;
    std::vector<int> _tileToQuadIndex;
    std::vector<V3F_C4B_T2F_Quad> _totalQuads;
    std::vector<uint16_t> _indices;
    std::map<DepthKey, int> _indicesVertexZOffsets;
    std::map<DepthKey, int> _indicesVertexZNumber;
    std::vector<PrimitiveCommand> _renderCommands;
    bool _dirty = true;
    struct Block {
        VertexBuffer* vertexBuffer = nullptr;
        VertexData* vertexData = nullptr;
    };
    std::vector<Block> _blocks;
    IndexBuffer* _indexBuffer = nullptr;
    std::map<DepthKey, Primitive*> _primitives;
    int _lastCommandCount = 0;
};

} // namespace experimental
} // namespace cc
