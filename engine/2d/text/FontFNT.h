#pragma once
// Bitmap fonts: pages of pre-drawn glyphs described by a .fnt file, in the
// text form or the binary form (which begins with "BMF"). A parsed file is
// a BMFontConfiguration, cached by file name; FontFNT is the font over one,
// building the atlas (one page per page image, letters shifted by an image
// offset) and answering kerning.

#include "2d/text/Font.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace cc {

struct BMFontDef {
    uint32_t charID = 0;
    Rect rect; // in the page, pixels
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
    int page = 0;
};

struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class BMFontConfiguration : public Ref {
public:
    // Page ids above this are refused (the binary form stores them in a byte).
    static constexpr int MaxPages = 256;

    // An autoreleased configuration, or null when the file cannot be read
    // or is damaged.
    static BMFontConfiguration* create(const std::string& fntFile);
    // Parses from bytes; fntFile names the file page images are relative to.
    static BMFontConfiguration* createWithData(const unsigned char* bytes, size_t size, const std::string& fntFile);

    std::string getDescription() const;

    const std::vector<BMFontDef>& getFontDefs() const { return _fontDefs; }
    const std::set<unsigned int>& getCharacterSet() const { return _characterSet; }
    int getCommonHeight() const { return _commonHeight; }
    const BMFontPadding& getPadding() const { return _padding; }
    // The last page named in the file.
    const std::string& getAtlasName() const { return _atlasName; }
    // Page id to full path of its image.
    const std::map<int, std::string>& getPages() const { return _pages; }
    // The amount of the pair, 0 when there is none.
    int getKerning(uint32_t first, uint32_t second) const;
    size_t getKerningCount() const { return _kerning.size(); }

private:
    bool parse(const unsigned char* bytes, size_t size, const std::string& fntFile);
    bool parseText(const std::string& text, const std::string& fntFile);
    bool parseBinary(const unsigned char* bytes, size_t size, const std::string& fntFile);
    void parseInfoArguments(const std::string& line);
    void parseCommonArguments(const std::string& line);
    bool parseImageFileName(const std::string& line, const std::string& fntFile);
    void parseCharacterDefinition(const std::string& line);
    void parseKerningEntry(const std::string& line);
    void addDefinition(const BMFontDef& def);
    // Records a page image; `namesAtlas` makes it the atlas name too.
    void addPage(int id, const std::string& name, const std::string& fntFile, bool namesAtlas);

    std::vector<BMFontDef> _fontDefs;
    std::unordered_map<uint64_t, int> _kerning;
    int _commonHeight = 0;
    BMFontPadding _padding;
    std::string _atlasName;
    std::map<int, std::string> _pages;
    std::set<unsigned int> _characterSet;
};

// The cached configuration of that file name, parsed on first use; null
// when it cannot be read (a failed file is not remembered).
BMFontConfiguration* loadBMFontConfiguration(const std::string& fntFile);

class FontFNT : public Font {
public:
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Drops the cache of parsed configurations.
    static void purgeCachedData();

    FontAtlas* createFontAtlas() override;
    std::vector<int> getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    int getKerningAmount(char16_t first, char16_t second) const;

    BMFontConfiguration* getConfiguration() const { return _configuration; }
    const Vec2& getImageOffset() const { return _imageOffset; }

protected:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);
    ~FontFNT() override;

private:
    BMFontConfiguration* _configuration;
    Vec2 _imageOffset;
};

} // namespace cc
