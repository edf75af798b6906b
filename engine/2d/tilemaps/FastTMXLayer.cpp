/*
 * Turns a grid of tile ids into GL quads and draws the part the window can show. draw drives the
 * steps in a fixed order: buildQuads rebuilds quads and depth groups when _quadsDirty is set,
 * cullTiles writes the indices of visible cells, then uploadIndices and refreshPrimitives hand
 * them to GL objects. Cell edits change _tiles and set the dirty flags, leaving the work to the
 * next draw. A cell turned into a Sprite has 0 in _tiles and its id in _spriteContainer, so
 * lookups consult both. setupTiles belongs before the first draw, since it stores the texture size
 * that buildQuads divides by.
 */
#include "2d/tilemaps/FastTMXLayer.h"

#include "2d/Sprite.h"
#include "2d/tilemaps/TMXLayerSupport.h"
#include "2d/tilemaps/TMXMapSupport.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Primitive.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace cc {
namespace experimental {

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return createWith<TMXLayer>(
        [&](TMXLayer* layer) { return layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo); });
}

TMXLayer::TMXLayer() = default;

// Gives back the references this layer took itself. Block members are tested because a failed
// creation leaves an empty Block, and the tile sprites are not released here because
// _spriteContainer holds no reference to them.
TMXLayer::~TMXLayer()
{
    if (_tileSet)
        _tileSet->release();
    if (_texture)
        _texture->release();
    free(_tiles);
    for (Block& block : _blocks) {
        if (block.vertexData)
            block.vertexData->release();
        if (block.vertexBuffer)
            block.vertexBuffer->release();
    }
    if (_indexBuffer)
        _indexBuffer->release();
    for (auto& entry : _primitives)
        entry.second->release();
}

// Fails only without layer or map info or when the ids cannot be copied. A missing tileset or
// image still succeeds and leaves _texture null, which makes draw return early.
bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    if (!layerInfo || !mapInfo)
        return false;
    if (tilesetInfo) {
        _texture = SceneContext::getInstance()->getTextureCache()->addImage(tilesetInfo->_sourceImage);
        if (_texture)
            _texture->retain();
        else
            log("TMXLayer: cannot load the tileset image \"%s\" of layer \"%s\"; it is not drawn",
                tilesetInfo->_sourceImage.c_str(), layerInfo->_name.c_str());
    }
    _layerName = layerInfo->_name;
    _layerSize = layerInfo->_layerSize;
    // The layer keeps its own copy: the layer info keeps its array, and
    // several layers may be made from one layer info.
    free(_tiles);
    if (!tmxCopyLayerTiles(layerInfo, &_tiles, &_tileCount))
        return false;
    _quadsDirty = true;
    setOpacity(layerInfo->_opacity);
    setProperties(layerInfo->getProperties());
    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    const Vec2& offset = layerInfo->_offset;
    const float tileW = _mapTileSize.width, tileH = _mapTileSize.height;
    // Offsets count in tiles with y pointing down, while node y points up, hence the minus signs.
    // Orthogonal example: offset (2,3) with 32x32 tiles gives (64,-96) pixels, and a content scale
    // of 2 makes that (32,-48) points. Orientations other than these two keep the default
    // position.
    Vec2 position;
    if (_layerOrientation == TMXOrientationOrtho)
        position = Vec2(offset.x * tileW, -(offset.y * tileH));
    else if (_layerOrientation == TMXOrientationIso)
        position = Vec2(tileW * 0.5f * (offset.x - offset.y), (-offset.x - offset.y) * tileH * 0.5f);
    setPosition(position.x / scale, position.y / scale);
    setContentSize(Size(_layerSize.width * tileW / scale, _layerSize.height * tileH / scale));
    buildTileToNodeTransform();
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

void TMXLayer::setTileSet(TMXTilesetInfo* info)
{
    // The new tileset is retained before the old one is released, so passing the one already held
    // cannot free it in between. Null clears the tileset.
    if (info)
        info->retain();
    if (_tileSet)
        _tileSet->release();
    _tileSet = info;
}

std::string TMXLayer::getDescription() const
{
    char text[96];
    snprintf(text, sizeof(text), "<FastTMXLayer | tag = %d, size = %d,%d>", _tag, int(_layerSize.width),
             int(_layerSize.height));
    return text;
}

Value TMXLayer::getProperty(const std::string& propertyName) const
{
    return findTMXProperty(_properties, propertyName);
}

