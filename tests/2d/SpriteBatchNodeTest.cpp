// The sprite batch node on Mesa: one draw call for all its sprites, sheet
// frames drawn from the atlas exactly as self-rendered sprites draw them,
// the atlas kept in visit order through additions, reorders and removals,
// the growth rule and its limit, index queries, and the tile-layer building
// blocks.
#include "2d/SpriteTestSupport.h"

#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/TextureAtlas.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

using namespace cc;
using corvid::test::near;
using corvid::test::rgba;

namespace {

// Fixture for the batch tests. Its 4 x 4 texture is plain white, so a sprite's colour reaches the
// screen unchanged and an unscaled sprite covers 16 pixels; the pixel counts in the tests rest on
// that. `consistent` checks the batch against `visitOrder`, which works out the drawing order from
// the node tree alone.
class SpriteBatchNodeTest : public corvid::test::SpriteRenderTest {
protected:
    void SetUp() override
    {
        SpriteRenderTest::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it must be
        // asked for here before the texture is made.
        if (HasFatalFailure())
            return;
        white = solid(4, 4, Color4B(255, 255, 255, 255));
    }

    SpriteBatchNode* batch(ssize_t capacity = SpriteBatchNode::DEFAULT_CAPACITY)
    {
        SpriteBatchNode* b = keep(SpriteBatchNode::createWithTexture(white, capacity));
        EXPECT_NE(b, nullptr);
        return b;
    }
    Sprite* sprite(Color3B colour = Color3B(255, 255, 255))
    {
        Sprite* s = Sprite::createWithTexture(white);
        s->setColor(colour);
        return s;
    }

    // The order a plain node visit draws the subtree in: children of
    // negative z (by z, then arrival), the node, the rest.
    static void visitOrder(Node* node, bool self, std::vector<Sprite*>* out)
    {
        // Sorting works on a copy, so the check leaves the node's own child list, and whether it
        // is sorted yet, as it found it.
        std::vector<Node*> children(node->getChildren().begin(), node->getChildren().end());
        std::stable_sort(children.begin(), children.end(), [](Node* a, Node* b) {
            return a->getLocalZOrder() < b->getLocalZOrder() ||
                   (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
        });
        // Both loops share `i`: the first stops at the first child with z of 0 or more and the
        // second goes on from there. Children with z -1, 0 and 2 give: child -1, the node, child
        // 0, child 2.
        size_t i = 0;
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
            visitOrder(children[i], true, out);
        // `self` is false for the batch node, which is not a Sprite: the cast below would be wrong
        // for it, and it has no quad of its own.
        if (self)
            out->push_back(static_cast<Sprite*>(node));
        for (; i < children.size(); ++i)
            visitOrder(children[i], true, out);
    }

    // Descendant i has atlas index i and its quad is atlas quad i, and the
    // descendants are in visit order.
    static ::testing::AssertionResult consistent(SpriteBatchNode* b)
    {
        const auto& d = b->getDescendants();
        TextureAtlas* atlas = b->getTextureAtlas();
        // The counts are compared first because the loop below indexes the atlas quads by
        // descendant and must stay within the quads in use.
        if (atlas->getTotalQuads() != ssize_t(d.size()))
            return ::testing::AssertionFailure() << atlas->getTotalQuads() << " quads for " << d.size() << " sprites";
        const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (size_t i = 0; i < d.size(); ++i) {
            if (d[i]->getAtlasIndex() != ssize_t(i))
                return ::testing::AssertionFailure() << "descendant " << i << " has index " << d[i]->getAtlasIndex();
            if (d[i]->getBatchNode() != b)
                return ::testing::AssertionFailure() << "descendant " << i << " is not in batch mode";
            // Comparing the bytes covers positions, colours and texture coordinates at once, so a
            // sprite that changed its quad without passing it on to the atlas is caught.
            if (std::memcmp(&quads[i], &d[i]->getQuad(), sizeof(V3F_C4B_T2F_Quad)) != 0)
                return ::testing::AssertionFailure() << "atlas quad " << i << " is not its sprite's quad";
        }
        std::vector<Sprite*> expected;
        visitOrder(b, false, &expected);
        if (expected != d)
            return ::testing::AssertionFailure() << "descendants are not in visit order";
        return ::testing::AssertionSuccess();
    }

    Texture2D* white = nullptr;
};

// True when all four corners lie at the origin, which leaves the quad no area and so no pixels.
// Colours and texture coordinates are not looked at.
bool collapsed(const V3F_C4B_T2F_Quad& q)
{
    for (const V3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr})
        if (v->vertices.x != 0 || v->vertices.y != 0 || v->vertices.z != 0)
            return false;
    return true;
}

} // namespace

