// A node keeps its rarely used state (name, user data and object, callbacks,
// components, the extra and inverse matrices, the normalized position) apart
// and makes it on the first write of a value other than the default; a
// sprite makes its own quad command when a draw first needs it. Nodes that
// never had that state answer every query with the defaults, and state set
// after the first visit works as it did inline.
#include "2d/SpriteTestSupport.h"

#include "2d/Component.h"
#include "2d/Sprite.h"
#include "renderer/GLProgramState.h"

#include <string>
#include <vector>

using namespace cc;
using corvid::test::rgba;

namespace {

// Tells whether the node's and the sprite's side storage has been made.
class SlimNodeProbe : public Sprite {
public:
    static SlimNodeProbe* make()
    {
        auto* s = new SlimNodeProbe();
        s->init();
        s->autorelease();
        return s;
    }
    bool hasExtras() const { return _extras != nullptr; }
    bool hasSpriteExtras() const { return _spriteExtras != nullptr; }
};

class SlimNodeTest : public corvid::test::SpriteRenderTest { };

bool sameMatrix(const Mat4& a, const Mat4& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i])
            return false;
    return true;
}

} // namespace

TEST_F(SlimNodeTest, NodeWithoutExtrasAnswersTheDefaultsAndDefaultWritesMakeNone)
{
    SlimNodeProbe* node = keep(SlimNodeProbe::make());
    // Writes of the default values, as the engine and scripts make them.
    node->setName("");
    node->setUserData(nullptr);
    node->setUserObject(nullptr);
    node->setOnEnterCallback(nullptr);
    node->setOnExitCallback(std::function<void()>());
    node->setonEnterTransitionDidFinishCallback(nullptr);
    node->setonExitTransitionDidStartCallback(nullptr);
    node->setAdditionalTransform(static_cast<const Mat4*>(nullptr));
    node->setNormalizedPosition(Vec2::ZERO);
    node->unscheduleUpdate();
    node->removeAllComponents();
    EXPECT_FALSE(node->removeComponent("any"));
    node->setPhysicsBody(nullptr);
    node->onEnter();
    node->onEnterTransitionDidFinish();
    node->onExitTransitionDidStart();
    node->onExit();
    node->update(0.1f);
    EXPECT_FALSE(node->hasExtras());

    EXPECT_EQ(node->getName(), "");
    EXPECT_EQ(node->getUserData(), nullptr);
    EXPECT_EQ(node->getUserObject(), nullptr);
    EXPECT_EQ(node->getPhysicsBody(), nullptr);
    EXPECT_EQ(node->getUpdateScriptHandler(), 0);
    EXPECT_EQ(node->getComponent("any"), nullptr);
    EXPECT_TRUE(node->getNormalizedPosition().equals(Vec2::ZERO));

    // A parent adding it without a name gives it the empty name: found by
    // "" afterwards, where a never-named child is not.
    Node* parent = keep(Node::create());
    SlimNodeProbe* unnamed = SlimNodeProbe::make();
    parent->addChild(unnamed, 0, 7); // by tag: no name is written
    EXPECT_EQ(parent->getChildByName(""), nullptr);
    parent->addChild(node);
    EXPECT_EQ(parent->getChildByName(""), node);
    EXPECT_FALSE(node->hasExtras());
    EXPECT_FALSE(unnamed->hasExtras());

    // The inverse matrix is made on its first query, right from the start.
    node->setPosition(10, 4);
    EXPECT_TRUE(node->convertToNodeSpace(Vec2(10, 4)).equals(node->getAnchorPointInPoints()));
    EXPECT_TRUE(sameMatrix(node->getParentToNodeTransform(), node->getNodeToParentTransform().getInversed()));
}

