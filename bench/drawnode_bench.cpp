// Drawing nodes on a headless Mesa context (256 x 256).
//
//   BM_DrawNodeRebuild     a draw node with 10 000 thick segments and 1 000
//                          circle outlines (32 sides) rebuilt every frame:
//                          clear, the shapes, visit, render, glFinish
//   BM_DrawNodeShapesOnly  the same rebuild without the GL work: clear and
//                          the shapes, the engine's own share
//   BM_DrawNodeStatic      the same shapes built once, drawn every frame
//   BM_RenderTexture/0     1 000 sprites drawn directly every frame
//   BM_RenderTexture/1     the same sprites captured into a render texture
//                          every frame (cleared first) and shown by it
//
// The draw_calls counter is per frame.

#include "HeadlessContext.h"
#include "PairBench.h"
#include "2d/drawnodes/DrawNode.h"
#include "2d/Node.h"
#include "2d/drawnodes/RenderTexture.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

// Compares rebuilding a draw node's geometry each frame with drawing it unchanged, and drawing
// sprites directly with capturing them into a texture first. One World, created on first use,
// holds the context, the nodes and the random coordinates, so the benchmarks work on the same
// shapes. The draw node is shared and keeps what was last put in it, so each benchmark that uses
// it fills it itself. Those that draw go through run, which warms up, resets the statistics and
// reports the batches per frame.
constexpr int kSize = 256;
constexpr int kSegments = 10000;
constexpr int kCircles = 1000;
constexpr int kSprites = 1000;


// The context comes first among the members because the others may need GL. Coordinates are
// stored, not drawn anew per frame, so random number generation stays out of the timings.
struct World {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::AutoreleasePool pool{"drawnode bench"};
    cc::Renderer* renderer = nullptr;
    cc::DrawNode* node = nullptr;
    cc::Node* sprites = nullptr;
    cc::RenderTexture* target = nullptr;
    std::vector<cc::Vec2> from, to, centres;

    // Returns false as soon as a checked step fails, and world then hands the benchmarks a null
    // pointer.
    bool setUp()
    {
        if (!context.ok())
            return false;
        renderer = corvid::bench::directorRenderer2D(kSize, kSize);

        std::mt19937 random(1);
        std::uniform_real_distribution<float> position(4.0f, kSize - 4.0f);
        for (int i = 0; i < kSegments; ++i) {
            from.push_back(cc::Vec2(position(random), position(random)));
            // The offset is 4..252 divided by 16, so 0.25 to 15.75 on each axis: segments run up
            // and to the right, and those starting near an edge may end outside the 256-pixel
            // target.
            to.push_back(from.back() + cc::Vec2(position(random) / 16.0f, position(random) / 16.0f));
        }
        for (int i = 0; i < kCircles; ++i)
            centres.push_back(cc::Vec2(position(random), position(random)));

        node = cc::DrawNode::create();
        if (!node)
            return false;
        // The node came autoreleased from create; this reference keeps it alive past the
        // pool.clear below, as it does for sprites and target.
        node->retain();

        std::vector<uint8_t> texels;
        // 64 texels make the 8 x 8 picture. i * 4 reaches at most 252, so neither ramp wraps.
        for (int i = 0; i < 64; ++i)
            texels.insert(texels.end(), {uint8_t(i * 4), 128, uint8_t(255 - i * 4), 255});
        auto* texture = new cc::Texture2D();
        if (!texture->initWithData(texels.data(), ssize_t(texels.size()), cc::Texture2D::PixelFormat::RGBA8888, 8, 8,
                                   cc::Size(8, 8)))
            return false;
        sprites = cc::Node::create();
        sprites->retain();
        for (int i = 0; i < kSprites; ++i) {
            cc::Sprite* s = cc::Sprite::createWithTexture(texture);
            s->setPosition(position(random), position(random));
            sprites->addChild(s);
        }
        // Gives up the reference from new; the sprites keep the texture alive from here on.
        texture->release();
        target = cc::RenderTexture::create(kSize, kSize);
        if (!target)
            return false;
        target->retain();
        // The centre of the view, so the captured picture covers the same 256 x 256 pixels as the
        // sprites drawn directly.
        target->setPosition(kSize / 2, kSize / 2);
        pool.clear();
        return true;
    }

