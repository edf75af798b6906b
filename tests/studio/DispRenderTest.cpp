// Bone displays on Mesa: sprite displays of a three-bone chain put their
// texture colours where a numpy transcription of the armature's rules
// (tests/studio/disp_pixels.py) predicts them; the blend function a skin is
// drawn with; a batch node drawing each run of armatures in one group.
#include "studio/DispTestSupport.h"

#include "2d/SpriteFrame.h"
#include "renderer/GroupCommand.h"
#include "studio/BatchNode.h"

#include <cstdio>
#include <map>
#include <sstream>

using namespace corvid::test;

namespace {

class DispRenderTest : public DispTest {
protected:
    // One frame of the node over an opaque clear colour.
    void dispFrame(cc::Node* node, float r, float g, float b)
    {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        node->visit(renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
        renderer->render();
        pixels = fx->ctx.readPixels();
    }
};

std::string dispPoseJson(const DispPose& p)
{
    std::ostringstream s;
    s << "\"x\": " << p.x << ", \"y\": " << p.y << ", \"skewX\": " << p.skewX << ", \"skewY\": " << p.skewY
      << ", \"scaleX\": " << p.scaleX << ", \"scaleY\": " << p.scaleY;
    return s.str();
}

TEST_F(DispRenderTest, SpriteDisplaysLandOnPredictedPixels)
{
    struct Limb {
        const char* name;
        const char* parent;
        DispPose pose;
        const char* frame;
        float pivotX, pivotY;
        DispPose skin;
    };
    DispPose arm;
    arm.x = 8;
    arm.skewX = 0.5f;
    arm.skewY = -0.5f;
    arm.scaleY = 1.25f;
    arm.z = 1;
    DispPose root = dispTurn(0, 0, 0.35f);
    root.scaleX = root.scaleY = 1.25f;
    DispPose hand;
    hand.x = 18;
    hand.y = -3;
    hand.skewX = 0.3f;
    hand.skewY = 0.1f; // a true skew, not a turn
    hand.z = 2;
    DispPose handSkin = dispTurn(3, -2, -0.2f);
    handSkin.scaleX = handSkin.scaleY = 1.1f;
    const Limb limbs[] = {
        {"root", "", root, "quad.png", 0.5f, 0.5f, {}},
        {"arm", "root", arm, "bar.png", 0.0f, 0.5f, {}},
        {"hand", "arm", hand, "quad", 0.5f, 0.5f, handSkin},
    };
    // The bar turns about the middle of its left edge; the quad has no
    // texture data and keeps the sprite's centre.
    dispTexture("bar", 0.0f, 0.5f);
    std::vector<DispBone> bones;
    for (const Limb& l : limbs)
        bones.push_back({l.name, l.parent, l.pose, {dispSprite(l.frame, l.skin)}});
    dispRegister("chain", bones);
    ccs::Armature* a = armature("chain");
    ASSERT_NE(a, nullptr);
    a->setPosition(13, 30);
    for (const Limb& l : limbs)
        a->getBone(l.name)->changeDisplayWithIndex(0, false);
    refresh(a);
    dispFrame(a, 0, 0, 0);

    // The prediction, from the same numbers.
    std::ostringstream json;
    json << "{\"sheet\": \"" << fixture("studio/display/display_sheet.png") << "\", "
         << "\"frames\": {\"quad.png\": [0, 0, 12, 12], \"bar.png\": [14, 0, 16, 6]}, "
         << "\"size\": [64, 64], \"background\": [0, 0, 0, 255], \"armature\": {\"x\": 13, \"y\": 30}, \"bones\": [";
    for (size_t i = 0; i < 3; ++i) {
        const Limb& l = limbs[i];
        const std::string frame = std::string(l.frame) == "quad" ? "quad.png" : l.frame;
        json << (i ? ", " : "") << "{\"name\": \"" << l.name << "\", \"parent\": \"" << l.parent << "\", "
             << dispPoseJson(l.pose) << ", \"z\": " << l.pose.z << ", \"frame\": \"" << frame << "\", \"pivot\": ["
             << l.pivotX << ", " << l.pivotY << "], \"skin\": {" << dispPoseJson(l.skin) << "}}";
    }
    json << "]}";
    TempDir dir;
    writeFile(dir.file("chain.json"), json.str());
    const std::string command =
        "/usr/bin/python3 " + fixture("../studio/disp_pixels.py") + " < " + dir.file("chain.json");
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::map<int, int> checked;
    int wrong = 0;
    int x, y, r, g, b, alpha, kind;
    while (std::fscanf(p, "%d %d %d %d %d %d %d", &x, &y, &r, &g, &b, &alpha, &kind) == 7) {
        const uint32_t want = rgba(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(alpha));
        ++checked[kind];
        if (!near(px(x, y), want, 1) && wrong++ < 10)
            ADD_FAILURE() << "pixel " << x << ", " << y << " (bone " << kind << "): " << near(px(x, y), want, 1).message();
    }
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(wrong, 0);
    // Every display and the background were checked on enough pixels.
    for (int k = -1; k < 3; ++k)
        EXPECT_GE(checked[k], 40) << "kind " << k;
}

TEST_F(DispRenderTest, SkinBlendFunctionFollowsBoneArmatureAndTexture)
{
    // glass.png from the sheet (a PNG: premultiplied on load) and the same
    // texel uploaded as straight alpha.
    const std::vector<uint8_t> texel = {255, 0, 0, 128};
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 64; ++i)
        bytes.insert(bytes.end(), texel.begin(), texel.end());
    cc::Texture2D* straight = texture(8, 8, bytes);
    cc::SpriteFrameCache::getInstance()->addSpriteFrame(
        cc::SpriteFrame::createWithTexture(straight, cc::Rect(0, 0, 8, 8)), "raw.png");
    dispRegister("glassy", {{"b", "", dispTurn(32, 32, 0), {dispSprite("glass.png"), dispSprite("raw.png")}}});
    ccs::Armature* a = armature("glassy");
    ASSERT_NE(a, nullptr);
    ccs::Bone* bone = a->getBone("b");

