/*
 * Plays short sounds by tying three tables together: buffer records indexed by sound id, a fixed
 * pool of OpenAL sources, and groups that divide the pool. A file is decoded to PCM, copied into
 * the buffer of its sound id, and a play then picks an unlocked source from a group, attaches the
 * buffer and starts it. Loading, unloading and playing share one recursive lock, because a load
 * can move the buffer table. Startup has to succeed before sounds can load or play. Shutdown joins
 * the loader threads first and gives the device back last.
 */
#include "audio/CDSoundEngine.h"

#include "audio/AudioDecoder.h"
#include "audio/CDSoundSource.h"
#include "audio/OpenALDevice.h"
#include "audio/SoundLoadReport.h"
#include "base/Log.h"
#include "platform/FileUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sndfile.h>
#include <strings.h>

namespace {

// Both statics are guarded by s_classMutex. The flag separates a rate that was chosen from the
// initial 0, so the default is filled in when the first engine starts without one.
int s_mixerOutputRate = 0;
bool s_mixerOutputRateSet = false;
std::mutex s_classMutex;

} // namespace

void CDSoundEngine::setMixerSampleRate(int rate)
{
    std::lock_guard<std::mutex> lock(s_classMutex);
    s_mixerOutputRate = rate;
    s_mixerOutputRateSet = true;
}

// The result of init is not passed on: an engine whose device did not open is still returned, and
// the caller tells the difference with functioning().
CDSoundEngine* CDSoundEngine::create()
{
    CDSoundEngine* engine = new CDSoundEngine();
    engine->init();
    engine->autorelease();
    return engine;
}

// The handle is a shared cell holding the engine's address. Others keep weak pointers to it, and
// the destructor empties it.
CDSoundEngine::CDSoundEngine()
    : _handle(std::make_shared<CDSoundEngine*>(this))
{
}

// The order matters: _initOpenAL fills the buffer table that is sized here, and the default group
// needs the source count that _initOpenAL finds.
bool CDSoundEngine::init()
{
    _asynchLoadProgress = 0.0f;
    _bufferTotal = CD_BUFFER_TABLE_INITIAL;
    _buffers.assign(size_t(_bufferTotal), bufferInfo());
    if (_initOpenAL()) {
        int all = _sourceTotal;
        // Until groups are defined, group 0 spans the whole pool, so plays into group 0 work
        // straight after start.
        _redefineSourceGroups(&all, 1);
        // Must be set before masterGain() is called, which returns 0 for an engine that is not
        // functioning instead of reading the listener's gain.
        _functioning = true;
        _preMuteGain = masterGain();
        _mute = false;
        _enabled = true;
        _testGetGain();
    } else {
        // Without a device and context nothing can play, so the engine does
        // not count as functioning even when a device alone could be opened.
        _functioning = false;
    }
    return _functioning;
}

bool CDSoundEngine::_initOpenAL()
{
    _context = nullptr;
    int rate;
    {
        std::lock_guard<std::mutex> lock(s_classMutex);
        // The default is stored as if it had been set, so later engines ask for the same rate
        // unless setMixerSampleRate is called in between.
        if (!s_mixerOutputRateSet) {
            s_mixerOutputRate = CD_DEFAULT_MIXER_RATE;
            s_mixerOutputRateSet = true;
        }
        rate = s_mixerOutputRate;
    }
    _context = cc::OpenALDevice::acquire(rate);
    if (!_context)
        return false;
    // Recorded as soon as the device is acquired, so that the destructor releases it exactly when
    // this engine acquired it.
    _holdsDevice = true;
    _generateBuffers(0, _bufferTotal - 1);
    _generateSources();
    // Finding the end of the source supply may leave an error behind; it is cleared so that it is
    // not blamed on a later call.
    alGetError();
    return true;
}

