#pragma once
// System-font text on this host: font names are looked up with fontconfig
// (a family, full or PostScript name; DejaVu Sans when the name is unknown)
// and text is laid out and rasterised with FreeType into premultiplied RGBA.
//
// Layout: lines break at line feeds and, within the width limit, after
// spaces or around CJK ideographs (a word wider than the limit breaks
// between characters). Every line is one font line high (ascent, descent
// and line gap). Glyphs the font lacks come from another installed font
// that has them, when there is one. Thread-safe (one lock).

#include "base/Data.h"
#include "platform/FontDefinition.h"

#include <cstdint>
#include <string>

namespace cc {

class SystemFont {
public:
    struct FontFile {
        std::string path;
        int index = 0;
    };

    // The installed font with that family, full or PostScript name (case
    // and blanks ignored); false when there is none.
    static bool findFont(const std::string& name, FontFile* out);
    // The system font: DejaVu Sans, else fontconfig's default sans-serif.
    static bool findSystemFont(FontFile* out);
    // "fonts/Title Face.ttf" → "Title Face".
    static std::string fontNameFromPath(const std::string& name);

    // The device's text bitmap (see Device::getTextureDataForText); the
    // alignment is the one-byte code.
    static Data render(const char* text, const FontDefinition& definition, uint8_t align, int* width, int* height);

    // Closes the cached faces and the FreeType library.
    static void purgeCache();
};

} // namespace cc
