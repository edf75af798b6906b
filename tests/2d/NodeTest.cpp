// The node tree: ordering, names, life cycle, transforms (also against an
// independent computation), scheduling and action forwarding, colour
// cascade, program state, and the refusal of additions that would corrupt
// the tree.
#include "2d/Node.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/ScriptSupport.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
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

// ---- transforms against an independent computation ----

namespace {

// One node's placement, and the same placement computed in double precision
// straight from the meaning of the properties: the node's point p lands at
// base + L (p - anchor in points), where base is the position (plus the
// anchor in points when the anchor is ignored for positioning) and L is the
// clockwise rotation of the x axis by rotation-skew Y and of the y axis by
// rotation-skew X, times the scales, times the skew.
struct Placement {
    double x, y;
    double anchorX, anchorY;
    double width, height;
    double rotationSkewX, rotationSkewY;
    double scaleX, scaleY;
    double skewX, skewY;
    bool ignoreAnchor;

    void apply(Node* n) const
    {
        n->setPosition(float(x), float(y));
        n->setContentSize(Size(float(width), float(height)));
        n->setAnchorPoint(Vec2(float(anchorX), float(anchorY)));
        n->setRotationSkewX(float(rotationSkewX));
        n->setRotationSkewY(float(rotationSkewY));
        n->setScaleX(float(scaleX));
        n->setScaleY(float(scaleY));
        n->setSkewX(float(skewX));
        n->setSkewY(float(skewY));
        n->ignoreAnchorPointForPosition(ignoreAnchor);
    }

    void map(double px, double py, double* ox, double* oy) const
    {
        const double rad = 3.14159265358979323846 / 180.0;
        const double ax = width * anchorX, ay = height * anchorY;
        const double rx = rotationSkewX * rad, ry = rotationSkewY * rad;
        // Columns of the rotation-and-scale part.
        const double c0x = std::cos(ry) * scaleX, c0y = -std::sin(ry) * scaleX;
        const double c1x = std::sin(rx) * scaleY, c1y = std::cos(rx) * scaleY;
        // Skew, applied first in the node's space.
        const double kx = std::tan(skewX * rad), ky = std::tan(skewY * rad);
        const double dx = px - ax, dy = py - ay;
        const double sx = dx + kx * dy, sy = ky * dx + dy;
        const double baseX = x + (ignoreAnchor ? ax : 0.0), baseY = y + (ignoreAnchor ? ay : 0.0);
        *ox = baseX + c0x * sx + c1x * sy;
        *oy = baseY + c0y * sx + c1y * sy;
    }
};

const Placement kPlacements[] = {
    {100, 50, 0.5, 0.5, 20, 10, 0, 0, 1, 1, 0, 0, false},
    {100, 50, 0.5, 0.5, 20, 10, 90, 90, 1, 1, 0, 0, true},
    {-30, 12.5, 0.25, 0.75, 40, 30, 33, 33, 1.5, 0.75, 0, 0, false},
    {7, 11, 0.1, 0.9, 16, 8, 20, -35, -2, 0.5, 0, 0, false},
    {5, -4, 0.3, 0.6, 30, 12, 15, 15, 1.25, 2, 12, -7, false},
    {40, 60, 0.5, 0.5, 10, 50, -70, 10, 0.8, 1.1, 25, 0, true},
};

} // namespace

