/*
 * Draws a tile map whose cells are the pixels of a TGA image: the first byte of a pixel picks the
 * tile in the sheet, and zero leaves the cell empty. Setup loads the image, counts the filled
 * cells, sizes the quad atlas to that count, then writes one quad per filled cell. The decoded
 * image stays in _TGAInfo for reading and changing cells later, while _posToAtlasIndex links a
 * cell to its quad. Loading must come first, since counting, filling and cell access all read that
 * image.
 */
#include "2d/tilemaps/TileMapAtlas.h"

#include "base/Data.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "platform/TGAlib.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

#include <cmath>
#include <cstdio>

namespace cc {

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight)
{
    return createWith<TileMapAtlas>(
        [&](TileMapAtlas* atlas) { return atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight); });
}

TileMapAtlas::~TileMapAtlas()
{
    tgaDestroy(_TGAInfo);
    _TGAInfo = nullptr;
}

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth,
                                    int tileHeight)
{
    if (!loadMapImage(mapFile))
        return false;
    countItems();
    // Checked before the atlas is built, because the count becomes its capacity.
    if (_itemsToRender > TextureAtlas::MAX_QUADS) {
        log("TileMapAtlas: \"%s\" has %d tiles; at most %ld can be drawn", mapFile.c_str(), _itemsToRender,
            static_cast<long>(TextureAtlas::MAX_QUADS));
        return false;
    }
    if (!AtlasNode::initWithTileFile(tile, tileWidth, tileHeight, _itemsToRender)) {
        log("TileMapAtlas: cannot use the tile sheet \"%s\"", tile.c_str());
        return false;
    }
    updateAtlasValues();
    setContentSize(Size(float(_TGAInfo->width * tileWidth), float(_TGAInfo->height * tileHeight)));
    return true;
}

bool TileMapAtlas::loadMapImage(const std::string& file)
{
    // The old map goes first and the pointer is cleared, so a failed load leaves no map rather
    // than a dangling one.
    tgaDestroy(_TGAInfo);
    _TGAInfo = nullptr;
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    Data data = FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull()) {
        log("TileMapAtlas: cannot read the map image \"%s\"", file.c_str());
        return false;
    }
    // Decide from the header alone whether the cells can be read.
    tImageTGA header = {};
    if (!tgaLoadHeader(data.getBytes(), data.getSize(), &header)) {
        log("TileMapAtlas: \"%s\" is not a TGA image", file.c_str());
        return false;
    }
    // Cell access reads three bytes from a colour pixel and one from a grey pixel, so palette
    // images and 16-bit colour are refused here.
    const bool trueColour = (header.type == 2 || header.type == 10) &&
                            (header.pixelDepth == 24 || header.pixelDepth == 32);
    const bool grey = header.type == 3 && header.pixelDepth == 8;
    if (!trueColour && !grey) {
        log("TileMapAtlas: \"%s\" is a TGA image of type %d at %d bits; maps must be 24- or 32-bit colour or "
            "8-bit grey",
            file.c_str(), int(header.type), int(header.pixelDepth));
        return false;
    }
    tImageTGA* info = tgaLoadBuffer(data.getBytes(), data.getSize());
    // A non-null result can still carry a failure status, so it is destroyed here; _TGAInfo only
    // takes an image that passed every check.
    if (!info || info->status != TGA_OK || !info->imageData) {
        log("TileMapAtlas: the map image \"%s\" is damaged", file.c_str());
        tgaDestroy(info);
        return false;
    }
    _TGAInfo = info;
    return true;
}

// 1 for grey, 3 or 4 for colour, and 0 when no map is loaded.
int TileMapAtlas::bytesPerCell() const { return _TGAInfo ? _TGAInfo->pixelDepth / 8 : 0; }

void TileMapAtlas::countItems()
{
    _itemsToRender = 0;
    const int step = bytesPerCell();
    const size_t cells = size_t(_TGAInfo->width) * size_t(_TGAInfo->height);
    for (size_t i = 0; i < cells; ++i) {
        // Only the first byte counts: a colour pixel (0, 200, 0) is empty. updateAtlasValues uses
        // the same test, and the two must agree or the atlas size will not match its quads.
        if (_TGAInfo->imageData[i * size_t(step)] != 0)
            _itemsToRender++;
    }
}

// Byte offset of a cell in the image, or -1 with a log line. Fractions are cut off: (2.7, 1) in a
// 10-wide, 3-byte map is cell 12, offset 36.
ssize_t TileMapAtlas::cellOffset(const Vec2& position, const char* operation) const
{
    // Written as a negated range test so that NaN coordinates are refused too.
    if (!_TGAInfo || !_TGAInfo->imageData ||
        !(position.x >= 0 && position.y >= 0 && position.x < float(_TGAInfo->width) &&
          position.y < float(_TGAInfo->height))) {
        log("TileMapAtlas: %s: cell (%g, %g) is outside the map", operation, double(position.x),
            double(position.y));
        return -1;
    }
    const size_t cell = size_t(position.x) + size_t(position.y) * size_t(_TGAInfo->width);
    return ssize_t(cell * size_t(bytesPerCell()));
}

