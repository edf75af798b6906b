// 1 000 image items in a vertical list view, flicked for 300 frames (a
// finger flick every 60 frames, the list coasting between them), beside the
// same 1 000 images as plain sprites that a hand-written loop moves to the
// list's scroll position each frame (what a game would write by hand for
// the same picture). Both sides show one 48 x 48 texture at the same places
// and are timed interleaved within every iteration.
//
//   BM_Frame       a whole frame each: touches and update (list side) or the
//                  move loop (sprite side), visit, render, glFinish (run
//                  under GALLIUM_NOOP=1 as well: the GPU's share then falls
//                  away)
//   BM_FrameStencil
//                  BM_Frame with the list clipping by stencil instead
//   BM_EngineCpu   the engine's own work, the draw calls skipped
// Counters: ms per frame of each side (list_ms, loop_ms), their ratio
// (list_over_loop), the draw calls per frame of each side and how far the
// list has scrolled from its top. One iteration
// is one frame; the flick cycle runs on across iterations (the list and the
// loop share the frame number).

#include "PairBench.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/Touch.h"
#include "renderer/Texture2D.h"
#include "ui/ImageView.h"
#include "ui/ListView.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kCount = 1000;
constexpr int kImage = 48;
constexpr float kMargin = 4;
constexpr int kFlickEvery = 60;
constexpr float kDt = 1.0f / 60;
const char* const kFrameName = "list_bench_item";

struct World {
    corvid::bench::HeadlessContext context{kWidth, kHeight};
    cc::AutoreleasePool pool{"list bench"};
    cc::Renderer* renderer = nullptr;
    cc::Node* listRoot = nullptr;
    cc::Node* spriteRoot = nullptr;
    cc::ui::ListView* list = nullptr;
    std::vector<cc::Sprite*> sprites;
    std::vector<cc::Vec2> bases; // each image's centre with the container at y = 0
    cc::Touch* touch = nullptr;
    int frame = 0;
    float topY = 0; // the container's y at the list's top

    bool setUp()
    {
        if (!context.ok())
            return false;
        renderer = corvid::bench::directorRenderer2D(kWidth, kHeight);

        std::vector<uint8_t> texels;
        for (int y = 0; y < kImage; ++y)
            for (int x = 0; x < kImage; ++x)
                texels.insert(texels.end(), {uint8_t(x * 5), uint8_t(y * 5), uint8_t((x ^ y) * 4), 255});
        auto* texture = new cc::Texture2D();
        if (!texture->initWithData(texels.data(), ssize_t(texels.size()), cc::Texture2D::PixelFormat::RGBA8888,
                                   kImage, kImage, cc::Size(kImage, kImage)))
            return false;
        cc::SpriteFrame* frameOfImage = cc::SpriteFrame::createWithTexture(texture, cc::Rect(0, 0, kImage, kImage));
        cc::SpriteFrameCache::getInstance()->addSpriteFrame(frameOfImage, kFrameName);

        listRoot = cc::Node::create();
        listRoot->retain();
        spriteRoot = cc::Node::create();
        spriteRoot->retain();
        list = cc::ui::ListView::create();
        list->setContentSize(cc::Size(kWidth, kHeight));
        list->setItemsMargin(kMargin);
        list->setGravity(cc::ui::ListView::Gravity::CENTER_HORIZONTAL);
        // The scissor box (BM_FrameStencil switches to the stencil): the
        // list covers the screen, so the picture is the same either way.
        list->setClippingType(cc::ui::Layout::ClippingType::SCISSOR);
        listRoot->addChild(list);
        for (int i = 0; i < kCount; ++i) {
            auto* item = cc::ui::ImageView::create(kFrameName, cc::ui::Widget::TextureResType::PLIST);
            if (!item)
                return false;
            list->pushBackCustomItem(item);
            cc::Sprite* sprite = cc::Sprite::createWithSpriteFrame(frameOfImage);
            if (!sprite)
                return false;
            spriteRoot->addChild(sprite);
            sprites.push_back(sprite);
        }
        texture->release();
        listRoot->onEnter();
        spriteRoot->onEnter();
        list->refreshView();
        list->getInnerContainer()->forceDoLayout();
        const float containerY = list->getInnerContainer()->getPosition().y;
        topY = containerY;
        for (int i = 0; i < kCount; ++i) {
            cc::ui::Widget* item = list->getItem(i);
            const cc::Vec2 centre = item->getPosition();
            bases.push_back(cc::Vec2(centre.x, centre.y));
        }
        if (containerY != float(kHeight) - (kCount * (kImage + kMargin) - kMargin)) {
            std::fprintf(stderr, "list bench: the list is not at its top (%g)\n", double(containerY));
            return false;
        }
        pool.clear();
        moveSprites();
        return samePicture();
    }

