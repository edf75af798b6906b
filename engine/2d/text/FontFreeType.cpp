/*
 * Turns the glyphs of TrueType and OpenType fonts into pixels through FreeType, as plain 8-bit
 * coverage, as an outline and glyph pair of bytes, or as a distance field. A font is created over
 * file bytes shared by name, createFontAtlas hands it to an atlas, getGlyphBitmap renders one
 * character into a buffer the font owns, and renderCharAt copies such a bitmap into an atlas page,
 * running the distance transform first when that mode is on. The FreeType library, the table of
 * file bytes and the count of live fonts are shared by the fonts of the process without locking.
 * Teardown has a strict order: stroker and face first, then the bytes the face reads, then the
 * library.
 */
#include "2d/text/FontFreeType.h"

#include "2d/text/FontAtlas.h"
#include "base/Data.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "math/NumberRange.h"
#include "platform/FileUtils.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace cc {

namespace {

// The bytes of one font file, shared by the fonts created under the same name. FreeType reads a
// memory face from these bytes without copying them, so an entry must outlive every face opened on
// it; the count keeps it until the last such font is destroyed.
struct FontDataEntry {
    Data data;
    int referenceCount = 0;
};

FT_Library s_library = nullptr;
bool s_initialized = false;
// Fonts holding a face or a stroker: the library outlives them all.
int s_liveFonts = 0;
// Set when a shutdown was asked for while fonts were alive; the destructor of the last font then
// carries it out.
bool s_shutdownPending = false;

std::unordered_map<std::string, FontDataEntry>& fontData()
{
    // Allocated once and never deleted, so a font destroyed during static destruction still finds
    // a valid table.
    static auto* table = [] {
        auto* t = new std::unordered_map<std::string, FontDataEntry>();
        t->max_load_factor(1.0f);
        return t;
    }();
    return *table;
}

bool initFreeType()
{
    // Repeated calls cost nothing once the library is up. After a failed start the flag stays
    // false, so the next font tries again.
    if (!s_initialized) {
        if (FT_Init_FreeType(&s_library) != 0)
            return false;
        s_initialized = true;
    }
    // A font that needs the library cancels a shutdown still waiting, otherwise the library would
    // be torn down when the live count next reaches 0.
    s_shutdownPending = false;
    return true;
}

void doneFreeType()
{
    if (s_initialized) {
        FT_Done_FreeType(s_library);
        s_library = nullptr;
        s_initialized = false;
    }
    s_shutdownPending = false;
}

// A FreeType bitmap of any pixel mode as 8-bit coverage, top row first. The slot buffer is usually taken
// as 8-bit gray as it stands; bitmap-only faces hand out other modes, which would be read as garbage.
bool toGray8(const FT_Bitmap& bitmap, std::vector<unsigned char>& out)
{
    const unsigned width = bitmap.width;
    const unsigned rows = bitmap.rows;
    // The output is tightly packed, width bytes per row, whatever padding the source rows have. A
    // glyph without pixels, such as a space, is a success with an empty result, while pixels
    // without a buffer are a failure.
    out.assign(size_t(width) * rows, 0);
    if (width == 0 || rows == 0)
        return true;
    if (!bitmap.buffer)
        return false;
    const int pitch = bitmap.pitch;
    // The stride is the row length in bytes without its sign. Each pixel mode checks it against
    // the width, so a row too short for its pixels is refused before it is read.
    const size_t stride = size_t(pitch < 0 ? -pitch : pitch);
    for (unsigned r = 0; r < rows; ++r) {
        // A negative pitch means the buffer starts with the bottom row.
        const unsigned char* row = bitmap.buffer + (pitch < 0 ? (rows - 1 - r) : r) * stride;
        unsigned char* dst = out.data() + size_t(r) * width;
        switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
            if (stride * 8 < width)
                return false;
            // Eight pixels to a byte, leftmost in the highest bit: x = 10 reads byte 1 with mask
            // 0x80 >> 2 = 0x20.
            for (unsigned x = 0; x < width; ++x)
                dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            break;
        case FT_PIXEL_MODE_GRAY2:
            if (stride * 4 < width)
                return false;
            // Four pixels to a byte, leftmost highest: x = 5 reads byte 1 shifted by 4.
            // Multiplying by 85 spreads the values 0 to 3 over 0 to 255.
            for (unsigned x = 0; x < width; ++x)
                dst[x] = (unsigned char)(((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85);
            break;
        case FT_PIXEL_MODE_GRAY4:
            if (stride * 2 < width)
                return false;
            // Two pixels to a byte: even x takes the high half, odd x the low half. Multiplying by
            // 17 maps 15 to 255.
            for (unsigned x = 0; x < width; ++x)
                dst[x] = (unsigned char)(((row[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 17);
            break;
        case FT_PIXEL_MODE_GRAY: {
            if (stride < width)
                return false;
            // A level count of 0 or 1 cannot be scaled by and is taken as 256. With 17 levels the
            // brightest value 16 becomes 16 * 255 / 16 = 255.
            const unsigned levels = bitmap.num_grays > 1 ? bitmap.num_grays : 256;
            if (levels == 256) {
                std::memcpy(dst, row, width);
            } else {
                for (unsigned x = 0; x < width; ++x)
                    dst[x] = (unsigned char)(std::min(255u, unsigned(row[x]) * 255u / (levels - 1)));
            }
            break;
        }
        case FT_PIXEL_MODE_BGRA:
            // Colour glyphs: their alpha is the coverage.
            if (stride < size_t(width) * 4)
                return false;
            for (unsigned x = 0; x < width; ++x)
                dst[x] = row[x * 4 + 3];
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

// ---- creation and teardown ----

FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline)
{
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (!font)
        return nullptr;
    font->setCurrentGlyphCollection(glyphs, customGlyphs);
    // The font returned carries one reference, which createFontAtlas gives up. On failure the
    // release runs the destructor, which undoes whatever part of the setup had been reached.
    if (!font->createFontObject(fontName, fontSize)) {
        font->release();
        return nullptr;
    }
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline) : _distanceFieldEnabled(distanceFieldEnabled)
{
    // Counted before any FreeType object is made, and matched by the decrement in the destructor
    // even when the font never gets a face.
    ++s_liveFonts;
    if (outline > 0) {
        _outlineSize = float(outline) * SceneContext::getInstance()->getContentScaleFactor();
        if (initFreeType()) {
            FT_Stroker stroker = nullptr;
            if (FT_Stroker_New(s_library, &stroker) == 0) {
                // The stroker radius is in 26.6 fixed point: an outline of 2 at content scale 1
                // gives 128. If no stroker can be made, _outlineSize stays above 0 and
                // renderOutlineBitmap fails, so such a font yields no glyphs rather than glyphs
                // without an outline.
                FT_Stroker_Set(stroker, FT_Fixed(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                               FT_STROKER_LINEJOIN_ROUND, 0);
                _stroker = stroker;
            }
        }
    }
}

FontFreeType::~FontFreeType()
{
    if (_stroker)
        FT_Stroker_Done(static_cast<FT_Stroker>(_stroker));
    if (_fontRef)
        FT_Done_Face(static_cast<FT_Face>(_fontRef));
    // Must come after FT_Done_Face, because the face still refers to these bytes. _holdsData is
    // false for a font that never reached the table, which keeps it from taking away a reference
    // of another font with that name.
    if (_holdsData) {
        auto& table = fontData();
        auto it = table.find(_fontName);
        if (it != table.end() && --it->second.referenceCount <= 0)
            table.erase(it);
    }
    // Last step of teardown: by now this font's stroker and face are gone, so a postponed shutdown
    // may end the library.
    if (--s_liveFonts == 0 && s_shutdownPending)
        doneFreeType();
}

void FontFreeType::shutdownFreeType()
{
    if (!s_initialized)
        return;
    if (s_liveFonts > 0) {
        // Shutting down usually happens at once; faces and strokers still belong to the library, so it waits
        // for the last font.
        s_shutdownPending = true;
        return;
    }
    doneFreeType();
}

bool FontFreeType::isFreeTypeInitialized()
{
    return s_initialized;
}

int FontFreeType::getFontDataReferences(const std::string& fontName)
{
    auto it = fontData().find(fontName);
    return it == fontData().end() ? 0 : it->second.referenceCount;
}

bool FontFreeType::createFontObject(const std::string& fontName, int fontSize)
{
    _fontName = fontName;
    _fontSize = fontSize;
    auto& table = fontData();
    auto it = table.find(fontName);
    if (it != table.end()) {
        it->second.referenceCount++;
    } else {
        // The entry is made and counted before the outcome of the read is known. If the file is
        // unreadable, releasing the failed font drops the entry again, so a later attempt reads
        // the file anew.
        it = table.emplace(fontName, FontDataEntry()).first;
        it->second.referenceCount = 1;
        it->second.data = FileUtils::getInstance()->getDataFromFile(fontName);
    }
    // Set before the first early return, so that each failure below still gives the reference back
    // through the destructor.
    _holdsData = true;
    const Data& data = it->second.data;
    if (data.isNull() || data.getSize() == 0) {
        reportUnreadableFile(fontName, FileUtils::getInstance()->fullPathForFilename(fontName));
        return false;
    }
    // The size usually goes to the face as it is; a size of 0 or less renders nothing, so it is refused.
    if (fontSize <= 0) {
        log("FontFreeType: font size %d of \"%s\" is not above 0", fontSize, fontName.c_str());
        return false;
    }
    if (!initFreeType())
        return false;

    FT_Face face = nullptr;
    if (FT_New_Memory_Face(s_library, data.getBytes(), FT_Long(data.getSize()), 0, &face) != 0) {
        reportLoadFailure(fontName, "not a TrueType or OpenType font");
        return false;
    }
    // Stored at once, so the destructor frees the face if one of the next checks fails.
    _fontRef = face;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        reportLoadFailure(fontName, "the font has no Unicode character map");
        return false;
    }
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    // Judged as a float before it becomes a 26.6 size: a scale no long holds is refused, not converted.
    FT_F26Dot6 size = 0;
    // At 72 dpi one point is one pixel, so the size is in pixels times 64: font size 24 at content
    // scale 2 gives 24 * 64 * 2 = 3072, which is 48 pixels.
    if (!truncateToInt(double(float(fontSize) * 64.0f * scale), &size) || size <= 0 ||
        FT_Set_Char_Size(face, size, size, 72, 72) != 0) {
        log("FontFreeType: \"%s\" has no size %d", fontName.c_str(), fontSize);
        return false;
    }
    return true;
}

// ---- metrics ----

int FontFreeType::getLineHeight() const
{
    auto* face = static_cast<FT_Face>(_fontRef);
    // FreeType metrics are in 64ths of a pixel; the shift rounds down, so 1850 gives 28.
    return face && face->size ? int(face->size->metrics.height >> 6) : 0;
}

long FontFreeType::atlasLineHeight() const
{
    auto* face = static_cast<FT_Face>(_fontRef);
    if (!face || !face->size)
        return 0;
    // In double: at sizes of millions of pixels the int of getLineHeight would wrap.
    double height = std::ceil(double(face->size->metrics.height) / 64.0) + 2.0 * double(_outlineSize);
    if (_distanceFieldEnabled)
        height += 2.0 * DistanceMapSpread;
    return height >= 1e15 ? long(1e15) : long(height);
}

int FontFreeType::getAscender() const
{
    auto* face = static_cast<FT_Face>(_fontRef);
    return face && face->size ? int(face->size->metrics.ascender >> 6) : 0;
}

int FontFreeType::getKerningAmount(char16_t first, char16_t second) const
{
    auto* face = static_cast<FT_Face>(_fontRef);
    if (!face)
        return 0;
    const FT_UInt g1 = FT_Get_Char_Index(face, first);
    const FT_UInt g2 = FT_Get_Char_Index(face, second);
    // Index 0 means the font has no glyph for the character, so a pair with a missing member has
    // no kerning.
    if (!g1 || !g2)
        return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(face, g1, g2, FT_KERNING_DEFAULT, &kerning) != 0)
        return 0;
    return int(kerning.x >> 6);
}

std::vector<int> FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const
{
    auto* face = static_cast<FT_Face>(_fontRef);
    outNumLetters = 0;
    if (!face)
        return {};
    outNumLetters = int(text.size());
    if (outNumLetters == 0)
        return {};
    // Entry i is the adjustment between letters i - 1 and i, so entry 0 stays 0. For "AVA", entry
    // 1 belongs to A-V and entry 2 to V-A.
    std::vector<int> sizes(text.size(), 0);
    if (FT_HAS_KERNING(face) && text.size() >= 2) {
        for (size_t i = 1; i < text.size(); ++i)
            sizes[i] = getKerningAmount(text[i - 1], text[i]);
    }
    return sizes;
}

// ---- atlas ----

FontAtlas* FontFreeType::createFontAtlas()
{
    // The atlas lays glyphs out in rows one line tall: a size whose line is taller than a page cannot place
    // its glyphs, so it is refused here, before any glyph is rendered (a whole glyph at thousands of pixels
    // takes seconds and hundreds of megabytes only to be dropped).
    const long lineHeight = atlasLineHeight();
    // Stays null both for a refused size and for a failed allocation, so the two share the cleanup
    // below.
    FontAtlas* atlas = nullptr;
    if (lineHeight > FontAtlas::CacheTextureHeight) {
        log("FontFreeType: size %d of \"%s\" is refused: its lines are %ld pixels tall, more than a font atlas "
            "page (%d)",
            _fontSize, _fontName.c_str(), lineHeight, FontAtlas::CacheTextureHeight);
    } else {
        atlas = new (std::nothrow) FontAtlas(*this);
    }
    if (!atlas) {
        // The creator's reference goes here too: it was usually kept, leaking the font and its face.
        release();
        // The release above may have destroyed this font, so no member may be touched from there
        // on.
        return nullptr;
    }
    // Fixed collections are rendered up front; a dynamic one starts with nothing prepared. A
    // collection that is null or does not convert to UTF-16 is skipped, and the atlas is still
    // returned.
    if (_usedGlyphs != GlyphCollection::DYNAMIC) {
        std::u16string utf16;
        const char* glyphs = getCurrentGlyphCollection();
        if (glyphs && StringUtils::UTF8ToUTF16(glyphs, utf16))
            atlas->prepareLetterDefinitions(utf16);
    }
    // The creator's reference now belongs to the atlas.
    release();
    return atlas;
}

// ---- glyphs ----

const unsigned char* FontFreeType::getGlyphBitmap(char16_t ch, long& outWidth, long& outHeight, Rect& outRect,
                                                  int& xAdvance)
{
    // Leaves a zero size and advance. The width and height outputs are not reset, so a caller has
    // to check the pointer first. A null pointer can also mean a glyph without pixels, in which
    // case the advance remains valid.
    auto fail = [&]() -> const unsigned char* {
        outRect.size.width = 0;
        outRect.size.height = 0;
        xAdvance = 0;
        return nullptr;
    };
    auto* face = static_cast<FT_Face>(_fontRef);
    if (!face)
        return fail();
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, ch);
    if (!glyphIndex)
        return fail();
    const FT_Int32 flags = _distanceFieldEnabled ? 0x8006 : 0x8004;
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return fail();

    const FT_GlyphSlot slot = face->glyph;
    const FT_Glyph_Metrics& m = slot->metrics;
    // The vertical bearing is measured upwards from the baseline and the rectangle grows
    // downwards, hence the sign: a glyph reaching 20 pixels above the baseline gets y = -20.
    outRect.origin.x = float(m.horiBearingX >> 6);
    outRect.origin.y = -float(m.horiBearingY >> 6);
    outRect.size.width = float(m.width >> 6);
    outRect.size.height = float(m.height >> 6);
    xAdvance = int(slot->metrics.horiAdvance >> 6);
    outWidth = long(slot->bitmap.width);
    outHeight = long(slot->bitmap.rows);

    // Taken out of the slot now, because renderOutlineBitmap loads the glyph again into the same
    // slot and overwrites its bitmap.
    std::vector<unsigned char> glyph;
    if (!toGray8(slot->bitmap, glyph)) {
        log("FontFreeType: glyph U+%04X of \"%s\" has a bitmap layout that cannot be read", unsigned(ch),
            _fontName.c_str());
        return fail();
    }

    if (_outlineSize <= 0) {
        // An empty bitmap usually hands out whatever pointer the slot holds; null makes it advance-only every time.
        if (glyph.empty())
            return nullptr;
        // The pointer returned refers to the font's own buffer and holds until the next call that
        // refills it, so the pixels must be used or copied before then.
        _glyphBuffer.swap(glyph);
        return _glyphBuffer.data();
    }

    // Outline: the stroked outline in byte 0, the glyph in byte 1, both
    // centred on each other.
    const int plainAdvance = xAdvance;
    // Left, bottom, right and top of the stroked outline in 26.6 units, filled by
    // renderOutlineBitmap.
    long box[4] = {0, 0, 0, 0};
    std::vector<unsigned char> outline;
    if (!renderOutlineBitmap(ch, box, outline))
        return fail();
    const long ow = (box[2] - box[0]) >> 6;
    const long oh = (box[3] - box[1]) >> 6;
    const long w = outWidth;
    const long h = outHeight;
    // The shared cell is large enough for both images, and the smaller one is centred in it. A
    // glyph 10 wide with an outline 14 wide gives W = 14, ox = 0 and gx = 2.
    const long W = std::max(w, ow);
    const long H = std::max(h, oh);
    // The outline widens the letter on both sides: an advance of 10 with an outline of 2 becomes
    // 14.
    xAdvance = int(2 * _outlineSize + float(plainAdvance));
    outRect.size.width = float(W);
    outRect.size.height = float(H);
    outWidth = W;
    outHeight = H;
    if (W <= 0 || H <= 0)
        return nullptr;
    _glyphBuffer.assign(size_t(W) * size_t(H) * 2, 0);
    const long ox = (W - ow) / 2, oy = (H - oh) / 2;
    for (long r = 0; r < oh; ++r)
        for (long c = 0; c < ow; ++c)
            _glyphBuffer[size_t(((r + oy) * W + c + ox) * 2)] = outline[size_t(r * ow + c)];
    const long gx = (W - w) / 2, gy = (H - h) / 2;
    for (long r = 0; r < h; ++r)
        for (long c = 0; c < w; ++c)
            _glyphBuffer[size_t(((r + gy) * W + c + gx) * 2 + 1)] = glyph[size_t(r * w + c)];
    return _glyphBuffer.data();
}

bool FontFreeType::renderOutlineBitmap(char16_t ch, long outBox[4], std::vector<unsigned char>& out)
{
    auto* face = static_cast<FT_Face>(_fontRef);
    auto* stroker = static_cast<FT_Stroker>(_stroker);
    if (!face || !stroker)
        return false;
    // Embedded bitmaps are turned off because the stroker needs curves; a face that has nothing
    // but bitmaps fails the format check below.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), FT_LOAD_NO_BITMAP) != 0)
        return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0)
        return false;
    // The 0 asks for the outside border, and the 1 lets FreeType destroy the unstroked glyph when
    // it puts the stroked one in its place. That leaves one glyph to free, which each exit from
    // here on does.
    FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1);
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return false;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    FT_BBox bbox;
    // Grid fitting widens the box to whole pixels, so the later shifts by 6 lose nothing: -96 to
    // 700 becomes -128 to 704, which is 832 / 64 = 13 pixels.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
    outBox[0] = bbox.xMin;
    outBox[1] = bbox.yMin;
    outBox[2] = bbox.xMax;
    outBox[3] = bbox.yMax;
    const long width = (bbox.xMax - bbox.xMin) >> 6;
    const long rows = (bbox.yMax - bbox.yMin) >> 6;
    // The box is usually allocated as it comes; a damaged outline can give a huge one, so it is refused.
    if (width < 0 || rows < 0 || width > 4096 || rows > 4096) {
        FT_Done_Glyph(glyph);
        return false;
    }
    out.assign(size_t(width) * size_t(rows), 0);
    if (width > 0 && rows > 0) {
        FT_Bitmap bitmap;
        std::memset(&bitmap, 0, sizeof(bitmap));
        bitmap.buffer = out.data();
        bitmap.width = unsigned(width);
        bitmap.rows = unsigned(rows);
        bitmap.pitch = int(width);
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        bitmap.num_grays = 256;
        FT_Raster_Params params;
        std::memset(&params, 0, sizeof(params));
        params.source = outline;
        params.target = &bitmap;
        params.flags = FT_RASTER_FLAG_AA;
        // Moves the lower left corner of the box to the origin, where the bitmap starts; without
        // it, parts at negative coordinates would be cut off. outBox was filled earlier and keeps
        // the unmoved box.
        FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
        FT_Outline_Render(s_library, outline, &params);
    }
    FT_Done_Glyph(glyph);
    return true;
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, const unsigned char* bitmap,
                                long bitmapWidth, long bitmapHeight, int boxWidth, int boxHeight)
{
    constexpr int pageWidth = FontAtlas::CacheTextureWidth;
    constexpr int pageHeight = FontAtlas::CacheTextureHeight;
    if (!dest || !bitmap || posX < 0 || posY < 0)
        return;
    // The copy is usually left unchecked; it is cut to the box and the page so nothing is written past them.
    const long maxW = std::min<long>(boxWidth, pageWidth - posX);
    const long maxH = std::min<long>(boxHeight, pageHeight - posY);
    if (_distanceFieldEnabled) {
        // The field is larger than the bitmap by the spread on each side. Its rows are w bytes
        // long even when fewer bytes are copied, so the source advances by w and not by the
        // clipped width.
        const long w = bitmapWidth + 2 * DistanceMapSpread;
        const long h = bitmapHeight + 2 * DistanceMapSpread;
        unsigned char* field = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        if (!field)
            return;
        const long cw = std::min(w, maxW);
        for (long r = 0; r < std::min(h, maxH); ++r)
            std::memcpy(dest + size_t(posY + r) * pageWidth + size_t(posX), field + size_t(r * w), size_t(cw));
        // makeDistanceMap allocates with malloc, so the field is freed the same way.
        std::free(field);
    } else if (_outlineSize > 0) {
        const long cw = std::min(bitmapWidth, maxW);
        // Outlined pages hold two bytes per pixel, so offsets and lengths are doubled on both
        // sides: pixel 3 of the first row starts at byte 6.
        for (long r = 0; r < std::min(bitmapHeight, maxH); ++r)
            std::memcpy(dest + (size_t(posY + r) * pageWidth + size_t(posX)) * 2, bitmap + size_t(r * bitmapWidth) * 2,
                        size_t(cw) * 2);
    } else {
        const long cw = std::min(bitmapWidth, maxW);
        for (long r = 0; r < std::min(bitmapHeight, maxH); ++r)
            std::memcpy(dest + size_t(posY + r) * pageWidth + size_t(posX), bitmap + size_t(r * bitmapWidth),
                        size_t(cw));
    }
}



// ---- distance fields ----
//
// The anti-aliased Euclidean distance transform: distances to the edge are
// measured with sub-pixel precision from the coverage of the pixels along
// it (a gradient estimate, the distance of a pixel's centre to an edge of
// that coverage and direction, and propagation of the nearest edge pixel's
// offset in two raster sweeps repeated until nothing changes).

namespace {

// Stands for "no edge known yet". It exceeds any real distance, since makeDistanceMap limits each
// side to 32767 and the diagonal is then below 46341.
constexpr double kFar = 1000000.0;

void computeGradient(const std::vector<double>& img, int w, int h, std::vector<double>& gx, std::vector<double>& gy)
{
    constexpr double s = 1.4142136;
    std::fill(gx.begin(), gx.end(), 0.0);
    std::fill(gy.begin(), gy.end(), 0.0);
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const int k = y * w + x;
            // Only partly covered pixels get a direction, a unit vector pointing towards higher
            // coverage. The outermost rows and columns are skipped because all eight neighbours
            // are read; they keep a zero vector, which edgeDistance treats as an axis-aligned
            // edge.
            if (img[k] > 0.0 && img[k] < 1.0) {
                const double dx = -img[k - w - 1] - s * img[k - 1] - img[k + w - 1] + img[k - w + 1] + s * img[k + 1] +
                                  img[k + w + 1];
                const double dy = -img[k - w - 1] - s * img[k - w] - img[k - w + 1] + img[k + w - 1] + s * img[k + w] +
                                  img[k + w + 1];
                double length = dx * dx + dy * dy;
                gx[k] = dx;
                gy[k] = dy;
                if (length > 0.0) {
                    length = std::sqrt(length);
                    gx[k] = dx / length;
                    gy[k] = dy / length;
                }
            }
        }
    }
}

// Signed distance from a pixel's centre to an edge crossing it, given the edge direction and the
// covered share a. It is positive when less than half is covered: for an axis-aligned edge, a =
// 0.25 gives 0.25 and a = 0.75 gives -0.25.
double edgeDistance(double gx, double gy, double a)
{
    if (gx == 0.0 || gy == 0.0)
        return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    // The result is the same for mirrored and swapped directions, so the direction is folded into
    // the one case where gx >= gy >= 0.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy)
        std::swap(gx, gy);
    // The covered area at which the edge stops cutting off just a corner triangle. For a diagonal
    // edge a1 is 0.5, and a = 0.125 gives 0.707 - 0.354 = 0.354. Between a1 and 1 - a1 the
    // distance is linear in a, and above that the corner case is mirrored with a negative sign.
    const double a1 = 0.5 * gy / gx;
    if (a < a1)
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1)
        return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// Finds for each pixel the nearest edge pixel by passing offsets between neighbours. distX and
// distY hold the step from that edge pixel to the pixel itself. dist is the caller's vector: it
// must already have w * h entries, and it receives the result. The gradients must come from the
// same image.
struct DistanceTransform {
    const std::vector<double>& img;
    const std::vector<double>& gx;
    const std::vector<double>& gy;
    int w;
    int h;
    std::vector<int16_t> distX;
    std::vector<int16_t> distY;
    std::vector<double>& dist;

    double through(int n, int ox, int oy, int nx, int ny) const
    {
        // Steps back from n to its edge pixel: an offset of (2, 1) means two columns left and one
        // row up.
        const int e = n - ox - oy * w;
        // The edge pixel is usually read unchecked; one outside the image counts as no edge.
        if (e < 0 || e >= w * h)
            return kFar;
        double a = std::clamp(img[size_t(e)], 0.0, 1.0);
        if (a == 0.0)
            return kFar;
        const double d = std::sqrt(double(nx) * nx + double(ny) * ny);
        // Away from the edge pixel, the offset itself serves as the edge direction: 3 pixels to
        // the right of a pixel with coverage 0.25 the distance is 3 + 0.25. The stored gradient is
        // used only when the offset is zero.
        return d == 0.0 ? d + edgeDistance(gx[size_t(e)], gy[size_t(e)], a) : d + edgeDistance(nx, ny, a);
    }

    // Tries neighbour n with the step (sx, sy) added to its offset.
    bool tryNeighbour(int i, int n, int sx, int sy, double& old)
    {
        const int ox = distX[size_t(n)], oy = distY[size_t(n)];
        const int nx = ox + sx, ny = oy + sy;
        const double d = through(n, ox, oy, nx, ny);
        // Demanding a gain of more than 0.001 keeps rounding noise from counting as a change, so
        // the repeated sweeps come to an end.
        if (d < old - 0.001) {
            distX[size_t(i)] = int16_t(nx);
            distY[size_t(i)] = int16_t(ny);
            dist[size_t(i)] = d;
            old = d;
            return true;
        }
        return false;
    }

    void run()
    {
        const int n = w * h;
        distX.assign(size_t(n), 0);
        distY.assign(size_t(n), 0);
        // Starting values: background is far away, partly covered pixels know their own edge
        // distance, and full pixels are 0. The offsets start at zero, so each pixel first names
        // itself as its edge pixel.
        for (int i = 0; i < n; ++i) {
            if (img[size_t(i)] <= 0.0)
                dist[size_t(i)] = kFar;
            else if (img[size_t(i)] < 1.0)
                dist[size_t(i)] = edgeDistance(gx[size_t(i)], gy[size_t(i)], img[size_t(i)]);
            else
                dist[size_t(i)] = 0.0;
        }
        bool changed;
        do {
            // One round is a sweep down and a sweep up, each row being crossed in both directions.
            // Row 0 is reached only by the upward sweep and the last row only by the downward one,
            // so both are needed.
            changed = false;
            for (int y = 1; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int i = y * w + x;
                    double old = dist[size_t(i)];
                    if (old <= 0)
                        continue;
                    // The column checks keep a neighbour index from wrapping into the adjacent
                    // row.
                    if (x > 0) {
                        changed |= tryNeighbour(i, i - 1, 1, 0, old);
                        changed |= tryNeighbour(i, i - w - 1, 1, 1, old);
                    }
                    changed |= tryNeighbour(i, i - w, 0, 1, old);
                    if (x < w - 1)
                        changed |= tryNeighbour(i, i - w + 1, -1, 1, old);
                }
                for (int x = w - 2; x >= 0; --x) {
                    const int i = y * w + x;
                    double old = dist[size_t(i)];
                    if (old > 0)
                        changed |= tryNeighbour(i, i + 1, -1, 0, old);
                }
            }
            for (int y = h - 2; y >= 0; --y) {
                for (int x = w - 1; x >= 0; --x) {
                    const int i = y * w + x;
                    double old = dist[size_t(i)];
                    if (old <= 0)
                        continue;
                    if (x < w - 1) {
                        changed |= tryNeighbour(i, i + 1, -1, 0, old);
                        changed |= tryNeighbour(i, i + w + 1, -1, -1, old);
                    }
                    changed |= tryNeighbour(i, i + w, 0, -1, old);
                    if (x > 0)
                        changed |= tryNeighbour(i, i + w - 1, 1, -1, old);
                }
                for (int x = 1; x < w; ++x) {
                    const int i = y * w + x;
                    double old = dist[size_t(i)];
                    if (old > 0)
                        changed |= tryNeighbour(i, i - 1, 1, 0, old);
                }
            }
        } while (changed);
    }
};

} // namespace

