#pragma once
// Shared set-up of the scene-graph rendering tests: a 64 x 64 Mesa context
// with the engine's GL caches reset for it, the director's window of the
// same size in the 2-D projection (so default cameras map points to pixels
// one to one), and a renderer of the test's own.

#include "renderer/RendererTestSupport.h"

#include "director/Director.h"
#include "renderer/Renderer.h"

#include <memory>

namespace corvid::test {

class SceneRenderFixture {
public:
    static constexpr int kSize = 64;

    SceneRenderFixture()
    {
        if (!fx.ctx.ok())
            return;
        cc::Director* director = cc::Director::getInstance();
        director->setWinSize(cc::Size(kSize, kSize));
        director->setProjection(cc::Director::Projection::_2D);
        renderer = std::make_unique<cc::Renderer>();
        renderer->initGLView();
    }
    ~SceneRenderFixture()
    {
        // GL objects go while the context is still current.
        renderer.reset();
    }

    bool ok() const { return fx.ctx.ok(); }
    uint32_t pixel(int x, int y) const { return fx.ctx.pixel(x, y); }
    void clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Declared first: objects made during the test go into its pool and are
    // freed (with the program caches) before the context.
    RenderFixture fx;
    std::unique_ptr<cc::Renderer> renderer;
};

} // namespace corvid::test