// A cell outside the map gives black, the same colour as an all-zero cell; only the log line tells
// them apart.
Color3B TileMapAtlas::getTileAt(const Vec2& position) const
{
    const ssize_t at = cellOffset(position, "getTileAt");
    if (at < 0)
        return Color3B(0, 0, 0);
    const unsigned char* p = _TGAInfo->imageData + at;
    if (bytesPerCell() == 1)
        return Color3B(p[0], p[0], p[0]);
    return Color3B(p[0], p[1], p[2]);
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position)
{
    const ssize_t at = cellOffset(position, "setTile");
    if (at < 0)
        return;
    unsigned char* p = _TGAInfo->imageData + at;
    // Empty cells were given no quad in the atlas, so they cannot be filled afterwards.
    if (p[0] == 0) {
        log("TileMapAtlas: setTile: cell (%g, %g) is empty", double(position.x), double(position.y));
        return;
    }
    p[0] = tile.r;
    if (bytesPerCell() >= 3) {
        p[1] = tile.g;
        p[2] = tile.b;
    }
    char key[64];
    // Must give the same text as the "%d,%d" keys of updateAtlasValues: (3.5, 7) becomes "3,7".
    snprintf(key, sizeof(key), "%g,%g", double(int(position.x)), double(int(position.y)));
    auto it = _posToAtlasIndex.find(key);
    const int index = it != _posToAtlasIndex.end() ? it->second.asInt() : 0;
    updateQuadAt(Vec2(std::floor(position.x), std::floor(position.y)), tile, index);
}

// Afterwards cellOffset refuses every position, so cells can no longer be read or changed; the
// quads already built are not touched here.
void TileMapAtlas::releaseMap()
{
    tgaDestroy(_TGAInfo);
    _TGAInfo = nullptr;
}

void TileMapAtlas::updateQuadAt(const Vec2& pos, const Color3B& value, int index)
{
    if (!_textureAtlas || index < 0 || index >= _textureAtlas->getCapacity())
        return;
    const int x = int(pos.x), y = int(pos.y);
    const int r = value.r;
    // Tiles are numbered row by row from the top of the sheet: with 16 per row, value 35 is column
    // 3, row 2.
    const int column = _itemsPerRow > 0 ? r % _itemsPerRow : r;
    const int row = _itemsPerRow > 0 ? r / _itemsPerRow : 0;

    // Texture coordinates are worked out in pixels, while the vertices below stay unscaled. A
    // 32-wide item at scale 2 covers 64 pixels, so column 3 of a 512-pixel sheet runs from 0.375
    // to 0.5.
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    const float itemWidthInPixels = float(_itemWidth) * scale;
    const float itemHeightInPixels = float(_itemHeight) * scale;
    Texture2D* texture = _textureAtlas->getTexture();
    const float texW = float(texture->getPixelsWide());
    const float texH = float(texture->getPixelsHigh());

    const float left = float(column) * itemWidthInPixels / texW;
    const float right = left + itemWidthInPixels / texW;
    const float top = float(row) * itemHeightInPixels / texH;
    const float bottom = top + itemHeightInPixels / texH;

    V3F_C4B_T2F_Quad quad;
    quad.tl.texCoords = Tex2F(left, top);
    quad.tr.texCoords = Tex2F(right, top);
    quad.bl.texCoords = Tex2F(left, bottom);
    quad.br.texCoords = Tex2F(right, bottom);

    // Map row 0 sits at the bottom of the node and higher rows go upwards.
    const float x0 = float(x * _itemWidth), y0 = float(y * _itemHeight);
    const float x1 = float(x * _itemWidth + _itemWidth), y1 = float(y * _itemHeight + _itemHeight);
    quad.bl.vertices = Vec3(x0, y0, 0);
    quad.br.vertices = Vec3(x1, y0, 0);
    quad.tl.vertices = Vec3(x0, y1, 0);
    quad.tr.vertices = Vec3(x1, y1, 0);

    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;

    _textureAtlas->updateQuad(&quad, index);
    _textureAtlas->setDirty(true);
}

void TileMapAtlas::updateAtlasValues()
{
    if (!_TGAInfo || !_textureAtlas)
        return;
    int total = 0;
    const int step = bytesPerCell();
    for (int x = 0; x < _TGAInfo->width; ++x) {
        // Quad indices run down one column before the next: in a full 2 x 2 map, (0,1) gets 1 and
        // (1,0) gets 2. The bound on total keeps indices within the counted capacity.
        for (int y = 0; y < _TGAInfo->height && total < _itemsToRender; ++y) {
            const unsigned char* p = _TGAInfo->imageData + (size_t(x) + size_t(y) * _TGAInfo->width) * size_t(step);
            if (p[0] == 0)
                continue;
            const Color3B value = step == 1 ? Color3B(p[0], p[0], p[0]) : Color3B(p[0], p[1], p[2]);
            updateQuadAt(Vec2(float(x), float(y)), value, total);
            char key[32];
            snprintf(key, sizeof(key), "%d,%d", x, y);
            _posToAtlasIndex[key] = Value(total);
            total++;
        }
    }
}

} // namespace cc
