// Captures of render textures as scripts make them: several in one frame
// each drawn once, ends without a begin ignored, captures closed out of
// order closed innermost first, and one left open closed after the frame.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/Layer.h"
#include "2d/drawnodes/RenderTexture.h"
#include "base/EventDispatcher.h"
#include "platform/Image.h"

using namespace cc;
using namespace corvid::test;

namespace {

class RtcCaptureTest : public DrawNodeRenderTest {
protected:
    // The red component of the texture's bottom-left pixel.
    static int redAtOrigin(RenderTexture* rt)
    {
        Image* image = rt->newImage(false);
        EXPECT_NE(nullptr, image);
        if (!image)
            return -1;
        const int red = image->getDataLen() > 0 ? image->getData()[0] : -1;
        image->release();
        return red;
    }
    static GLint boundFramebuffer()
    {
        GLint fbo = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        return fbo;
    }
};

} // namespace

TEST_F(RtcCaptureTest, SeveralCapturesInOneFrameEachDrawOnce)
{
    RenderTexture* rt = keep(RenderTexture::create(8, 8));
    ASSERT_NE(nullptr, rt);
    LayerColor* veil = keep(LayerColor::create(Color4B(255, 255, 255, 128), 8, 8));
    // Two half-transparent veils over the empty texture: 128, then 191,
    // each once (a capture drawn again would blend its veil again).
    for (int i = 0; i < 2; ++i) {
        rt->begin();
        veil->visit(renderer, Mat4::IDENTITY, VISIT_TRANSFORM_DIRTY);
        rt->end();
    }
    renderer->render();
    EXPECT_NEAR(191, redAtOrigin(rt), 2);
    EXPECT_EQ(0, renderer->getCurrentGroup());

    // The next frame queues the group afresh.
    rt->clear(1, 0, 0, 1);
    renderer->render();
    EXPECT_EQ(255, redAtOrigin(rt));
}

TEST_F(RtcCaptureTest, UnpairedEndsAreIgnoredAndCapturesCloseInnermostFirst)
{
    RenderTexture* outer = keep(RenderTexture::create(8, 8));
    RenderTexture* inner = keep(RenderTexture::create(8, 8));
    ASSERT_TRUE(outer && inner);
    const Mat4 projection = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    outer->end();
    EXPECT_EQ(0, renderer->getCurrentGroup());
    renderer->render();
    EXPECT_EQ(0, boundFramebuffer());

    // The outer capture ends first: the inner one closes with it, and its
    // own end is then ignored.
    outer->beginWithClear(1, 0, 0, 1);
    inner->beginWithClear(0, 0, 1, 1);
    outer->end();
    EXPECT_EQ(0, renderer->getCurrentGroup());
    inner->end();
    renderer->render();
    EXPECT_EQ(0, boundFramebuffer());
    EXPECT_EQ(255, redAtOrigin(outer));
    EXPECT_EQ(0, redAtOrigin(inner));
    EXPECT_TRUE(Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) == projection);

    // A capture left open is closed once the frame is drawn.
    outer->begin();
    EXPECT_NE(0, renderer->getCurrentGroup());
    renderer->render();
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(Director::EVENT_AFTER_DRAW);
    EXPECT_EQ(0, renderer->getCurrentGroup());
    EXPECT_EQ(0, boundFramebuffer());
    EXPECT_TRUE(Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) == projection);
}
