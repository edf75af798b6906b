// The custom filter (a shader file written by the test, its uniforms read
// back from GL after a frame; texts that set nothing; a program that fails
// to build) and the mask filter (its texture against numpy of the two
// fixture images, read back only after the frame that draws it).

#include "drawing/FiltTestSupport.h"

#include "2d/Scene.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "support/DirectorClockSupport.h"

using namespace cc;
using namespace cc::extension;
using namespace corvid::test;

namespace {

// Every uniform shows in the output, so none is optimised away.
const char* const kFiltShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_amount;
uniform vec4 u_tint;
uniform vec2 u_pair;
uniform vec3 u_three;
uniform float u_text;
uniform vec4 u_five;
uniform vec2 u_mixed;
void main()
{
    vec4 t = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4(u_amount + u_text, u_tint.y + u_mixed.x, u_pair.y + u_three.z + u_five.x, u_tint.w) * t;
}
)";

class FiltCustomTest : public FiltRenderTest {
protected:
    void SetUp() override
    {
        FiltRenderTest::SetUp();
        shader = dir.path() + "/a.fsh";
        writeFile(shader, kFiltShader);
        writeFile(dir.path() + "/broken.fsh", "void main() { this is not GLSL }");
    }
    std::string params(const std::string& members) const
    {
        return "{\"frag\": \"" + shader + "\", " + members + "}";
    }
    TempDir dir;
    std::string shader;
};

TEST_F(FiltCustomTest, ShaderFileAndUniformsFromTheText)
{
    CustomFilter* f = keep(CustomFilter::create(params(
        R"("shaderName": "filtMyBlur", "u_amount": 0.5, "u_tint": [1, 0.5, 0.5, 1], "u_pair": [0.25, 0.75],
           "u_three": [0, 0, 0.125], "u_text": "0.5", "u_five": [1, 2, 3, 4, 5], "u_mixed": [1, "a"])")));
    ASSERT_NE(nullptr, f->getProgram());
    EXPECT_EQ(shader, f->getFragFile());
    EXPECT_EQ(f->getProgram(), GLProgramCache::getInstance()->getGLProgram("filtMyBlur"));

    FilteredSpriteWithOne* s = oneAtOrigin(solid(4, 4, Color4B(255, 255, 255, 255)));
    s->setFilter(f);
    frame(s);
    GLProgram* p = f->getProgram();
    EXPECT_EQ((std::vector<float>{0.5f}), uniformValue(p, "u_amount", 1));
    EXPECT_EQ((std::vector<float>{1, 0.5f, 0.5f, 1}), uniformValue(p, "u_tint", 4));
    EXPECT_EQ((std::vector<float>{0.25f, 0.75f}), uniformValue(p, "u_pair", 2));
    EXPECT_EQ((std::vector<float>{0, 0, 0.125f}), uniformValue(p, "u_three", 3));
    // A string, an array of five and an array with a string set nothing.
    EXPECT_EQ((std::vector<float>{0}), uniformValue(p, "u_text", 1));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), uniformValue(p, "u_five", 4));
    EXPECT_EQ((std::vector<float>{0, 0}), uniformValue(p, "u_mixed", 2));
    EXPECT_TRUE(near(px(1, 1), rgba(128, 128, 223, 255), 2)) << std::hex << px(1, 1);

    // A second filter of that name takes the program built first, whatever
    // file it names.
    CustomFilter* g = keep(CustomFilter::create(R"({"frag": "elsewhere.fsh", "shaderName": "filtMyBlur", "u_amount": 1})"));
    EXPECT_EQ(p, g->getProgram());
}

TEST_F(FiltCustomTest, TextsThatAreNoObjectSetNothing)
{
    const std::string valid = params(R"("shaderName": "filtShared", "u_amount": 0.25)");
    CustomFilter* f = keep(CustomFilter::create(valid));
    // Another filter of the name shares the program state.
    CustomFilter* other = keep(CustomFilter::create(params(R"("shaderName": "filtShared", "u_amount": 0.75)")));
    GLProgram* p = f->getProgram();
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(f->getGLProgramState(), other->getGLProgramState());
    FilteredSpriteWithOne* s = oneAtOrigin(solid(4, 4, Color4B(255, 255, 255, 255)));

    // Not JSON, and JSON whose top level is no object: the program stays,
    // and applying the filter writes no uniform (the other filter's value
    // stays in the shared state).
    for (const char* text : {"not json {", "[1, 2, 3]", "42", "\"text\"", "", "{\"u_amount\": "}) {
        f->setParameter(valid);
        s->setFilter(f);
        frame(s);
        EXPECT_EQ((std::vector<float>{0.25f}), uniformValue(p, "u_amount", 1)) << text;
        s->setFilter(other);
        f->setParameter(text);
        EXPECT_EQ(p, f->getProgram()) << text;
        EXPECT_EQ(shader, f->getFragFile()) << text;
        s->setFilter(f);
        frame(s);
        EXPECT_EQ((std::vector<float>{0.75f}), uniformValue(p, "u_amount", 1)) << text;
    }
}

