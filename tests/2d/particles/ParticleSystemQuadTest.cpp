// The drawing particle system on Mesa: particles land on their pixels with
// the file's texture (a texture file, and an embedded image whose halves
// must come out in place), quads follow rotation and premultiplied colour,
// and a system without a texture draws nothing.
#include "2d/SpriteTestSupport.h"

#include "2d/particles/ParticleSystemQuad.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

using namespace cc;
using corvid::test::fixture;
using corvid::test::near;
using corvid::test::rgba;

namespace {

class ParticleQuadTest : public corvid::test::SpriteRenderTest {
protected:
    // A system of `count` still particles of the given size at the node's
    // origin, emitted at once.
    ParticleSystemQuad* still(int count, float size)
    {
        ParticleSystemQuad* p = keep(ParticleSystemQuad::create(fixture("particles/textured.plist")));
        EXPECT_NE(p, nullptr);
        if (!p)
            return nullptr;
        p->setTotalParticles(count);
        p->setEmissionRate(1000.0f);
        p->setStartSize(size);
        return p;
    }
};

TEST_F(ParticleQuadTest, ParticlesLandOnTheirPixels)
{
    ParticleSystemQuad* p = still(4, 6.0f);
    ASSERT_NE(p, nullptr);
    p->setPosition(20.0f, 30.0f);
    p->update(0.01f);
    ASSERT_EQ(p->getParticleCount(), 4);
    frame(p);
    // The 6 x 6 square centred on (20, 30) covers pixels 17..22 and 27..32.
    for (auto xy : {std::pair<int, int>{17, 27}, {22, 32}, {20, 30}, {17, 32}, {22, 27}})
        EXPECT_TRUE(near(px(xy.first, xy.second), rgba(255, 255, 255))) << xy.first << "," << xy.second;
    for (auto xy : {std::pair<int, int>{16, 30}, {23, 30}, {20, 26}, {20, 33}})
        EXPECT_EQ(px(xy.first, xy.second), kBackground) << xy.first << "," << xy.second;
    EXPECT_EQ(drawnPixels(), 36);
}

TEST_F(ParticleQuadTest, EmbeddedImageIsDrawnTheRightWayRound)
{
    ParticleSystemQuad* embedded = keep(ParticleSystemQuad::create(fixture("particles/full.bplist")));
    ASSERT_NE(embedded, nullptr);
    ParticleSystemQuad* p = still(1, 8.0f);
    ASSERT_NE(p, nullptr);
    p->setTexture(embedded->getTexture());
    p->setPosition(40.0f, 40.0f);
    p->update(0.01f);
    frame(p);
    // Left half red, right half blue, as ImageMagick drew them.
    for (int y : {37, 42}) {
        EXPECT_TRUE(near(px(36, y), rgba(255, 0, 0), 2));
        EXPECT_TRUE(near(px(38, y), rgba(255, 0, 0), 2));
        EXPECT_TRUE(near(px(41, y), rgba(0, 0, 255), 2));
        EXPECT_TRUE(near(px(43, y), rgba(0, 0, 255), 2));
    }
    EXPECT_EQ(px(35, 40), kBackground);
    EXPECT_EQ(px(44, 40), kBackground);

    // A sub-rectangle of the texture (its right half, in points) maps onto
    // the whole quad.
    p->setTextureWithRect(embedded->getTexture(), Rect(4, 0, 4, 8));
    p->update(0.0f);
    frame(p);
    // (The leftmost column is filtered with the red texel beside the rect.)
    EXPECT_TRUE(near(px(38, 40), rgba(0, 0, 255), 2));
    EXPECT_TRUE(near(px(43, 40), rgba(0, 0, 255), 2));
}

TEST_F(ParticleQuadTest, SystemWithoutTextureDrawsNothing)
{
    ParticleSystemQuad* p = keep(ParticleSystemQuad::createWithTotalParticles(5));
    p->setLife(10.0f);
    p->setEmissionRate(100.0f);
    p->setStartSize(10.0f);
    p->setStartColor(Color4F(1, 1, 1, 1));
    p->setEndColor(Color4F(1, 1, 1, 1));
    p->setPosition(32.0f, 32.0f);
    p->update(0.1f);
    ASSERT_GT(p->getParticleCount(), 0);
    frame(p);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(drawnPixels(), 0);
}

TEST_F(ParticleQuadTest, QuadsFollowRotationAndPremultipliedColour)
{
    ParticleSystemQuad* p = keep(ParticleSystemQuad::createWithTotalParticles(1));
    p->setLife(10.0f);
    p->setEmissionRate(1000.0f);
    p->setStartSize(4.0f);
    p->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    p->setStartSpin(90.0f);
    p->setEndSpin(90.0f);
    p->setStartColor(Color4F(1, 1, 1, 0.5f));
    p->setEndColor(Color4F(1, 1, 1, 0.5f));
    p->setSourcePosition(Vec2(10.0f, 10.0f));
    p->setPositionType(ParticleSystem::PositionType::NODE_SPACE);
    p->setOpacityModifyRGB(true);
    p->update(0.002f);
    ASSERT_EQ(p->getParticleCount(), 1);
    const V3F_C4B_T2F_Quad& q = p->getQuads()[0];
    // A positive rotation turns clockwise: bottom-left goes to (x - h, y + h).
    EXPECT_NEAR(q.bl.vertices.x, 8.0f, 1e-4f);
    EXPECT_NEAR(q.bl.vertices.y, 12.0f, 1e-4f);
    EXPECT_NEAR(q.tr.vertices.x, 12.0f, 1e-4f);
    EXPECT_NEAR(q.tr.vertices.y, 8.0f, 1e-4f);
    EXPECT_EQ(q.tl.colors, Color4B(127, 127, 127, 127));

    p->setStartSpin(0.0f);
    p->setEndSpin(0.0f);
    p->setOpacityModifyRGB(false);
    p->resetSystem();
    p->update(0.0f);
    p->update(0.002f);
    const V3F_C4B_T2F_Quad& r = p->getQuads()[0];
    EXPECT_EQ(r.bl.vertices, Vec3(8.0f, 8.0f, 0.0f));
    EXPECT_EQ(r.tr.vertices, Vec3(12.0f, 12.0f, 0.0f));
    EXPECT_EQ(r.br.colors, Color4B(255, 255, 255, 127));
}

// Lowering the total only lowers the limit: a texture rectangle chosen
// before stays on the quads.
TEST_F(ParticleQuadTest, LoweringTheTotalKeepsTheTextureRectangle)
{
    ParticleSystemQuad* p = still(8, 4.0f);
    ASSERT_NE(p, nullptr);
    Texture2D* t = p->getTexture();
    ASSERT_NE(t, nullptr);
    const Size s = t->getContentSize();
    p->setTextureWithRect(t, Rect(0, 0, s.width / 2, s.height / 2));
    p->setTotalParticles(4);
    EXPECT_EQ(p->getTotalParticles(), 4);
    const V3F_C4B_T2F_Quad& q = p->getQuads()[0];
    EXPECT_FLOAT_EQ(q.tr.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(q.br.texCoords.v, 0.5f);
}

} // namespace