TEST_F(SlimNodeTest, StateSetAfterTheFirstVisitWorksAsBefore)
{
    Node* root = keep(Node::create());
    Sprite* sprite = Sprite::createWithTexture(solid(4, 4, Color4B(255, 0, 0, 255)));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(8, 8);
    root->addChild(sprite);
    Node* other = Node::create();
    root->addChild(other);
    frame(root);
    EXPECT_EQ(px(9, 9), rgba(255, 0, 0));

    // Names: found by name, hash and path alike; renaming forgets the old.
    sprite->setName("hero");
    EXPECT_EQ(root->getChildByName("hero"), sprite);
    std::vector<Node*> found;
    root->enumerateChildren("her.", [&](Node* n) {
        found.push_back(n);
        return false;
    });
    EXPECT_EQ(found, std::vector<Node*> {sprite});
    other->setName("hero2");
    sprite->setName("");
    EXPECT_EQ(root->getChildByName("hero"), nullptr);
    EXPECT_EQ(root->getChildByName("hero2"), other);
    EXPECT_EQ(sprite->getName(), "");

    // The user object is held while set and let go with the node.
    Node* held = Node::create();
    held->retain();
    sprite->setUserObject(held);
    EXPECT_EQ(sprite->getUserObject(), held);
    EXPECT_EQ(held->getReferenceCount(), 3u); // ours, the autorelease pool's, the sprite's
    int data = 0;
    sprite->setUserData(&data);
    EXPECT_EQ(sprite->getUserData(), &data);

    // Callbacks run, and an empty one clears its slot.
    std::vector<std::string> calls;
    sprite->setOnEnterCallback([&] { calls.push_back("enter"); });
    sprite->setOnExitCallback([&] { calls.push_back("exit"); });
    sprite->setonEnterTransitionDidFinishCallback([&] { calls.push_back("finish"); });
    sprite->setonExitTransitionDidStartCallback([&] { calls.push_back("start"); });
    root->onEnter();
    root->onEnterTransitionDidFinish();
    root->onExitTransitionDidStart();
    root->onExit();
    sprite->setOnEnterCallback(nullptr);
    root->onEnter();
    root->onExit();
    EXPECT_EQ(calls, (std::vector<std::string> {"enter", "finish", "start", "exit", "exit"}));

    // A component added now is updated with the node.
    Component* component = Component::create();
    component->setName("c");
    EXPECT_TRUE(sprite->addComponent(component));
    EXPECT_EQ(sprite->getComponent("c"), component);

    // The extra matrix moves what is drawn and the conversions; without it
    // the sprite is back.
    Mat4 shift;
    shift.m[12] = 20;
    sprite->setAdditionalTransform(&shift);
    frame(root);
    EXPECT_EQ(px(9, 9), kBackground);
    EXPECT_EQ(px(29, 9), rgba(255, 0, 0));
    EXPECT_TRUE(sprite->convertToNodeSpace(Vec2(30, 10)).equals(Vec2(2, 2)));
    sprite->setAdditionalTransform(static_cast<const Mat4*>(nullptr));
    frame(root);
    EXPECT_EQ(px(9, 9), rgba(255, 0, 0));
    EXPECT_EQ(px(29, 9), kBackground);

    // A normalized position set now places the node in its parent's size.
    root->setContentSize(Size(64, 64));
    sprite->setNormalizedPosition(Vec2(0.5f, 0.25f));
    frame(root, VISIT_TRANSFORM_DIRTY | VISIT_CONTENT_SIZE_DIRTY);
    EXPECT_TRUE(sprite->getPosition().equals(Vec2(32, 16)));
    EXPECT_EQ(px(33, 17), rgba(255, 0, 0));

    root->removeAllChildren();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(held->getReferenceCount(), 1u);
    held->release();
}

