// Filtered sprites: the single-filter sprite's list and program, sprites
// made without an initialiser, and the chain sprite read back frame by
// frame through the director (pass 1, pass 2, the baked picture, idle),
// cleared mid-chain, with an empty list, and without a source or target.

#include "drawing/FiltTestSupport.h"

#include "2d/drawnodes/RenderTexture.h"
#include "2d/Scene.h"
#include "2d/SpriteFrame.h"
#include "platform/Image.h"
#include "support/DirectorClockSupport.h"

#include <cmath>

using namespace cc;
using namespace cc::extension;
using namespace corvid::test;

namespace {

class FiltSpriteTest : public FiltRenderTest {
};

TEST_F(FiltSpriteTest, OneFilterSpriteHoldsOneFilterAndClearsBackToThePlainProgram)
{
    FilteredSpriteWithOne* s = oneAtOrigin(solid(4, 4, Color4B(200, 100, 50, 255)));
    GLProgram* plain = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    EXPECT_EQ(nullptr, s->getFilter());

    GrayFilter* gray = GrayFilter::create();
    s->setFilter(gray);
    EXPECT_EQ(gray, s->getFilter(0));
    EXPECT_EQ(gray, s->getFilter(7)) << "the index is not used";
    EXPECT_EQ(gray->getGLProgramState(), s->getGLProgramState());
    // Applying the same filter again keeps it (the list may be its only
    // owner while it is replaced).
    s->setFilter(gray);
    EXPECT_EQ(gray, s->getFilter());

    // setFilters is ignored by this sprite.
    Vector<Filter*> list;
    list.pushBack(SepiaFilter::create(0));
    s->setFilters(list);
    EXPECT_EQ(gray, s->getFilter());
    EXPECT_EQ(1u, s->getFilters().size());

    frame(s);
    const uint8_t grey = uint8_t(std::lround(200 * 0.299 + 100 * 0.587 + 50 * 0.114));
    EXPECT_TRUE(near(px(1, 1), rgba(grey, grey, grey, 255))) << std::hex << px(1, 1);

    s->clearFilter();
    EXPECT_EQ(nullptr, s->getFilter());
    EXPECT_TRUE(s->getFilters().empty());
    EXPECT_EQ(plain, s->getGLProgram());
    frame(s);
    EXPECT_EQ(rgba(200, 100, 50, 255), px(1, 1));

    // A null filter clears as clearFilter does.
    s->setFilter(gray);
    s->setFilter(nullptr);
    EXPECT_EQ(nullptr, s->getFilter());
    EXPECT_EQ(plain, s->getGLProgram());
    frame(s);
    EXPECT_EQ(rgba(200, 100, 50, 255), px(1, 1));
}

TEST_F(FiltSpriteTest, SpritesMadeWithoutAnInitialiserDrawNothing)
{
    // What Lua's `new` makes: the plain constructors.
    auto* one = new FilteredSpriteWithOne();
    one->autorelease();
    keep(one);
    auto* multi = new FilteredSpriteWithMulti();
    multi->autorelease();
    keep(multi);
    // Sized, so that the visibility test passes them.
    one->setContentSize(Size(8, 8));
    multi->setContentSize(Size(8, 8));
    one->setFilter(SaturationFilter::create(0.5f));
    EXPECT_FALSE(multi->applyFilters()) << "no source";
    multi->clearFilter();
    Node* both = keep(Node::create());
    both->addChild(one);
    both->addChild(multi);
    both->addChild(box(10, 10, 2, 2, Color4B(0, 0, 255, 255)));
    frame(both);
    EXPECT_EQ(1u, renderer->getDrawnBatches()) << "only the box";
    EXPECT_EQ(rgba(0, 0, 255, 255), px(10, 10));
    EXPECT_EQ(rgba(0, 0, 0, 255), px(0, 0));

    // Given a source and re-initialised from it, the chain sprite draws.
    multi->setTSTexture(solid(4, 4, Color4B(255, 255, 0, 255)));
    multi->setTSRect(Rect(0, 0, 4, 4));
    multi->clearFilter();
    multi->setAnchorPoint(Vec2(0, 0));
    frame(multi);
    EXPECT_EQ(rgba(255, 255, 0, 255), px(1, 1));
}

// The chain sprite in a running scene, stepped by the director's frames.
class FiltChainTest : public FiltRenderTest {
protected:
    void SetUp() override
    {
        FiltRenderTest::SetUp();
        scene = keep(Scene::create());
        enterScene(scene);
        const std::vector<uint8_t> bytes = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 200, 100, 50, 255};
        source = texture(2, 2, bytes);
        multi = FilteredSpriteWithMulti::createWithTexture(source);
        ASSERT_NE(nullptr, multi);
        EXPECT_EQ(-1, multi->getPassIndex());
        EXPECT_TRUE(Rect(0, 0, 2, 2).equals(multi->getTSRect()));
        scene->addChild(multi);
    }

    void step() { Director::getInstance()->drawScene(); }

    // The render target's pixels, top row first.
    std::vector<uint8_t> target() const
    {
        if (!multi->getRenderTarget())
            return {};
        Image* image = multi->getRenderTarget()->newImage(true);
        if (!image)
            return {};
        std::vector<uint8_t> out(image->getData(), image->getData() + image->getDataLen());
        image->release();
        return out;
    }

