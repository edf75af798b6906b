// 1 000 nine-slice images resized every frame, beside the same 9 000 quads
// drawn as plain sprites whose positions and scales the benchmark itself
// recomputes (what a game would write by hand for the same picture). Both
// sides use one 90 x 60 texture with 30-point side caps and 20-point top and
// bottom caps, at the same sizes each frame, and are timed interleaved
// within every iteration so that cache, clock and driver conditions match.
//
//   BM_Frame       a whole frame each: resize, visit, render, glFinish (run
//                  under GALLIUM_NOOP=1 as well: the GPU's share then falls
//                  away)
//   BM_EngineCpu   the engine's own work, the draw calls skipped
// Counters: ms per frame of each side (scale9_ms, sprites_ms), their ratio
// (scale9_over_sprites) and the draw calls per frame of each side.

#include "PairBench.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/AutoreleasePool.h"
#include "renderer/Texture2D.h"
#include "ui/Scale9Sprite.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kCount = 1000;
constexpr float kImageW = 90, kImageH = 60;
constexpr float kCapL = 30, kCapR = 30, kCapT = 20, kCapB = 20;

// The size of image i in frame f: between 20 x 15 (below the caps) and
// 150 x 100.
cc::Size sizeAt(int i, int f)
{
    const float t = float(f) * 0.05f + float(i) * 0.37f;
    return cc::Size(85.0f + 65.0f * std::sin(t), 57.5f + 42.5f * std::cos(t * 1.3f));
}

cc::Vec2 placeOf(int i)
{
    return cc::Vec2(float(40 + (i % 40) * 22), float(40 + (i / 40) * 22));
}

// The nine source rectangles in texture coordinates (y down), row by row
// from the top.
cc::Rect sourceRect(int row, int col)
{
    const float xs[4] = {0, kCapL, kImageW - kCapR, kImageW};
    const float ys[4] = {0, kCapT, kImageH - kCapB, kImageH};
    return cc::Rect(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
}

struct World {
    corvid::bench::HeadlessContext context{kWidth, kHeight};
    cc::AutoreleasePool pool{"scale9 bench"};
    cc::Renderer* renderer = nullptr;
    cc::Node* slicedRoot = nullptr;
    cc::Node* spriteRoot = nullptr;
    std::vector<cc::ui::Scale9Sprite*> sliced;
    std::vector<cc::Node*> groups;         // one node per hand-made image
    std::vector<cc::Sprite*> quads;        // nine per group, by row from the top, then column
    int frame = 0;

    bool setUp()
    {
        if (!context.ok())
            return false;
        renderer = corvid::bench::directorRenderer2D(kWidth, kHeight);

        std::vector<uint8_t> texels;
        for (int y = 0; y < int(kImageH); ++y)
            for (int x = 0; x < int(kImageW); ++x)
                texels.insert(texels.end(), {uint8_t(x * 2), uint8_t(y * 4), 128, 255});
        auto* texture = new cc::Texture2D();
        if (!texture->initWithData(texels.data(), ssize_t(texels.size()), cc::Texture2D::PixelFormat::RGBA8888,
                                   int(kImageW), int(kImageH), cc::Size(kImageW, kImageH)))
            return false;

        slicedRoot = cc::Node::create();
        slicedRoot->retain();
        spriteRoot = cc::Node::create();
        spriteRoot->retain();
        const cc::Rect whole(0, 0, kImageW, kImageH);
        const cc::Rect caps(kCapL, kCapT, kImageW - kCapL - kCapR, kImageH - kCapT - kCapB);
        for (int i = 0; i < kCount; ++i) {
            auto* frameOfImage = cc::SpriteFrame::createWithTexture(texture, whole);
            auto* s = cc::ui::Scale9Sprite::createWithSpriteFrame(frameOfImage, caps);
            if (!s)
                return false;
            s->setPosition(placeOf(i));
            slicedRoot->addChild(s);
            sliced.push_back(s);

            cc::Node* group = cc::Node::create();
            group->setAnchorPoint(cc::Vec2(0.5f, 0.5f));
            group->setPosition(placeOf(i));
            spriteRoot->addChild(group);
            groups.push_back(group);
            // Added in the nine-slice's drawing order (where small images'
            // corners overlap, the order shows): centre, edges, corners.
            quads.resize(quads.size() + 9);
            for (int piece : {4, 1, 7, 3, 5, 0, 2, 6, 8}) {
                cc::Sprite* q = cc::Sprite::createWithTexture(texture, sourceRect(piece / 3, piece % 3));
                if (!q)
                    return false;
                q->setAnchorPoint(cc::Vec2::ZERO);
                group->addChild(q);
                quads[size_t(i * 9 + piece)] = q;
            }
        }
        texture->release();
        pool.clear();
        resize();
        return samePicture();
    }

    // One frame of a side, read back.
    std::vector<uint8_t> picture(int side)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        (side == 0 ? slicedRoot : spriteRoot)->visit(renderer, cc::Mat4::IDENTITY, 0);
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
        for (size_t i = 0; i < a.size(); i += 4)
            differ += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ? 1 : 0;
        if (differ > 0) {
            std::fprintf(stderr, "scale9 bench: the sides draw different pictures (%zu pixels differ)\n", differ);
            return false;
        }
        return true;
    }

    // The frame's sizes for both sides.
    void resizeSliced()
    {
        for (int i = 0; i < kCount; ++i)
            sliced[size_t(i)]->setPreferredSize(sizeAt(i, frame));
    }

    // What a game computes by hand for the same picture: the corners keep
    // their size, the middle column and row stretch (mirrored when the image
    // is smaller than its caps, where the corners overlap).
    void resizeSprites()
    {
        const float centreW = kImageW - kCapL - kCapR, centreH = kImageH - kCapT - kCapB;
        for (int i = 0; i < kCount; ++i) {
            const cc::Size size = sizeAt(i, frame);
            groups[size_t(i)]->setContentSize(size);
            const float midW = size.width - kCapL - kCapR, midH = size.height - kCapT - kCapB;
            const float colX[3] = {0, kCapL, kCapL + midW};
            const float colScale[3] = {1, midW / centreW, 1};
            const float rowY[3] = {kCapB + midH, kCapB, 0};
            const float rowScale[3] = {1, midH / centreH, 1};
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) {
                    cc::Sprite* q = quads[size_t(i * 9 + row * 3 + col)];
                    q->setPosition(colX[col], rowY[row]);
                    q->setScale(colScale[col], rowScale[row]);
                }
        }
    }

    void resize()
    {
        resizeSliced();
        resizeSprites();
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>("scale9 bench: no GL context");
}