    const cc::BlendFunc normal = {1, 771}, alpha = {770, 771}, additive = {770, 1}, plus = {1, 1};
    struct Case {
        int display; // 0 premultiplied, 1 straight
        cc::BlendFunc bone, armature, drawn;
    } cases[] = {
        {0, normal, normal, normal},     // premultiplied texture: as set
        {1, normal, normal, alpha},      // straight alpha: the alpha blend
        {1, additive, normal, additive}, // the bone's own wins
        {0, additive, plus, additive},
        {0, normal, additive, additive}, // else the armature's
        {1, normal, plus, plus},
    };
    auto factor = [](uint32_t f, float srcAlpha) {
        switch (f) {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 770: return srcAlpha;
        case 771: return 1.0f - srcAlpha;
        default: return -1.0f;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "display " << c.display << ", bone " << c.bone.src << "/" << c.bone.dst
                                        << ", armature " << c.armature.src << "/" << c.armature.dst);
        bone->changeDisplayWithIndex(c.display, false);
        bone->setBlendFunc(c.bone);
        a->setBlendFunc(c.armature);
        refresh(a);
        dispFrame(a, 0, 0, 1);
        auto* skin = static_cast<ccs::Skin*>(bone->getDisplayRenderNode());
        EXPECT_EQ(skin->getTexture()->hasPremultipliedAlpha(), c.display == 0);
        EXPECT_EQ(skin->getBlendFunc(), c.drawn);
        // Over opaque blue: red = texel red x src factor, blue = 255 x dst
        // factor (the texel has no blue), clamped.
        const float texelRed = c.display == 0 ? 128.0f : 255.0f, a01 = 128.0f / 255.0f;
        const float red = std::min(255.0f, texelRed * factor(c.drawn.src, a01));
        const float blue = std::min(255.0f, 255.0f * factor(c.drawn.dst, a01));
        EXPECT_TRUE(near(px(32, 32), rgba(uint8_t(red + 0.5f), 0, uint8_t(blue + 0.5f), px(32, 32) & 0xFF), 2));
    }
}

// Records the render queue current when it is drawn.
class DispProbe : public cc::Node {
public:
    static DispProbe* create(std::vector<int>* log)
    {
        auto* p = new DispProbe();
        p->_log = log;
        p->autorelease();
        return p;
    }
    void draw(cc::Renderer* renderer, const cc::Mat4&, uint32_t) override { _log->push_back(renderer->getCurrentGroup()); }

private:
    std::vector<int>* _log = nullptr;
};

TEST_F(DispRenderTest, BatchNodeDrawsRunsOfArmaturesInOneGroup)
{
    dispRegister("unit", {{"b", "", {}, {dispSprite("quad.png")}}});
    ccs::BatchNode* batch = keep(ccs::BatchNode::create());
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getGroupCommand(), nullptr);

