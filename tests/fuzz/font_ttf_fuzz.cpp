// Font bytes through FreeType and the glyph code: the face, plain,
// outlined and distance-field glyphs of whatever pixel mode the face gives,
// their copy into an atlas page at its edges, and kerning.

#include "2d/text/FontAtlas.h"
#include "2d/text/FontFreeType.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string fontPath()
{
    // The process id keeps fuzzers running side by side from overwriting each other's font file.
    static const std::string path = "/tmp/corvid_font_ttf_fuzz_" + std::to_string(getpid()) + ".ttf";
    return path;
}

void exercise(cc::FontFreeType* font)
{
    if (!font)
        return;
    std::vector<unsigned char> page(512 * 512 * 2, 0);
    for (char16_t ch : std::u16string(u"A g\u00e9\u4e00")) {
        long w = 0, h = 0;
        cc::Rect rect;
        int advance = 0;
        const unsigned char* bitmap = font->getGlyphBitmap(ch, w, h, rect, advance);
        if (!bitmap)
            continue;
        const int boxW = int(w) + 6, boxH = int(h) + 6;
        font->renderCharAt(page.data(), 0, 0, bitmap, w, h, boxW, boxH);
        // Fetched afresh so the second copy does not depend on the first bitmap outliving
        // renderCharAt; the box keeps its earlier size.
        bitmap = font->getGlyphBitmap(ch, w, h, rect, advance);
        // From 500 only 12 pixels remain before 512, so a glyph 10 wide, with its box of 16, runs
        // 4 past the edge.
        if (bitmap)
            font->renderCharAt(page.data(), 500, 500, bitmap, w, h, boxW, boxH);
    }
    int n = 0;
    font->getHorizontalKerningForTextUTF16(u"AVTo", n);
    font->getLineHeight();
    font->getAscender();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(fontPath().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const int sizes[] = {13, 24};
    for (int px : sizes) {
        // Mode 0 is plain, 1 turns on the distance field and 2 asks for an outline of 1, giving
        // six fonts per input.
        for (int mode = 0; mode < 3; ++mode) {
            cc::FontFreeType* font = cc::FontFreeType::create(fontPath(), px, cc::GlyphCollection::DYNAMIC, nullptr,
                                                              mode == 1, mode == 2 ? 1 : 0);
            exercise(font);
            if (font)
                font->release();
        }
    }
    // The file must last through the loop, since each create call gets its path and not the bytes.
    std::remove(fontPath().c_str());
    return 0;
}
