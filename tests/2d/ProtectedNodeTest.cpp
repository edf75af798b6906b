// Protected children: hidden from the ordinary child operations but entered,
// exited, cleaned up, coloured and drawn with their node; the drawing order
// between ordinary and protected children; a camera mask that hides a whole
// protected subtree; sprites among the protected children drawn where their
// and the node's moves put them; and the parent link of children that
// outlive the node.
#include "2d/Camera.h"
#include "2d/ProtectedNode.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/ScriptSupport.h"
#include "renderer/Renderer.h"
#include "support/TestSupport.h"

#include "SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cc;

namespace {

using Journal = std::vector<std::string>;

// Nodes from create() and make() are autoreleased, so raw pointers in a test body stay valid, even
// after a removal, until the pool is cleared. TearDown does that last, once the director has gone.
class ProtectedNodeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

// Logs its draws and life-cycle steps as "<name>.<step>".
template <class Base>
class Logged : public Base {
public:
    // The journal is set only after init(), so nothing that init() triggers may log, as the
    // pointer is still null then. The caller gets an autoreleased node and must retain it, or add
    // it to a parent, to keep it past the next clearing of the pool.
    static Logged* make(Journal* journal, const std::string& name)
    {
        auto* n = new Logged();
        n->init();
        n->_journal = journal;
        n->setName(name);
        n->autorelease();
        return n;
    }
    // Replaces the base drawing altogether and leaves the renderer alone, which is what lets tests
    // visit with a null renderer.
    void draw(Renderer*, const Mat4&, uint32_t) override { _journal->push_back(this->getName() + ".draw"); }
    void onEnter() override
    {
        // Logging after the base call puts a node's entry behind those of the children it has just
        // entered; onExit does the same.
        Base::onEnter();
        _journal->push_back(this->getName() + ".enter");
    }
    void onExit() override
    {
        Base::onExit();
        _journal->push_back(this->getName() + ".exit");
    }
    void cleanup() override
    {
        // Unlike enter and exit, this logs before the base call, so a node's cleanup entry stands
        // ahead of its children's.
        _journal->push_back(this->getName() + ".cleanup");
        Base::cleanup();
    }

private:
    // Borrowed from the test body, where it is a local. It is gone by the time TearDown frees the
    // nodes, so no logging step may run on them after the body ends.
    Journal* _journal = nullptr;
};

using LoggedNode = Logged<Node>;
using LoggedProtected = Logged<ProtectedNode>;

} // namespace

TEST_F(ProtectedNodeTest, ProtectedChildrenAreHiddenFromTheOrdinaryChildOperations)
{
    ProtectedNode* owner = ProtectedNode::create();
    Node* part = Node::create();
    part->setTag(5);
    Node* child = Node::create();
    child->setTag(6);
    owner->addProtectedChild(part);
    owner->addChild(child);

    EXPECT_EQ(owner, part->getParent());
    // The owner holds two nodes here, but the ordinary count leaves the protected one out. The tag
    // lookups are split the same way: 5 is found only among the protected children, 6 not among
    // them.
    EXPECT_EQ(1, owner->getChildrenCount());
    EXPECT_EQ(nullptr, owner->getChildByTag(5));
    EXPECT_EQ(part, owner->getProtectedChildByTag(5));
    EXPECT_EQ(nullptr, owner->getProtectedChildByTag(6));

    owner->removeAllChildren();
    EXPECT_EQ(0, owner->getChildrenCount());
    EXPECT_EQ(1, owner->getProtectedChildren().size());
    EXPECT_EQ(owner, part->getParent());

    // The two short forms keep the child's own z-order and tag.
    Node* second = Node::create();
    second->setLocalZOrder(-4);
    second->setTag(9);
    owner->addProtectedChild(second);
    EXPECT_EQ(-4, second->getLocalZOrder());
    EXPECT_EQ(9, second->getTag());
    Node* third = Node::create();
    third->setTag(10);
    // The form with a z-order overrides the child's own z but still keeps its tag, 10.
    owner->addProtectedChild(third, 7);
    EXPECT_EQ(7, third->getLocalZOrder());
    EXPECT_EQ(10, third->getTag());

    owner->removeProtectedChildByTag(9);
    owner->removeProtectedChildByTag(42); // none: nothing happens
    // Three were added (tags 5, 9 and 10) and only tag 9 matched a removal, so two remain.
    EXPECT_EQ(2, owner->getProtectedChildren().size());
    EXPECT_EQ(nullptr, second->getParent());
    // The removeAllChildren() above has already detached this node; the pool's reference keeps the
    // pointer usable here.
    owner->removeProtectedChild(child); // not a protected child: nothing
    EXPECT_EQ(2, owner->getProtectedChildren().size());
    owner->removeAllProtectedChildren();
    EXPECT_TRUE(owner->getProtectedChildren().empty());
    EXPECT_EQ(nullptr, part->getParent());
    EXPECT_EQ(nullptr, third->getParent());
}

