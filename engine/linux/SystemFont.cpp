/*
 * Finds installed fonts through fontconfig and draws text with FreeType into a premultiplied RGBA
 * bitmap. render picks and sizes a face, Shaper turns code points into glyphs, the layout
 * functions wrap them into lines, and the glyphs' coverage goes into separate fill and stroke
 * layers that are blended at the end. Names, fallback fonts, faces and the FreeType library sit in
 * shared caches behind one mutex, which the internal helpers expect their caller to hold. A cached
 * face keeps the size last set on it, so it must be sized before it is measured or drawn.
 */
#include "linux/SystemFont.h"

#include "base/Log.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cc {

namespace {

// Largest bitmap side (sizes are reported as 16-bit values) and area.
constexpr int MAX_BITMAP_SIDE = 32767;
// 2^26 pixels, reached by 8192 x 8192 for example. At four bytes each that is 256 MiB, so the side
// limit alone would not keep the memory use down.
constexpr int64_t MAX_BITMAP_PIXELS = int64_t(1) << 26;
constexpr const char* SYSTEM_FONT_FAMILY = "DejaVu Sans";

// Guards the caches below and the FreeType objects in them, which must not be used from two
// threads at once. Being recursive, it may be taken again by a thread that already holds it.
std::recursive_mutex s_mutex;
// Created by faceFor on first use and released by purgeCache.
FT_Library s_library = nullptr;
// Remembers a failed start so that it is not tried and logged for each text; purgeCache clears it.
bool s_libraryFailed = false;
// Keyed by path and face index, since one font file can hold several faces. The map owns the
// faces, and a null entry records a file that could not be loaded.
std::map<std::pair<std::string, int>, FT_Face> s_faces;
// Resolved font names; a null path records a name with no installed font.
std::unordered_map<std::string, SystemFont::FontFile> s_names;
// Set once the search for the system font has been made, whether or not it succeeded; s_haveSystem
// holds the outcome.
bool s_systemResolved = false;
bool s_haveSystem = false;
SystemFont::FontFile s_system;
// Fonts that supply code points the chosen font lacks ("" when none does).
std::unordered_map<uint32_t, SystemFont::FontFile> s_fallbacks;

// ---- fontconfig ----

// Font names compare without regard to ASCII case and spaces.
bool sameName(const FcChar8* a, const std::string& b)
{
    // Taking unsigned char leaves bytes from 0x80 up as they are, so UTF-8 names compare byte for
    // byte.
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); };
    const unsigned char* p = a;
    size_t j = 0;
    for (;;) {
        // Spaces are skipped on both sides before each comparison, so "DejaVu Sans" equals
        // "dejavusans", and leading or trailing spaces do not count.
        while (*p == ' ')
            ++p;
        while (j < b.size() && b[j] == ' ')
            ++j;
        // The names are equal only if both end together; "Sans" against "Sans Bold" stops here
        // with characters left on one side.
        if (!*p || j >= b.size())
            return !*p && j >= b.size();
        if (fold(*p) != fold(static_cast<unsigned char>(b[j])))
            return false;
        ++p;
        ++j;
    }
}

// Goes through all the values of the property, because a font can list several names, for instance
// one per language. The strings belong to the pattern and are not freed.
bool patternHasName(FcPattern* pattern, const char* object, const std::string& name)
{
    FcChar8* value = nullptr;
    for (int n = 0; FcPatternGetString(pattern, object, n, &value) == FcResultMatch; ++n) {
        if (value && sameName(value, name))
            return true;
    }
    return false;
}

// Copies a pattern's file and face index into out. The path is copied into a std::string because
// fontconfig's pointer dies with the pattern, so this has to run before the pattern is destroyed.
// A missing index means face 0; without a file, out is left alone.
bool fileOf(FcPattern* pattern, SystemFont::FontFile* out)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file || !*file)
        return false;
    int index = 0;
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch)
        index = 0;
    out->path = reinterpret_cast<const char*>(file);
    out->index = index;
    return true;
}

// fontconfig's best match for a family; the caller destroys it.
FcPattern* matchFamily(const std::string& family)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // FcFontMatch expects both substitutions first: this one applies the configuration's rules,
    // such as aliases, and the next fills in default properties.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

// Compares the index as well, as two faces in one collection file share a path.
bool sameFile(const SystemFont::FontFile& a, const SystemFont::FontFile& b)
{
    return a.path == b.path && a.index == b.index;
}

