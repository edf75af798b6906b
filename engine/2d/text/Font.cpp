/*
 * Holds what the font kinds share: the choice of glyphs to render in advance, with an optional
 * custom text, and load failures that are logged once per font name. The built-in glyph texts are
 * made as UTF-8 on first use and then kept, so getCurrentGlyphCollection can hand out plain
 * pointers.
 */
#include "2d/text/Font.h"

#include "base/Log.h"
#include "platform/FileUtils.h"

#include <unordered_set>

namespace cc {

namespace {

std::string makeGlyphSet(bool ascii)
{
    std::string s;
    auto put = [&s](unsigned cp) {
        if (cp < 0x80) {
            s += char(cp);
        } else {
            // Two bytes reach up to U+07FF, and the loops below stop at 0xFE. For 0xE9 the bytes
            // are 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            s += char(0xC0 | (cp >> 6));
            s += char(0x80 | (cp & 0x3F));
        }
    };
    if (ascii) {
        // '"' and '!' swapped, then the rest of printable ASCII and Latin-1
        // without the no-break space and ÿ; the space goes last.
        put(0x22);
        put(0x21);
        for (unsigned c = 0x23; c <= 0x7E; ++c)
            put(c);
        for (unsigned c = 0xA1; c <= 0xFE; ++c)
            put(c);
    } else {
        for (unsigned c = 0x21; c <= 0x7E; ++c)
            put(c);
    }
    put(0x20);
    return s;
}

} // namespace

void Font::reportLoadFailure(const std::string& fontName, const std::string& reason)
{
    // Allocated once and not deleted, so a report made during process shutdown still finds it.
    static auto* reported = new std::unordered_set<std::string>();
    if (!reported->insert(fontName).second)
        return;
    log("cannot load font \"%s\": %s", fontName.c_str(), reason.c_str());
}

void Font::reportUnreadableFile(const std::string& fontName, const std::string& fullPath)
{
    FileUtils* files = FileUtils::getInstance();
    const bool found = !fullPath.empty() && files->isFileExist(fullPath);
    reportLoadFailure(fontName, !found                              ? "no such file"
                                : files->getFileSize(fullPath) == 0 ? "the file is empty"
                                                                    : "the file cannot be read");
}

const char* Font::glyphASCII()
{
    static const std::string set = makeGlyphSet(true);
    return set.c_str();
}

const char* Font::glyphNEHE()
{
    static const std::string set = makeGlyphSet(false);
    return set.c_str();
}

void Font::setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs)
{
    _hasCustomGlyphs = false;
    _customGlyphs.clear();
    // With a null text the flag stays false and CUSTOM then yields null from
    // getCurrentGlyphCollection, while an empty text yields an empty string.
    if ((glyphs == GlyphCollection::DYNAMIC || glyphs == GlyphCollection::CUSTOM) && customGlyphs) {
        _customGlyphs = customGlyphs;
        _hasCustomGlyphs = true;
    }
    _usedGlyphs = glyphs;
}

const char* Font::getCurrentGlyphCollection() const
{
    if (_hasCustomGlyphs)
        return _customGlyphs.c_str();
    switch (_usedGlyphs) {
    case GlyphCollection::NEHE:
        return glyphNEHE();
    case GlyphCollection::ASCII:
        return glyphASCII();
    default:
        return nullptr;
    }
}

} // namespace cc