    std::vector<int> groups;
    ccs::Armature* armatures[3];
    const float xs[3] = {10, 30, 50};
    for (int i = 0; i < 3; ++i) {
        armatures[i] = ccs::Armature::create("unit");
        ASSERT_NE(armatures[i], nullptr);
        armatures[i]->setPosition(xs[i], 12);
        show(armatures[i], "b", 0);
        armatures[i]->addChild(DispProbe::create(&groups));
    }
    // Two armatures, a sprite and a probe, then an armature.
    batch->addChild(armatures[0]);
    batch->addChild(armatures[1]);
    ASSERT_NE(batch->getGroupCommand(), nullptr);
    cc::Sprite* sprite = cc::Sprite::createWithSpriteFrameName("quad.png");
    sprite->setPosition(30, 45);
    batch->addChild(sprite);
    batch->addChild(DispProbe::create(&groups));
    batch->addChild(armatures[2]);
    for (ccs::Armature* a : armatures)
        EXPECT_EQ(a->getBatchNode(), batch);

    renderer->clearDrawStats();
    dispFrame(batch, 0, 0, 0);
    ASSERT_EQ(groups.size(), 4u);
    // The first run in a group queue of its own, the probe between the runs
    // in the main queue, the last run in its own group command's queue.
    EXPECT_NE(groups[0], 0);
    EXPECT_EQ(groups[1], groups[0]);
    EXPECT_EQ(groups[2], 0);
    EXPECT_NE(groups[3], 0);
    EXPECT_NE(groups[3], groups[0]);
    EXPECT_EQ(groups[0], batch->getGroupCommand(0)->getRenderQueueID());
    EXPECT_EQ(groups[3], batch->getGroupCommand(1)->getRenderQueueID());
    // Four quads, each drawn once (one command for both runs drew them twice).
    EXPECT_EQ(renderer->getDrawnVertices(), 4 * 6);
    // Back in the queue the visit started in.
    EXPECT_EQ(renderer->getCurrentGroup(), 0);
    // All four drawn: the quad's top-right quarter (green) of each.
    for (float x : xs)
        EXPECT_EQ(px(int(x) + 3, 15), rgba(0, 255, 0)) << x;
    EXPECT_EQ(px(33, 48), rgba(0, 255, 0));

    // Visited inside an outer group, the stack is back to it.
    const int outer = renderer->createRenderQueue();
    renderer->pushGroup(outer);
    batch->visit(renderer, cc::Mat4::IDENTITY, 0);
    EXPECT_EQ(renderer->getCurrentGroup(), outer);
    renderer->popGroup();
    renderer->clean();

    // Removing an armature clears its link.
    batch->removeChild(armatures[2]);
    EXPECT_EQ(armatures[2]->getBatchNode(), nullptr);
    EXPECT_EQ(armatures[0]->getBatchNode(), batch);
}

TEST_F(DispRenderTest, BatchNodeWithoutArmaturesDrawsLikeANode)
{
    ccs::BatchNode* batch = keep(ccs::BatchNode::create());
    ASSERT_NE(batch, nullptr);
    std::vector<int> groups;
    batch->addChild(DispProbe::create(&groups));
    cc::Sprite* sprite = cc::Sprite::createWithSpriteFrameName("bar.png");
    sprite->setPosition(20, 20);
    batch->addChild(sprite);
    dispFrame(batch, 0, 0, 0);
    EXPECT_EQ(batch->getGroupCommand(), nullptr);
    EXPECT_EQ(groups, std::vector<int>{0});
    EXPECT_EQ(px(15, 20), rgba(0, 255, 255));
    EXPECT_EQ(px(25, 20), rgba(255, 0, 255));
}

} // namespace