TEST_F(NodeTest, TransformsAgreeWithAnIndependentComputation)
{
    // Every placement alone, then chains of three placements.
    for (size_t i = 0; i < std::size(kPlacements); ++i) {
        SCOPED_TRACE("placement " + std::to_string(i));
        const Placement& pl = kPlacements[i];
        Node* n = Node::create();
        pl.apply(n);
        for (Vec2 p : {Vec2(0, 0), Vec2(10, 3), Vec2(-7.5f, 22)}) {
            double ex, ey;
            pl.map(p.x, p.y, &ex, &ey);
            Vec2 got = PointApplyAffineTransform(p, n->getNodeToParentAffineTransform());
            EXPECT_NEAR(ex, got.x, 1e-3);
            EXPECT_NEAR(ey, got.y, 1e-3);
        }
    }

    for (size_t i = 0; i + 2 < std::size(kPlacements); ++i) {
        SCOPED_TRACE("chain from " + std::to_string(i));
        Node* root = Node::create();
        Node* mid = Node::create();
        Node* leaf = Node::create();
        root->addChild(mid);
        mid->addChild(leaf);
        kPlacements[i].apply(root);
        kPlacements[i + 1].apply(mid);
        kPlacements[i + 2].apply(leaf);
        // The visit builds model-view matrices from the same chain.
        root->visit(nullptr, Mat4::IDENTITY, 0);

        for (Vec2 p : {Vec2(0, 0), Vec2(4, -9), Vec2(13, 6)}) {
            double x = p.x, y = p.y;
            kPlacements[i + 2].map(x, y, &x, &y);
            kPlacements[i + 1].map(x, y, &x, &y);
            kPlacements[i].map(x, y, &x, &y);
            const double tolerance = 1e-3 * std::max(1.0, std::max(std::fabs(x), std::fabs(y)));

            Vec2 world = leaf->convertToWorldSpace(p);
            EXPECT_NEAR(x, world.x, tolerance);
            EXPECT_NEAR(y, world.y, tolerance);

            Vec3 mv;
            leaf->getModelViewTransform().transformVector(p.x, p.y, 0, 1, &mv);
            EXPECT_NEAR(x, mv.x, tolerance);
            EXPECT_NEAR(y, mv.y, tolerance);

            Vec2 back = leaf->convertToNodeSpace(Vec2(float(x), float(y)));
            EXPECT_NEAR(p.x, back.x, 1e-2);
            EXPECT_NEAR(p.y, back.y, 1e-2);
        }
    }
}

namespace {

// Draws like a sprite and notes the director's model-view while drawing.
class MatrixReadingSprite : public Sprite {
public:
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        seen = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        Sprite::draw(renderer, transform, flags);
    }
    Mat4 seen;
};

bool sameBits(const Mat4& a, const Mat4& b)
{
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

} // namespace

TEST_F(NodeTest, PlainSpriteLeavesGetTheMatricesOfAnyNode)
{
    // A parent visits its childless plain sprites the short way, building
    // a moved one's model-view without keeping its node-to-parent matrix.
    // Beside a plain node of the same placement, under the same parent, the
    // matrices must agree bit for bit, through moves, after queries, for
    // every placement (skews and turned parents take the general path), for
    // a depth scale and a normalized position.
    Renderer* renderer = Director::getInstance()->getRenderer();
    for (size_t i = 0; i < std::size(kPlacements); ++i) {
        for (size_t j = 0; j < std::size(kPlacements); ++j) {
            SCOPED_TRACE("parent " + std::to_string(i) + ", child " + std::to_string(j));
            Node* parent = Node::create();
            kPlacements[i].apply(parent);
            Node* node = Node::create();
            Sprite* sprite = Sprite::create();
            auto* subclass = new MatrixReadingSprite();
            subclass->init();
            subclass->autorelease();
            for (Node* n : {node, static_cast<Node*>(sprite), static_cast<Node*>(subclass)}) {
                kPlacements[j].apply(n);
                parent->addChild(n);
            }
            if (j == 1)
                for (Node* n : {node, static_cast<Node*>(sprite), static_cast<Node*>(subclass)})
                    n->setScaleZ(2.0f);
            if (j == 2)
                for (Node* n : {node, static_cast<Node*>(sprite), static_cast<Node*>(subclass)})
                    n->setNormalizedPosition(Vec2(0.25f, 0.75f));

            for (int frame = 0; frame < 3; ++frame) {
                if (frame == 1)
                    for (Node* n : {node, static_cast<Node*>(sprite), static_cast<Node*>(subclass)})
                        n->setPosition(n->getPosition() + Vec2(3.5f, -1.25f));
                if (frame == 2) {
                    parent->setRotationSkewX(parent->getRotationSkewX() + 10.0f);
                    parent->setRotationSkewY(parent->getRotationSkewY() + 10.0f);
                }
                parent->visit(renderer, Mat4::IDENTITY, 0);
                renderer->clean();
                EXPECT_TRUE(sameBits(sprite->getModelViewTransform(), node->getModelViewTransform())) << frame;
                EXPECT_TRUE(sameBits(subclass->getModelViewTransform(), node->getModelViewTransform())) << frame;
                // The subclass went the full way: its matrix was on the stack.
                EXPECT_TRUE(sameBits(subclass->seen, node->getModelViewTransform())) << frame;
                EXPECT_TRUE(sameBits(sprite->getNodeToParentTransform(), node->getNodeToParentTransform())) << frame;
                EXPECT_TRUE(sameBits(sprite->getNodeToWorldTransform(), node->getNodeToWorldTransform())) << frame;
            }
            if (j != 1 && j != 2) {
                // And against the independent computation, for the last frame.
                const Vec2 p(5, 7);
                double x = p.x, y = p.y;
                Placement moved = kPlacements[j];
                moved.x += 3.5;
                moved.y -= 1.25;
                moved.map(x, y, &x, &y);
                Placement turned = kPlacements[i];
                turned.rotationSkewX += 10;
                turned.rotationSkewY += 10;
                turned.map(x, y, &x, &y);
                Vec3 mv;
                sprite->getModelViewTransform().transformVector(p.x, p.y, 0, 1, &mv);
                const double tolerance = 1e-3 * std::max(1.0, std::max(std::fabs(x), std::fabs(y)));
                EXPECT_NEAR(x, mv.x, tolerance);
                EXPECT_NEAR(y, mv.y, tolerance);
            }
        }
    }
}

