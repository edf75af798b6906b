// Matrix product and vector transform throughput: the per-node and
// per-vertex math of every frame.

#include "math/Mat4.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

cc::Mat4 sampleMatrix(float seed)
{
    cc::Mat4 m;
    cc::Mat4::createTranslation(seed, 2 * seed, -seed, &m);
    m.rotateZ(0.3f + seed);
    m.scale(cc::Vec3(1.5f, 0.75f, 1.0f));
    return m;
}

void BM_Mat4Multiply(benchmark::State& state)
{
    cc::Mat4 a = sampleMatrix(1), b = sampleMatrix(2), dst;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        cc::Mat4::multiply(a, b, &dst);
        benchmark::DoNotOptimize(dst);
    }
}
BENCHMARK(BM_Mat4Multiply);

// A chain of products, as a scene-graph walk composes parent × child.
void BM_Mat4MultiplyChain(benchmark::State& state)
{
    const cc::Mat4 child = sampleMatrix(0.01f);
    cc::Mat4 world = sampleMatrix(1);
    for (auto _ : state) {
        world.multiply(child);
        benchmark::DoNotOptimize(world);
    }
}
BENCHMARK(BM_Mat4MultiplyChain);

void BM_Vec3TransformPoint(benchmark::State& state)
{
    const cc::Mat4 m = sampleMatrix(1);
    cc::Vec3 v(1, 2, 3), out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        m.transformVector(v.x, v.y, v.z, 1.0f, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Vec3TransformPoint);

// A vertex batch: every position of a batch transformed by one model-view.
void BM_Vec3TransformBatch(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    const cc::Mat4 m = sampleMatrix(1);
    std::vector<cc::Vec3> in(count), out(count);
    for (size_t i = 0; i < count; ++i)
        in[i] = cc::Vec3(float(i % 480), float(i % 320), 0.0f);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i)
            m.transformVector(in[i].x, in[i].y, in[i].z, 1.0f, &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_Vec3TransformBatch)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
