#pragma once
// Decoding of sound files (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3 and the
// other formats libsndfile reads) to interleaved signed 16-bit PCM at the
// file's own rate and channel count. Files whose samples are floats are read
// as floats and converted, so they keep their level. The frame count a file
// announces is only an estimate for some formats (MP3): callers count the
// frames actually read. One decoder serves one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cc {

class AudioDecoder {
public:
    // The most decoded PCM one whole-file read keeps, in bytes.
    static constexpr int64_t MAX_PCM_BYTES = int64_t(256) << 20;

    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Opens a file by path, or bytes in memory (which must outlive the
    // decoder). False, with the reason in error(), when the data is not a
    // sound file libsndfile reads or has no channels or rate.
    bool open(const std::string& path);
    bool openMemory(const void* data, size_t size);
    void close();
    bool isOpen() const { return _file != nullptr; }

    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    // The frame count the file announces (0 when unknown).
    int64_t announcedFrames() const { return _frames; }
    // libsndfile's format word (major format, subtype and endianness).
    int format() const { return _format; }
    // True for wave files holding 8- or 16-bit little-endian integer PCM.
    bool isPlainWave() const;
    const std::string& error() const { return _error; }

    // Reads up to `frames` frames into `out` (frames x channels samples) and
    // returns how many were read: 0 at the end of the data or on an error.
    int64_t read(int16_t* out, int64_t frames);
    // Moves the read position to a frame; false when the file cannot seek.
    bool seek(int64_t frame);
    // Reads every remaining frame, up to maxBytes of PCM, into `out`
    // (replaced); returns the frames read.
    int64_t readAll(std::vector<int16_t>& out, int64_t maxBytes = MAX_PCM_BYTES);

private:
    bool finishOpen();

    struct Memory {
        const unsigned char* data = nullptr;
        int64_t size = 0;
        int64_t position = 0;
    };

    void* _file = nullptr; // SNDFILE*
    Memory _memory;
    int _channels = 0;
    int _sampleRate = 0;
    int64_t _frames = 0;
    int _format = 0;
    bool _readFloats = false;
    std::vector<float> _floats;
    std::string _error;
};

} // namespace cc
