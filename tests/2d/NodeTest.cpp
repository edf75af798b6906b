// The node tree: ordering, names, life cycle, transforms, scheduling and
// action forwarding, colour cascade.
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/ScriptSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cc;

namespace {

class NodeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

// Records its life-cycle calls in a shared journal.
class Recorder : public Node {
public:
    static Recorder* create(std::vector<std::string>* journal, const std::string& name)
    {
        auto* r = new Recorder(journal);
        r->setName(name);
        r->autorelease();
        return r;
    }
    explicit Recorder(std::vector<std::string>* journal)
        : _journal(journal)
    {
    }
    void onEnter() override
    {
        Node::onEnter();
        _journal->push_back(getName() + ".enter");
    }
    void onExit() override
    {
        Node::onExit();
        _journal->push_back(getName() + ".exit");
    }
    void onEnterTransitionDidFinish() override
    {
        Node::onEnterTransitionDidFinish();
        _journal->push_back(getName() + ".enterDone");
    }
    void onExitTransitionDidStart() override
    {
        Node::onExitTransitionDidStart();
        _journal->push_back(getName() + ".exitStart");
    }
    void cleanup() override
    {
        _journal->push_back(getName() + ".cleanup");
        Node::cleanup();
    }
    void draw(Renderer*, const Mat4&, uint32_t) override { _journal->push_back(getName() + ".draw"); }

private:
    std::vector<std::string>* _journal;
};

std::vector<std::string> childNames(Node* n)
{
    std::vector<std::string> names;
    for (Node* c : n->getChildren())
        names.push_back(c->getName());
    return names;
}

} // namespace

TEST_F(NodeTest, ChildrenSortByLocalZOrderThenArrival)
{
    Node* parent = Node::create();
    Node* first = Node::create();
    Node* second = Node::create();
    Node* third = Node::create();
    first->setName("first");
    second->setName("second");
    third->setName("third");
    parent->addChild(first, 1);
    parent->addChild(second, 0);
    parent->addChild(third, 1);
    // Sorting waits for the next visit.
    EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), childNames(parent));
    parent->sortAllChildren();
    EXPECT_EQ((std::vector<std::string>{"second", "first", "third"}), childNames(parent));

    // Reordering with the same z still moves the child behind its equals.
    parent->reorderChild(first, 1);
    parent->sortAllChildren();
    EXPECT_EQ((std::vector<std::string>{"second", "third", "first"}), childNames(parent));

    // setLocalZOrder with the current value changes nothing, not even arrival.
    int arrival = third->getOrderOfArrival();
    third->setLocalZOrder(1);
    EXPECT_EQ(arrival, third->getOrderOfArrival());
}

TEST_F(NodeTest, AddChildFormsKeepOrReplaceTagAndName)
{
    Node* parent = Node::create();
    Node* a = Node::create();
    a->setTag(7);
    a->setName("a");
    parent->addChild(a);
    EXPECT_EQ(7, a->getTag());
    EXPECT_EQ("a", a->getName());
    a->removeFromParent();

    Node* b = Node::create();
    b->setTag(1);
    b->setName("b");
    parent->addChild(b, 0, 9);
    EXPECT_EQ(9, b->getTag());
    EXPECT_EQ("b", b->getName());

    Node* c = Node::create();
    c->setTag(3);
    parent->addChild(c, 0, std::string("named"));
    EXPECT_EQ(3, c->getTag());
    EXPECT_EQ(c, parent->getChildByName("named"));
    EXPECT_EQ(b, parent->getChildByTag(9));
    EXPECT_EQ(nullptr, parent->getChildByTag(42));
    parent->removeChildByTag(42); // nothing to remove
    EXPECT_EQ(2, parent->getChildrenCount());
    EXPECT_EQ("<Node | Tag = 9", b->getDescription());
}

TEST_F(NodeTest, EnumerateChildrenPathForms)
{
    Node* root = Node::create();
    auto add = [](Node* parent, const std::string& name) {
        Node* n = Node::create();
        n->setName(name);
        parent->addChild(n);
        return n;
    };
    Node* a1 = add(root, "a");
    add(root, "ab");
    Node* b = add(root, "b");
    Node* deepA = add(b, "a");
    Node* c = add(b, "c");
    Node* deeperA = add(c, "a");

    auto collect = [&](const std::string& path) {
        std::vector<Node*> found;
        root->enumerateChildren(path, [&](Node* n) {
            found.push_back(n);
            return false;
        });
        return found;
    };
    EXPECT_EQ(std::vector<Node*>{a1}, collect("a"));
    EXPECT_EQ((std::vector<Node*>{a1, deepA, deeperA}), collect("//a"));
    EXPECT_EQ(std::vector<Node*>{deepA}, collect("b/a"));
    EXPECT_EQ((std::vector<Node*>{a1, b}), collect("[ab]"));
    EXPECT_EQ(std::vector<Node*>{deeperA}, collect("b/c/a"));
    // A trailing "/.." puts "[[:alnum:]]+/" in front of the rest.
    EXPECT_EQ(std::vector<Node*>{deepA}, collect("a/.."));

    // The search stops at the first callback that answers true.
    int calls = 0;
    root->enumerateChildren("//a", [&](Node*) { return ++calls == 2; });
    EXPECT_EQ(2, calls);

    // A bad pattern is a log line, not an exception.
    corvid::test::LogCapture logs;
    EXPECT_TRUE(collect("([").empty());
    EXPECT_TRUE(logs.contains("bad name pattern"));
}

