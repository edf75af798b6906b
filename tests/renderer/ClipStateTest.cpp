// The renderer's clipping state on Mesa: stencil layers clip drawing to the
// product of their shapes (or outside an inverted one), put the stencil
// state back and stay balanced past the layers they have bits for; the
// scissor stack intersects nested rectangles and puts back the scissor
// state each push found.

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/ScissorStack.h"
#include "renderer/StencilLayers.h"
#include "renderer/RendererTestSupport.h"

#include <functional>

using namespace cc;
using corvid::test::rgba;

namespace {

const uint32_t kClipWhite = rgba(255, 255, 255);
const uint32_t kClipBlack = rgba(0, 0, 0);

class ClipStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fx.ctx.ok());
        glClearColor(0, 0, 0, 1);
        glStencilMask(0xFF);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // Fills pixels x0..x1, y0..y1 of the 64 x 64 surface with `colour`
    // under the stencil state in force.
    void fill(float x0, float y0, float x1, float y1, const GLfloat (&colour)[4])
    {
        GLProgram* p = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
        ASSERT_NE(p, nullptr);
        p->use();
        p->setUniformLocationWith4fv(p->getUniformLocationForName("u_color"), colour, 1);
        p->setUniformLocationWithMatrix4fv(p->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX),
                                           Mat4::IDENTITY.m, 1);
        GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        auto c = [](float v) { return v / 32.0f - 1.0f; };
        const GLfloat v[] = {c(x0), c(y0), c(x1), c(y0), c(x1), c(y1), c(x0), c(y1)};
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, v);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }
    // Pixels whose centre is white where `inside` holds and black elsewhere
    // that disagree.
    int mismatches(const std::function<bool(float, float)>& inside) const
    {
        int wrong = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                wrong += fx.ctx.pixel(x, y) != (inside(x + 0.5f, y + 0.5f) ? kClipWhite : kClipBlack);
        return wrong;
    }

    corvid::test::RenderFixture fx;
    StencilLayers layers;
    ScissorStack scissors;
};

bool clipIn(float x, float y, float x0, float y0, float x1, float y1)
{
    return x > x0 && x < x1 && y > y0 && y < y1;
}

const GLfloat kRedFill[4] = {1, 0, 0, 1};
const GLfloat kWhiteFill[4] = {1, 1, 1, 1};

TEST_F(ClipStateTest, StencilLayersClipToTheirShapes)
{
    // Nested: the white fill shows only where both shapes are, and the
    // red shapes themselves write no colour.
    EXPECT_EQ(-1, layers.getCurrentLayer());
    layers.beginLayer(false);
    EXPECT_EQ(0, layers.getCurrentLayer());
    fill(8, 8, 40, 40, kRedFill);
    layers.endStencil();
    layers.beginLayer(false);
    EXPECT_EQ(1, layers.getCurrentLayer());
    fill(24, 24, 56, 56, kRedFill);
    layers.endStencil();
    fill(0, 0, 64, 64, kWhiteFill);
    layers.endLayer();
    EXPECT_EQ(0, layers.getCurrentLayer());
    layers.endLayer();
    EXPECT_EQ(-1, layers.getCurrentLayer());
    EXPECT_EQ(0, mismatches([](float x, float y) { return clipIn(x, y, 24, 24, 40, 40); }));

    // Inverted inside a plain layer: inside the outer shape, outside the
    // inner one. The stencil left by the frame above does not matter.
    glClear(GL_COLOR_BUFFER_BIT);
    layers.beginLayer(false);
    fill(8, 8, 40, 40, kRedFill);
    layers.endStencil();
    layers.beginLayer(true);
    fill(24, 24, 56, 56, kRedFill);
    layers.endStencil();
    fill(0, 0, 64, 64, kWhiteFill);
    layers.endLayer();
    // Back in the outer layer: drawing is clipped by it alone again.
    fill(0, 0, 12, 12, kWhiteFill);
    layers.endLayer();
    EXPECT_EQ(0, mismatches([](float x, float y) {
        return (clipIn(x, y, 8, 8, 40, 40) && !clipIn(x, y, 24, 24, 56, 56)) || clipIn(x, y, 8, 8, 12, 12);
    }));
    // Closed: nothing clips any more.
    fill(0, 0, 64, 64, kWhiteFill);
    EXPECT_EQ(0, mismatches([](float, float) { return true; }));
}

TEST_F(ClipStateTest, StencilLayerClearLeavesNoAttributeOnTheStack)
{
    // The layer's clear quad may not leave the position attribute naming
    // client memory in the finished call's stack (a later draw, or a driver
    // that reads or writes client arrays late, would reach a dead frame).
    layers.beginLayer(false);
    EXPECT_EQ(corvid::test::attributesIntoTheStack(), std::vector<int>{});
    layers.endStencil();
    layers.endLayer();
}

TEST_F(ClipStateTest, StencilLayerPutsBackTheStateItFound)
{
    for (bool enabled : {false, true}) {
        if (enabled)
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        glStencilFunc(GL_LEQUAL, 3, 0x0F);
        glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
        glStencilMask(0xF0);
        glDepthMask(GL_TRUE);

        layers.beginLayer(false);
        GLboolean depthMask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_EQ(GL_FALSE, depthMask) << "the shape writes no depth";
        layers.endStencil();
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_EQ(GL_TRUE, depthMask) << "the content writes depth as before";
        layers.endLayer();

        EXPECT_EQ(enabled, glIsEnabled(GL_STENCIL_TEST) != GL_FALSE);
        const std::pair<GLenum, GLint> expected[] = {
            {GL_STENCIL_FUNC, GL_LEQUAL},        {GL_STENCIL_REF, 3},
            {GL_STENCIL_VALUE_MASK, 0x0F},       {GL_STENCIL_FAIL, GL_INCR},
            {GL_STENCIL_PASS_DEPTH_FAIL, GL_DECR}, {GL_STENCIL_PASS_DEPTH_PASS, GL_INVERT},
            {GL_STENCIL_WRITEMASK, 0xF0},
        };
        for (const auto& [name, value] : expected) {
            GLint v = 0;
            glGetIntegerv(name, &v);
            EXPECT_EQ(value, v) << "GL enum 0x" << std::hex << name;
        }
    }
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
}

