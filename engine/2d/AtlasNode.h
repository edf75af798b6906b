#pragma once
// The base of nodes that draw a grid of equal tiles cut from one texture
// (character-map labels, tile-map atlases). It owns a TextureAtlas whose
// quads a subclass fills in updateAtlasValues, knows the tile size and how
// many tiles fit across and down the texture, and draws the first
// quads-to-draw quads of the atlas with one quad command.
//
// Colour: with opacity-modifies-RGB (premultiplied textures) the colour
// handed to Node is the set colour times the opacity, and getColor returns
// the colour as set. The displayed colour and opacity are written into every
// quad of the atlas whenever they change.

#include "2d/Node.h"
#include "2d/Protocols.h"
#include "base/Types.h"
#include "renderer/QuadCommand.h"

#include <string>
#include <sys/types.h>

namespace cc {

class Texture2D;
class TextureAtlas;

class AtlasNode : public Node, public TextureProtocol {
public:
    // The tile image through the texture cache; null when it cannot be
    // loaded or the node cannot be initialised.
    static AtlasNode* create(const std::string& filename, int tileWidth, int tileHeight, int itemsToRender);

    // Fills the atlas quads; nothing here (subclasses build their tiles).
    virtual void updateAtlasValues();

    // TextureProtocol
    Texture2D* getTexture() const override;
    // Replaces the atlas texture; blend function and opacity-modifies-RGB
    // follow its premultiplied flag. A null texture stops the drawing.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Node
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    // Writes the displayed colour and opacity into the atlas quads.
    void updateColor() override;

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retains the new atlas, releases the old one.
    void setTextureAtlas(TextureAtlas* textureAtlas);
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }

    // Measure the texture in pixels rather than points when counting the
    // tiles; takes effect at the next count, so set it before initialising.
    void setIgnoreContentScaleFactor(bool ignoreContentScaleFactor)
    {
        _ignoreContentScaleFactor = ignoreContentScaleFactor;
    }
    bool isIgnoreContentScaleFactor() const { return _ignoreContentScaleFactor; }

    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

    // The texture of `tile` from the director's texture cache.
    bool initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);
    // A new atlas of itemsToRender quads over the texture. False (with a
    // log line) without a texture or when the atlas cannot be made.
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    // Public so that create helpers and bindings can construct nodes; use
    // create() to follow the autorelease convention.
    AtlasNode() = default;
    ~AtlasNode() override;

protected:
    // Tiles across and down the texture.
    void calculateMaxItems();
    // Blend function and opacity-modifies-RGB from the texture's
    // premultiplied flag.
    void updateBlendFunc();
    void updateOpacityModifyRGB();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _colorUnmodified = Color3B(255, 255, 255);
    TextureAtlas* _textureAtlas = nullptr;
    bool _isOpacityModifyRGB = true;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    ssize_t _quadsToDraw = 0;
    // Kept for subclasses that draw with a uniform colour; not used here.
    int _uniformColor = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand;
};

} // namespace cc