// Gives the index into _tiles, or a negative value for a refused position; callers must test for
// that before indexing. The operation name is passed along for the log.
int TMXLayer::cellIndex(const Vec2& pos, const char* operation) const
{
    return tmxCellIndex(pos, _layerSize, _tiles, _tileCount, _layerName, operation);
}

// Builds the matrix from cell coordinates to the cell's lower left corner in points. Rows count
// downwards, so offY lifts row 0 to the top: with 10 rows of height 32, offY is 288, row 0 lands
// at y 288 and row 9 at y 0. cullTiles inverts this same matrix, so placing and culling stay in
// step.
void TMXLayer::buildTileToNodeTransform()
{
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    const float w = _mapTileSize.width / scale, h = _mapTileSize.height / scale;
    const float offY = (_layerSize.height - 1) * h;
    switch (_layerOrientation) {
    case TMXOrientationOrtho:
        _tileToNodeTransform = Mat4(w, 0, 0, 0, 0, -h, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
        break;
    case TMXOrientationIso: {
        // Moves the layer right so that no cell gets a negative x. For 10x10 cells of 64x32, offX
        // is 288: cell (0,0) lands at (288,288), cell (0,9) at (0,144) and cell (9,9) at (288,0).
        const float offX = (_layerSize.width - 1) * w / 2;
        _tileToNodeTransform = Mat4(w / 2, -w / 2, 0, offX, -h / 2, -h / 2, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
        break;
    }
    case TMXOrientationHex:
        // Each column steps right by h * 0.8660254 and drops by half a tile height, so
        // neighbouring columns interlock.
        _tileToNodeTransform = Mat4(h * 0.8660254f, 0, 0, 0, -h / 2, -h, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
        break;
    default:
        _tileToNodeTransform = Mat4::IDENTITY;
        break;
    }
}

// Does no bounds check: a coordinate outside the layer simply extends the grid.
Vec2 TMXLayer::getPositionAt(const Vec2& pos)
{
    Vec4 v(pos.x, pos.y, 0, 1);
    _tileToNodeTransform.transformVector(&v);
    return Vec2(v.x, v.y);
}

void TMXLayer::setupTiles()
{
    if (_tileSet && _texture) {
        // Kept in pixels, the unit buildQuads relies on when it divides tileset rectangles by this
        // size to get texture coordinates.
        _tileSet->_imageSize = _texture->getContentSizeInPixels();
        _texture->setAliasTexParameters();
    }
    auto it = _properties.find("cc_vertexz");
    if (it == _properties.end())
        return;
    // "automatic" gives cells a depth by position and switches to the alpha test shader, because
    // transparent texels that passed would still write depth and hide tiles behind them. The
    // threshold is 0 unless cc_alpha_func is set. Other values are read as one integer depth for
    // the whole layer.
    if (it->second.asString() == "automatic") {
        _useAutomaticVertexZ = true;
        auto alphaIt = _properties.find("cc_alpha_func");
        const float alpha = alphaIt != _properties.end() ? alphaIt->second.asFloat() : 0.0f;
        setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST));
        if (getGLProgramState())
            getGLProgramState()->setUniformFloat(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE, alpha);
    } else {
        _vertexZvalue = it->second.asInt();
    }
}

// Automatic depth grows towards the bottom of the map, so lower cells come out in front. With 10
// rows, an orthogonal layer gives row 0 depth -10 and row 9 depth -1; a 10x10 isometric layer
// gives cell (0,0) -20 and cell (9,9) -2. Other orientations get 0. Each distinct depth becomes
// its own draw group, so automatic depth costs more commands.
int TMXLayer::vertexZForPos(const Vec2& pos) const
{
    if (!_useAutomaticVertexZ)
        return _vertexZvalue;
    const float w = _layerSize.width, h = _layerSize.height;
    if (_layerOrientation == TMXOrientationOrtho)
        return int(-(h - pos.y));
    if (_layerOrientation == TMXOrientationIso)
        return int(-(float(int(w + h)) - (pos.x + pos.y)));
    return 0;
}

void TMXLayer::buildQuads()
{
    if (!_quadsDirty)
        return;
    _quadsDirty = false;
    // Cleared before the checks below, so a layer that lost its tileset or texture does not keep
    // quads from an earlier build.
    _tileToQuadIndex.clear();
    _totalQuads.clear();
    _indices.clear();
    _indicesVertexZOffsets.clear();
    if (!_tiles || !_tileSet || !_texture)
        return;

    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    const Size tileSize(_tileSet->_tileSize.width / scale, _tileSet->_tileSize.height / scale);
    const Size texSize = _tileSet->_imageSize;
    // Cells past the ids (a size set later than the ids) have no quad.
    const int64_t width = tmxCellsAlong(_layerSize.width), height = tmxCellsAlong(_layerSize.height);
    // -1 marks a cell without a quad, which cullTiles skips.
    _tileToQuadIndex.assign(size_t(_tileCount), -1);
    _totalQuads.reserve(size_t(_tileCount));

    int quad = 0;
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width && x + width * y < _tileCount; ++x) {
            const int i = int(x + width * y);
            const uint32_t tileGID = _tiles[i];
            if (tileGID == 0)
                continue;
            _tileToQuadIndex[size_t(i)] = quad;
            Vec4 node(float(x), float(y), 0, 1);
            _tileToNodeTransform.transformVector(&node);
            const int z = vertexZForPos(Vec2(float(x), float(y)));
            // For now the map counts quads per depth and block; the loop after the cells turns
            // these counts into start offsets. Quad 16383 still belongs to block 0 and quad 16384
            // opens block 1.
            _indicesVertexZOffsets[DepthKey(z, quad / MAX_QUADS_PER_BLOCK)] += 1;

            float ex = tileSize.width, ey = tileSize.height;
            // A diagonal flip transposes the tile, so its width and height on screen change
            // places.
            if (tileGID & kTMXTileDiagonalFlag)
                std::swap(ex, ey);
            float left = node.x, right = node.x + ex;
            // bottom holds the larger y and top the smaller one. That pairs with the texture
            // coordinates below, where the bl and br corners take vT, the image's upper edge: a 32
            // high tile at y 288 shows its upper edge at y 320 and stands upright.
            float bottom = node.y + ey, top = node.y;
            // Flips swap the corner positions and leave the texture coordinates alone, which
            // mirrors the image within the same rectangle.
            if (tileGID & kTMXTileVerticalFlag)
                std::swap(top, bottom);
            if (tileGID & kTMXTileHorizontalFlag)
                std::swap(left, right);

            V3F_C4B_T2F_Quad q;
            const float zf = float(z);
            // Exchanging the br and tl corners makes the image's horizontal axis run down the
            // screen. Combined with the flips above, this yields quarter turns: diagonal plus
            // horizontal puts the image's upper left corner at the upper right, a clockwise turn.
            if (tileGID & kTMXTileDiagonalFlag) {
                q.bl.vertices = Vec3(left, bottom, zf);
                q.br.vertices = Vec3(left, top, zf);
                q.tl.vertices = Vec3(right, bottom, zf);
                q.tr.vertices = Vec3(right, top, zf);
            } else {
                q.bl.vertices = Vec3(left, bottom, zf);
                q.br.vertices = Vec3(right, bottom, zf);
                q.tl.vertices = Vec3(left, top, zf);
                q.tr.vertices = Vec3(right, top, zf);
            }
            const Rect rect = _tileSet->getRectForGID(tileGID);
            // Pixels to the 0..1 range: a 32 wide tile at x 32 in a 256 wide texture runs from
            // 0.125 to 0.25.
            const float uL = rect.origin.x / texSize.width;
            const float uR = uL + rect.size.width / texSize.width;
            const float vT = rect.origin.y / texSize.height;
            const float vB = vT + rect.size.height / texSize.height;
            q.bl.texCoords = Tex2F(uL, vT);
            q.br.texCoords = Tex2F(uR, vT);
            q.tl.texCoords = Tex2F(uL, vB);
            q.tr.texCoords = Tex2F(uR, vB);
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = Color4B(255, 255, 255, 255);
            _totalQuads.push_back(q);
            quad++;
        }
    }
    // Room for every quad being visible, two triangles of three indices each, so cullTiles can
    // fill any group without resizing.
    _indices.assign(size_t(quad) * 6, 0);

    // Replaces each count by the sum of those before it, in quads rather than indices. Counts of 4
    // and 2 become starts 0 and 4, so each depth and block owns a separate stretch of _indices.
    int offset = 0;
    for (auto& entry : _indicesVertexZOffsets) {
        const int count = entry.second;
        entry.second = offset;
        offset += count;
    }
    uploadVertices();
}