TEST_F(NodeTest, ParentToNodeTransformFollowsAMoveMadeSinceTheLastQuery)
{
    Node* n = Node::create();
    n->setPosition(10, 20);
    // No forward query in between: the inverse must still see the move.
    Vec2 local = PointApplyAffineTransform(Vec2(15, 25), n->getParentToNodeAffineTransform());
    EXPECT_NEAR(5, local.x, 1e-5);
    EXPECT_NEAR(5, local.y, 1e-5);
    n->setPosition(-10, 0);
    n->setScale(2);
    local = PointApplyAffineTransform(Vec2(0, 8), n->getParentToNodeAffineTransform());
    EXPECT_NEAR(5, local.x, 1e-5);
    EXPECT_NEAR(4, local.y, 1e-5);
}

TEST_F(NodeTest, ChildrenThatWouldCorruptTheTreeAreRefused)
{
    corvid::test::LogCapture logs;
    Node* root = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    root->addChild(a);
    a->addChild(b);

    root->addChild(nullptr);
    root->addChild(nullptr, 1);
    root->addChild(nullptr, 1, 2);
    EXPECT_EQ(1, root->getChildrenCount());

    // Already under a: not listed twice.
    root->addChild(b, 0, std::string("b"));
    EXPECT_EQ(1, root->getChildrenCount());
    EXPECT_EQ(a, b->getParent());
    // Itself, and its own ancestors, would make a cycle.
    a->addChild(a);
    b->addChild(root);
    EXPECT_EQ(1, a->getChildrenCount());
    EXPECT_EQ(0, b->getChildrenCount());
    EXPECT_EQ(nullptr, root->getParent());
    EXPECT_GE(logs.lines().size(), 6u);
    EXPECT_TRUE(logs.contains("addChild: child already has a parent"));

    // Lookups and conversions that have nothing to work on do nothing.
    root->reorderChild(nullptr, 3);
    root->removeChild(nullptr);
    root->enumerateChildren("a", nullptr);
    EXPECT_TRUE(logs.contains("enumerateChildren: no callback"));
    EXPECT_EQ(Vec2::ZERO, a->convertTouchToNodeSpace(nullptr));
    EXPECT_EQ(Vec2::ZERO, a->convertTouchToNodeSpaceAR(nullptr));

    // A removed child can be added elsewhere.
    a->removeChild(b);
    root->addChild(b);
    EXPECT_EQ(root, b->getParent());
    EXPECT_EQ(2, root->getChildrenCount());
}