// Creates one OpenAL buffer name for each record in the inclusive range and checks the error after
// each, so one failure marks just that record as failed. The table must already have its new size,
// since the loop stops at the table's end.
void CDSoundEngine::_generateBuffers(int startIndex, int endIndex)
{
    alGetError();
    for (int i = startIndex; i <= endIndex && i < int(_buffers.size()); ++i) {
        alGenBuffers(1, &_buffers[size_t(i)].bufferId);
        _buffers[size_t(i)].bufferData = nullptr;
        _buffers[size_t(i)].bufferState = alGetError() == AL_NO_ERROR ? CD_BS_EMPTY : CD_BS_FAILED;
    }
}

// Creates sources until OpenAL refuses or the limit is reached. _sourceTotal then counts the
// usable entries, which all sit at the front, while the vector keeps CD_SOURCE_LIMIT entries.
void CDSoundEngine::_generateSources()
{
    _sources.assign(CD_SOURCE_LIMIT, sourceInfo());
    _sourceTotal = 0;
    alGetError();
    while (_sourceTotal < CD_SOURCE_LIMIT) {
        sourceInfo& s = _sources[size_t(_sourceTotal)];
        alGenSources(1, &s.sourceId);
        if (alGetError() != AL_NO_ERROR) {
            s.usable = false;
            break;
        }
        // Setting an empty buffer is a trial that the new source accepts calls. A source that
        // fails it is deleted and ends the search, so it is never counted.
        alSourcei(s.sourceId, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &s.sourceId);
            alGetError();
            break;
        }
        s.usable = true;
        ++_sourceTotal;
    }
    for (int i = _sourceTotal; i < CD_SOURCE_LIMIT; ++i)
        _sources[size_t(i)].usable = false;
}

// Checks whether a gain written to a source reads back unchanged. Writing 0 first makes sure that
// a 0.7 read back comes from the second write. Source 0 is left at 0.7, which does no harm because
// playSound and soundSourceForSound set the gain themselves.
void CDSoundEngine::_testGetGain()
{
    if (_sourceTotal == 0)
        return;
    ALuint s = _sources[0].sourceId;
    float testValue = 0.7f;
    alSourcef(s, AL_GAIN, 0.0f);
    alSourcef(s, AL_GAIN, testValue);
    ALfloat got = 0.0f;
    alGetSourcef(s, AL_GAIN, &got);
    _getGainWorks = got == testValue;
}

CDSoundEngine::~CDSoundEngine()
{
    // The loader threads use this engine's tables, so they must end before anything is torn down.
    // This can block until a running batch is done.
    for (std::thread& t : _loaders)
        if (t.joinable())
            t.join();
    *_handle = nullptr;
    // The cell was nulled before this reset, so code that has already locked its weak pointer also
    // finds null and not a dead engine.
    _handle.reset();
    // Without a device no sources or buffers were created, and release must not be called without
    // a matching acquire.
    if (!_holdsDevice)
        return;
    stopAllSounds();
    _freeSourceGroups();
    for (int i = 0; i < _sourceTotal; ++i) {
        sourceInfo& s = _sources[size_t(i)];
        if (!s.usable)
            continue;
        // OpenAL refuses to delete a buffer that is still attached to a source, so the sources are
        // detached and deleted before the buffers.
        alSourcei(s.sourceId, AL_BUFFER, 0);
        alDeleteSources(1, &s.sourceId);
        _lastErrorCode = alGetError();
    }
    for (bufferInfo& b : _buffers)
        alDeleteBuffers(1, &b.bufferId);
    alGetError();
    _buffers.clear();
    _sources.clear();
    // Comes last because the deletions above need the context.
    cc::OpenALDevice::release();
}

// Source groups.

void CDSoundEngine::_freeSourceGroups()
{
    _sourceGroups.clear();
}

