// 10 000 live particles of one quad particle system (one 8 x 8 texture,
// gravity mode with radial and tangential acceleration, spin, colour and
// size change, world-space positions) on a headless Mesa context.
//
//   BM_ParticlesFrame       a whole frame: update (motion, quad writes, the
//                           vertex-buffer upload), visit, the renderer's
//                           batching and draw call, glFinish
//   BM_ParticlesEngineCpu   the engine's own work of that frame with the draw
//                           call skipped: update with upload, visit, the
//                           renderer's copy and transform of the quads
//   BM_ParticlesUpdate      the update alone (motion and quad writes; the
//                           node is hidden, so no upload)
//   BM_ParticlesRawLoop     a hand-written loop applying the same update
//                           rules to the same particles and writing the same
//                           quads
// The counter ns_per_particle is the cost per particle per frame.

#include "HeadlessContext.h"
#include "PairBench.h"
#include "2d/particles/ParticleSystemQuad.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kParticles = 10000;
constexpr int kSize = 256;
constexpr float kStep = 1.0f / 60.0f;

struct ParticleWorld {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::AutoreleasePool pool{"particle bench"};
    cc::Renderer* renderer = nullptr;
    cc::ParticleSystemQuad* system = nullptr;

    bool setUp()
    {
        if (!context.ok())
            return false;
        renderer = corvid::bench::directorRenderer2D(kSize, kSize);

        std::vector<uint8_t> texels;
        for (int i = 0; i < 64; ++i)
            texels.insert(texels.end(), {255, 255, 255, uint8_t(i * 4)});
        auto* texture = new cc::Texture2D();
        if (!texture->initWithData(texels.data(), ssize_t(texels.size()), cc::Texture2D::PixelFormat::RGBA8888, 8, 8,
                                   cc::Size(8, 8)))
            return false;

        system = cc::ParticleSystemQuad::createWithTotalParticles(kParticles);
        if (!system)
            return false;
        system->retain();
        system->setTexture(texture);
        texture->release();
        system->setPosition(kSize / 2.0f, kSize / 2.0f);
        system->setDuration(cc::ParticleSystem::DURATION_INFINITY);
        system->setLife(1000.0f);
        system->setAngle(90.0f);
        system->setAngleVar(180.0f);
        system->setSpeed(40.0f);
        system->setSpeedVar(20.0f);
        system->setGravity(cc::Vec2(0.0f, -2.0f));
        system->setRadialAccel(-4.0f);
        system->setRadialAccelVar(2.0f);
        system->setTangentialAccel(6.0f);
        system->setTangentialAccelVar(3.0f);
        system->setPosVar(cc::Vec2(20.0f, 20.0f));
        system->setStartSize(6.0f);
        system->setStartSizeVar(2.0f);
        system->setEndSize(2.0f);
        system->setStartSpin(0.0f);
        system->setStartSpinVar(90.0f);
        system->setEndSpin(360.0f);
        system->setStartColor(cc::Color4F(1.0f, 0.6f, 0.2f, 1.0f));
        system->setStartColorVar(cc::Color4F(0.2f, 0.2f, 0.2f, 0.0f));
        system->setEndColor(cc::Color4F(0.2f, 0.2f, 1.0f, 0.5f));
        // Emit all of them at once, then keep them alive.
        std::srand(1);
        system->setEmissionRate(1.0e7f);
        system->update(0.01f);
        system->setEmissionRate(10.0f);
        pool.clear();
        return system->getParticleCount() == kParticles;
    }
};

ParticleWorld* particleWorld()
{
    return corvid::bench::sharedWorld<ParticleWorld>("particle bench: no GL context");
}