void TMXLayer::uploadVertices()
{
    // Unbinds the current vertex array object, so that the buffer work below does not alter its
    // recorded state.
    GL::bindVAO(0);
    const int quads = int(_totalQuads.size());
    // Rounds up: 20000 quads need 2 blocks, holding 16384 and 3616, and no quads need none. A full
    // block has 65536 vertices, whose last index, 65535, is the largest a 16-bit index can hold.
    const int blocksNeeded = (quads + MAX_QUADS_PER_BLOCK - 1) / MAX_QUADS_PER_BLOCK;
    for (int b = 0; b < blocksNeeded; ++b) {
        const int first = b * MAX_QUADS_PER_BLOCK;
        const int count = std::min(MAX_QUADS_PER_BLOCK, quads - first);
        if (b >= int(_blocks.size()) || !_blocks[size_t(b)].vertexBuffer ||
            _blocks[size_t(b)].vertexBuffer->getVertexNumber() < 4 * count) {
            // A new block, or one that must grow: primitives of the old one go.
            if (b < int(_blocks.size())) {
                Block& old = _blocks[size_t(b)];
                // These primitives were made from the vertex data about to be released. With them
                // gone, refreshPrimitives creates new ones on the new data.
                for (auto it = _primitives.begin(); it != _primitives.end();) {
                    if (it->first.second == b) {
                        it->second->release();
                        it = _primitives.erase(it);
                    } else {
                        ++it;
                    }
                }
                if (old.vertexData)
                    old.vertexData->release();
                if (old.vertexBuffer)
                    old.vertexBuffer->release();
                old = Block();
            } else {
                _blocks.resize(size_t(b) + 1);
            }
            // Taken only after the resize, which may move the blocks and would leave an earlier
            // reference dangling.
            Block& block = _blocks[size_t(b)];
            block.vertexBuffer = VertexBuffer::create(int(sizeof(V3F_C4B_T2F)), 4 * count);
            block.vertexData = VertexData::create();
            if (!block.vertexBuffer || !block.vertexData) {
                // Nothing has been retained yet, so clearing the pointers is enough. The empty
                // block is passed over by refreshPrimitives and tried again at the next rebuild.
                block = Block();
                continue;
            }
            block.vertexBuffer->retain();
            block.vertexData->retain();
            // The streams follow the vertex layout: three position floats fill bytes 0 to 11, four
            // colour bytes 12 to 15, and two texture floats start at 16. The colour bytes are
            // normalised, so 255 reaches the shader as 1.0.
            block.vertexData->setStream(block.vertexBuffer,
                                        VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3));
            block.vertexData->setStream(
                block.vertexBuffer, VertexStreamAttribute(12, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4, true));
            block.vertexData->setStream(block.vertexBuffer,
                                        VertexStreamAttribute(16, GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_FLOAT, 2));
        }
        if (_blocks[size_t(b)].vertexBuffer)
            _blocks[size_t(b)].vertexBuffer->updateVertices(&_totalQuads[size_t(first)], 4 * count, 0);
    }
}

