/*
 * Turns a layer's array of tile ids into quads of one batch and keeps both in step while cells
 * change. A cell has its id in _tiles at x + y * width, a place in the ascending _atlasIndexArray
 * that is also its quad's place in the atlas, and possibly a child sprite tagged with the cell
 * index. initWithTilesetInfo must succeed before setupTiles builds the quads. Later edits go
 * through setTileGID, and list, atlas and sprite indices must shift together.
 */
#include "2d/tilemaps/TMXLayer.h"

#include "2d/Sprite.h"
#include "2d/tilemaps/TMXLayerSupport.h"
#include "2d/tilemaps/TMXMapSupport.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace cc {

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return createWith<TMXLayer>(
        [&](TMXLayer* layer) { return layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo); });
}

TMXLayer::TMXLayer() = default;

TMXLayer::~TMXLayer()
{
    if (_tileSet)
        _tileSet->release();
    if (_reusedTile)
        _reusedTile->release();
    free(_tiles);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    if (!layerInfo || !mapInfo)
        return false;
    // A second set-up would give the batch a new atlas under the tile
    // sprites made for the first.
    if (_textureAtlas) {
        log("TMXLayer: layer \"%s\" is set up already", _layerName.c_str());
        return false;
    }
    Texture2D* texture = nullptr;
    if (tilesetInfo) {
        texture = SceneContext::getInstance()->getTextureCache()->addImage(tilesetInfo->_sourceImage);
        if (!texture)
            log("TMXLayer: cannot load the tileset image \"%s\" of layer \"%s\"", tilesetInfo->_sourceImage.c_str(),
                layerInfo->_name.c_str());
    }
    const float cells = float(layerInfo->cellCount());
    ssize_t capacity = ssize_t(cells * 0.35f + 1);
    capacity = std::min<ssize_t>(std::max<ssize_t>(capacity, 1), TextureAtlas::MAX_QUADS);
    // Usually the batch is made even without a texture and then draws from
    // none; a layer whose image does not load is refused instead.
    if (!texture || !SpriteBatchNode::initWithTexture(texture, capacity))
        return false;

    _layerName = layerInfo->_name;
    _layerSize = layerInfo->_layerSize;
    // The layer keeps its own copy: the layer info keeps its array, and
    // several layers may be made from one layer info.
    free(_tiles);
    if (!tmxCopyLayerTiles(layerInfo, &_tiles, &_tileCount))
        return false;
    _opacity = layerInfo->_opacity;
    setProperties(layerInfo->getProperties());
    _contentScaleFactor = SceneContext::getInstance()->getContentScaleFactor();
    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    // The offset counts tiles and needs _mapTileSize and _layerOrientation, so both are set first.
    // The result is in pixels; dividing by the content scale gives points.
    const Vec2 offset = calculateLayerOffset(layerInfo->_offset);
    setPosition(offset.x / _contentScaleFactor, offset.y / _contentScaleFactor);
    _atlasIndexArray.clear();
    _atlasIndexArray.reserve(size_t(std::min<ssize_t>(layerInfo->cellCount(), TextureAtlas::MAX_QUADS)));
    setContentSize(Size(_layerSize.width * _mapTileSize.width / _contentScaleFactor,
                        _layerSize.height * _mapTileSize.height / _contentScaleFactor));
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

// Changes ids only; quads and _atlasIndexArray stay as they were. The count comes from the present
// layer size, not from the array, so the array must hold at least that many ids.
void TMXLayer::setTiles(uint32_t* tiles)
{
    if (tiles != _tiles)
        free(_tiles);
    _tiles = tiles;
    _tileCount = tiles ? layerCellCount() : 0;
}

bool TMXLayer::setTiles(const uint32_t* tiles, ssize_t count)
{
    const ssize_t cells = layerCellCount();
    if (!tiles || count <= 0 || count < cells) {
        log("TMXLayer: setTiles: %ld ids for layer \"%s\" of %ld cells; the tiles are left as they were",
            static_cast<long>(count), _layerName.c_str(), static_cast<long>(cells));
        return false;
    }
    // The copy is complete before the old array is freed, so a failed malloc loses nothing and the
    // source may be the old array itself.
    auto* copy = static_cast<uint32_t*>(malloc(size_t(count) * sizeof(uint32_t)));
    if (!copy) {
        log("TMXLayer: setTiles: no memory for %ld ids", static_cast<long>(count));
        return false;
    }
    memcpy(copy, tiles, size_t(count) * sizeof(uint32_t));
    free(_tiles);
    _tiles = copy;
    _tileCount = count;
    return true;
}

int64_t TMXLayer::widthInCells() const
{
    return tmxCellsAlong(_layerSize.width);
}

int64_t TMXLayer::heightInCells() const
{
    return tmxCellsAlong(_layerSize.height);
}

ssize_t TMXLayer::layerCellCount() const
{
    return tmxCellCount(_layerSize);
}

// Retains the new tileset before releasing the old one: when both are the same object, the other
// order could destroy it in between.
void TMXLayer::setTileSet(TMXTilesetInfo* info)
{
    if (info)
        info->retain();
    if (_tileSet)
        _tileSet->release();
    _tileSet = info;
}

// With _tiles null, cellOf answers -1, which is how later cell calls get refused. The atlas is not
// touched, so quads already built stay in it.
void TMXLayer::releaseMap()
{
    free(_tiles);
    _tiles = nullptr;
    _tileCount = 0;
    _atlasIndexArray.clear();
    _atlasIndexArray.shrink_to_fit();
}

std::string TMXLayer::getDescription() const
{
    char text[96];
    snprintf(text, sizeof(text), "<TMXLayer | tag = %d, size = %d,%d>", _tag, int(_layerSize.width),
             int(_layerSize.height));
    return text;
}

Value TMXLayer::getProperty(const std::string& propertyName) const
{
    return findTMXProperty(_properties, propertyName);
}

int TMXLayer::cellOf(const Vec2& pos) const
{
    return tmxCellOf(pos, _layerSize, _tiles, _tileCount);
}

int TMXLayer::cellIndex(const Vec2& pos, const char* operation) const
{
    return tmxCellIndex(pos, _layerSize, _tiles, _tileCount, _layerName, operation);
}

// Converts an offset in tiles to pixels. For 64 x 32 tiles, offset (2, 1) gives (128, -32) on an
// orthogonal map and (32, -48) on an isometric one. Staggered rows advance by half a height and
// odd ones shift by half a width, so (1, 3) gives (96, -48).
Vec2 TMXLayer::calculateLayerOffset(const Vec2& pos)
{
    const float tileW = _mapTileSize.width, tileH = _mapTileSize.height;
    switch (_layerOrientation) {
    case TMXOrientationOrtho:
        return Vec2(pos.x * tileW, -pos.y * tileH);
    case TMXOrientationIso:
        return Vec2(tileW / 2 * (pos.x - pos.y), tileH / 2 * (-pos.x - pos.y));
    case TMXOrientationStaggered:
        return Vec2(pos.x * tileW + (std::abs(int(pos.y)) % 2 == 1 ? tileW / 2 : 0), -pos.y * tileH / 2);
    default:
        return Vec2::ZERO;
    }
}

// Reads the depth settings that vertexZForPos uses later, so it must run before quads are made.
// The value "automatic" derives depth from the cell's position and selects the alpha-test shader;
// other values are read as one fixed integer.
void TMXLayer::applyLayerProperties()
{
    auto it = _properties.find("cc_vertexz");
    if (it == _properties.end())
        return;
    if (it->second.asString() == "automatic") {
        _useAutomaticVertexZ = true;
        auto alphaIt = _properties.find("cc_alpha_func");
        const float alpha = alphaIt != _properties.end() ? alphaIt->second.asFloat() : 0.0f;
        GLProgramState* state =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
        if (state) {
            setGLProgramState(state);
            GLProgram* program = state->getGLProgram();
            program->use();
            program->setUniformLocationWith1f(program->getUniformLocationForName(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE),
                                              alpha);
        }
    } else {
        _vertexZvalue = it->second.asInt();
    }
}

void TMXLayer::setupTiles()
{
    if (!_tileSet || !getTexture())
        return;
    Texture2D* texture = getTexture();
    _tileSet->_imageSize = texture->getContentSizeInPixels();
    texture->setAliasTexParameters();
    applyLayerProperties();
    if (!_tiles)
        return;
    const int64_t w = widthInCells(), h = heightInCells();
    for (int64_t y = 0; y < h; ++y) {
        // Row order makes the cell indices rise, which appendTileForGID relies on to keep
        // _atlasIndexArray sorted. The second bound stops at the end of a short array: with 95 ids
        // in a 10 x 10 layer, the last row ends at x = 4.
        for (int64_t x = 0; x < w && x + y * w < _tileCount; ++x) {
            const uint32_t gid = _tiles[x + y * w];
            if (gid != 0)
                appendTileForGID(gid, Vec2(float(x), float(y)));
        }
    }
}

// Automatic depth rises toward 0 from the top of the map to the bottom, so lower tiles come out in
// front. With 10 rows, row 3 gets -7 and row 9 gets -1; on a 10 x 10 isometric layer, cell (2, 3)
// gets -(20 - 5) = -15.
int TMXLayer::vertexZForPos(const Vec2& pos) const
{
    if (!_useAutomaticVertexZ)
        return _vertexZvalue;
    const float w = _layerSize.width, h = _layerSize.height;
    switch (_layerOrientation) {
    case TMXOrientationOrtho:
    case TMXOrientationStaggered:
        return int(-(h - pos.y));
    case TMXOrientationIso:
        return int(-(float(int(w + h)) - (pos.x + pos.y)));
    default:
        return 0;
    }
}

// Map rows count down from the top while node y grows upward, so the formulas flip y. With
// 32-pixel tiles and 10 rows, orthogonal row 0 sits at 9 * 32 = 288 pixels. Odd hexagonal columns
// drop by half a height, and odd staggered rows move right by half a width.
Vec2 TMXLayer::getPositionAt(const Vec2& pos)
{
    const float tileW = _mapTileSize.width, tileH = _mapTileSize.height;
    const float W = _layerSize.width, H = _layerSize.height;
    Vec2 ret;
    switch (_layerOrientation) {
    case TMXOrientationOrtho:
        ret = Vec2(pos.x * tileW, (H - pos.y - 1) * tileH);
        break;
    case TMXOrientationIso:
        ret = Vec2(tileW * 0.5f * (W + pos.x - pos.y - 1), tileH * 0.5f * (2 * H - pos.x - pos.y - 2));
        break;
    case TMXOrientationHex:
        ret = Vec2(pos.x * tileW * 3 * 0.25f, tileH * (H - pos.y - 1) - (int(pos.x) % 2 == 1 ? tileH / 2 : 0));
        break;
    case TMXOrientationStaggered:
        ret = Vec2(pos.x * tileW + (int(pos.y) % 2 == 1 ? tileW / 2 : 0), tileH * (H - pos.y - 1) * 0.5f);
        break;
    default:
        break;
    }
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    return Vec2(ret.x / scale, ret.y / scale);
}

Rect TMXLayer::tileRect(uint32_t gid, float scale) const
{
    return tmxTileRect(_tileSet, gid, scale);
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid)
{
    tmxSetupTileSprite(sprite, getPositionAt(pos), float(vertexZForPos(pos)), _opacity, gid);
}

// One retained sprite serves as a scratch pad for building quads, so its contents last only until
// the next call. It is taken off the batch while its rect changes and put back afterwards.
Sprite* TMXLayer::reusedTileWithRect(const Rect& rect)
{
    if (!_reusedTile) {
        _reusedTile = Sprite::createWithTexture(getTexture(), rect);
        if (!_reusedTile)
            return nullptr;
        _reusedTile->setBatchNode(this);
        _reusedTile->retain();
    } else {
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->setTextureRect(rect, false, rect.size);
        _reusedTile->setBatchNode(this);
    }
    return _reusedTile;
}

// Success is judged by whether the quad count grew. Callers add the cell to _atlasIndexArray only
// after true; otherwise the list would name a quad that does not exist. The message is logged once
// per layer.
bool TMXLayer::insertQuad(Sprite* sprite, ssize_t index)
{
    const ssize_t before = _textureAtlas->getTotalQuads();
    if (before < TextureAtlas::MAX_QUADS)
        insertQuadFromSprite(sprite, index);
    if (_textureAtlas->getTotalQuads() > before)
        return true;
    if (!_atlasFullLogged) {
        log("TMXLayer: layer \"%s\" has more than %ld tiles; the rest are not drawn", _layerName.c_str(),
            static_cast<long>(TextureAtlas::MAX_QUADS));
        _atlasFullLogged = true;
    }
    return false;
}

Sprite* TMXLayer::appendTileForGID(uint32_t gid, const Vec2& pos)
{
    // Ids below the tileset's first one get no quad: with a first id of 101, id 57 is skipped. The
    // flags are masked off first, since their bits would make a flagged id compare as larger.
    if (gid == 0 || !_tileSet || (gid & kTMXFlippedMask) < _tileSet->_firstGid)
        return nullptr;
    const int z = cellOf(pos);
    if (z < 0)
        return nullptr;
    const Rect rect = tileRect(gid, SceneContext::getInstance()->getContentScaleFactor());
    Sprite* tile = reusedTileWithRect(rect);
    if (!tile)
        return nullptr;
    setupTileSprite(tile, pos, gid);
    const ssize_t index = ssize_t(_atlasIndexArray.size());
    if (!insertQuad(tile, index))
        return nullptr;
    _atlasIndexArray.insert(_atlasIndexArray.begin() + index, z);
    return tile;
}

Sprite* TMXLayer::insertTileForGID(uint32_t gid, const Vec2& pos)
{
    const int z = cellOf(pos);
    if (z < 0)
        return nullptr;
    // The cell takes the id even when it gets no quad (below the tileset),
    // where it would usually stay 0, so reading it back gives what was set.
    _tiles[z] = gid;
    if (gid == 0 || !_tileSet || (gid & kTMXFlippedMask) < _tileSet->_firstGid)
        return nullptr;
    const Rect rect = tileRect(gid, SceneContext::getInstance()->getContentScaleFactor());
    Sprite* tile = reusedTileWithRect(rect);
    if (!tile)
        return nullptr;
    setupTileSprite(tile, pos, gid);
    // Finds the slot that keeps the list sorted by cell. With [0, 2, 5], cell 3 gets slot 2 and
    // the quad of cell 5 moves from 2 to 3.
    const ssize_t index = std::upper_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), z) - _atlasIndexArray.begin();
    if (!insertQuad(tile, index))
        return nullptr;
    _atlasIndexArray.insert(_atlasIndexArray.begin() + index, z);
    // Sprites handed out by getTileAt remember their quad by number, so those at or behind the new
    // slot must move up by one, or they would refer to a neighbour's quad.
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            if (sprite->getAtlasIndex() >= index)
                sprite->setAtlasIndex(sprite->getAtlasIndex() + 1);
        }
    }
    return tile;
}

