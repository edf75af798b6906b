// The render-target stack on a real Mesa context: nested pushes each return
// to the framebuffer and viewport drawn before them, a pop to an outer level
// drops captures left open inside it, clears and read-back leave the
// context's clear values and pack alignment alone, and target creation
// keeps the bindings in force.

#include "renderer/RenderTargets.h"
#include "support/GLTestContext.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace cc;
using corvid::test::GLTestContext;

// Fixture for the stack tests. RenderTargets is a singleton, so its stack outlives a test while
// the context is created anew for each one; SetUp therefore insists on an empty stack, and
// TearDown empties it again.
class RenderTargetsStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctx.ok());
        ASSERT_EQ(targets->depth(), 0u);
        // The cases expect exactly this viewport, {0, 0, 64, 64}, once their last capture is
        // popped.
        glViewport(0, 0, 64, 64);
    }
    void TearDown() override
    {
        // A failed case must not leave entries for the next one.
        if (targets->depth() > 0)
            targets->popTo(0);
        // Runs after the stack is emptied, so no entry still names a framebuffer deleted here. The
        // textures attached to them go last, and ctx is still alive because members are destroyed
        // only after TearDown.
        for (GLuint fbo : framebuffers)
            targets->deleteFramebuffer(fbo);
        if (!textures.empty())
            glDeleteTextures(GLsizei(textures.size()), textures.data());
    }

    // A framebuffer drawing into a w x h RGBA texture.
    GLuint target(int w, int h)
    {
        // The texture gets no initial data, so its contents are undefined until a test clears it.
        // Both names are recorded for TearDown, and a failed completeness check is only an EXPECT,
        // so the framebuffer is still recorded and returned.
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        textures.push_back(tex);
        GLuint fbo = targets->createFramebuffer();
        EXPECT_EQ(targets->attachColor(fbo, tex), GLenum(GL_FRAMEBUFFER_COMPLETE));
        framebuffers.push_back(fbo);
        return fbo;
    }

    static std::array<GLint, 4> viewport()
    {
        std::array<GLint, 4> v{};
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    }

    // The RGBA pixel at (x, y) of the framebuffer bound now.
    static std::array<unsigned char, 4> pixelAt(int x, int y)
    {
        std::array<unsigned char, 4> p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // Declared first so that the context exists before the other members are set up and is
    // destroyed after them.
    GLTestContext ctx{64, 64};
    RenderTargets* targets = RenderTargets::getInstance();
    std::vector<GLuint> framebuffers;
    std::vector<GLuint> textures;
};

using Viewport = std::array<GLint, 4>;
using Pixel = std::array<unsigned char, 4>;

TEST_F(RenderTargetsStackTest, NestedPushesReturnToTheOuterTargetAndViewport)
{
    const GLuint outer = target(8, 8);
    const GLuint inner = target(4, 4);

    const size_t outerLevel = targets->push(outer, 0, 0, 8, 8);
    EXPECT_EQ(outerLevel, 0u);
    EXPECT_EQ(targets->boundFramebuffer(), outer);
    EXPECT_EQ(viewport(), (Viewport{0, 0, 8, 8}));
    targets->clear(GL_COLOR_BUFFER_BIT, 1, 0, 0, 1, 1, 0);

    // This viewport covers only pixels 1 to 2 in each direction, but glClear ignores the viewport,
    // so the green clear below fills the whole 4 x 4 texture.
    const size_t innerLevel = targets->push(inner, 1, 1, 2, 2);
    EXPECT_EQ(innerLevel, 1u);
    EXPECT_EQ(targets->boundFramebuffer(), inner);
    EXPECT_EQ(viewport(), (Viewport{1, 1, 2, 2}));
    targets->clear(GL_COLOR_BUFFER_BIT, 0, 1, 0, 1, 1, 0);

    targets->popTo(innerLevel);
    EXPECT_EQ(targets->depth(), 1u);
    EXPECT_EQ(targets->boundFramebuffer(), outer);
    EXPECT_EQ(viewport(), (Viewport{0, 0, 8, 8}));
    // Still the outer texture's red: the inner clear went to its own target.
    EXPECT_EQ(pixelAt(7, 7), (Pixel{255, 0, 0, 255}));

    targets->pop();
    EXPECT_EQ(targets->depth(), 0u);
    EXPECT_EQ(targets->boundFramebuffer(), 0u);
    EXPECT_EQ(viewport(), (Viewport{0, 0, 64, 64}));

    // A push without a rectangle leaves the viewport alone. Pixel (3, 3) lies outside the inner
    // viewport used earlier, yet it is green because that clear was not limited by it.
    targets->push(inner);
    EXPECT_EQ(pixelAt(3, 3), (Pixel{0, 255, 0, 255}));
    targets->pop();
}