// Takes the window rectangle in node space and writes six indices for each cell that may touch it,
// grouped by depth and block. On return _indicesVertexZNumber holds the visible quads per group,
// without the empty groups.
void TMXLayer::cullTiles(const Rect& rect)
{
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    const Size mapTile(_mapTileSize.width / scale, _mapTileSize.height / scale);
    const Size tile(_tileSet->_tileSize.width / scale, _tileSet->_tileSize.height / scale);
    const Mat4 nodeToTile = _tileToNodeTransform.getInversed();

    Rect visible = RectApplyTransform(rect, nodeToTile);
    // A cell's matrix position is its lower edge, so its upper edge maps to one row less. With 10
    // rows of height 32, a window from y 0 to 320 maps to rows -1 to 9; adding 1 gives 0 to 10,
    // which covers rows 0 to 9.
    visible.origin.y += 1;
    // The sizes must be worked out before the origin is floored, as they need its fraction. An x
    // of 1.3 with width 2.5 gives ceil(3.8) - floor(1.3) = 3, covering columns 1 to 3.
    visible.size.width = std::ceil(visible.origin.x + visible.size.width) - std::floor(visible.origin.x);
    visible.size.height = std::ceil(visible.origin.y + visible.size.height) - std::floor(visible.origin.y);
    visible.origin.x = std::floor(visible.origin.x);
    visible.origin.y = std::floor(visible.origin.y);

    // Tiles larger than the map cell reach into neighbouring cells, so the range is widened to
    // keep them from vanishing at the window's edge. The longer side is used for both directions
    // because a diagonal flip can swap them. Orthogonal 64 pixel tiles on a 32 pixel grid add
    // ceil(2) - 1 = 1 cell; tiles that fit add none.
    const float m = std::max(tile.width, tile.height);
    int overX = 0, overY = 0;
    if (_layerOrientation == TMXOrientationOrtho) {
        overX = std::max(0, int(std::ceil(m / mapTile.width) - 1));
        overY = std::max(0, int(std::ceil(m / mapTile.height) - 1));
    } else if (_layerOrientation == TMXOrientationIso) {
        const Rect over = RectApplyTransform(
            Rect(0, 0, std::max(0.0f, m - mapTile.width), std::max(0.0f, m - mapTile.height)), nodeToTile);
        overX = int(std::ceil(over.origin.x + over.size.width) - std::floor(over.origin.x));
        overY = int(std::ceil(over.origin.y + over.size.height) - std::floor(over.origin.y));
    }

    // Starts as a copy of the group offsets and serves as a write cursor per group, moved on by
    // one for each visible quad.
    _indicesVertexZNumber = _indicesVertexZOffsets;
    const int64_t width = tmxCellsAlong(_layerSize.width), height = tmxCellsAlong(_layerSize.height);
    const float yLow = visible.origin.y - float(overY);
    const float xLow = visible.origin.x - float(overX);
    // Negative starts are clamped to 0 and ends to the layer size, so a window entirely off the
    // layer leaves the loops empty.
    const int yBegin = yLow > 0 ? int(yLow) : 0;
    const int xBegin = xLow > 0 ? int(xLow) : 0;
    const float yHigh = std::min(visible.origin.y + visible.size.height + float(overY), float(height));
    const float xHigh = std::min(visible.origin.x + visible.size.width + float(overX), float(width));
    const int yEnd = yHigh > 0 ? int(yHigh) : 0;
    const int xEnd = xHigh > 0 ? int(xHigh) : 0;

    for (int y = yBegin; y < yEnd; ++y) {
        for (int x = xBegin; x < xEnd; ++x) {
            const int64_t i = y * width + x;
            // The index only grows along a row, so the rest of the row would be out of range too.
            if (i >= int64_t(_tileToQuadIndex.size()) || i >= _tileCount)
                break;
            const int quad = _tileToQuadIndex[size_t(i)];
            if (_tiles[i] == 0 || quad < 0)
                continue;
            // Has to give the same depth as in buildQuads, since depth and block together select
            // the stretch reserved for this quad.
            const int z = vertexZForPos(Vec2(float(x), float(y)));
            int& slot = _indicesVertexZNumber[DepthKey(z, quad / MAX_QUADS_PER_BLOCK)];
            const size_t at = size_t(slot) * 6;
            slot++;
            if (at + 6 > _indices.size())
                continue;
            // Vertex numbers restart in each block: quad 16385 is the second quad of block 1 and
            // starts at vertex 4.
            const uint16_t base = uint16_t(4 * (quad % MAX_QUADS_PER_BLOCK));
            // The two triangles share the edge between vertices 1 and 2.
            _indices[at + 0] = uint16_t(base + 0);
            _indices[at + 1] = uint16_t(base + 1);
            _indices[at + 2] = uint16_t(base + 2);
            _indices[at + 3] = uint16_t(base + 3);
            _indices[at + 4] = uint16_t(base + 2);
            _indices[at + 5] = uint16_t(base + 1);
        }
    }
    for (auto it = _indicesVertexZNumber.begin(); it != _indicesVertexZNumber.end();) {
        // Cursor minus start is the number of visible quads: a group that starts at 4 and ends at
        // 7 has 3. Groups at 0 are dropped, and draw skips whatever is not listed.
        it->second -= _indicesVertexZOffsets[it->first];
        if (it->second == 0)
            it = _indicesVertexZNumber.erase(it);
        else
            ++it;
    }
}

