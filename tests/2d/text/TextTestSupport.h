/*
 * Turns a text file of reference font numbers into maps that tests can look up, and gives them a
 * fixture that clears cached font data. FreeTypeReference::get() reads the file word by word, and
 * the first word of each record decides which fields follow and where they are stored. Glyph
 * bitmaps and the two df byte arrays pass through fromHex. The parsed result is shared by all
 * callers in the process and is handed out as const.
 */
#pragma once
// Shared set-up of the text tests: the sprite tests' GL surface and director,
// the font caches emptied after each test, and FreeType's own numbers for
// the DejaVu fixtures (tests/fixtures/fonts/metrics.txt, read by python3-freetype).

#include "2d/SpriteTestSupport.h"

#include "2d/text/FontAtlasCache.h"
#include "2d/text/FontFNT.h"
#include "2d/text/FontFreeType.h"

#include <map>
#include <sstream>

namespace corvid::test {

struct GlyphMetrics {
    int advance = 0, bearingX = 0, bearingY = 0, width = 0, height = 0, bitmapWidth = 0, bitmapRows = 0;
    std::vector<uint8_t> bitmap;
};

struct FontMetrics {
    int lineHeight = 0, ascender = 0;
    bool hasKerning = false;
    std::map<int, GlyphMetrics> glyphs;
    std::map<std::pair<int, int>, int> kerning;
};

// Two digits make one byte, so "0aff" gives 10 and 255. A lone "-" stands for no bytes, since >>
// cannot read an empty word; an odd last digit is ignored, and std::stoi throws on a pair that
// does not start as a number.
inline std::vector<uint8_t> fromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    if (hex == "-")
        return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

struct FreeTypeReference {
    std::map<std::string, FontMetrics> fonts;
    // Outline size 2 at 24 pixels: char -> (outline box w, h, glyph bitmap w, h).
    std::map<int, std::vector<int>> outline;
    int dfWidth = 0, dfHeight = 0;
    std::vector<uint8_t> dfSource, dfScipy;

    // The static local is filled by the lambda on the first call, so the file is parsed once.
    static const FreeTypeReference& get()
    {
        static FreeTypeReference ref = [] {
            FreeTypeReference r;
            std::istringstream in(readFile(fixture("fonts/metrics.txt")));
            std::string kind;
            // Each branch must read exactly its record's fields, or the next word taken as a kind
            // would be out of step.
            while (in >> kind) {
                std::string name;
                if (kind == "font") {
                    // The size is read only to step past it: fonts are keyed by name alone, so a
                    // second size under one name would overwrite these numbers.
                    int size, kern;
                    in >> name >> size;
                    FontMetrics& f = r.fonts[name];
                    in >> f.lineHeight >> f.ascender >> kern;
                    f.hasKerning = kern != 0;
                } else if (kind == "glyph") {
                    int code;
                    std::string hex;
                    in >> name >> code;
                    // operator[] creates a missing font or glyph, so glyph records need not follow
                    // their font record.
                    GlyphMetrics& g = r.fonts[name].glyphs[code];
                    in >> g.advance >> g.bearingX >> g.bearingY >> g.width >> g.height >> g.bitmapWidth >>
                        g.bitmapRows >> hex;
                    g.bitmap = fromHex(hex);
                } else if (kind == "kern") {
                    int a, b, k;
                    in >> name >> a >> b >> k;
                    // The pair is ordered: (a, b) and (b, a) are separate entries.
                    r.fonts[name].kerning[{a, b}] = k;
                } else if (kind == "outline") {
                    int size, outline, code, ow, oh, w, h;
                    in >> name >> size >> outline >> code >> ow >> oh >> w >> h;
                    r.outline[code] = {ow, oh, w, h};
                } else if (kind == "dfsource") {
                    std::string hex;
                    in >> r.dfWidth >> r.dfHeight >> hex;
                    r.dfSource = fromHex(hex);
                } else if (kind == "dfscipy") {
                    // These two only lead up to the hex; dfWidth and dfHeight come from the
                    // dfsource record.
                    int w, h;
                    std::string hex;
                    in >> w >> h >> hex;
                    r.dfScipy = fromHex(hex);
                }
            }
            return r;
        }();
        return ref;
    }
};

class TextRenderTest : public SpriteRenderTest {
protected:
    void TearDown() override
    {
        SpriteRenderTest::TearDown();
        cc::FontFNT::purgeCachedData();
    }
    static std::string sans() { return fixture("fonts/DejaVuSans.ttf"); }
    static std::string mono() { return fixture("fonts/DejaVuSansMono.ttf"); }
};

} // namespace corvid::test
