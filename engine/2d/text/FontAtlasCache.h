#pragma once
// Shares font atlases between labels: one atlas per font configuration,
// keyed by a name made from the file and the options, counted by the labels
// that use it. Every atlas handed out carries one reference for the caller,
// given back with releaseFontAtlas.

#include "2d/text/Font.h"
#include "math/Vec2.h"

#include <string>
#include <unordered_map>

namespace cc {

class FontAtlas;
class Texture2D;
struct TTFConfig;

class FontAtlasCache {
public:
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);

    static bool releaseFontAtlas(FontAtlas* atlas);
    // Drops the extra pages of every cached TrueType atlas.
    static void purgeCachedData();

    static std::string generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                        bool useDistanceField);
    // The cached atlas of that name (no reference added), or null.
    static FontAtlas* getCachedAtlas(const std::string& name);
    static size_t getCachedAtlasCount();

};

} // namespace cc