// ---- drawing ----

TEST_F(SpriteBatchNodeTest, SheetFramesDrawFromTheAtlasLikeSelfRenderedSprites)
{
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(corvid::test::fixture("sprites/sheet3.plist"));
    SpriteFrame* a = SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png");
    ASSERT_NE(a, nullptr);
    SpriteBatchNode* b = keep(SpriteBatchNode::createWithTexture(a->getTexture()));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(b->getGLProgramState(),
              GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));

    // The places leave room for the untrimmed tiles, so none covers another: in the first row a
    // spans x 2 to 8, b 12 to 22, c 26 to 38 and d 42 to 51. The table repeats b and d with other
    // flips, so one frame is also drawn from the same atlas area in two ways.
    const struct {
        char name;
        int x, y;
        bool flipX, flipY;
    } placed[] = {{'a', 2, 2, false, false}, {'b', 12, 2, true, false}, {'c', 26, 2, false, true},
                  {'d', 42, 2, true, true},  {'d', 2, 30, false, false}, {'b', 20, 30, false, true}};
    for (const auto& p : placed) {
        Sprite* s = Sprite::createWithSpriteFrameName(std::string(1, p.name) + ".png");
        ASSERT_NE(s, nullptr);
        // With the anchor at zero the position is the tile's lower left corner, the point
        // `drawsTile` is given below.
        s->setAnchorPoint(Vec2::ZERO);
        s->setPosition(float(p.x), float(p.y));
        s->setFlippedX(p.flipX);
        s->setFlippedY(p.flipY);
        b->addChild(s);
    }
    frame(b);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    for (const auto& p : placed) {
        SCOPED_TRACE(testing::Message() << p.name << " at " << p.x << "," << p.y);
        EXPECT_TRUE(drawsTile(corvid::test::tile(p.name), p.x, p.y, p.flipX, p.flipY));
    }

    // Flipping a sprite in the batch rewrites its quad on the next frame.
    Sprite* first = static_cast<Sprite*>(b->getChildren().at(0));
    first->setFlippedX(true);
    frame(b);
    EXPECT_TRUE(drawsTile(corvid::test::tile('a'), 2, 2, true, false));
}

TEST_F(SpriteBatchNodeTest, ChildSpritesFollowTheirParentsTransform)
{
    SpriteBatchNode* b = batch();
    Sprite* parent = sprite(Color3B(255, 0, 0));
    parent->setAnchorPoint(Vec2::ZERO);
    parent->setPosition(10, 10);
    parent->setScale(2);
    b->addChild(parent);
    Sprite* child = sprite(Color3B(0, 255, 0));
    child->setAnchorPoint(Vec2::ZERO);
    child->setPosition(4, 0);
    parent->addChild(child);
    // The batch's own position is not part of the quads but is applied when drawing. The child's
    // left edge is therefore 5 (batch) + 10 (parent) + 2 * 4 (its own x, scaled by the parent) =
    // 23.
    b->setPosition(5, 0);
    frame(b);
    // Parent: 8 x 8 pixels from (15, 10); child: 8 x 8 from (23, 10).
    EXPECT_EQ(px(15, 10), rgba(255, 0, 0));
    EXPECT_EQ(px(22, 17), rgba(255, 0, 0));
    EXPECT_EQ(px(23, 10), rgba(0, 255, 0));
    EXPECT_EQ(px(30, 17), rgba(0, 255, 0));
    // Two squares of 64 pixels that touch but do not overlap; a child that missed the parent's
    // scale would cover only 16.
    EXPECT_EQ(drawnPixels(), 128);
    EXPECT_TRUE(consistent(b));

    // Moving the parent moves the child's quad too.
    parent->setPosition(10, 30);
    frame(b);
    EXPECT_EQ(px(23, 30), rgba(0, 255, 0));
    EXPECT_EQ(px(23, 10), SpriteRenderTest::kBackground);

    // Colour changes reach the atlas at once.
    child->setColor(Color3B(0, 0, 255));
    // Quad 1 is the child's, since a child of z 0 comes after its parent. No frame is drawn
    // between the colour change and this check, so the colour must have been written without
    // waiting for a visit.
    EXPECT_EQ(b->getTextureAtlas()->getQuads()[1].bl.colors, Color4B(0, 0, 255, 255));
}

