/*
 * Keeps sprite frames by name in one lazily created instance and fills it from property-list
 * sheets. A load parses the sheet, gets a texture and hands both to addSpriteFramesWithDictionary,
 * which decodes the entries by the sheet's format. Three tables work together: frames by name,
 * aliases that lead to a frame's name, and the names of sheets already read, which make a repeated
 * file load return early. Several removals also forget sheet names, so that a later load reads the
 * sheet again. Nothing here locks, so calls have to come from one thread.
 */
#include "2d/SpriteFrameCache.h"

#include "2d/SpriteFrame.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "base/Types.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace cc {

namespace {

SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// Reads a key the way a ValueMap subscript would: a missing key is an empty
// value (number 0, empty text, false).
const Value& valueOf(const ValueMap& dict, const char* key)
{
    // Uses find because a subscript would insert the missing key and cannot be used on a const
    // map. The result refers into dict or to the shared null value, so it must not outlive the
    // dictionary.
    auto it = dict.find(key);
    return it == dict.end() ? Value::Null : it->second;
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    // Creation is lazy, and a failed allocation or init leaves the pointer null, so the next call
    // tries again.
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (s_sharedSpriteFrameCache && !s_sharedSpriteFrameCache->init()) {
            delete s_sharedSpriteFrameCache;
            s_sharedSpriteFrameCache = nullptr;
        }
        // A memory warning drops the frames nothing uses (on a view: their
        // textures go next); the director's end destroys the cache.
        if (s_sharedSpriteFrameCache) {
            MainLoop::addPurgeHook(MainLoop::Purge::MEMORY_WARNING, [] {
                // The pointer is read when the warning arrives, not captured, so after
                // destroyInstance this hook does nothing.
                if (s_sharedSpriteFrameCache && SceneContext::getInstance()->getOpenGLView())
                    s_sharedSpriteFrameCache->removeUnusedSpriteFrames();
            });
            MainLoop::addPurgeHook(MainLoop::Purge::END, &SpriteFrameCache::destroyInstance);
        }
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance()
{
    if (s_sharedSpriteFrameCache) {
        // Drops the cache's own reference instead of deleting, so another holder can keep the
        // object alive. Clearing the pointer makes the next getInstance build a fresh, empty
        // cache.
        s_sharedSpriteFrameCache->release();
        s_sharedSpriteFrameCache = nullptr;
    }
}

SpriteFrameCache::~SpriteFrameCache() = default;

bool SpriteFrameCache::init()
{
    _spriteFrames.reserve(20);
    _spriteFramesAliases.reserve(20);
    _loadedFileNames.clear();
    return true;
}

// Checks the sheet as a whole first and adds frames afterwards, so a false result means that
// nothing was changed. True means the sheet was usable, even if single frames were skipped; the
// file loaders mark a sheet as loaded on that result.
bool SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture,
                                                     const std::string& source)
{
    if (!texture) {
        log("SpriteFrameCache: %s: no texture; no frames added", source.c_str());
        return false;
    }
    auto framesIt = dictionary.find("frames");
    if (framesIt == dictionary.end() || framesIt->second.getType() != Value::Type::MAP) {
        log("SpriteFrameCache: %s has no \"frames\" dictionary; no frames added", source.c_str());
        return false;
    }

    // A sheet without metadata, or whose metadata has no "format" key, is read as format 0.
    int format = 0;
    auto metaIt = dictionary.find("metadata");
    if (metaIt != dictionary.end()) {
        if (metaIt->second.getType() != Value::Type::MAP) {
            log("SpriteFrameCache: %s: \"metadata\" is not a dictionary; no frames added", source.c_str());
            return false;
        }
        const ValueMap& metadata = metaIt->second.asValueMap();
        auto formatIt = metadata.find("format");
        if (formatIt != metadata.end()) {
            const Value& f = formatIt->second;
            // Property lists may store the number as a real, so whole reals pass: 2.0 counts as 2,
            // while 2.5 or the text "2" is refused. The size limit comes first in the test and
            // keeps huge values and NaN away from the conversion to int.
            const bool integral = f.getType() == Value::Type::INTEGER || f.getType() == Value::Type::BYTE ||
                                  ((f.getType() == Value::Type::DOUBLE || f.getType() == Value::Type::FLOAT) &&
                                   std::fabs(f.asDouble()) < 1e6 && f.asDouble() == std::floor(f.asDouble()));
            if (!integral) {
                log("SpriteFrameCache: %s: \"format\" is not an integer; no frames added", source.c_str());
                return false;
            }
            format = f.asInt();
        }
    }
    if (format < 0 || format > 3) {
        log("SpriteFrameCache: %s: unsupported format %d; no frames added", source.c_str(), format);
        return false;
    }

    for (auto& entry : framesIt->second.asValueMap()) {
        const std::string& name = entry.first;
        // The first frame under a name wins. Loading a sheet again only fills in names that are
        // gone, and sprites keep sharing the frame object they already have. The aliases of a
        // frame skipped here are not registered either.
        if (_spriteFrames.at(name))
            continue;
        // Only a dictionary can describe a frame; anything else is skipped.
        if (entry.second.getType() != Value::Type::MAP) {
            log("SpriteFrameCache: %s: frame \"%s\" is not a dictionary; frame skipped", source.c_str(),
                name.c_str());
            continue;
        }
        const ValueMap& frameDict = entry.second.asValueMap();
        // Both helpers go through valueOf, so an absent key yields empty text or 0 and does not
        // stop the sheet.
        auto text = [&frameDict](const char* key) { return valueOf(frameDict, key).asString(); };
        auto number = [&frameDict](const char* key) { return valueOf(frameDict, key).asFloat(); };

        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size originalSize;
        switch (format) {
        case 0:
            rect = Rect(number("x"), number("y"), number("width"), number("height"));
            offset = Vec2(number("offsetX"), number("offsetY"));
            // The sign of the original size is dropped: a stored width of -64 becomes 64.
            originalSize = Size(float(std::abs(valueOf(frameDict, "originalWidth").asInt())),
                                float(std::abs(valueOf(frameDict, "originalHeight").asInt())));
            break;
        case 1:
        case 2:
            rect = RectFromString(text("frame"));
            // Formats 1 and 2 share their keys; the "rotated" flag counts in format 2 alone, and a
            // format 1 frame is always upright.
            rotated = format == 2 && valueOf(frameDict, "rotated").asBool();
            offset = PointFromString(text("offset"));
            originalSize = SizeFromString(text("sourceSize"));
            break;
        case 3: {
            const Size spriteSize = SizeFromString(text("spriteSize"));
            const Rect textureRect = RectFromString(text("textureRect"));
            // The position comes from textureRect but the size from spriteSize. A textureRect at
            // 10,20 sized 32x64 with a spriteSize of 30x60 gives a rectangle at 10,20 sized 30x60.
            rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
            rotated = valueOf(frameDict, "textureRotated").asBool();
            offset = PointFromString(text("spriteOffset"));
            originalSize = SizeFromString(text("spriteSourceSize"));
            break;
        }
        }

        if (format == 3) {
            auto aliasesIt = frameDict.find("aliases");
            if (aliasesIt != frameDict.end()) {
                // A bad alias list costs the frame its aliases, not its place in the cache; the
                // frame itself is still created below.
                if (aliasesIt->second.getType() != Value::Type::VECTOR) {
                    log("SpriteFrameCache: %s: frame \"%s\": \"aliases\" is not an array; aliases ignored",
                        source.c_str(), name.c_str());
                } else {
                    for (const Value& alias : aliasesIt->second.asValueVector()) {
                        if (alias.getType() != Value::Type::STRING) {
                            log("SpriteFrameCache: %s: frame \"%s\": an alias is not a string; alias ignored",
                                source.c_str(), name.c_str());
                            continue;
                        }
                        // Stores the frame's name, not the frame, so an alias survives the removal
                        // of its frame and works again after a reload. If two frames claim one
                        // alias, the one visited later gets it.
                        _spriteFramesAliases[alias.asString()] = Value(name);
                    }
                }
            }
        }

        // A null result leaves this one frame out and the loop goes on with the next entry.
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, rect, rotated, offset, originalSize);
        if (frame)
            _spriteFrames.insert(name, frame);
    }
    return true;
}

