// The vector draw node: what each setter leaves for drawing, as the frames
// show it, and the GL state a vector frame leaves behind: the blending of
// later sprites, an enclosing clipping node's stencil, the state cache's
// view of GL, and a second director drawing again.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/drawnodes/ClippingNode.h"
#include "drawing/NVGDrawNode.h"
#include "renderer/GLStateCache.h"
#include "renderer/StencilLayers.h"
#include "renderer/VectorPathRenderer.h"

using namespace cc;
using namespace cc::extension;
using namespace corvid::test;

namespace {

const Color4F kVecNodeRed(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F kVecNodeGreen(0.0f, 1.0f, 0.0f, 1.0f);

class VecNodeTest : public DrawNodeRenderTest {
protected:
    size_t drawnCount() const { return count(drawn()); }
    uint8_t redAt(int x, int y) const { return uint8_t(px(x, y) >> 24); }
    uint8_t greenAt(int x, int y) const { return uint8_t(px(x, y) >> 16); }
};

TEST_F(VecNodeTest, ShapesShowAsTheSettersLeaveThem)
{
    NVGDrawNode* node = keep(NVGDrawNode::create());
    frame(node);
    EXPECT_EQ(0u, drawnCount()) << "a new node draws nothing";

    node->drawSolidCircle(Vec2(32, 32), 10.0f, kVecNodeRed);
    frame(node);
    EXPECT_EQ(rgba(255, 0, 0), px(32, 32));
    node->clear();
    frame(node);
    EXPECT_EQ(0u, drawnCount()) << "after clear";

    // A solid polygon keeps the default line colour: it is outlined in
    // opaque black, 1 wide, over its red fill.
    Vec2 square[] = {Vec2(10, 10), Vec2(50, 10), Vec2(50, 50), Vec2(10, 50)};
    node->drawSolidPolygon(square, 4, kVecNodeRed);
    frame(node);
    EXPECT_EQ(rgba(255, 0, 0), px(30, 30));
    EXPECT_LT(redAt(10, 30), 200) << "the black outline darkens the edge";
    EXPECT_EQ(rgba(255, 0, 0), px(12, 30));

    // setOpacityf replaces both alphas.
    node->drawSolidCircle(Vec2(32, 32), 12.0f, kVecNodeRed);
    node->setOpacityf(0.5f);
    EXPECT_EQ(0.5f, node->getLineColor().a);
    EXPECT_EQ(0.5f, node->getFillColor().a);
    frame(node);
    EXPECT_NEAR(redAt(32, 32), 128, 2);

    // A line given a fill strokes the line; the two-point fill shows nothing.
    node->drawLine(Vec2(4, 20), Vec2(60, 20), kVecNodeGreen);
    node->setFill(true);
    node->setFillColor(kVecNodeRed);
    node->setLineWidth(3.0f);
    frame(node);
    EXPECT_EQ(rgba(0, 255, 0), px(32, 20));
    EXPECT_EQ(0u, count(mask([](uint32_t p) { return (p >> 24) > 8; }))) << "no red";

    // A quadratic curve becomes cubic with one more point, and draws
    // nothing with a fifth.
    node->setFill(false);
    node->drawQuadBezier(Vec2(4, 4), Vec2(32, 60), Vec2(60, 4), kVecNodeGreen);
    frame(node);
    const size_t quad = drawnCount();
    EXPECT_GT(quad, 50u);
    node->addPoint(Vec2(60, 60));
    EXPECT_EQ(4u, node->getPoints().size());
    frame(node);
    EXPECT_GT(drawnCount(), 50u);
    EXPECT_NE(quad, drawnCount());
    node->addPoint(Vec2(30, 30));
    frame(node);
    EXPECT_EQ(0u, drawnCount());

    // New points for circles: one circle per point.
    node->drawCircle(Vec2(32, 32), 6.0f, kVecNodeGreen);
    Vec2 centres[] = {Vec2(12, 12), Vec2(50, 50)};
    node->setPoints(centres, 2);
    frame(node);
    EXPECT_EQ(0u, uint32_t(greenAt(32 + 6, 32)));
    EXPECT_GT(greenAt(12 + 6, 12), 100);
    EXPECT_GT(greenAt(50 + 6, 50), 100);
}

TEST_F(VecNodeTest, ArcDirectionIsTwoOnlyForTwo)
{
    struct {
        int given;
        int stored;
    } cases[] = {{2, 2}, {1, 1}, {0, 1}, {5, 1}, {-2, 1}};
    NVGDrawNode* node = keep(NVGDrawNode::create());
    for (const auto& c : cases) {
        node->drawArc(Vec2(32, 32), 10.0f, 0.0f, 90.0f, c.given, kVecNodeGreen);
        EXPECT_EQ(c.stored, node->getDirection()) << c.given;
    }
    EXPECT_FLOAT_EQ(3.14159265f / 2.0f, node->getEndAngle());
    // On screen (y up here), clockwise from 0 to 90 degrees passes below
    // the centre; counter-clockwise goes round the top.
    node->setLineWidth(3.0f);
    node->drawArc(Vec2(32, 32), 20.0f, 0.0f, 90.0f, 2, kVecNodeGreen);
    frame(node);
    EXPECT_GT(greenAt(32 + 14, 32 - 14), 100);
    EXPECT_EQ(0, greenAt(32 - 14, 32 + 14));
    node->drawArc(Vec2(32, 32), 20.0f, 0.0f, 90.0f, 7, kVecNodeGreen);
    frame(node);
    EXPECT_EQ(0, greenAt(32 + 14, 32 - 14));
    EXPECT_GT(greenAt(32 - 14, 32 + 14), 100);
}

TEST_F(VecNodeTest, LaterSpritesKeepTheirBlending)
{
    // Additive sprites before and after a vector node: the cache remembers
    // additive blending, so GL must have it again after the vector frame.
    Node* root = keep(Node::create());
    Sprite* first = box(0, 0, 8, 8, Color4B(0, 255, 0, 128));
    first->setBlendFunc(BlendFunc::ADDITIVE);
    root->addChild(first, 0);
    root->addChild(box(32, 32, 32, 32, Color4B(255, 0, 0, 255)), 1);
    NVGDrawNode* vector = NVGDrawNode::create();
    vector->drawSolidCircle(Vec2(16, 48), 6.0f, kVecNodeGreen);
    root->addChild(vector, 2);
    Sprite* second = box(40, 40, 16, 16, Color4B(0, 255, 0, 128));
    second->setBlendFunc(BlendFunc::ADDITIVE);
    root->addChild(second, 3);
    frame(root);
    // Additive: red plus half green. Premultiplied over would give (128, 255).
    EXPECT_NEAR(redAt(48, 48), 255, 2);
    EXPECT_NEAR(greenAt(48, 48), 128, 2);
}

TEST_F(VecNodeTest, GLStateAfterAFrameIsAsBefore)
{
    struct GLState {
        GLint blend, blendSrc, blendDst, blendEq, stencil, stencilFunc, stencilRef, stencilMask, stencilWrite;
        GLint stencilPass, backFunc, backPass, cull, depth, arrayBuffer, activeTexture, program;
        GLboolean colour[4];
        bool operator==(const GLState& o) const
        {
            return blend == o.blend && blendSrc == o.blendSrc && blendDst == o.blendDst && blendEq == o.blendEq &&
                   stencil == o.stencil && stencilFunc == o.stencilFunc && stencilRef == o.stencilRef &&
                   stencilMask == o.stencilMask && stencilWrite == o.stencilWrite && stencilPass == o.stencilPass &&
                   backFunc == o.backFunc && backPass == o.backPass && cull == o.cull && depth == o.depth &&
                   arrayBuffer == o.arrayBuffer && activeTexture == o.activeTexture && program == o.program &&
                   colour[0] == o.colour[0] && colour[1] == o.colour[1] && colour[3] == o.colour[3];
        }
    };
    auto read = [] {
        GLState s{};
        s.blend = glIsEnabled(GL_BLEND);
        glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrc);
        glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDst);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEq);
        s.stencil = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_FUNC, &s.stencilFunc);
        glGetIntegerv(GL_STENCIL_REF, &s.stencilRef);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.stencilMask);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &s.stencilWrite);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.stencilPass);
        glGetIntegerv(GL_STENCIL_BACK_FUNC, &s.backFunc);
        glGetIntegerv(GL_STENCIL_BACK_PASS_DEPTH_PASS, &s.backPass);
        s.cull = glIsEnabled(GL_CULL_FACE);
        s.depth = glIsEnabled(GL_DEPTH_TEST);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
        glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
        glGetBooleanv(GL_COLOR_WRITEMASK, s.colour);
        return s;
    };
    // Unusual state on the way in, which a frame of every kind of drawing
    // (stencil fill, convex fill, stencil stroke) must leave alone, apart
    // from the program and attributes it tells the cache about.
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_GEQUAL, 3, 0x0F);
    glStencilMask(0x30);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    GL::activeTexture(GL_TEXTURE3);
    GLState before = read();

    VectorPathRenderer* vg = NVGNode::getNVGContext();
    ASSERT_NE(nullptr, vg);
    vg->beginFrame(64, 64, 1.0f);
    vg->beginPath();
    vg->moveTo(32, 4);
    vg->lineTo(49, 57);
    vg->lineTo(4, 24);
    vg->lineTo(60, 24);
    vg->lineTo(15, 57);
    vg->closePath();
    vg->fill();
    vg->setStrokeWidth(3.0f);
    vg->stroke();
    vg->beginPath();
    vg->circle(20, 20, 8);
    vg->fill();
    vg->endFrame();
    EXPECT_GE(vg->getLastFrameStats().drawCalls, 6u);

    GLState after = read();
    EXPECT_EQ(GLint(GL::currentProgram()), after.program);
    before.program = after.program;
    EXPECT_TRUE(before == after);
    GLint attribEnabled = 0;
    for (GLuint i = 0; i < 3; ++i) {
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attribEnabled);
        EXPECT_EQ((GL::enabledVertexAttribs() >> i) & 1u, uint32_t(attribEnabled)) << i;
    }
    glDeleteBuffers(1, &buffer);
    GL::activeTexture(GL_TEXTURE0);
    glBlendEquation(GL_FUNC_ADD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    GL::invalidateStateCache();
}