// A direct child's node-to-batch transform is its node-to-parent transform;
// a nested sprite's is its parent's times its own, also after the parent
// moved, and after the nested sprite became a direct child.
TEST_F(SpriteBatchNodeTest, TransformToBatchFollowsParentsAndReparenting)
{
    SpriteBatchNode* b = batch();
    Sprite* parent = sprite();
    parent->setPosition(20, 12);
    parent->setRotation(30);
    b->addChild(parent);
    Sprite* child = sprite();
    child->setPosition(3, 5);
    child->setScale(1.5f);
    parent->addChild(child);
    frame(b);
    EXPECT_EQ(parent->getTransformToBatch(), parent->getNodeToParentTransform());
    EXPECT_EQ(child->getTransformToBatch(), parent->getNodeToParentTransform() * child->getNodeToParentTransform());

    parent->setPosition(40, 30);
    frame(b);
    EXPECT_EQ(child->getTransformToBatch(), parent->getNodeToParentTransform() * child->getNodeToParentTransform());
    const Mat4& m = child->getTransformToBatch();
    const float x = child->getOffsetPosition().x, y = child->getOffsetPosition().y;
    // The matrix is stored by columns: m[0] and m[1] are the x axis, m[4] and m[5] the y axis,
    // m[12] and m[13] the translation. The lower left corner is the offset position taken through
    // it.
    EXPECT_EQ(child->getQuad().bl.vertices, Vec3(x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13], 0));

    // Leaving the parent drops the parent's reference, so the test holds one of its own until the
    // batch has taken the sprite.
    child->retain();
    child->removeFromParentAndCleanup(false);
    b->addChild(child);
    child->release();
    frame(b);
    EXPECT_EQ(child->getTransformToBatch(), child->getNodeToParentTransform());
    EXPECT_TRUE(consistent(b));
}