// Parses text already in memory. There is no file name to remember, so each call parses again, but
// names already cached keep their frames.
void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture)
{
    ValueMap dict = FileUtils::getInstance()->getValueMapFromData(plistContent.data(),
                                                                  static_cast<int>(plistContent.size()));
    if (dict.empty()) {
        log("SpriteFrameCache: the sheet text is not a property-list dictionary; no frames added");
        return;
    }
    addSpriteFramesWithDictionary(dict, texture, "(sheet text)");
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture)
{
    // The set holds the name exactly as the caller wrote it, not the resolved path, so the same
    // file under another spelling is read again.
    if (isSpriteFramesWithFileLoaded(plist))
        return;
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    if (dict.empty()) {
        log("SpriteFrameCache: cannot read the sprite sheet \"%s\"", plist.c_str());
        return;
    }
    // The name is recorded only after success, so a sheet that failed can be tried again later.
    if (addSpriteFramesWithDictionary(dict, texture, plist))
        _loadedFileNames.insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName)
{
    // The texture is requested before the other overload looks at the loaded set, so this call
    // reaches the texture cache even for a sheet that is already loaded.
    Texture2D* texture = SceneContext::getInstance()->getTextureCache()->addImage(textureFileName);
    if (!texture) {
        log("SpriteFrameCache: cannot load the texture \"%s\" for \"%s\"", textureFileName.c_str(), plist.c_str());
        return;
    }
    addSpriteFramesWithFile(plist, texture);
}

