// The batch node's atlas bookkeeping under calls that do not fit it: a
// replaced atlas, a sprite of another batch, a child taken out of the atlas,
// and a sprite given its quad by hand. Each leaves every sprite pointing at
// the atlas the batch draws and every descendant at its own quad.
#include "2d/SpriteTestSupport.h"

#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "renderer/TextureAtlas.h"

#include <cstring>

using namespace cc;
using corvid::test::rgba;

namespace {

class SbasBatchTest : public corvid::test::SpriteRenderTest {
protected:
    void SetUp() override
    {
        SpriteRenderTest::SetUp();
        if (HasFatalFailure())
            return;
        white = solid(4, 4, Color4B(255, 255, 255, 255));
    }

    SpriteBatchNode* batchOf(int sprites)
    {
        SpriteBatchNode* b = keep(SpriteBatchNode::createWithTexture(white, 4));
        for (int i = 0; i < sprites; ++i) {
            Sprite* s = Sprite::createWithTexture(white);
            s->setAnchorPoint(Vec2::ZERO);
            s->setPosition(float(8 * i), 0);
            s->setColor(Color3B(uint8_t(60 * (i + 1)), 0, 0));
            b->addChild(s, i);
        }
        return b;
    }

    // Descendant i sits at atlas index i with its own quad, through the
    // batch's atlas.
    static ::testing::AssertionResult sbasSound(SpriteBatchNode* b)
    {
        const auto& d = b->getDescendants();
        TextureAtlas* atlas = b->getTextureAtlas();
        if (atlas->getTotalQuads() < ssize_t(d.size()))
            return ::testing::AssertionFailure() << atlas->getTotalQuads() << " quads for " << d.size() << " sprites";
        for (size_t i = 0; i < d.size(); ++i) {
            if (d[i]->getAtlasIndex() != ssize_t(i) || d[i]->getBatchNode() != b || d[i]->getTextureAtlas() != atlas)
                return ::testing::AssertionFailure() << "descendant " << i << " has index " << d[i]->getAtlasIndex();
            if (std::memcmp(&atlas->getQuads()[i], &d[i]->getQuad(), sizeof(V3F_C4B_T2F_Quad)) != 0)
                return ::testing::AssertionFailure() << "atlas quad " << i << " is not its sprite's quad";
        }
        return ::testing::AssertionSuccess();
    }

    Texture2D* white = nullptr;
};

} // namespace

// A replaced atlas takes the sprites' quads and every sprite writes into it;
// the old one, released, is written by no one.
TEST_F(SbasBatchTest, ReplacedAtlasTakesTheSpritesAlong)
{
    SpriteBatchNode* b = batchOf(3);
    frame(b);
    TextureAtlas* old = b->getTextureAtlas();
    old->retain();
    auto* fresh = new TextureAtlas();
    ASSERT_TRUE(fresh->initWithTexture(white, 1));
    b->setTextureAtlas(fresh);
    fresh->release();
    EXPECT_EQ(b->getTextureAtlas(), fresh);
    EXPECT_GE(fresh->getCapacity(), 3) << "grown to hold the sprites";
    EXPECT_EQ(old->getReferenceCount(), 1u);
    for (Sprite* s : b->getDescendants())
        EXPECT_EQ(s->getTextureAtlas(), fresh);
    EXPECT_TRUE(sbasSound(b));

    // Moving a sprite writes the new atlas only.
    std::vector<V3F_C4B_T2F_Quad> before(old->getQuads(), old->getQuads() + old->getTotalQuads());
    b->getDescendants()[1]->setPosition(40, 40);
    frame(b);
    EXPECT_EQ(std::memcmp(before.data(), old->getQuads(), before.size() * sizeof(V3F_C4B_T2F_Quad)), 0);
    EXPECT_TRUE(sbasSound(b));
    EXPECT_EQ(px(1, 1), rgba(60, 0, 0));
    EXPECT_EQ(px(41, 41), rgba(120, 0, 0));
    EXPECT_EQ(px(17, 1), rgba(180, 0, 0));
    old->release();
}

// A sprite of another batch is not this batch's to remove.
TEST_F(SbasBatchTest, ForeignSpriteIsNotRemovedFromTheAtlas)
{
    SpriteBatchNode* a = batchOf(3);
    SpriteBatchNode* b = batchOf(3);
    Sprite* foreign = b->getDescendants()[1];
    a->removeSpriteFromAtlas(foreign);
    EXPECT_EQ(foreign->getBatchNode(), b);
    EXPECT_EQ(a->getTextureAtlas()->getTotalQuads(), 3);
    EXPECT_TRUE(sbasSound(a));
    EXPECT_TRUE(sbasSound(b));
}

// A child taken out of the atlas takes no index when the batch sorts, so
// the sprites after it keep their quads.
TEST_F(SbasBatchTest, ChildOutOfTheAtlasTakesNoIndex)
{
    SpriteBatchNode* b = batchOf(4);
    frame(b);
    Sprite* out = static_cast<Sprite*>(b->getChildren().at(0));
    b->removeSpriteFromAtlas(out);
    EXPECT_EQ(out->getBatchNode(), nullptr);
    b->reorderBatch(true);
    frame(b);
    EXPECT_EQ(b->getDescendants().size(), 3u);
    EXPECT_TRUE(sbasSound(b));
    EXPECT_EQ(px(9, 1), rgba(120, 0, 0));
    EXPECT_EQ(px(25, 1), rgba(240, 0, 0));
    // Given back its quad, it sorts into place again.
    ASSERT_TRUE(b->appendChild(out));
    b->reorderBatch(true);
    frame(b);
    EXPECT_TRUE(sbasSound(b));
    EXPECT_EQ(b->getDescendants().front(), out);
}

// A sprite added without a quad draws through the batch and is let go
// with the other descendants when the batch goes.
TEST_F(SbasBatchTest, SpriteAddedWithoutQuadIsTheBatchs)
{
    Sprite* s = keep(Sprite::createWithTexture(white));
    {
        SpriteBatchNode* b = SpriteBatchNode::createWithTexture(white, 4);
        b->retain();
        b->insertQuadFromSprite(s, 0);
        s->setBatchNode(nullptr);
        b->addSpriteWithoutQuad(s, 0, 7);
        EXPECT_EQ(s->getBatchNode(), b);
        EXPECT_EQ(s->getTextureAtlas(), b->getTextureAtlas());
        frame(b);
        EXPECT_TRUE(sbasSound(b));
        b->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(s->getBatchNode(), nullptr);
    EXPECT_EQ(s->getTextureAtlas(), nullptr);
}
