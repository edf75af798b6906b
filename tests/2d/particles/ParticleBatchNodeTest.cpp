// The particle batch node: children's blocks laid end to end in z order
// through additions, reorders, removals and resizes (the quads move with
// their blocks and never spill into a neighbour's), the atlas limit, checked
// children and indices, and one draw call for all children on Mesa.
#include "2d/SpriteTestSupport.h"

#include "2d/particles/ParticleBatchNode.h"
#include "2d/particles/ParticleSystemQuad.h"
#include "renderer/TextureAtlas.h"

#include <cstring>
#include <vector>

using namespace cc;
using corvid::test::LogCapture;
using corvid::test::near;
using corvid::test::rgba;

namespace {

class ParticleBatchTest : public corvid::test::SpriteRenderTest {
protected:
    void SetUp() override
    {
        SpriteRenderTest::SetUp();
        if (HasFatalFailure())
            return;
        white = solid(4, 4, Color4B(255, 255, 255, 255));
    }

    ParticleBatchNode* batch(int capacity = 10)
    {
        ParticleBatchNode* b = keep(ParticleBatchNode::createWithTexture(white, capacity));
        EXPECT_NE(b, nullptr);
        return b;
    }
    // Still, long-lived particles of one size, emitted fast.
    ParticleSystemQuad* system(int total, float size = 2.0f)
    {
        ParticleSystemQuad* p = keep(ParticleSystemQuad::createWithTotalParticles(total));
        p->setTexture(white);
        p->setLife(100.0f);
        p->setEmissionRate(10000.0f);
        p->setDuration(ParticleSystem::DURATION_INFINITY);
        p->setStartSize(size);
        p->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
        p->setStartColor(Color4F(1, 1, 1, 1));
        p->setEndColor(Color4F(1, 1, 1, 1));
        p->setPositionType(ParticleSystem::PositionType::NODE_SPACE);
        return p;
    }
    // Emits until full and writes the quads (a new total resets the rate).
    static void fill(ParticleSystem* p)
    {
        p->setEmissionRate(1.0e6f);
        p->update(1.0f);
        ASSERT_TRUE(p->isFull());
    }
    static std::vector<V3F_C4B_T2F_Quad> quadsOf(ParticleBatchNode* b, int at, int count)
    {
        const V3F_C4B_T2F_Quad* q = b->getTextureAtlas()->getQuads() + at;
        return std::vector<V3F_C4B_T2F_Quad>(q, q + count);
    }
    static bool sameQuads(const std::vector<V3F_C4B_T2F_Quad>& a, const std::vector<V3F_C4B_T2F_Quad>& b)
    {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(V3F_C4B_T2F_Quad)) == 0;
    }

    Texture2D* white = nullptr;
};

TEST_F(ParticleBatchTest, ChildrenTakeBlocksInZOrder)
{
    ParticleBatchNode* b = batch(4);
    ParticleSystemQuad* first = system(3);
    ParticleSystemQuad* second = system(4);
    ParticleSystemQuad* back = system(5);
    b->addChild(first, 0);
    b->addChild(second, 0);
    b->addChild(back, -1);
    ASSERT_EQ(b->getChildrenCount(), 3);
    EXPECT_EQ(b->getChildren().at(0), back);
    EXPECT_EQ(b->getChildren().at(1), first);
    EXPECT_EQ(b->getChildren().at(2), second);
    EXPECT_EQ(back->getAtlasIndex(), 0);
    EXPECT_EQ(first->getAtlasIndex(), 5);
    EXPECT_EQ(second->getAtlasIndex(), 8);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 12);
    EXPECT_GE(b->getTextureAtlas()->getCapacity(), 12);
    EXPECT_EQ(first->getBatchNode(), b);
    EXPECT_EQ(first->getQuads(), nullptr); // no own quads while batched
}