// Resolves a name to a font file in three steps, each tried only if those before it failed, and
// caches the outcome, a failure included. out is written only on success.
bool findFontLocked(const std::string& name, SystemFont::FontFile* out)
{
    if (name.empty())
        return false;
    auto cached = s_names.find(name);
    if (cached != s_names.end()) {
        if (cached->second.path.empty())
            return false;
        *out = cached->second;
        return true;
    }

    SystemFont::FontFile found;
    bool ok = false;
    SystemFont::FontFile matched;
    bool haveMatch = false;
    // 1. A family of that name.
    if (FcPattern* match = matchFamily(name)) {
        haveMatch = fileOf(match, &matched);
        // FcFontMatch returns the nearest font even for a name nobody has, so the match counts
        // only if it really carries the requested family name.
        if (haveMatch && patternHasName(match, FC_FAMILY, name)) {
            found = matched;
            ok = true;
        }
        FcPatternDestroy(match);
    }
    // 2. A face with that full or PostScript name ("DejaVu Sans Bold",
    //    "DejaVuSans-Bold").
    if (!ok) {
        // An empty pattern matches every installed font; the object set limits what is returned to
        // the properties read below.
        FcPattern* all = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, FC_POSTSCRIPT_NAME, nullptr);
        FcFontSet* set = (all && objects) ? FcFontList(nullptr, all, objects) : nullptr;
        if (set) {
            for (int i = 0; i < set->nfont && !ok; ++i) {
                FcPattern* font = set->fonts[i];
                if ((patternHasName(font, FC_FULLNAME, name) || patternHasName(font, FC_POSTSCRIPT_NAME, name))
                    && fileOf(font, &found))
                    ok = true;
            }
            FcFontSetDestroy(set);
        }
        if (objects)
            FcObjectSetDestroy(objects);
        if (all)
            FcPatternDestroy(all);
    }
    // 3. A family the configuration maps onto another installed font (a
    //    metric-compatible alias, a generic name): any match other than the
    //    one every unknown name gets.
    if (!ok && haveMatch) {
        // Finds what an unknown name would get by asking for "sans-serif". If that gives font A
        // and the name gave B, the configuration must have mapped the name and B is taken. If both
        // gave A, the name counts as not found.
        SystemFont::FontFile fallback;
        bool haveFallback = false;
        if (FcPattern* match = matchFamily("sans-serif")) {
            haveFallback = fileOf(match, &fallback);
            FcPatternDestroy(match);
        }
        if (!haveFallback || !sameFile(matched, fallback)) {
            found = matched;
            ok = true;
        }
    }
    // An empty FontFile stores the failure, so the costly font list is not walked again for the
    // same name. Fonts installed later are not seen under this name until purgeCache.
    s_names[name] = ok ? found : SystemFont::FontFile();
    if (ok)
        *out = found;
    return ok;
}

// Looks for the preferred family first and for any sans-serif font second, once per cache
// lifetime, so a missing font is also logged just once.
bool findSystemFontLocked(SystemFont::FontFile* out)
{
    if (!s_systemResolved) {
        s_systemResolved = true;
        s_haveSystem = false;
        if (FcPattern* match = matchFamily(SYSTEM_FONT_FAMILY)) {
            // Without this test the nearest font would pass for the preferred one. The second
            // attempt below accepts whatever is nearest.
            if (patternHasName(match, FC_FAMILY, SYSTEM_FONT_FAMILY))
                s_haveSystem = fileOf(match, &s_system);
            FcPatternDestroy(match);
        }
        if (!s_haveSystem) {
            if (FcPattern* match = matchFamily("sans-serif")) {
                s_haveSystem = fileOf(match, &s_system);
                FcPatternDestroy(match);
            }
        }
        if (!s_haveSystem)
            log("SystemFont: no system font is installed");
    }
    if (s_haveSystem)
        *out = s_system;
    return s_haveSystem;
}

// An installed font that has the code point, or false.
bool findFontForCodePoint(uint32_t cp, SystemFont::FontFile* out)
{
    // The cache key is the code point alone, so one fallback font serves a character whatever font
    // or size the text asked for.
    auto cached = s_fallbacks.find(cp);
    if (cached != s_fallbacks.end()) {
        if (cached->second.path.empty())
            return false;
        *out = cached->second;
        return true;
    }
    SystemFont::FontFile found;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    if (pattern && wanted && FcCharSetAddChar(wanted, cp)) {
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcCharSet* has = nullptr;
            // The match is only the closest font and may lack the character, so its own character
            // set is asked before the file is accepted.
            if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && has && FcCharSetHasChar(has, cp))
                fileOf(match, &found);
            FcPatternDestroy(match);
        }
    }
    if (wanted)
        FcCharSetDestroy(wanted);
    if (pattern)
        FcPatternDestroy(pattern);
    // Stored even when empty, so a character that no font supplies is searched for once and not
    // each time it is drawn.
    s_fallbacks[cp] = found;
    if (found.path.empty())
        return false;
    *out = found;
    return true;
}

// ---- FreeType ----