    // One frame of a side, read back.
    std::vector<uint8_t> picture(int side)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        (side == 0 ? listRoot : spriteRoot)->visit(renderer, cc::Mat4::IDENTITY, 0);
        renderer->render();
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Both sides must draw the same picture, pixel for pixel, or the
    // comparison is of different work.
    bool samePicture()
    {
        const std::vector<uint8_t> a = picture(0), b = picture(1);
        size_t differ = 0;
        for (size_t i = 0; i < a.size(); i += 4) {
            differ += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ? 1 : 0;
        }
        if (differ > 0) {
            std::fprintf(stderr, "list bench: the sides draw different pictures (%zu pixels differ)\n", differ);
            return false;
        }
        return true;
    }

    // The list's side of a frame before drawing: the flick's touches, then
    // the list's per-frame update (coasting).
    void stepList()
    {
        const int phase = frame % kFlickEvery;
        const float x = kWidth / 2.0f;
        if (phase == 0 && !touch) {
            touch = new cc::Touch();
            touch->setTouchInfo(0, x, 100);
            list->onTouchBegan(touch, nullptr);
        } else if (!touch) {
            // Between flicks: the list coasts.
        } else if (phase <= 3) {
            touch->setTouchInfo(0, x, 100 + 40.0f * float(phase));
            list->onTouchMoved(touch, nullptr);
        } else if (phase == 4) {
            list->onTouchEnded(touch, nullptr);
            touch->release();
            touch = nullptr;
        }
        list->update(kDt);
    }

    // The hand-written side: every image follows the list's scroll offset.
    void moveSprites()
    {
        const float offset = list->getInnerContainer()->getPosition().y;
        for (int i = 0; i < kCount; ++i)
            sprites[size_t(i)]->setPosition(bases[size_t(i)].x, bases[size_t(i)].y + offset);
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>("list bench: no GL context, or the sides differ");
}

template <class Frame>
void runPair(benchmark::State& state, World* w, Frame&& frameOf)
{
    corvid::bench::runDrawnPair(state, w->renderer, "list", "loop", [w] { ++w->frame; }, frameOf);
    // How far the flicks have carried the list from its top so far.
    state.counters["scrolled_pts"] = double(w->list->getInnerContainer()->getPosition().y - w->topY);
}

[[gnu::noinline]] void listEngineFrame(World* w)
{
    w->stepList();
    w->listRoot->visit(w->renderer, cc::Mat4::IDENTITY, 0);
    w->renderer->render();
}

[[gnu::noinline]] void loopEngineFrame(World* w)
{
    w->moveSprites();
    w->spriteRoot->visit(w->renderer, cc::Mat4::IDENTITY, 0);
    w->renderer->render();
}

void BM_Frame(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    runPair(state, w, [w](int side) {
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        side == 0 ? listEngineFrame(w) : loopEngineFrame(w);
        glFinish();
    });
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->Iterations(300);

// BM_Frame with the list clipping by stencil: each list frame opens and
// closes one stencil layer (the layer's clear quad, the list's rectangle as
// the stencil shape, the items drawn inside). The picture is checked against
// the sprites' first, as for the scissor.
void BM_FrameStencil(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    w->list->setClippingType(cc::ui::Layout::ClippingType::STENCIL);
    if (!w->samePicture()) {
        state.SkipWithError("the stencil-clipped list draws another picture");
    } else {
        runPair(state, w, [w](int side) {
            glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            side == 0 ? listEngineFrame(w) : loopEngineFrame(w);
            glFinish();
        });
    }
    w->list->setClippingType(cc::ui::Layout::ClippingType::SCISSOR);
}
BENCHMARK(BM_FrameStencil)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_EngineCpu(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    w->renderer->setIssueBatchedDraws(false);
    runPair(state, w, [w](int side) { side == 0 ? listEngineFrame(w) : loopEngineFrame(w); });
    w->renderer->setIssueBatchedDraws(true);
}
BENCHMARK(BM_EngineCpu)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

BENCHMARK_MAIN();