TEST_F(ParticleBatchTest, BlocksMoveWithTheirQuads)
{
    ParticleBatchNode* b = batch();
    ParticleSystemQuad* a = system(3);
    b->addChild(a, 0);
    a->setSourcePosition(Vec2(5.0f, 6.0f));
    fill(a);
    const auto written = quadsOf(b, 0, 3);
    EXPECT_NE(written[0].bl.vertices.x, 0.0f);

    b->addChild(system(2), 5); // at the end: nothing moves
    EXPECT_TRUE(sameQuads(quadsOf(b, 0, 3), written));
    ParticleSystemQuad* front = system(2);
    b->addChild(front, -1); // at the front: a's block moves up by 2
    EXPECT_EQ(a->getAtlasIndex(), 2);
    EXPECT_TRUE(sameQuads(quadsOf(b, 2, 3), written));

    // Reordering to the same z changes nothing; the last child moved to the
    // front takes atlas index 0 and the others shift up.
    ParticleSystemQuad* last = static_cast<ParticleSystemQuad*>(b->getChildren().back());
    b->reorderChild(a, 0);
    EXPECT_EQ(a->getAtlasIndex(), 2);
    last->setLocalZOrder(-5);
    EXPECT_EQ(last->getAtlasIndex(), 0);
    EXPECT_EQ(front->getAtlasIndex(), 2);
    EXPECT_EQ(a->getAtlasIndex(), 4);
    EXPECT_TRUE(sameQuads(quadsOf(b, 4, 3), written));
}

// A block as long as the quads already in use, put in front, still moves
// them (the usual test would skip the move and overwrite them).
TEST_F(ParticleBatchTest, FrontBlockAsLongAsTheQuadsInUseMovesThem)
{
    ParticleBatchNode* b = batch();
    ParticleSystemQuad* a = system(3);
    b->addChild(a, 0);
    a->setSourcePosition(Vec2(5.0f, 6.0f));
    fill(a);
    const auto written = quadsOf(b, 0, 3);
    b->addChild(system(3), -1);
    EXPECT_EQ(a->getAtlasIndex(), 3);
    EXPECT_TRUE(sameQuads(quadsOf(b, 3, 3), written));
}

TEST_F(ParticleBatchTest, RemovedChildDrawsItselfAgain)
{
    ParticleBatchNode* b = batch();
    ParticleSystemQuad* a = system(3, 4.0f);
    b->addChild(a);
    a->setPosition(30.0f, 30.0f);
    fill(a);
    b->removeChild(a, true);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 0);
    const std::vector<V3F_C4B_T2F_Quad> zero(3, V3F_C4B_T2F_Quad{});
    EXPECT_TRUE(sameQuads(quadsOf(b, 0, 3), zero));
    EXPECT_EQ(a->getBatchNode(), nullptr);
    ASSERT_NE(a->getQuads(), nullptr);
    EXPECT_EQ(a->getTexture(), white);
    a->update(0.0f);
    frame(a);
    EXPECT_TRUE(near(px(30, 30), rgba(255, 255, 255)));
}

TEST_F(ParticleBatchTest, ChildrenOutlivingTheBatchDrawThemselves)
{
    ParticleBatchNode* b = ParticleBatchNode::createWithTexture(white, 10);
    b->retain();
    ParticleSystemQuad* a = system(3);
    b->addChild(a);
    fill(a);
    PoolManager::getInstance()->getCurrentPool()->clear();
    b->release(); // gone; a is still held by the test
    EXPECT_EQ(a->getBatchNode(), nullptr);
    ASSERT_NE(a->getQuads(), nullptr);
    a->resetSystem();
    a->update(0.0f); // deaths no longer reach the batch
    fill(a);
}

TEST_F(ParticleBatchTest, FinishedSystemMayLeaveDuringItsReorder)
{
    ParticleBatchNode* b = batch();
    b->addChild(system(2), 0);
    // Held only by the batch: the update that rewrites its quads after the
    // move kills its last particle and removes (frees) it.
    ParticleSystemQuad* a = ParticleSystemQuad::createWithTotalParticles(3);
    a->setTexture(white);
    a->setLife(100.0f);
    b->addChild(a, 1);
    fill(a);
    a->setAutoRemoveOnFinish(true);
    a->resetSystem();
    PoolManager::getInstance()->getCurrentPool()->clear();
    b->reorderChild(a, -1);
    EXPECT_EQ(b->getChildrenCount(), 1);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(static_cast<ParticleSystem*>(b->getChildren().at(0))->getAtlasIndex(), 0);
}