// Finds the texture from the sheet itself. The dictionary is parsed once here and passed on
// directly, since going through the overload that takes a texture would read the file a second
// time.
void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    if (isSpriteFramesWithFileLoaded(plist))
        return;
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    ValueMap dict = files->getValueMapFromFile(fullPath);
    if (dict.empty()) {
        log("SpriteFrameCache: cannot read the sprite sheet \"%s\"", plist.c_str());
        return;
    }

    std::string texturePath;
    auto metaIt = dict.find("metadata");
    if (metaIt != dict.end() && metaIt->second.getType() == Value::Type::MAP) {
        const ValueMap& metadata = metaIt->second.asValueMap();
        auto nameIt = metadata.find("textureFileName");
        if (nameIt != metadata.end()) {
            // A name of the wrong type stops the load, whereas a missing or empty one falls back
            // to the sheet's own name.
            if (nameIt->second.getType() != Value::Type::STRING) {
                log("SpriteFrameCache: %s: \"textureFileName\" is not a string; no frames added", plist.c_str());
                return;
            }
            texturePath = nameIt->second.asString();
        }
    }
    if (!texturePath.empty()) {
        // The stored name is relative to the sheet, so it is resolved against the sheet's location
        // and not the working directory.
        texturePath = files->fullPathFromRelativeFile(texturePath, plist);
    } else {
        texturePath = plist;
        // Swaps the extension: "ui/menu.plist" becomes "ui/menu.png". A name without a dot just
        // gets ".png" added.
        const size_t dot = texturePath.find_last_of('.');
        if (dot != std::string::npos)
            texturePath.erase(dot);
        texturePath += ".png";
    }

    Texture2D* texture = SceneContext::getInstance()->getTextureCache()->addImage(texturePath);
    if (!texture) {
        log("SpriteFrameCache: cannot load the texture \"%s\" of \"%s\"; no frames added", texturePath.c_str(),
            plist.c_str());
        return;
    }
    if (addSpriteFramesWithDictionary(dict, texture, plist))
        _loadedFileNames.insert(plist);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const
{
    return _loadedFileNames.count(plist) != 0;
}

