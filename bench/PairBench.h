#pragma once
// Shared by the benchmarks: the one world a benchmark binary builds and
// checks once and, for those that weigh a Lua side against a C++ side, the
// interleaved timing of the two sides within an iteration and the counters
// that report both sides and their ratio.

#include "HeadlessContext.h"
#include "director/Director.h"
#include "renderer/Renderer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace corvid::bench {

// Wall time since start, in milliseconds.
inline double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The director over a current headless context of width x height points:
// the GL facts read, a 2-D projection (one point per pixel), and its
// renderer ready to draw, which is returned.
inline cc::Renderer* directorRenderer2D(float width, float height)
{
    HeadlessContext::readGLInfo();
    cc::Director* director = cc::Director::getInstance();
    director->setWinSize(cc::Size(width, height));
    director->setProjection(cc::Director::Projection::_2D);
    cc::Renderer* renderer = director->getRenderer();
    renderer->initGLView();
    return renderer;
}

// The binary's one World, made and set up on the first call; null, with
// `failure` on stderr, when its setUp() fails. A world that failed is kept
// rather than destroyed: the engine's singletons may still point into it.
template <class World>
World* sharedWorld(const char* failure)
{
    static World* w = [failure] {
        auto* created = new World();
        if (!created->setUp()) {
            std::fprintf(stderr, "%s\n", failure);
            return static_cast<World*>(nullptr);
        }
        return created;
    }();
    return w;
}

// One iteration of a pair: side(0), the Lua side, then side(1), the C++
// side, each one's wall time added to ms[side]. Interleaving the two keeps
// them under the same cache, clock and driver conditions.
template <class Side>
void timeSides(double ms[2], Side&& side)
{
    for (int i = 0; i < 2; ++i) {
        const auto start = std::chrono::steady_clock::now();
        side(i);
        ms[i] += msSince(start);
    }
}

// Reports "lua_<unit>" and "cpp_<unit>", the two sums over `per`, and
// `ratio`, Lua over C++.
inline void reportPair(benchmark::State& state, const double sums[2], double per, const std::string& unit,
                       const std::string& ratio)
{
    state.counters["lua_" + unit] = sums[0] / per;
    state.counters["cpp_" + unit] = sums[1] / per;
    state.counters[ratio] = sums[0] / sums[1];
}

// Two sides drawn through `renderer`, one frame of each per iteration,
// interleaved (after one warm-up frame of each: the driver compiles its
// shader variants on first use). `nextFrame()` runs before each pair.
// Reports "<a>_ms" and "<b>_ms" per frame, their ratio "<a>_over_<b>", and
// each side's draw calls per frame, "<a>_draws" and "<b>_draws".
template <class NextFrame, class Frame>
void runDrawnPair(benchmark::State& state, cc::Renderer* renderer, const std::string& a, const std::string& b,
                  NextFrame&& nextFrame, Frame&& frameOf)
{
    double ms[2] = {0, 0};
    int64_t calls[2] = {0, 0};
    nextFrame();
    frameOf(0);
    frameOf(1);
    for (auto _ : state) {
        nextFrame();
        timeSides(ms, [&](int side) {
            renderer->clearDrawStats();
            frameOf(side);
            calls[side] += renderer->getDrawnBatches();
        });
    }
    const double n = double(state.iterations());
    state.counters[a + "_ms"] = ms[0] / n;
    state.counters[b + "_ms"] = ms[1] / n;
    state.counters[a + "_over_" + b] = ms[0] / ms[1];
    state.counters[a + "_draws"] = double(calls[0]) / n;
    state.counters[b + "_draws"] = double(calls[1]) / n;
}

} // namespace corvid::bench
