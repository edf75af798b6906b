// Sound file decoding on arbitrary bytes (through libsndfile's virtual I/O
// over memory): opening never overruns, what decodes comes in whole frames
// within the size cap, and seeking then reading again stays in bounds.

#include "audio/AudioDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// The leak check stays on, less one frame. Debian 12's libsndfile (1.2.0)
// loses the vorbis_info it set up when an Ogg file fails to open after its
// first header page (corpus header58.ogg, the first 58 bytes of an Ogg file:
// 5 784 bytes from libvorbis's vorbis_info_init). sf_open_virtual then
// returns no handle, so the engine has nothing to close. The library frames
// above it have no frame pointers, so vorbis_info_init is the only frame the
// report shows, and the suppression names exactly it.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cc::AudioDecoder decoder;
    if (!decoder.openMemory(data, size))
        return 0;
    if (decoder.channels() <= 0 || decoder.sampleRate() <= 0)
        std::abort();
    // A small cap keeps each run quick; the cap itself is what is checked.
    const int64_t cap = int64_t(4) << 20;
    std::vector<int16_t> pcm;
    int64_t frames = decoder.readAll(pcm, cap);
    if (frames < 0 || pcm.size() != size_t(frames) * size_t(decoder.channels())
        || int64_t(pcm.size()) * 2 > cap)
        std::abort();
    if (decoder.seek(0)) {
        std::vector<int16_t> chunk(size_t(decoder.channels()) * 64);
        int64_t got = decoder.read(chunk.data(), 64);
        if (got < 0 || got > 64)
            std::abort();
    }
    return 0;
}