TEST_F(RenderTargetsStackTest, PopToAnOuterLevelDropsCapturesLeftOpenInside)
{
    const GLuint a = target(4, 4);
    const GLuint b = target(4, 4);
    const GLuint c = target(4, 4);
    const GLuint d = target(4, 4);
    targets->push(a, 0, 0, 4, 4);
    // Level 1, since a's entry is level 0. Popping to it must remove b, c and d together, going
    // from depth 4 to 1, and bring back the 4 x 4 viewport that was in force before b was pushed,
    // not the 3 x 3 or 2 x 2 one set later.
    const size_t kept = targets->push(b, 0, 0, 3, 3);
    targets->push(c, 0, 0, 2, 2);
    targets->push(d);

    targets->popTo(kept);
    EXPECT_EQ(targets->depth(), 1u);
    EXPECT_EQ(targets->boundFramebuffer(), a);
    EXPECT_EQ(viewport(), (Viewport{0, 0, 4, 4}));

    // Levels no longer on the stack change nothing.
    targets->popTo(kept);
    // 5 is above the current depth of 1, so there is nothing to pop and a stays bound.
    targets->popTo(5);
    EXPECT_EQ(targets->depth(), 1u);
    EXPECT_EQ(targets->boundFramebuffer(), a);

    targets->pop();
    // The first pop removed a's entry; this one meets an empty stack and must leave depth,
    // framebuffer and viewport as they are.
    targets->pop();
    EXPECT_EQ(targets->depth(), 0u);
    EXPECT_EQ(targets->boundFramebuffer(), 0u);
    EXPECT_EQ(viewport(), (Viewport{0, 0, 64, 64}));
}

TEST_F(RenderTargetsStackTest, ThePopPutsBackTheViewportOnlyWhenThePushSavedIt)
{
    const GLuint a = target(4, 4);
    size_t level = targets->push(a);
    EXPECT_EQ(viewport(), (Viewport{0, 0, 64, 64}));
    // The push saved no viewport, so this change survives the pop: the framebuffer goes back to 0
    // but the viewport stays 4 x 4.
    targets->setViewport(0, 0, 4, 4);
    targets->popTo(level);
    EXPECT_EQ(targets->boundFramebuffer(), 0u);
    EXPECT_EQ(viewport(), (Viewport{0, 0, 4, 4}));

    // Saved at the push, before the viewports set inside the capture.
    targets->setViewport(0, 0, 64, 64);
    // Saves the viewport without changing it. Two different viewports follow, so the pop has to
    // return to the one from the push and not merely to the previous setting.
    level = targets->pushRestoringViewport(a);
    EXPECT_EQ(targets->boundFramebuffer(), a);
    EXPECT_EQ(viewport(), (Viewport{0, 0, 64, 64}));
    targets->setViewport(0, 0, 32, 32);
    targets->setViewport(1, 1, 2, 2);
    targets->popTo(level);
    EXPECT_EQ(targets->boundFramebuffer(), 0u);
    EXPECT_EQ(viewport(), (Viewport{0, 0, 64, 64}));
}

