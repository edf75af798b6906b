/*
 * Draws a string from a texture of equal-sized cells, one quad for each byte of the string. The
 * forms of initWithString that take file names end in the one that takes a texture, which sets up
 * the quad list, stores the first character's code and calls setString. From there
 * updateAtlasValues writes positions, texture coordinates and colours into the shared quad list,
 * and updateColor later rewrites the colours alone.
 */
#include "2d/text/LabelAtlas.h"

#include "2d/SceneContext.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/Value.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace cc {

LabelAtlas* LabelAtlas::create()
{
    // No init runs on this path, which is one reason why setString, updateAtlasValues and
    // updateColor test _textureAtlas before using it.
    auto* label = new (std::nothrow) LabelAtlas();
    if (label)
        label->autorelease();
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap)
{
    return createWith<LabelAtlas>([&](LabelAtlas* label) {
        return label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& fntFile)
{
    auto* label = new (std::nothrow) LabelAtlas();
    if (!label)
        return nullptr;
    label->initWithString(string, fntFile);
    label->autorelease();
    return label;
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap)
{
    TextureCache* cache = SceneContext::getInstance()->getTextureCache();
    // Without a cache, null is passed on and the overload below turns it into a false result.
    Texture2D* texture = cache ? cache->addImage(charMapFile) : nullptr;
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap)
{
    if (!texture)
        return false;
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, int(string.size())))
        return false;
    // Must be set before setString, because updateAtlasValues subtracts it from each byte to find
    // the cell.
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

bool LabelAtlas::initWithString(const std::string& theString, const std::string& fntFile)
{
    const std::string full = FileUtils::getInstance()->fullPathForFilename(fntFile);
    const size_t slash = full.find_last_of('/');
    // The texture is looked up beside the description file: for fonts/digits.plist the directory
    // is fonts/.
    const std::string dir = (slash == std::string::npos ? full : full.substr(0, slash)) + "/";
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(full);
    auto get = [&dict](const char* key) {
        auto it = dict.find(key);
        // Looking up with find leaves the map unchanged, and a missing key yields an empty Value.
        return it == dict.end() ? Value() : it->second;
    };
    const std::string textureFile = dir + get("textureFilename").asString();
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    // Converts pixels to points and drops the fraction. A width of 25 at scale 2 becomes 12, which
    // updateAtlasValues scales back to 24, so cell sizes should be multiples of the scale.
    const unsigned width = unsigned(float(get("itemWidth").asInt()) / scale);
    const unsigned height = unsigned(float(get("itemHeight").asInt()) / scale);
    const int startChar = get("firstChar").asInt();
    initWithString(theString, textureFile, int(width), int(height), startChar);
    return true;
}

void LabelAtlas::setString(const std::string& label)
{
    const ssize_t len = ssize_t(label.size());
    if (_textureAtlas && len > _textureAtlas->getTotalQuads()) {
        // Growing is usually assumed to work; when it fails the old text stays rather than writing past the list.
        if (!_textureAtlas->resizeCapacity(len) || _textureAtlas->getCapacity() < len) {
            log("LabelAtlas: no room for %ld characters; the text stays \"%s\"", long(len), _string.c_str());
            return;
        }
    }
    // Stored before the call below, which takes its length and bytes from _string.
    _string = label;
    updateAtlasValues();
    setContentSize(Size(float(len) * float(_itemWidth), float(_itemHeight)));
    // The atlas's total never shrinks here: going from "12345" to "12" leaves it at 5, so this
    // count has to carry the shorter length.
    _quadsToDraw = len;
}

void LabelAtlas::updateAtlasValues()
{
    // Zero cells per row would make the modulo and division below divide by zero.
    if (_itemsPerRow <= 0 || !_textureAtlas)
        return;
    const ssize_t n = ssize_t(_string.size());
    // The quads are usually written unchecked; a list too small for the text is left alone.
    if (n > _textureAtlas->getCapacity())
        return;
    Texture2D* texture = _textureAtlas->getTexture();
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    // Cell sizes are in points and the texture's in pixels; both must be in pixels before they are
    // divided.
    const float itemWidthInPixels = _ignoreContentScaleFactor ? float(_itemWidth) : float(_itemWidth) * scale;
    const float itemHeightInPixels = _ignoreContentScaleFactor ? float(_itemHeight) : float(_itemHeight) * scale;
    const float textureWide = float(texture->getPixelsWide());
    const float textureHigh = float(texture->getPixelsHigh());
    if (textureWide <= 0 || textureHigh <= 0)
        return;

    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    for (ssize_t i = 0; i < n; ++i) {
        // With a start of 48, the byte for '5' (53) gives cell 5. A byte below the start wraps
        // around: 32 gives 240.
        const unsigned char a = (unsigned char)(uint8_t(_string[size_t(i)]) - uint8_t(_mapStartChar));
        // Here row counts cells across and col counts cells down. Cell 6 with 4 per row gives row
        // 2 and col 1; with cells 10 pixels wide on a 40-pixel texture, left is 0.5 and right
        // 0.75.
        const float row = float(a % _itemsPerRow);
        const float col = float(a / _itemsPerRow);
        const float left = row * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = col * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        V3F_C4B_T2F_Quad& q = quads[i];
        q.tl.texCoords = Tex2F(left, top);
        q.tr.texCoords = Tex2F(right, top);
        q.bl.texCoords = Tex2F(left, bottom);
        q.br.texCoords = Tex2F(right, bottom);
        const float x = float(i * _itemWidth);
        q.bl.vertices = Vec3(x, 0, 0);
        q.br.vertices = Vec3(x + float(_itemWidth), 0, 0);
        // The upper corners pair the larger y with the smaller texture coordinate, since y grows
        // upwards while cells are counted downwards.
        q.tl.vertices = Vec3(x, float(_itemHeight), 0);
        q.tr.vertices = Vec3(x + float(_itemWidth), float(_itemHeight), 0);
        q.tl.colors = q.tr.colors = q.bl.colors = q.br.colors = color;
    }
    if (n > 0) {
        _textureAtlas->setDirty(true);
        const ssize_t total = _textureAtlas->getTotalQuads();
        // Raises the total by the shortfall, and leaves it alone when enough quads are already
        // counted.
        if (n > total)
            _textureAtlas->increaseTotalQuadsWith(n - total);
    }
}

void LabelAtlas::updateColor()
{
    if (!_textureAtlas)
        return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Premultiplies the colour while alpha stays as it is: red 200 at opacity 128 becomes 100.
    if (_isOpacityModifyRGB) {
        color.r = uint8_t(color.r * _displayedOpacity / 255.0f);
        color.g = uint8_t(color.g * _displayedOpacity / 255.0f);
        color.b = uint8_t(color.b * _displayedOpacity / 255.0f);
    }
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    // Keeps the loop inside the quad list even if the string is longer than its capacity.
    const ssize_t n = std::min<ssize_t>(ssize_t(_string.size()), _textureAtlas->getCapacity());
    for (ssize_t i = 0; i < n; ++i) {
        quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
        _textureAtlas->updateQuad(&quads[i], i);
    }
}

std::string LabelAtlas::getDescription() const
{
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", _tag, _string.c_str());
}

} // namespace cc