TEST_F(FiltCustomTest, AProgramThatFailsToBuildLeavesNoStateAndNoCacheEntry)
{
    FilteredSpriteWithOne* s = oneAtOrigin(solid(4, 4, Color4B(10, 20, 30, 255)));
    GLProgramState* plain = s->getGLProgramState();
    const std::string texts[] = {
        "{\"frag\": \"" + dir.path() + "/broken.fsh\", \"shaderName\": \"filtBroken\"}",
        "{\"frag\": \"" + dir.path() + "/missing.fsh\", \"shaderName\": \"filtMissing\"}",
        "{\"shaderName\": \"filtNoFrag\"}",
    };
    for (const std::string& text : texts) {
        CustomFilter* f = keep(CustomFilter::create(text));
        EXPECT_EQ(nullptr, f->getGLProgramState()) << text;
        EXPECT_EQ(nullptr, f->getProgram()) << text;
        s->setFilter(f);
        EXPECT_EQ(plain, s->getGLProgramState()) << text;
        frame(s);
        EXPECT_EQ(rgba(10, 20, 30, 255), px(1, 1)) << text;
    }
    GLProgramCache* cache = GLProgramCache::getInstance();
    EXPECT_EQ(nullptr, cache->getGLProgram("filtBroken"));
    EXPECT_EQ(nullptr, cache->getGLProgram("filtMissing"));
    EXPECT_EQ(nullptr, cache->getGLProgram("filtNoFrag"));
    // A later filter of the name builds its own, working program.
    CustomFilter* good = keep(CustomFilter::create(params(R"("shaderName": "filtBroken", "u_tint": [1, 1, 1, 1])")));
    EXPECT_NE(nullptr, good->getProgram());
    EXPECT_EQ(good->getProgram(), cache->getGLProgram("filtBroken"));
}

// The mask filter in a running scene.
class FiltMaskTest : public FiltRenderTest {
protected:
    void SetUp() override
    {
        FiltRenderTest::SetUp();
        scene = keep(Scene::create());
        enterScene(scene);
        target = keep(FilteredSpriteWithOne::createWithTexture(solid(8, 8, Color4B(0, 0, 255, 255))));
        target->setAnchorPoint(Vec2(0, 0));
        target->setBlendFunc(BlendFunc{GL_ONE, GL_ZERO});
        scene->addChild(target);
        before = target->getTexture();
    }
    void TearDown() override
    {
        SpriteFrameCache::destroyInstance();
        FiltRenderTest::TearDown();
    }
    void addImageFrame()
    {
        Texture2D* image = Director::getInstance()->getTextureCache()->addImage(fixture("drawing/filters/helloworld.png"));
        ASSERT_NE(nullptr, image);
        SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(image, Rect(0, 0, 8, 8)),
                                                        "helloworld.png");
    }
    void step()
    {
        Director::getInstance()->drawScene();
        pixels = fx->ctx.readPixels();
    }

    Scene* scene = nullptr;
    FilteredSpriteWithOne* target = nullptr;
    Texture2D* before = nullptr;
};

TEST_F(FiltMaskTest, TheSpriteShowsTheImageTimesTheMaskAlphaAfterTheFrame)
{
    addImageFrame();
    // Made by this factory, the mask name is an image file.
    MaskFilter* mask = keep(MaskFilter::createWithSpriteFrameName(fixture("drawing/filters/mask.png")));
    EXPECT_TRUE(mask->isSpriteFrame());
    GLProgramState* own = target->getGLProgramState();
    target->setFilter(mask);
    EXPECT_EQ(before, target->getTexture()) << "nothing is read before the frame renders";
    EXPECT_EQ(own, target->getGLProgramState()) << "no program of its own";

    step(); // draws the composition, then reads it back
    EXPECT_NE(before, target->getTexture());
    // The new texture brings the blend function of its alpha kind: shown
    // unblended again to read it whole.
    target->setBlendFunc(BlendFunc{GL_ONE, GL_ZERO});
    step(); // shows it
    const std::string want = readFile(fixture("drawing/filters/mask_expected.rgba"));
    const std::vector<uint8_t> got = block(8, 8);
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(int(uint8_t(want[i])), int(got[i]), 1) << "byte " << i;
}

TEST_F(FiltMaskTest, AMissingMaskOrImageLeavesTheSprite)
{
    // No "helloworld.png" frame.
    target->setFilter(MaskFilter::createWithSpriteFrameName(fixture("drawing/filters/mask.png")));
    step();
    step();
    EXPECT_EQ(before, target->getTexture());
    EXPECT_EQ(rgba(0, 0, 255, 255), px(2, 2));

    addImageFrame();
    // Without the flag the name is a sprite frame, and there is none such;
    // an empty name and a missing file give nothing either.
    MaskFilter* byFrame = MaskFilter::create(fixture("drawing/filters/mask.png"));
    EXPECT_FALSE(byFrame->isSpriteFrame());
    MaskFilter* empty = MaskFilter::create();
    MaskFilter* missing = MaskFilter::createWithSpriteFrameName("no/such/mask.png");
    for (MaskFilter* m : {byFrame, empty, missing}) {
        target->setFilter(m);
        step();
        step();
        EXPECT_EQ(before, target->getTexture()) << m->getMaskName();
    }
    // setIsSpriteFrame flips the lookup.
    byFrame->setIsSpriteFrame(true);
    target->setFilter(byFrame);
    step();
    EXPECT_NE(before, target->getTexture());
}

} // namespace
