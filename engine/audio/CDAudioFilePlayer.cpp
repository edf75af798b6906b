/*
 * Decodes a whole file into one OpenAL buffer and plays it on a source of its own. OpenAL does the
 * repeating, while a per-frame check counts the wraps, switches looping off for the last pass and
 * reports the end. The check is scheduled by a successful play and removed by pause, stop, the end
 * of the sound or destruction. Each player holds the audio device from creation until its
 * destructor releases it.
 */
#include "audio/CDAudioFilePlayer.h"

#include "audio/AudioDecoder.h"
#include "audio/OpenALDevice.h"
#include "audio/SoundLoadReport.h"
#include "director/Director.h"
#include "base/Log.h"
#include "base/Scheduler.h"

#include <vector>

CDAudioFilePlayer* CDAudioFilePlayer::createWithFile(const std::string& path)
{
    cc::AudioDecoder decoder;
    if (!decoder.open(path)) {
        cc::reportSoundFailure(path, cc::soundFileProblem(path, decoder.error()));
        return nullptr;
    }
    if (decoder.channels() > 2) {
        cc::reportSoundFailure(path, "more than two channels");
        return nullptr;
    }
    std::vector<int16_t> pcm;
    int64_t frames = decoder.readAll(pcm);
    if (frames <= 0) {
        cc::reportSoundFailure(path, "no sound data");
        return nullptr;
    }
    // Taken only after decoding has succeeded, so the failures above have nothing to give back.
    // Once the player exists its destructor does the release, which is why the later failures just
    // delete it.
    if (!cc::OpenALDevice::acquire()) {
        cc::log("CDAudioFilePlayer: %s: no audio device", path.c_str());
        return nullptr;
    }
    CDAudioFilePlayer* player = new CDAudioFilePlayer();
    player->_path = path;
    alGetError();
    alGenBuffers(1, &player->_buffer);
    alGenSources(1, &player->_source);
    if (alGetError() != AL_NO_ERROR) {
        cc::log("CDAudioFilePlayer: %s: no OpenAL source", path.c_str());
        delete player;
        return nullptr;
    }
    ALenum format = decoder.channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    // The size is in bytes, two for each 16-bit sample: 44100 stereo frames are 88200 samples, or
    // 176400 bytes.
    alBufferData(player->_buffer, format, pcm.data(), ALsizei(pcm.size() * 2), decoder.sampleRate());
    alSourcei(player->_source, AL_BUFFER, ALint(player->_buffer));
    // Music plays unpositioned, at the listener.
    alSourcei(player->_source, AL_SOURCE_RELATIVE, AL_TRUE);
    if (alGetError() != AL_NO_ERROR) {
        cc::log("CDAudioFilePlayer: %s: the sound could not be given to OpenAL", path.c_str());
        delete player;
        return nullptr;
    }
    player->_frames = int(frames);
    player->_duration = double(frames) / decoder.sampleRate();
    return player;
}

CDAudioFilePlayer::~CDAudioFilePlayer()
{
    watch(false);
    // Either id may still be 0 when creation failed. The source goes first because OpenAL refuses
    // to delete a buffer that is attached to one.
    if (_source) {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
    }
    if (_buffer)
        alDeleteBuffers(1, &_buffer);
    alGetError();
    cc::OpenALDevice::release();
}

void CDAudioFilePlayer::watch(bool on)
{
    // The scheduler pointer doubles as the "watching" flag, so repeated calls with the same value
    // do nothing and retain and release stay paired.
    if (on && !_scheduler) {
        _scheduler = cc::Director::getInstance()->getScheduler();
        _scheduler->retain();
        _scheduler->schedulePerFrame([this](float dt) { update(dt); }, this, 0, false);
    } else if (!on && _scheduler) {
        _scheduler->unscheduleUpdate(this);
        _scheduler->release();
        _scheduler = nullptr;
    }
}

void CDAudioFilePlayer::applyLooping()
{
    // Any count but 0 loops, including -1 for no end; at 0 the current pass is the last.
    alSourcei(_source, AL_LOOPING, _loopsLeft != 0 ? AL_TRUE : AL_FALSE);
}

// Resuming from a pause keeps the loops still left; a source that has ended or never started gets
// the full count again.
bool CDAudioFilePlayer::play()
{
    ALint state = 0;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    if (state != AL_PAUSED && state != AL_PLAYING) {
        // A fresh start: every loop is still to come.
        _loopsLeft = _numberOfLoops;
        _lastOffset = 0;
    }
    applyLooping();
    alSourcePlay(_source);
    bool ok = alGetError() == AL_NO_ERROR;
    _active = ok;
    if (ok)
        watch(true);
    return ok;
}

void CDAudioFilePlayer::pause()
{
    alSourcePause(_source);
    alGetError();
    // Cleared so that update does not take a halted player for one that reached its end.
    _active = false;
    watch(false);
}

void CDAudioFilePlayer::stop()
{
    // Keeps the position: a later play goes on from here.
    pause();
}

bool CDAudioFilePlayer::isPlaying() const
{
    ALint state = 0;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

double CDAudioFilePlayer::currentTime() const
{
    ALfloat seconds = 0.0f;
    alGetSourcef(_source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void CDAudioFilePlayer::setCurrentTime(double seconds)
{
    ALint state = 0;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    // Going to the start while not playing rewinds the source, so the next play counts as a fresh
    // start. While playing, 0 is an ordinary seek and leaves the loop count alone.
    if (seconds <= 0.0 && state != AL_PLAYING) {
        alSourceRewind(_source);
        _loopsLeft = _numberOfLoops;
    } else if (seconds >= 0.0 && seconds < _duration) {
        alSourcef(_source, AL_SEC_OFFSET, ALfloat(seconds));
    }
    // Without this, update would see a backward seek as a wrap and count a loop.
    _lastOffset = 0;
    alGetError();
}

void CDAudioFilePlayer::setVolume(float volume)
{
    _volume = volume;
    alSourcef(_source, AL_GAIN, volume);
    alGetError();
}

void CDAudioFilePlayer::setNumberOfLoops(int loops)
{
    _numberOfLoops = loops;
    // Counting starts over from the new number, even in the middle of playing.
    _loopsLeft = loops;
    applyLooping();
    alGetError();
}

void CDAudioFilePlayer::update(float)
{
    ALint state = 0;
    ALint offset = 0;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    alGetError();
    // An offset lower than last frame's means the sound wrapped. With 2 loops the first wrap
    // leaves 1 and the second leaves 0, which turns looping off, so the third pass runs to its
    // end.
    if (state == AL_PLAYING && _loopsLeft != 0 && offset < _lastOffset) {
        // Wrapped to the start: one loop less (none are counted when
        // looping without end).
        if (_loopsLeft > 0 && --_loopsLeft == 0)
            applyLooping();
    }
    _lastOffset = offset;
    // The state is settled before the handler runs, so a handler that calls play starts the sound
    // and the check anew.
    if (state == AL_STOPPED && _active) {
        _active = false;
        watch(false);
        if (_onFinish)
            _onFinish();
    }
}
