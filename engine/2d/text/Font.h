#pragma once
// The abstract font behind an atlas-drawn label: it builds the label's glyph
// atlas and answers kerning. TrueType, bitmap-font and character-map fonts
// are its kinds.

#include "base/Ref.h"

#include <string>
#include <vector>

namespace cc {

class FontAtlas;

// Which glyphs a TrueType atlas renders in advance.
enum class GlyphCollection {
    DYNAMIC = 0,
    NEHE = 1,
    ASCII = 2,
    CUSTOM = 3,
};

class Font : public Ref {
public:
    // A new atlas over this font, or null.
    virtual FontAtlas* createFontAtlas() = 0;
    // One kerning amount in pixels per UTF-16 unit (entry i: the pair ending
    // at unit i; entry 0 is 0); empty for an empty text.
    virtual std::vector<int> getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const = 0;
    // The UTF-8 text of the glyphs rendered in advance, or null.
    virtual const char* getCurrentGlyphCollection() const;
    virtual int getLineHeight() const { return 0; }

    // Stores the collection; DYNAMIC and CUSTOM keep a copy of the text.
    void setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    GlyphCollection getGlyphCollection() const { return _usedGlyphs; }

    static const char* glyphASCII();
    static const char* glyphNEHE();

    // Logs `cannot load font "<name>": <reason>` for a font file that cannot
    // be found or decoded, once per name for the life of the process (a label
    // asking again every frame repeats nothing).
    static void reportLoadFailure(const std::string& fontName, const std::string& reason);
    // The same for a font file whose bytes could not be had: the reason is
    // that it is missing, empty or unreadable at `fullPath` ("" when the
    // name was not found).
    static void reportUnreadableFile(const std::string& fontName, const std::string& fullPath);

protected:
    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    bool _hasCustomGlyphs = false;
    std::string _customGlyphs;
};

} // namespace cc
