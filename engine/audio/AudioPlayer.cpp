/*
 * Plays one cache on an OpenAL source, either by attaching the cache's whole buffer or by queueing
 * its first chunks and leaving the rest to a streaming thread. That thread opens the file itself,
 * goes on where the chunks end and refills the buffers the source has used up until the file or
 * the player ends. Other threads steer it through atomic flags and a position. The source must be
 * set before play2d, and the cache must outlive the thread.
 */
#include "audio/AudioPlayer.h"

#include "audio/AudioDecoder.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace cc {
namespace experimental {

namespace {

const char* const PLAY2D = "bool cc::experimental::AudioPlayer::play2d(cc::experimental::AudioCache *)";
const char* const ROTATE = "void cc::experimental::AudioPlayer::rotateBufferThread(int)";

} // namespace

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer()
{
    requestExit();
    if (_streamingSource) {
        if (_rotateBufferThread.joinable())
            _rotateBufferThread.join();
        // Queued buffers cannot be deleted: the source lets them go first.
        alSourceStop(_alSource);
        alSourcei(_alSource, AL_BUFFER, 0);
        alDeleteBuffers(AudioCache::QUEUEBUFFER_NUM, _bufferIds);
        alGetError();
    }
}

void AudioPlayer::requestExit()
{
    {
        // The thread checks the flag and restarts the source under this same mutex, so once the
        // flag is set here no restart can follow.
        std::lock_guard<std::mutex> lock(_sourceMutex);
        _exitThread = true;
    }
    // The thread tests the flag under this mutex just before it waits; without the lock the
    // notification could fall between test and wait and be lost.
    std::lock_guard<std::mutex> lock(_sleepMutex);
    _sleepCondition.notify_all();
}

bool AudioPlayer::play2d(AudioCache* cache)
{
    if (!cache || !cache->isReady())
        return false;
    _audioCache = cache;
    alSourcei(_alSource, AL_BUFFER, 0);
    alSourcef(_alSource, AL_PITCH, 1.0f);
    alSourcef(_alSource, AL_GAIN, _volume);
    // Must stay off for a stream: looping there is done by the thread, which seeks back to the
    // start of the file.
    alSourcei(_alSource, AL_LOOPING, AL_FALSE);

    if (cache->isStreaming()) {
        _streamingSource = true;
        alGetError();
        alGenBuffers(AudioCache::QUEUEBUFFER_NUM, _bufferIds);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            printf("%s:alGenBuffers error code:%x", PLAY2D, error);
            _streamingSource = false;
            return false;
        }
        int queued = 0;
        // A short file leaves later chunks empty, and only the filled ones are queued.
        for (int i = 0; i < AudioCache::QUEUEBUFFER_NUM; ++i) {
            if (cache->_queBufferSize[i] <= 0)
                break;
            alBufferData(_bufferIds[i], cache->_format, cache->_queBuffers[i].data(), cache->_queBufferSize[i],
                cache->_sampleRate);
            ++queued;
        }
        alSourceQueueBuffers(_alSource, queued, _bufferIds);
        // The cached chunks are already queued, so the thread starts reading behind them: with
        // 4410 frames a chunk, at frame 13230.
        _rotateBufferThread = std::thread(&AudioPlayer::rotateBufferThread, this,
            int(cache->_queBufferFrames * AudioCache::QUEUEBUFFER_NUM));
    } else {
        alSourcei(_alSource, AL_LOOPING, _loop ? AL_TRUE : AL_FALSE);
        alSourcei(_alSource, AL_BUFFER, ALint(cache->_alBufferId));
    }
    alSourcePlay(_alSource);
    _ready = true;
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf("%s:alSourcePlay error code:%x\n", PLAY2D, error);
        fflush(stdout);
        return false;
    }
    return true;
}