    void shapes()
    {
        // Without this the shapes would be added to those of the previous frame and the node would
        // grow with every iteration.
        node->clear();
        const cc::Color4F colour(0.2f, 0.8f, 0.4f, 1.0f);
        for (int i = 0; i < kSegments; ++i)
            node->drawSegment(from[size_t(i)], to[size_t(i)], 1.5f, colour);
        for (int i = 0; i < kCircles; ++i)
            node->drawCircle(centres[size_t(i)], 6.0f, 0.0f, 32, false, colour);
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>("drawnode bench: no GL context");
}

// Runs frame once untimed, then once per iteration. The statistics are cleared between the two, so
// dividing the batch count by the iterations gives a true per-frame figure: 200 batches over 100
// iterations report 2.
template <class Frame>
void run(benchmark::State& state, World* w, Frame frame)
{
    frame(); // the driver compiles its shader variants on first use
    w->renderer->clearDrawStats();
    for (auto _ : state)
        frame();
    state.counters["draw_calls"] =
        benchmark::Counter(double(w->renderer->getDrawnBatches()) / double(state.iterations()));
}

void BM_DrawNodeRebuild(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    run(state, w, [w] {
        glClear(GL_COLOR_BUFFER_BIT);
        // Refills the node before the visit, so this frame draws the new geometry.
        w->shapes();
        w->node->visit(w->renderer, cc::Mat4::IDENTITY, 0);
        w->renderer->render();
        glFinish();
    });
}
BENCHMARK(BM_DrawNodeRebuild)->Unit(benchmark::kMillisecond);

void BM_DrawNodeShapesOnly(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        w->shapes();
        // Uses a result of the rebuild, so that the compiler cannot treat the work as unneeded.
        benchmark::DoNotOptimize(w->node->getTriangleCount());
    }
    // Read after the loop, so it describes the last rebuild; as shapes clears first, it does not
    // depend on the number of iterations.
    state.counters["vertices"] = double(w->node->getTriangleCount() + w->node->getLineCount());
}
BENCHMARK(BM_DrawNodeShapesOnly)->Unit(benchmark::kMillisecond);

void BM_DrawNodeStatic(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    // Filled once outside the timing. This benchmark may be run alone through a filter, so it
    // cannot count on another one having filled the shared node.
    w->shapes();
    run(state, w, [w] {
        glClear(GL_COLOR_BUFFER_BIT);
        w->node->visit(w->renderer, cc::Mat4::IDENTITY, 0);
        w->renderer->render();
        glFinish();
    });
}
BENCHMARK(BM_DrawNodeStatic)->Unit(benchmark::kMillisecond);

void BM_RenderTexture(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool capture = state.range(0) != 0;
    run(state, w, [w, capture] {
        glClear(GL_COLOR_BUFFER_BIT);
        if (capture) {
            // What is visited between here and end goes into the texture, which starts transparent
            // so that last frame's sprites do not remain. The target is visited after end, since
            // it is to appear in the framebuffer and not in itself.
            w->target->beginWithClear(0, 0, 0, 0);
            w->sprites->visit(w->renderer, cc::Mat4::IDENTITY, 0);
            w->target->end();
            w->target->visit(w->renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
        } else {
            w->sprites->visit(w->renderer, cc::Mat4::IDENTITY, 0);
        }
        // Both variants queue their work during the visits and carry it out here, so the time
        // includes the capture and the drawing of its result.
        w->renderer->render();
        glFinish();
    });
    state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_RenderTexture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
