// Stencil and scissor clipping on Mesa: the exact regions nested, inverted
// and alpha-tested clipping show, the GL state after the nodes, and
// rectangles under scaled parents and inside each other.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/drawnodes/ClippingNode.h"
#include "2d/drawnodes/ClippingRectangleNode.h"

using namespace cc;
using namespace corvid::test;

namespace {

const Color4B kWhite(255, 255, 255, 255);
const Color4B kRed(255, 0, 0, 255);

bool in(float x, float y, float x0, float y0, float x1, float y1)
{
    return x > x0 && x < x1 && y > y0 && y < y1;
}

class ClippingNodeTest : public DrawNodeRenderTest {
protected:
    Sprite* full(Color4B c) { return box(0, 0, 64, 64, c); }
    Mask colour(uint32_t c) const
    {
        return mask([c](uint32_t p) { return near(p, c, 2); });
    }
    // A 16 x 16 stencil sprite at (x, y): the left half has alpha `left`,
    // the right half is opaque.
    Sprite* halfTransparent(float x, float y, uint8_t left)
    {
        std::vector<uint8_t> bytes;
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i)
                bytes.insert(bytes.end(), {255, 255, 255, i < 8 ? left : uint8_t(255)});
        Sprite* s = Sprite::createWithTexture(texture(16, 16, bytes));
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(x, y);
        return s;
    }
};

TEST_F(ClippingNodeTest, NestedClippingShowsTheProductOfTheMasks)
{
    ClippingNode* outer = keep(ClippingNode::create(box(10, 10, 30, 30, kWhite)));
    outer->addChild(full(kRed));
    ClippingNode* inner = ClippingNode::create(box(25, 25, 30, 30, kWhite));
    inner->addChild(full(kWhite));
    outer->addChild(inner);
    frame(outer);
    EXPECT_EQ(colour(rgba(255, 255, 255)), centres([](float x, float y) { return in(x, y, 25, 25, 40, 40); }));
    EXPECT_EQ(colour(rgba(255, 0, 0)), centres([](float x, float y) {
                  return in(x, y, 10, 10, 40, 40) && !in(x, y, 25, 25, 40, 40);
              }));
    EXPECT_EQ(-1, ClippingNode::getCurrentLayer());

    // Inverted: everywhere except the stencil.
    ClippingNode* inverted = keep(ClippingNode::create(box(10, 20, 30, 12, kWhite)));
    inverted->setInverted(true);
    inverted->addChild(full(kWhite));
    frame(inverted);
    EXPECT_EQ(colour(rgba(255, 255, 255)), centres([](float x, float y) { return !in(x, y, 10, 20, 40, 32); }));

    // No stencil: nothing, or everything when inverted.
    ClippingNode* bare = keep(ClippingNode::create());
    bare->addChild(full(kWhite));
    frame(bare);
    EXPECT_EQ(0u, count(drawn()));
    bare->setInverted(true);
    frame(bare);
    EXPECT_EQ(size_t(64 * 64), count(drawn()));

    // Only a stencil and no children: no commands at all.
    ClippingNode* empty = keep(ClippingNode::create(full(kWhite)));
    EXPECT_FALSE(empty->hasContent());
    frame(empty);
    EXPECT_EQ(0, renderer->getDrawnBatches());
    EXPECT_EQ(0u, count(drawn()));
}

TEST_F(ClippingNodeTest, AlphaThresholdsApplyPerNode)
{
    // Two clipping nodes in one frame over the same half-transparent
    // stencil (left half alpha 0.3): the one with threshold 0.05 clips to
    // the whole sprite, the one with 0.5 to its opaque half only, and one
    // with the default 1 to the whole quad.
    Node* scene = keep(Node::create());
    const float thresholds[] = {0.05f, 0.5f, 1.0f};
    for (int k = 0; k < 3; ++k) {
        ClippingNode* c = ClippingNode::create(halfTransparent(4.0f + 20.0f * float(k), 24, 77));
        c->setAlphaThreshold(thresholds[k]);
        c->addChild(full(kWhite));
        scene->addChild(c);
    }
    frame(scene);
    EXPECT_EQ(colour(rgba(255, 255, 255)), centres([](float x, float y) {
                  return in(x, y, 4, 24, 20, 40) || in(x, y, 32, 24, 40, 40) || in(x, y, 44, 24, 60, 40);
              }));
}