TEST_F(VecNodeTest, InsideAClippingNodeShapesAndLaterSpritesStayClipped)
{
    // The clip shows x and y from 16 to 48. Inside it: a green disc over the
    // left half, then a red sprite over the right half, drawn after it.
    ClippingNode* clip = keep(ClippingNode::create(box(16, 16, 32, 32, Color4B(255, 255, 255, 255))));
    NVGDrawNode* disc = NVGDrawNode::create();
    disc->drawSolidCircle(Vec2(16, 32), 30.0f, kVecNodeGreen);
    clip->addChild(disc);
    Vec2 star[] = {Vec2(16, 60), Vec2(26, 4), Vec2(0, 40), Vec2(30, 40), Vec2(6, 4)};
    NVGDrawNode* concave = NVGDrawNode::create();
    concave->drawSolidPolygon(star, 5, kVecNodeGreen);
    concave->setLineColor(kVecNodeGreen);
    concave->setLineWidth(3.0f);
    clip->addChild(concave);
    clip->addChild(box(32, 0, 32, 64, Color4B(255, 0, 0, 255)));
    frame(clip);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
            uint32_t p = px(x, y);
            if (!inside) {
                ASSERT_EQ(rgba(0, 0, 0), p) << x << "," << y;
            } else if (x >= 32) {
                ASSERT_EQ(rgba(255, 0, 0), p) << x << "," << y;
            } else {
                ASSERT_EQ(rgba(0, 255, 0), p) << x << "," << y;
            }
        }
    // A sprite after the clipping node is not clipped.
    Node* root = keep(Node::create());
    root->addChild(clip);
    root->addChild(box(0, 0, 4, 4, Color4B(0, 0, 255, 255)));
    frame(root);
    EXPECT_EQ(rgba(0, 0, 255), px(1, 1));
}

