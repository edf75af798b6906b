#pragma once
// A grid map whose layout is a TGA image: each pixel is one cell and its
// red value names the tile drawn there (0 = empty), taken row by row from
// one tile sheet of equal items. Every non-empty cell is one quad of the
// atlas node, drawn in one batch. Row y = 0 is the bottom row of the
// picture.
//
// Map images may be 24- or 32-bit true-colour (raw or run-length) or 8-bit
// grey TGA files; other kinds are refused from their header, before any
// pixel is read. Cell coordinates outside the image are refused.

#include "2d/AtlasNode.h"
#include "base/Value.h"

#include <string>

namespace cc {

struct tImageTGA;

class TileMapAtlas : public AtlasNode {
public:
    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth,
                                int tileHeight);

    TileMapAtlas() = default;
    ~TileMapAtlas() override;

    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    // The cell's red, green and blue bytes (grey maps repeat the grey
    // value); black for a position outside the map.
    Color3B getTileAt(const Vec2& position) const;
    // Changes a non-empty cell; an empty cell has no quad and is left alone.
    void setTile(const Color3B& tile, const Vec2& position);
    // Frees the map image; cell operations are refused afterwards.
    void releaseMap();

    void updateAtlasValues() override;

    tImageTGA* getTGAInfo() const { return _TGAInfo; }
    void setTGAInfo(tImageTGA* TGAInfo) { _TGAInfo = TGAInfo; }
    const ValueMap& getPosToAtlasIndex() const { return _posToAtlasIndex; }
    int getItemsToRender() const { return _itemsToRender; }

protected:
    bool loadMapImage(const std::string& file);
    void countItems();
    void updateQuadAt(const Vec2& pos, const Color3B& value, int index);
    // Byte offset of the cell, or -1 (with a log line) outside the map.
    ssize_t cellOffset(const Vec2& position, const char* operation) const;
    int bytesPerCell() const;

    ValueMap _posToAtlasIndex;
    int _itemsToRender = 0;
    tImageTGA* _TGAInfo = nullptr;
};

} // namespace cc