// Hands out the pool as consecutive runs, so a source belongs to at most one group. With 32
// sources, sizes 20 and 20 give the first group sources 0 to 19 and the second 20 to 31. A group
// that gets nothing stays valid but empty.
bool CDSoundEngine::_setUpSourceGroups(const int* definitions, int total)
{
    if (total < 0)
        return false;
    _sourceGroups.assign(size_t(total), sourceGroup());
    int offset = 0;
    for (int i = 0; i < total; ++i) {
        sourceGroup& g = _sourceGroups[size_t(i)];
        // Sizes are cut so that the groups never reach past the pool (they are
        // otherwise taken as given, and a larger sum would index past it).
        int size = std::max(0, definitions[i]);
        size = std::min(size, _sourceTotal - offset);
        g.totalSources = size;
        // The index is shifted left by one to leave bit 0 for the lock: source 5 is stored as 10
        // when free and as 11 when locked.
        for (int j = 0; j < size; ++j)
            g.sourceStatuses.push_back((offset + j) << 1);
        offset += size;
    }
    return true;
}

// Sounds are stopped before their groups go away. On the first call there are no groups yet and
// nothing to stop.
bool CDSoundEngine::_redefineSourceGroups(const int* definitions, int total)
{
    if (!_sourceGroups.empty()) {
        stopAllSounds();
        _freeSourceGroups();
    }
    return _setUpSourceGroups(definitions, total);
}

void CDSoundEngine::defineSourceGroups(const std::vector<int>& sizes)
{
    _redefineSourceGroups(sizes.data(), int(sizes.size()));
}

void CDSoundEngine::defineSourceGroups(const int* sizes, int total)
{
    // A null array becomes zero groups, after which each play returns kCDNoSource until groups are
    // defined again.
    if (!sizes || total < 0)
        total = 0;
    _redefineSourceGroups(sizes, total);
}

bool CDSoundEngine::_validGroup(int sourceGroupId) const
{
    return sourceGroupId >= 0 && sourceGroupId < int(_sourceGroups.size());
}

// The check is against the table's full size, not _sourceTotal, so the entry returned can be one
// whose usable flag is false.
const sourceInfo* CDSoundEngine::_sourceAt(int sourceIndex) const
{
    if (sourceIndex < 0 || sourceIndex >= int(_sources.size()))
        return nullptr;
    return &_sources[size_t(sourceIndex)];
}

// Searches by source index and stops at the first match, which is enough because groups do not
// overlap. A source outside all groups has no lock bit, and the call then does nothing.
void CDSoundEngine::_lockSource(int sourceIndex, bool lock)
{
    for (sourceGroup& g : _sourceGroups) {
        for (int& status : g.sourceStatuses) {
            if ((status >> 1) == sourceIndex) {
                status = lock ? (status | 1) : (status & ~1);
                return;
            }
        }
    }
}

