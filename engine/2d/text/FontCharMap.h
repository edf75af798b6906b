#pragma once
// Character-map fonts: an image cut into a fixed grid of equal cells, one
// character per cell, codes running left to right and then down the rows
// from a first character. The atlas's only page is the image.

#include "2d/text/Font.h"

#include <string>

namespace cc {

class Texture2D;

class FontCharMap : public Font {
public:
    // From a property list ("textureFilename", "itemWidth", "itemHeight",
    // "firstChar"), an image file, or a texture; autoreleased, or null when
    // the image cannot be loaded or a cell size is not above 0.
    static FontCharMap* create(const std::string& plistFile);
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    FontAtlas* createFontAtlas() override;
    std::vector<int> getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;

protected:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
        : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight)
    {
    }

private:
    Texture2D* _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

} // namespace cc
