#pragma once
// A glyph atlas: texture pages plus one letter definition per UTF-16 unit.
// TrueType atlases grow: glyphs are rendered into 512 x 512 pages when a
// label first needs them, and a new page opens when one is full. Bitmap-font
// and character-map atlases are filled completely by their font.

#include "base/Ref.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace cc {

class Font;
class FontFreeType;
class Texture2D;

struct FontLetterDefinition {
    char16_t letter = 0;
    // Top-left corner and size on the page, in points.
    float U = 0.0f;
    float V = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Pixels from the pen to the glyph's left edge, and from the top of the
    // line to the glyph's top edge.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int textureID = 0;
    bool validDefinition = false;
    int xAdvance = 0;
    // Pixels between the glyph's bottom and the bottom of the line.
    int clipBottom = 0;
};

class FontAtlas : public Ref {
public:
    static constexpr int CacheTextureWidth = 512;
    static constexpr int CacheTextureHeight = 512;

    explicit FontAtlas(Font& theFont);
    ~FontAtlas() override;

    void addLetterDefinition(const FontLetterDefinition& letterDefinition);
    // True when the unit has a definition (copied out, valid or not);
    // otherwise only the out definition's valid flag is cleared.
    bool getLetterDefinitionForChar(char16_t letterCharUTF16, FontLetterDefinition& outDefinition) const;
    // Renders the glyphs of the text that have no definition yet (TrueType
    // fonts only; false for the others).
    bool prepareLetterDefinitions(const std::u16string& utf16String);

    void addTexture(Texture2D* texture, int slot);
    Texture2D* getTexture(int slot) const;
    const std::unordered_map<ssize_t, Texture2D*>& getTextures() const { return _atlasTextures; }
    size_t getPageCount() const { return _atlasTextures.size(); }

    float getCommonLineHeight() const { return _commonLineHeight; }
    void setCommonLineHeight(float newHeight) { _commonLineHeight = newHeight; }
    Font* getFont() const { return _font; }
    size_t getLetterCount() const { return _letterDefinitions.size(); }

    // Drops every page but the first and every definition of a TrueType
    // atlas with more than one page, then dispatches the purge event.
    void purgeTexturesAtlas();
    // Counts the purges; labels compare it with the value they built from.
    unsigned getPurgeGeneration() const { return _purgeGeneration; }

    // The CPU copy of the current page (TrueType atlases), for tests.
    const std::vector<uint8_t>& getPageBuffer() const { return _pageBuffer; }
    int getCurrentPage() const { return _currentPage; }

private:
    void openNewPage();
    void uploadRows(int fromRow, int toRow);

    std::unordered_map<ssize_t, Texture2D*> _atlasTextures;
    std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions;
    float _commonLineHeight = 0.0f;
    Font* _font = nullptr;
    FontFreeType* _fontFreeType = nullptr;
    int _currentPage = 0;
    std::vector<uint8_t> _pageBuffer;
    int _bytesPerPixel = 1;
    float _currentPageOrigX = 0.0f;
    float _currentPageOrigY = 0.0f;
    // Height of the row being filled: the line height, or a taller glyph.
    float _currentRowHeight = 0.0f;
    float _letterPadding = 0.0f;
    int _fontAscender = 0;
    unsigned _purgeGeneration = 0;
};

} // namespace cc