TEST_F(NodeTest, LifeCycleOrderOnEnterExitAndCleanup)
{
    std::vector<std::string> journal;
    Scene* scene = Scene::create();
    Recorder* parent = Recorder::create(&journal, "p");
    Recorder* child = Recorder::create(&journal, "c");
    parent->addChild(child);
    scene->addChild(parent);

    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    EXPECT_EQ((std::vector<std::string>{"c.enter", "p.enter", "c.enterDone", "p.enterDone"}), journal);
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(scene, child->getScene());
    EXPECT_EQ(nullptr, scene->getScene());

    // A node added to a running parent enters before addChild returns.
    journal.clear();
    Recorder* late = Recorder::create(&journal, "late");
    parent->addChild(late);
    EXPECT_EQ((std::vector<std::string>{"late.enter", "late.enterDone"}), journal);

    journal.clear();
    scene->removeChild(parent, true);
    EXPECT_EQ((std::vector<std::string>{"c.exitStart", "late.exitStart", "p.exitStart", "c.exit", "late.exit",
                  "p.exit", "p.cleanup", "c.cleanup", "late.cleanup"}),
        journal);
    EXPECT_FALSE(child->isRunning());
}

TEST_F(NodeTest, TransformsMatchHandComputedValues)
{
    Node* n = Node::create();
    n->setPosition(100, 50);
    n->setContentSize(Size(20, 10));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    const Mat4& m = n->getNodeToParentTransform();
    EXPECT_FLOAT_EQ(90, m.m[12]);
    EXPECT_FLOAT_EQ(45, m.m[13]);
    Rect box = n->getBoundingBox();
    EXPECT_TRUE(box.equals(Rect(90, 45, 20, 10)));

    n->ignoreAnchorPointForPosition(true);
    EXPECT_TRUE(n->getBoundingBox().equals(Rect(100, 50, 20, 10)));
    n->ignoreAnchorPointForPosition(false);

    // Positive angles turn clockwise about the anchor point.
    n->setRotation(90);
    Vec2 origin = PointApplyAffineTransform(Vec2(0, 0), n->getNodeToParentAffineTransform());
    Vec2 top = PointApplyAffineTransform(Vec2(0, 10), n->getNodeToParentAffineTransform());
    EXPECT_NEAR(95, origin.x, 1e-4);
    EXPECT_NEAR(60, origin.y, 1e-4);
    EXPECT_NEAR(105, top.x, 1e-4);
    EXPECT_NEAR(60, top.y, 1e-4);
    Rect rotated = n->getBoundingBox();
    EXPECT_NEAR(95, rotated.origin.x, 1e-4);
    EXPECT_NEAR(40, rotated.origin.y, 1e-4);
    EXPECT_NEAR(10, rotated.size.width, 1e-4);
    EXPECT_NEAR(20, rotated.size.height, 1e-4);

    n->setScale(2);
    n->setScaleZ(3);
    EXPECT_EQ(2, n->getScale());
    EXPECT_EQ(3, n->getScaleZ());
    n->setPositionZ(5);
    EXPECT_EQ(5, n->getGlobalZOrder());
}

TEST_F(NodeTest, WorldAndNodeSpaceConversionsInvertEachOther)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setPosition(30, -20);
    parent->setRotation(33);
    parent->setScale(1.5f, 0.75f);
    child->setPosition(7, 11);
    child->setSkewX(12);
    child->setContentSize(Size(40, 30));
    child->setAnchorPoint(Vec2(0.25f, 0.75f));

    for (Vec2 p : {Vec2(0, 0), Vec2(123.5f, -7.25f), Vec2(-50, 80)}) {
        Vec2 back = child->convertToWorldSpace(child->convertToNodeSpace(p));
        EXPECT_NEAR(p.x, back.x, 1e-3);
        EXPECT_NEAR(p.y, back.y, 1e-3);
    }
    // The world transform is the product of the chain.
    Mat4 expected = parent->getNodeToParentTransform() * child->getNodeToParentTransform();
    Mat4 world = child->getNodeToWorldTransform();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m[i], world.m[i], 1e-5);
}

TEST_F(NodeTest, SetRotationComparesWithSkewXOnly)
{
    Node* n = Node::create();
    n->setRotationSkewY(30);
    n->setRotation(0);
    EXPECT_EQ(30, n->getRotationSkewY());
}