// Walks the group in a circle from startIndex and takes the first source that is unlocked and, in
// a non-interruptible group, not playing. In other groups a playing source may be taken, which
// cuts its sound off. After one full round without a match the result is kCDNoSource.
int CDSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId)
{
    if (!_validGroup(sourceGroupId))
        return int(kCDNoSource);
    sourceGroup& g = _sourceGroups[size_t(sourceGroupId)];
    if (g.totalSources == 0)
        return int(kCDNoSource);
    int taken = int(kCDNoSource);
    g.currentIndex = g.startIndex;
    while (true) {
        int status = g.sourceStatuses[size_t(g.currentIndex)];
        if ((status & 1) == 0) {
            int candidate = status >> 1;
            bool take = true;
            if (g.nonInterruptible) {
                ALint state = 0;
                alGetSourcei(_sources[size_t(candidate)].sourceId, AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
            if (take) {
                taken = candidate;
                // The next search begins behind the source just taken, so sources are reused in
                // turn. In a group of 3, taking position 2 sets this to 3, and the check after the
                // loop wraps it to 0.
                g.startIndex = g.currentIndex + 1;
                break;
            }
        }
        g.currentIndex = g.currentIndex + 1 >= g.totalSources ? 0 : g.currentIndex + 1;
        if (g.currentIndex == g.startIndex)
            break;
    }
    if (g.startIndex >= g.totalSources)
        g.startIndex = 0;
    return taken;
}

// Playing.

// The sound and group ids are range-checked, not trusted as given, and the
// buffer-load lock is held so a background load cannot swap the buffer table.
ALuint CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop)
{
    // kCDSoundMuted means that nothing was meant to sound: engine off, sound not loaded, or group
    // silenced. kCDNoSource means that the play was wanted but the group is invalid, no source was
    // free, or OpenAL failed to start it.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!_enabled || !_functioning || soundId < 0 || soundId >= _bufferTotal
        || _buffers[size_t(soundId)].bufferState != CD_BS_LOADED)
        return kCDSoundMuted;
    if (!_validGroup(sourceGroupId))
        return kCDNoSource;
    if (_sourceGroups[size_t(sourceGroupId)].enabled)
        return kCDSoundMuted;
    int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == int(kCDNoSource))
        return kCDNoSource;

    sourceInfo& source = _sources[size_t(sourceIndex)];
    ALuint buffer = _buffers[size_t(soundId)].bufferId;
    alGetError();
    ALint state = 0;
    alGetSourcei(source.sourceId, AL_SOURCE_STATE, &state);
    // OpenAL rejects a new buffer on a playing source, so the interrupted sound has to be stopped
    // before the buffer is swapped.
    if (state == AL_PLAYING)
        alSourceStop(source.sourceId);
    alSourcei(source.sourceId, AL_BUFFER, ALint(buffer));
    alSourcef(source.sourceId, AL_PITCH, pitch);
    alSourcei(source.sourceId, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // Pitch, looping, gain and position are set on each play because a source keeps the values of
    // its previous use. Pan is simply the x coordinate of the source's position.
    alSourcef(source.sourceId, AL_GAIN, gain);
    alSource3f(source.sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    // Errors from the settings are dropped here, so _lastErrorCode reports on alSourcePlay alone.
    alGetError();
    alSourcePlay(source.sourceId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode == AL_NO_ERROR) {
        // Remembered so that unloadBuffer can find the sources that use a buffer. The returned
        // name identifies the source, not this one play: once the group reuses the source, the
        // same name stands for the newer sound.
        source.attachedBufferId = buffer;
        return source.sourceId;
    }
    // A failed play with no current context is a problem of the whole engine, not of this sound,
    // so it is announced.
    if (alcGetCurrentContext() == nullptr)
        CDNotificationCenter::post(kCDN_BadAlContext);
    return kCDNoSource;
}

// Only names of the pool are touched, so a stale or special value does
// nothing.
static bool ownsSource(const std::vector<sourceInfo>& sources, int total, ALuint sourceId)
{
    for (int i = 0; i < total; ++i)
        if (sources[size_t(i)].usable && sources[size_t(i)].sourceId == sourceId)
            return true;
    return false;
}

void CDSoundEngine::stopSound(ALuint sourceId)
{
    if (!_functioning || !ownsSource(_sources, _sourceTotal, sourceId))
        return;
    alSourceStop(sourceId);
    _lastErrorCode = alGetError();
}

void CDSoundEngine::pauseSound(ALuint sourceId)
{
    if (!_functioning || !ownsSource(_sources, _sourceTotal, sourceId))
        return;
    alSourcePause(sourceId);
    _lastErrorCode = alGetError();
}

void CDSoundEngine::resumeSound(ALuint sourceId)
{
    if (!_functioning || !ownsSource(_sources, _sourceTotal, sourceId))
        return;
    // Only a paused source resumes; a finished one stays finished.
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // alSourcePlay on a stopped source would start it from the beginning, which is why the state
    // is checked first.
    if (state == AL_PAUSED)
        alSourcePlay(sourceId);
    _lastErrorCode = alGetError();
}

void CDSoundEngine::stopAllSounds()
{
    // With no device _sourceTotal is 0 and the loop does nothing, so setEnabled can call this on
    // an engine that never started.
    for (int i = 0; i < _sourceTotal; ++i)
        alSourceStop(_sources[size_t(i)].sourceId);
    alGetError();
}

void CDSoundEngine::pauseAllSounds()
{
    for (int i = 0; i < _sourceTotal; ++i)
        alSourcePause(_sources[size_t(i)].sourceId);
    alGetError();
}

void CDSoundEngine::resumeAllSounds()
{
    // The state is checked for each source, because playing all of them would restart sounds that
    // had already finished.
    for (int i = 0; i < _sourceTotal; ++i) {
        ALint state = 0;
        alGetSourcei(_sources[size_t(i)].sourceId, AL_SOURCE_STATE, &state);
        if (state == AL_PAUSED)
            alSourcePlay(_sources[size_t(i)].sourceId);
    }
    alGetError();
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId)
{
    if (!_functioning || !_validGroup(sourceGroupId))
        return;
    // Shifting drops the lock bit, so sources held by sound source objects are stopped along with
    // the free ones.
    for (int status : _sourceGroups[size_t(sourceGroupId)].sourceStatuses)
        alSourceStop(_sources[size_t(status >> 1)].sourceId);
    alGetError();
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible)
{
    if (_validGroup(sourceGroupId))
        _sourceGroups[size_t(sourceGroupId)].nonInterruptible = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled)
{
    if (!_validGroup(sourceGroupId))
        return;
    _sourceGroups[size_t(sourceGroupId)].enabled = enabled;
    if (enabled)
        stopSourceGroup(sourceGroupId);
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const
{
    return _validGroup(sourceGroupId) && _sourceGroups[size_t(sourceGroupId)].enabled;
}

// Gain, mute and enable.

float CDSoundEngine::masterGain() const
{
    // While muted the listener's real gain is 0, so the remembered gain is reported instead.
    if (_mute)
        return _preMuteGain;
    if (!_functioning)
        return 0.0f;
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float gain)
{
    // A change made while muted is kept for later. With gain 0.8, muting, setting 0.5 and unmuting
    // leaves the listener at 0.5.
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    if (_functioning)
        alListenerf(AL_GAIN, gain);
}

void CDSoundEngine::setMute(bool muteValue)
{
    if (muteValue == _mute)
        return;
    if (muteValue) {
        // Must be read before _mute is set; afterwards masterGain() would return the old
        // _preMuteGain and the current gain would be lost.
        _preMuteGain = masterGain();
        _mute = true;
        if (_functioning)
            alListenerf(AL_GAIN, 0.0f);
    } else {
        _mute = false;
        if (_functioning)
            alListenerf(AL_GAIN, _preMuteGain);
    }
}

// Turning the engine off stops its sounds and makes playSound return kCDSoundMuted. Turning it on
// again does not restart them.
void CDSoundEngine::setEnabled(bool enabledValue)
{
    if (enabledValue == _enabled)
        return;
    _enabled = enabledValue;
    if (!_enabled)
        stopAllSounds();
}

// Buffers.

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath)
{
    // A path that cannot be resolved ends the load before the record is touched.
    std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    if (path.empty())
        return false;
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei freq = 0;
    // Decoding runs without the buffer lock, which loadBufferFromData takes, so a slow file on the
    // loader thread does not hold up plays. If decoding fails, the null block is passed on and
    // marks the sound id as failed.
    void* data = CDDecodeSoundFile(path, &size, &format, &freq);
    bool result = loadBufferFromData(soundId, data, format, size, freq);
    std::free(data);
    return result;
}

// The caller must hold _mutexBufferLoad. Growing the vector can move the records, so references
// into _buffers taken before this call must not be used after it.
bool CDSoundEngine::_resizeBuffers(int increment)
{
    int newTotal = _bufferTotal + increment;
    if (newTotal > CD_BUFFER_TABLE_LIMIT)
        return false;
    _buffers.resize(size_t(newTotal));
    int oldTotal = _bufferTotal;
    _bufferTotal = newTotal;
    _generateBuffers(oldTotal, newTotal - 1);
    return true;
}

bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || !_functioning)
        return false;
    if (soundId >= _bufferTotal) {
        // Rounds the growth up to whole steps. With 64 records, id 64 adds 16 and gives 80, while
        // id 100 adds (36 / 16 + 1) * 16 = 48 and gives 112. Id 4095 just fits the limit; id 4096
        // is refused.
        int increment = ((soundId - _bufferTotal) / CD_BUFFER_TABLE_GROWTH + 1) * CD_BUFFER_TABLE_GROWTH;
        if (!_resizeBuffers(increment))
            return false;
    }
    bufferInfo& record = _buffers[size_t(soundId)];
    if (!soundData) {
        record.bufferState = CD_BS_FAILED;
        return false;
    }
    // A record that is loaded or failed gets a new, empty buffer first. If that does not work, the
    // load is given up.
    if (record.bufferState != CD_BS_EMPTY && !unloadBuffer(soundId))
        return false;
    bufferInfo& fresh = _buffers[size_t(soundId)];
    alGetError();
    // OpenAL copies the data during this call, which is why loadBuffer can free its block right
    // afterwards.
    alBufferData(fresh.bufferId, format, soundData, size, freq);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        fresh.bufferState = CD_BS_FAILED;
        return false;
    }
    fresh.format = format;
    fresh.sizeInBytes = size;
    fresh.frequencyInHertz = freq;
    fresh.bufferState = CD_BS_LOADED;
    return true;
}