TEST_F(ClipStateTest, StencilLayersPastTheirBitsStayBalanced)
{
    EXPECT_EQ(8, StencilLayers::getStencilBits());
    const int depth = StencilLayers::MAX_LAYERS + 2;
    // The layers past the last bit change nothing in GL.
    GLint lastFunc = 0, lastRef = 0, func = 0, ref = 0;
    for (int k = 0; k < depth; ++k) {
        layers.beginLayer(false);
        layers.endStencil();
        if (k == StencilLayers::MAX_LAYERS - 1) {
            glGetIntegerv(GL_STENCIL_FUNC, &lastFunc);
            glGetIntegerv(GL_STENCIL_REF, &lastRef);
        }
    }
    EXPECT_EQ(depth - 1, layers.getCurrentLayer());
    glGetIntegerv(GL_STENCIL_FUNC, &func);
    glGetIntegerv(GL_STENCIL_REF, &ref);
    EXPECT_EQ(GL_EQUAL, lastFunc);
    EXPECT_EQ(lastFunc, func);
    EXPECT_EQ(lastRef, ref);
    GLint mask = 0;
    for (int k = 0; k < depth + 1; ++k)
        layers.endLayer();
    EXPECT_EQ(-1, layers.getCurrentLayer()) << "an extra close does nothing";
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    glGetIntegerv(GL_STENCIL_WRITEMASK, &mask);
    EXPECT_EQ(0xFF, mask & 0xFF);
}

TEST_F(ClipStateTest, ScissorPushesIntersectAndPopsPutBackTheState)
{
    auto box = []() {
        GLint b[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, b);
        return std::vector<GLint>(b, b + 4);
    };
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 3, 4);
    glDisable(GL_SCISSOR_TEST);

    scissors.push(Rect(8, 8, 40, 40), nullptr, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(std::vector<GLint>({8, 8, 40, 40}), box());
    scissors.push(Rect(30, 30, 30, 30), nullptr, 1.0f);
    EXPECT_EQ(std::vector<GLint>({30, 30, 18, 18}), box());
    EXPECT_EQ(2u, scissors.size());
    // Deeper, and apart from everything above: nothing passes.
    scissors.push(Rect(0, 0, 10, 10), nullptr, 1.0f);
    EXPECT_EQ(0, box()[2]);
    EXPECT_EQ(0, box()[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    scissors.pop();
    EXPECT_EQ(std::vector<GLint>({30, 30, 18, 18}), box());
    scissors.pop();
    EXPECT_EQ(std::vector<GLint>({8, 8, 40, 40}), box());
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << "the outer rectangle keeps clipping";
    scissors.pop();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(std::vector<GLint>({1, 2, 3, 4}), box());
    EXPECT_TRUE(scissors.empty());
    scissors.pop();
    EXPECT_EQ(std::vector<GLint>({1, 2, 3, 4}), box()) << "a pop on the empty stack does nothing";

    // Points scale to pixels without a view; a state that was on stays on.
    glEnable(GL_SCISSOR_TEST);
    scissors.push(Rect(4, 5, 10, 6), nullptr, 2.0f);
    EXPECT_EQ(std::vector<GLint>({8, 10, 20, 12}), box());
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(0, mismatches([](float x, float y) { return clipIn(x, y, 8, 10, 28, 22); }));
    scissors.pop();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(std::vector<GLint>({1, 2, 3, 4}), box());
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(ClipStateTest, ScissorIntersection)
{
    struct Case {
        Rect inner, outer, expected;
    };
    const Case cases[] = {
        {Rect(2, 3, 4, 5), Rect(0, 0, 10, 10), Rect(2, 3, 4, 5)},
        {Rect(-5, 5, 10, 10), Rect(0, 0, 10, 10), Rect(0, 5, 5, 5)},
        {Rect(-1, -1, 20, 20), Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)},
        {Rect(20, 1, 5, 5), Rect(0, 0, 10, 10), Rect(20, 1, 0, 0)},
        {Rect(1, 20, 5, 5), Rect(0, 0, 10, 10), Rect(1, 20, 0, 0)},
    };
    for (const Case& c : cases) {
        const Rect r = ScissorStack::intersect(c.inner, c.outer);
        EXPECT_TRUE(r.equals(c.expected)) << c.inner.origin.x << "," << c.inner.origin.y << " -> " << r.origin.x
                                          << "," << r.origin.y << " " << r.size.width << "x" << r.size.height;
    }
    // A rectangle inside comes back as it is, to the bit (recomputing its
    // far sides could round one pixel across a boundary).
    const Rect odd(0.3f, 0.7f, 1.9f, 0.9f);
    const Rect r = ScissorStack::intersect(odd, Rect(0, 0, 10, 10));
    EXPECT_EQ(odd.size.width, r.size.width);
    EXPECT_EQ(odd.size.height, r.size.height);
}

} // namespace
