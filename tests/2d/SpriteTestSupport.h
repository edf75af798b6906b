#pragma once
// Shared set-up of the sprite tests: a 64 x 64 GL surface with the
// director's 2-D projection over a 64 x 64 window, a renderer to visit into,
// the sprite fixtures (tests/fixtures/sprites) and their reference tiles,
// and pixel comparisons against them.

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "2d/AnimationCache.h"
#include "2d/Node.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvid::test {

struct ContentScale {
    static void set(float scale) { cc::Director::getInstance()->setContentScaleFactor(scale); }
};

// One reference tile of tests/fixtures/sprites: RGBA, top row first.
struct Tile {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    uint32_t at(int x, int y) const
    {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return corvid::test::rgba(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
    }
};

inline Tile tile(char name)
{
    static const struct {
        char name;
        int w, h;
    } sizes[] = {{'a', 6, 10}, {'b', 10, 6}, {'c', 12, 12}, {'d', 9, 11}};
    Tile t;
    for (const auto& s : sizes) {
        if (s.name == name) {
            t.width = s.w;
            t.height = s.h;
        }
    }
    const std::string bytes = readFile(fixture(std::string("sprites/tile_") + name + ".rgba"));
    t.rgba.assign(bytes.begin(), bytes.end());
    EXPECT_EQ(t.rgba.size(), size_t(t.width * t.height * 4)) << "tile " << name;
    return t;
}

class SpriteRenderTest : public ::testing::Test {
protected:
    static constexpr uint32_t kBackground = 0x000000FFu; // opaque black

    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        cc::Director* director = cc::Director::getInstance();
        director->setWinSize(cc::Size(64, 64));
        director->setProjection(cc::Director::Projection::_2D);
        glViewport(0, 0, 64, 64);
        // The director's renderer: atlases count their draws on it.
        renderer = director->getRenderer();
        renderer->initGLView();
    }
    void TearDown() override
    {
        for (cc::Ref* r : kept)
            r->release();
        kept.clear();
        cc::AnimationCache::destroyInstance();
        cc::SpriteFrameCache::destroyInstance();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        ContentScale::set(1.0f);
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

    cc::Texture2D* load(const std::string& relative)
    {
        cc::Texture2D* t = cc::Director::getInstance()->getTextureCache()->addImage(fixture(relative));
        EXPECT_NE(t, nullptr) << relative;
        return t;
    }

    // An uploaded w x h RGBA texture from bytes given top row first
    // (straight alpha).
    cc::Texture2D* texture(int w, int h, const std::vector<uint8_t>& bytes)
    {
        auto* t = new cc::Texture2D();
        EXPECT_TRUE(t->initWithData(bytes.data(), ssize_t(bytes.size()), cc::Texture2D::PixelFormat::RGBA8888, w, h,
                                    cc::Size(float(w), float(h))));
        kept.push_back(t);
        return t;
    }
    cc::Texture2D* solid(int w, int h, cc::Color4B c)
    {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < w * h; ++i)
            bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
        return texture(w, h, bytes);
    }

    // One frame of the node (visited like a scene's child) over black.
    void frame(cc::Node* node, uint32_t flags = cc::VISIT_TRANSFORM_DIRTY)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->clearDrawStats();
        node->visit(renderer, cc::Mat4::IDENTITY, flags);
        renderer->render();
        pixels = fx->ctx.readPixels();
    }
    uint32_t px(int x, int y) const
    {
        const size_t i = (size_t(y) * 64 + size_t(x)) * 4;
        return corvid::test::rgba(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
    }

    // The tile drawn with its bottom-left corner at (x0, y0), optionally
    // mirrored, over the black background; and nothing else in a one-pixel
    // ring around it.
    ::testing::AssertionResult drawsTile(const Tile& t, int x0, int y0, bool flipX = false, bool flipY = false)
    {
        int bad = 0;
        std::string first;
        for (int j = 0; j < t.height; ++j) {
            for (int i = 0; i < t.width; ++i) {
                uint32_t want = t.at(i, j);
                if ((want & 0xFF) == 0)
                    want = kBackground;
                const int sx = x0 + (flipX ? t.width - 1 - i : i);
                const int sy = y0 + (flipY ? j : t.height - 1 - j);
                const uint32_t got = px(sx, sy);
                if (!near(got, want, 1)) {
                    if (bad++ == 0) {
                        char buf[128];
                        std::snprintf(buf, sizeof(buf), "tile pixel (%d, %d) at screen (%d, %d): %08X, expected %08X",
                                      i, j, sx, sy, got, want);
                        first = buf;
                    }
                }
            }
        }
        for (int x = x0 - 1; x <= x0 + t.width; ++x) {
            for (int y : {y0 - 1, y0 + t.height}) {
                if (x >= 0 && x < 64 && y >= 0 && y < 64 && px(x, y) != kBackground && bad++ == 0)
                    first = "drawing outside the tile's box";
            }
        }
        for (int y = y0; y < y0 + t.height; ++y) {
            for (int x : {x0 - 1, x0 + t.width}) {
                if (x >= 0 && x < 64 && y >= 0 && y < 64 && px(x, y) != kBackground && bad++ == 0)
                    first = "drawing outside the tile's box";
            }
        }
        if (bad == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << bad << " wrong pixels; first: " << first;
    }

    // Whole surface background.
    int drawnPixels() const
    {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                n += px(x, y) != kBackground;
        return n;
    }

    std::unique_ptr<RenderFixture> fx;
    cc::Renderer* renderer = nullptr;
    std::vector<cc::Ref*> kept;
    std::vector<uint8_t> pixels;
};

} // namespace corvid::test
