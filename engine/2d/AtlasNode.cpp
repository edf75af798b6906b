/*
 * Draws tiles of one texture as a batch of quads held in a retained TextureAtlas. Initialisation
 * builds the atlas, derives blend function and opacity flag from the texture, counts the tiles
 * that fit and picks the shader; draw then submits the quads as one command. setColor scales the
 * colour by the opacity when the flag is on, and updateColor copies the displayed result into the
 * quads. The flag, _colorUnmodified and Node's colour have to change together.
 */
#include "2d/AtlasNode.h"

#include "2d/SceneContext.h"
#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

#include <algorithm>
#include <new>

namespace cc {

AtlasNode* AtlasNode::create(const std::string& filename, int tileWidth, int tileHeight, int itemsToRender)
{
    return createWith<AtlasNode>([&](AtlasNode* node) {
        return node->initWithTileFile(filename, tileWidth, tileHeight, itemsToRender);
    });
}

AtlasNode::~AtlasNode()
{
    if (_textureAtlas)
        _textureAtlas->release();
}

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender)
{
    TextureCache* cache = SceneContext::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(tile) : nullptr;
    if (!texture) {
        log("AtlasNode: could not load the tile image \"%s\"", tile.c_str());
        return false;
    }
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender)
{
    // Without a texture there is nothing to cut tiles from; every later step
    // reads it.
    if (!texture) {
        log("AtlasNode: no texture to cut tiles from");
        return false;
    }

    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    // updateBlendFunc below reads the colour through getColor, which returns this white while the
    // flag is true, so a repeated initialisation also drops an earlier tint from Node.
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    TextureAtlas* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas)
        return false;
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        log("AtlasNode: could not make an atlas of %d quads", itemsToRender);
        atlas->release();
        return false;
    }
    // A second initialisation replaces the first atlas.
    setTextureAtlas(atlas);
    // setTextureAtlas took its own reference; keeping the one from new as well would leak the
    // atlas.
    atlas->release();

    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    _quadsToDraw = itemsToRender;

    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::calculateMaxItems()
{
    Texture2D* texture = _textureAtlas ? _textureAtlas->getTexture() : nullptr;
    if (!texture) {
        _itemsPerRow = _itemsPerColumn = 0;
        return;
    }
    const Size s = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // A tile without extent fits no times (and must not divide by zero).
    _itemsPerColumn = _itemHeight > 0 ? int(s.height / float(_itemHeight)) : 0;
    // The cast drops a partial tile: a texture 256 wide with tiles 48 wide gives 5.33, so 5 per
    // row.
    _itemsPerRow = _itemWidth > 0 ? int(s.width / float(_itemWidth)) : 0;
}

void AtlasNode::updateAtlasValues()
{
}

Texture2D* AtlasNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas) {
        log("AtlasNode: setTexture before the node has an atlas");
        return;
    }
    _textureAtlas->setTexture(texture);
    if (texture) {
        updateBlendFunc();
        updateOpacityModifyRGB();
    }
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    // Retain comes before release so that passing the atlas the node already holds cannot destroy
    // it in between.
    if (textureAtlas)
        textureAtlas->retain();
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = textureAtlas;
}

// Overwrites whatever setBlendFunc chose, so a custom blend function has to be set after
// initialisation or setTexture.
void AtlasNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    if (!texture)
        return;
    if (texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// Assigns the flag without recomputing the colour. The callers here run updateBlendFunc first,
// which has already sent the same value through setOpacityModifyRGB.
void AtlasNode::updateOpacityModifyRGB()
{
    if (Texture2D* texture = getTexture())
        _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
}

// ---- colour ----

const Color3B& AtlasNode::getColor() const
{
    return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor();
}

void AtlasNode::setColor(const Color3B& color)
{
    Color3B shown = color;
    _colorUnmodified = color;
    if (_isOpacityModifyRGB) {
        // The product is an int, so it does not overflow the byte: red 200 at opacity 128 gives
        // 25600 / 255, stored as 100.
        shown.r = uint8_t(shown.r * _displayedOpacity / 255);
        shown.g = uint8_t(shown.g * _displayedOpacity / 255);
        shown.b = uint8_t(shown.b * _displayedOpacity / 255);
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(uint8_t opacity)
{
    // Has to come first, because setColor scales by _displayedOpacity.
    Node::setOpacity(opacity);
    // The colour handed to Node carries the opacity: recompute it.
    if (_isOpacityModifyRGB)
        setColor(_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool value)
{
    // Read before the flag changes, because getColor chooses its source by the flag. Read
    // afterwards, a switch from true to false would return the scaled colour and lose the original
    // brightness.
    const Color3B oldColor = getColor();
    _isOpacityModifyRGB = value;
    setColor(oldColor);
}

void AtlasNode::updateColor()
{
    // Usually the quads keep their colour until rebuilt; they take the displayed
    // colour at once, so a tint or fade shows straight away.
    if (!_textureAtlas)
        return;
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    if (!quads)
        return;
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Covers the whole capacity, not only _quadsToDraw, so quads that come into use later already
    // have the current colour.
    const ssize_t count = _textureAtlas->getCapacity();
    for (ssize_t i = 0; i < count; ++i) {
        quads[i].tl.colors = color;
        quads[i].bl.colors = color;
        quads[i].tr.colors = color;
        quads[i].br.colors = color;
    }
}

// ---- drawing ----

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    Texture2D* texture = getTexture();
    if (!renderer || !texture || !_glProgramState)
        return;
    // The command reads the quads straight from the atlas: never more than
    // the atlas holds.
    const ssize_t count = std::clamp<ssize_t>(_quadsToDraw, 0, _textureAtlas->getCapacity());
    // A _quadsToDraw of 50 over a capacity of 30 passes 30 here, a negative one 0.
    _quadCommand.init(_globalZOrder, texture->getName(), _glProgramState, _blendFunc, _textureAtlas->getQuads(),
                      int64_t(count), transform);
    renderer->addCommand(&_quadCommand);
}

} // namespace cc
