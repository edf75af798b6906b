/*
 * Forwards sound calls to the shared audio engine and keeps one file path and loop flag for the
 * overloads that take no arguments. serialize reads a scene description in JSON or compact form
 * into the same local variables, then uses the class name to choose between starting music and
 * preloading an effect. The two preload methods replace the stored file and clear the loop flag,
 * so a caller that wants looping must set the flag after preloading. Plain play calls with a path
 * leave both fields alone.
 */
#include "studio/ComAudio.h"

#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"

#include "audio/SimpleAudioEngine.h"
#include "platform/FileUtils.h"

#include <cstdlib>
#include <cstring>

using SimpleAudio::SimpleAudioEngine;

namespace ccs {

ComAudio::ComAudio()
{
    _name = "CCComAudio";
}

ComAudio::~ComAudio() = default;

ComAudio* ComAudio::create()
{
    auto* audio = new (std::nothrow) ComAudio();
    if (audio && audio->init()) {
        audio->autorelease();
        return audio;
    }
    delete audio;
    return nullptr;
}

cc::Ref* ComAudio::createInstance()
{
    return create();
}

void ComAudio::end()
{
    SimpleAudioEngine::end();
}

bool ComAudio::init()
{
    return true;
}

void ComAudio::onEnter() {}

void ComAudio::onExit()
{
    stopBackgroundMusic(true);
    stopAllEffects();
}

bool ComAudio::isEnabled() const
{
    return _enabled;
}

void ComAudio::setEnabled(bool b)
{
    _enabled = b;
}

// A component description from a scene file. JSON: "classname", "name",
// "fileData" {"path", "resourceType"} and "loop"; binary: member 1 the class
// name, 2 the name, 4 the file data (path, -, resource type), 5 the loop
// flag. Background music ("CCBackgroundAudio") starts playing at once; a
// sound effect ("CCComAudio") is only preloaded. The binary form reports
// success before the class is known (an empty path or an unknown class still
// reads as done); the JSON form only after a known class was handled.
bool ComAudio::serialize(void* r)
{
    if (!r)
        return false;
    auto* data = static_cast<SerializeData*>(r);
    // Holds the answer for descriptions that give nothing to load: it stays false for JSON and
    // becomes true once the compact branch has read its members.
    bool result = false;
    std::string className;
    std::string name;
    bool hasName = false;
    std::string path;
    bool loop = false;
    if (data->_rData) {
        DictionaryHelper* dic = DictionaryHelper::getInstance();
        const rapidjson::Value& object = *data->_rData;
        const char* classText = dic->getStringValue_json(object, "classname");
        if (!classText)
            return false;
        className = classText;
        // The name is optional in JSON. hasName separates a missing name, which is replaced by the
        // class name, from an empty one, which is kept.
        if (const char* nameText = dic->getStringValue_json(object, "name")) {
            name = nameText;
            hasName = true;
        }
        const rapidjson::Value& fileData = dic->getSubDictionary_json(object, "fileData");
        // The sub-dictionary is fetched first but read only after this check has shown that the
        // member exists and is not null.
        if (!dic->checkObjectExist_json(object, "fileData") || fileData.IsNull())
            return false;
        const char* pathText = dic->getStringValue_json(fileData, "path");
        if (!pathText)
            return false;
        path = pathText;
        // The default of -1 makes a missing resource type count as a refusal, since only 0 passes.
        if (dic->getIntValue_json(fileData, "resourceType", -1) != 0)
            return false;
        loop = dic->getIntValue_json(object, "loop") != 0;
    } else if (data->_compactNode && data->_compactLoader) {
        const CompactLoader* loader = data->_compactLoader;
        const stExpCompactNode* first = data->_compactNode;
        // Compact members are found by position rather than by name, so their order in the scene
        // file must match these numbers.
        className = serializeMemberText(loader, first, 1);
        name = serializeMemberText(loader, first, 2);
        // Set without looking at the text: an empty name in the compact form stays empty and is
        // not replaced by the class name.
        hasName = true;
        if (const stExpCompactNode* fileData = serializeMemberAt(loader, first, 4)) {
            const stExpCompactNode* items = fileData->getChildren(loader);
            // The child count is used only when there is a child array, so items is not indexed
            // through a null pointer.
            int count = items ? fileData->getChildCount() : 0;
            if (count > 0)
                path = items[0].getValue(loader);
            // A missing third item reads as empty text, which atoi turns into 0, so the file is
            // accepted; here the compact form is more lenient than JSON. With the text "1" the
            // description is refused before the component is renamed.
            if (std::atoi(count > 2 ? items[2].getValue(loader) : "") != 0)
                return false;
        }
        // atoi yields 0 for text without leading digits: "1" loops, while "0" and empty text do
        // not.
        loop = std::atoi(serializeMemberText(loader, first, 5)) != 0;
        result = true;
    } else {
        return false;
    }

    setName(hasName ? name : className);
    // Without a path only the name has been applied, and the stored file and loop flag keep their
    // earlier values.
    if (path.empty())
        return result;
    std::string fullPath = cc::FileUtils::getInstance()->fullPathForFilename(path);
    if (className == "CCBackgroundAudio") {
        preloadBackgroundMusic(fullPath.c_str());
        // Must follow the preload, which clears the flag. For a description with loop 1 the flag
        // goes to false in the preload and back to true here, so a later playBackgroundMusic
        // without arguments loops too.
        setLoop(loop);
        playBackgroundMusic(fullPath.c_str(), loop);
    } else if (className == "CCComAudio") {
        // Also stores the path, so playEffect without arguments can play this sound later.
        preloadEffect(fullPath.c_str());
    } else {
        return result;
    }
    return true;
}

void ComAudio::preloadBackgroundMusic(const char* pszFilePath)
{
    // A null engine skips only the sound call; the file and flag below are updated either way. The
    // engine gets empty text in place of a null path.
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->preloadBackgroundMusic(pszFilePath ? pszFilePath : "");
    setFile(pszFilePath);
    setLoop(false);
}

void ComAudio::playBackgroundMusic()
{
    // Uses the stored file and flag, unlike the overloads with a path, which neither read nor
    // change them.
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->playBackgroundMusic(_filePath.c_str(), _loop);
}

void ComAudio::playBackgroundMusic(const char* pszFilePath)
{
    playBackgroundMusic(pszFilePath, false);
}

void ComAudio::playBackgroundMusic(const char* pszFilePath, bool bLoop)
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->playBackgroundMusic(pszFilePath ? pszFilePath : "", bLoop);
}

