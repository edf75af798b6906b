// Filtered sprites on a headless Mesa context.
//
//   BM_FilterSprites/0   10 000 plain sprites of one texture, one frame
//                        (visit, render, glFinish)
//   BM_FilterSprites/1   the same 10 000 as single-filter sprites sharing
//                        one saturation filter
//   BM_FilterEngine/0,1  the engine's own work of those frames, GL draws
//                        left out (visit, sorting, batching, vertex fill)
//   BM_ChainPass         one pass of a chain over a 512 x 512 picture after
//                        the first: the previous pass read back and uploaded
//                        again, the next filter drawn into the target
// The counter draw_calls is per frame.

#include "HeadlessContext.h"

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "drawing/Filter.h"
#include "drawing/FilteredSprite.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

// Times plain and filtered sprites over one scene that is built on first use and then shared by
// the benchmarks. A frame is a visit, which queues the node tree's draws, followed by the
// renderer's render, which carries them out; glFinish is added where the GL work is to be counted.
// Because renderer, nodes and textures outlive each benchmark, one that changes a renderer setting
// has to put it back before returning. The chain benchmark builds its own sprite and uses the
// large texture.
constexpr int kSprites = 10000;
constexpr int kSize = 512;

// The context is the first member, so it is constructed before anything that may need GL. The two
// node trees hold sprites at identical positions and differ in the sprite class and its filter.
struct FilterWorld {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::AutoreleasePool pool{"filter bench"};
    cc::Renderer* renderer = nullptr;
    cc::Node* plain = nullptr;
    cc::Node* filtered = nullptr;
    cc::Texture2D* small = nullptr;
    cc::Texture2D* large = nullptr;

    // The caller owns the one reference of the returned texture; a failed upload releases it and
    // gives null.
    static cc::Texture2D* makeTexture(int w, int h)
    {
        std::vector<uint8_t> texels;
        // Casts wrap the channels to eight bits, so a large texture repeats its red ramp every 256
        // texels. Alpha stays opaque.
        for (int i = 0; i < w * h; ++i)
            texels.insert(texels.end(), {uint8_t(i * 7), uint8_t(i / 3), uint8_t(255 - i), 255});
        auto* texture = new cc::Texture2D();
        if (!texture->initWithData(texels.data(), ssize_t(texels.size()), cc::Texture2D::PixelFormat::RGBA8888, w, h,
                                   cc::Size(float(w), float(h)))) {
            texture->release();
            return nullptr;
        }
        return texture;
    }

    bool setUp()
    {
        if (!context.ok())
            return false;
        corvid::bench::HeadlessContext::readGLInfo();
        cc::Director* director = cc::Director::getInstance();
        director->setWinSize(cc::Size(kSize, kSize));
        director->setProjection(cc::Director::Projection::_2D);
        renderer = director->getRenderer();
        renderer->initGLView();

        small = makeTexture(8, 8);
        large = makeTexture(kSize, kSize);
        if (!small || !large)
            return false;
        plain = cc::Node::create();
        // create returns an autoreleased node, so without this retain the pool.clear at the end
        // would destroy it. The sprites live on as its children.
        plain->retain();
        filtered = cc::Node::create();
        filtered->retain();
        cc::extension::SaturationFilter* filter = cc::extension::SaturationFilter::create(0.5f);
        if (!filter || !filter->getGLProgramState())
            return false;
        // The fixed seed gives the same layout in every run, which keeps results comparable.
        std::mt19937 random(1);
        // The margin of 8 keeps the 8 x 8 sprites wholly inside the target.
        std::uniform_real_distribution<float> position(8.0f, kSize - 8.0f);
        for (int i = 0; i < kSprites; ++i) {
            const cc::Vec2 p(position(random), position(random));
            cc::Sprite* a = cc::Sprite::createWithTexture(small);
            auto* b = cc::extension::FilteredSpriteWithOne::createWithTexture(small);
            if (!a || !b)
                return false;
            a->setPosition(p);
            b->setPosition(p);
            b->setFilter(filter);
            plain->addChild(a);
            filtered->addChild(b);
        }
        pool.clear();
        return true;
    }
};

FilterWorld* world()
{
    // The static is initialised once, so a failed setup is remembered as null and later benchmarks
    // skip without trying again.
    static FilterWorld* w = [] {
        auto* made = new FilterWorld();
        if (!made->setUp()) {
            std::fprintf(stderr, "filter bench: no GL context\n");
            return static_cast<FilterWorld*>(nullptr);
        }
        return made;
    }();
    return w;
}

void BM_FilterSprites(benchmark::State& state)
{
    FilterWorld* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    cc::Node* root = state.range(0) ? w->filtered : w->plain;
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        root->visit(w->renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
        w->renderer->render();
        glFinish();
    };
    // An untimed frame takes first-use costs such as shader compilation out of the loop. The
    // statistics are cleared after it, so the counter covers just the timed frames: 300 batches
    // over 100 iterations report 3.
    frame();
    w->renderer->clearDrawStats();
    for (auto _ : state)
        frame();
    state.counters["draw_calls"] =
        benchmark::Counter(double(w->renderer->getDrawnBatches()) / double(state.iterations()));
}
BENCHMARK(BM_FilterSprites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FilterEngine(benchmark::State& state)
{
    FilterWorld* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    cc::Node* root = state.range(0) ? w->filtered : w->plain;
    // Must be switched on again after the loop: the renderer is shared, and later benchmarks would
    // otherwise run without their batched draws. Nothing is cleared or finished here, since GL
    // time is not wanted.
    w->renderer->setIssueBatchedDraws(false);
    for (auto _ : state) {
        root->visit(w->renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
        w->renderer->render();
    }
    w->renderer->setIssueBatchedDraws(true);
}
BENCHMARK(BM_FilterEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ChainPass(benchmark::State& state)
{
    FilterWorld* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    auto* chain = cc::extension::FilteredSpriteWithMulti::createWithTexture(w->large);
    chain->retain();
    cc::Vector<cc::extension::Filter*> filters;
    // A long chain makes the untimed restart below rare. Even positions brighten and odd ones
    // saturate, so neighbouring passes use different filters. The casts give both branches of the
    // conditional one pointer type.
    for (int i = 0; i < 64; ++i)
        filters.pushBack(i % 2 ? static_cast<cc::extension::Filter*>(cc::extension::SaturationFilter::create(0.5f))
                               : static_cast<cc::extension::Filter*>(cc::extension::BrightnessFilter::create(0.1f)));
    auto pass = [&] {
        // update is called directly, so the chain advances without a scheduler; render and
        // glFinish then complete that pass before the next one starts.
        chain->update(0.016f);
        w->renderer->render();
        glFinish();
    };
    for (auto _ : state) {
        // Pass 0 draws the source without a read-back: not timed.
        if (chain->getPassIndex() < 1 || chain->getPassIndex() >= int(filters.size())) {
            // Reached on the first iteration and whenever the chain has run out of filters.
            // Setting the filters and drawing pass 0 happen with the clock stopped, so the timed
            // pass that follows always has a predecessor to read back.
            state.PauseTiming();
            chain->setFilters(filters);
            pass();
            state.ResumeTiming();
        }
        pass();
    }
    // Balances the retain above; clearing the pool then drops the references that create calls
    // left in it, so nothing piles up in the shared world.
    chain->release();
    w->pool.clear();
}
BENCHMARK(BM_ChainPass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