// Unlike the sheet loaders, which keep an existing frame, this overwrites what is stored under the
// name. A null frame is ignored.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName)
{
    if (!frame)
        return;
    _spriteFrames.insert(frameName, frame);
}

void SpriteFrameCache::removeSpriteFrames()
{
    // The three tables are emptied together. If the sheet names stayed, loading a sheet again
    // would return early and its frames would not come back.
    _spriteFrames.clear();
    _spriteFramesAliases.clear();
    _loadedFileNames.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    bool removed = false;
    std::vector<std::string> unused;
    for (auto& entry : _spriteFrames) {
        // A count of 1 means that the map holds the last reference. The names are gathered first
        // because erasing inside the loop would invalidate the iterator.
        if (entry.second->getReferenceCount() == 1)
            unused.push_back(entry.first);
    }
    for (const std::string& name : unused) {
        _spriteFrames.erase(name);
        removed = true;
    }
    // The cache does not record which sheet a frame came from, so all sheet names are forgotten.
    // Loading any sheet again then restores its missing frames and leaves the present ones alone.
    if (removed)
        _loadedFileNames.clear();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    if (name.empty())
        return;
    auto aliasIt = _spriteFramesAliases.find(name);
    // The name may be an alias. With "hero" standing for "hero_01.png", removing "hero" erases the
    // frame "hero_01.png". The target is copied out, so it stays valid while the alias table is
    // changed.
    const std::string key = aliasIt != _spriteFramesAliases.end() ? aliasIt->second.asString() : std::string();
    if (!key.empty()) {
        _spriteFrames.erase(key);
        // The entry keyed by the frame's own name goes; the alias stays, so
        // that reloading the sheet makes it work again.
        _spriteFramesAliases.erase(key);
    } else {
        _spriteFrames.erase(name);
    }
    // The frame's sheet is unknown, so every sheet name is dropped and any of them can be loaded
    // again.
    _loadedFileNames.clear();
}

// Goes by name alone: a frame stored under a listed name is erased even if it came from elsewhere.
// Aliases and sheet names are left to the caller.
void SpriteFrameCache::removeSpriteFramesFromDictionary(ValueMap& dictionary)
{
    auto framesIt = dictionary.find("frames");
    if (framesIt == dictionary.end() || framesIt->second.getType() != Value::Type::MAP)
        return;
    for (auto& entry : framesIt->second.asValueMap())
        _spriteFrames.erase(entry.first);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    // Reads the file again to learn the frame names, because the cache keeps no list per sheet. If
    // it cannot be read, the frames and the sheet's loaded mark both stay as they were.
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    if (dict.empty()) {
        log("SpriteFrameCache: cannot read the sprite sheet \"%s\" to remove its frames", plist.c_str());
        return;
    }
    removeSpriteFramesFromDictionary(dict);
    _loadedFileNames.erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent)
{
    ValueMap dict = FileUtils::getInstance()->getValueMapFromData(plistContent.data(),
                                                                  static_cast<int>(plistContent.size()));
    if (dict.empty()) {
        log("SpriteFrameCache: the sheet text is not a property-list dictionary; nothing removed");
        return;
    }
    removeSpriteFramesFromDictionary(dict);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture)
{
    // Textures are compared by pointer. Matching names are collected before erasing, since the map
    // must not change while it is being walked.
    std::vector<std::string> names;
    for (auto& entry : _spriteFrames) {
        if (entry.second->getTexture() == texture)
            names.push_back(entry.first);
    }
    for (const std::string& name : names)
        _spriteFrames.erase(name);
}

// A frame's own name takes precedence over an alias. An alias is followed for one step only, and
// gives null while its frame is not cached. The caller gets no reference of its own, so it must
// retain a frame that has to outlast a removal.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name)
{
    if (SpriteFrame* frame = _spriteFrames.at(name))
        return frame;
    auto aliasIt = _spriteFramesAliases.find(name);
    if (aliasIt != _spriteFramesAliases.end()) {
        const std::string key = aliasIt->second.asString();
        if (!key.empty())
            return _spriteFrames.at(key);
    }
    return nullptr;
}

} // namespace cc
