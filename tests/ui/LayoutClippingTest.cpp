// Layout clipping drawn headless on Mesa (points = pixels) and read back.
// The expected regions are ImageMagick -draw fills of shapes worked out by
// hand (4 x 4 samples per pixel without antialiasing, pixels at least half
// covered, as tests/fixtures/drawnodes/make.sh draws them): exact where the
// shapes are axis-aligned, all but the rim pixels of a slanted edge where
// one is rotated.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/drawnodes/ClippingNode.h"
#include "2d/drawnodes/DrawNode.h"
#include "renderer/Renderer.h"
#include "ui/Layout.h"

#include <cmath>
#include <sstream>

using namespace cc;
using namespace corvid::test;
using cc::ui::Layout;

namespace {

const Color4B kWhite(255, 255, 255, 255);
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);

using Corners = std::vector<Vec2>;

Corners clipRect(float x0, float y0, float x1, float y1)
{
    return {Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y1)};
}

// ImageMagick's fill of the polygons (engine points, y up) as a 64 x 64
// mask, bottom row first.
Mask imageMagickFill(const std::vector<Corners>& polygons)
{
    TempDir dir;
    std::ostringstream cmd;
    cmd << "convert -size 256x256 xc:black +antialias -fill white";
    for (const Corners& polygon : polygons) {
        cmd << " -draw 'polygon";
        for (const Vec2& p : polygon)
            cmd << ' ' << 4 * p.x - 0.5f << ',' << 255.5f - 4 * p.y;
        cmd << "'";
    }
    cmd << " -scale 64x64 -threshold 50% -depth 8 gray:" << dir.file("m.gray");
    EXPECT_EQ(run(cmd.str()), 0) << cmd.str();
    const std::string bytes = readFile(dir.file("m.gray"));
    Mask m(64 * 64, 0);
    if (bytes.size() != m.size()) {
        ADD_FAILURE() << "mask of " << bytes.size() << " bytes";
        return m;
    }
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            m[size_t(y) * 64 + size_t(x)] = bytes[size_t(63 - y) * 64 + size_t(x)] != 0;
    return m;
}