FT_Face faceFor(const SystemFont::FontFile& file)
{
    // The library is started here on first use. render relies on that: once it has a face,
    // s_library is set and can make a stroker.
    if (!s_library) {
        if (s_libraryFailed)
            return nullptr;
        if (FT_Init_FreeType(&s_library) != 0) {
            s_library = nullptr;
            s_libraryFailed = true;
            log("SystemFont: FreeType cannot be initialised");
            return nullptr;
        }
    }
    // Returned faces stay the property of s_faces. Callers must not release them and must not keep
    // them past purgeCache.
    auto key = std::make_pair(file.path, file.index);
    auto it = s_faces.find(key);
    if (it != s_faces.end())
        return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(s_library, file.path.c_str(), file.index, &face) != 0) {
        log("SystemFont: cannot load the font %s", file.path.c_str());
        face = nullptr;
    }
    // A failure is remembered too, so a broken file is tried once.
    s_faces[key] = face;
    return face;
}

// Sets the face to a size in pixels. This changes the shared cached face, so sizes set for an
// earlier text do not carry over and each render sets its own.
bool setPixelSize(FT_Face face, int size)
{
    // At 72 dots per inch one point is one pixel, so size 20 is passed as 1280 in 26.6 units. The
    // zero width means the same as the height.
    if (FT_IS_SCALABLE(face))
        return FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 72, 72) == 0;
    // A bitmap font: the strike nearest the size.
    if (face->num_fixed_sizes <= 0)
        return false;
    // With strikes 12, 16 and 24 pixels high, size 18 picks 16, which is 2 away. On a tie the
    // earlier strike stays, as only a smaller distance replaces it.
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
        if (std::abs(face->available_sizes[i].height - size) < std::abs(face->available_sizes[best].height - size))
            best = i;
    }
    return FT_Select_Size(face, best) == 0;
}

// ---- text ----

std::vector<uint32_t> decodeUTF8(const char* text)
{
    std::vector<uint32_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        unsigned char c = *s;
        uint32_t cp = 0;
        int extra = 0;
        // The smallest code point that needs this many bytes, used below to refuse overlong forms.
        uint32_t min = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
            min = 0x10000;
        } else {
            // A byte that can start no sequence, such as a stray 0x80, is replaced by itself
            // alone.
            out.push_back(0xFFFD);
            ++s;
            continue;
        }
        int i = 1;
        for (; i <= extra; ++i) {
            if ((s[i] & 0xC0) != 0x80)
                break;
            // Each following byte adds six bits: E2 82 AC starts as 0x02, becomes 0x82 and then
            // 0x20AC, the euro sign.
            cp = (cp << 6) | (s[i] & 0x3F);
        }
        if (i <= extra) {
            // Truncated sequence: replace what was read, go on at the byte
            // that broke it (never past the terminating zero).
            out.push_back(0xFFFD);
            // i counts the bytes accepted so far. For E2 82 41 it is 2, so the next round starts
            // at 41 and the letter A is kept.
            s += i;
            continue;
        }
        // Refuses overlong forms (C0 80 decodes to 0, below the minimum of 0x80), values beyond
        // Unicode and surrogates. The bytes are well formed, so the whole sequence is skipped as
        // one character.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        out.push_back(cp);
        s += extra + 1;
    }
    return out;
}

// Spaces are where words end, they do not count towards a line's visible width, and they need no
// fallback font when the glyph is missing.
bool isSpace(uint32_t cp)
{
    return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == 0xA0 || (cp >= 0x2000 && cp <= 0x200A);
}

// These characters end a paragraph in layoutText and so never reach the Shaper.
bool isLineBreak(uint32_t cp)
{
    return cp == '\n' || cp == '\r' || cp == 0x2028 || cp == 0x2029;
}

// Ideographic scripts break between any two characters.
bool isIdeographic(uint32_t cp)
{
    // The first range also contains U+3000, which isSpace accepts; layoutParagraph tests for
    // spaces first, so it is treated as a space.
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF)
        || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Characters that take no room and draw nothing.
bool isInvisible(uint32_t cp)
{
    return cp < 0x20 || cp == 0x7F || (cp >= 0x200B && cp <= 0x200F) || cp == 0x2060 || cp == 0xFEFF
        || (cp >= 0xFE00 && cp <= 0xFE0F);
}

// One shaped character. A null face marks a character that is not drawn; it stays in the paragraph
// with no advance and no kerning.
struct Item {
    uint32_t cp = 0;
    FT_Face face = nullptr;
    FT_UInt glyph = 0;
    FT_Pos advance = 0; // 26.6
    FT_Pos kern = 0;    // to the previous item of the paragraph, 26.6
};

// A glyph with its final place in a line. The face is kept per glyph because fallback fonts can be
// mixed into one line.
struct PlacedGlyph {
    FT_Face face;
    FT_UInt glyph;
    FT_Pos x; // from the line's start, 26.6
};