void TMXLayer::updateTileForGID(uint32_t gid, const Vec2& pos)
{
    const int z = cellOf(pos);
    if (z < 0)
        return;
    const ssize_t index = atlasIndexForExistantZ(z);
    if (index < 0) {
        // The cell had an id but no quad (below the tileset, or the atlas
        // was full): give it one now if it can have one.
        insertTileForGID(gid, pos);
        return;
    }
    const Rect rect = tileRect(gid, _contentScaleFactor);
    Sprite* tile = reusedTileWithRect(rect);
    if (!tile)
        return;
    setupTileSprite(tile, pos, gid);
    // The cell keeps its quad slot: the scratch sprite is pointed at it, and updateTransform, with
    // the dirty mark set, writes the new tile over the old quad.
    tile->setAtlasIndex(index);
    tile->setDirty(true);
    tile->updateTransform();
    _tiles[z] = gid;
}

// Binary search, valid only while the list is sorted. In [0, 2, 5], cell 2 is found at 1, while
// cell 3 lands on the entry 5 and gives -1.
ssize_t TMXLayer::atlasIndexForExistantZ(int z) const
{
    auto it = std::lower_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), z);
    if (it == _atlasIndexArray.end() || *it != z)
        return -1;
    return it - _atlasIndexArray.begin();
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags)
{
    const int idx = cellIndex(tileCoordinate, "getTileGIDAt");
    if (idx < 0) {
        if (flags)
            *flags = TMXTileFlags(0);
        return 0;
    }
    const uint32_t tile = _tiles[idx];
    if (flags)
        *flags = TMXTileFlags(tile & kTMXFlipedAll);
    return tile & kTMXFlippedMask;
}

Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate)
{
    const int z = cellIndex(tileCoordinate, "getTileAt");
    if (z < 0)
        return nullptr;
    const uint32_t gid = _tiles[z] & kTMXFlippedMask;
    if (gid == 0)
        return nullptr;
    if (auto* existing = dynamic_cast<Sprite*>(getChildByTag(z)))
        return existing;
    const ssize_t index = atlasIndexForExistantZ(z);
    if (index < 0)
        return nullptr;
    const Rect rect = tileRect(gid, SceneContext::getInstance()->getContentScaleFactor());
    Sprite* tile = Sprite::createWithTexture(getTexture(), rect);
    if (!tile)
        return nullptr;
    tile->setBatchNode(this);
    tile->setPosition(getPositionAt(tileCoordinate));
    tile->setPositionZ(float(vertexZForPos(tileCoordinate)));
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setOpacity(_opacity);
    // The cell's quad exists already, so the sprite takes over its slot instead of adding another.
    // The tag z is what lets later calls find this sprite.
    addSpriteWithoutQuad(tile, int(index), z);
    tile->setDirty(true);
    return tile;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate)
{
    setTileGID(gid, tileCoordinate, TMXTileFlags(0));
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags)
{
    const int z = cellIndex(tileCoordinate, "setTileGID");
    if (z < 0)
        return;
    TMXTileFlags currentFlags;
    const uint32_t current = getTileGIDAt(tileCoordinate, &currentFlags);
    if (!tmxTileGIDChange(&gid, &flags, current, currentFlags))
        return;
    const uint32_t gidAndFlags = gid | flags;
    // Id 0 empties the cell. An empty cell needs a new quad, a cell with a handed-out sprite is
    // changed through that sprite, and the rest go to updateTileForGID.
    if (gid == 0) {
        removeTileAt(tileCoordinate);
    } else if (current == 0) {
        insertTileForGID(gidAndFlags, tileCoordinate);
    } else if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(z))) {
        const Rect rect = tileRect(gid, SceneContext::getInstance()->getContentScaleFactor());
        sprite->setTextureRect(rect, false, rect.size);
        if (flags)
            setupTileSprite(sprite, tileCoordinate, gidAndFlags);
        _tiles[z] = gidAndFlags;
    } else {
        updateTileForGID(gidAndFlags, tileCoordinate);
    }
}