TEST_F(RenderTargetsStackTest, ClearsKeepTheContextsClearValues)
{
    const GLuint a = target(4, 4);
    // None of these equal GL's defaults or the values passed to the clears below, so a clear that
    // left its own values behind, or reset them to the defaults, would be noticed.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClearDepthf(0.5f);
    glClearStencil(3);
    targets->push(a, 0, 0, 4, 4);

    struct Case {
        const char* name;
        bool withColor;
        Pixel expected;
    };
    const Case cases[] = {
        {"given values", false, Pixel{255, 0, 255, 255}},
        {"given colour", true, Pixel{0, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This overload takes no depth or stencil value, only a colour. The target has no depth or
        // stencil attachment, so those mask bits change no pixels; what matters is the clear state
        // read back afterwards.
        if (c.withColor)
            targets->clearWithColor(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0, 1, 1, 1);
        else
            targets->clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, 1, 0, 1, 1, 0.0f, 7);
        EXPECT_EQ(pixelAt(2, 2), c.expected);
        GLfloat color[4] = {0, 0, 0, 0};
        GLfloat depth = 0;
        GLint stencil = 0;
        glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
        EXPECT_FLOAT_EQ(color[0], 0.25f);
        EXPECT_FLOAT_EQ(color[1], 0.5f);
        EXPECT_FLOAT_EQ(color[2], 0.75f);
        EXPECT_FLOAT_EQ(depth, 0.5f);
        EXPECT_EQ(stencil, 3);
    }
    // The context's own values reach GL through the plain clear.
    targets->clear(GL_COLOR_BUFFER_BIT);
    // The clear colour scaled to bytes: 0.25 * 255 = 63.75 gives 64, 0.5 * 255 = 127.5 gives 128,
    // and 0.75 * 255 = 191.25 gives 191.
    EXPECT_EQ(pixelAt(1, 1), (Pixel{64, 128, 191, 255}));
    targets->pop();
}

TEST_F(RenderTargetsStackTest, ReadPixelsReadsBottomRowFirstAndKeepsPackAlignment)
{
    const GLuint a = target(3, 2);
    targets->push(a, 0, 0, 3, 2);
    targets->clear(GL_COLOR_BUFFER_BIT, 0, 0, 1, 1, 1, 0);
    glEnable(GL_SCISSOR_TEST);
    // glClear does obey the scissor box, so only row y = 1 turns red and the bottom row stays
    // blue. The two rows can then be told apart in the output.
    glScissor(0, 1, 3, 1);
    targets->clear(GL_COLOR_BUFFER_BIT, 1, 0, 0, 1, 1, 0);
    glDisable(GL_SCISSOR_TEST);

    // A row is 3 * 4 = 12 bytes. Read with alignment 8 it would be padded to 16, so the top row
    // would start at byte 16 instead of 12 and end at byte 27, overwriting the four 0xAB guard
    // bytes that start at 24. The read must use a tighter alignment and then put 8 back.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    std::vector<unsigned char> out(3 * 2 * 4 + 4, 0xAB);
    targets->readPixels(3, 2, out.data());
    GLint pack = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    EXPECT_EQ(pack, 8);
    for (int i = 0; i < 3; ++i) {
        // Offset 2 is the blue byte of a bottom pixel; the next check takes the red byte of the
        // top row, which starts at byte 12.
        EXPECT_EQ(out[size_t(i) * 4 + 2], 255) << "bottom row, pixel " << i;
        EXPECT_EQ(out[12 + size_t(i) * 4 + 0], 255) << "top row, pixel " << i;
    }
    // Nothing written past w x h pixels.
    EXPECT_EQ(out[24], 0xAB);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    targets->pop();
}

TEST_F(RenderTargetsStackTest, TextureTargetsKeepTheBindingsInForce)
{
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    textures.push_back(tex);
    const GLuint outer = target(4, 4);
    GLuint otherRb = 0;
    glGenRenderbuffers(1, &otherRb);
    // A non-zero renderbuffer and, through the push, a non-zero framebuffer are bound, so creation
    // code that simply bound 0 when done would fail the checks below.
    glBindRenderbuffer(GL_RENDERBUFFER, otherRb);
    targets->push(outer);

    struct Case {
        GLenum format;
        bool complete;
        bool depth;
    };
    // Format 0 asks for no depth buffer, so rb stays 0. The others are 8 x 8 like the texture, as
    // ES 2 requires attachments of equal size.
    const Case cases[] = {
        {0, true, false},
        {GL_DEPTH_COMPONENT16, true, true},
        {GL_DEPTH24_STENCIL8_OES, true, true},
        // Not a depth format: attached as depth, the target is incomplete.
        {GL_RGBA4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        GLuint fbo = 0;
        GLuint rb = 0;
        const GLenum status = targets->createTextureTarget(tex, c.format, 8, 8, &fbo, &rb);
        targets->discardErrors();
        EXPECT_EQ(status == GL_FRAMEBUFFER_COMPLETE, c.complete) << std::hex << status;
        // Names are handed out even when the target is incomplete, so the caller has to delete
        // them in that case too.
        EXPECT_NE(fbo, 0u);
        EXPECT_EQ(rb != 0, c.depth);
        EXPECT_EQ(targets->boundFramebuffer(), outer);
        GLint boundRb = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &boundRb);
        EXPECT_EQ(GLuint(boundRb), otherRb);
        targets->deleteFramebuffer(fbo);
        targets->deleteRenderbuffer(rb);
    }
    targets->pop();
    glDeleteRenderbuffers(1, &otherRb);
}

} // namespace