// Empties a record by deleting its OpenAL buffer and creating a new one, so the buffer name behind
// a sound id can change. The lock is recursive because loadBufferFromData calls this while already
// holding it.
bool CDSoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || soundId >= _bufferTotal || !_functioning)
        return false;
    bufferInfo& record = _buffers[size_t(soundId)];
    // The first pass follows the engine's own notes in attachedBufferId. A note is cleared only
    // when the detach succeeded; the second pass asks OpenAL itself.
    for (int i = 0; i < _sourceTotal; ++i) {
        sourceInfo& s = _sources[size_t(i)];
        if (!s.usable || s.attachedBufferId != record.bufferId)
            continue;
        alSourceStop(s.sourceId);
        _lastErrorCode = alGetError();
        alSourcei(s.sourceId, AL_BUFFER, 0);
        _lastErrorCode = alGetError();
        if (_lastErrorCode == AL_NO_ERROR)
            s.attachedBufferId = 0;
    }
    // A sound source may hold the buffer without the pool knowing it
    // (attached earlier); detach from every source that still does.
    for (int i = 0; i < _sourceTotal; ++i) {
        ALint attached = 0;
        alGetSourcei(_sources[size_t(i)].sourceId, AL_BUFFER, &attached);
        if (ALuint(attached) == record.bufferId) {
            alSourceStop(_sources[size_t(i)].sourceId);
            alSourcei(_sources[size_t(i)].sourceId, AL_BUFFER, 0);
            _sources[size_t(i)].attachedBufferId = 0;
        }
    }
    alGetError();
    // Fails if a source still holds the buffer, and the record is then marked as failed instead of
    // empty.
    alDeleteBuffers(1, &record.bufferId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        record.bufferState = CD_BS_FAILED;
        return false;
    }
    // An empty record still owns a valid buffer name, so the next load can fill it directly.
    alGenBuffers(1, &record.bufferId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        record.bufferState = CD_BS_FAILED;
        return false;
    }
    record.bufferState = CD_BS_EMPTY;
    record.format = 0;
    record.sizeInBytes = 0;
    record.frequencyInHertz = 0;
    return true;
}

