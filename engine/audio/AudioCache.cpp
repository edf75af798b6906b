/*
 * Decodes one sound file into 16-bit samples for OpenAL. readDataTask either fills the queue
 * buffers with the start of a streamed sound or loads the whole sound into one OpenAL buffer.
 * Waiting callbacks then run on success and failure alike, with _ready telling the two apart. The
 * read mutex covers decoding and the callback mutex covers the list and _finished; the destructor
 * passes through both before it frees the buffer.
 */
#include "audio/AudioCache.h"

#include "audio/AudioDecoder.h"
#include "audio/SoundLoadReport.h"

#include <algorithm>
#include <cstdio>

namespace cc {
namespace experimental {

namespace {

// Atomic, so caches constructed on different threads still get distinct serials.
std::atomic<unsigned int> s_nextSerial{1};
std::atomic<int64_t> s_wholeFileLimit{AudioCache::WHOLE_FILE_LIMIT};

const char* const READ_TASK = "void cc::experimental::AudioCache::readDataTask()";

} // namespace

// Zero or a negative value restores the built-in limit.
void AudioCache::setWholeFileLimit(int64_t bytes)
{
    s_wholeFileLimit = bytes > 0 ? bytes : WHOLE_FILE_LIMIT;
}

int64_t AudioCache::wholeFileLimit()
{
    return s_wholeFileLimit.load();
}

AudioCache::AudioCache()
    : _serial(s_nextSerial++)
{
}

AudioCache::~AudioCache()
{
    // Raised before waiting on the locks, so that the whole-file loop stops after its current step
    // instead of decoding to the end.
    _exitReadDataTask = true;
    // A running read task finishes first, and so do callbacks it runs.
    { std::lock_guard<std::mutex> readLock(_readDataTaskMutex); }
    { std::lock_guard<std::mutex> callbackLock(_callbackMutex); }
    if (_alBufferId) {
        alDeleteBuffers(1, &_alBufferId);
        alGetError();
    }
}

void AudioCache::readDataTask()
{
    {
        std::lock_guard<std::mutex> readLock(_readDataTaskMutex);
        AudioDecoder decoder;
        // Runs once; a break from any step leads to the flush and then, with the read lock
        // released, to the callbacks.
        do {
            if (!decoder.open(_fileFullPath)) {
                printf("%s: ExtAudioFileOpenURL FAILED, Error = %s\n", READ_TASK, decoder.error().c_str());
                reportSoundFailure(_fileFullPath, soundFileProblem(_fileFullPath, decoder.error()));
                break;
            }
            // The formats chosen below are mono and stereo only.
            if (decoder.channels() > 2) {
                printf("%s: Unsupported Format, channel count is greater than stereo\n", READ_TASK);
                reportSoundFailure(_fileFullPath, "more than two channels");
                break;
            }
            _channels = decoder.channels();
            _sampleRate = decoder.sampleRate();
            // Two bytes per sample: 2 for a mono frame, 4 for a stereo one.
            _bytesPerFrame = 2 * _channels;
            _format = _channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
            int64_t frames = decoder.announcedFrames();
            bool decoded = false;
            if (frames <= 0) {
                // The file does not tell its length: decode it (up to the
                // cap) to count the frames there are.
                frames = decoder.readAll(_pcmData);
                if (frames <= 0) {
                    printf("%s: ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = 0\n",
                        READ_TASK);
                    break;
                }
                decoded = true;
            }
            // 64-bit sizes, capped: a file may announce anything.
            _dataSize = frames > AudioDecoder::MAX_PCM_BYTES / _bytesPerFrame ? AudioDecoder::MAX_PCM_BYTES
                                                                               : frames * _bytesPerFrame;
            // Divided in double because a float holds whole numbers exactly only up to 16,777,216.
            // At 44100 Hz, 88200 frames give 2 seconds.
            _duration = float(double(frames) / _sampleRate);

            if (streams(_dataSize)) {
                // The chunks are read again from the start.
                _pcmData = std::vector<int16_t>();
                // Counting the frames has moved the decoder forward, so it must be rewound before
                // the queue is filled.
                if (decoded && !decoder.seek(0)) {
                    printf("%s: the file cannot be read again from its start\n", READ_TASK);
                    break;
                }
                _queBufferFrames = uint32_t(_sampleRate * QUEUEBUFFER_TIME_STEP);
                if (_queBufferFrames == 0)
                    _queBufferFrames = 1;
                _queBufferBytes = _queBufferFrames * uint32_t(_bytesPerFrame);
                for (int i = 0; i < QUEUEBUFFER_NUM; ++i) {
                    _queBuffers[i].assign(size_t(_queBufferFrames) * size_t(_channels), 0);
                    int64_t got = decoder.read(_queBuffers[i].data(), _queBufferFrames);
                    // Records what was really read: 100 stereo frames count as 400 bytes, and the
                    // rest of the buffer stays zero.
                    _queBufferSize[i] = int(got * _bytesPerFrame);
                }
                _ready = true;
                break;
            }

            // Whole file: a zeroed block that keeps only the frames read.
            int64_t framesRead = decoded ? frames : 0;
            const int64_t maxFrames = _dataSize / _bytesPerFrame;
            if (!decoded)
                _pcmData.assign(size_t(_dataSize / 2), 0);
            // Reads one queue length at a time so the exit flag is checked in between. The minimum
            // of 1 keeps a read from asking for zero frames, which would end the loop early.
            const int64_t step = std::max<int64_t>(1, int64_t(_sampleRate * QUEUEBUFFER_TIME_STEP) * QUEUEBUFFER_NUM);
            while (framesRead < maxFrames && !decoded && !_exitReadDataTask) {
                int64_t got = decoder.read(_pcmData.data() + framesRead * _channels, std::min(step, maxFrames - framesRead));
                if (got <= 0)
                    break;
                framesRead += got;
                _bytesOfRead = framesRead * _bytesPerFrame;
            }
            if (_exitReadDataTask)
                break;
            if (framesRead == 0) {
                printf("%s: no sound data could be decoded\n", READ_TASK);
                break;
            }
            // The announced length may exceed what was decoded, so block, size and duration shrink
            // to the real count. With 1000 stereo frames announced and 900 read, _dataSize becomes
            // 3600.
            _pcmData.resize(size_t(framesRead * _channels));
            _dataSize = framesRead * _bytesPerFrame;
            _duration = float(double(framesRead) / _sampleRate);
            // Clears an older error, so that the check below speaks only for alGenBuffers.
            alGetError();
            alGenBuffers(1, &_alBufferId);
            ALenum error = alGetError();
            if (error != AL_NO_ERROR) {
                printf("%s: attaching audio to buffer fail: %x\n", READ_TASK, error);
                // Keeps the destructor from deleting a buffer that was not created.
                _alBufferId = 0;
                break;
            }
            // OpenAL keeps its own copy of the samples: without a way to play
            // from our block in place, the upload waits for the whole file, so
            // the cache is ready then rather than after its first part.
            alBufferData(_alBufferId, _format, _pcmData.data(), ALsizei(_dataSize), _sampleRate);
            error = alGetError();
            if (error != AL_NO_ERROR) {
                printf("%s: attaching audio to buffer fail: %x\n", READ_TASK, error);
                break;
            }
            _bytesOfRead = _dataSize;
            // Set last, once the buffer, size and duration are filled in.
            _ready = true;
        } while (false);
        fflush(stdout);
    }
    invokingCallbacks();
}

// The lock joins the test and the push, so a callback added just as the task ends is not lost.
// Callbacks run with the lock held and must not call addCallback on the same cache.
void AudioCache::addCallback(const std::function<void()>& callback)
{
    std::lock_guard<std::mutex> lock(_callbackMutex);
    if (_finished)
        callback();
    else
        _callbacks.push_back(callback);
}

void AudioCache::invokingCallbacks()
{
    std::lock_guard<std::mutex> lock(_callbackMutex);
    _finished = true;
    for (auto& callback : _callbacks)
        callback();
    _callbacks.clear();
}

} // namespace experimental
} // namespace cc