    // What the sprite shows: drawn unblended at the origin in a frame.
    std::vector<uint8_t> shown()
    {
        multi->setAnchorPoint(Vec2(0, 0));
        multi->setPosition(0, 0);
        multi->setBlendFunc(BlendFunc{GL_ONE, GL_ZERO});
        step();
        pixels = fx->ctx.readPixels();
        return block(2, 2);
    }

    static bool within(const std::vector<uint8_t>& got, const std::vector<int>& want, int tolerance = 2)
    {
        if (got.size() != want.size())
            return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (std::abs(int(got[i]) - want[i]) > tolerance)
                return false;
        return true;
    }

    Scene* scene = nullptr;
    Texture2D* source = nullptr;
    FilteredSpriteWithMulti* multi = nullptr;
};

// Source texels (top row first): red, green, blue, (200, 100, 50).
// Pass 1: RGB x (0.5, 1, 0.25); pass 2: brightness + 0.2.
const std::vector<int> kFiltPass1 = {128, 0, 0, 255, 0, 255, 0, 255, 0, 0, 64, 255, 100, 100, 13, 255};
const std::vector<int> kFiltPass2 = {179, 51, 51, 255, 51, 255, 51, 255, 51, 51, 115, 255, 151, 151, 64, 255};

TEST_F(FiltChainTest, TwoFiltersBakeOnePassPerFrame)
{
    Vector<Filter*> filters;
    filters.pushBack(RGBFilter::create(0.5f, 1.0f, 0.25f));
    filters.pushBack(BrightnessFilter::create(0.2f));
    multi->setFilters(filters);
    EXPECT_EQ(0, multi->getPassIndex());
    ASSERT_NE(nullptr, multi->getRenderTarget());
    EXPECT_EQ(filters.at(1), multi->getFilter(1));
    EXPECT_EQ(nullptr, multi->getFilter(2));

    step();
    EXPECT_EQ(1, multi->getPassIndex());
    EXPECT_TRUE(within(target(), kFiltPass1));
    step();
    EXPECT_EQ(2, multi->getPassIndex());
    EXPECT_TRUE(within(target(), kFiltPass2));
    step();
    EXPECT_EQ(-1, multi->getPassIndex());
    EXPECT_NE(source, multi->getTexture());
    EXPECT_TRUE(multi->getContentSize().equals(Size(2, 2)));
    // The baked picture, drawn with the plain program.
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
              multi->getGLProgram());
    EXPECT_TRUE(within(shown(), kFiltPass2));
    EXPECT_EQ(-1, multi->getPassIndex());
}

TEST_F(FiltChainTest, ClearFilterMidChainFinishesWithThePassesDone)
{
    Vector<Filter*> filters;
    filters.pushBack(RGBFilter::create(0.5f, 1.0f, 0.25f));
    filters.pushBack(BrightnessFilter::create(0.2f));
    multi->setFilters(filters);
    step();
    multi->clearFilter();
    EXPECT_TRUE(multi->getFilters().empty());
    EXPECT_EQ(1, multi->getPassIndex()) << "clearFilter leaves the pass index";
    EXPECT_EQ(source, multi->getTexture()) << "the source is shown again";
    step(); // the finishing step: pass 1's picture replaces the source
    EXPECT_EQ(-1, multi->getPassIndex());
    EXPECT_TRUE(within(shown(), kFiltPass1));
}

TEST_F(FiltChainTest, AnEmptyListShowsTheBlankTargetNextFrame)
{
    multi->setFilters(Vector<Filter*>());
    EXPECT_EQ(0, multi->getPassIndex());
    step();
    EXPECT_EQ(-1, multi->getPassIndex());
    EXPECT_TRUE(within(shown(), std::vector<int>(16, 0), 0));
}

TEST_F(FiltChainTest, NoSourceOrNoTargetEndsTheChainWithNothingChanged)
{
    Vector<Filter*> filters;
    filters.pushBack(GrayFilter::create());

    // The source taken away before pass 0.
    multi->setFilters(filters);
    RenderTexture* firstTarget = multi->getRenderTarget();
    multi->setTSTexture(nullptr);
    step();
    EXPECT_EQ(-1, multi->getPassIndex());
    EXPECT_EQ(firstTarget, multi->getRenderTarget());

    // A source of size 0: no target can be made.
    multi->setTSFrame(SpriteFrame::createWithTexture(source, Rect(0, 0, 0, 0)));
    EXPECT_FALSE(multi->applyFilters());
    EXPECT_EQ(-1, multi->getPassIndex());
    EXPECT_EQ(firstTarget, multi->getRenderTarget());
    multi->setFilters(filters);
    step();
    EXPECT_EQ(-1, multi->getPassIndex());

    // Neither texture nor frame: setFilters keeps the list, starts nothing.
    multi->setTSFrame(nullptr);
    multi->setFilters(Vector<Filter*>());
    EXPECT_TRUE(multi->getFilters().empty());
    EXPECT_EQ(-1, multi->getPassIndex());

    // A file that cannot be loaded gives no sprite.
    EXPECT_EQ(nullptr, FilteredSpriteWithMulti::create("no/such/picture.png"));
    EXPECT_EQ(nullptr, FilteredSpriteWithMulti::create("no/such/picture.png", Rect(0, 0, 4, 4)));
}

} // namespace
