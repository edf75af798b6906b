#pragma once
// Skeleton nodes on Mesa: a 64 x 64 surface with the director's 2-D
// projection, the director's renderer, and paths of the test skeleton.

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvid::test {

class SpineNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        cc::Director* director = cc::Director::getInstance();
        director->setWinSize(cc::Size(64, 64));
        director->setProjection(cc::Director::Projection::_2D);
        glViewport(0, 0, 64, 64);
        renderer = director->getRenderer();
        renderer->initGLView();
    }
    void TearDown() override
    {
        for (cc::Ref* r : kept)
            r->release();
        kept.clear();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        // The texture cache holds GL textures: it goes while the context lives.
        cc::Director::destroyInstance();
        renderer = nullptr;
        fx.reset();
    }

    template <class T>
    T* keep(T* object)
    {
        if (object) {
            object->retain();
            kept.push_back(object);
        }
        return object;
    }

    // One frame of the node over black; returns the batches it drew.
    int64_t frame(cc::Node* node)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->clearDrawStats();
        node->visit(renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
        renderer->render();
        pixels = fx->ctx.readPixels();
        return renderer->getDrawnBatches();
    }
    uint32_t px(int x, int y) const
    {
        const size_t i = (size_t(y) * 64 + size_t(x)) * 4;
        return rgba(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
    }

    static std::string heroJson() { return fixture("spine/hero.json"); }
    static std::string heroAtlas() { return fixture("spine/hero.atlas"); }

    std::unique_ptr<RenderFixture> fx;
    cc::Renderer* renderer = nullptr;
    std::vector<cc::Ref*> kept;
    std::vector<uint8_t> pixels;
};

} // namespace corvid::test