TEST_F(NodeTest, VisitDrawsNegativeChildrenFirstAndSkipsHiddenSubtrees)
{
    std::vector<std::string> journal;
    Recorder* parent = Recorder::create(&journal, "p");
    for (int z : {3, -1, 0, -2}) {
        Recorder* c = Recorder::create(&journal, std::to_string(z));
        parent->addChild(c, z);
    }
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ((std::vector<std::string>{"-2.draw", "-1.draw", "p.draw", "0.draw", "3.draw"}), journal);

    journal.clear();
    parent->setVisible(false);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(journal.empty());
}

TEST_F(NodeTest, NormalizedPositionResolvesAgainstParentOnVisit)
{
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    Node* child = Node::create();
    parent->addChild(child);
    child->setNormalizedPosition(Vec2(0.5f, 0.5f));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(Vec2(100, 50), child->getPosition());
    parent->setContentSize(Size(400, 100));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(Vec2(200, 50), child->getPosition());
}

TEST_F(NodeTest, OpacityAndColourCascade)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    child->setOpacity(128);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    EXPECT_EQ(64, child->getDisplayedOpacity()); // 128 * 128 / 255 = 64.25
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(128, child->getDisplayedOpacity());

    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(128, 255, 0));
    child->setColor(Color3B(255, 128, 255));
    EXPECT_EQ(128, child->getDisplayedColor().r);
    EXPECT_EQ(128, child->getDisplayedColor().g);
    EXPECT_EQ(0, child->getDisplayedColor().b);
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(255, child->getDisplayedColor().r);
    // The parent's own displayed colour stays.
    EXPECT_EQ(128, parent->getDisplayedColor().r);
}

TEST_F(NodeTest, CameraMaskAppliesToSubtreeOnRequest)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setCameraMask(4, false);
    EXPECT_EQ(4, parent->getCameraMask());
    EXPECT_EQ(1, child->getCameraMask());
    parent->setCameraMask(2, true);
    EXPECT_EQ(2, child->getCameraMask());
}

namespace {
class Ticker : public Node {
public:
    int updates = 0;
    int ticks = 0;
    void update(float dt) override
    {
        Node::update(dt);
        ++updates;
    }
    void tick(float) { ++ticks; }
};
} // namespace

TEST_F(NodeTest, SchedulesStartPausedUntilTheNodeEnters)
{
    auto* ticker = new Ticker();
    ticker->autorelease();
    ticker->scheduleUpdate();
    ticker->schedule(CC_SCHEDULE_SELECTOR(Ticker::tick));
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    scheduler->update(0.1f);
    EXPECT_EQ(0, ticker->updates);
    EXPECT_EQ(0, ticker->ticks);

    // A timer's first update only starts it.
    ticker->onEnter();
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(2, ticker->updates);
    EXPECT_EQ(1, ticker->ticks);

    ticker->onExit();
    scheduler->update(0.1f);
    EXPECT_EQ(2, ticker->updates);
    EXPECT_EQ(1, ticker->ticks);

    ticker->onEnter();
    ticker->cleanup();
    scheduler->update(0.1f);
    EXPECT_EQ(2, ticker->updates);
    EXPECT_EQ(1, ticker->ticks);
}

namespace {
class RecordingEngine : public ScriptEngineProtocol {
public:
    std::vector<int> removedHandlers;
    std::vector<std::string> nodeEvents;
    ccScriptType getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref*) override {}
    void removeScriptHandler(int handler) override { removedHandlers.push_back(handler); }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ScriptEvent* evt) override
    {
        if (evt->type == kNodeEvent) {
            auto* data = static_cast<BasicScriptData*>(evt->data);
            auto* node = static_cast<Node*>(data->nativeObject);
            nodeEvents.push_back(node->getName() + ":" + std::to_string(*static_cast<int*>(data->value)));
        }
        return 0;
    }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }
};
} // namespace

TEST_F(NodeTest, LuaNodesSendLifeCycleEventsAndReleaseUpdateHandlers)
{
    auto* engine = new RecordingEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Node* parent = Node::create();
    parent->setName("p");
    Node* child = Node::create();
    child->setName("c");
    parent->addChild(child);
    parent->onEnter();
    parent->removeChild(child, true);
    // Exit events come after the children's; cleanup before the children's.
    EXPECT_EQ((std::vector<std::string>{"c:0", "p:0", "c:3", "c:1", "c:4"}), engine->nodeEvents);

    parent->scheduleUpdateWithPriorityLua(11, 0);
    parent->scheduleUpdateWithPriorityLua(12, 0);
    EXPECT_EQ(std::vector<int>{11}, engine->removedHandlers);
    EXPECT_EQ(12, parent->getUpdateScriptHandler());
    parent->unscheduleUpdate();
    EXPECT_EQ((std::vector<int>{11, 12}), engine->removedHandlers);
    parent->onExit();
    Director::destroyInstance();
    PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptEngineManager::destroyInstance();
}