TEST_F(ProtectedNodeTest, BadProtectedChildrenAreRefused)
{
    corvid::test::LogCapture logs;
    ProtectedNode* owner = ProtectedNode::create();
    Node* other = Node::create();
    Node* taken = Node::create();
    other->addChild(taken);
    owner->addProtectedChild(nullptr);
    owner->addProtectedChild(nullptr, 1);
    owner->addProtectedChild(nullptr, 1, 2);
    owner->addProtectedChild(taken);
    // The owner has no parent at this point, so it cannot be refused for already having one;
    // adding a node to itself needs a refusal of its own.
    owner->addProtectedChild(owner);
    EXPECT_TRUE(owner->getProtectedChildren().empty());
    EXPECT_EQ(other, taken->getParent());
    EXPECT_TRUE(logs.contains("addProtectedChild: child already has a parent"));
    // No expectation follows these two calls: the check is that a null child gets through both
    // without a crash.
    owner->reorderProtectedChild(nullptr, 1);
    owner->removeProtectedChild(nullptr, true);
}

TEST_F(ProtectedNodeTest, DrawOrderInterleavesOrdinaryAndProtectedChildren)
{
    Journal journal;
    LoggedProtected* owner = LoggedProtected::make(&journal, "node");
    owner->addChild(LoggedNode::make(&journal, "ordinary0"), 0);
    owner->addProtectedChild(LoggedNode::make(&journal, "protected0"), 0);
    owner->addProtectedChild(LoggedNode::make(&journal, "protected-1"), -1);
    owner->addChild(LoggedNode::make(&journal, "ordinary-1"), -1);
    owner->visit(nullptr, Mat4::IDENTITY, 0);
    // Below z 0 the ordinary children draw before the protected ones, then the node itself, then
    // from z 0 up the protected before the ordinary. The group decides and not the order of
    // addition: ordinary0 was added first and draws last.
    EXPECT_EQ((Journal{"ordinary-1.draw", "protected-1.draw", "node.draw", "protected0.draw", "ordinary0.draw"}),
              journal);

    // Reordering a protected child moves it behind its equals.
    LoggedNode* late = LoggedNode::make(&journal, "protected0b");
    owner->addProtectedChild(late, 0);
    // The visit has sorted the protected list by z, so it now reads protected-1, protected0,
    // protected0b and index 1 is protected0. Before that visit index 1 was protected-1, the second
    // one added.
    Node* first = owner->getProtectedChildren().at(1);
    // The z-order stays 0, so only the place among equals changes: protected0 now draws after
    // protected0b.
    owner->reorderProtectedChild(first, 0);
    journal.clear();
    owner->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ((Journal{"ordinary-1.draw", "protected-1.draw", "node.draw", "protected0b.draw", "protected0.draw",
                  "ordinary0.draw"}),
              journal);

    // A hidden protected node hides everything under it.
    journal.clear();
    owner->setVisible(false);
    owner->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ProtectedNodeTest, CameraMaskOutsideTheVisitingCameraSkipsTheWholeSubtree)
{
    Journal journal;
    Scene* scene = Scene::create();
    LoggedNode* plainParent = LoggedNode::make(&journal, "plain");
    LoggedNode* plainChild = LoggedNode::make(&journal, "plainChild");
    plainParent->addChild(plainChild);
    LoggedProtected* owner = LoggedProtected::make(&journal, "protected");
    LoggedNode* ownedChild = LoggedNode::make(&journal, "ownedChild");
    LoggedNode* ownedPart = LoggedNode::make(&journal, "ownedPart");
    owner->addChild(ownedChild);
    owner->addProtectedChild(ownedPart);
    scene->addChild(plainParent);
    scene->addChild(owner);
    // Parents of mask 2; their children keep the default mask 1.
    plainParent->setCameraMask(2, false);
    owner->setCameraMask(2, false);
    // A scene lists its cameras only while entered, and render() makes one pass per listed camera,
    // so without this call nothing would be drawn. The enter entries it logs are dropped on the
    // next line.
    scene->onEnter();
    journal.clear();

    Renderer renderer; // without GL: each render only drops the commands
    scene->render(&renderer);
    // A plain node lets its children decide; a protected node does not.
    EXPECT_EQ(Journal{"plainChild.draw"}, journal);

    // A camera of flag 2 draws both parents, not the children.
    journal.clear();
    Camera* second = Camera::createOrthographic(64, 64, -10, 10);
    second->setCameraFlag(2);
    scene->addChild(second);
    scene->render(&renderer);
    // The flag 2 pass runs first and the default camera's last. ownedChild and ownedPart appear in
    // neither: their own mask 1 keeps them out of the first pass (1 & 2 = 0), and their parent's
    // mask 2 closes the subtree in the second.
    EXPECT_EQ((Journal{"plain.draw", "protected.draw", "plainChild.draw"}), journal);
    // Leaving the scene logs exit entries, so it has to happen while the journal still exists.
    scene->onExit();
}