TEST_F(VecNodeTest, ShapesInsideNestedClipsDrawUpToTheDeepestTheStencilHolds)
{
    // Clips nested 1 to 9 deep, clip d showing x and y from 2d to 64 - 2d.
    // In the innermost: a green concave fill over the whole frame (counted
    // in the stencil), a convex blue disc, a translucent white stroke
    // crossing itself in the middle, then a red sprite over x below 24.
    // The 8-bit stencil holds the shapes up to 7 clips deep; deeper they
    // are not drawn, and the sprite after them stays clipped. (A ninth clip
    // has no bit left and draws unclipped: its children show within the
    // eighth.)
    const int stencilBits = StencilLayers::getStencilBits();
    ASSERT_EQ(8, stencilBits);
    for (int depth = 1; depth <= 9; ++depth) {
        SCOPED_TRACE(depth);
        ClippingNode* outer = nullptr;
        ClippingNode* innermost = nullptr;
        for (int d = 1; d <= depth; ++d) {
            const int side = 64 - 4 * d;
            ClippingNode* clip = ClippingNode::create(box(float(2 * d), float(2 * d), side, side, Color4B(255, 255, 255, 255)));
            if (innermost)
                innermost->addChild(clip);
            else
                outer = keep(clip);
            innermost = clip;
        }
        Vec2 notched[] = {Vec2(-10, -10), Vec2(74, -10), Vec2(74, 74), Vec2(32, 70), Vec2(-10, 74)};
        NVGDrawNode* fill = NVGDrawNode::create();
        fill->drawSolidPolygon(notched, 5, kVecNodeGreen);
        fill->setLineColor(Color4F(0.0f, 0.0f, 0.0f, -1.0f));
        innermost->addChild(fill);
        NVGDrawNode* disc = NVGDrawNode::create();
        disc->drawSolidCircle(Vec2(44, 16), 3.0f, Color4F(0.0f, 0.0f, 1.0f, 1.0f));
        innermost->addChild(disc);
        Vec2 zigzag[] = {Vec2(24, 24), Vec2(40, 40), Vec2(40, 24), Vec2(24, 40)};
        NVGDrawNode* stroke = NVGDrawNode::create();
        stroke->drawPolygon(zigzag, 4, true, Color4F(1.0f, 1.0f, 1.0f, 0.5f));
        stroke->setLineWidth(4.0f);
        innermost->addChild(stroke);
        innermost->addChild(box(0, 0, 24, 64, Color4B(255, 0, 0, 255)));
        frame(outer);

        const bool drawn = depth <= 7;
        const int shown = 2 * std::min(depth, 8); // the clip in force
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool inside = x >= shown && x < 64 - shown && y >= shown && y < 64 - shown;
                uint32_t p = px(x, y);
                if (!inside) {
                    ASSERT_EQ(rgba(0, 0, 0), p) << x << "," << y;
                } else if (x < 24) {
                    ASSERT_EQ(rgba(255, 0, 0), p) << x << "," << y;
                }
            }
        if (drawn) {
            EXPECT_EQ(rgba(0, 255, 0), px(36, 45));
            EXPECT_EQ(rgba(0, 0, 255), px(44, 16));
            // The stroke's crossing blends once: green under half white.
            EXPECT_NEAR(int(redAt(32, 32)), 128, 3);
            EXPECT_NEAR(int(greenAt(32, 32)), 255, 1);
        } else {
            EXPECT_EQ(rgba(0, 0, 0), px(36, 45));
            EXPECT_EQ(rgba(0, 0, 0), px(44, 16));
            EXPECT_EQ(rgba(0, 0, 0), px(32, 32));
        }
    }
}