// Returns a malloc'ed field of (width + 2 * spread) by (height + 2 * spread) bytes that the caller
// must free, or null on failure. The transform runs twice, on the coverage for distances outside
// the glyph and on its inverse for distances inside.
unsigned char* FontFreeType::makeDistanceMap(const unsigned char* img, long width, long height)
{
    if (width < 0 || height < 0 || (!img && width * height > 0))
        return nullptr;
    const int spread = DistanceMapSpread;
    const long W = width + 2 * spread;
    const long H = height + 2 * spread;
    // Any size is usually accepted; offsets are kept in 16 bits, so a larger image is refused.
    if (W > 32767 || H > 32767)
        return nullptr;
    const size_t n = size_t(W) * size_t(H);
    std::vector<double> data(n, 0.0), gx(n, 0.0), gy(n, 0.0), outside(n, 0.0), inside(n, 0.0);
    // The glyph moves right by the spread, but not down.
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            data[size_t(y * W + x + spread)] = img[size_t(y * width + x)] / 255.0;

    computeGradient(data, int(W), int(H), gx, gy);
    DistanceTransform{data, gx, gy, int(W), int(H), {}, {}, outside}.run();
    // Negative values belong to pixels whose centre lies inside the glyph; the second pass
    // measures those, so they count as 0 here.
    for (double& d : outside)
        d = std::max(d, 0.0);

    // Inverting turns the glyph's interior into background. The gradients are then computed again,
    // since those of the first pass point the opposite way.
    for (double& v : data)
        v = 1.0 - v;
    computeGradient(data, int(W), int(H), gx, gy);
    DistanceTransform{data, gx, gy, int(W), int(H), {}, {}, inside}.run();
    for (double& d : inside)
        d = std::max(d, 0.0);

    auto* out = static_cast<unsigned char*>(std::malloc(n ? n : 1));
    if (!out)
        return nullptr;
    for (size_t i = 0; i < n; ++i) {
        // The edge lies at 128 and each pixel of distance is worth 16: 3 pixels outside gives 80,
        // 3 inside gives 176. From 8 pixels on the value is clamped to 0 or 255, so an image
        // without any coverage comes out as zeros.
        double d = 128.0 - 16.0 * (outside[i] - inside[i]);
        if (d < 0)
            d = 0;
        out[i] = d > 255.0 ? 255 : (unsigned char)(int)d;
    }
    return out;
}

} // namespace cc
