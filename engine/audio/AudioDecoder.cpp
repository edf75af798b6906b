/*
 * Opens a sound through libsndfile, from a path or from a block of memory, and hands its frames
 * out as interleaved 16-bit samples. Both ways of opening copy the stream's properties into the
 * members and end in finishOpen, which rejects unusable streams and picks the integer or the float
 * path that read then follows. readAll is a loop over read on the one position libsndfile keeps,
 * so after an earlier read it returns only what is left.
 */
#include "audio/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cc {

AudioDecoder::AudioDecoder() = default;

AudioDecoder::~AudioDecoder()
{
    close();
}

bool AudioDecoder::open(const std::string& path)
{
    close();
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        _error = sf_strerror(nullptr);
        return false;
    }
    _file = file;
    _channels = info.channels;
    _sampleRate = info.samplerate;
    _frames = info.frames;
    _format = info.format;
    return finishOpen();
}

bool AudioDecoder::openMemory(const void* data, size_t size)
{
    // close() also resets _memory, so it has to run before the new block is stored there.
    close();
    _memory.data = static_cast<const unsigned char*>(data);
    _memory.size = static_cast<int64_t>(size);
    _memory.position = 0;

    // libsndfile receives &_memory as the user pointer of these callbacks, so the position lives
    // in this decoder and the table itself can be shared by all decoders. A seek outside 0..size
    // returns -1 and leaves the position alone; a read past the end is cut to the bytes left, and
    // a write stores nothing.
    static SF_VIRTUAL_IO io = {
        [](void* user) -> sf_count_t { return static_cast<Memory*>(user)->size; },
        [](sf_count_t offset, int whence, void* user) -> sf_count_t {
            Memory* m = static_cast<Memory*>(user);
            sf_count_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->size : 0;
            sf_count_t to = base + offset;
            if (to < 0 || to > m->size)
                return -1;
            m->position = to;
            return to;
        },
        [](void* ptr, sf_count_t count, void* user) -> sf_count_t {
            Memory* m = static_cast<Memory*>(user);
            sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(count, m->size - m->position));
            if (n > 0)
                std::memcpy(ptr, m->data + m->position, size_t(n));
            m->position += n;
            return n;
        },
        [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
        [](void* user) -> sf_count_t { return static_cast<Memory*>(user)->position; },
    };
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &_memory);
    if (!file) {
        _error = sf_strerror(nullptr);
        return false;
    }
    _file = file;
    _channels = info.channels;
    _sampleRate = info.samplerate;
    _frames = info.frames;
    _format = info.format;
    return finishOpen();
}

bool AudioDecoder::finishOpen()
{
    // readAll divides by the channel count, so a stream without channels must not stay open.
    // close() leaves _error alone, which lets the reason survive it.
    if (_channels <= 0 || _sampleRate <= 0) {
        _error = "no channels or no sample rate";
        close();
        return false;
    }
    // libsndfile gives SF_COUNT_MAX for a length it cannot tell (an Ogg
    // stream cut short): unknown, like a negative count.
    if (_frames < 0 || _frames == SF_COUNT_MAX)
        _frames = 0;
    int subtype = _format & SF_FORMAT_SUBMASK;
    // Integer PCM converts to 16 bits inside libsndfile; everything decoded
    // to floats (float and double data, Vorbis, Opus, MP3) is read as floats
    // and converted here.
    _readFloats = !(subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_16
        || subtype == SF_FORMAT_PCM_24 || subtype == SF_FORMAT_PCM_32);
    return true;
}

void AudioDecoder::close()
{
    // The file is closed before _memory is reset, because an in-memory stream still points at it.
    if (_file)
        sf_close(static_cast<SNDFILE*>(_file));
    _file = nullptr;
    _channels = 0;
    _sampleRate = 0;
    _frames = 0;
    _format = 0;
    _memory = Memory();
}

bool AudioDecoder::isPlainWave() const
{
    int major = _format & SF_FORMAT_TYPEMASK;
    int subtype = _format & SF_FORMAT_SUBMASK;
    int endian = _format & SF_FORMAT_ENDMASK;
    return major == SF_FORMAT_WAV && (subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_16)
        && endian != SF_ENDIAN_BIG;
}

int64_t AudioDecoder::read(int16_t* out, int64_t frames)
{
    if (!_file || frames <= 0)
        return 0;
    SNDFILE* file = static_cast<SNDFILE*>(_file);
    if (!_readFloats) {
        sf_count_t got = sf_readf_short(file, out, frames);
        return got > 0 ? got : 0;
    }
    // Floats pass through a scratch buffer of at most 4096 frames, so a long read does not need a
    // second buffer of its full length.
    int64_t done = 0;
    const int64_t step = 4096;
    while (done < frames) {
        int64_t want = std::min(step, frames - done);
        _floats.resize(size_t(want * _channels));
        sf_count_t got = sf_readf_float(file, _floats.data(), want);
        if (got <= 0)
            break;
        int16_t* dst = out + done * _channels;
        size_t samples = size_t(got) * size_t(_channels);
        for (size_t i = 0; i < samples; ++i) {
            float v = _floats[i] * 32768.0f;
            // Full scale is clamped because 16 bits reach only 32767 on the positive side: 1.0
            // becomes 32768 and is cut to 32767, -1.0 gives exactly -32768, and 0.5 gives 16384.
            // NaN becomes silence, since it would pass both comparisons and reach lrint.
            long s = std::isnan(v) ? 0 : v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : std::lrint(v);
            dst[i] = static_cast<int16_t>(s);
        }
        done += got;
        if (got < want)
            break;
    }
    return done;
}

bool AudioDecoder::seek(int64_t frame)
{
    if (!_file)
        return false;
    return sf_seek(static_cast<SNDFILE*>(_file), frame, SEEK_SET) >= 0;
}

int64_t AudioDecoder::readAll(std::vector<int16_t>& out, int64_t maxBytes)
{
    out.clear();
    if (!_file)
        return 0;
    const int64_t frameBytes = int64_t(_channels) * 2;
    // For stereo a frame is 4 bytes, so the default 256 MiB allows 67108864 frames.
    const int64_t maxFrames = maxBytes / frameBytes;
    // Start from the announced length (bounded) and grow as frames come.
    const int64_t firstFrames = std::max<int64_t>(1, (int64_t(4) << 20) / frameBytes);
    // An unknown length (0) starts at 4096 frames, and a huge announced one at no more than 4 MiB
    // of PCM, so a wrong header cannot force a big allocation.
    int64_t capacity = std::min({std::max<int64_t>(_frames, 4096), maxFrames, firstFrames});
    out.resize(size_t(capacity * _channels));
    int64_t total = 0;
    while (total < maxFrames) {
        // A full buffer doubles even when the data may be over, because only a read that returns 0
        // proves the end. A stereo file announcing 44100 frames grows to 88200, reads 0 and is
        // trimmed back below.
        if (total == capacity) {
            capacity = std::min(capacity * 2, maxFrames);
            out.resize(size_t(capacity * _channels));
        }
        int64_t got = read(out.data() + total * _channels, capacity - total);
        if (got <= 0)
            break;
        total += got;
    }
    out.resize(size_t(total * _channels));
    return total;
}

} // namespace cc
