// Bone displays: the display list a bone is built with, sprite display
// names, showing and hiding by index and name, replacing and removing
// displays, skins' anchor and offset, child armatures, particle displays,
// the point test, and the faults mended on the way (an index past the list,
// the point test of a skin, particle files that do not load, particle links
// to a dying armature, armatures nesting themselves).
#include "studio/DispTestSupport.h"

#include "2d/particles/ParticleSystemQuad.h"
#include "studio/ColliderDetector.h"
#include "studio/ArmatureAnimation.h"
#include "studio/DisplayFactory.h"

using namespace corvid::test;

namespace {

class DispDisplayTest : public DispTest {
protected:
    ccs::DisplayManager* manager(ccs::Armature* a, const std::string& bone)
    {
        return a->getBone(bone)->getDisplayManager();
    }
};

const std::string& dispSkinName(cc::Node* node)
{
    static const std::string none = "<not a skin>";
    auto* skin = dynamic_cast<ccs::Skin*>(node);
    return skin ? skin->getDisplayName() : none;
}

TEST_F(DispDisplayTest, SpriteDisplaysShowTheirPngFrame)
{
    dispRegister("names", {{"b", "", {}, {dispSprite("quad.png"), dispSprite("quad.jpg"), dispSprite("bar"),
                                          dispSprite(""), dispSprite("missing.png")}}});
    ccs::Armature* a = armature("names");
    ASSERT_NE(a, nullptr);
    ccs::Bone* bone = a->getBone("b");
    ASSERT_NE(bone, nullptr);
    // The armature hides every display after building it.
    EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(bone->getDisplayRenderNodeType(), ccs::DISPLAY_NONE);
    EXPECT_EQ(manager(a, "b")->getDecorativeDisplayList().size(), 5);

    struct Case {
        int index;
        bool shown;
        const char* skinName;
        float width, height;
    } cases[] = {
        {0, true, "quad.png", 12, 12},
        {1, true, "quad.png", 12, 12}, // ".jpg" shows the ".png" frame
        {2, true, "bar.png", 16, 6},   // no extension: ".png" appended
        {3, true, "", 0, 0},           // an empty name: an empty skin
        {4, false, "", 0, 0},          // not in the cache: hides the shown one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        bone->changeDisplayWithIndex(c.index, false);
        cc::Node* node = bone->getDisplayRenderNode();
        EXPECT_EQ(node != nullptr, c.shown);
        EXPECT_EQ(bone->getDisplayRenderNodeType(), c.shown ? ccs::DISPLAY_SPRITE : ccs::DISPLAY_NONE);
        EXPECT_EQ(manager(a, "b")->getCurrentDisplayIndex(), c.index);
        if (!node)
            continue;
        EXPECT_EQ(dispSkinName(node), c.skinName);
        EXPECT_TRUE(dispSame(node->getContentSize(), cc::Size(c.width, c.height)));
        EXPECT_TRUE(dispSame(manager(a, "b")->getContentSize(), cc::Size(c.width, c.height)));
    }
}

TEST_F(DispDisplayTest, ChangingTheDisplayByIndex)
{
    dispRegister("two", {{"b", "", {}, {dispSprite("quad.png"), dispSprite("bar.png")}}});
    ccs::Armature* a = armature("two");
    ASSERT_NE(a, nullptr);
    ccs::DisplayManager* m = manager(a, "b");
    const auto& list = m->getDecorativeDisplayList();
    ASSERT_EQ(list.size(), 2);

    struct Step {
        int index;
        bool force;
        int shownIndex; // -1: nothing shown
    } steps[] = {
        {0, false, 0},
        {0, true, 0}, // the current index again: only the force flag changes
        {1, false, 1},
        {-1, true, -1},
        {1, false, 1},
        {7, false, -1}, // past the list (a keyframe of a damaged file): hidden
        {0, false, 0},
        {2, true, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "index " << s.index);
        m->changeDisplayWithIndex(s.index, s.force);
        EXPECT_EQ(m->isForceChangeDisplay(), s.force);
        EXPECT_EQ(m->getCurrentDisplayIndex(), s.shownIndex);
        if (s.shownIndex < 0) {
            EXPECT_EQ(m->getDisplayRenderNode(), nullptr);
            EXPECT_EQ(m->getCurrentDecorativeDisplay(), nullptr);
            EXPECT_EQ(m->getDisplayRenderNodeType(), ccs::DISPLAY_NONE);
            EXPECT_TRUE(dispSame(m->getBoundingBox(), cc::Rect::ZERO));
        } else {
            EXPECT_EQ(m->getCurrentDecorativeDisplay(), list.at(s.shownIndex));
            EXPECT_EQ(m->getDisplayRenderNode(), list.at(s.shownIndex)->getDisplay());
            EXPECT_EQ(m->getDisplayRenderNodeType(), ccs::DISPLAY_SPRITE);
        }
    }
    EXPECT_EQ(m->getDecorativeDisplayByIndex(1), list.at(1));
    EXPECT_EQ(m->getDecorativeDisplayByIndex(2), nullptr);
    EXPECT_EQ(m->getDecorativeDisplayByIndex(-1), nullptr);

    // By name: the first entry of that display name; an unknown name
    // changes nothing.
    m->changeDisplayWithName("bar.png", true);
    EXPECT_EQ(m->getCurrentDisplayIndex(), 1);
    EXPECT_TRUE(m->isForceChangeDisplay());
    m->changeDisplayWithName("nothing.png", false);
    EXPECT_EQ(m->getCurrentDisplayIndex(), 1);
    EXPECT_TRUE(m->isForceChangeDisplay());
}

TEST_F(DispDisplayTest, AddingAndRemovingDisplays)
{
    DispPose offset;
    offset.x = 4;
    offset.y = -3;
    dispRegister("edit", {{"b", "", {}, {dispSprite("quad.png", offset)}}});
    ccs::Armature* a = armature("edit");
    ASSERT_NE(a, nullptr);
    ccs::Bone* bone = a->getBone("b");
    ccs::DisplayManager* m = manager(a, "b");
    bone->changeDisplayWithIndex(0, false);

    // At the current index: the shown display is replaced at once.
    bone->addDisplay(dispSprite("bar.png"), 0);
    EXPECT_EQ(m->getDecorativeDisplayList().size(), 1);
    EXPECT_EQ(m->getCurrentDisplayIndex(), 0);
    EXPECT_EQ(dispSkinName(bone->getDisplayRenderNode()), "bar.png");
    // The entry holds a copy of the data, not the data itself.
    ccs::SpriteDisplayData* given = dispSprite("quad.png", offset);
    bone->addDisplay(given, 9); // past the list: appended
    ASSERT_EQ(m->getDecorativeDisplayList().size(), 2);
    ccs::DisplayData* stored = m->getDecorativeDisplayByIndex(1)->getDisplayData();
    EXPECT_NE(stored, given);
    EXPECT_EQ(stored->displayName, "quad.png");
    EXPECT_FLOAT_EQ(static_cast<ccs::SpriteDisplayData*>(stored)->skinData.x, 4);
    EXPECT_EQ(m->getCurrentDisplayIndex(), 0);

    // A skin node appended takes the skin data of the nearest earlier sprite
    // display.
    ccs::Skin* skin = ccs::Skin::createWithSpriteFrameName("quad.png");
    ASSERT_NE(skin, nullptr);
    bone->addDisplay(skin, 5);
    ASSERT_EQ(m->getDecorativeDisplayList().size(), 3);
    EXPECT_EQ(skin->getBone(), bone);
    EXPECT_FLOAT_EQ(skin->getSkinData().x, 4);
    EXPECT_FLOAT_EQ(skin->getSkinData().y, -3);
    EXPECT_EQ(m->getDecorativeDisplayByIndex(2)->getDisplayData()->displayType, ccs::DISPLAY_SPRITE);
    bone->changeDisplayWithIndex(2, false);
    EXPECT_EQ(bone->getDisplayRenderNode(), skin);

    // A plain node is a display of type 3, visited by the armature.
    cc::Node* plain = cc::Node::create();
    bone->addDisplay(plain, 2);
    EXPECT_EQ(bone->getDisplayRenderNode(), plain);
    EXPECT_EQ(bone->getDisplayRenderNodeType(), ccs::DISPLAY_NONE);

    // Removing: outside the list nothing; the shown one hides.
    bone->removeDisplay(3);
    bone->removeDisplay(-1);
    EXPECT_EQ(m->getDecorativeDisplayList().size(), 3);
    bone->removeDisplay(2);
    EXPECT_EQ(m->getDecorativeDisplayList().size(), 2);
    EXPECT_EQ(m->getCurrentDisplayIndex(), -1);
    EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(m->getCurrentDecorativeDisplay(), nullptr);
    bone->changeDisplayWithIndex(1, false);
    EXPECT_EQ(dispSkinName(bone->getDisplayRenderNode()), "quad.png");
}

TEST_F(DispDisplayTest, TheShownEntryOutlivesItsList)
{
    // The list is rebuilt (new bone data) or loses the entry while it is
    // still the current one; switching afterwards reaches the old entry.
    dispTexture("quad", 0.5f, 0.5f, {{{0, 0}, {1, 0}, {1, 1}}});
    dispRegister("rebuild", {{"b", "", {}, {dispSprite("quad.png"), dispSprite("missing.png")}}});
    ccs::Armature* a = armature("rebuild");
    ASSERT_NE(a, nullptr);
    ccs::Bone* bone = a->getBone("b");
    bone->changeDisplayWithIndex(0, false);
    ccs::ColliderDetector* detector = keep(bone->getColliderDetector());
    ASSERT_NE(detector, nullptr);
    EXPECT_TRUE(detector->getActive());

    ccs::BoneData* other = ccs::BoneData::create();
    other->name = "b";
    other->addDisplayData(dispSprite("bar.png"));
    bone->setBoneData(other);
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    bone->changeDisplayWithIndex(-1, false);
    EXPECT_FALSE(detector->getActive());
    bone->changeDisplayWithIndex(0, false);
    EXPECT_EQ(dispSkinName(bone->getDisplayRenderNode()), "bar.png");

    // A display without render node (its frame is missing) hidden, then
    // removed: nothing of it stays current.
    ccs::Armature* b = armature("rebuild");
    ASSERT_NE(b, nullptr);
    bone = b->getBone("b");
    bone->changeDisplayWithIndex(1, false);
    EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
    bone->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(bone->getDisplayManager()->getCurrentDecorativeDisplay(), nullptr);
    bone->removeDisplay(1);
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    bone->changeDisplayWithIndex(0, false);
    EXPECT_EQ(dispSkinName(bone->getDisplayRenderNode()), "quad.png");
    EXPECT_TRUE(bone->getColliderDetector()->getActive());
}

TEST_F(DispDisplayTest, VisibilityIsKeptForDisplaysShownLater)
{
    dispRegister("vis", {{"b", "", {}, {dispSprite("quad.png"), dispSprite("bar.png")}}});
    ccs::Armature* a = armature("vis");
    ASSERT_NE(a, nullptr);
    ccs::DisplayManager* m = manager(a, "b");
    // No render node yet: the flag stays.
    m->setVisible(false);
    EXPECT_TRUE(m->isVisible());
    m->changeDisplayWithIndex(0, false);
    m->setVisible(false);
    EXPECT_FALSE(m->isVisible());
    EXPECT_FALSE(m->getDisplayRenderNode()->isVisible());
    m->changeDisplayWithIndex(1, false);
    EXPECT_FALSE(m->getDisplayRenderNode()->isVisible());
}

TEST_F(DispDisplayTest, SkinAnchorAndOffsetComeFromTheData)
{
    dispTexture("quad", 0.25f, 0.75f);
    DispPose skinPose;
    skinPose.x = 6;
    DispPose bonePose;
    bonePose.x = -2;
    for (float version : {1.0f, 0.2f}) {
        SCOPED_TRACE(version);
        const std::string name = version > 0.5f ? "newer" : "older";
        dispRegister(name, {{"b", "", bonePose, {dispSprite("quad.png", skinPose), dispSprite("bar.png")}}}, version);
        ccs::Armature* a = armature(name);
        ASSERT_NE(a, nullptr);
        ccs::DisplayManager* m = manager(a, "b");
        m->changeDisplayWithIndex(0, false);
        EXPECT_EQ(m->getAnchorPoint(), cc::Vec2(0.25f, 0.75f));
        EXPECT_EQ(m->getAnchorPointInPoints(), cc::Vec2(3, 9));
        // From data version 0.3 on the skin has its display's own offset;
        // before, the bone's pose.
        auto* skin = static_cast<ccs::Skin*>(m->getDisplayRenderNode());
        EXPECT_FLOAT_EQ(skin->getSkinData().x, version > 0.5f ? 6 : -2);
        // No texture data: the sprite's own centre.
        m->changeDisplayWithIndex(1, false);
        EXPECT_EQ(m->getAnchorPoint(), cc::Vec2(0.5f, 0.5f));
    }
}

TEST_F(DispDisplayTest, ContainPointTestsTheSkinItself)
{
    dispRegister("hit", {{"b", "", dispTurn(5, 0, 0), {dispSprite("quad.png")}}});
    ccs::Armature* a = armature("hit");
    ASSERT_NE(a, nullptr);
    a->setPosition(20, 20);
    ccs::DisplayManager* m = manager(a, "b");
    // Shown on a still armature (no frame has run since), the skin sits on
    // its bone at once: the 12 x 12 skin is centred on the bone, world
    // x 19..31, y 14..26.
    m->changeDisplayWithIndex(0, false);
    EXPECT_TRUE(dispSame(m->getBoundingBox(), cc::Rect(-1, -6, 12, 12)));
    show(a, "b", 0);
    EXPECT_TRUE(dispSame(m->getBoundingBox(), cc::Rect(-1, -6, 12, 12)));
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {{25, 20, true}, {19.5f, 14.5f, true}, {30.5f, 25.5f, true}, {18, 20, false},
                 {25, 27, false}, {5, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(m->containPoint(c.x, c.y), c.inside);
        EXPECT_EQ(a->getBoneAtPoint(c.x, c.y), c.inside ? a->getBone("b") : nullptr);
    }
    m->setVisible(false);
    EXPECT_FALSE(m->containPoint(25, 20));
    m->setVisible(true);
    m->changeDisplayWithIndex(-1, false);
    EXPECT_FALSE(m->containPoint(25, 20));
}

TEST_F(DispDisplayTest, ChildArmatureDisplays)
{
    dispRegister("inner", {{"ib", "", {}, {dispSprite("quad.png")}}});
    dispRegister("outer", {{"b", "", {}, {dispArmatureDisplay("inner"), dispSprite("bar.png")}}});
    ccs::Armature* a = armature("outer");
    ASSERT_NE(a, nullptr);
    ccs::Bone* bone = a->getBone("b");
    bone->changeDisplayWithIndex(0, false);
    auto* inner = dynamic_cast<ccs::Armature*>(bone->getDisplayRenderNode());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getName(), "inner");
    EXPECT_EQ(bone->getDisplayRenderNodeType(), ccs::DISPLAY_ARMATURE);
    EXPECT_EQ(bone->getChildArmature(), inner);
    EXPECT_EQ(inner->getParentBone(), bone);
    EXPECT_NE(inner->getBone("ib"), nullptr);

    // Switching away clears the bone's child armature and its host.
    bone->changeDisplayWithIndex(1, false);
    EXPECT_EQ(bone->getChildArmature(), nullptr);
    EXPECT_EQ(inner->getParentBone(), nullptr);
}

TEST_F(DispDisplayTest, ArmaturesNestingThemselvesGetNoDisplay)
{
    LogCapture log;
    // Itself, a cycle of two, and a chain longer than the nesting limit.
    dispRegister("selfie", {{"b", "", {}, {dispArmatureDisplay("selfie")}}});
    dispRegister("ping", {{"b", "", {}, {dispArmatureDisplay("pong")}}});
    dispRegister("pong", {{"b", "", {}, {dispArmatureDisplay("ping")}}});
    const int chain = ccs::DisplayFactory::kMaxArmatureNesting + 8;
    for (int i = 0; i < chain; ++i)
        dispRegister("link" + std::to_string(i), {{"b", "", {}, {dispArmatureDisplay("link" + std::to_string(i + 1))}}});

    auto nested = [](ccs::Armature* a) {
        return a->getBone("b")->getDisplayManager()->getDecorativeDisplayByIndex(0)->getDisplay();
    };

    ccs::Armature* selfie = armature("selfie");
    ASSERT_NE(selfie, nullptr);
    EXPECT_EQ(nested(selfie), nullptr);
    EXPECT_TRUE(log.contains("selfie"));
    selfie->getBone("b")->changeDisplayWithIndex(0, false);
    EXPECT_EQ(selfie->getBone("b")->getDisplayRenderNode(), nullptr);

    ccs::Armature* ping = armature("ping");
    ASSERT_NE(ping, nullptr);
    auto* pong = dynamic_cast<ccs::Armature*>(nested(ping));
    ASSERT_NE(pong, nullptr);
    EXPECT_EQ(pong->getName(), "pong");
    EXPECT_EQ(nested(pong), nullptr);

    // The chain is built down to the limit, then stops.
    ccs::Armature* link = armature("link0");
    ASSERT_NE(link, nullptr);
    int depth = 0;
    for (cc::Node* n = nested(link); n; n = nested(static_cast<ccs::Armature*>(n)))
        ++depth;
    EXPECT_EQ(depth, ccs::DisplayFactory::kMaxArmatureNesting - 1);

    // A ready armature node given as a display inside itself, or inside
    // the armature it is nested in, is refused too.
    selfie->getBone("b")->addDisplay(selfie, 1);
    pong->getBone("b")->addDisplay(ping, 1);
    EXPECT_EQ(selfie->getBone("b")->getDisplayManager()->getDecorativeDisplayList().size(), 1);
    EXPECT_EQ(pong->getBone("b")->getDisplayManager()->getDecorativeDisplayList().size(), 1);
}

TEST_F(DispDisplayTest, ParticleDisplays)
{
    LogCapture log;
    const std::string file = fixture("particles/textured.plist");
    dispRegister("sparks", {{"b", "", dispTurn(7, 3, 0), {dispParticleDisplay("no/such/file.plist"),
                                                          dispParticleDisplay(file), dispSprite("quad.png")}}});
    ccs::Armature* a = armature("sparks");
    ASSERT_NE(a, nullptr);
    ccs::Bone* bone = a->getBone("b");

    // A file that does not load gives no render node.
    EXPECT_TRUE(log.contains("no/such/file.plist"));
    bone->changeDisplayWithIndex(0, false);
    EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(bone->getDisplayRenderNodeType(), ccs::DISPLAY_NONE);

    // A loaded one has the armature as parent without being its child, and
    // follows the bone.
    show(a, "b", 1);
    auto* system = dynamic_cast<cc::ParticleSystemQuad*>(bone->getDisplayRenderNode());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(bone->getDisplayRenderNodeType(), ccs::DISPLAY_PARTICLE);
    EXPECT_EQ(system->getParent(), a);
    EXPECT_FALSE(a->getChildren().contains(system));
    EXPECT_EQ(system->getPosition(), cc::Vec2(7, 3));
    // Hidden and shown again, the link stays.
    bone->changeDisplayWithIndex(2, false);
    bone->changeDisplayWithIndex(1, false);
    EXPECT_EQ(system->getParent(), a);

    // The display removed, the link goes.
    system->retain();
    bone->removeDisplay(1);
    EXPECT_EQ(system->getParent(), nullptr);
    system->release();

    // The armature gone, the link goes.
    dispRegister("sparks2", {{"b", "", {}, {dispParticleDisplay(file)}}});
    ccs::Armature* doomed = ccs::Armature::create("sparks2");
    ASSERT_NE(doomed, nullptr);
    doomed->retain();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    doomed->getBone("b")->changeDisplayWithIndex(0, false);
    cc::Node* survivor = doomed->getBone("b")->getDisplayRenderNode();
    ASSERT_NE(survivor, nullptr);
    survivor->retain();
    EXPECT_EQ(survivor->getParent(), doomed);
    doomed->release();
    EXPECT_EQ(survivor->getParent(), nullptr);
    survivor->release();

    // A bone kept past its armature: its shown particle leaves the armature too.
    ccs::Armature* gone = ccs::Armature::create("sparks2");
    ASSERT_NE(gone, nullptr);
    gone->retain();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    ccs::Bone* kept = gone->getBone("b");
    kept->retain();
    kept->changeDisplayWithIndex(0, false);
    cc::Node* shown = kept->getDisplayRenderNode();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getParent(), gone);
    gone->release();
    EXPECT_EQ(shown->getParent(), nullptr);
    kept->release();
}

