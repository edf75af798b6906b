#pragma once
// The short-sound player behind the sound effects: it holds the OpenAL
// context (shared with every other audio user), a growable table of OpenAL
// buffers (one decoded sound per small integer sound id), a pool of at most
// 32 OpenAL sources, and a partition of the pool into source groups from
// which each play takes a source in circular order. It decodes files into
// buffers on the calling thread, or as a batch on a thread of its own.
// Everything but the batch loader runs on the main thread.

#include "audio/CDConfig.h"
#include "base/Ref.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDSoundSource;

// Most OpenAL sources the engine creates.
constexpr int CD_SOURCE_LIMIT = 32;
// Buffer records made at start, and the step the table grows by.
constexpr int CD_BUFFER_TABLE_INITIAL = 64;
constexpr int CD_BUFFER_TABLE_GROWTH = 16;
// The highest sound id plus one the table may grow to.
constexpr int CD_BUFFER_TABLE_LIMIT = 4096;
// Mixer output rate used when none was set.
constexpr int CD_DEFAULT_MIXER_RATE = 44100;

enum CDBufferState {
    CD_BS_EMPTY = 0,
    CD_BS_LOADED = 1,
    CD_BS_FAILED = 2,
};

struct bufferInfo {
    ALuint bufferId = 0;
    int bufferState = CD_BS_EMPTY;
    void* bufferData = nullptr; // always null: OpenAL keeps its own copy
    ALenum format = 0;
    ALsizei sizeInBytes = 0;
    ALsizei frequencyInHertz = 0;
};

struct sourceInfo {
    bool usable = false;
    ALuint sourceId = 0;
    ALuint attachedBufferId = 0;
};

struct sourceGroup {
    int startIndex = 0;
    int currentIndex = 0;
    int totalSources = 0;
    bool enabled = false;          // set: the group is silenced
    bool nonInterruptible = false; // set: a playing source is never taken
    std::vector<int> sourceStatuses; // source index x 2 + lock bit
};

// A file to load into a sound id, for the batch loader.
class CDBufferLoadRequest {
public:
    CDBufferLoadRequest(int soundId, const std::string& filePath)
        : _soundId(soundId)
        , _filePath(filePath)
    {
    }
    int soundId() const { return _soundId; }
    const std::string& filePath() const { return _filePath; }

private:
    int _soundId;
    std::string _filePath;
};

class CDSoundEngine : public cc::Ref, public CDAudioInterruptProtocol {
public:
    // Mixer output rate for engines started later (the first opener of the
    // shared device decides it).
    static void setMixerSampleRate(int rate);

    // A started engine (functioning or not); autoreleased.
    static CDSoundEngine* create();
    CDSoundEngine();
    ~CDSoundEngine() override;
    // Starts OpenAL and builds the tables; false when no device opened.
    bool init();

    // Replaces every group: one size per group, in source-index order.
    // Negative sizes count as 0; sizes past the pool are cut.
    void defineSourceGroups(const std::vector<int>& sizes);
    void defineSourceGroups(const int* sizes, int total);

    bool loadBuffer(int soundId, const std::string& filePath);
    // The caller keeps the data.
    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq);
    // Loads a batch on a thread of its own and returns at once; posts
    // kCDN_AsynchLoadComplete from that thread when done.
    void loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& loadRequests);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    ALsizei bufferSizeInBytes(int soundId) const;
    ALsizei bufferFrequencyInHertz(int soundId) const;

    // The OpenAL source name that plays the sound, or kCDSoundMuted /
    // kCDNoSource.
    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // YES silences the group (and stops it); NO lets it play again.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;

    // A sound source holding one source of the group, bound to the sound;
    // autoreleased, or null.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabledValue) override;

    ALCcontext* openALContext() const { return _context; }
    ALenum lastErrorCode() const { return _lastErrorCode; }
    bool functioning() const { return _functioning; }
    bool getGainWorks() const { return _getGainWorks; }
    int sourceTotal() const { return _sourceTotal; }
    int sourceGroupTotal() const { return int(_sourceGroups.size()); }
    int bufferTotal() const { return _bufferTotal; }
    float asynchLoadProgress() const { return _asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { _asynchLoadProgress.store(progress); }
    void _dumpSourceGroupsInfo() const {}

    // A handle that goes null when the engine is destroyed; sound sources
    // hold it instead of the engine.
    std::weak_ptr<CDSoundEngine*> handle() const { return _handle; }

    // Used by sound sources.
    void _lockSource(int sourceIndex, bool lock);
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    const sourceInfo* _sourceAt(int sourceIndex) const;

private:
    bool _initOpenAL();
    void _generateBuffers(int startIndex, int endIndex);
    void _generateSources();
    void _testGetGain();
    bool _setUpSourceGroups(const int* definitions, int total);
    bool _redefineSourceGroups(const int* definitions, int total);
    void _freeSourceGroups();
    bool _resizeBuffers(int increment);
    bool _validGroup(int sourceGroupId) const;

    std::shared_ptr<CDSoundEngine*> _handle;
    std::vector<bufferInfo> _buffers;
    int _bufferTotal = 0;
    std::vector<sourceInfo> _sources;
    int _sourceTotal = 0;
    std::vector<sourceGroup> _sourceGroups;
    ALCcontext* _context = nullptr;
    bool _holdsDevice = false;
    float _preMuteGain = 1.0f;
    bool _mute = false;
    bool _enabled = false;
    bool _functioning = false;
    bool _getGainWorks = false;
    ALenum _lastErrorCode = AL_NO_ERROR;
    std::atomic<float> _asynchLoadProgress{0.0f};
    // Guards the buffer table, which the batch loader may grow meanwhile.
    mutable std::recursive_mutex _mutexBufferLoad;
    std::mutex _engineLock;
    std::vector<std::thread> _loaders;
};

// Resolves relative sound file names against the application bundle.
class CDUtilities {
public:
    static std::string fullPathFromRelativePath(const std::string& relPath);
};

// Decodes a whole sound file; returns a malloc'd block (the caller frees it)
// with its size in bytes, OpenAL format and rate, or null. Files named .wav
// (any case) or without extension take the wave decoder, which accepts only
// little-endian 8- or 16-bit integer PCM; every other file is converted to
// 16-bit. More than two channels are refused by both.
void* CDDecodeSoundFile(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate);
void* CDDecodeWaveFile(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate);
void* CDDecodeConvertedFile(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate);
