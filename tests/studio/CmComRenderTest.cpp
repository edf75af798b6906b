// The render component: every kind of file a scene names (sprite, sheet
// frame, tile map, particle system, armature in JSON and compact form, UI
// files), read through serialize from JSON and from compact scene
// descriptions; the failures, which keep the name already set; and the
// node's life under its owner.

#include "studio/CmComponentSupport.h"
#include "studio/WrTestSupport.h"

#include "studio/Armature.h"
#include "studio/ArmatureAnimation.h"
#include "studio/ArmatureDataManager.h"
#include "studio/ComRender.h"

#include "2d/particles/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "base/ObjectFactory.h"
#include "studio/SceneComponentRegistry.h"
#include "ui/Button.h"
#include "ui/Layout.h"

using namespace corvid::test;
using ccs::ComRender;

namespace {

class CmComRenderTest : public WrTest {
protected:
    void TearDown() override
    {
        ccs::ArmatureDataManager::destroyInstance();
        WrTest::TearDown();
    }
};

enum class CmKind { Sprite, Map, Particle, Armature, Layout, Button };

bool cmIsKind(cc::Node* node, CmKind kind)
{
    switch (kind) {
    case CmKind::Sprite:
        return dynamic_cast<cc::Sprite*>(node) != nullptr;
    case CmKind::Map:
        return dynamic_cast<cc::TMXTiledMap*>(node) != nullptr;
    case CmKind::Particle:
        return dynamic_cast<cc::ParticleSystemQuad*>(node) != nullptr;
    case CmKind::Armature:
        return dynamic_cast<ccs::Armature*>(node) != nullptr;
    case CmKind::Layout:
        return dynamic_cast<cc::ui::Layout*>(node) != nullptr;
    case CmKind::Button:
        return dynamic_cast<cc::ui::Button*>(node) != nullptr;
    }
    return false;
}

TEST_F(CmComRenderTest, EachFileKindFromJsonAndBinary)
{
    struct Case {
        const char* name;
        const char* componentName;
        CmKind kind;
        const char* movement; // armatures: the movement playing
    };
    const Case cases[] = {
        {"render_sprite", "pic", CmKind::Sprite, nullptr},
        {"render_frame", "", CmKind::Sprite, nullptr},
        {"render_tmx", "map", CmKind::Map, nullptr},
        {"render_particle", "fx", CmKind::Particle, nullptr},
        {"render_armature_json", "arm", CmKind::Armature, "walk"},
        {"render_armature_csb", "arm", CmKind::Armature, "wave"},
        {"render_ui_json", "ui", CmKind::Layout, nullptr},
        {"render_ui_csb", "ui", CmKind::Button, nullptr},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (binary ? " (binary)" : " (json)"));
            CmDescription description(c.name, binary);
            ComRender* render = ComRender::create();
            ASSERT_TRUE(render->serialize(&description.data));
            EXPECT_EQ(render->getName(), c.componentName);
            cc::Node* node = render->getNode();
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(cmIsKind(node, c.kind));
            EXPECT_GE(node->getReferenceCount(), 2u); // held by the component
            if (c.kind == CmKind::Particle) {
                // The file says (160, 240.5); a render node starts at the origin.
                EXPECT_EQ(node->getPosition(), cc::Vec2(0, 0));
            }
            if (c.kind == CmKind::Sprite) {
                EXPECT_GT(node->getContentSize().width, 0.0f);
            }
            if (c.kind == CmKind::Map) {
                EXPECT_GT(static_cast<cc::TMXTiledMap*>(node)->getMapSize().width, 0.0f);
            }
            if (c.movement) {
                auto* armature = static_cast<ccs::Armature*>(node);
                EXPECT_EQ(armature->getName(), "hero");
                ASSERT_NE(armature->getAnimation(), nullptr);
                EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), c.movement);
            }
            cc::PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
}

// Failures: no node, and the name read before any file was touched stays.
// Armature files that name no armature fail with a log line.
TEST_F(CmComRenderTest, FailuresKeepTheNameAndSetNoNode)
{
    struct Case {
        const char* name;
        const char* componentName;
        const char* log; // expected log text, or null
    };
    const Case cases[] = {
        {"render_jpg", "jpg", nullptr},
        {"render_noplist", "np", nullptr},
        {"render_missing", "gone", nullptr},
        {"render_unknown", "lbl", nullptr},
        {"render_arm_empty", "e", "names no armature"},
        {"render_arm_unnamed", "u", "names no armature"},
        {"render_arm_empty_csb", "e", "names no armature"},
        {"render_arm_unnamed_csb", "u", "names no armature"},
        {"render_arm_broken", "b", "read json file["},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (binary ? " (binary)" : " (json)"));
            CmDescription description(c.name, binary);
            LogCapture log;
            ComRender* render = ComRender::create();
            EXPECT_FALSE(render->serialize(&description.data));
            EXPECT_EQ(render->getName(), c.componentName);
            EXPECT_EQ(render->getNode(), nullptr);
            if (c.log) {
                EXPECT_TRUE(log.contains(c.log));
            }
        }
    }
    // A sheet without ".plist" in its name is never loaded.
    EXPECT_EQ(cc::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero-arm.png"), nullptr);
}

