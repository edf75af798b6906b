/*
 * Holds a layer's cell arithmetic, tile copying and sprite set-up as functions without state of
 * their own: the caller passes in the size, id array and count. tmxCellsAlong turns a side into
 * whole cells, and tmxCellOf builds on it to turn a coordinate into an array index.
 */
#include "2d/tilemaps/TMXLayerSupport.h"

#include "2d/Sprite.h"
#include "base/Log.h"
#include "math/NumberRange.h"

#include <cstdlib>
#include <cstring>

namespace cc {

int64_t tmxCellsAlong(float side)
{
    int64_t cells = 0;
    return truncateInRange<int64_t>(side, 0, TMXMapInfo::MAX_LAYER_CELLS, &cells) ? cells : 0;
}

ssize_t tmxCellCount(const Size& layerSize)
{
    const int64_t cells = tmxCellsAlong(layerSize.width) * tmxCellsAlong(layerSize.height);
    return cells <= TMXMapInfo::MAX_LAYER_CELLS ? ssize_t(cells) : 0;
}

bool tmxCopyLayerTiles(const TMXLayerInfo* layerInfo, uint32_t** tiles, ssize_t* count)
{
    *tiles = nullptr;
    *count = 0;
    // Having nothing to copy counts as success with a null array; false is left for a failed
    // malloc. The caller owns the copy and must free() it.
    const ssize_t cells = layerInfo->cellCount();
    if (!layerInfo->_tiles || cells <= 0)
        return true;
    auto* copy = static_cast<uint32_t*>(malloc(size_t(cells) * sizeof(uint32_t)));
    if (!copy) {
        log("TMXLayer: no memory for the tiles of layer \"%s\"", layerInfo->_name.c_str());
        return false;
    }
    memcpy(copy, layerInfo->_tiles, size_t(cells) * sizeof(uint32_t));
    *tiles = copy;
    *count = cells;
    return true;
}

int tmxCellOf(const Vec2& pos, const Size& layerSize, const uint32_t* tiles, ssize_t count)
{
    const int64_t w = tmxCellsAlong(layerSize.width), h = tmxCellsAlong(layerSize.height);
    // The test is negated so that NaN, which fails every comparison here, is refused as well. It
    // runs before the casts, which would otherwise cut -0.5 to cell 0.
    if (!tiles || !(pos.x >= 0 && pos.y >= 0 && double(pos.x) < double(w) && double(pos.y) < double(h)))
        return -1;
    const int64_t index = int64_t(pos.x) + int64_t(pos.y) * w;
    return index < count ? int(index) : -1;
}

int tmxCellIndex(const Vec2& pos, const Size& layerSize, const uint32_t* tiles, ssize_t count,
                 const std::string& layerName, const char* operation)
{
    const int index = tmxCellOf(pos, layerSize, tiles, count);
    if (index < 0)
        log("TMXLayer: %s: cell (%g, %g) is outside layer \"%s\" (%ld x %ld, %ld ids)%s", operation, double(pos.x),
            double(pos.y), layerName.c_str(), static_cast<long>(tmxCellsAlong(layerSize.width)),
            static_cast<long>(tmxCellsAlong(layerSize.height)), static_cast<long>(tiles ? count : 0),
            tiles ? "" : " or its map was released");
    return index;
}

Rect tmxTileRect(const TMXTilesetInfo* tileset, uint32_t gid, float scale)
{
    const Rect rect = tileset->getRectForGID(gid);
    return Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);
}

// Flip bits may arrive in either argument, so they are gathered into *flags before *gid loses
// them. False means the cell already holds this id with these flags.
bool tmxTileGIDChange(uint32_t* gid, TMXTileFlags* flags, uint32_t currentGid, TMXTileFlags currentFlags)
{
    *flags = TMXTileFlags((*flags | *gid) & kTMXFlipedAll);
    *gid &= kTMXFlippedMask;
    return !(currentGid == *gid && currentFlags == *flags);
}

void tmxSetupTileSprite(Sprite* sprite, const Vec2& position, float positionZ, uint8_t opacity, uint32_t gid)
{
    if (!sprite)
        return;
    // The sprite may be the layer's shared one, so leftovers from the last tile are cleared first.
    sprite->setPosition(position);
    sprite->setPositionZ(positionZ);
    sprite->setOpacity(opacity);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    sprite->setAnchorPoint(Vec2::ZERO);

    if (gid & kTMXTileDiagonalFlag) {
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Size& size = sprite->getContentSize();
        // A quarter turn swaps the sides, so the half sizes are swapped too: a 32 x 48 tile is
        // centred (24, 16) from the corner and covers 48 x 32.
        sprite->setPosition(position.x + size.height / 2, position.y + size.width / 2);
        const uint32_t flag = gid & (kTMXTileHorizontalFlag | kTMXTileVerticalFlag);
        if (flag == kTMXTileHorizontalFlag) {
            sprite->setRotation(90.0f);
        } else if (flag == kTMXTileVerticalFlag) {
            sprite->setRotation(270.0f);
        } else if (flag == (kTMXTileHorizontalFlag | kTMXTileVerticalFlag)) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            // The diagonal flag alone mirrors across the line from top left to bottom right: a
            // flip in x, then a 270 degree turn.
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        if (gid & kTMXTileHorizontalFlag)
            sprite->setFlippedX(true);
        if (gid & kTMXTileVerticalFlag)
            sprite->setFlippedY(true);
    }
}

} // namespace cc