TEST_F(DispDisplayTest, TheTeamArmatureShowsEveryKindOfDisplay)
{
    // The team's armature file: sprite, nested-armature and particle
    // displays, contours on the body's sub-texture.
    ccs::ArmatureDataManager::getInstance()->addArmatureFileInfo(fixture("studio/armature/hero.ExportJson"));
    ccs::Armature* hero = armature("hero");
    ASSERT_NE(hero, nullptr);
    const struct {
        const char* bone;
        const char* frame;
    } sprites[] = {{"body", "hero-body.png"}, {"arm", "hero-arm.png"}, {"hand", "hero-hand.png"}};
    for (const auto& s : sprites) {
        SCOPED_TRACE(s.bone);
        ccs::Bone* bone = hero->getBone(s.bone);
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone->getDisplayRenderNodeType(), ccs::DISPLAY_SPRITE);
        EXPECT_EQ(dispSkinName(bone->getDisplayRenderNode()), s.frame);
    }
    // The body's pivot and its one contour of four vertices, carried
    // through the body's display once the armature moved.
    EXPECT_EQ(hero->getBone("body")->getDisplayRenderNode()->getAnchorPoint(), cc::Vec2(0.5f, 0.25f));
    ccs::ColliderDetector* detector = hero->getBone("body")->getColliderDetector();
    ASSERT_NE(detector, nullptr);
    ASSERT_EQ(detector->getColliderBodyList().size(), 1);
    hero->setPosition(30, 10);
    refresh(hero);
    const std::vector<cc::Vec2>& vertices = detector->getColliderBodyList().at(0)->getCalculatedVertexList();
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_NE(vertices[0], vertices[2]);
    EXPECT_GT(vertices[0].x, 10.0f);

    // "wave" shows display 1: the weapon armature on the arm, the sparks on
    // the hand.
    hero->getAnimation()->play("wave");
    for (int i = 0; i < 3; ++i)
        hero->update(1.0f / 60);
    ccs::Bone* arm = hero->getBone("arm");
    ccs::Bone* hand = hero->getBone("hand");
    EXPECT_EQ(arm->getDisplayRenderNodeType(), ccs::DISPLAY_ARMATURE);
    auto* weapon = dynamic_cast<ccs::Armature*>(arm->getDisplayRenderNode());
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->getName(), "weapon");
    EXPECT_EQ(weapon->getParentBone(), arm);
    EXPECT_EQ(arm->getChildArmature(), weapon);
    EXPECT_EQ(dispSkinName(weapon->getBone("blade")->getDisplayRenderNode()), "weapon-blade.png");
    // The weapon is not scheduled: its hosting bone plays it.
    weapon->getAnimation()->play("spin");
    const int spinStart = weapon->getAnimation()->getCurrentFrameIndex();
    for (int i = 0; i < 4; ++i)
        hero->update(1.0f / 60);
    EXPECT_GT(weapon->getAnimation()->getCurrentFrameIndex(), spinStart);
    EXPECT_EQ(hand->getDisplayRenderNodeType(), ccs::DISPLAY_PARTICLE);
    auto* sparks = dynamic_cast<cc::ParticleSystemQuad*>(hand->getDisplayRenderNode());
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->getParent(), hero);
    const cc::Mat4 handWorld = hand->getNodeToArmatureTransform();
    EXPECT_NEAR(sparks->getPositionX(), handWorld.m[12], 1e-3);
    EXPECT_NEAR(sparks->getPositionY(), handWorld.m[13], 1e-3);
}

} // namespace