TEST_F(CmComRenderTest, JsonHeadRules)
{
    struct Case {
        const char* json;
        bool result;
        const char* name;
    };
    const Case cases[] = {
        // Only the plist file named: the head is complete, the sprite file
        // test then fails.
        {R"({"classname": "CCSprite", "fileData": {"plistFile": "x.plist", "resourceType": 0}})", false, "CCSprite"},
        // Neither path nor plist file: fails before the name is taken.
        {R"({"classname": "CCSprite", "name": "n", "fileData": {"resourceType": 0}})", false, "CCComRender"},
        {R"({"classname": "CCSprite", "name": "n", "fileData": null})", false, "CCComRender"},
        {R"({"name": "n", "fileData": {"path": "sprites/sheet0.png", "resourceType": 0}})", false, "CCComRender"},
        // Resource type absent: -1, which no kind takes.
        {R"({"classname": "CCSprite", "name": "n", "fileData": {"path": "sprites/sheet0.png"}})", false, "n"},
        {R"({"classname": "CCSprite", "fileData": {"path": "sprites/sheet0.png", "resourceType": 0}})", true,
         "CCSprite"},
        // The extension is compared in upper case, but a sprite wants ".png"
        // as written.
        {R"({"classname": "CCSprite", "fileData": {"path": "sprites/sheet0.PNG", "resourceType": 0}})", false,
         "CCSprite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        rapidjson::Document doc;
        ASSERT_TRUE(cc::parseJsonDocument(doc, std::string(c.json)));
        ccs::SerializeData data;
        data._rData = &doc;
        ComRender* render = ComRender::create();
        EXPECT_EQ(render->serialize(&data), c.result);
        EXPECT_EQ(render->getName(), c.name);
    }
    EXPECT_FALSE(ComRender::create()->serialize(nullptr));
    ccs::SerializeData empty;
    EXPECT_FALSE(ComRender::create()->serialize(&empty));
}

TEST_F(CmComRenderTest, NodeFollowsTheOwnersStage)
{
    cc::Node* owner = keep(cc::Node::create());
    cc::Sprite* sprite = cc::Sprite::create(fixture("sprites/sheet0.png"));
    ASSERT_NE(sprite, nullptr);
    sprite->setLocalZOrder(5);
    sprite->setName("pic");
    ComRender* render = ComRender::create(sprite, "mine");
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->getName(), "mine");
    EXPECT_EQ(render->getNode(), sprite);

    // addComponent runs onEnter: the node joins the owner.
    ASSERT_TRUE(owner->addComponent(render));
    EXPECT_EQ(sprite->getParent(), owner);
    EXPECT_EQ(owner->getChildByName("pic"), sprite);
    EXPECT_EQ(sprite->getLocalZOrder(), 5);
    // Removal runs onExit: the node leaves, the component still holds it.
    EXPECT_TRUE(owner->removeComponent("mine"));
    EXPECT_EQ(sprite->getParent(), nullptr);

    ComRender* other = keep(ComRender::create());
    EXPECT_EQ(other->getName(), "CCComRender");
    EXPECT_EQ(other->getNode(), nullptr);
    other->setNode(sprite);
    const unsigned held = sprite->getReferenceCount();
    other->setNode(sprite);
    EXPECT_EQ(sprite->getReferenceCount(), held);
    other->setNode(nullptr);
    EXPECT_EQ(sprite->getReferenceCount(), held - 1);
    // No owner, or no node: nothing to add.
    other->onEnter();
    other->onExit();

    ccs::registerSceneComponentClasses();
    for (const char* name : {"ComRender", "ComAttribute", "ComController", "ComAudio"}) {
        cc::Ref* made = cc::ObjectFactory::getInstance()->createObject(name);
        auto* component = dynamic_cast<cc::Component*>(made);
        ASSERT_NE(component, nullptr) << name;
        EXPECT_EQ(component->getName(), std::string("CC") + name) << name;
    }
}

} // namespace