bool CDSoundEngine::validateBufferId(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return soundId >= 0 && soundId < _bufferTotal && _buffers[size_t(soundId)].bufferState == CD_BS_LOADED;
}

float CDSoundEngine::bufferDurationInSeconds(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // -1 means not loaded, while 0 is returned for a loaded sound whose rate is not positive or
    // whose format is not listed below.
    if (!validateBufferId(soundId))
        return -1.0f;
    const bufferInfo& b = _buffers[size_t(soundId)];
    // The factor is one over the bytes per frame, where a frame is one sample for each channel.
    // For 16-bit stereo, 176400 bytes at 44100 Hz give 0.25 * 176400 / 44100 = 1 second.
    float factor = 0.0f;
    switch (b.format) {
    case AL_FORMAT_MONO8: factor = 1.0f; break;
    case AL_FORMAT_MONO16: factor = 0.5f; break;
    case AL_FORMAT_STEREO8: factor = 0.5f; break;
    case AL_FORMAT_STEREO16: factor = 0.25f; break;
    default: break;
    }
    if (b.frequencyInHertz <= 0)
        return 0.0f;
    return factor * float(b.sizeInBytes) / float(b.frequencyInHertz);
}

ALsizei CDSoundEngine::bufferSizeInBytes(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[size_t(soundId)].sizeInBytes : -1;
}

