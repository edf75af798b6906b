/*
 * Wraps one OpenAL source: getters, setters and transport calls first look the engine up, and do
 * nothing or answer a default when it is gone. Each OpenAL source call is followed by storeError,
 * whose result play, pause, stop and rewind turn into their own. Muting works through gain alone,
 * with the wanted gain parked in _preMuteGain while the source sits at 0. The target group keeps a
 * list of interrupt targets and hands its mute and enable state on to them.
 */
#include "audio/CDSoundSource.h"

#include "audio/CDSoundEngine.h"

#include <AL/alc.h>

#include <algorithm>

CDSoundSource::CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine)
    : _sourceId(sourceId)
    , _sourceIndex(sourceIndex)
    , _engine(engine ? engine->handle() : std::weak_ptr<CDSoundEngine*>())
{
    // _mute is still false here, so gain() reads the source's real AL_GAIN; without an engine it
    // stores 0.
    _preMuteGain = gain();
}

CDSoundSource::~CDSoundSource()
{
    // Runs while the members are still intact, so the engine can read them through the pointer.
    if (CDSoundEngine* e = engine())
        e->_soundSourcePreRelease(this);
}

CDSoundEngine* CDSoundSource::engine() const
{
    // The shared cell holds the engine's address, not the engine, so locking it does not keep the
    // engine alive. An expired handle and a cell holding null both give nullptr.
    std::shared_ptr<CDSoundEngine*> handle = _engine.lock();
    return handle ? *handle : nullptr;
}

bool CDSoundSource::storeError() const
{
    // alGetError also resets the flag, so an OpenAL call without its own storeError would have its
    // error reported by the next one.
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

float CDSoundSource::pitch() const
{
    ALfloat value = 0.0f;
    if (live()) {
        alGetSourcef(_sourceId, AL_PITCH, &value);
        storeError();
    }
    return value;
}

void CDSoundSource::setPitch(float pitch)
{
    if (!live())
        return;
    alSourcef(_sourceId, AL_PITCH, pitch);
    storeError();
}

float CDSoundSource::gain() const
{
    // The muted source's AL_GAIN is 0, so the parked gain is answered: after setGain(0.5) and
    // setMute(true) this still gives 0.5.
    if (_mute)
        return _preMuteGain;
    ALfloat value = 0.0f;
    if (live()) {
        alGetSourcef(_sourceId, AL_GAIN, &value);
        storeError();
    }
    return value;
}

void CDSoundSource::setGain(float gain)
{
    // Only parked for the unmute; sent to OpenAL, it would make the muted source audible.
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    if (!live())
        return;
    alSourcef(_sourceId, AL_GAIN, gain);
    storeError();
}

float CDSoundSource::pan() const
{
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    if (live()) {
        alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
        storeError();
    }
    return x;
}

void CDSoundSource::setPan(float pan)
{
    if (!live())
        return;
    // Pan is the x coordinate of the position: with OpenAL's default listener, -1 lies one unit to
    // the left and 0 in the middle.
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    storeError();
}

bool CDSoundSource::looping() const
{
    ALint value = 0;
    if (live()) {
        alGetSourcei(_sourceId, AL_LOOPING, &value);
        storeError();
    }
    return value != 0;
}

void CDSoundSource::setLooping(bool looping)
{
    if (!live())
        return;
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    storeError();
}

bool CDSoundSource::isPlaying() const
{
    if (!live())
        return false;
    ALint state = 0;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    storeError();
    return state == AL_PLAYING;
}

float CDSoundSource::durationInSeconds() const
{
    CDSoundEngine* e = engine();
    return e ? e->bufferDurationInSeconds(_soundId) : -1.0f;
}

void CDSoundSource::setSoundId(int soundId)
{
    // _soundId is not written here; the engine does the binding and, as a friend, can reach the
    // private fields.
    if (CDSoundEngine* e = engine())
        e->_soundSourceAttachToBuffer(this, soundId);
}

bool CDSoundSource::play()
{
    // This path leaves _lastError as it was, so a false result does not always come with an OpenAL
    // error.
    if (!_enabled || !live())
        return false;
    alSourcePlay(_sourceId);
    if (storeError())
        return true;
    // With no current context no source call can work, so that case is also posted as a
    // notification; other failures show only in lastError().
    if (alcGetCurrentContext() == nullptr)
        CDNotificationCenter::post(kCDN_BadAlContext);
    return false;
}

bool CDSoundSource::pause()
{
    if (!live())
        return false;
    alSourcePause(_sourceId);
    return storeError();
}

bool CDSoundSource::stop()
{
    if (!live())
        return false;
    alSourceStop(_sourceId);
    return storeError();
}

bool CDSoundSource::rewind()
{
    if (!live())
        return false;
    // Rewinding leaves the source in its initial state, not playing; play() is needed to hear it
    // again.
    alSourceRewind(_sourceId);
    return storeError();
}

void CDSoundSource::setMute(bool muteValue)
{
    if (muteValue == _mute)
        return;
    if (muteValue) {
        // Must come before AL_GAIN is zeroed, or 0 would be saved, and before _mute is set, or
        // gain() would answer the old _preMuteGain. A gain of 0.8 is saved here, and the unmute
        // puts it back.
        _preMuteGain = gain();
        if (live()) {
            alSourcef(_sourceId, AL_GAIN, 0.0f);
            storeError();
        }
        _mute = true;
    } else {
        // Cleared first, because setGain would otherwise only park the value and leave the source
        // silent.
        _mute = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabledValue)
{
    if (enabledValue == _enabled)
        return;
    _enabled = enabledValue;
    // Enabling again does not resume the sound; play() must be called.
    if (!_enabled)
        stop();
}

// Interrupt target group.

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup()
{
    _children.reserve(32);
}

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup()
{
    // Balances the retain of each add; targets that are not a cc::Ref stay with their owners.
    for (CDAudioInterruptProtocol* child : _children)
        if (cc::Ref* ref = dynamic_cast<cc::Ref*>(child))
            ref->release();
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget)
{
    if (!interruptibleTarget)
        return;
    interruptibleTarget->setMute(_mute);
    interruptibleTarget->setEnabled(_enabled);
    if (cc::Ref* ref = dynamic_cast<cc::Ref*>(interruptibleTarget))
        ref->retain();
    // A target added twice is listed and retained twice, and takes two removals to let go.
    _children.push_back(interruptibleTarget);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget)
{
    auto it = std::find(_children.begin(), _children.end(), interruptibleTarget);
    if (it == _children.end())
        return;
    // Erased before the release, which may destroy the target and would leave a dangling pointer
    // in the list.
    _children.erase(it);
    if (cc::Ref* ref = dynamic_cast<cc::Ref*>(interruptibleTarget))
        ref->release();
}

void CDAudioInterruptTargetGroup::setMute(bool muteValue)
{
    // A repeated value is not forwarded, so a member changed on its own keeps its state until the
    // group's value flips.
    if (muteValue == _mute)
        return;
    _mute = muteValue;
    for (CDAudioInterruptProtocol* child : _children)
        child->setMute(muteValue);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabledValue)
{
    if (enabledValue == _enabled)
        return;
    _enabled = enabledValue;
    for (CDAudioInterruptProtocol* child : _children)
        child->setEnabled(enabledValue);
}