TEST_F(VecNodeTest, AClipClosedEarlierLeavesNoMarkOnLaterShapes)
{
    // Eight clips nested over the whole frame leave every stencil bit set.
    // A later clip showing x below 32 holds a green concave fill over the
    // whole frame and then a red sprite over the top rows: neither shows on
    // the right.
    Node* root = keep(Node::create());
    Node* parent = root;
    for (int d = 0; d < 8; ++d) {
        ClippingNode* clip = ClippingNode::create(box(0, 0, 64, 64, Color4B(255, 255, 255, 255)));
        parent->addChild(clip);
        parent = clip;
    }
    parent->addChild(box(0, 0, 1, 1, Color4B(0, 0, 0, 255)));
    ClippingNode* left = ClippingNode::create(box(0, 0, 32, 64, Color4B(255, 255, 255, 255)));
    Vec2 notched[] = {Vec2(-10, -10), Vec2(74, -10), Vec2(74, 74), Vec2(32, 70), Vec2(-10, 74)};
    NVGDrawNode* fill = NVGDrawNode::create();
    fill->drawSolidPolygon(notched, 5, kVecNodeGreen);
    fill->setLineColor(Color4F(0.0f, 0.0f, 0.0f, -1.0f));
    left->addChild(fill);
    left->addChild(box(0, 56, 64, 8, Color4B(255, 0, 0, 255)));
    root->addChild(left);
    frame(root);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t want = x >= 32 ? rgba(0, 0, 0) : y >= 56 ? rgba(255, 0, 0) : rgba(0, 255, 0);
            ASSERT_EQ(want, px(x, y)) << x << "," << y;
        }
}

TEST_F(VecNodeTest, ASecondDirectorDrawsShapesAgain)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        NVGDrawNode* node = keep(NVGDrawNode::create());
        node->drawSolidCircle(Vec2(32, 32), 12.0f, kVecNodeRed);
        frame(node);
        EXPECT_EQ(rgba(255, 0, 0), px(32, 32));
        EXPECT_EQ(rgba(0, 0, 0), px(2, 2));
        // The director's end frees the path renderer with its context.
        TearDown();
        SetUp();
    }
}

} // namespace
