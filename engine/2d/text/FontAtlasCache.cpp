#include "2d/text/FontAtlasCache.h"

#include "2d/text/FontAtlas.h"
#include "2d/text/FontCharMap.h"
#include "2d/text/FontFNT.h"
#include "2d/text/FontFreeType.h"
#include "2d/text/Label.h"
#include "2d/SceneContext.h"
#include "base/StringUtils.h"
#include "renderer/Texture2D.h"

namespace cc {

namespace {

std::unordered_map<std::string, FontAtlas*>& atlasMap()
{
    static auto* map = [] {
        auto* m = new std::unordered_map<std::string, FontAtlas*>();
        m->max_load_factor(1.0f);
        return m;
    }();
    return *map;
}

// A font's atlas stored under the name; the map and the caller share its
// creation reference. Fonts made by create (autoreleased) stay alive
// through the atlas's own reference.
FontAtlas* storeAtlas(const std::string& name, Font* font)
{
    if (!font)
        return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas) {
        atlasMap()[name] = atlas;
        // Memory warnings drop the atlases (labels rebuild theirs).
        MainLoop::addPurgeHook(MainLoop::Purge::MEMORY_WARNING, &FontAtlasCache::purgeCachedData);
    }
    return atlas;
}

FontAtlas* lookup(const std::string& name)
{
    auto it = atlasMap().find(name);
    if (it == atlasMap().end())
        return nullptr;
    it->second->retain();
    return it->second;
}

} // namespace

std::string FontAtlasCache::generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                             bool useDistanceField)
{
    std::string name = fontFileName;
    switch (theGlyphs) {
    case GlyphCollection::DYNAMIC:
        name += "_DYNAMIC_";
        break;
    case GlyphCollection::NEHE:
        name += "_NEHE_";
        break;
    case GlyphCollection::ASCII:
        name += "_ASCII_";
        break;
    case GlyphCollection::CUSTOM:
        name += "_CUSTOM_";
        break;
    }
    if (useDistanceField)
        name += "df";
    name += std::to_string(size);
    return name;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig& config)
{
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize < 1;
    // A size of 0 or less would go on to make a font; it is refused here, as no face can render it.
    if (config.fontSize <= 0)
        return nullptr;
    int size = config.fontSize;
    if (useDistanceField)
        size = int(float(Label::DistanceFieldFontSize) / SceneContext::getInstance()->getContentScaleFactor());
    const std::string name = generateFontName(config.fontFilePath, size, GlyphCollection::DYNAMIC, useDistanceField) +
                             "_outline_" + std::to_string(config.outlineSize);
    if (FontAtlas* atlas = lookup(name))
        return atlas;
    Font* font = FontFreeType::create(config.fontFilePath, size, config.glyphs, config.customGlyphs, useDistanceField,
                                      config.outlineSize);
    return storeAtlas(name, font);
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset)
{
    const std::string name = generateFontName(fontFileName, 0, GlyphCollection::CUSTOM, false);
    if (FontAtlas* atlas = lookup(name))
        return atlas;
    return storeAtlas(name, FontFNT::create(fontFileName, imageOffset));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile)
{
    const std::string name = generateFontName(plistFile, 0, GlyphCollection::CUSTOM, false);
    if (FontAtlas* atlas = lookup(name))
        return atlas;
    return storeAtlas(name, FontCharMap::create(plistFile));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    // The texture's name usually goes into the key unchecked; no texture gives no atlas.
    if (!texture)
        return nullptr;
    const std::string key =
        StringUtils::format("name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    const std::string name = generateFontName(key, 0, GlyphCollection::CUSTOM, false);
    if (FontAtlas* atlas = lookup(name))
        return atlas;
    return storeAtlas(name, FontCharMap::create(texture, itemWidth, itemHeight, startCharMap));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap)
{
    // The key is usually cut at 250 bytes; the whole file name is kept so two long paths never share an atlas.
    const std::string key = "name:" + charMapFile + "_" + std::to_string(itemWidth) + "_" +
                            std::to_string(itemHeight) + "_" + std::to_string(startCharMap);
    const std::string name = generateFontName(key, 0, GlyphCollection::CUSTOM, false);
    if (FontAtlas* atlas = lookup(name))
        return atlas;
    return storeAtlas(name, FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas)
{
    if (!atlas)
        return false;
    auto& map = atlasMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second == atlas) {
            if (atlas->getReferenceCount() == 1)
                map.erase(it);
            atlas->release();
            return true;
        }
    }
    return false;
}

void FontAtlasCache::purgeCachedData()
{
    // A copy: labels reacting to the purge event may release atlases.
    std::vector<FontAtlas*> atlases;
    for (auto& entry : atlasMap()) {
        entry.second->retain();
        atlases.push_back(entry.second);
    }
    for (FontAtlas* atlas : atlases) {
        atlas->purgeTexturesAtlas();
        // Purging usually leaves the map alone; an atlas every label gave up during the event would be left
        // dangling in it, so the entry goes with it.
        if (atlas->getReferenceCount() == 1) {
            for (auto it = atlasMap().begin(); it != atlasMap().end(); ++it) {
                if (it->second == atlas) {
                    atlasMap().erase(it);
                    break;
                }
            }
        }
        atlas->release();
    }
}

FontAtlas* FontAtlasCache::getCachedAtlas(const std::string& name)
{
    auto it = atlasMap().find(name);
    return it == atlasMap().end() ? nullptr : it->second;
}

size_t FontAtlasCache::getCachedAtlasCount()
{
    return atlasMap().size();
}

} // namespace cc