void TMXLayer::uploadIndices()
{
    if (_indices.empty())
        return;
    // The buffer is replaced only when it is too small. The primitives were created with the old
    // buffer, so they go first; if creation then fails, none are left and nothing is drawn.
    if (!_indexBuffer || _indexBuffer->getIndexNumber() < int(_indices.size())) {
        for (auto& entry : _primitives)
            entry.second->release();
        _primitives.clear();
        if (_indexBuffer)
            _indexBuffer->release();
        _indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, int(_indices.size()));
        if (!_indexBuffer)
            return;
        _indexBuffer->retain();
    }
    _indexBuffer->updateIndices(_indices.data(), int(_indices.size()), 0);
}

// Points each visible group's primitive at its stretch of the shared index buffer, creating it on
// first use. Offsets and counts are in quads, hence the factor 6: start 4 with 3 quads becomes
// index 24 and 18 indices.
void TMXLayer::refreshPrimitives()
{
    if (!_indexBuffer)
        return;
    for (const auto& entry : _indicesVertexZNumber) {
        const int start = _indicesVertexZOffsets[entry.first] * 6;
        const int count = entry.second * 6;
        auto it = _primitives.find(entry.first);
        if (it == _primitives.end()) {
            const int block = entry.first.second;
            if (block >= int(_blocks.size()) || !_blocks[size_t(block)].vertexData)
                continue;
            Primitive* primitive = Primitive::create(_blocks[size_t(block)].vertexData, _indexBuffer, GL_TRIANGLES);
            if (!primitive)
                continue;
            primitive->retain();
            it = _primitives.emplace(entry.first, primitive).first;
        }
        it->second->setStart(start);
        it->second->setCount(count);
    }
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    _lastCommandCount = 0;
    if (!_texture || !_tileSet || !_tiles)
        return;
    buildQuads();
    // With no flags from the parent and no change of its own, the layer reuses the indices and
    // primitive ranges of an earlier draw.
    if (flags != 0 || _dirty) {
        const Size winSize = SceneContext::getInstance()->getWinSize();
        // The inverse transform brings the window into the layer's node space, which cullTiles
        // expects.
        const Rect screen = RectApplyTransform(Rect(0, 0, winSize.width, winSize.height), transform.getInversed());
        cullTiles(screen);
        uploadIndices();
        refreshPrimitives();
        _dirty = false;
    }
    // Sized before the loop because the renderer is given pointers to the elements; growing the
    // vector between two addCommand calls would leave the earlier pointers dangling.
    if (_renderCommands.size() < _primitives.size())
        _renderCommands.resize(_primitives.size());
    size_t next = 0;
    for (const auto& entry : _primitives) {
        // Primitives of depths with no visible cell this frame keep their
        // old range, whose indices now hold other cells; usually they are
        // drawn anyway, here only the depths visible now are.
        if (_indicesVertexZNumber.find(entry.first) == _indicesVertexZNumber.end())
            continue;
        if (entry.second->getCount() <= 0)
            continue;
        PrimitiveCommand& command = _renderCommands[next++];
        command.init(float(entry.first.first), _texture->getName(), getGLProgramState(), BlendFunc::ALPHA_NON_PREMULTIPLIED,
                     entry.second, _modelViewTransform);
        renderer->addCommand(&command);
        _lastCommandCount++;
    }
}

