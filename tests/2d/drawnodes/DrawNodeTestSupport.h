#pragma once
// Shared set-up of the drawing-node tests: a 64 x 64 Mesa surface (RGBA8,
// 24-bit depth, 8-bit stencil) behind a minimal GL view, so that the
// director's viewport and scissor calls reach GL; the director in its 2-D
// projection over a 64 x 64 window (one point per pixel); frames drawn
// through the director's renderer and read back; and coverage masks with
// their intersection-over-union.

#include "2d/SpriteTestSupport.h"

#include "2d/Sprite.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"

#include <cmath>
#include <functional>

namespace corvid::test {

// A view with nothing behind it but the test's GL surface.
class SurfaceView : public cc::GLView {
public:
    SurfaceView()
    {
        setFrameSize(64, 64);
        setDesignResolutionSize(64, 64, cc::ResolutionPolicy::EXACT_FIT);
    }
    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// 64 x 64 coverage, row 0 at the bottom (GL order).
using Mask = std::vector<uint8_t>;

inline double iou(const Mask& a, const Mask& b)
{
    size_t inter = 0, uni = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        inter += (a[i] && b[i]);
        uni += (a[i] || b[i]);
    }
    return uni ? double(inter) / double(uni) : 1.0;
}

inline size_t count(const Mask& m)
{
    size_t n = 0;
    for (uint8_t v : m)
        n += v != 0;
    return n;
}

// A mask file of tests/fixtures/drawnodes: 64 x 64 bytes, top row first (as
// image tools write them), non-zero where covered; returned bottom row first.
inline Mask loadMask(const std::string& name)
{
    const std::string bytes = readFile(fixture("drawnodes/" + name));
    EXPECT_EQ(bytes.size(), size_t(64 * 64)) << name;
    Mask m(64 * 64, 0);
    if (bytes.size() != 64 * 64)
        return m;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            m[size_t(y) * 64 + size_t(x)] = bytes[size_t(63 - y) * 64 + size_t(x)] != 0;
    return m;
}

class DrawNodeRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>(withVAO);
        ASSERT_TRUE(fx->ctx.ok());
        cc::Director* director = cc::Director::getInstance();
        auto* view = new SurfaceView();
        director->setOpenGLView(view); // retained; end() gives that back
        view->release();
        director->setProjection(cc::Director::Projection::_2D);
        renderer = director->getRenderer();
    }
    void TearDown() override
    {
        for (cc::Ref* r : kept)
            r->release();
        kept.clear();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        ContentScale::set(1.0f);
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

    // An uploaded w x h RGBA texture from bytes given top row first.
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
    // An opaque sprite of one colour with its bottom-left corner at (x, y).
    cc::Sprite* box(float x, float y, int w, int h, cc::Color4B c)
    {
        cc::Sprite* s = cc::Sprite::createWithTexture(solid(w, h, c));
        s->setAnchorPoint(cc::Vec2(0, 0));
        s->setPosition(x, y);
        return s;
    }

    // One frame of the node (visited like a scene's child) over opaque black.
    void frame(cc::Node* node, uint32_t flags = cc::VISIT_TRANSFORM_DIRTY)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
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
    // Pixels of the last frame for which the test holds.
    Mask mask(const std::function<bool(uint32_t)>& covered) const
    {
        Mask m(64 * 64, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                m[size_t(y) * 64 + size_t(x)] = covered(px(x, y));
        return m;
    }
    // Pixels that are not the black background.
    Mask drawn() const
    {
        return mask([](uint32_t p) { return (p & 0xFFFFFF00u) != 0; });
    }
    // Coverage of pixels whose centre satisfies the predicate (x, y in
    // points, centres at half-pixels).
    static Mask centres(const std::function<bool(float, float)>& inside)
    {
        Mask m(64 * 64, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                m[size_t(y) * 64 + size_t(x)] = inside(float(x) + 0.5f, float(y) + 0.5f);
        return m;
    }

    // Set before SetUp to run without vertex array objects.
    bool withVAO = true;
    std::unique_ptr<RenderFixture> fx;
    cc::Renderer* renderer = nullptr;
    std::vector<cc::Ref*> kept;
    std::vector<uint8_t> pixels;
};

} // namespace corvid::test