TEST_F(ProtectedNodeTest, ProtectedChildrenTakeTheNodesColourWithoutCascade)
{
    ProtectedNode* owner = ProtectedNode::create();
    Node* part = Node::create();
    Node* child = Node::create();
    owner->addProtectedChild(part);
    owner->addChild(child);
    part->setOpacity(128);

    // With the cascade off, the new opacity still reaches the protected child and is multiplied
    // with its own, while the ordinary child stays at 255.
    owner->setOpacity(128);
    EXPECT_FALSE(owner->isCascadeOpacityEnabled());
    EXPECT_EQ(64, part->getDisplayedOpacity()); // 128 * 128 / 255 = 64.25
    EXPECT_EQ(255, child->getDisplayedOpacity());

    owner->setColor(Color3B(100, 200, 255));
    EXPECT_EQ(Color3B(100, 200, 255), part->getDisplayedColor());
    EXPECT_EQ(Color3B::WHITE, child->getDisplayedColor());

    // Turning the cascades on and off again resets both kinds of children.
    owner->setCascadeOpacityEnabled(true);
    owner->setCascadeColorEnabled(true);
    // The ordinary child's own opacity is 255, so it shows the node's value unchanged: 255 * 128 /
    // 255 = 128.
    EXPECT_EQ(128, child->getDisplayedOpacity());
    EXPECT_EQ(Color3B(100, 200, 255), child->getDisplayedColor());
    owner->setCascadeOpacityEnabled(false);
    owner->setCascadeColorEnabled(false);
    // This is the part's own opacity, no longer multiplied by the node's. With the cascade off as
    // well, setOpacity() left it at 64 earlier, so what a protected child shows depends on which
    // call came last.
    EXPECT_EQ(128, part->getDisplayedOpacity());
    EXPECT_EQ(255, child->getDisplayedOpacity());
    EXPECT_EQ(Color3B::WHITE, part->getDisplayedColor());
    EXPECT_EQ(Color3B::WHITE, child->getDisplayedColor());
    // Only the children are reset; the node goes on showing its own colour.
    EXPECT_EQ(Color3B(100, 200, 255), owner->getDisplayedColor());
}

TEST_F(ProtectedNodeTest, LifeCycleReachesProtectedChildrenAfterTheNode)
{
    Journal journal;
    Scene* scene = Scene::create();
    LoggedProtected* owner = LoggedProtected::make(&journal, "node");
    owner->addChild(LoggedNode::make(&journal, "child"));
    owner->addProtectedChild(LoggedNode::make(&journal, "part"));
    scene->addChild(owner);
    scene->onEnter();
    // (Each step is logged after the node's own operation returned.)
    EXPECT_EQ((Journal{"child.enter", "part.enter", "node.enter"}), journal);

    // Added to a running node, a protected child enters at once.
    journal.clear();
    LoggedNode* late = LoggedNode::make(&journal, "late");
    owner->addProtectedChild(late);
    EXPECT_EQ(Journal{"late.enter"}, journal);
    EXPECT_TRUE(late->isRunning());

    journal.clear();
    owner->removeProtectedChild(late, true);
    // The child was running, so removal with cleanup makes it exit first and clean up second.
    EXPECT_EQ((Journal{"late.exit", "late.cleanup"}), journal);
    EXPECT_FALSE(late->isRunning());

    journal.clear();
    scene->removeChild(owner, true);
    // The whole subtree exits before any of it is cleaned up. The node comes last among the exits
    // and first among the cleanups because of where Logged writes its entries; in both groups the
    // ordinary child precedes the protected one.
    EXPECT_EQ((Journal{"child.exit", "part.exit", "node.exit", "node.cleanup", "child.cleanup", "part.cleanup"}),
              journal);
}

namespace {
// Stands in for a script engine and records each node event as "name:value", in order of arrival.
// Other event types are ignored, and the remaining overrides are stubs that do nothing or return a
// fixed value.
class EventLog : public ScriptEngineProtocol {
public:
    Journal events;
    ccScriptType getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref*) override {}
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ScriptEvent* evt) override
    {
        if (evt->type == kNodeEvent) {
            auto* data = static_cast<BasicScriptData*>(evt->data);
            // The casts hold only for node events, whose data names a Node and points to an int;
            // hence the type test above. The text is built at once, so no pointer into the event
            // is kept.
            events.push_back(static_cast<Node*>(data->nativeObject)->getName() + ":" +
                             std::to_string(*static_cast<int*>(data->value)));
        }
        return 0;
    }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }
};
} // namespace