// Returns the id without its flip bits, which go to flags when that is given. A 0 in _tiles may
// mean an empty cell or one turned into a sprite, so the sprite container is asked before the cell
// counts as empty.
uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags)
{
    const int idx = cellIndex(tileCoordinate, "getTileGIDAt");
    if (idx < 0) {
        if (flags)
            *flags = TMXTileFlags(0);
        return 0;
    }
    uint32_t tile = _tiles[idx];
    if (tile == 0) {
        auto it = _spriteContainer.find(idx);
        if (it != _spriteContainer.end())
            tile = it->second.second;
    }
    if (flags)
        *flags = TMXTileFlags(tile & kTMXFlipedAll);
    return tile & kTMXFlippedMask;
}

// Hands the cell over from the quads to a Sprite child; later calls return that same sprite. An
// empty cell gives null.
Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate)
{
    const int index = cellIndex(tileCoordinate, "getTileAt");
    if (index < 0)
        return nullptr;
    const uint32_t gid = getTileGIDAt(tileCoordinate);
    if (gid == 0)
        return nullptr;
    auto it = _spriteContainer.find(index);
    if (it != _spriteContainer.end())
        return it->second.first;
    if (!_tileSet || !_texture)
        return nullptr;
    const Rect rect = tmxTileRect(_tileSet, gid, SceneContext::getInstance()->getContentScaleFactor());
    Sprite* tile = Sprite::createWithTexture(_texture, rect);
    if (!tile)
        return nullptr;
    // getPositionAt gives the lower left corner, so the sprite must be anchored there.
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setPosition(getPositionAt(tileCoordinate));
    tile->setPositionZ(float(vertexZForPos(tileCoordinate)));
    tile->setOpacity(getOpacity());
    // The tag is the cell index, which lets forgetTileSprite find the entry directly. The same
    // index as z-order stacks sprites row by row.
    tile->setTag(index);
    addChild(tile, index);
    _spriteContainer.emplace(index, std::make_pair(tile, gid));
    // Clearing the id takes the cell out of the next quad build; otherwise it would be drawn both
    // as a quad and as a sprite.
    if (_tiles[index] != 0) {
        _tiles[index] = 0;
        _quadsDirty = true;
        _dirty = true;
    }
    return tile;
}

