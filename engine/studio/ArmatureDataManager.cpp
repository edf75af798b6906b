/*
 * Keeps armature, animation and texture records by name and remembers for each config file which
 * names and sprite sheets it brought, so that a file can be unloaded as a unit. A load opens the
 * file's record, sets the auto-load flag and hands the path to DataReaderHelper; parsed data comes
 * back through the add methods, which list the name and store the object. Sprite sheets go through
 * SpriteSheetRegistry, which holds its own reference to the cached frames. The maps, records and
 * flag share one recursive mutex, so a method holding it may call another that takes it; the
 * registry takes no lock.
 */
#include "studio/ArmatureDataManager.h"

#include "studio/ArmatureDatas.h"
#include "studio/DataReaderHelper.h"

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "platform/FileUtils.h"

#include <mutex>

namespace ccs {

namespace {

// Both singletons are built on first use and set back to null on teardown, so a later getInstance
// starts with an empty one.
ArmatureDataManager* s_manager = nullptr;
SpriteSheetRegistry* s_registry = nullptr;

using Lock = std::lock_guard<std::recursive_mutex>;

} // namespace

// ---- SpriteSheetRegistry ------------------------------------------------------

SpriteSheetRegistry* SpriteSheetRegistry::getInstance()
{
    if (!s_registry)
        s_registry = new SpriteSheetRegistry();
    return s_registry;
}

void SpriteSheetRegistry::purge()
{
    if (!s_registry)
        return;
    // The recorded frames are released with the record: a frame kept after
    // the registry is gone could never be released.
    for (auto& entry : s_registry->_framesByPlist)
        for (cc::SpriteFrame* frame : entry.second)
            if (frame)
                frame->release();
    delete s_registry;
    s_registry = nullptr;
}

void SpriteSheetRegistry::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath)
{
    // The cache must be filled first, because retainSpriteFrames looks each frame up there by name
    // and would otherwise record nulls.
    cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    retainSpriteFrames(plistPath);
}

void SpriteSheetRegistry::removeSpriteFrameFromFile(const std::string& plistPath)
{
    // The registry still holds its references while the cache drops the sheet, so recorded frames
    // stay alive until the release that follows.
    cc::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plistPath);
    releaseSpriteFrames(plistPath);
}

void SpriteSheetRegistry::retainSpriteFrames(const std::string& plistPath)
{
    // A plist is retained once however often it is added, so a single releaseSpriteFrames balances
    // any number of additions.
    if (_framesByPlist.count(plistPath))
        return;
    const std::string fullPath = cc::FileUtils::getInstance()->fullPathForFilename(plistPath);
    const cc::ValueMap dictionary = cc::FileUtils::getInstance()->getValueMapFromFile(fullPath);
    std::vector<cc::SpriteFrame*> frames;
    auto found = dictionary.find("frames");
    // A plist without a "frames" map passes through here and is still recorded below, with an
    // empty list, so isRecorded becomes true for it.
    if (found != dictionary.end() && found->second.getType() == cc::Value::Type::MAP) {
        cc::SpriteFrameCache* cache = cc::SpriteFrameCache::getInstance();
        for (const auto& entry : found->second.asValueMap()) {
            cc::SpriteFrame* frame = cache->getSpriteFrameByName(entry.first);
            if (frame)
                frame->retain();
            // Null is stored for a frame the cache lacks, which keeps one element per name in the
            // plist; readers of getFrames and the release loops must test for it.
            frames.push_back(frame);
        }
    }
    _framesByPlist.emplace(plistPath, std::move(frames));
}

void SpriteSheetRegistry::releaseSpriteFrames(const std::string& plistPath)
{
    auto found = _framesByPlist.find(plistPath);
    if (found == _framesByPlist.end())
        return;
    // The list is moved out and its entry erased before any release, so the registry no longer
    // lists a frame by the time its reference is given up. An unrecorded plist has already
    // returned above, which makes a repeated release harmless.
    std::vector<cc::SpriteFrame*> frames = std::move(found->second);
    _framesByPlist.erase(found);
    for (cc::SpriteFrame* frame : frames)
        if (frame)
            frame->release();
}