void TMXLayer::removeTileAt(const Vec2& tileCoordinate)
{
    const int z = cellIndex(tileCoordinate, "removeTileAt");
    if (z < 0 || (_tiles[z] & kTMXFlippedMask) == 0)
        return;
    const ssize_t index = atlasIndexForExistantZ(z);
    _tiles[z] = 0;
    if (index < 0)
        return;
    _atlasIndexArray.erase(_atlasIndexArray.begin() + index);
    if (Node* sprite = getChildByTag(z)) {
        // The base version is called directly: the list entry is already gone, so this class's
        // removeChild would find the next cell at that slot, clear its id and drop its entry.
        SpriteBatchNode::removeChild(sprite, true);
    } else {
        _textureAtlas->removeQuadAtIndex(index);
        for (Node* child : _children) {
            if (auto* s = dynamic_cast<Sprite*>(child)) {
                if (s->getAtlasIndex() >= index)
                    s->setAtlasIndex(s->getAtlasIndex() - 1);
            }
        }
    }
}

void TMXLayer::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/)
{
    log("TMXLayer: addChild is not supported; use getTileAt or setTileGID");
}

void TMXLayer::removeChild(Node* node, bool cleanup)
{
    if (!node || !_children.contains(node))
        return;
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        // The sprite's quad number leads back to its cell, so removing a tile sprite also empties
        // the cell. This has to happen before the base class takes the sprite out of the batch.
        const ssize_t atlasIndex = sprite->getAtlasIndex();
        if (atlasIndex >= 0 && atlasIndex < ssize_t(_atlasIndexArray.size())) {
            const int z = _atlasIndexArray[size_t(atlasIndex)];
            if (_tiles && z >= 0 && z < _tileCount)
                _tiles[z] = 0;
            _atlasIndexArray.erase(_atlasIndexArray.begin() + atlasIndex);
        }
    }
    SpriteBatchNode::removeChild(node, cleanup);
}

} // namespace cc