// The width leaves trailing spaces out so that centred and right-aligned lines are placed by what
// is visible.
struct Line {
    std::vector<PlacedGlyph> glyphs;
    FT_Pos width = 0; // without trailing spaces, 26.6
};

// Result of layoutText: 26.6 measures for placing the lines, and the text's size rounded up to
// whole pixels.
struct Layout {
    std::vector<Line> lines;
    FT_Pos ascent = 0;
    FT_Pos lineHeight = 0;
    FT_Pos width = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

// Turns code points into measured glyphs for one text at one size. Its two caches depend on that
// size, so a Shaper must not outlive a change of it. The primary face has to be sized already;
// fallback faces are sized here.
class Shaper {
public:
    Shaper(FT_Face primary, int size) : _primary(primary), _size(size) {}

    // Looks the character up in the primary face and then in a fallback font. If neither has it,
    // glyph 0 of the primary face remains, which is the font's own mark for a missing character.
    Item shape(uint32_t cp)
    {
        Item item;
        item.cp = cp;
        if (isInvisible(cp))
            return item;
        uint32_t lookup = cp == '\t' ? ' ' : cp;
        item.face = _primary;
        item.glyph = FT_Get_Char_Index(_primary, lookup);
        if (item.glyph == 0 && !isSpace(cp)) {
            SystemFont::FontFile file;
            if (findFontForCodePoint(lookup, &file)) {
                FT_Face other = faceFor(file);
                // The fallback has to be sized before its advance is read, or it would be measured
                // at the size some earlier text left on it.
                if (other && other != _primary && prepare(other)) {
                    FT_UInt glyph = FT_Get_Char_Index(other, lookup);
                    if (glyph != 0) {
                        item.face = other;
                        item.glyph = glyph;
                    }
                }
            }
        }
        item.advance = advanceOf(item.face, item.glyph);
        if (cp == '\t')
            item.advance *= 4;
        return item;
    }

    // Returns the adjustment between two neighbours in 26.6. Glyph indices mean something only
    // within their own face, so a pair from different fonts has none, nor has the first item,
    // whose predecessor has a null face.
    FT_Pos kerning(const Item& previous, const Item& item)
    {
        if (!previous.face || previous.face != item.face || !FT_HAS_KERNING(item.face))
            return 0;
        FT_Vector delta = {0, 0};
        if (FT_Get_Kerning(item.face, previous.glyph, item.glyph, FT_KERNING_UNFITTED, &delta) != 0)
            return 0;
        return delta.x;
    }

private:
    // Sizes a fallback face once for this text and remembers a failure as well, so a face that
    // cannot be sized is not tried again for each character.
    bool prepare(FT_Face face)
    {
        auto it = _prepared.find(face);
        if (it != _prepared.end())
            return it->second;
        bool ok = setPixelSize(face, _size);
        _prepared[face] = ok;
        return ok;
    }

    // Loads without hinting, as drawGlyph does, so the measured advances fit the shapes that are
    // drawn. A glyph that cannot be loaded takes no room.
    FT_Pos advanceOf(FT_Face face, FT_UInt glyph)
    {
        auto key = std::make_pair(face, glyph);
        auto it = _advances.find(key);
        if (it != _advances.end())
            return it->second;
        FT_Pos advance = 0;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING) == 0)
            advance = face->glyph->advance.x;
        _advances[key] = advance;
        return advance;
    }

    FT_Face _primary;
    int _size;
    std::map<FT_Face, bool> _prepared;
    std::map<std::pair<FT_Face, FT_UInt>, FT_Pos> _advances;
};

