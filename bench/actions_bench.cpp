// 10 000 sprites, each running RepeatForever(Sequence(EaseInOut(MoveBy),
// RotateBy)), beside the same motion computed by a hand-written loop that
// calls the same node setters. Two measures of the engine's CPU time per
// frame (no GL draw):
//
//   BM_Update/0 and /1   the motion alone: the action manager stepping every
//                        sprite (0), or the hand-written loop (1)
//   BM_Frame/0 and /1    the engine's frame as the other benchmarks count it:
//                        the motion, then the visit of the 10 000 sprites
//                        into the renderer (transforms, culling, commands)

#include "HeadlessContext.h"
#include "PairBench.h"
#include "2d/actions/ActionEase.h"
#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionManager.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/actions/TweenCurves.h"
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
#include <vector>

namespace {

constexpr int kSprites = 10000;
constexpr int kSize = 256;
constexpr float kDt = 1.0f / 60;


// The hand-written motion: a 2-second cycle, the first second an eased move
// by (50, 0), the second a turn by 90 degrees, each cycle continuing from
// where the last one ended.
struct Motion {
    float elapsed = 0.0f;
    float startX = 0.0f, startY = 0.0f, startRotation = 0.0f;
    bool moving = true;
};

struct World {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::AutoreleasePool pool{"actions bench"};
    cc::Renderer* renderer = nullptr;
    cc::Node* root = nullptr;
    std::vector<cc::Sprite*> sprites;
    cc::ActionManager* manager = nullptr;
    std::vector<Motion> motion;

    bool setUp()
    {
        if (!context.ok())
            return false;
        renderer = corvid::bench::directorRenderer2D(kSize, kSize);

        std::vector<uint8_t> texels(8 * 8 * 4, 200);
        auto* texture = new cc::Texture2D();
        if (!texture->initWithData(texels.data(), ssize_t(texels.size()), cc::Texture2D::PixelFormat::RGBA8888, 8, 8,
                                   cc::Size(8, 8)))
            return false;
        root = cc::Node::create();
        root->retain();
        manager = new cc::ActionManager();
        for (int i = 0; i < kSprites; ++i) {
            cc::Sprite* s = cc::Sprite::createWithTexture(texture);
            if (!s)
                return false;
            s->setPosition(float(i % 100) * 2.0f, float(i / 100) * 2.0f);
            root->addChild(s);
            sprites.push_back(s);
            Motion m;
            m.startX = s->getPositionX();
            m.startY = s->getPositionY();
            motion.push_back(m);
            auto* seq = cc::Sequence::create({cc::EaseInOut::create(cc::MoveBy::create(1.0f, cc::Vec2(50, 0)), 2.0f),
                                              cc::RotateBy::create(1.0f, 90)});
            manager->addAction(cc::RepeatForever::create(seq), s, false);
        }
        texture->release();
        pool.clear();
        return true;
    }

    void actions() { manager->update(kDt); }

    void handLoop()
    {
        for (size_t i = 0; i < sprites.size(); ++i) {
            Motion& m = motion[i];
            cc::Sprite* s = sprites[i];
            m.elapsed += kDt;
            const float t = std::min(m.elapsed, 1.0f);
            if (m.moving) {
                s->setPosition(m.startX + 50.0f * cc::TweenCurves::powerInOut(t, 2.0f), m.startY);
                if (m.elapsed >= 1.0f) {
                    m.moving = false;
                    m.elapsed -= 1.0f;
                    m.startX += 50.0f;
                }
            } else {
                s->setRotation(m.startRotation + 90.0f * t);
                if (m.elapsed >= 1.0f) {
                    m.moving = true;
                    m.elapsed -= 1.0f;
                    m.startRotation += 90.0f;
                }
            }
        }
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>("actions bench: no GL context");
}

void BM_Update(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool byHand = state.range(0) != 0;
    for (auto _ : state) {
        if (byHand)
            w->handLoop();
        else
            w->actions();
        benchmark::ClobberMemory();
    }
    state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_Update)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Frame(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool byHand = state.range(0) != 0;
    for (auto _ : state) {
        if (byHand)
            w->handLoop();
        else
            w->actions();
        w->root->visit(w->renderer, cc::Mat4::IDENTITY, 0);
        w->renderer->clean();
    }
    state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
