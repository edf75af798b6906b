// Audio: decode throughput of Ogg Vorbis and MP3 through the engine's
// decoder beside libsndfile used directly on the same files (frames per
// second of 16-bit output), and the main-thread time of starting 32 sound
// effects in one frame through each audio interface (sounds decoded before).
//
// The inputs are made at start-up by sox: 10 s of a stereo 44100 Hz chord
// with noise, encoded as Ogg Vorbis and MP3. The OpenAL device is its silent
// backend.

#include <benchmark/benchmark.h>

#include "audio/AudioDecoder.h"
#include "audio/AudioEngine.h"
#include "audio/AudioEngineImpl.h"
#include "audio/OpenALDevice.h"
#include "audio/SimpleAudioEngine.h"
#include "director/Director.h"
#include "base/Scheduler.h"

#include <sndfile.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string s_dir;

const std::string& inputDir()
{
    if (s_dir.empty()) {
        char pattern[] = "/tmp/corvid-audio-bench-XXXXXX";
        s_dir = mkdtemp(pattern) ? pattern : "/tmp";
        std::string base = s_dir + "/chord.wav";
        std::string make = "sox -n -r 44100 -c 2 -b 16 '" + base
            + "' synth 10 sine 220 sine 330 synth 10 whitenoise amod 0.05 0.5 2>/dev/null"
              " && sox '" + base + "' -C 5 '" + s_dir + "/chord.ogg'"
              " && sox '" + base + "' -C 128 '" + s_dir + "/chord.mp3'"
              " && sox -n -r 22050 -c 1 -b 16 '" + s_dir + "/click.wav' synth 0.05 sine 880";
        if (std::system(make.c_str()) != 0)
            std::abort();
    }
    return s_dir;
}

void decodeEngine(benchmark::State& state, const char* name)
{
    std::string path = inputDir() + "/" + name;
    int64_t frames = 0;
    std::vector<int16_t> pcm;
    for (auto _ : state) {
        cc::AudioDecoder decoder;
        if (!decoder.open(path))
            std::abort();
        frames += decoder.readAll(pcm);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void decodeDirect(benchmark::State& state, const char* name)
{
    std::string path = inputDir() + "/" + name;
    int64_t frames = 0;
    std::vector<short> pcm;
    for (auto _ : state) {
        SF_INFO info = {};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file)
            std::abort();
        pcm.resize(size_t(info.frames) * size_t(info.channels));
        sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
        sf_count_t got = 0, n;
        while ((n = sf_readf_short(file, pcm.data() + got * info.channels, info.frames - got)) > 0)
            got += n;
        frames += got;
        sf_close(file);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_DecodeOggEngine(benchmark::State& state) { decodeEngine(state, "chord.ogg"); }
void BM_DecodeOggLibsndfile(benchmark::State& state) { decodeDirect(state, "chord.ogg"); }
void BM_DecodeMp3Engine(benchmark::State& state) { decodeEngine(state, "chord.mp3"); }
void BM_DecodeMp3Libsndfile(benchmark::State& state) { decodeDirect(state, "chord.mp3"); }

// 32 effects in one frame through the simple audio facade.
void BM_Start32EffectsSimpleAudio(benchmark::State& state)
{
    cc::OpenALDevice::useNullBackend();
    std::string click = inputDir() + "/click.wav";
    auto* audio = SimpleAudio::SimpleAudioEngine::getInstance();
    audio->preloadEffect(click.c_str());
    for (auto _ : state) {
        for (int i = 0; i < 32; ++i)
            benchmark::DoNotOptimize(audio->playEffect(click.c_str()));
        state.PauseTiming();
        audio->stopAllEffects();
        state.ResumeTiming();
    }
    SimpleAudio::SimpleAudioEngine::end();
}

// 32 effects in one frame through the audio engine (file decoded before).
void BM_Start32EffectsAudioEngine(benchmark::State& state)
{
    using cc::experimental::AudioEngine;
    cc::OpenALDevice::useNullBackend();
    std::string click = inputDir() + "/click.wav";
    int warm = AudioEngine::play2d(click);
    while (AudioEngine::getState(warm) != AudioEngine::AudioInstanceState::Playing) {
        cc::Director::getInstance()->getScheduler()->update(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    AudioEngine::stopAll();
    for (auto _ : state) {
        for (int i = 0; i < 32; ++i)
            benchmark::DoNotOptimize(AudioEngine::play2d(click));
        state.PauseTiming();
        AudioEngine::stopAll();
        state.ResumeTiming();
    }
    AudioEngine::end();
}

} // namespace

BENCHMARK(BM_DecodeOggEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOggLibsndfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMp3Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMp3Libsndfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Start32EffectsSimpleAudio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Start32EffectsAudioEngine)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