void AudioPlayer::rotateBufferThread(int offsetFrame)
{
    AudioDecoder decoder;
    AudioCache* cache = _audioCache;
    const int channels = cache->_channels;
    const uint32_t chunkFrames = cache->_queBufferFrames;
    std::vector<int16_t> block(size_t(chunkFrames) * size_t(channels));
    if (!decoder.open(cache->_fileFullPath)) {
        printf("%s: ExtAudioFileOpenURL FAILED, Error = %s\n", ROTATE, decoder.error().c_str());
        fflush(stdout);
        _streamEnded = true;
        return;
    }
    if (offsetFrame != 0)
        decoder.seek(offsetFrame);
    // The three chunks may already hold the whole file.
    bool atEnd = cache->_queBufferSize[AudioCache::QUEUEBUFFER_NUM - 1] < int(cache->_queBufferBytes);
    // A last chunk that is not full means the file ended inside it; only a looping player still
    // needs refills.
    if (atEnd && !_loop) {
        _streamEnded = true;
        return;
    }

    while (!_exitThread) {
        ALint state = 0;
        alGetSourcei(_alSource, AL_SOURCE_STATE, &state);
        // The thread starts before alSourcePlay, so it may first see a source that has not begun;
        // it then just sleeps and looks again.
        if (state == AL_PLAYING || state == AL_STOPPED) {
            ALint processed = 0;
            alGetSourcei(_alSource, AL_BUFFERS_PROCESSED, &processed);
            bool ended = false;
            while (processed-- > 0 && !_exitThread) {
                if (_timeDirty.exchange(false)) {
                    decoder.seek(int64_t(double(_currTime.load()) * cache->_sampleRate));
                } else {
                    // Each refill moves the position one step. With a step of 0.1 s and a duration
                    // of 1.0 s, 0.95 becomes 1.05, which turns into 0 when looping and 1.0
                    // otherwise.
                    float t = _currTime.load() + AudioCache::QUEUEBUFFER_TIME_STEP;
                    if (t > cache->_duration)
                        t = _loop ? 0.0f : cache->_duration;
                    _currTime = t;
                }
                int64_t frames = decoder.read(block.data(), chunkFrames);
                if (frames <= 0) {
                    if (!_loop) {
                        ended = true;
                        break;
                    }
                    decoder.seek(0);
                    frames = decoder.read(block.data(), chunkFrames);
                    // Nothing even from the start of the file: ending here keeps a looping player
                    // from retrying forever.
                    if (frames <= 0) {
                        ended = true;
                        break;
                    }
                }
                // Unqueued only once data is in hand. The last block of a file may be short, so
                // the size comes from the frames read.
                ALuint buffer = 0;
                alSourceUnqueueBuffers(_alSource, 1, &buffer);
                alBufferData(buffer, cache->_format, block.data(), ALsizei(frames * cache->_bytesPerFrame),
                    cache->_sampleRate);
                alSourceQueueBuffers(_alSource, 1, &buffer);
            }
            alGetError();
            if (ended) {
                _streamEnded = true;
                break;
            }
            if (state == AL_STOPPED) {
                // An underrun: the queue ran dry before it was refilled. Refilling
                // only a playing source would leave this one stopped for good.
                std::lock_guard<std::mutex> lock(_sourceMutex);
                if (!_exitThread)
                    alSourcePlay(_alSource);
                alGetError();
            }
        }
        std::unique_lock<std::mutex> lock(_sleepMutex);
        if (_exitThread)
            break;
        // Shorter than a 0.1 s chunk, so a full queue is looked at several times before it runs
        // dry.
        _sleepCondition.wait_for(lock, std::chrono::milliseconds(75));
    }
}

bool AudioPlayer::setLoop(bool loop)
{
    if (_exitThread)
        return false;
    _loop = loop;
    return true;
}

bool AudioPlayer::setTime(float time)
{
    // Written as a negated comparison so that NaN is refused too.
    if (_exitThread || !_audioCache || !(time >= 0.0f) || time >= _audioCache->_duration)
        return false;
    // Stored before the flag is raised; the other order could make the thread seek to the old
    // position.
    _currTime = time;
    _timeDirty = true;
    return true;
}

} // namespace experimental
} // namespace cc