namespace {

// A sprite of a class of its own: the batch rewrites its quad through
// updateTransform, not through the inline pass for plain sprites.
class OwnClassSprite : public Sprite {
public:
    // The sprite comes back autoreleased: a parent or a retain must take hold of it before the
    // pool is cleared.
    static OwnClassSprite* create(Texture2D* texture)
    {
        auto* s = new OwnClassSprite();
        s->initWithTexture(texture);
        s->autorelease();
        return s;
    }
};

// The corners a direct child's quad must hold: its node-to-parent matrix
// applied to the offset rect, as the matrix path computes them.
::testing::AssertionResult cornersFromMatrix(Sprite* s)
{
    const float* m = s->getNodeToParentTransform().m;
    const float x1 = s->getOffsetPosition().x, y1 = s->getOffsetPosition().y;
    // The far corner uses the size of the texture rect, not the content size. In the trimmed case
    // below the quad is 2 x 3 although the sprite's untrimmed size is 4 x 4.
    const float x2 = x1 + s->getTextureRect().size.width, y2 = y1 + s->getTextureRect().size.height;
    const float z = s->getPositionZ();
    // The order of the terms matters: float sums rounded in another order can differ in the last
    // bit, and the comparison below is by bits. Depth is not transformed; each corner takes the
    // node's z as it is.
    auto corner = [m, z](float x, float y) { return Vec3(x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13], z); };
    const V3F_C4B_T2F_Quad& q = s->getQuad();
    const struct {
        const char* name;
        Vec3 got, want;
    } corners[] = {{"bl", q.bl.vertices, corner(x1, y1)},
                   {"br", q.br.vertices, corner(x2, y1)},
                   {"tr", q.tr.vertices, corner(x2, y2)},
                   {"tl", q.tl.vertices, corner(x1, y2)}};
    for (const auto& c : corners) {
        // Bits, not values: a zero's sign must match too.
        if (std::memcmp(&c.got, &c.want, sizeof(Vec3)) != 0)
            return ::testing::AssertionFailure()
                   << c.name << " is (" << c.got.x << ", " << c.got.y << ", " << c.got.z << "), the matrix gives ("
                   << c.want.x << ", " << c.want.y << ", " << c.want.z << ")";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// Plain sprites (rewritten inline by the batch) and sprites of another
// class (through updateTransform) write the corners of their node-to-parent
// matrix bit for bit: when placed, after a move, and when only the quad is
// dirty (a flip, with the matrix cached).
TEST_F(SpriteBatchNodeTest, DirectChildrenWriteTheCornersOfTheirMatrix)
{
    const struct {
        const char* name;
        std::function<void(Sprite*)> set;
    } cases[] = {
        {"centred anchor", [](Sprite* s) { s->setPosition(10.3f, 20.7f); }},
        {"no anchor", [](Sprite* s) { s->setAnchorPoint(Vec2::ZERO); s->setPosition(3.1f, 4.9f); }},
        {"anchor ignored", [](Sprite* s) {
             s->setAnchorPoint(Vec2(0.25f, 0.75f));
             s->ignoreAnchorPointForPosition(true);
             s->setPosition(7.7f, 1.3f);
         }},
        {"scaled and mirrored", [](Sprite* s) {
             s->setAnchorPoint(Vec2(0.3f, 0.6f));
             s->setScale(1.5f, -2.25f);
             s->setPosition(30.1f, 30.9f);
         }},
        {"turned", [](Sprite* s) { s->setRotation(33.0f); s->setPosition(20.2f, 20.6f); }},
        {"turned apart", [](Sprite* s) {
             s->setRotationSkewX(10.0f);
             s->setRotationSkewY(-25.0f);
             s->setPosition(15.5f, 9.25f);
         }},
        {"skewed", [](Sprite* s) { s->setSkewX(12.0f); s->setPosition(12.4f, 40.8f); }},
        {"depth", [](Sprite* s) { s->setPositionZ(2.5f); s->setPosition(5.6f, 6.7f); }},
        {"trimmed rect", [](Sprite* s) {
             s->setTextureRect(Rect(1, 1, 2, 3), false, Size(4, 4));
             s->setPosition(22.2f, 11.1f);
         }},
        {"negative zeros", [](Sprite* s) {
             // Zero times a scale of -1 is -0, and -0 stays negative only when added to another
             // -0. A shortcut that adds or leaves out a zero term can turn it into +0, which ==
             // would accept but the byte comparison does not.
             s->setAnchorPoint(Vec2(0.0f, 0.5f));
             s->setScale(-1.0f, 1.0f);
             s->setPosition(-0.0f, -0.0f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteBatchNode* b = batch();
        // Both sprites get the same settings in the same batch, one for each way of writing a
        // quad. The type name in the failure message tells which way went wrong.
        Sprite* sprites[] = {sprite(), OwnClassSprite::create(white)};
        for (Sprite* s : sprites) {
            c.set(s);
            b->addChild(s);
        }
        frame(b);
        for (Sprite* s : sprites)
            EXPECT_TRUE(cornersFromMatrix(s)) << "placed, " << typeid(*s).name();

        for (Sprite* s : sprites)
            s->setPosition(s->getPosition() + Vec2(1.25f, -0.5f));
        frame(b);
        for (Sprite* s : sprites)
            EXPECT_TRUE(cornersFromMatrix(s)) << "moved, " << typeid(*s).name();

        for (Sprite* s : sprites)
            s->setFlippedY(true);
        frame(b);
        for (Sprite* s : sprites)
            EXPECT_TRUE(cornersFromMatrix(s)) << "flipped, " << typeid(*s).name();
        EXPECT_TRUE(consistent(b));
    }
}

// Hiding a sprite keeps its slot in the atlas and only flattens its quad, so the indices of the
// others stay valid. The three sprites do not overlap, which gives 3 * 16 = 48 pixels; hiding the
// parent takes its child along and leaves 16.
TEST_F(SpriteBatchNodeTest, InvisibleSpritesWriteCollapsedQuadsAndSoDoTheirChildren)
{
    SpriteBatchNode* b = batch();
    Sprite* parent = sprite();
    parent->setPosition(20, 20);
    Sprite* child = sprite();
    child->setPosition(10, 10);
    parent->addChild(child);
    b->addChild(parent);
    Sprite* other = sprite();
    other->setPosition(40, 40);
    b->addChild(other);
    frame(b);
    EXPECT_EQ(drawnPixels(), 48);

    parent->setVisible(false);
    frame(b);
    const V3F_C4B_T2F_Quad* quads = b->getTextureAtlas()->getQuads();
    EXPECT_TRUE(collapsed(quads[parent->getAtlasIndex()]));
    EXPECT_TRUE(collapsed(quads[child->getAtlasIndex()]));
    EXPECT_FALSE(collapsed(quads[other->getAtlasIndex()]));
    EXPECT_EQ(drawnPixels(), 16);

    parent->setVisible(true);
    frame(b);
    EXPECT_EQ(drawnPixels(), 48);

    // A sprite without children collapses alone.
    other->setVisible(false);
    frame(b);
    EXPECT_TRUE(collapsed(b->getTextureAtlas()->getQuads()[other->getAtlasIndex()]));
    EXPECT_FALSE(collapsed(b->getTextureAtlas()->getQuads()[parent->getAtlasIndex()]));
    EXPECT_EQ(drawnPixels(), 32);
}

TEST_F(SpriteBatchNodeTest, EmptyBatchIssuesNoCommandAndManySpritesCostOneDrawCall)
{
    SpriteBatchNode* b = batch();
    frame(b);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    for (int i = 0; i < 200; ++i) {
        Sprite* s = sprite(Color3B(uint8_t(i), 0, 0));
        s->setPosition(float(i % 64), float(i / 4));
        // z runs from -3 to 3 over and over, so the sprites arrive out of visit order and the
        // batch has to sort them before the single draw call.
        b->addChild(s, i % 7 - 3);
    }
    frame(b);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_TRUE(consistent(b));

    // The quads are still in the atlas, but a hidden batch must not issue its command.
    b->setVisible(false);
    frame(b);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
}

// ---- order ----

TEST_F(SpriteBatchNodeTest, AppendOrderThenSortedOrder)
{
    SpriteBatchNode* b = batch();
    Sprite* s = sprite();
    Sprite* back = sprite();
    Sprite* front = sprite();
    s->addChild(back, -1);
    s->addChild(front, 1);
    b->addChild(s);
    // A family is appended parent first, whatever the z of its children, so `back` stands behind
    // `s` although its z is -1. Only the sort moves it in front, and the atlas indices move with
    // it.
    EXPECT_EQ(b->getDescendants(), (std::vector<Sprite*>{s, back, front}));
    b->sortAllChildren();
    EXPECT_EQ(b->getDescendants(), (std::vector<Sprite*>{back, s, front}));
    EXPECT_EQ(back->getAtlasIndex(), 0);
    EXPECT_EQ(s->getAtlasIndex(), 1);
    EXPECT_EQ(front->getAtlasIndex(), 2);
}

TEST_F(SpriteBatchNodeTest, AtlasStaysInVisitOrderThroughReordersAdditionsAndRemovals)
{
    // Starting from the smallest atlas makes growth happen in between the random changes. The
    // fixed seed repeats the same run, so a failing step can be reached again.
    SpriteBatchNode* b = batch(0);
    std::mt19937 rng(12345);
    std::vector<Sprite*> all;
    auto pick = [&]() { return all[rng() % all.size()]; };

    for (int step = 0; step < 300; ++step) {
        // Below 8 sprites each step adds one, which also keeps `pick` from taking a remainder by
        // zero. Otherwise 0 to 3 adds, 4 to 7 changes a z and 8 or 9 removes, so the tree tends to
        // grow.
        const unsigned action = all.size() < 8 ? 0 : rng() % 10;
        const int z = int(rng() % 7) - 3;
        if (action < 4) {
            // A new sprite under the batch or under a sprite of it.
            Sprite* s = sprite(Color3B(uint8_t(rng()), uint8_t(rng()), uint8_t(rng())));
            s->setPosition(float(rng() % 64), float(rng() % 64));
            // The test for an empty list comes first because `pick` needs at least one sprite. One
            // addition in three goes directly under the batch, the others nest to any depth.
            if (all.empty() || rng() % 3 == 0)
                b->addChild(s, z);
            else
                pick()->addChild(s, z);
            all.push_back(s);
        } else if (action < 8) {
            Sprite* s = pick();
            s->setLocalZOrder(z);
        } else {
            // Remove a sprite and its subtree.
            Sprite* s = pick();
            std::vector<Sprite*> gone;
            // The subtree is collected before the removal, since every sprite in it must lose its
            // batch and its index, not just the one removed.
            visitOrder(s, true, &gone);
            s->removeFromParent();
            for (Sprite* g : gone) {
                EXPECT_EQ(g->getBatchNode(), nullptr);
                EXPECT_EQ(g->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
                all.erase(std::find(all.begin(), all.end(), g));
            }
        }
        // Checking only every fifth step lets several changes pile up before a visit puts them in
        // order. The frame must come first, as the atlas may be out of order until then.
        if (step % 5 == 4) {
            frame(b);
            ASSERT_TRUE(consistent(b)) << "after step " << step;
        }
    }
    ASSERT_FALSE(all.empty());

    // Everything stacked on one spot: the last sprite in visit order shows.
    for (Sprite* s : all) {
        s->setPosition(0, 0);
        s->setAnchorPoint(Vec2::ZERO);
    }
    // Children sit at their parents' origin too.
    frame(b);
    ASSERT_TRUE(consistent(b));
    // Later quads are drawn over earlier ones, and all sprites now cover pixel (1, 1), so the last
    // descendant's colour must show there.
    const Sprite* top = b->getDescendants().back();
    const Color3B c = top->getColor();
    EXPECT_EQ(px(1, 1), rgba(c.r, c.g, c.b));
}

TEST_F(SpriteBatchNodeTest, ReorderWithTheSameZChangesNothing)
{
    SpriteBatchNode* b = batch();
    Sprite* s = sprite();
    b->addChild(s, 2);
    b->sortAllChildren();
    // The order of arrival decides between children of equal z. Renewing it when z stays the same
    // would move the sprite behind its equals, so it must change only when z does.
    const int arrival = s->getOrderOfArrival();
    b->reorderChild(s, 2);
    EXPECT_EQ(s->getOrderOfArrival(), arrival);
    b->reorderChild(s, 3);
    EXPECT_NE(s->getOrderOfArrival(), arrival);
    EXPECT_EQ(s->getLocalZOrder(), 3);

    // A z change made on the child itself reorders the atlas too.
    Sprite* other = sprite();
    b->addChild(other, 1);
    b->sortAllChildren();
    EXPECT_EQ(b->getDescendants(), (std::vector<Sprite*>{other, s}));
    other->setLocalZOrder(5);
    b->sortAllChildren();
    EXPECT_EQ(b->getDescendants(), (std::vector<Sprite*>{s, other}));
}

TEST_F(SpriteBatchNodeTest, RemovingASpriteShiftsLaterIndicesAndDropsItsChildren)
{
    SpriteBatchNode* b = batch();
    std::vector<Sprite*> top;
    for (int i = 0; i < 8; ++i) {
        Sprite* s = sprite();
        b->addChild(s);
        top.push_back(s);
        // The fourth sprite gets two children, so after the sort the indices are 0 to 2, then 3
        // with its children at 4 and 5, then `top[4]` to `top[7]` at 6 to 9.
        if (i == 3) {
            s->addChild(sprite());
            s->addChild(sprite());
        }
    }
    b->sortAllChildren();
    ASSERT_EQ(b->getTextureAtlas()->getTotalQuads(), 10);
    Sprite* removed = top[3];
    ASSERT_EQ(removed->getAtlasIndex(), 3);
    Sprite* kid = static_cast<Sprite*>(removed->getChildren().at(0));
    // The sprite is held before its removal because it, and through it its child, is still looked
    // at afterwards.
    keep(removed);

    b->removeChild(removed, true);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 7);
    // Three quads leave, so each later index falls by 3: `top[4]` goes from 6 to 3, which is 4 - 3
    // + 2, and `top[7]` from 9 to 6.
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(top[i]->getAtlasIndex(), i - 3 + 2) << i;
    EXPECT_EQ(removed->getBatchNode(), nullptr);
    EXPECT_EQ(kid->getBatchNode(), nullptr);
    EXPECT_EQ(kid->getTextureAtlas(), nullptr);
    frame(b);
    EXPECT_TRUE(consistent(b));

    // A node that is not a child: nothing happens.
    b->removeChild(removed, true);
    b->removeChildAtIndex(99, true);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 7);

    b->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(b->getDescendants().empty());
    EXPECT_EQ(top[0]->getBatchNode(), nullptr);
}

// ---- growth ----

TEST_F(SpriteBatchNodeTest, CapacityGrowsByAThird)
{
    SpriteBatchNode* b = batch(0);
    EXPECT_EQ(b->getTextureAtlas()->getCapacity(), 29);
    // Each growth gives (capacity + 1) * 4 / 3, rounded down: 29 becomes 40, 40 becomes 54, 54
    // becomes 73 and 73 becomes 98. The rows for 29 and 40 sprites show that an exactly full atlas
    // does not grow until one more sprite comes.
    const struct {
        int sprites;
        ssize_t capacity;
    } steps[] = {{29, 29}, {30, 40}, {40, 40}, {41, 54}, {55, 73}, {74, 98}};
    int added = 0;
    for (const auto& step : steps) {
        while (added < step.sprites) {
            b->addChild(sprite());
            ++added;
        }
        EXPECT_EQ(b->getTextureAtlas()->getCapacity(), step.capacity) << step.sprites << " sprites";
    }
    b->increaseAtlasCapacity();
    EXPECT_EQ(b->getTextureAtlas()->getCapacity(), 132);
    frame(b);
    EXPECT_TRUE(consistent(b));

    // A sprite with children grows the atlas once for all of them.
    SpriteBatchNode* small = batch(2);
    Sprite* family = sprite();
    family->addChild(sprite());
    family->addChild(sprite());
    small->addChild(family);
    EXPECT_EQ(small->getTextureAtlas()->getCapacity(), 4);
    EXPECT_TRUE(consistent(small));
}

TEST_F(SpriteBatchNodeTest, GrowthStopsAtTheAtlasLimitWithALogLine)
{
    corvid::test::LogCapture log;
    EXPECT_EQ(SpriteBatchNode::createWithTexture(white, TextureAtlas::MAX_QUADS + 1), nullptr);
    EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr, 10), nullptr);
    EXPECT_EQ(SpriteBatchNode::create(corvid::test::fixture("sprites/no_such.png")), nullptr);
    // At least one line for each refused creation; a missing picture may log more than one, as the
    // texture cache reports it too.
    EXPECT_GE(log.lines().size(), 3u);

    // 13421 would grow to 17896; it stops at the limit instead, then refuses.
    SpriteBatchNode* b = batch(13421);
    b->increaseAtlasCapacity();
    EXPECT_EQ(b->getTextureAtlas()->getCapacity(), TextureAtlas::MAX_QUADS);
    log.clear();
    b->increaseAtlasCapacity();
    EXPECT_EQ(b->getTextureAtlas()->getCapacity(), TextureAtlas::MAX_QUADS);
    EXPECT_TRUE(log.contains("full"));

    // A full atlas refuses a sprite as a whole: not a child, no quad.
    b->getTextureAtlas()->increaseTotalQuadsWith(TextureAtlas::MAX_QUADS);
    Sprite* s = keep(sprite());
    log.clear();
    b->addChild(s);
    EXPECT_EQ(s->getParent(), nullptr);
    EXPECT_EQ(s->getBatchNode(), nullptr);
    EXPECT_TRUE(b->getDescendants().empty());
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), TextureAtlas::MAX_QUADS);
    EXPECT_FALSE(log.lines().empty());