TEST_F(NodeTest, ProgramStateIsRetainedAndTheProgramFormSharesTheProgramsState)
{
    corvid::test::RenderFixture fx;
    ASSERT_TRUE(fx.ctx.ok());
    GLProgram* program = fx.program();
    ASSERT_NE(nullptr, program);
    GLProgram* other = fx.program();
    ASSERT_NE(nullptr, other);

    Node* n = Node::create();
    EXPECT_EQ(nullptr, n->getGLProgramState());
    EXPECT_EQ(nullptr, n->getGLProgram());

    n->setGLProgram(program);
    GLProgramState* shared = n->getGLProgramState();
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(program), shared);
    EXPECT_EQ(program, n->getGLProgram());
    const unsigned refs = shared->getReferenceCount();
    n->setGLProgram(program); // the same program: nothing changes
    EXPECT_EQ(shared, n->getGLProgramState());
    EXPECT_EQ(refs, shared->getReferenceCount());

    // A private state replaces the shared one, which loses the node's
    // reference.
    GLProgramState* own = GLProgramState::create(other);
    n->setGLProgramState(own);
    EXPECT_EQ(refs - 1, shared->getReferenceCount());
    EXPECT_EQ(other, n->getGLProgram());
    const unsigned ownRefs = own->getReferenceCount();
    n->setGLProgramState(own);
    EXPECT_EQ(ownRefs, own->getReferenceCount());

    n->setGLProgram(nullptr);
    EXPECT_EQ(nullptr, n->getGLProgramState());
    EXPECT_EQ(ownRefs - 1, own->getReferenceCount());
}

namespace {
// Removes itself, or another node, from the tree while it is drawn.
class SelfRemover : public Node {
public:
    Node* victim = nullptr;
    int draws = 0;
    void draw(Renderer*, const Mat4&, uint32_t) override
    {
        ++draws;
        (victim ? victim : this)->removeFromParent();
    }
};
} // namespace

TEST_F(NodeTest, RemoveFromParentDuringAVisitIsSafe)
{
    Node* parent = Node::create();
    auto* self = new SelfRemover();   // removes itself
    auto* killer = new SelfRemover(); // removes the next sibling
    auto* target = new SelfRemover(); // removes itself
    killer->victim = target;
    self->addChild(Node::create(), 1); // visited after self's draw: self must still be alive
    parent->addChild(self, 0);
    parent->addChild(killer, 1);
    parent->addChild(target, 2);
    self->release();
    killer->release(); // the parent holds the only references to these two

    // Nodes leave the tree in the middle of the walk, which goes on by index:
    // once `self` is gone the killer moves into its slot and waits for the
    // next frame.
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    ASSERT_EQ(1, parent->getChildrenCount());
    EXPECT_EQ(killer, parent->getChildren().at(0));
    EXPECT_EQ(0, killer->draws);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(1, killer->draws);
    EXPECT_EQ(1, parent->getChildrenCount());
    EXPECT_EQ(nullptr, target->getParent());
    target->release();
}

// A node freed without cleanup (made and scheduled but never run) leaves no
// timer or per-frame update under its address: a node made later at the
// same address would otherwise wake them when it enters.
int s_freedNodeCalls = 0;
class FreedTicker : public Node {
public:
    void update(float) override { ++s_freedNodeCalls; }
    void tick(float) { ++s_freedNodeCalls; }
};

TEST_F(NodeTest, FreedNodeLeavesNoTimerUnderItsAddress)
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    s_freedNodeCalls = 0;
    auto* node = new FreedTicker();
    node->init();
    node->schedule(static_cast<SEL_SCHEDULE>(&FreedTicker::tick), 0.0f);
    node->scheduleUpdate();
    Ref* address = node;
    ASSERT_TRUE(scheduler->isScheduled(static_cast<SEL_SCHEDULE>(&FreedTicker::tick), address));
    ASSERT_TRUE(scheduler->isTargetPaused(address));
    node->release();
    EXPECT_FALSE(scheduler->isScheduled(static_cast<SEL_SCHEDULE>(&FreedTicker::tick), address));
    EXPECT_FALSE(scheduler->isTargetPaused(address));
    // Resuming whatever was left under the address wakes nothing.
    scheduler->resumeTarget(address);
    scheduler->update(0.1f);
    EXPECT_EQ(s_freedNodeCalls, 0);
}