Mask both(const Mask& a, const Mask& b)
{
    Mask m(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        m[i] = a[i] && b[i];
    return m;
}

Mask without(const Mask& a, const Mask& b)
{
    Mask m(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        m[i] = a[i] && !b[i];
    return m;
}

// Pixels next to an edge of the mask (their 3 x 3 neighbourhood holds both
// values): where a slanted edge may fall either way.
Mask rim(const Mask& m)
{
    Mask r(m.size(), 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool in = false, out = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int u = std::clamp(x + dx, 0, 63), v = std::clamp(y + dy, 0, 63);
                    (m[size_t(v) * 64 + size_t(u)] ? in : out) = true;
                }
            r[size_t(y) * 64 + size_t(x)] = in && out;
        }
    return r;
}

// Equal masks, apart from the pixels of `ignore`; names the first mismatch.
::testing::AssertionResult sameMask(const Mask& got, const Mask& want, const Mask& ignore = Mask())
{
    size_t bad = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const size_t i = size_t(y) * 64 + size_t(x);
            if (!ignore.empty() && ignore[i])
                continue;
            if (bool(got[i]) != bool(want[i])) {
                if (bad++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    if (bad == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad << " pixels differ, the first at (" << firstX << ", " << firstY
                                         << ")";
}

// A layout that says when it is destroyed.
class LayoutClipWatched : public Layout {
public:
    static LayoutClipWatched* create(bool* destroyed)
    {
        auto* layout = createWith<LayoutClipWatched>([](LayoutClipWatched* l) { return l->init(); });
        layout->_destroyed = destroyed;
        return layout;
    }
    ~LayoutClipWatched() override
    {
        if (_destroyed)
            *_destroyed = true;
    }

private:
    bool* _destroyed = nullptr;
};

// A node whose drawing removes a node from its parent, as a script's draw
// handler may.
class LayoutClipRemover : public Node {
public:
    static LayoutClipRemover* create(Node* victim)
    {
        auto* node = createWith<LayoutClipRemover>([](LayoutClipRemover* n) { return n->init(); });
        node->_victim = victim;
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override
    {
        if (_victim)
            _victim->removeFromParent();
        _victim = nullptr;
    }

private:
    Node* _victim = nullptr;
};

class LayoutClippingTest : public DrawNodeRenderTest {
protected:
    Mask colour(uint32_t c) const
    {
        return mask([c](uint32_t p) { return near(p, c, 2); });
    }
    static Layout* clipping(Layout::ClippingType type, Vec2 position, Size size)
    {
        Layout* layout = Layout::create();
        layout->setClippingEnabled(true);
        layout->setClippingType(type);
        layout->setPosition(position);
        layout->setContentSize(size);
        return layout;
    }
    // A sprite covering the whole window, whatever the parent's position.
    Sprite* cover(Node* parent, Color4B c)
    {
        const Vec2 origin = parent->convertToNodeSpace(Vec2(0, 0));
        Sprite* s = box(origin.x - 64, origin.y - 64, 192, 192, c);
        parent->addChild(s);
        return s;
    }
};

TEST_F(LayoutClippingTest, NestedStencilLayoutsOneRotated)
{
    // Outer: (8, 8) .. (52, 48) over red. Inner: 30 x 16 at (12, 6) inside
    // it, so its origin is at (20, 14), turned 30 degrees clockwise about
    // that origin, over white.
    Layout* outer = keep(clipping(Layout::ClippingType::STENCIL, Vec2(8, 8), Size(44, 40)));
    cover(outer, kRed);
    Layout* inner = clipping(Layout::ClippingType::STENCIL, Vec2(12, 6), Size(30, 16));
    inner->setRotation(30);
    outer->addChild(inner);
    cover(inner, kWhite);
    frame(outer);

    const float c = std::cos(float(M_PI) / 6), s = std::sin(float(M_PI) / 6);
    auto turned = [&](float x, float y) { return Vec2(20 + x * c + y * s, 14 - x * s + y * c); };
    const Mask outerRect = imageMagickFill({clipRect(8, 8, 52, 48)});
    const Mask innerShape = imageMagickFill({{turned(0, 0), turned(30, 0), turned(30, 16), turned(0, 16)}});
    const Mask white = both(outerRect, innerShape);
    EXPECT_TRUE(sameMask(colour(rgba(255, 255, 255)), white, rim(innerShape)));
    EXPECT_TRUE(sameMask(colour(rgba(255, 0, 0)), without(outerRect, innerShape), rim(innerShape)));
    EXPECT_TRUE(sameMask(drawn(), outerRect));
    EXPECT_GT(count(white), 200u);
    EXPECT_EQ(ClippingNode::getCurrentLayer(), -1);

    // Drawn again, the same (the stencil bits are cleared per layer).
    const Mask first = drawn();
    frame(outer);
    EXPECT_TRUE(sameMask(drawn(), first));
}

TEST_F(LayoutClippingTest, StencilLayoutAndClippingNodeNestEitherWay)
{
    const Mask outerRect = imageMagickFill({clipRect(10, 10, 40, 40)});
    const Mask innerRect = imageMagickFill({clipRect(25, 20, 55, 50)});

    // A stencil layout inside a clipping node.
    ClippingNode* node = keep(ClippingNode::create(box(10, 10, 30, 30, kWhite)));
    cover(node, kRed);
    Layout* inner = clipping(Layout::ClippingType::STENCIL, Vec2(25, 20), Size(30, 30));
    node->addChild(inner);
    cover(inner, kWhite);
    frame(node);
    EXPECT_TRUE(sameMask(colour(rgba(255, 255, 255)), both(outerRect, innerRect)));
    EXPECT_TRUE(sameMask(colour(rgba(255, 0, 0)), without(outerRect, innerRect)));
    EXPECT_EQ(ClippingNode::getCurrentLayer(), -1);

    // A clipping node inside a stencil layout.
    Layout* outer = keep(clipping(Layout::ClippingType::STENCIL, Vec2(10, 10), Size(30, 30)));
    cover(outer, kRed);
    ClippingNode* innerNode = ClippingNode::create(box(15, 10, 30, 30, kWhite));
    outer->addChild(innerNode);
    cover(innerNode, kWhite);
    frame(outer);
    EXPECT_TRUE(sameMask(colour(rgba(255, 255, 255)), both(outerRect, innerRect)));
    EXPECT_TRUE(sameMask(colour(rgba(255, 0, 0)), without(outerRect, innerRect)));
    EXPECT_EQ(ClippingNode::getCurrentLayer(), -1);
}

TEST_F(LayoutClippingTest, NestedScissorLayoutsAnchoredAtTheirCentres)
{
    // Outer: 40 x 30 centred on (32, 32): (12, 17) .. (52, 47). Inner: 30 x
    // 30 centred on (40, 30) of the outer, that is (37, 32) .. (67, 62),
    // cut to (37, 32) .. (52, 47). After the inner layout the outer box
    // clips again: a green band drawn last over (12, 17) .. (52, 25)
    // in outer space.
    Layout* outer = keep(clipping(Layout::ClippingType::SCISSOR, Vec2(32, 32), Size(40, 30)));
    outer->setAnchorPoint(Vec2(0.5f, 0.5f));
    cover(outer, kRed);
    Layout* inner = clipping(Layout::ClippingType::SCISSOR, Vec2(40, 30), Size(30, 30));
    inner->setAnchorPoint(Vec2(0.5f, 0.5f));
    outer->addChild(inner, 1);
    cover(inner, kWhite);
    outer->addChild(box(-12, 0, 64, 8, kGreen), 2);

    // The scissor state before the layouts is put back after them.
    for (bool enabledBefore : {false, true}) {
        SCOPED_TRACE(enabledBefore);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 64, 64);
        if (!enabledBefore)
            glDisable(GL_SCISSOR_TEST);
        frame(outer);
        const Mask outerRect = imageMagickFill({clipRect(12, 17, 52, 47)});
        const Mask white = imageMagickFill({clipRect(37, 32, 52, 47)});
        const Mask green = imageMagickFill({clipRect(12, 17, 52, 25)});
        EXPECT_TRUE(sameMask(colour(rgba(255, 255, 255)), white));
        EXPECT_TRUE(sameMask(colour(rgba(0, 255, 0)), green));
        EXPECT_TRUE(sameMask(colour(rgba(255, 0, 0)), without(without(outerRect, white), green)));
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE, enabledBefore);
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 64, 64}));
    }
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(LayoutClippingTest, ClippingRectangleArithmetic)
{
    struct Case {
        const char* name;
        Vec2 position, anchor;
        Size size;
        float scale, rotation;
        Rect parentRect; // zero size: no clipping parent
        Rect want;
    };
    const Case cases[] = {
        {"inside a parent, cut", Vec2(50, -20), Vec2(0, 0), Size(100, 100), 1, 0, Rect(0, 0, 100, 100),
         Rect(50, 0, 50, 80)},
        {"anchored and scaled", Vec2(10, 10), Vec2(0.5f, 0.5f), Size(20, 10), 2, 0, Rect(), Rect(-10, 0, 40, 20)},
        {"turned a quarter", Vec2(30, 30), Vec2(0, 0), Size(20, 10), 1, 90, Rect(), Rect(30, 10, 10, 20)},
        {"anchored inside a parent", Vec2(100, 50), Vec2(0.5f, 0.5f), Size(40, 40), 1, 0, Rect(0, 0, 110, 60),
         Rect(80, 30, 30, 30)},
        {"wholly outside", Vec2(200, 0), Vec2(0, 0), Size(10, 10), 1, 0, Rect(0, 0, 100, 100), Rect(200, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = keep(Node::create());
        Node* parent = root;
        if (c.parentRect.size.width > 0) {
            Layout* outer = clipping(Layout::ClippingType::SCISSOR, c.parentRect.origin, c.parentRect.size);
            root->addChild(outer);
            parent = outer;
        }
        Layout* layout = clipping(Layout::ClippingType::SCISSOR, c.position, c.size);
        layout->setAnchorPoint(c.anchor);
        layout->setScale(c.scale);
        layout->setRotation(c.rotation);
        parent->addChild(layout);
        const Rect got = layout->getClippingRect();
        EXPECT_NEAR(got.origin.x, c.want.origin.x, 1e-3f);
        EXPECT_NEAR(got.origin.y, c.want.origin.y, 1e-3f);
        EXPECT_NEAR(got.size.width, c.want.size.width, 1e-3f);
        EXPECT_NEAR(got.size.height, c.want.size.height, 1e-3f);
    }

    // Cached: a move keeps the rectangle until the next size change or
    // enter; an ancestor that stops clipping no longer cuts it after that.
    Node* root = keep(Node::create());
    Layout* outer = clipping(Layout::ClippingType::SCISSOR, Vec2(0, 0), Size(100, 100));
    root->addChild(outer);
    Layout* layout = clipping(Layout::ClippingType::SCISSOR, Vec2(50, -20), Size(100, 100));
    outer->addChild(layout);
    EXPECT_TRUE((layout->getClippingRect()).equals(Rect(50, 0, 50, 80)));
    layout->setPosition(Vec2(10, 10));
    EXPECT_TRUE((layout->getClippingRect()).equals(Rect(50, 0, 50, 80)));
    outer->setClippingEnabled(false);
    EXPECT_TRUE((layout->getClippingRect()).equals(Rect(50, 0, 50, 80)));
    layout->setContentSize(Size(100, 100));
    EXPECT_TRUE((layout->getClippingRect()).equals(Rect(10, 10, 100, 100)));
    layout->setPosition(Vec2(20, 20));
    layout->onEnter();
    EXPECT_TRUE((layout->getClippingRect()).equals(Rect(20, 20, 100, 100)));
    layout->onExit();

    // Switching a stencil layout to the scissor keeps clipping on and drops
    // the stencil shape; switching back makes a new one.
    Layout* stencil = keep(clipping(Layout::ClippingType::STENCIL, Vec2(0, 0), Size(10, 10)));
    ASSERT_NE(stencil->getClippingStencil(), nullptr);
    stencil->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(stencil->isClippingEnabled());
    EXPECT_EQ(stencil->getClippingStencil(), nullptr);
    stencil->setClippingType(Layout::ClippingType::STENCIL);
    EXPECT_NE(stencil->getClippingStencil(), nullptr);
    stencil->setClippingEnabled(false);
    EXPECT_EQ(stencil->getClippingStencil(), nullptr);
}

TEST_F(LayoutClippingTest, NestingDeeperThanTheStencilBitsDrawsUnclipped)
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    ASSERT_EQ(bits, 8);
    // Eight stencil layouts, each one point inside the one above, take the
    // eight bits; the ninth level (a layout, or a clipping node: they count
    // together) draws its content unclipped within the eight.
    for (bool ninthIsLayout : {true, false}) {
        SCOPED_TRACE(ninthIsLayout);
        LogCapture logs;
        Layout* root = keep(clipping(Layout::ClippingType::STENCIL, Vec2(0, 0), Size(64, 64)));
        Node* level = root;
        for (int k = 1; k < 8; ++k) {
            Layout* next = clipping(Layout::ClippingType::STENCIL, Vec2(1, 1), Size(64 - 2 * k, 64 - 2 * k));
            level->addChild(next);
            level = next;
        }
        Node* ninth = ninthIsLayout ? static_cast<Node*>(clipping(Layout::ClippingType::STENCIL,
                                                                  level->convertToNodeSpace(Vec2(30, 30)), Size(4, 4)))
                                    : ClippingNode::create(box(23, 23, 4, 4, kWhite));
        level->addChild(ninth);
        cover(ninth, kWhite);
        frame(root);
        frame(root);
        EXPECT_TRUE(sameMask(colour(rgba(255, 255, 255)), imageMagickFill({clipRect(7, 7, 57, 57)})));
        EXPECT_EQ(ClippingNode::getCurrentLayer(), -1);
        size_t lines = 0;
        for (const std::string& line : logs.lines())
            lines += line.find("drawn without clipping") != std::string::npos;
        EXPECT_EQ(lines, 1u);
    }
}

TEST_F(LayoutClippingTest, ALayoutRemovedWhileDrawnLivesUntilItsCommandsRan)
{
    for (auto type : {Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR}) {
        SCOPED_TRACE(int(type));
        Node* scene = keep(Node::create());
        bool destroyed = false;
        Layout* layout = LayoutClipWatched::create(&destroyed);
        layout->setClippingEnabled(true);
        layout->setClippingType(type);
        layout->setPosition(Vec2(10, 20));
        layout->setContentSize(Size(30, 20));
        scene->addChild(layout);
        cover(layout, kWhite);
        layout->addChild(LayoutClipRemover::create(layout));
        // Only the scene holds the layout now.
        PoolManager::getInstance()->getCurrentPool()->clear();

        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        scene->visit(renderer, Mat4::IDENTITY, VISIT_TRANSFORM_DIRTY);
        EXPECT_EQ(scene->getChildrenCount(), 0);
        EXPECT_FALSE(destroyed);
        renderer->render();
        EXPECT_TRUE(destroyed);
        pixels = fx->ctx.readPixels();
        EXPECT_TRUE(sameMask(drawn(), imageMagickFill({clipRect(10, 20, 40, 40)})));
        EXPECT_EQ(ClippingNode::getCurrentLayer(), -1);
    }
}

} // namespace
