#pragma once
// A TrueType or OpenType font at one pixel size, through FreeType: glyph
// bitmaps (plain, outlined, or turned into distance fields), their copy into
// an atlas page, kerning, line height and ascender. Font files are read once
// per name and shared by every size and effect.

#include "2d/text/Font.h"
#include "math/Geometry.h"

#include <string>
#include <vector>

namespace cc {

class FontFreeType : public Font {
public:
    // Pixels of margin on each side of a distance-field glyph.
    static constexpr int DistanceMapSpread = 3;

    // A font with one reference for the caller (not autoreleased), or null
    // when the file cannot be read, is no font FreeType knows, has no
    // Unicode character map or refuses the size.
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);
    // Releases the FreeType library; while fonts are alive it is released
    // when the last of them goes.
    static void shutdownFreeType();
    static bool isFreeTypeInitialized();
    // References held on the shared bytes of a font file (0 when unread).
    static int getFontDataReferences(const std::string& fontName);

    FontAtlas* createFontAtlas() override;
    std::vector<int> getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    int getKerningAmount(char16_t first, char16_t second) const;
    int getLineHeight() const override;
    virtual int getAscender() const;

    // The glyph of one UTF-16 unit as 8-bit coverage (2 bytes per pixel,
    // outline then fill, for an outlined font), whatever the face's pixel
    // mode; valid until the next glyph is asked for. Null for a glyph
    // without pixels (the advance is still set) or on failure (advance 0).
    const unsigned char* getGlyphBitmap(char16_t ch, long& outWidth, long& outHeight, Rect& outRect, int& xAdvance);
    void releaseGlyphBitmap(const unsigned char*) {}
    // The stroked outline of a glyph as 8-bit coverage; outBox receives its
    // grid-fitted box (xMin, yMin, xMax, yMax in 26.6 units).
    bool renderOutlineBitmap(char16_t ch, long outBox[4], std::vector<unsigned char>& out);

    // The (w + 6) x (h + 6) signed-distance image of a coverage bitmap;
    // free() it.
    static unsigned char* makeDistanceMap(const unsigned char* img, long width, long height);
    // Copies a glyph from getGlyphBitmap into a 512-pixel-wide page at
    // (posX, posY), never writing outside the box of boxWidth x boxHeight
    // pixels there nor outside the page.
    void renderCharAt(unsigned char* dest, int posX, int posY, const unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight, int boxWidth, int boxHeight);

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    float getOutlineSize() const { return _outlineSize; }
    const std::string& getFontName() const { return _fontName; }
    // The height in pixels of one row of this font's atlas: the line height,
    // the outline above and below and the distance field's margins.
    long atlasLineHeight() const;

protected:
    FontFreeType(bool distanceFieldEnabled, int outline);
    ~FontFreeType() override;
    bool createFontObject(const std::string& fontName, int fontSize);

private:
    void* _fontRef = nullptr; // FT_Face
    void* _stroker = nullptr; // FT_Stroker
    std::string _fontName;
    int _fontSize = 0;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0.0f;
    bool _holdsData = false;
    std::vector<unsigned char> _glyphBuffer;
};

} // namespace cc