ALsizei CDSoundEngine::bufferFrequencyInHertz(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[size_t(soundId)].frequencyInHertz : -1;
}

void CDSoundEngine::loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& loadRequests)
{
    // Guards the list of threads, not the buffers; each load takes the buffer lock by itself. The
    // requests are copied into the thread, so the caller's vector may go away.
    std::lock_guard<std::mutex> lock(_engineLock);
    _asynchLoadProgress = 0.0f;
    // The loader is joined by the destructor, so the engine outlives it.
    _loaders.emplace_back([this, loadRequests]() {
        _asynchLoadProgress = 0.0f;
        if (!loadRequests.empty()) {
            float increment = 1.0f / float(loadRequests.size());
            for (const CDBufferLoadRequest& request : loadRequests) {
                // The result is ignored: a file that fails still counts as progress and does not
                // stop the batch. With four requests each one adds 0.25.
                loadBuffer(request.soundId(), request.filePath());
                _asynchLoadProgress = _asynchLoadProgress.load() + increment;
            }
        }
        // Set outright because the rounded increments may not add up to exactly 1, and because an
        // empty batch adds none. It comes before the notification, so a listener does not see an
        // unfinished value from this batch.
        _asynchLoadProgress = 1.0f;
        CDNotificationCenter::post(kCDN_AsynchLoadComplete);
    });
}

// Sound sources.

CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId)
{
    if (!_functioning)
        return nullptr;
    int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == int(kCDNoSource))
        return nullptr;
    CDSoundSource* result = new CDSoundSource(_sources[size_t(sourceIndex)].sourceId, sourceIndex, this);
    // Locked before the attach, so that releasing the object on failure undoes it. While the bit
    // is set, playSound and later calls here pass over this source.
    _lockSource(sourceIndex, true);
    if (!_soundSourceAttachToBuffer(result, soundId)) {
        result->release(); // unlocks the source again
        return nullptr;
    }
    // The source may still carry settings from an earlier play, so the new object starts from
    // neutral ones.
    result->setPitch(1.0f);
    result->setPan(0.0f);
    result->setGain(1.0f);
    result->setLooping(false);
    result->autorelease();
    return result;
}

bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // An id outside the buffer table is refused instead of attaching whatever
    // it would index (ids are otherwise taken as they are).
    if (soundId < 0 || soundId >= _bufferTotal)
        return false;
    ALuint sourceId = soundSource->_sourceId;
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        alSourceStop(sourceId);
    // Clears older errors, so the check below judges only the attach.
    alGetError();
    ALuint buffer = _buffers[size_t(soundId)].bufferId;
    alSourcei(sourceId, AL_BUFFER, ALint(buffer));
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR)
        return false;
    // Keeps the pool's record in step with OpenAL, so unloading this sound finds the source and
    // detaches it.
    _sources[size_t(soundSource->_sourceIndex)].attachedBufferId = buffer;
    soundSource->_soundId = soundId;
    return true;
}

// Clears just the lock bit, which puts the source back into its group's rotation.
void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource)
{
    _lockSource(soundSource->_sourceIndex, false);
}

// Files.

std::string CDUtilities::fullPathFromRelativePath(const std::string& relPath)
{
    // An absolute path is used as it is, without a search.
    if (!relPath.empty() && relPath[0] == '/')
        return relPath;
    if (relPath.empty())
        return relPath;
    // The application bundle is the first search path.
    return cc::FileUtils::getInstance()->fullPathForFilename(relPath);
}