    // So does a sprite in the batch for a new child.
    b->getTextureAtlas()->removeAllQuads();
    b->addChild(s);
    ASSERT_EQ(s->getBatchNode(), b);
    // Together with the quad of `s` this makes the atlas exactly full, so the child is the first
    // sprite too many.
    b->getTextureAtlas()->increaseTotalQuadsWith(TextureAtlas::MAX_QUADS - 1);
    Sprite* kid = keep(sprite());
    s->addChild(kid);
    EXPECT_EQ(kid->getParent(), nullptr);
    EXPECT_EQ(kid->getBatchNode(), nullptr);

    // An index no atlas can reach: refused, without looping or writing.
    log.clear();
    b->insertQuadFromSprite(kid, 100000);
    b->insertQuadFromSprite(kid, -1);
    EXPECT_EQ(kid->getBatchNode(), nullptr);
    EXPECT_TRUE(log.contains("100000"));
    EXPECT_TRUE(log.contains("index of 0 or more"));
}

// ---- index queries and building blocks ----

TEST_F(SpriteBatchNodeTest, IndexQueries)
{
    SpriteBatchNode* b = batch();
    for (int i = 0; i < 7; ++i)
        b->addChild(sprite());
    Sprite* parent = sprite();
    b->addChild(parent);
    ASSERT_EQ(parent->getAtlasIndex(), 7);

    Sprite* first = sprite();
    // Above its parent the child would take index 8, right after the parent's 7. With a negative z
    // it would take 7 itself, the parent's own place, as it must be drawn first.
    parent->addChild(first, 1);
    EXPECT_EQ(b->atlasIndexForChild(first, 1), 8);
    EXPECT_EQ(b->atlasIndexForChild(first, -1), 7);
    EXPECT_EQ(b->atlasIndexForChild(parent, 0), b->highestAtlasIndexInChild(
                                                      static_cast<Sprite*>(b->getChildren().at(6))) + 1);

    Sprite* second = sprite();
    parent->addChild(second, 2);
    Sprite* grandchild = sprite();
    second->addChild(grandchild);
    b->sortAllChildren();
    // After the sort the parent is at 7, `first` at 8, `second` at 9 and the grandchild at 10. The
    // highest index reaches down to the grandchild, while the lowest follows the first child and
    // gives 8, not the parent's own 7.
    EXPECT_EQ(b->highestAtlasIndexInChild(parent), grandchild->getAtlasIndex());
    EXPECT_EQ(b->lowestAtlasIndexInChild(parent), first->getAtlasIndex());
    // previous (z 1) and the new one (z 2) on the same side.
    EXPECT_EQ(b->atlasIndexForChild(second, 2), b->highestAtlasIndexInChild(first) + 1);

    // Rebuilding from the tree gives the indices the sort gave.
    std::vector<ssize_t> before;
    for (Sprite* d : b->getDescendants())
        before.push_back(d->getAtlasIndex());
    // The indices are overwritten with a value no sprite can have, so leftovers from the sort
    // cannot pass for rebuilt ones. The rebuild returns the next free index, here 11 for 11
    // sprites: the batch itself takes none.
    for (Sprite* d : b->getDescendants())
        d->setAtlasIndex(-5);
    EXPECT_EQ(b->rebuildIndexInOrder(b, 0), ssize_t(b->getDescendants().size()));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(b->getDescendants()[i]->getAtlasIndex(), before[i]);
}