// Greedy word wrapping of one paragraph within the limit (26.6).
void layoutParagraph(const std::vector<Item>& items, FT_Pos limit, std::vector<Line>& lines)
{
    // Glyphs go to this open line until newLine closes it; the lambdas below share it together
    // with pen and inkRight.
    Line line;
    FT_Pos pen = 0;
    // The right edge of items [a, b) if appended now.
    auto rightEdge = [&](size_t a, size_t b) {
        // Must add up positions the way append does: a glyph that opens a line starts at 0 and its
        // kerning is dropped, as its neighbour is on the line before. If the two differed, a word
        // judged to fit could overrun.
        FT_Pos p = pen;
        for (size_t i = a; i < b; ++i)
            p += ((line.glyphs.empty() && i == a) ? 0 : items[i].kern) + items[i].advance;
        return p;
    };
    FT_Pos inkRight = 0; // right edge of the line's last non-space glyph
    auto append = [&](size_t a, size_t b) {
        for (size_t i = a; i < b; ++i) {
            // The kerning moves this glyph before its advance is added, so it shifts what follows
            // too.
            FT_Pos x = line.glyphs.empty() ? 0 : pen + items[i].kern;
            line.glyphs.push_back({items[i].face, items[i].glyph, x});
            pen = x + items[i].advance;
            if (!isSpace(items[i].cp))
                inkRight = pen;
        }
        line.width = inkRight;
    };
    // Ends the line; its width reaches the end of its last visible glyph.
    auto newLine = [&]() {
        line.width = inkRight;
        lines.push_back(std::move(line));
        // The moved-from line is replaced by a fresh one, and the pen and ink edge go back to the
        // start with it.
        line = Line();
        pen = 0;
        inkRight = 0;
    };

    size_t i = 0;
    const size_t n = items.size();
    while (i < n) {
        // One segment: a word (or one ideograph) and the spaces after it.
        size_t start = i;
        // A paragraph may begin with spaces. That segment has no ink, so inkEnd equals start and
        // neither width test below applies to it.
        if (!isSpace(items[i].cp)) {
            if (isIdeographic(items[i].cp)) {
                ++i;
            } else {
                while (i < n && !isSpace(items[i].cp) && !isIdeographic(items[i].cp))
                    ++i;
            }
        }
        size_t inkEnd = i;
        while (i < n && isSpace(items[i].cp))
            ++i;

        // Only the ink of the segment is measured, so spaces may hang over the edge. With 192-unit
        // characters and a limit of 640, "ab cd" puts the pen at 576 after "ab "; "cd" would end
        // at 960, so it moves down and the first line's width is 384.
        if (!line.glyphs.empty() && inkEnd > start && rightEdge(start, inkEnd) > limit)
            newLine();
        // A single character is never split, hence the + 1. One that is wider than the limit gets
        // a line to itself.
        if (line.glyphs.empty() && inkEnd > start + 1 && rightEdge(start, inkEnd) > limit) {
            // A word wider than the line: break it between characters.
            for (size_t k = start; k < i; ++k) {
                // Asking for a non-empty line guarantees at least one glyph per line, so even a
                // tiny limit cannot produce an endless run of empty lines.
                if (!isSpace(items[k].cp) && !line.glyphs.empty() && rightEdge(k, k + 1) > limit)
                    newLine();
                append(k, k + 1);
            }
        } else {
            append(start, i);
        }
    }
    // Closes the last line unconditionally, so a paragraph without characters still yields one
    // empty line and a blank line keeps its height.
    newLine();
}

// Splits the text into paragraphs at line breaks, shapes and wraps each one, then works out the
// overall size. The face must already have its size. Returns false, with a log line, when the text
// is too large for a bitmap.
bool layoutText(const char* text, FT_Face face, int size, FT_Pos limit, Layout* out)
{
    Shaper shaper(face, size);
    std::vector<uint32_t> cps = decodeUTF8(text);

    if (FT_IS_SCALABLE(face)) {
        // Scaling the design units directly keeps fractions of a pixel, which FreeType's own size
        // metrics round off. With 2000 units per em at size 20, an ascender of 1600 gives 16
        // pixels, or 1024 in 26.6.
        FT_Fixed scale = face->size->metrics.y_scale;
        out->ascent = FT_MulFix(face->ascender, scale);
        FT_Pos descent = -FT_MulFix(face->descender, scale);
        // The line is never lower than ascent plus descent, so lines do not overlap in a font that
        // declares a smaller height.
        out->lineHeight = std::max<FT_Pos>(FT_MulFix(face->height, scale), out->ascent + descent);
    } else {
        out->ascent = face->size->metrics.ascender;
        out->lineHeight = std::max<FT_Pos>(face->size->metrics.height,
                                           face->size->metrics.ascender - face->size->metrics.descender);
    }

    std::vector<Item> paragraph;
    size_t i = 0;
    while (i < cps.size()) {
        paragraph.clear();
        Item previous;
        while (i < cps.size() && !isLineBreak(cps[i])) {
            Item item = shaper.shape(cps[i]);
            // Invisible characters do not replace the previous item, so the letters on either side
            // of one are still kerned as neighbours.
            if (item.face) {
                item.kern = shaper.kerning(previous, item);
                previous = item;
            }
            paragraph.push_back(item);
            ++i;
        }
        layoutParagraph(paragraph, limit, out->lines);
        // The break is consumed with the paragraph it ends. "a\n\nb" therefore gives three lines,
        // while "a\n" gives one, as nothing is left to start another.
        if (i < cps.size()) {
            // "\r\n" is one break.
            if (cps[i] == '\r' && i + 1 < cps.size() && cps[i + 1] == '\n')
                ++i;
            ++i;
        }
    }

    out->width = 0;
    for (const Line& line : out->lines)
        out->width = std::max(out->width, line.width);
    // Rounded up so that a part of a pixel at the right or bottom edge still has room. The doubles
    // are checked against the limit before they are turned into int.
    double w = std::ceil(double(out->width) / 64.0);
    double h = std::ceil(double(out->lineHeight) * double(out->lines.size()) / 64.0);
    if (w > MAX_BITMAP_SIDE || h > MAX_BITMAP_SIDE) {
        log("SystemFont: text of %.0f x %.0f pixels is too large", w, h);
        return false;
    }
    out->pixelWidth = int(w);
    out->pixelHeight = int(h);
    return true;
}