void* CDDecodeSoundFile(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate)
{
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot counts only after the last slash: "a.b/boom" has no extension and goes to the wave
    // decoder.
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (!hasExtension || strcasecmp(path.c_str() + dot + 1, "wav") == 0)
        return CDDecodeWaveFile(path, outDataSize, outDataFormat, outSampleRate);
    return CDDecodeConvertedFile(path, outDataSize, outDataFormat, outSampleRate);
}

// The most bytes one effect's PCM may take.
static constexpr int64_t CD_MAX_EFFECT_BYTES = int64_t(64) << 20;

void* CDDecodeWaveFile(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate)
{
    cc::AudioDecoder decoder;
    if (!decoder.open(path)) {
        cc::reportSoundFailure(path, cc::soundFileProblem(path, decoder.error()));
        return nullptr;
    }
    if (!decoder.isPlainWave() || decoder.channels() > 2) {
        cc::reportSoundFailure(path, "a wave file must hold 8- or 16-bit little-endian PCM with one or two channels");
        return nullptr;
    }
    std::vector<int16_t> pcm;
    int64_t frames = decoder.readAll(pcm, CD_MAX_EFFECT_BYTES);
    if (frames <= 0) {
        cc::reportSoundFailure(path, "no sound data");
        return nullptr;
    }
    // The decoder delivers 16-bit samples in either case, so the file's own width decides the
    // output. The format below is found by offset, as OpenAL numbers mono 8, mono 16, stereo 8 and
    // stereo 16 consecutively: 16-bit stereo is AL_FORMAT_MONO8 + 2 + 1.
    bool eightBit = (decoder.format() & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8;
    int channels = decoder.channels();
    size_t samples = size_t(frames) * size_t(channels);
    // 1000 stereo frames are 2000 samples, which take 2000 bytes at 8 bits and 4000 at 16.
    size_t bytes = eightBit ? samples : samples * 2;
    void* block = std::calloc(1, bytes);
    if (!block)
        return nullptr;
    // OpenAL's 8-bit samples are unsigned with silence at 128. Keeping the high byte and adding
    // 128 maps -32768 to 0, 0 to 128 and 32767 to 255.
    if (eightBit) {
        unsigned char* dst = static_cast<unsigned char*>(block);
        for (size_t i = 0; i < samples; ++i)
            dst[i] = static_cast<unsigned char>((pcm[i] >> 8) + 128);
    } else {
        std::memcpy(block, pcm.data(), bytes);
    }
    *outDataSize = ALsizei(bytes);
    *outDataFormat = AL_FORMAT_MONO8 + (channels > 1 ? 2 : 0) + (eightBit ? 0 : 1);
    *outSampleRate = ALsizei(decoder.sampleRate());
    return block;
}

// Unlike the wave path, this takes any sample format the decoder can open, and its output is
// 16-bit throughout.
void* CDDecodeConvertedFile(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate)
{
    cc::AudioDecoder decoder;
    if (!decoder.open(path)) {
        cc::reportSoundFailure(path, cc::soundFileProblem(path, decoder.error()));
        return nullptr;
    }
    // The OpenAL formats used here cover one or two channels, so files with more are refused
    // before any samples are read.
    if (decoder.channels() > 2) {
        cc::reportSoundFailure(path, "more than two channels");
        return nullptr;
    }
    std::vector<int16_t> pcm;
    int64_t frames = decoder.readAll(pcm, CD_MAX_EFFECT_BYTES);
    if (frames <= 0) {
        cc::reportSoundFailure(path, "no sound data");
        return nullptr;
    }
    // pcm holds the samples of all channels, so its size times two is the byte count without
    // multiplying by the channels again.
    size_t bytes = pcm.size() * 2;
    void* block = std::malloc(bytes);
    if (!block)
        return nullptr;
    std::memcpy(block, pcm.data(), bytes);
    *outDataSize = ALsizei(bytes);
    *outDataFormat = decoder.channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    *outSampleRate = ALsizei(decoder.sampleRate());
    return block;
}