TEST_F(SpriteBatchNodeTest, TileLayerBuildingBlocks)
{
    SpriteBatchNode* b = batch(2);
    Sprite* tiles[3];
    for (int i = 0; i < 3; ++i) {
        tiles[i] = sprite(Color3B(uint8_t(80 * (i + 1)), 0, 0));
        tiles[i]->setAnchorPoint(Vec2::ZERO);
        tiles[i]->setPosition(float(4 * i), 0);
        // The two calls share the work: the first writes the tile's quad into the atlas, the
        // second lists the tile as a descendant without adding another quad, so 3 tiles make 3
        // quads. The third insertion finds the atlas of 2 full and grows it to 4.
        b->insertQuadFromSprite(tiles[i], i);
        b->addSpriteWithoutQuad(tiles[i], i, i);
    }
    EXPECT_EQ(b->getTextureAtlas()->getCapacity(), 4);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 3);
    EXPECT_EQ(b->getDescendants(), (std::vector<Sprite*>{tiles[0], tiles[1], tiles[2]}));
    frame(b);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(px(4 * i + 1, 1), rgba(uint8_t(80 * (i + 1)), 0, 0)) << i;
}

// ---- life cycle ----

TEST_F(SpriteBatchNodeTest, SpritesOutlivingTheirBatchDrawThemselves)
{
    Sprite* s = keep(sprite(Color3B(0, 255, 0)));
    s->setAnchorPoint(Vec2::ZERO);
    {
        // Created directly and not through `batch`, so that the test does not keep hold of it and
        // the batch can end inside this block.
        SpriteBatchNode* b = SpriteBatchNode::createWithTexture(white);
        b->retain();
        b->addChild(s);
        EXPECT_EQ(s->getBatchNode(), b);
        EXPECT_NE(s->getTextureAtlas(), nullptr);
        b->release();
        // The pool still holds the batch's last reference after the release above; clearing it
        // destroys the batch while the sprite lives on.
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(s->getBatchNode(), nullptr);
    EXPECT_EQ(s->getTextureAtlas(), nullptr);
    EXPECT_EQ(s->getParent(), nullptr);
    frame(s);
    EXPECT_EQ(px(1, 1), rgba(0, 255, 0));
    EXPECT_EQ(drawnPixels(), 16);
}

TEST_F(SpriteBatchNodeTest, OnlySpritesAreTakenAsChildren)
{
    SpriteBatchNode* b = batch();
    Sprite* s = sprite();
    b->addChild(s);
    corvid::test::LogCapture log;
    b->addChild(Node::create());
    s->addChild(Node::create());
    EXPECT_EQ(b->getChildrenCount(), 1);
    EXPECT_EQ(s->getChildrenCount(), 0);
    // One line for each refused node, one from the batch and one from the sprite inside it. The
    // capture starts after the valid child was added.
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(b->getDescription(), "<SpriteBatchNode | tag = -1>");
}