void ComAudio::stopBackgroundMusic()
{
    stopBackgroundMusic(false);
}

void ComAudio::stopBackgroundMusic(bool bReleaseData)
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->stopBackgroundMusic(bReleaseData);
}

void ComAudio::pauseBackgroundMusic()
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->pauseBackgroundMusic();
}

void ComAudio::resumeBackgroundMusic()
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->resumeBackgroundMusic();
}

void ComAudio::rewindBackgroundMusic()
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->rewindBackgroundMusic();
}

bool ComAudio::willPlayBackgroundMusic()
{
    SimpleAudioEngine* engine = SimpleAudioEngine::getInstance();
    // Without an engine the answer is false, so callers need no check of their own.
    return engine && engine->willPlayBackgroundMusic();
}

bool ComAudio::isBackgroundMusicPlaying()
{
    SimpleAudioEngine* engine = SimpleAudioEngine::getInstance();
    return engine && engine->isBackgroundMusicPlaying();
}

float ComAudio::getBackgroundMusicVolume()
{
    SimpleAudioEngine* engine = SimpleAudioEngine::getInstance();
    // A result of 0 can mean either a volume of zero or that there is no engine.
    return engine ? engine->getBackgroundMusicVolume() : 0.0f;
}

void ComAudio::setBackgroundMusicVolume(float volume)
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->setBackgroundMusicVolume(volume);
}

float ComAudio::getEffectsVolume()
{
    SimpleAudioEngine* engine = SimpleAudioEngine::getInstance();
    return engine ? engine->getEffectsVolume() : 0.0f;
}

void ComAudio::setEffectsVolume(float volume)
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->setEffectsVolume(volume);
}

unsigned int ComAudio::playEffect()
{
    // The stored flag is passed explicitly, because the overload with only a path would play
    // without looping.
    return playEffect(_filePath.c_str(), _loop);
}

unsigned int ComAudio::playEffect(const char* pszFilePath)
{
    return playEffect(pszFilePath, false);
}

unsigned int ComAudio::playEffect(const char* pszFilePath, bool bLoop)
{
    SimpleAudioEngine* engine = SimpleAudioEngine::getInstance();
    // Returns 0 as the sound id when there is no engine to play the effect.
    return engine ? engine->playEffect(pszFilePath ? pszFilePath : "", bLoop, 1.0f, 0.0f, 1.0f) : 0;
}

void ComAudio::pauseEffect(unsigned int nSoundId)
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->pauseEffect(nSoundId);
}

void ComAudio::pauseAllEffects()
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->pauseAllEffects();
}

void ComAudio::resumeEffect(unsigned int nSoundId)
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->resumeEffect(nSoundId);
}

void ComAudio::resumeAllEffects()
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->resumeAllEffects();
}

void ComAudio::stopEffect(unsigned int nSoundId)
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->stopEffect(nSoundId);
}

void ComAudio::stopAllEffects()
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->stopAllEffects();
}

void ComAudio::preloadEffect(const char* pszFilePath)
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->preloadEffect(pszFilePath ? pszFilePath : "");
    // Runs even without an engine, so the component still remembers the file for a later
    // playEffect.
    setFile(pszFilePath);
    setLoop(false);
}

void ComAudio::unloadEffect(const char* pszFilePath)
{
    if (SimpleAudioEngine* engine = SimpleAudioEngine::getInstance())
        engine->unloadEffect(pszFilePath ? pszFilePath : "");
}

void ComAudio::setFile(const char* pszFilePath)
{
    // Assigning a null pointer to a std::string is undefined, so null is turned into empty text
    // first.
    _filePath = pszFilePath ? pszFilePath : "";
}

} // namespace ccs