void particleCounters(benchmark::State& state)
{
    state.counters["ns_per_particle"] = benchmark::Counter(
        double(kParticles), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParticlesFrame(benchmark::State& state)
{
    ParticleWorld* w = particleWorld();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        w->system->update(kStep);
        w->system->visit(w->renderer, cc::Mat4::IDENTITY, 0);
        w->renderer->render();
        glFinish();
    };
    frame();
    w->renderer->clearDrawStats();
    for (auto _ : state)
        frame();
    state.counters["draw_calls"] =
        benchmark::Counter(double(w->renderer->getDrawnBatches()) / double(state.iterations()));
    particleCounters(state);
}
BENCHMARK(BM_ParticlesFrame)->Unit(benchmark::kMillisecond);

void BM_ParticlesEngineCpu(benchmark::State& state)
{
    ParticleWorld* w = particleWorld();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    w->renderer->setIssueBatchedDraws(false);
    for (auto _ : state) {
        w->system->update(kStep);
        w->system->visit(w->renderer, cc::Mat4::IDENTITY, 0);
        w->renderer->render();
    }
    w->renderer->setIssueBatchedDraws(true);
    particleCounters(state);
}
BENCHMARK(BM_ParticlesEngineCpu)->Unit(benchmark::kMillisecond);

void BM_ParticlesUpdate(benchmark::State& state)
{
    ParticleWorld* w = particleWorld();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    w->system->setVisible(false);
    for (auto _ : state)
        w->system->update(kStep);
    w->system->setVisible(true);
    particleCounters(state);
}
BENCHMARK(BM_ParticlesUpdate)->Unit(benchmark::kMillisecond);

// The same rules by hand over a copy of the engine's particles: gravity mode
// motion, colour, size and spin, the world-space draw position (the emitter
// does not move, so its reference point is transformed once), and the
// rotated, coloured quad.
void BM_ParticlesRawLoop(benchmark::State& state)
{
    ParticleWorld* w = particleWorld();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    cc::ParticleSystemQuad* sys = w->system;
    const int count = sys->getParticleCount();
    std::vector<cc::Particle> particles(sys->getParticles(), sys->getParticles() + count);
    std::vector<cc::V3F_C4B_T2F_Quad> quads(sys->getQuads(), sys->getQuads() + count);
    const cc::Vec2 gravity = sys->getGravity();
    const cc::Mat4 worldToNode = sys->getWorldToNodeTransform();
    const cc::Vec2 current = sys->convertToWorldSpace(cc::Vec2::ZERO);
    const float* m = worldToNode.m;
    const float cx = m[0] * current.x + m[4] * current.y + m[12];
    const float cy = m[1] * current.x + m[5] * current.y + m[13];
    auto byte = [](float v) {
        const float s = v * 255.0f;
        return uint8_t(s <= 0.0f ? 0.0f : (s >= 255.0f ? 255.0f : s));
    };
    const float dt = kStep;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            cc::Particle& p = particles[size_t(i)];
            p.remainingLife -= dt;
            float nx = 0.0f, ny = 0.0f;
            if (p.position.x != 0.0f || p.position.y != 0.0f) {
                const float inv = 1.0f / std::sqrt(p.position.x * p.position.x + p.position.y * p.position.y);
                nx = p.position.x * inv;
                ny = p.position.y * inv;
            }
            const float ax = nx * p.radialAccel - ny * p.tangentialAccel + gravity.x;
            const float ay = ny * p.radialAccel + nx * p.tangentialAccel + gravity.y;
            p.direction.x += ax * dt;
            p.direction.y += ay * dt;
            p.position.x += p.direction.x * dt;
            p.position.y += p.direction.y * dt;
            p.color.r += p.colorDelta.r * dt;
            p.color.g += p.colorDelta.g * dt;
            p.color.b += p.colorDelta.b * dt;
            p.color.a += p.colorDelta.a * dt;
            p.size = std::fmax(0.0f, p.size + p.sizeDelta * dt);
            p.rotation += p.rotationDelta * dt;

            const float sx = m[0] * p.startPosition.x + m[4] * p.startPosition.y + m[12];
            const float sy = m[1] * p.startPosition.x + m[5] * p.startPosition.y + m[13];
            const float x = p.position.x - (cx - sx);
            const float y = p.position.y - (cy - sy);

            cc::V3F_C4B_T2F_Quad& q = quads[size_t(i)];
            const cc::Color4B c(byte(p.color.r), byte(p.color.g), byte(p.color.b), byte(p.color.a));
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
            const float h = p.size * 0.5f;
            const float a = -p.rotation * 0.017453292f;
            const float cr = std::cos(a), sr = std::sin(a);
            q.bl.vertices.x = -h * cr + h * sr + x;
            q.bl.vertices.y = -h * sr - h * cr + y;
            q.br.vertices.x = h * cr + h * sr + x;
            q.br.vertices.y = h * sr - h * cr + y;
            q.tr.vertices.x = h * cr - h * sr + x;
            q.tr.vertices.y = h * sr + h * cr + y;
            q.tl.vertices.x = -h * cr - h * sr + x;
            q.tl.vertices.y = -h * sr + h * cr + y;
        }
        benchmark::DoNotOptimize(quads.data());
        benchmark::ClobberMemory();
    }
    particleCounters(state);
}
BENCHMARK(BM_ParticlesRawLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