// A non-negative whole number of pixels from a float (NaN and negative
// values give 0), capped above the largest bitmap.
int64_t pixelsFrom(float value)
{
    // Written as a negated comparison because NaN compares false with everything and so ends up
    // here too.
    if (!(value > 0.0f))
        return 0;
    // The cap of 32768 is one above the largest side, so an oversized constraint is still refused
    // by render's size check. Ordinary values lose their fraction: 100.9 gives 100.
    if (value >= float(MAX_BITMAP_SIDE) + 1.0f)
        return int64_t(MAX_BITMAP_SIDE) + 1;
    return int64_t(value);
}

// Resolves the definition's font at its size; null when no font can be used.
FT_Face faceForDefinition(const FontDefinition& definition)
{
    if (definition._fontSize <= 0) {
        log("SystemFont: font size %d is not usable", definition._fontSize);
        return nullptr;
    }
    // The definition may hold a path such as "fonts/Name.ttf"; the lookup uses just "Name".
    std::string name = SystemFont::fontNameFromPath(definition._fontName);
    SystemFont::FontFile file;
    FT_Face face = nullptr;
    if (findFontLocked(name, &file))
        face = faceFor(file);
    // Reached when the name is unknown and also when its file was found but cannot be loaded.
    if (!face && findSystemFontLocked(&file))
        face = faceFor(file);
    if (!face)
        return nullptr;
    if (!setPixelSize(face, definition._fontSize)) {
        log("SystemFont: the font cannot be set to size %d", definition._fontSize);
        return nullptr;
    }
    return face;
}

// Adds a glyph's coverage into a layer (union of coverages).
void blit(const FT_Bitmap& bitmap, int left, int top, uint8_t* layer, int width, int height)
{
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return;
    const int rows = int(bitmap.rows);
    const int cols = int(bitmap.width);
    // A row takes the absolute pitch in bytes, which can be more than the bitmap's width.
    const int stride = std::abs(bitmap.pitch);
    for (int r = 0; r < rows; ++r) {
        // Parts of a glyph that fall outside the layer are clipped pixel by pixel, as glyphs may
        // reach past their advance or the text box.
        int y = top + r;
        if (y < 0 || y >= height)
            continue;
        // With a negative pitch the bottom row comes first in memory, so of 5 rows the top one is
        // read 4 strides in.
        const unsigned char* row = bitmap.pitch >= 0 ? bitmap.buffer + size_t(r) * stride
                                                      : bitmap.buffer + size_t(rows - 1 - r) * stride;
        for (int c = 0; c < cols; ++c) {
            int x = left + c;
            if (x < 0 || x >= width)
                continue;
            unsigned coverage;
            // A grey bitmap holds one byte per pixel. A mono one holds eight pixels per byte,
            // leftmost in the highest bit: column 10 is bit mask 0x20 of byte 1.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                coverage = row[c];
            else
                coverage = (row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
            if (coverage == 0)
                continue;
            uint8_t& dst = layer[size_t(y) * width + x];
            // The product term is the part both glyphs cover, so it is not counted twice: 128 over
            // 128 gives 128 + 128 - 64 = 192. Plain addition would make overlapping glyph edges
            // too heavy.
            unsigned sum = dst + coverage - (dst * coverage + 127) / 255;
            dst = uint8_t(std::min(sum, 255u));
        }
    }
}

// Renders one glyph (or its stroke outline) with its origin at the pen
// position (26.6 x, whole-pixel baseline).
void drawGlyph(FT_Face face, FT_UInt glyphIndex, FT_Pos penX, int baseline, FT_Stroker stroker, uint8_t* layer,
               int width, int height)
{
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_HINTING) != 0)
        return;
    // Splits the pen into a whole pixel, rounded towards minus infinity, and a rest from 0 to 63:
    // 100 gives 1 and 36, -70 gives -2 and 58. The rest moves the outline before it is rendered,
    // so letter spacing stays accurate to a fraction of a pixel.
    FT_Pos whole = penX >= 0 ? penX / 64 : -((-penX + 63) / 64);
    FT_Vector origin = {penX - whole * 64, 0};
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
        // Bitmap strikes have no outline to stroke.
        if (stroker)
            return;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return;
        // FreeType measures the top upwards from the baseline while layer rows count downwards,
        // hence the subtraction.
        blit(slot->bitmap, int(whole) + slot->bitmap_left, baseline - slot->bitmap_top, layer, width, height);
        return;
    }
    FT_Glyph glyph = nullptr;
    // Takes a copy of the slot's glyph, which this function owns and has to release on each path;
    // the slot is overwritten by the next load.
    if (FT_Get_Glyph(slot, &glyph) != 0)
        return;
    // The last argument has FreeType release the old glyph once the stroked one replaces it. On
    // failure the old one is still in place and is released here. The conversion to a bitmap below
    // follows the same rule.
    if (stroker && FT_Glyph_Stroke(&glyph, stroker, 1) != 0) {
        FT_Done_Glyph(glyph);
        return;
    }
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
        auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
        blit(bitmapGlyph->bitmap, int(whole) + bitmapGlyph->left, baseline - bitmapGlyph->top, layer, width,
             height);
    }
    FT_Done_Glyph(glyph);
}

} // namespace