// The result points into the registry's own map and is valid only until that plist is released or
// the registry purged; null means the plist is not recorded, which differs from an empty list.
const std::vector<cc::SpriteFrame*>* SpriteSheetRegistry::getFrames(const std::string& plistPath) const
{
    auto found = _framesByPlist.find(plistPath);
    return found == _framesByPlist.end() ? nullptr : &found->second;
}

// ---- ArmatureDataManager ------------------------------------------------------

ArmatureDataManager* ArmatureDataManager::getInstance()
{
    if (!s_manager) {
        ArmatureDataManager* manager = new ArmatureDataManager();
        // The manager is published in s_manager only after init succeeds, so a failed attempt
        // leaves the pointer null and the next call tries again.
        if (!manager->init()) {
            delete manager;
            return nullptr;
        }
        s_manager = manager;
    }
    return s_manager;
}

void ArmatureDataManager::destroyInstance()
{
    SpriteSheetRegistry::purge();
    // Stops the loader thread, which may still add to this manager.
    DataReaderHelper::purge();
    if (s_manager) {
        ArmatureDataManager* manager = s_manager;
        // The pointer is cleared before the release, so the destructor finds s_manager already
        // different from itself. Release gives up only the creation reference; another holder can
        // keep the old manager alive beside a new one. The destructor takes the reader's mutex, so
        // that mutex must stay usable after the reader's purge.
        s_manager = nullptr;
        manager->release();
    }
}

ArmatureDataManager::~ArmatureDataManager()
{
    Lock lock(DataReaderHelper::dataManagerMutex());
    _animationDatas.clear();
    _armatureDatas.clear();
    _textureDatas.clear();
    _relativeDatas.clear();
    // Covers a manager destroyed by a plain release instead of destroyInstance, which would
    // otherwise leave s_manager dangling. The comparison protects a newer manager from being
    // forgotten when an older one goes.
    if (s_manager == this)
        s_manager = nullptr;
}

bool ArmatureDataManager::init()
{
    Lock lock(DataReaderHelper::dataManagerMutex());
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    return true;
}

// Creates an empty record on first mention of the path. Callers hold the mutex while they use the
// returned reference, which stays valid until removeArmatureFileInfo erases the entry.
ConfigFileRecord& ArmatureDataManager::recordFor(const std::string& configFilePath)
{
    return _relativeDatas[configFilePath];
}

ConfigFileRecord ArmatureDataManager::getConfigFileRecord(const std::string& configFilePath)
{
    Lock lock(DataReaderHelper::dataManagerMutex());
    auto found = _relativeDatas.find(configFilePath);
    return found == _relativeDatas.end() ? ConfigFileRecord() : found->second;
}

// Works in three stages: erase the named data under the lock, drop the sprite sheets without it,
// then forget the record and tell the reader. An unknown path yields an empty record, so the loops
// do nothing and only the last steps run.
void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath)
{
    ConfigFileRecord record;
    {
        Lock lock(DataReaderHelper::dataManagerMutex());
        auto found = _relativeDatas.find(configFilePath);
        // The record is copied because its plist list is needed after the lock is released, when a
        // reference into the map would no longer be protected. Names may repeat in it; erasing one
        // a second time finds nothing.
        if (found != _relativeDatas.end())
            record = found->second;
        for (const std::string& name : record.armatures)
            removeArmatureData(name);
        for (const std::string& name : record.animations)
            removeAnimationData(name);
        for (const std::string& name : record.textures)
            removeTextureData(name);
    }
    for (const std::string& plist : record.plistFiles)
        SpriteSheetRegistry::getInstance()->removeSpriteFrameFromFile(plist);
    {
        Lock lock(DataReaderHelper::dataManagerMutex());
        _relativeDatas.erase(configFilePath);
    }
    DataReaderHelper::getInstance()->removeConfigFile(configFilePath);
}

