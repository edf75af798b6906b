/*
 * Forwards music and effect calls to the shared platform engine, resolving file names to full
 * paths and clamping the two volumes on the way. No audio state is kept here; getters read it back
 * from the platform layer.
 */
#include "audio/SimpleAudioEngine.h"

#include "audio/platform/SimpleAudioEngine.h"
#include "base/ScriptSupport.h"
#include "platform/FileUtils.h"

#include <new>
#include <string>

namespace SimpleAudio {

namespace {

SimpleAudioEngine* s_instance = nullptr;

std::string resolve(const char* filePath)
{
    if (!filePath)
        return std::string();
    return cc::FileUtils::getInstance()->fullPathForFilename(filePath);
}

platform::SimpleAudioEngine* shared()
{
    // Looked up on each call instead of cached, because end() destroys the platform engine; a call
    // made after that starts a new one.
    return platform::SimpleAudioEngine::sharedEngine();
}

float clampVolume(float volume)
{
    // NaN > 0 is false, so NaN becomes 0 here; testing volume < 0 instead would let it through to
    // the next step, which would turn it into 1. For example -0.2 gives 0, 0.3 stays and 1.7 gives
    // 1.
    float v = volume > 0.0f ? volume : 0.0f;
    if (!(v < 1.0f))
        v = 1.0f;
    return v;
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance()
{
    // No lock guards s_instance, unlike the platform layer's shared pointer, so calls must stay on
    // one thread.
    if (!s_instance)
        s_instance = new (std::nothrow) SimpleAudioEngine();
    return s_instance;
}

void SimpleAudioEngine::end()
{
    // Scripts holding the facade see it destroyed.
    if (s_instance)
        cc::ScriptEngineManager::removeScriptObjectByPointer(s_instance);
    // Comes after the script removal, which needs the pointer. With no instance the delete does
    // nothing and the platform layer is still ended.
    delete s_instance;
    s_instance = nullptr;
    platform::SimpleAudioEngine::end();
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath)
{
    shared()->preloadBackgroundMusic(resolve(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop)
{
    shared()->playBackgroundMusic(resolve(filePath), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool)
{
    shared()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    shared()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    shared()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    shared()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return shared()->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return shared()->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume()
{
    return shared()->backgroundMusicVolume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    shared()->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume()
{
    return shared()->effectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    shared()->setEffectsVolume(clampVolume(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain)
{
    // Pitch, pan and gain pass through unclamped, unlike the volumes. The returned id is the one
    // to give to pauseEffect, resumeEffect and stopEffect.
    return shared()->playEffect(resolve(filePath), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId)
{
    shared()->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    shared()->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId)
{
    shared()->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects()
{
    shared()->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(unsigned int soundId)
{
    shared()->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects()
{
    shared()->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath)
{
    shared()->preloadEffect(resolve(filePath));
}

void SimpleAudioEngine::unloadEffect(const char* filePath)
{
    // The platform layer is given effects by resolved path, so the name must go through the same
    // lookup as in preloadEffect and playEffect to reach the same sound.
    shared()->unloadEffect(resolve(filePath));
}

} // namespace SimpleAudio
