#pragma once
// What the two TMX layer nodes (the batch layer and the faster layer)
// share: their own copy of the cell ids with its count, the checked cell
// index of a coordinate, a tileset rect in points, the id and flags of a
// setTileGID request, and the placement of a tile sprite for the flip flags
// of its id.

#include "2d/tilemaps/TMXXMLParser.h"

#include <cstdint>
#include <string>

namespace cc {

class Sprite;

// A side of a layer in whole cells, 0 when not usable (negative, NaN or
// beyond TMXMapInfo::MAX_LAYER_CELLS).
int64_t tmxCellsAlong(float side);

// Width x height of the size in whole cells, 0 when a side is not usable or
// the product exceeds TMXMapInfo::MAX_LAYER_CELLS.
ssize_t tmxCellCount(const Size& layerSize);

// A malloc'd copy of the layer info's ids in *tiles and their number in
// *count (null and 0 when it has none). False, with a log line naming the
// layer, when there is no memory for it.
bool tmxCopyLayerTiles(const TMXLayerInfo* layerInfo, uint32_t** tiles, ssize_t* count);

// The index of a cell in a layer of layerSize whose id array holds count
// ids, or -1 when the coordinate is outside the layer, past the array or
// there is no array.
int tmxCellOf(const Vec2& pos, const Size& layerSize, const uint32_t* tiles, ssize_t count);

// The same, with a log line for a refused coordinate naming the operation
// and the layer.
int tmxCellIndex(const Vec2& pos, const Size& layerSize, const uint32_t* tiles, ssize_t count,
                 const std::string& layerName, const char* operation);

// The tileset's rect for the id (flags ignored), divided by scale.
Rect tmxTileRect(const TMXTilesetInfo* tileset, uint32_t gid, float scale);

// A setTileGID request: flag bits may come inside the id as well as beside
// it. Leaves the bare id in *gid and all flags in *flags; false when the
// cell holds that id with those flags already.
bool tmxTileGIDChange(uint32_t* gid, TMXTileFlags* flags, uint32_t currentGid, TMXTileFlags currentFlags);

// Places a tile sprite whose cell is drawn at position with anchor (0, 0):
// depth, opacity, and the rotation and mirroring the id's flag bits ask for
// (a diagonal flag turns the sprite about its centre).
void tmxSetupTileSprite(Sprite* sprite, const Vec2& position, float positionZ, uint8_t opacity, uint32_t gid);

} // namespace cc