// Listing the name is what lets removeArmatureFileInfo find the entry later. Adding the same id
// twice for a file lists it twice but leaves one map entry.
void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath)
{
    Lock lock(DataReaderHelper::dataManagerMutex());
    recordFor(configFilePath).armatures.push_back(id);
    _armatureDatas.insert(id, armatureData);
}

ArmatureData* ArmatureDataManager::getArmatureData(const std::string& id)
{
    Lock lock(DataReaderHelper::dataManagerMutex());
    // The lock covers the look-up only and ends on return, so it does not protect the caller's
    // later use of the pointer.
    return _armatureDatas.at(id);
}

void ArmatureDataManager::removeArmatureData(const std::string& id)
{
    Lock lock(DataReaderHelper::dataManagerMutex());
    _armatureDatas.erase(id);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath)
{
    Lock lock(DataReaderHelper::dataManagerMutex());
    recordFor(configFilePath).animations.push_back(id);
    _animationDatas.insert(id, animationData);
}

AnimationData* ArmatureDataManager::getAnimationData(const std::string& id)
{
    Lock lock(DataReaderHelper::dataManagerMutex());
    return _animationDatas.at(id);
}

void ArmatureDataManager::removeAnimationData(const std::string& id)
{
    Lock lock(DataReaderHelper::dataManagerMutex());
    _animationDatas.erase(id);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath)
{
    Lock lock(DataReaderHelper::dataManagerMutex());
    recordFor(configFilePath).textures.push_back(id);
    _textureDatas.insert(id, textureData);
}

TextureData* ArmatureDataManager::getTextureData(const std::string& id)
{
    Lock lock(DataReaderHelper::dataManagerMutex());
    return _textureDatas.at(id);
}

void ArmatureDataManager::removeTextureData(const std::string& id)
{
    Lock lock(DataReaderHelper::dataManagerMutex());
    _textureDatas.erase(id);
}

bool ArmatureDataManager::isAutoLoadSpriteFile()
{
    Lock lock(DataReaderHelper::dataManagerMutex());
    return _autoLoadSpriteFile;
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath)
{
    {
        Lock lock(DataReaderHelper::dataManagerMutex());
        // Called for its side effect: the file gets a record even if it turns out to bring
        // nothing.
        recordFor(configFilePath);
        _autoLoadSpriteFile = true;
    }
    // The flag is set before the reader starts, so a load that asks isAutoLoadSpriteFile sees this
    // call's choice. The block above has ended by then, so this method does not hold the mutex
    // while the reader works.
    DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath)
{
    {
        Lock lock(DataReaderHelper::dataManagerMutex());
        recordFor(configFilePath);
        _autoLoadSpriteFile = false;
    }
    DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
    // With auto-loading off, the sheet given by the caller is loaded here and listed under the
    // config file, so unloading the file removes it too.
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& configFilePath, cc::Ref* target,
                                                   cc::SEL_SCHEDULE selector)
{
    {
        Lock lock(DataReaderHelper::dataManagerMutex());
        recordFor(configFilePath);
        _autoLoadSpriteFile = true;
    }
    DataReaderHelper::getInstance()->addDataFromFileAsync("", "", configFilePath, target, selector);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                                   const std::string& configFilePath, cc::Ref* target,
                                                   cc::SEL_SCHEDULE selector)
{
    {
        Lock lock(DataReaderHelper::dataManagerMutex());
        recordFor(configFilePath);
        _autoLoadSpriteFile = false;
    }
    DataReaderHelper::getInstance()->addDataFromFileAsync(imagePath, plistPath, configFilePath, target, selector);
    // Runs in the calling thread straight after the request is handed over, without waiting for
    // the selector, because the registry belongs to the main thread.
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath)
{
    {
        Lock lock(DataReaderHelper::dataManagerMutex());
        // The plist is listed on every call, even if already present. Unloading then visits it
        // more than once, and the registry ignores the visits after the first.
        recordFor(configFilePath).plistFiles.push_back(plistPath);
    }
    SpriteSheetRegistry::getInstance()->addSpriteFrameFromFile(plistPath, imagePath);
}

} // namespace ccs
