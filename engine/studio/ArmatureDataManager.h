#pragma once
// The process-wide cache of armature data: armatures, animations and
// sub-textures by name, with a record per config file of what came from it
// so that removeArmatureFileInfo unloads a file completely. It is the entry
// point for loading config files (synchronously or on the reader's loader
// thread) and loads the sprite sheets armature displays draw from, through
// SpriteSheetRegistry, which keeps each sheet's sprite frames alive.
//
// Threads: main thread, except the add and look-up operations, which the
// loader thread calls during asynchronous loads. Every operation takes
// DataReaderHelper::dataManagerMutex(). The maps returned by
// getArmatureDatas and its siblings are for the main thread while no
// asynchronous load is pending.

#include "base/Map.h"
#include "base/Ref.h"
#include "base/Scheduler.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace cc {
class SpriteFrame;
}

namespace ccs {

class ArmatureData;
class AnimationData;
class TextureData;

// What one config file brought; names may repeat.
struct ConfigFileRecord {
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatures;
    std::vector<std::string> animations;
    std::vector<std::string> textures;
};

// The sprite frames the armature system holds on to, per sprite-sheet plist.
// Main thread only.
class SpriteSheetRegistry {
public:
    static SpriteSheetRegistry* getInstance();
    // Deletes the registry and its record; the frames it retained are not
    // released.
    static void purge();

    // Adds the sheet's frames to the sprite-frame cache, then retains them.
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath);
    // Removes the sheet's frames from the sprite-frame cache, then releases
    // them.
    void removeSpriteFrameFromFile(const std::string& plistPath);
    // Records the frames the plist names (null where the cache has none),
    // retaining each; nothing when the plist is already recorded.
    void retainSpriteFrames(const std::string& plistPath);
    // Releases the recorded frames and forgets the plist.
    void releaseSpriteFrames(const std::string& plistPath);

    bool isRecorded(const std::string& plistPath) const { return _framesByPlist.count(plistPath) != 0; }
    const std::vector<cc::SpriteFrame*>* getFrames(const std::string& plistPath) const;

private:
    std::map<std::string, std::vector<cc::SpriteFrame*>> _framesByPlist;
};

class ArmatureDataManager : public cc::Ref {
public:
    // Made and initialised on first use; null when init fails.
    static ArmatureDataManager* getInstance();
    // Purges the sprite-sheet registry and the reader, then releases the
    // manager; the next getInstance makes a fresh one.
    static void destroyInstance();

    ~ArmatureDataManager() override;

    // Empties the three maps.
    virtual bool init();
    // Unloads everything the file brought (records, sprite sheets) and lets
    // the file be loaded again.
    virtual void removeArmatureFileInfo(const std::string& configFilePath);

    // Adds replace an entry of the same name (releasing it) and retain the
    // new record; the name is listed in the config file's record.
    void addArmatureData(const std::string& id, ArmatureData* armatureData, const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& id);
    void removeArmatureData(const std::string& id);

    void addAnimationData(const std::string& id, AnimationData* animationData, const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& id);
    void removeAnimationData(const std::string& id);

    void addTextureData(const std::string& id, TextureData* textureData, const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& id);
    void removeTextureData(const std::string& id);

    const cc::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureDatas; }
    const cc::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationDatas; }
    const cc::Map<std::string, TextureData*>& getTextureDatas() const { return _textureDatas; }

    // Whether the last config file was added without an explicit sprite
    // sheet (then the sheets the file names are loaded).
    bool isAutoLoadSpriteFile();

    void addArmatureFileInfo(const std::string& configFilePath);
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    void addArmatureFileInfoAsync(const std::string& configFilePath, cc::Ref* target, cc::SEL_SCHEDULE selector);
    void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                  const std::string& configFilePath, cc::Ref* target, cc::SEL_SCHEDULE selector);

    // Lists the plist for the config file, then loads the sheet through the
    // registry.
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");

    // A copy of what the config file brought (empty when unknown).
    ConfigFileRecord getConfigFileRecord(const std::string& configFilePath);

protected:
    ArmatureDataManager() = default;

private:
    ConfigFileRecord& recordFor(const std::string& configFilePath);

    cc::Map<std::string, ArmatureData*> _armatureDatas;
    cc::Map<std::string, AnimationData*> _animationDatas;
    cc::Map<std::string, TextureData*> _textureDatas;
    bool _autoLoadSpriteFile = false;
    std::unordered_map<std::string, ConfigFileRecord> _relativeDatas;
};

} // namespace ccs