TEST_F(ProtectedNodeTest, RemovingARunningProtectedChildSendsItsScriptEvents)
{
    // The test never deletes the engine. It hands it to the manager and reads its events through
    // this pointer, which it must not use once the manager is destroyed below.
    auto* engine = new EventLog();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    {
        ProtectedNode* owner = ProtectedNode::create();
        owner->setName("owner");
        Node* part = Node::create();
        part->setName("part");
        owner->addProtectedChild(part);
        owner->onEnter();
        // The node's "enter" goes out before its protected children enter.
        EXPECT_EQ((Journal{"owner:0", "part:0"}), engine->events);
        engine->events.clear();
        owner->removeProtectedChild(part, true);
        // All three events come from the removed child and none from its owner, and the comparison
        // fixes their order too.
        EXPECT_EQ((Journal{"part:3", "part:1", "part:4"}), engine->events);
        owner->onExit();
    }
    // The nodes are freed here, without waiting for TearDown, so that they go while the engine is
    // still installed. The manager therefore has to be destroyed last.
    Director::destroyInstance();
    PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptEngineManager::destroyInstance();
}

TEST_F(ProtectedNodeTest, DestroyingTheNodeClearsItsProtectedChildrensParent)
{
    ProtectedNode* owner = ProtectedNode::create();
    Node* part = Node::create();
    part->retain(); // kept alive past the owner
    owner->addProtectedChild(part);
    owner->retain();
    // Drops the reference from create(), taking the owner from two to one, so that the release()
    // below really destroys it and does not leave it waiting in the pool.
    PoolManager::getInstance()->getCurrentPool()->clear();
    owner->release(); // the owner goes
    EXPECT_EQ(nullptr, part->getParent());
    EXPECT_EQ(nullptr, part->getScene()); // would walk a freed parent otherwise
    // The child can start over under a new parent.
    Node* fresh = Node::create();
    fresh->addChild(part);
    EXPECT_EQ(fresh, part->getParent());
    // Balances the retain() at the top. The new parent was created after the pool was cleared, so
    // it lives on until TearDown.
    part->release();
}

using ProtectedNodeSpriteTest = corvid::test::SpriteRenderTest;

// Sprites are drawn by the children's shared visit, which takes a shortcut
// for childless sprites: their moves and the node's must still reach the
// pixels, for protected and ordinary children alike.
TEST_F(ProtectedNodeSpriteTest, SpriteChildrenFollowTheirMovesAndTheNodes)
{
    const uint32_t red = corvid::test::rgba(255, 0, 0);
    const uint32_t green = corvid::test::rgba(0, 255, 0);
    ProtectedNode* owner = ProtectedNode::create();
    owner->setPosition(8, 8);
    Sprite* part = Sprite::createWithTexture(solid(4, 4, Color4B(0, 255, 0, 255)));
    // With the anchor at zero a sprite's position is its lower left corner, so the expected pixels
    // are plain sums of positions.
    part->setAnchorPoint(Vec2::ZERO);
    part->setPosition(20, 0);
    owner->addProtectedChild(part, 1);
    Sprite* child = Sprite::createWithTexture(solid(4, 4, Color4B(255, 0, 0, 255)));
    child->setAnchorPoint(Vec2::ZERO);
    owner->addChild(child, -1);

    struct Step {
        const char* what;
        Vec2 owner, part;
        // Lower left corners in pixels. The part's is the node's position plus its own, as in 8 +
        // 30 = 38 and 8 + 20 = 28; the child sits at the node's own position.
        int partX, partY, childX, childY;
    } steps[] = {
        {"first frame", {8, 8}, {20, 0}, 28, 8, 8, 8},
        {"the part moved", {8, 8}, {30, 20}, 38, 28, 8, 8},
        {"the node moved", {0, 2}, {30, 20}, 30, 22, 0, 2},
    };
    // The steps share the same nodes, so each frame starts from what the last one left behind. The
    // second step moves only the part and the third only the node, which tests each kind of move
    // alone.
    for (const Step& step : steps) {
        owner->setPosition(step.owner);
        part->setPosition(step.part);
        frame(owner, 0);
        // Offsets 0 and 3 probe two opposite corners of each 4 by 4 square.
        for (int d : {0, 3}) {
            EXPECT_EQ(green, px(step.partX + d, step.partY + d)) << step.what;
            EXPECT_EQ(red, px(step.childX + d, step.childY + d)) << step.what;
        }
        // One pixel to the left and one diagonally past the far corner must be bare, which pins
        // the part's place and size. The child gets no such probe; in the last step it starts at x
        // 0, with no pixel to its left.
        EXPECT_EQ(kBackground, px(step.partX - 1, step.partY)) << step.what;
        EXPECT_EQ(kBackground, px(step.partX + 4, step.partY + 4)) << step.what;
    }
}