TEST_F(SlimNodeTest, SpriteMakesItsOwnCommandOnlyWhenItsQuadCannotJoinARun)
{
    Texture2D* tex = solid(6, 6, Color4B(0, 255, 0, 255));
    SlimNodeProbe* sprite = keep(SlimNodeProbe::make());
    sprite->setTexture(tex);
    sprite->setTextureRect(Rect(0, 0, 6, 6));
    sprite->setPosition(20, 20);
    Node* root = keep(Node::create());
    root->addChild(sprite);

    // Drawn from its visit with a batched material: into the renderer's run.
    frame(root);
    const std::vector<uint8_t> joined = pixels;
    EXPECT_EQ(drawnPixels(), 36);
    EXPECT_FALSE(sprite->hasSpriteExtras());

    // A program state with a uniform of its own is never batched: the
    // sprite's own command, made now, draws the same pixels.
    GLProgramState* state = fx->state(fx->program(corvid::test::kQuadVertexShader, corvid::test::kTintFragmentShader));
    ASSERT_NE(state, nullptr);
    state->setUniformVec4("u_tint", Vec4(1, 1, 1, 1));
    ASSERT_GT(state->getUniformCount(), 0);
    sprite->setGLProgramState(state);
    frame(root);
    EXPECT_TRUE(sprite->hasSpriteExtras());
    EXPECT_EQ(pixels, joined);
    sprite->setPosition(30, 20); // the command reads the model-view as it is now
    frame(root);
    EXPECT_EQ(px(30, 20), rgba(0, 255, 0));
    EXPECT_EQ(drawnPixels(), 36);

    // Drawn with a matrix of the caller's, a fresh sprite's command takes
    // that matrix.
    SlimNodeProbe* other = keep(SlimNodeProbe::make());
    other->setTexture(tex);
    other->setTextureRect(Rect(0, 0, 6, 6));
    Mat4 at;
    at.m[12] = 10;
    at.m[13] = 40;
    glClear(GL_COLOR_BUFFER_BIT);
    other->draw(renderer, at, VISIT_TRANSFORM_DIRTY);
    renderer->render();
    pixels = fx->ctx.readPixels();
    EXPECT_TRUE(other->hasSpriteExtras());
    EXPECT_EQ(drawnPixels(), 36);
    EXPECT_EQ(px(10, 40), rgba(0, 255, 0));
    EXPECT_EQ(px(15, 45), rgba(0, 255, 0));
}

TEST_F(SlimNodeTest, VisitFollowsTurnsSkewsAndDepthScaleSetAndCleared)
{
    // The visit of a moved leaf takes a shortcut while the node has no turn
    // about x or y, no skew and depth scale 1; each setter must leave or
    // rejoin it, so the model-view always equals the full transform's.
    struct Case {
        const char* name;
        void (*set)(Node*);
        void (*clear)(Node*);
    };
    const Case cases[] = {
        {"skew x", [](Node* n) { n->setSkewX(20); }, [](Node* n) { n->setSkewX(0); }},
        {"skew y", [](Node* n) { n->setSkewY(-15); }, [](Node* n) { n->setSkewY(0); }},
        {"turn about x", [](Node* n) { n->setRotation3D(Vec3(30, 0, 10)); },
            [](Node* n) { n->setRotation3D(Vec3(0, 0, 10)); }},
        {"turn about y", [](Node* n) { n->setRotation3D(Vec3(0, 40, 0)); },
            [](Node* n) { n->setRotation3D(Vec3(0, 0, 0)); }},
        {"depth scale", [](Node* n) { n->setScaleZ(3); }, [](Node* n) { n->setScaleZ(1); }},
        {"uniform scale", [](Node* n) { n->setScale(2); }, [](Node* n) { n->setScale(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = keep(Node::create());
        Sprite* sprite = Sprite::createWithTexture(solid(4, 4, Color4B(0, 0, 255, 255)));
        root->addChild(sprite);
        frame(root);
        for (int step = 0; step < 2; ++step) {
            (step == 0 ? c.set : c.clear)(sprite);
            sprite->setPosition(20.0f + float(step), 24); // a move each time
            frame(root);
            EXPECT_TRUE(sameMatrix(sprite->getModelViewTransform(), sprite->getNodeToParentTransform()))
                << "step " << step;
        }
    }
}