// Drops the folders and the extension: "fonts/Name.ttf" becomes "Name".
std::string SystemFont::fontNameFromPath(const std::string& name)
{
    size_t slash = name.find_last_of('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = last.find_last_of('.');
    // A dot in first place does not start an extension, so ".name" stays whole.
    if (dot != std::string::npos && dot > 0)
        last.erase(dot);
    return last;
}

// Public lookup under the lock. A null out is allowed for callers that only ask whether the font
// exists; out is untouched when it does not.
bool SystemFont::findFont(const std::string& name, FontFile* out)
{
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    FontFile file;
    if (!findFontLocked(name, &file))
        return false;
    if (out)
        *out = file;
    return true;
}

// Same contract as findFont, for the font used when a requested one cannot be.
bool SystemFont::findSystemFont(FontFile* out)
{
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    FontFile file;
    if (!findSystemFontLocked(&file))
        return false;
    if (out)
        *out = file;
    return true;
}

// Draws the text into a new bitmap of at least the definition's dimensions. Any failure returns
// empty Data and leaves outWidth and outHeight as they were. The lock is held to the end, since
// the faces and their sizes are shared.
Data SystemFont::render(const char* text, const FontDefinition& definition, uint8_t align, int* outWidth,
                        int* outHeight)
{
    Data result;
    if (!text)
        return result;
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    FT_Face face = faceForDefinition(definition);
    if (!face)
        return result;

    const int64_t constraintWidth = pixelsFrom(definition._dimensions.width);
    const int64_t constraintHeight = pixelsFrom(definition._dimensions.height);
    Layout layout;
    // Without a width constraint the limit is the largest value, which no line exceeds, so only
    // line breaks start new lines.
    FT_Pos limit = constraintWidth > 0 ? FT_Pos(constraintWidth) * 64 : std::numeric_limits<FT_Pos>::max();
    if (!layoutText(text, face, definition._fontSize, limit, &layout))
        return result;

    int64_t w = layout.pixelWidth;
    int64_t h = layout.pixelHeight;
    // The high half of align places the text vertically (1 top, 3 middle, otherwise bottom) and
    // the low half horizontally (3 centre, 2 right, otherwise left). 0x33 centres it both ways.
    const int vertical = (align >> 4) & 0x0F;
    const int horizontal = align & 0x0F;
    int64_t startY = 0;
    // There is room to distribute only if the box is taller than the text: a box of 100 and text
    // of 40 give a startY of 30 for the middle and 60 for the bottom.
    if (constraintHeight > h) {
        if (vertical == 1)
            startY = 0;
        else if (vertical == 3)
            startY = (constraintHeight - h) / 2;
        else
            startY = constraintHeight - h;
    }
    // Dimensions act as a minimum. Text that is larger than the box makes the bitmap grow instead
    // of being cut off.
    if (constraintWidth > w)
        w = constraintWidth;
    if (constraintHeight > h)
        h = constraintHeight;

    // The stroke straddles the outline; the bitmap grows by its width on
    // every side. A NaN or non-positive size draws no stroke.
    const float strokeSize = definition._stroke._strokeSize;
    const bool stroke = definition._stroke._strokeEnabled && strokeSize > 0.0f;
    const double padding = stroke ? std::ceil(double(strokeSize)) : 0.0;
    // Checked as a double before the conversion, because an infinite or huge stroke size does not
    // fit an integer.
    if (padding > MAX_BITMAP_SIDE) {
        log("SystemFont: a text stroke of %g pixels is too large", double(strokeSize));
        return result;
    }
    const int64_t pad = int64_t(padding);
    const int64_t W = w + 2 * pad;
    const int64_t H = h + 2 * pad;
    // Empty text without dimensions ends here. With dimensions it goes on and gives a transparent
    // bitmap.
    if (W <= 0 || H <= 0)
        return result;
    // The sizes are 64-bit up to this point so that the product cannot overflow; below it they fit
    // an int.
    if (W > MAX_BITMAP_SIDE || H > MAX_BITMAP_SIDE || W * H > MAX_BITMAP_PIXELS) {
        log("SystemFont: a text bitmap of %lld x %lld pixels is too large", (long long)W, (long long)H);
        return result;
    }
    const int width = int(W);
    const int height = int(H);

    // Fill and stroke are collected as coverage without colour, so that all strokes lie under all
    // fills. Blending glyph by glyph would let one letter's stroke cover its neighbour.
    std::vector<uint8_t> fill(size_t(width) * height, 0);
    std::vector<uint8_t> outline;
    FT_Stroker stroker = nullptr;
    if (stroke) {
        if (FT_Stroker_New(s_library, &stroker) == 0) {
            // The stroker takes a radius in 26.6, so the factor is 32 and not 64: a stroke size of
            // 3 gives 96, which is 1.5 pixels on each side of the outline.
            FT_Stroker_Set(stroker, FT_Fixed(std::lround(definition._stroke._strokeSize * 32.0f)),
                           FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            outline.assign(size_t(width) * height, 0);
        } else {
            // The text is then drawn without a stroke. The outline layer stays empty, which the
            // blending below checks, and the padding is kept.
            stroker = nullptr;
        }
    }

    // The text box: inside the stroke padding, the text's lines from startY.
    const FT_Pos boxLeft = FT_Pos(pad) * 64;
    const FT_Pos boxWidth = FT_Pos(w) * 64;
    const FT_Pos top = FT_Pos(pad + startY) * 64;
    for (size_t li = 0; li < layout.lines.size(); ++li) {
        const Line& line = layout.lines[li];
        FT_Pos x0 = boxLeft;
        // Each line is aligned on its own within the box, by its visible width.
        if (horizontal == 3)
            x0 += (boxWidth - line.width) / 2;
        else if (horizontal == 2)
            x0 += boxWidth - line.width;
        FT_Pos baseline26 = top + layout.ascent + FT_Pos(li) * layout.lineHeight;
        // Adding half a pixel before the shift rounds the baseline to the nearest row: 1055 gives
        // 16 and 1056 gives 17. All glyphs of a line share it.
        int baseline = int((baseline26 + 32) >> 6);
        for (const PlacedGlyph& glyph : line.glyphs) {
            // Invisible characters were placed without a face and have nothing to draw.
            if (!glyph.face)
                continue;
            if (glyph.face != face)
                setPixelSize(glyph.face, definition._fontSize);
            if (stroker)
                drawGlyph(glyph.face, glyph.glyph, x0 + glyph.x, baseline, stroker, outline.data(), width, height);
            drawGlyph(glyph.face, glyph.glyph, x0 + glyph.x, baseline, nullptr, fill.data(), width, height);
        }
    }
    if (stroker)
        FT_Stroker_Done(stroker);

    // Allocated with malloc because the buffer itself is passed to result at the end and is not
    // freed here.
    auto* pixels = static_cast<unsigned char*>(malloc(size_t(width) * height * 4));
    if (!pixels) {
        log("SystemFont: out of memory for a %d x %d text bitmap", width, height);
        return result;
    }
    const Color3B& fc = definition._fontFillColor;
    const Color3B& sc = definition._stroke._strokeColor;
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
        // Fill over stroke, premultiplied.
        unsigned fa = fill[i];
        unsigned sa = outline.empty() ? 0 : outline[i];
        // The stroke shows only where the fill leaves room. With fill 128 and stroke 255 it keeps
        // 127, so the alpha is 255. A red fill over a black stroke then has a red value of 128,
        // already multiplied by its coverage.
        unsigned sUnder = (sa * (255 - fa) + 127) / 255;
        unsigned char* px = pixels + i * 4;
        px[0] = uint8_t((fc.r * fa + sc.r * sUnder + 127) / 255);
        px[1] = uint8_t((fc.g * fa + sc.g * sUnder + 127) / 255);
        px[2] = uint8_t((fc.b * fa + sc.b * sUnder + 127) / 255);
        px[3] = uint8_t(std::min(255u, fa + sUnder));
    }
    result.fastSet(pixels, ssize_t(width) * height * 4);
    if (outWidth)
        *outWidth = width;
    if (outHeight)
        *outHeight = height;
    return result;
}

// Drops all cached lookups and FreeType objects, so the next use searches the installed fonts
// afresh and may start FreeType again after a failure.
void SystemFont::purgeCache()
{
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    // The faces go before the library because FT_Done_FreeType destroys the faces that belong to
    // it, and releasing them afterwards would touch freed memory.
    for (auto& entry : s_faces) {
        if (entry.second)
            FT_Done_Face(entry.second);
    }
    s_faces.clear();
    s_names.clear();
    s_fallbacks.clear();
    s_systemResolved = false;
    s_haveSystem = false;
    if (s_library) {
        FT_Done_FreeType(s_library);
        s_library = nullptr;
    }
    s_libraryFailed = false;
}

} // namespace cc