template <class Frame>
void runPair(benchmark::State& state, World* w, Frame&& frameOf)
{
    corvid::bench::runDrawnPair(state, w->renderer, "scale9", "sprites", [w] { ++w->frame; }, frameOf);
}

void BM_Frame(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    runPair(state, w, [w](int side) {
        glClear(GL_COLOR_BUFFER_BIT);
        if (side == 0) {
            w->resizeSliced();
            w->slicedRoot->visit(w->renderer, cc::Mat4::IDENTITY, 0);
        } else {
            w->resizeSprites();
            w->spriteRoot->visit(w->renderer, cc::Mat4::IDENTITY, 0);
        }
        w->renderer->render();
        glFinish();
    });
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

// The engine's work for one side's frame, the draw calls skipped; out of
// line so that an instruction counter can take each side alone
// (callgrind_annotate --inclusive=yes shows both functions).
[[gnu::noinline]] void slicedEngineFrame(World* w)
{
    w->resizeSliced();
    w->slicedRoot->visit(w->renderer, cc::Mat4::IDENTITY, 0);
    w->renderer->render();
}

[[gnu::noinline]] void spriteEngineFrame(World* w)
{
    w->resizeSprites();
    w->spriteRoot->visit(w->renderer, cc::Mat4::IDENTITY, 0);
    w->renderer->render();
}

void BM_EngineCpu(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    w->renderer->setIssueBatchedDraws(false);
    runPair(state, w, [w](int side) { side == 0 ? slicedEngineFrame(w) : spriteEngineFrame(w); });
    w->renderer->setIssueBatchedDraws(true);
}
BENCHMARK(BM_EngineCpu)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