TEST_F(ParticleBatchTest, ChildrenAndIndicesAreChecked)
{
    ParticleBatchNode* b = batch();
    ParticleSystemQuad* a = system(2);
    b->addChild(a);
    fill(a);
    LogCapture log;
    b->addChild(Node::create());
    EXPECT_EQ(b->getChildrenCount(), 1);
    b->removeChildAtIndex(5, true);
    b->removeChildAtIndex(-1, true);
    EXPECT_EQ(b->getChildrenCount(), 1);
    EXPECT_GE(log.lines().size(), 3u);
    b->disableParticle(-1);
    b->disableParticle(1 << 20);

    const V3F_C4B_T2F_Quad before = b->getTextureAtlas()->getQuads()[1];
    b->disableParticle(1);
    const V3F_C4B_T2F_Quad& after = b->getTextureAtlas()->getQuads()[1];
    EXPECT_EQ(after.tl.vertices, Vec3(0, 0, 0));
    EXPECT_EQ(after.br.vertices, Vec3(0, 0, 0));
    EXPECT_EQ(after.tl.colors, before.tl.colors);
    EXPECT_EQ(after.br.texCoords.u, before.br.texCoords.u);
}

TEST_F(ParticleBatchTest, AtlasLimitRefusesAChild)
{
    ParticleBatchNode* b = batch();
    ParticleSystemQuad* a = system(10000);
    ParticleSystemQuad* c = system(10000);
    b->addChild(a);
    LogCapture log;
    b->addChild(c);
    EXPECT_TRUE(log.contains("do not fit"));
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(c->getBatchNode(), nullptr);
    EXPECT_EQ(b->getChildrenCount(), 1);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 10000);
    fill(c); // still draws on its own
}

TEST_F(ParticleBatchTest, ResizingAChildMovesTheBlocksAfterIt)
{
    ParticleBatchNode* b = batch();
    ParticleSystemQuad* a = system(5);
    ParticleSystemQuad* c = system(5);
    b->addChild(a, 0);
    b->addChild(c, 1);
    c->setSourcePosition(Vec2(9.0f, 9.0f));
    fill(c);
    const auto written = quadsOf(b, 5, 5);

    a->setTotalParticles(20);
    EXPECT_EQ(c->getAtlasIndex(), 20);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 25);
    EXPECT_TRUE(sameQuads(quadsOf(b, 20, 5), written));
    fill(a); // twenty particles in a block of twenty
    EXPECT_TRUE(sameQuads(quadsOf(b, 20, 5), written));

    LogCapture log;
    a->setTotalParticles(20000);
    EXPECT_EQ(a->getTotalParticles(), 20);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 25);

    a->setTotalParticles(2);
    EXPECT_EQ(c->getAtlasIndex(), 2);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 7);
    EXPECT_TRUE(sameQuads(quadsOf(b, 2, 5), written));
    a->update(0.0f); // the old particles die without touching c's block
    fill(a);
    EXPECT_TRUE(sameQuads(quadsOf(b, 2, 5), written));
}

TEST_F(ParticleBatchTest, OneDrawCallForAllChildren)
{
    ParticleBatchNode* b = batch();
    ParticleSystemQuad* a = system(2, 4.0f);
    ParticleSystemQuad* c = system(3, 6.0f);
    b->addChild(a);
    b->addChild(c);
    a->setPosition(10.0f, 12.0f);
    c->setPosition(40.0f, 44.0f);
    fill(a);
    fill(c);
    frame(b);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_TRUE(near(px(10, 12), rgba(255, 255, 255)));
    EXPECT_TRUE(near(px(8, 10), rgba(255, 255, 255)));
    EXPECT_EQ(px(7, 12), kBackground);
    EXPECT_TRUE(near(px(37, 41), rgba(255, 255, 255)));
    EXPECT_TRUE(near(px(42, 46), rgba(255, 255, 255)));
    EXPECT_EQ(px(43, 44), kBackground);
    EXPECT_EQ(drawnPixels(), 16 + 36);
}

} // namespace
