#pragma once
// Helpers of the audio tests. Every test process plays through OpenAL's
// wave writer, configured (before the first OpenAL call) for an exact mix:
// one channel, 16 bits, 22050 Hz, point resampler, no dither and no
// limiter, so that what the engine plays can be read back sample by sample.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvid::audio_test {

// The rate of the written mix.
constexpr int MIX_RATE = 22050;

// The file the wave writer fills while the device is open (complete once
// every user released the device).
const std::string& mixFile();
// The mono 16-bit samples of the last mix.
std::vector<int16_t> readMix();

// sox's own decode of a file, as 32-bit samples interleaved.
std::vector<int32_t> soxDecode(const std::string& path, int* channels = nullptr);

// Calls step until done is true or `seconds` passed; true when done.
bool waitUntil(const std::function<bool()>& done, double seconds, const std::function<void()>& step = nullptr);
// One director frame of dt seconds (scheduler update).
void tick(float dt = 1.0f / 60.0f);

// Index of the first sample whose magnitude exceeds `threshold`, or -1.
long firstSound(const std::vector<int16_t>& samples, int threshold = 64);
long firstSound(const std::vector<int32_t>& samples, int threshold = 64 << 16);

} // namespace corvid::audio_test