TEST_F(ClippingNodeTest, StencilStateIsAsBeforeTheNode)
{
    ClippingNode* outer = keep(ClippingNode::create(box(10, 10, 30, 30, kWhite)));
    ClippingNode* inner = ClippingNode::create(box(20, 20, 30, 30, kWhite));
    inner->addChild(full(kWhite));
    outer->addChild(inner);

    for (bool enabled : {false, true}) {
        if (enabled)
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        glStencilFunc(GL_LEQUAL, 3, 0x0F);
        glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
        glStencilMask(0xF0);
        glDepthMask(GL_TRUE);
        // The frame clears with these masks in place: the stencil is cleared
        // apart from them by the test below.
        glStencilMask(0xFF);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glStencilMask(0xF0);
        renderer->clearDrawStats();
        outer->visit(renderer, Mat4::IDENTITY, VISIT_TRANSFORM_DIRTY);
        renderer->render();

        EXPECT_EQ(enabled, glIsEnabled(GL_STENCIL_TEST) != GL_FALSE);
        GLint v = 0;
        glGetIntegerv(GL_STENCIL_FUNC, &v);
        EXPECT_EQ(GL_LEQUAL, v);
        glGetIntegerv(GL_STENCIL_REF, &v);
        EXPECT_EQ(3, v);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &v);
        EXPECT_EQ(0x0F, v);
        glGetIntegerv(GL_STENCIL_FAIL, &v);
        EXPECT_EQ(GL_INCR, v);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &v);
        EXPECT_EQ(GL_DECR, v);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &v);
        EXPECT_EQ(GL_INVERT, v);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &v);
        EXPECT_EQ(0xF0, v);
        GLboolean depthMask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_EQ(GL_TRUE, depthMask);
        EXPECT_EQ(-1, ClippingNode::getCurrentLayer());
    }
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
}

TEST_F(ClippingNodeTest, NestingDeeperThanTheStencilBitsDrawsUnclipped)
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    ASSERT_EQ(8, bits);
    LogCapture logs;
    // Nine levels, each clipping to a smaller square; the innermost (the
    // ninth) cannot have a bit of its own and draws its child unclipped
    // within the eight above it.
    ClippingNode* root = keep(ClippingNode::create(box(0, 0, 64, 64, kWhite)));
    ClippingNode* level = root;
    for (int k = 1; k < 9; ++k) {
        ClippingNode* next = ClippingNode::create(box(float(k), float(k), 64 - 2 * k, 64 - 2 * k, kWhite));
        level->addChild(next);
        level = next;
    }
    level->setStencil(box(30, 30, 4, 4, kWhite));
    level->addChild(full(kWhite));
    frame(root);
    EXPECT_TRUE(logs.contains("drawn without clipping"));
    EXPECT_EQ(colour(rgba(255, 255, 255)), centres([](float x, float y) { return in(x, y, 7, 7, 57, 57); }));
    EXPECT_EQ(-1, ClippingNode::getCurrentLayer());
}

TEST_F(ClippingNodeTest, RectangleUnderAScaledParent)
{
    // Parent at (4, 4) scaled by 2; region (2, 3, 10, 8) in the clipping
    // node's space lands on (8, 10) .. (28, 26) on the screen.
    Node* parent = keep(Node::create());
    parent->setPosition(4, 4);
    parent->setScale(2);
    ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(2, 3, 10, 8));
    clip->addChild(box(-2, -2, 64, 64, kWhite));
    parent->addChild(clip);
    frame(parent);
    EXPECT_EQ(drawn(), centres([](float x, float y) { return in(x, y, 8, 10, 28, 26); }));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // Disabled: no clipping and no change to the scissor state.
    clip->setClippingEnabled(false);
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 3, 4);
    glDisable(GL_SCISSOR_TEST);
    frame(parent);
    EXPECT_GT(count(drawn()), size_t(60 * 60));
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(1, box[0]);
    EXPECT_EQ(4, box[3]);
}

TEST_F(ClippingNodeTest, NestedRectanglesIntersectAndTheOuterKeepsClipping)
{
    ClippingRectangleNode* outer = keep(ClippingRectangleNode::create(Rect(8, 8, 40, 40)));
    ClippingRectangleNode* inner = ClippingRectangleNode::create(Rect(30, 30, 30, 30));
    inner->addChild(full(kWhite));
    outer->addChild(inner, 0);
    // Drawn after the inner rectangle ended: still clipped by the outer.
    Sprite* after = full(kRed);
    outer->addChild(after, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 64);
    frame(outer);
    EXPECT_EQ(colour(rgba(255, 0, 0)), centres([](float x, float y) { return in(x, y, 8, 8, 48, 48); }));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << "the scissor test is on again as before the node";

    // The intersection shows when the red layer goes.
    after->setVisible(false);
    frame(outer);
    EXPECT_EQ(drawn(), centres([](float x, float y) { return in(x, y, 30, 30, 48, 48); }));

    // Rectangles that do not meet clip everything away.
    inner->setClippingRegion(Rect(50, 50, 10, 10));
    frame(outer);
    EXPECT_EQ(0u, count(drawn()));
    glDisable(GL_SCISSOR_TEST);
}

} // namespace