void TMXLayer::removeTileAt(const Vec2& tileCoordinate)
{
    const int index = cellIndex(tileCoordinate, "removeTileAt");
    if (index < 0 || getTileGIDAt(tileCoordinate) == 0)
        return;
    if (_tiles[index] != 0) {
        _tiles[index] = 0;
        _quadsDirty = true;
        _dirty = true;
    }
    auto it = _spriteContainer.find(index);
    // The override of removeChild also erases the container entry, so the iterator must not be
    // used after this call.
    if (it != _spriteContainer.end())
        removeChild(it->second.first, true);
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate)
{
    setTileGID(gid, tileCoordinate, TMXTileFlags(0));
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags)
{
    const int index = cellIndex(tileCoordinate, "setTileGID");
    if (index < 0)
        return;
    TMXTileFlags currentFlags;
    const uint32_t current = getTileGIDAt(tileCoordinate, &currentFlags);
    // May rewrite gid and flags through the pointers, so the combined value is formed only
    // afterwards. False means there is nothing to change.
    if (!tmxTileGIDChange(&gid, &flags, current, currentFlags))
        return;
    const uint32_t gidAndFlags = gid | flags;
    if (gid == 0) {
        removeTileAt(tileCoordinate);
        return;
    }
    auto it = _spriteContainer.find(index);
    // A cell that is already a sprite is changed in place. Its entry in _tiles stays 0, so no
    // quads are rebuilt, and the container gets the new id because getTileGIDAt reads it from
    // there.
    if (current != 0 && it != _spriteContainer.end() && _tileSet) {
        Sprite* sprite = it->second.first;
        const Rect rect = tmxTileRect(_tileSet, gid, SceneContext::getInstance()->getContentScaleFactor());
        sprite->setTextureRect(rect, false, rect.size);
        sprite->setLocalZOrder(index);
        if (flags)
            setupTileSprite(sprite, tileCoordinate, gidAndFlags);
        it->second.second = gidAndFlags;
        return;
    }
    if (_tiles[index] != gidAndFlags) {
        _tiles[index] = gidAndFlags;
        _quadsDirty = true;
        _dirty = true;
    }
}

void TMXLayer::removeChild(Node* node, bool cleanup)
{
    if (!node)
        return;
    // Must come before the base call, which may free the node while its tag and address are still
    // needed here.
    forgetTileSprite(node);
    Node::removeChild(node, cleanup);
}

void TMXLayer::removeAllChildrenWithCleanup(bool cleanup)
{
    // The container holds its sprites unretained: once they stop being
    // children they may be freed, so none of them may stay listed.
    _spriteContainer.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

void TMXLayer::forgetTileSprite(Node* node)
{
    auto it = _spriteContainer.find(node->getTag());
    // Other children can carry the same tag, so the pointer has to match as well before the entry
    // is dropped.
    if (it != _spriteContainer.end() && it->second.first == node) {
        _spriteContainer.erase(it);
        return;
    }
    // Usually only the entry under the node's tag is looked at; a sprite
    // whose tag a caller changed would then stay listed after it is freed.
    for (it = _spriteContainer.begin(); it != _spriteContainer.end(); ++it) {
        if (it->second.first == node) {
            _spriteContainer.erase(it);
            return;
        }
    }
}

// Applies position, depth, opacity and the flip bits in gid to the sprite; gid is therefore passed
// with its flags, as setTileGID does.
void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid)
{
    tmxSetupTileSprite(sprite, getPositionAt(pos), float(vertexZForPos(pos)), getOpacity(), gid);
}

} // namespace experimental
} // namespace cc
