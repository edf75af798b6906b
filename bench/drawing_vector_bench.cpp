// Vector drawing nodes on a headless Mesa context (512 x 512): 1 000 nodes
// per frame, a third each filled star polygons (stencil then cover), solid
// circles (convex fills with an outline) and 3-wide polyline strokes,
// beside the same shapes in one DrawNode.
//
//   BM_VectorNodes/0   visit and render, then glFinish: the whole frame
//   BM_VectorNodes/1   visit and render only: the main thread's share (the
//                      CPU column; llvmpipe rasterises on its own threads)
//   BM_OneDrawNode/0,1 the same for one DrawNode holding the same shapes
//                      (its polygons are fans, so the stars come out wrong;
//                      the cost is what is compared)
//
// Run also with GALLIUM_NOOP=1 to leave out rasterisation. The draw_calls
// counter is per frame.

#include "HeadlessContext.h"
#include "PairBench.h"
#include "2d/drawnodes/DrawNode.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "drawing/NVGDrawNode.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kSize = 512;
constexpr int kNodes = 1000;

// The vector nodes draw in a frame of the visible size, which a view
// gives: one with nothing behind it but the headless context.
class BenchView : public cc::GLView {
public:
    BenchView()
    {
        setFrameSize(kSize, kSize);
        setDesignResolutionSize(kSize, kSize, cc::ResolutionPolicy::EXACT_FIT);
    }
    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

struct World {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::AutoreleasePool pool{"vector bench"};
    cc::Renderer* renderer = nullptr;
    cc::Node* vectors = nullptr;
    cc::DrawNode* single = nullptr;

    bool setUp()
    {
        if (!context.ok())
            return false;
        corvid::bench::HeadlessContext::readGLInfo();
        cc::Director* director = cc::Director::getInstance();
        auto* view = new BenchView();
        director->setOpenGLView(view);
        view->release();
        director->setProjection(cc::Director::Projection::_2D);
        renderer = director->getRenderer();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(20.0f, kSize - 20.0f);
        vectors = cc::Node::create();
        vectors->retain();
        single = cc::DrawNode::create();
        single->retain();
        const cc::Color4F fill(0.2f, 0.6f, 0.9f, 0.8f), line(0.9f, 0.3f, 0.2f, 1.0f);
        for (int i = 0; i < kNodes; ++i) {
            cc::Vec2 c(position(random), position(random));
            auto* node = cc::extension::NVGDrawNode::create();
            if (i % 3 == 0) {
                cc::Vec2 star[5];
                for (int k = 0; k < 5; ++k) {
                    float a = float(k) * 4.0f * 3.14159265f / 5.0f;
                    star[k] = c + cc::Vec2(std::sin(a), std::cos(a)) * 12.0f;
                }
                node->drawSolidPolygon(star, 5, fill);
                single->drawSolidPoly(star, 5, fill);
            } else if (i % 3 == 1) {
                node->drawSolidCircle(c, 8.0f, fill);
                single->drawSolidCircle(c, 8.0f, 0.0f, 32, fill);
                single->drawCircle(c, 8.0f, 0.0f, 32, false, fill);
            } else {
                cc::Vec2 poly[4] = {c, c + cc::Vec2(14, 6), c + cc::Vec2(4, 16), c + cc::Vec2(18, 20)};
                node->drawPolygon(poly, 4, false, line);
                node->setLineWidth(3.0f);
                for (int k = 0; k < 3; ++k)
                    single->drawSegment(poly[k], poly[k + 1], 1.5f, line);
            }
            vectors->addChild(node);
        }
        pool.clear();
        return true;
    }
};

World* world() { return corvid::bench::sharedWorld<World>("vector bench: no GL context"); }

void frames(benchmark::State& state, World* w, cc::Node* node)
{
    const bool finish = state.range(0) == 0;
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        node->visit(w->renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
        w->renderer->render();
        if (finish)
            glFinish();
    };
    frame(); // shader variants compile on first use
    glFinish();
    w->renderer->clearDrawStats();
    for (auto _ : state)
        frame();
    glFinish();
    state.counters["draw_calls"] =
        benchmark::Counter(double(w->renderer->getDrawnBatches()) / double(state.iterations()));
}

void BM_VectorNodes(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    frames(state, w, w->vectors);
}
BENCHMARK(BM_VectorNodes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OneDrawNode(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    frames(state, w, w->single);
}
BENCHMARK(BM_OneDrawNode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
