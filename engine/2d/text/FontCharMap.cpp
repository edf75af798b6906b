/*
 * Builds fonts from an image cut into equal cells. The property-list and image-file factories both
 * end in the texture factory, which refuses cell sizes of 0 or less, so createFontAtlas can divide
 * by them. createFontAtlas then walks the grid, writes one definition per cell and adds the image
 * as the atlas's page. Cell sizes and positions on the page are in points, while the line height
 * and the advance are multiplied back to pixels.
 */
#include "2d/text/FontCharMap.h"

#include "2d/text/FontAtlas.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "base/Value.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cc {

namespace {

// A missing key reads as 0: a cell size of 0 makes the texture factory refuse the font, while a
// firstChar of 0 starts the grid at code 0.
int valueAsInt(const ValueMap& dict, const char* key)
{
    auto it = dict.find(key);
    return it == dict.end() ? 0 : it->second.asInt();
}

} // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plistFile);
    // The slash is kept, so "fonts/map.plist" gives "fonts/" and the image is looked for beside
    // the list.
    const size_t slash = fullPath.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fullPath);

    auto it = dict.find("textureFilename");
    const std::string textureFile = directory + (it == dict.end() ? std::string() : it->second.asString());
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    // The list gives pixels: 32 at a content scale of 2 becomes 16 points. The cast drops
    // fractions.
    const int width = int(float(valueAsInt(dict, "itemWidth")) / scale);
    const int height = int(float(valueAsInt(dict, "itemHeight")) / scale);
    const int startChar = valueAsInt(dict, "firstChar");
    return create(textureFile, width, height, startChar);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    TextureCache* cache = SceneContext::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(charMapFile) : nullptr;
    if (!texture)
        return nullptr;
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    // Texture and cell sizes are usually taken as given; no texture, or a cell without extent (which would
    // divide by zero when the grid is cut), gives no font.
    if (!texture)
        return nullptr;
    if (itemWidth <= 0 || itemHeight <= 0) {
        log("FontCharMap: cell size %d x %d is not above 0", itemWidth, itemHeight);
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (font)
        font->autorelease();
    return font;
}

std::vector<int> FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const
{
    outNumLetters = int(text.size());
    return std::vector<int>(text.size(), 0);
}

FontAtlas* FontCharMap::createFontAtlas()
{
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas)
        return nullptr;
    const Size s = _texture->getContentSize();
    // Only whole cells count: 100 points with cells of 16 make 6 columns, and the last 4 points
    // stay unused.
    const int columns = int(s.width / float(_itemWidth));
    const int rows = int(s.height / float(_itemHeight));
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    atlas->setCommonLineHeight(float(_itemHeight) * scale);

    FontLetterDefinition def;
    def.validDefinition = true;
    def.width = float(_itemWidth);
    def.height = float(_itemHeight);
    def.xAdvance = int(float(_itemWidth) * scale);

    int code = _mapStartChar;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            def.letter = char16_t(uint32_t(code + c) & 0xFFFF);
            def.U = float(_itemWidth * c);
            def.V = float(_itemHeight * r);
            atlas->addLetterDefinition(def);
        }
        // With 16 columns and a first code of 32, the second row starts at 48.
        code += columns;
    }
    // Slot 0 matches the textureID that the definitions above keep from their default.
    atlas->addTexture(_texture, 0);
    return atlas;
}

} // namespace cc
