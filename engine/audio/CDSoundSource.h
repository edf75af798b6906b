#pragma once
// A sound source holds one source of the sound engine's pool for as long as
// it lives, bound to one loaded sound, so that its owner can start, stop,
// rewind, pitch, pan and fade it. While it exists the engine never takes its
// source for other sounds. It holds only a weak handle to the engine: once
// the engine is gone every operation does nothing. Main thread.
//
// An interrupt target group forwards mute and enable changes to its members.

#include "audio/CDConfig.h"
#include "base/Ref.h"

#include <AL/al.h>

#include <memory>
#include <vector>

class CDSoundEngine;

class CDSoundSource : public cc::Ref, public CDAudioInterruptProtocol, public CDAudioTransportProtocol {
public:
    CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine);
    ~CDSoundSource() override;

    float pitch() const;
    void setPitch(float pitch);
    float gain() const;
    void setGain(float gain);
    float pan() const;
    void setPan(float pan);
    bool looping() const;
    void setLooping(bool looping);
    bool isPlaying() const;
    float durationInSeconds() const;
    int soundId() const { return _soundId; }
    // Binds another loaded sound.
    void setSoundId(int soundId);
    ALenum lastError() const { return _lastError; }

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    bool mute() const override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabledValue) override;

private:
    friend class CDSoundEngine;
    CDSoundEngine* engine() const;
    bool live() const { return engine() != nullptr; }
    bool storeError() const;

    ALuint _sourceId;
    int _sourceIndex;
    std::weak_ptr<CDSoundEngine*> _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
    mutable ALenum _lastError = AL_NO_ERROR;
};

class CDAudioInterruptTargetGroup : public cc::Ref, public CDAudioInterruptProtocol {
public:
    CDAudioInterruptTargetGroup();
    ~CDAudioInterruptTargetGroup() override;

    // The member takes the group's mute and enable state; members that are
    // reference counted are retained while in the group.
    void addAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget);
    // By identity; a member never added is ignored.
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget);

    bool mute() const override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabledValue) override;

private:
    std::vector<CDAudioInterruptProtocol*> _children;
    bool _enabled = true;
    bool _mute = false;
};
