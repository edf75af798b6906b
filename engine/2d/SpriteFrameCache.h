#pragma once
// The process-wide registry of sprite frames by name. It loads sprite
// sheets: property lists in four formats (0: plain numbers, 1 and 2: rect,
// point and size strings, 3: the same with aliases), and remembers which
// sheet files it has read so that each is read once.
//
// Sheets are checked as they are read: a sheet without a "frames"
// dictionary, of an unknown format, or whose texture cannot be loaded adds
// nothing; a frame with a missing or mistyped key, a malformed rect, point
// or size, or a rectangle outside its texture is left out. Each problem
// gets a log line naming the sheet and the frame.

#include "base/Map.h"
#include "base/Ref.h"
#include "base/Value.h"

#include <set>
#include <string>

namespace cc {

class SpriteFrame;
class Texture2D;

class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    ~SpriteFrameCache() override;
    bool init();

    // Reads the sheet (once while its name stays in the loaded set) and its
    // texture: "metadata"/"textureFileName" next to the sheet, else the
    // sheet's name with its extension replaced by ".png".
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // Property-list text; the loaded set is not touched.
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    // Replaces (and releases) a frame already under the name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);

    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    void removeSpriteFrames();
    // Frames that only the cache holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromTexture(Texture2D* texture);

    // The frame under the name, else the frame its alias names, else null.
    SpriteFrame* getSpriteFrameByName(const std::string& name);
    SpriteFrame* spriteFrameByName(const std::string& name) { return getSpriteFrameByName(name); }

    ssize_t getSpriteFrameCount() const { return _spriteFrames.size(); }

protected:
    SpriteFrameCache() = default;

    // Adds the frames of a sheet dictionary for the texture; source names
    // the sheet in log lines. False when the dictionary as a whole cannot
    // be used (no frames dictionary, unknown format, no texture).
    bool addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture, const std::string& source);
    void removeSpriteFramesFromDictionary(ValueMap& dictionary);

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string> _loadedFileNames;
};

} // namespace cc
