// The animation manager on hand-built timelines: look-ups, first frames and
// keyframe actions, resets from base values, tween durations, chaining and
// the delegate, the callback channel through resolvers and script call
// actions, the easing table, relative positions and scales, values of the
// wrong shape, and the lifetimes of animated nodes and of the manager.
#include "BaTestSupport.h"

#include "2d/actions/ActionEase.h"
#include "2d/actions/ActionInterval.h"
#include "builder/CCBActions.h"
#include "builder/CCBReader.h"
#include "builder/CCBSelectorResolver.h"

#include <cmath>
#include <typeinfo>

using namespace cc;
using namespace ccb;
using corvid::test::baKey;
using corvid::test::baProp;
using corvid::test::baRGB;
using corvid::test::baSeq;
using corvid::test::BaDelegate;
using corvid::test::BaTest;
using corvid::test::BaWatchedNode;
using corvid::test::baXY;
using corvid::test::baXYT;
using corvid::test::LogCapture;

namespace {

// Opens the internal steps to the tests: the manager's protected steps
// called through pointers to members (the manager is a plain one).
class BaProbeAccess : public CCBAnimationManager {
public:
    // A protected member may be named through the derived class, yet the resulting pointer has the
    // type of the class that declares it. That is why it can be applied to a plain
    // CCBAnimationManager without a cast. Overloading one of these methods would make the auto
    // type ambiguous.
    static constexpr auto kGetAction = &BaProbeAccess::getAction;
    static constexpr auto kGetEaseAction = &BaProbeAccess::getEaseAction;
    static constexpr auto kSetAnimatedProperty = &BaProbeAccess::setAnimatedProperty;
};

// Thin handle that forwards to the protected steps. It holds the manager without a reference, so
// it must not outlive it.
struct BaProbeManager {
    CCBAnimationManager* m;
    // Returns the handle itself, so tests write probe->getAction(...) as if the steps were public.
    BaProbeManager* operator->() { return this; }
    // Builds the action that leads from k0 to k1. The tests pass a null k0 where the earlier
    // keyframe plays no part, and a null result means that no action could be made.
    ActionInterval* getAction(CCBKeyframe* k0, CCBKeyframe* k1, const std::string& name, Node* node)
    {
        return (m->*BaProbeAccess::kGetAction)(k0, k1, name, node);
    }
    ActionInterval* getEaseAction(ActionInterval* action, int type, float option)
    {
        return (m->*BaProbeAccess::kGetEaseAction)(action, type, option);
    }
    // Applies a value to the node at once when duration is 0; obj carries the object for
    // properties such as "displayFrame" that are not plain values.
    void setAnimatedProperty(const std::string& name, Node* node, const Value& value, Ref* obj, float duration)
    {
        (m->*BaProbeAccess::kSetAnimatedProperty)(name, node, value, obj, duration);
    }
};

BaProbeManager baProbe(CCBAnimationManager* m) { return BaProbeManager{m}; }

// A callback target: resolves "hit" and "other", records each call with the
// sender and the frame it came in.
class BaCallbackTarget : public Ref, public CCBSelectorResolver {
public:
    SEL_MenuHandler resolveMenuItemSelector(Ref*, const char*) override { return nullptr; }
    SEL_ControlHandler resolveControlSelector(Ref*, const char*) override { return nullptr; }
    SEL_CallFuncN resolveCallFuncSelector(Ref* target, const char* name) override
    {
        // The manager must ask the resolver about the very object that it will call, since the
        // returned selector is a member of this class.
        EXPECT_EQ(target, this);
        if (std::string(name) == "hit")
            return static_cast<SEL_CallFuncN>(&BaCallbackTarget::hit);
        if (std::string(name) == "other")
            return static_cast<SEL_CallFuncN>(&BaCallbackTarget::other);
        // Null tells the manager that there is no such handler; the channel test relies on this
        // for "unknown" and "x".
        return nullptr;
    }
    // The frame number is read when the call arrives, so frameNumber must point at the fixture's
    // counter before the action runs.
    void hit(Node* sender) { calls.push_back({"hit", *frameNumber, sender}); }
    void other(Node* sender) { calls.push_back({"other", *frameNumber, sender}); }

    struct Call {
        std::string name;
        int frame;
        // Compared by address, without a reference on the node.
        Node* sender;
    };
    std::vector<Call> calls;
    const int* frameNumber = nullptr;
};

// A root that is its own callback target.
class BaResolverRoot : public Node, public CCBSelectorResolver {
public:
    // Goes through the node's own init, so the object is a complete node that can run the callback
    // action as well as resolve its names.
    static BaResolverRoot* create() { return createWith<BaResolverRoot>([](BaResolverRoot* n) { return n->init(); }); }
    SEL_MenuHandler resolveMenuItemSelector(Ref*, const char*) override { return nullptr; }
    SEL_ControlHandler resolveControlSelector(Ref*, const char*) override { return nullptr; }
    SEL_CallFuncN resolveCallFuncSelector(Ref*, const char* name) override
    {
        // The cast turns the member function of this class into the general selector type; it is
        // valid because the call is made on this same object.
        return std::string(name) == "ping" ? static_cast<SEL_CallFuncN>(&BaResolverRoot::ping) : nullptr;
    }
    void ping(Node*) { ++pings; }
    int pings = 0;
};

class BaManagerTest : public BaTest {
protected:
    // Steps frames, counting them for the callback targets.
    void step(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Counted before the update, so a handler called during the n-th frame records n
            // rather than n - 1.
            ++frameNumber;
            frame();
        }
    }
    int frameNumber = 0;
};

TEST_F(BaManagerTest, LooksUpSequencesByNameAndId)
{
    manager->getSequences().pushBack(baSeq(3, "intro", 1.5f));
    manager->getSequences().pushBack(baSeq(7, "loop", 2.0f));
    manager->getSequences().pushBack(baSeq(9, "intro", 4.0f)); // the first of a name wins

    EXPECT_EQ(manager->getSequenceId("intro"), 3);
    EXPECT_EQ(manager->getSequenceId("loop"), 7);
    EXPECT_EQ(manager->getSequenceId("missing"), -1);
    // A null name is accepted and gives the same -1 as an unknown one.
    EXPECT_EQ(manager->getSequenceId(nullptr), -1);
    EXPECT_EQ(manager->getSequence(7)->getDuration(), 2.0f);
    // Ids are matched by value and need not be consecutive: 5 lies between the stored 3 and 7 and
    // finds nothing.
    EXPECT_EQ(manager->getSequence(5), nullptr);
    EXPECT_EQ(manager->getSequenceDuration("intro"), 1.5f);
    EXPECT_EQ(manager->getSequenceDuration("missing"), 0.0f);
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);

    // Without a node the answer is the root container size, 480 x 320; with one it is that node's
    // own size. Relative positions are worked out from this choice.
    EXPECT_TRUE(manager->getContainerSize(nullptr).equals(Size(480, 320)));
    EXPECT_TRUE(manager->getContainerSize(root).equals(Size(200, 100)));
    // An absent base value reads as a null Value, not as an error, so callers can tell it from a
    // stored one by isNull().
    EXPECT_TRUE(manager->getBaseValue(root, "position").isNull());
    EXPECT_EQ(manager->getObject(root, "displayFrame"), nullptr);
}

TEST_F(BaManagerTest, DocumentListsKeepTheirOrderAndSkipNullNodes)
{
    Node* a = child();
    Node* b = child();
    manager->addDocumentOutletName("title");
    manager->addDocumentOutletNode(a);
    // A null node is dropped while names are still added, so the lists hold just the node a at the
    // end.
    manager->addDocumentOutletNode(nullptr);
    manager->addDocumentCallbackName("onTap");
    manager->addDocumentCallbackNode(b);
    manager->addDocumentCallbackNode(nullptr);
    manager->addDocumentCallbackControlEvents(32);
    EXPECT_EQ(manager->getDocumentOutletNames(), ValueVector{Value("title")});
    EXPECT_TRUE(manager->getDocumentOutletNodes().equals(Vector<Node*>{a}));
    EXPECT_EQ(manager->getDocumentCallbackNames(), ValueVector{Value("onTap")});
    EXPECT_TRUE(manager->getDocumentCallbackNodes().equals(Vector<Node*>{b}));
    EXPECT_EQ(manager->getDocumentCallbackControlEvents(), ValueVector{Value(32)});
    EXPECT_EQ(manager->getDocumentCallbackControlEvents()[0].getType(), Value::Type::INTEGER);
}

// A document whose root is its own outlet and callback node: the root holds
// its manager, which lists the root without holding it, so dropping the
// root frees both; the other listed nodes are held while the manager lives.
TEST_F(BaManagerTest, RootListedAsItsOwnOutletIsFreedWithItsManager)
{
    bool rootAlive = false;
    bool childAlive = false;
    auto* own = BaWatchedNode::create(&rootAlive);
    auto* managerOfOwn = new CCBAnimationManager();
    // The order sets up the ownership: the manager learns its root, the root takes the manager as
    // user object, and releasing the reference from new leaves the root as the manager's holder.
    // The local pointer is borrowed from then on.
    managerOfOwn->setRootNode(own);
    own->setUserObject(managerOfOwn);
    managerOfOwn->release();
    auto* listed = BaWatchedNode::create(&childAlive);
    managerOfOwn->addDocumentOutletNode(own);
    managerOfOwn->addDocumentCallbackNode(own);
    managerOfOwn->addDocumentCallbackNode(listed);
    // Keeps the root through the drain, which takes back the pool's reference. Its own listing in
    // the manager would not hold it.
    own->retain();
    drain();
    EXPECT_TRUE(childAlive); // held by the manager alone
    EXPECT_TRUE(managerOfOwn->getDocumentOutletNodes().equals(Vector<Node*>{own}));
    EXPECT_TRUE(managerOfOwn->getDocumentCallbackNodes().equals(Vector<Node*>{own, listed}));
    // The last reference to the root goes here. Its end frees the manager, and the manager's end
    // frees the listed node; a counted reference back to the root would have kept all three alive.
    own->release();
    EXPECT_FALSE(rootAlive);
    EXPECT_FALSE(childAlive);
}

TEST_F(BaManagerTest, RunSetsFirstFramesThenPlaysEachPropertysKeyframes)
{
    Node* node = child();
    manager->setBaseValue(baXYT(0, 0, 0), node, "position");
    // The three properties cover the cases side by side: a first key at time 0, a single late key,
    // and a first key at 0.25 s whose value must be shown from the start.
    animate(node, 0,
        {baProp("position", {baKey(0.0f, baXY(0, 0)), baKey(1.0f, baXY(100, 50))}),
            // One keyframe: its value at once, no action.
            baProp("rotation", {baKey(0.5f, Value(45.0f))}),
            baProp("opacity", {baKey(0.25f, Value((unsigned char)255)), baKey(0.75f, Value((unsigned char)55))})});
    manager->getSequences().pushBack(baSeq(0, "intro", 1.0f));
    // Differs from the first keyframe's 255, so the check after the run proves that the value was
    // written.
    node->setOpacity(10);

    manager->runAnimationsForSequenceNamed("intro");
    EXPECT_STREQ(manager->getRunningSequenceName(), "intro");
    EXPECT_EQ(node->getRotation(), 45.0f);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));

    step(1 + 30); // the first step shows the start; 30 more reach 0.5 s
    EXPECT_NEAR(node->getPositionX(), 50.0f, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 25.0f, 1e-3);
    // At 0.5 s the fade from 0.25 s to 0.75 s is half done: 255 - 200 / 2 = 155. The tolerance of
    // 1 allows for rounding to a byte.
    EXPECT_NEAR(node->getOpacity(), 155, 1);
    EXPECT_EQ(node->getRotation(), 45.0f);

    // With these the count is 66 updates, or 65/60 s, past the sequence's end at 1.0 s. The end
    // values are then exact and the running name is cleared.
    step(35);
    EXPECT_EQ(node->getPosition(), Vec2(100, 50));
    EXPECT_EQ(node->getOpacity(), 55);
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "intro");
}

TEST_F(BaManagerTest, PropertiesAnotherSequenceChangedGoBackToTheirBaseValues)
{
    Node* node = child();
    manager->setBaseValue(Value(10.0f), node, "rotation");
    manager->setBaseValue(Value(true), node, "visible");
    manager->setBaseValue(baRGB(1, 2, 3), node, "color");
    // Sequence 0 touches rotation and visibility while sequence 1 touches colour, so switching
    // between them shows which properties are reset and which are keyed.
    animate(node, 0, {baProp("rotation", {baKey(0, Value(90.0f))}), baProp("visible", {baKey(0, Value(false))})});
    animate(node, 1, {baProp("color", {baKey(0, baRGB(9, 9, 9))})});
    manager->getSequences().pushBack(baSeq(0, "turn", 0.5f));
    manager->getSequences().pushBack(baSeq(1, "calm", 0.5f));

    manager->runAnimationsForSequenceNamed("turn");
    EXPECT_EQ(node->getRotation(), 90.0f);
    EXPECT_FALSE(node->isVisible());
    // Colour is not keyed in "turn", so starting that sequence writes the base value (1, 2, 3).
    EXPECT_EQ(node->getColor(), Color3B(1, 2, 3));

    // No frame is stepped between the two runs: the resets and the single-key values are applied
    // inside the call itself.
    manager->runAnimationsForSequenceNamed("calm");
    EXPECT_EQ(node->getRotation(), 10.0f);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getColor(), Color3B(9, 9, 9));
}

TEST_F(BaManagerTest, TweenDurationReachesFirstFramesLinearlyAndShiftsKeyframes)
{
    Node* node = child();
    manager->setBaseValue(Value(0.0f), node, "rotation");
    manager->setBaseValue(baXY(0, 0), node, "skew");
    animate(node, 0, {baProp("rotation", {baKey(0, Value(100.0f)), baKey(1, Value(200.0f))})});
    manager->getSequences().pushBack(baSeq(0, "intro", 1.0f));
    node->setSkewX(60.0f); // changed since; tweens back to its base value

    // The tween delays everything by 0.5 s: the first keyframe is reached at 0.5 s, the second at
    // 1.5 s, and the sequence ends at 1.0 + 0.5 s.
    manager->runAnimationsForSequenceIdTweenDuration(0, 0.5f);
    // With a tween the first frame is not set at once; the node starts from where it is.
    EXPECT_EQ(node->getRotation(), 0.0f);
    step(1 + 15); // 0.25 s: halfway through the tween
    // Halfway from 0 to 100 is 50, and the skew, which the sequence does not key, is halfway back
    // from 60 to its base value 0.
    EXPECT_NEAR(node->getRotation(), 50.0f, 1e-3);
    EXPECT_NEAR(node->getSkewX(), 30.0f, 1e-3);
    step(15); // 0.5 s: the first keyframe
    EXPECT_NEAR(node->getRotation(), 100.0f, 1e-3);
    EXPECT_NEAR(node->getSkewX(), 0.0f, 1e-3);
    step(30); // 1.0 s: halfway between the keyframes
    // The shifted time is 1.0 - 0.5 = 0.5 s, halfway between the keys 100 and 200.
    EXPECT_NEAR(node->getRotation(), 150.0f, 1e-3);
    EXPECT_STREQ(manager->getRunningSequenceName(), "intro");
    // In all 93 updates have run, which show 92/60, about 1.53 s, just past the end at 1.5 s.
    step(32); // the sequence ends after its duration plus the tween
    EXPECT_EQ(node->getRotation(), 200.0f);
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
}

TEST_F(BaManagerTest, CompletionChainsTheNextSequenceBeforeTellingTheDelegate)
{
    auto* delegate = new BaDelegate();
    delegate->manager = manager;
    manager->setDelegate(delegate);
    // One reference comes from new and one from the manager. The test then gives up its own, so
    // the delegate lives as long as the manager keeps it.
    EXPECT_EQ(delegate->getReferenceCount(), 2u);
    delegate->release();

    Node* node = child();
    animate(node, 0, {baProp("rotation", {baKey(0, Value(0.0f)), baKey(0.5f, Value(10.0f))})});
    animate(node, 1, {baProp("rotation", {baKey(0, Value(100.0f)), baKey(0.25f, Value(50.0f))})});
    // The last argument is the id of the sequence to run next, and -1 ends the chain.
    manager->getSequences().pushBack(baSeq(0, "first", 0.5f, 1));
    manager->getSequences().pushBack(baSeq(1, "second", 0.25f, -1));

    std::vector<float> rotationThen;
    // Samples the node from inside the notification, which is the one moment that shows whether
    // the chained sequence was started before or after the delegate was told.
    delegate->onCompleted = [&] { rotationThen.push_back(node->getRotation()); };
    manager->runAnimationsForSequenceNamed("first");
    // 32 updates show 31/60, about 0.517 s, so "first" has just ended and "second", 0.25 s long,
    // is still running.
    step(1 + 31);
    ASSERT_EQ(delegate->completed, std::vector<std::string>({"first"}));
    EXPECT_EQ(delegate->runningThen, std::vector<std::string>({"second"}));
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "first");
    EXPECT_EQ(rotationThen, std::vector<float>({100.0f})); // the chained sequence's first frame

    step(20);
    EXPECT_EQ(delegate->completed, std::vector<std::string>({"first", "second"}));
    EXPECT_EQ(delegate->runningThen.back(), "");
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "second");
    EXPECT_EQ(node->getRotation(), 50.0f);

    step(60); // no chain: nothing more happens
    EXPECT_EQ(delegate->completed.size(), 2u);

    // The lambda holds references to locals of this test; taking the delegate off keeps a later
    // completion from reaching them.
    manager->setDelegate(nullptr);
    EXPECT_EQ(manager->getDelegate(), nullptr);
}

TEST_F(BaManagerTest, DelegateMayDropTheDocumentWhileItIsTold)
{
    auto* delegate = new BaDelegate(); // the test's reference outlives the manager's
    manager->setDelegate(delegate);
    manager->getSequences().pushBack(baSeq(0, "only", 0.1f));
    bool rootAlive = false;
    // Hand the root's place to a watched node so its end is visible.
    BaWatchedNode* watched = BaWatchedNode::create(&rootAlive);
    stage->addChild(watched);
    // The extra reference carries the manager from one root to the other. Clearing the old root's
    // user object gives up that root's reference, and nothing else here is sure to hold the
    // manager in between.
    manager->retain();
    root->setUserObject(nullptr);
    manager->setRootNode(watched);
    watched->setUserObject(manager);
    manager->release();
    root = nullptr;
    // Removes the document's root from the stage while the manager is still inside its completion,
    // so the manager may not rely on the root staying in the scene after it has told its delegate.
    delegate->onCompleted = [&] { watched->removeFromParent(); };

    manager->runAnimationsForSequenceNamed("only");
    step(10);
    EXPECT_EQ(delegate->completed.size(), 1u);
    // The pool still holds the watched node from its creation; this takes that reference back, and
    // the root goes together with its manager.
    drain();
    EXPECT_FALSE(rootAlive);
    // The manager released the delegate when it went, which leaves the test's own reference to be
    // released below.
    EXPECT_EQ(delegate->getReferenceCount(), 1u);
    delegate->release();
}

TEST_F(BaManagerTest, ReplacingTheSequencesWhileOneRunsStillCompletesIt)
{
    // Its next id is its own, 0, so if the old list were still in use it would loop and keep a
    // running name.
    manager->getSequences().pushBack(baSeq(0, "old", 0.25f, 0));
    manager->runAnimationsForSequenceNamed("old");
    // Replaces the list in the middle of a run; the new one has the id 4 and no 0.
    manager->setSequences(Vector<CCBSequence*>{baSeq(4, "new", 1.0f)});
    drain(); // the replaced sequence has no other holder now
    // 20 updates show 19/60, about 0.317 s, past the 0.25 s of the replaced sequence. Its name and
    // chain must still be readable although it left the list.
    step(20);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "old");
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr); // its chained id 0 names no sequence now
}

TEST_F(BaManagerTest, RunningAnIdWithoutSequenceLogsAndChangesNothing)
{
    Node* node = child();
    animate(node, 0, {baProp("rotation", {baKey(0, Value(0.0f)), baKey(1, Value(100.0f))})});
    manager->getSequences().pushBack(baSeq(0, "intro", 1.0f));
    manager->runAnimationsForSequenceNamed("intro");
    step(1 + 30);

    LogCapture log;
    manager->runAnimationsForSequenceIdTweenDuration(5, 0.0f);
    manager->runAnimationsForSequenceNamed("missing");
    EXPECT_TRUE(log.contains("no sequence with id 5"));
    // An unknown name is looked up first and becomes -1, so it ends in the same message as an
    // unknown id.
    EXPECT_TRUE(log.contains("no sequence with id -1"));
    EXPECT_STREQ(manager->getRunningSequenceName(), "intro");
    // Adds a quarter second to the 0.5 s already played: 0.75 of the way to 100 is 75, so the
    // failed calls neither stopped nor restarted the run.
    step(15);
    EXPECT_NEAR(node->getRotation(), 75.0f, 1e-3); // still playing
}

TEST_F(BaManagerTest, CallbackChannelCallsResolvedHandlersAtTheirTimes)
{
    auto* owner = new BaCallbackTarget();
    owner->frameNumber = &frameNumber;
    manager->setOwner(owner);
    // Being the root and a resolver at once, it receives the callbacks addressed to the document
    // root.
    auto* rootTarget = BaResolverRoot::create();
    stage->addChild(rootTarget);
    manager->setRootNode(rootTarget);

    // A keyframe's value is the pair of handler name and target type: 1 addresses the root, 2 the
    // owner. The times are absolute, and the action turns them into the delays between
    // neighbouring keys.
    auto* channel = baProp("", {baKey(1.0f, Value(ValueVector{Value("hit"), Value(2)})),
        baKey(1.5f, Value(ValueVector{Value("other"), Value(2)})),
        baKey(1.5f, Value(ValueVector{Value("ping"), Value(1)})),
        // Nothing for these: no such handler, an empty name, no target
        // type, a value of the wrong shape.
        baKey(1.5f, Value(ValueVector{Value("unknown"), Value(2)})),
        baKey(1.5f, Value(ValueVector{Value(""), Value(2)})), baKey(1.5f, Value(ValueVector{Value("hit"), Value(0)})),
        baKey(1.5f, Value(7))});
    const unsigned ownerRefs = owner->getReferenceCount();
    Sequence* action = manager->actionForCallbackChannel(channel);
    ASSERT_NE(action, nullptr);
    // The keys at 1.5 s share one time and add no delay after each other, so the length is the
    // time of the last key: 1.0 + 0.5 s.
    EXPECT_FLOAT_EQ(action->getDuration(), 1.5f);
    EXPECT_GT(owner->getReferenceCount(), ownerRefs); // the calls keep their target

    rootTarget->runAction(action);
    // 59 updates show 58/60, about 0.967 s, so the first callback is not due.
    step(1 + 58);
    EXPECT_TRUE(owner->calls.empty());
    step(40);
    // Step n shows the time (n - 1) / 60: 1.0 s at step 61, 1.5 s at step 91
    // (a step later when the summed frame times fall just short).
    ASSERT_EQ(owner->calls.size(), 2u);
    EXPECT_EQ(owner->calls[0].name, "hit");
    EXPECT_EQ(owner->calls[0].sender, rootTarget);
    EXPECT_NEAR(owner->calls[0].frame, 61, 1);
    EXPECT_EQ(owner->calls[1].name, "other");
    EXPECT_NEAR(owner->calls[1].frame, 91, 1);
    // The root's handler ran once, and the four unusable entries around it did not stop the
    // channel.
    EXPECT_EQ(rootTarget->pings, 1);

    // No handler and no gap gives no action; a gap alone is still a delay.
    EXPECT_EQ(manager->actionForCallbackChannel(baProp("", {baKey(0, Value(ValueVector{Value("x"), Value(2)}))})),
        nullptr);
    Sequence* gapOnly =
        manager->actionForCallbackChannel(baProp("", {baKey(1, Value(ValueVector{Value("x"), Value(2)}))}));
    ASSERT_NE(gapOnly, nullptr);
    EXPECT_FLOAT_EQ(gapOnly->getDuration(), 1.0f);
    EXPECT_EQ(manager->actionForCallbackChannel(baProp("", {})), nullptr);

    // Stopping the action and draining the pool gives back the references that the calls held on
    // the owner, so the count returns to where it was before the action was built.
    rootTarget->stopAllActions();
    drain();
    EXPECT_EQ(owner->getReferenceCount(), ownerRefs);
    // The manager forgets the owner before the test releases it.
    manager->setOwner(nullptr);
    owner->release();
}

TEST_F(BaManagerTest, ScriptControlledCallbacksRunClonesOfRegisteredCallActions)
{
    // In this mode the handlers are looked up among registered actions by the key "type:name"
    // instead of through a resolver.
    manager->setScriptControlled(true);
    int calls = 0;
    manager->setCallFuncForLuaCallbackNamed(CallFunc::create([&] { ++calls; }), "1:onHit");
    auto* channel = baProp("", {baKey(0.5f, Value(ValueVector{Value("onHit"), Value(1)})),
        baKey(1.0f, Value(ValueVector{Value("onHit"), Value(2)})), // "2:onHit" is not registered
        baKey(1.0f, Value(ValueVector{Value("onHit"), Value(1)}))});
    auto* seq = baSeq(0, "intro", 1.0f);
    // Here the channel belongs to the sequence, so running the sequence starts it; the test above
    // built the action by hand.
    seq->setCallbackChannel(channel);
    manager->getSequences().pushBack(seq);

    manager->runAnimationsForSequenceNamed("intro");
    step(1 + 31);
    // The key at 0.5 s has passed by now, at 31/60 s.
    EXPECT_EQ(calls, 1);
    step(30);
    // One more call, not two: of the two keys at 1.0 s the one with type 2 has no registered
    // action and is passed over.
    EXPECT_EQ(calls, 2);
    // One registration served two keyframes and is still there afterwards, so the sequence can be
    // run again.
    EXPECT_EQ(manager->getKeyframeCallFuncs().size(), 1);
}

using BaEaseCheck = bool (*)(ActionInterval*, float);

// The cast gives access to the rate, and the typeid comparison demands exactly T, so an ease
// derived from T would not pass. A null action fails at the cast before it is dereferenced.
template <class T>
bool baIsRateEase(ActionInterval* a, float opt)
{
    auto* e = dynamic_cast<T*>(a);
    return e && typeid(*a) == typeid(T) && e->getRate() == opt;
}

// The elastic eases take the keyframe's option as their period rather than as a rate.
template <class T>
bool baIsPeriodEase(ActionInterval* a, float opt)
{
    auto* e = dynamic_cast<T*>(a);
    return e && typeid(*a) == typeid(T) && e->getPeriod() == opt;
}

// For eases that take no option. The unused parameter keeps the signature of BaEaseCheck, so the
// table can hold all three kinds of check.
template <class T>
bool baIs(ActionInterval* a, float)
{
    return a && typeid(*a) == typeid(T);
}

TEST_F(BaManagerTest, EasingTypesMapToTheirEases)
{
    // Type 1 is left out because it makes no ease; it is checked on its own below.
    const struct {
        int type;
        BaEaseCheck check;
    } cases[] = {
        {0, baIs<CCBEaseInstant>}, {2, baIsRateEase<EaseIn>}, {3, baIsRateEase<EaseOut>},
        {4, baIsRateEase<EaseInOut>}, {5, baIsPeriodEase<EaseElasticIn>}, {6, baIsPeriodEase<EaseElasticOut>},
        {7, baIsPeriodEase<EaseElasticInOut>}, {8, baIs<EaseBounceIn>}, {9, baIs<EaseBounceOut>},
        {10, baIs<EaseBounceInOut>}, {11, baIs<EaseBackIn>}, {12, baIs<EaseBackOut>}, {13, baIs<EaseBackInOut>},
    };
    BaProbeManager probe = baProbe(manager);
    for (const auto& c : cases) {
        ActionInterval* inner = MoveTo::create(1, Vec2(1, 1));
        // The option 0.4 is the same for the whole table and is compared exactly, since it should
        // be passed on unchanged.
        ActionInterval* eased = probe->getEaseAction(inner, c.type, 0.4f);
        EXPECT_TRUE(c.check(eased, 0.4f)) << "easing type " << c.type;
        EXPECT_NE(eased, inner) << c.type;
    }

    ActionInterval* inner = MoveTo::create(1, Vec2(1, 1));
    // Type 1 is linear: the very same action comes back, not a wrapper.
    EXPECT_EQ(probe->getEaseAction(inner, 1, 0), inner);
    LogCapture log;
    // An unknown type falls back to the unwrapped action as well, but leaves a message.
    EXPECT_EQ(probe->getEaseAction(inner, 14, 0), inner);
    EXPECT_TRUE(log.contains("CCBReader: Unkown easing type 14"));
    // Sequences ("visible", "displayFrame") are never eased.
    Sequence* seq = Sequence::createWithTwoActions(DelayTime::create(1), Show::create());
    // Type 3 would give an EaseOut for another action. Easing a sequence would bend the delay
    // inside it and move the moment of the switch.
    EXPECT_EQ(probe->getEaseAction(seq, 3, 2.0f), seq);
}

TEST_F(BaManagerTest, UnknownEasingPlaysLinearly)
{
    Node* node = child();
    // The easing is stored on the key where a stretch begins, so 14 on the first key governs the
    // way to the second.
    animate(node, 0, {baProp("skew", {baKey(0, baXY(0, 0), 14), baKey(1, baXY(40, 80))})});
    manager->getSequences().pushBack(baSeq(0, "intro", 1.0f));
    LogCapture log;
    manager->runAnimationsForSequenceNamed("intro");
    EXPECT_TRUE(log.contains("CCBReader: Unkown easing type 14"));
    step(1 + 15);
    // A quarter of the way in time is a quarter of the value: 40 / 4 = 10 here and 80 / 4 = 20 for
    // y.
    EXPECT_NEAR(node->getSkewX(), 10.0f, 1e-3);
    EXPECT_NEAR(node->getSkewY(), 20.0f, 1e-3);
}

TEST_F(BaManagerTest, PositionsAndScalesFollowTheirTypesAndContainers)
{
    BaProbeManager probe = baProbe(manager);
    Node* node = child(); // in the 200 x 100 root
    Node* loose = Node::create(); // no parent: the root container size (480 x 320)

    // type, value, expected in the root, expected without parent
    const struct {
        // Selects the corner or unit of the value: 0 is plain, 1 counts from the top left, 2 from
        // the top right, 3 from the bottom right, and 4 is a percentage. Type 2 with (10, 20) in
        // 200 x 100 gives (190, 80). Type 4 with 33.3 percent of 200 is 66.6 and is cut to 66.
        int type;
        Vec2 value;
        Vec2 inRoot;
        Vec2 alone;
    } positions[] = {
        {0, {10, 20}, {10, 20}, {10, 20}},
        {1, {10, 20}, {10, 80}, {10, 300}},
        {2, {10, 20}, {190, 80}, {470, 300}},
        {3, {10, 20}, {190, 20}, {470, 20}},
        {4, {33.3f, 50}, {66, 50}, {159, 160}},
    };
    for (const auto& p : positions) {
        SCOPED_TRACE(p.type);
        for (Node* n : {node, loose}) {
            const Vec2 expected = n == node ? p.inRoot : p.alone;
            // The type is the third element of the stored base value; keyframes carry just x and y
            // and rely on it.
            manager->setBaseValue(baXYT(0, 0, p.type), n, "position");
            // A place that none of the rows expects, so a call that did nothing would fail the
            // comparison.
            n->setPosition(Vec2(-1, -1));
            probe->setAnimatedProperty("position", n, baXY(p.value.x, p.value.y), nullptr, 0);
            EXPECT_EQ(n->getPosition(), expected);
            // A keyframe moves to the same place.
            ActionInterval* move = probe->getAction(nullptr, baKey(1, baXY(p.value.x, p.value.y)), "position", n);
            n->setPosition(Vec2(-1, -1));
            // Drives the action by hand, without the action manager: started on the node and then
            // set straight to its end.
            move->startWithTarget(n);
            move->update(1);
            EXPECT_NEAR(n->getPositionX(), expected.x, 1e-4);
            EXPECT_NEAR(n->getPositionY(), expected.y, 1e-4);
        }
    }

    // Type 1 scales are multiplied by the resolution scale, so 1.5 becomes 3.0, while type 0 keeps
    // 1.5.
    CCBReader::setResolutionScale(2.0f);
    for (int type : {0, 1}) {
        const float expected = type == 1 ? 3.0f : 1.5f;
        manager->setBaseValue(baXYT(1, 1, type), node, "scale");
        probe->setAnimatedProperty("scale", node, baXY(1.5f, 1.5f), nullptr, 0);
        EXPECT_EQ(node->getScaleX(), expected) << type;
        EXPECT_EQ(node->getScaleY(), expected) << type;
        // Back to 1, so that the result of the action is not mistaken for the value set just
        // before.
        node->setScale(1);
        ActionInterval* scale = probe->getAction(nullptr, baKey(1, baXY(1.5f, 1.5f)), "scale", node);
        scale->startWithTarget(node);
        scale->update(1);
        EXPECT_EQ(node->getScaleX(), expected) << type;
    }
    // The scale is static state shared by the whole program and would change the tests that
    // follow.
    CCBReader::setResolutionScale(1.0f);

    // Without a base value the position and scale types are 0.
    Node* bare = child();
    probe->setAnimatedProperty("position", bare, baXY(7, 8), nullptr, 0);
    EXPECT_EQ(bare->getPosition(), Vec2(7, 8));
}

TEST_F(BaManagerTest, ValuesOfTheWrongShapeChangeNothing)
{
    BaProbeManager probe = baProbe(manager);
    Node* node = child();
    // Starting values away from the defaults, so that a property that was reset or partly written
    // would show at the end.
    node->setPosition(Vec2(5, 6));
    node->setScale(2);
    node->setRotation(7);
    node->setOpacity(8);
    node->setColor(Color3B(9, 9, 9));
    // The rows cover a scalar in place of a pair, a pair that is too short, elements of the wrong
    // type, a null value, a pair or map in place of a number, and a colour map that lacks keys.
    const struct {
        const char* name;
        Value value;
    } cases[] = {
        {"position", Value(1.0f)},
        {"position", Value(ValueVector{Value(1.0f)})},
        {"position", Value(ValueVector{Value("a"), Value("b")})},
        {"scale", Value("big")},
        {"skew", Value()},
        {"rotation", baXY(1, 2)},
        {"rotationX", Value("x")},
        {"opacity", Value(ValueMap{})},
        {"color", baXY(1, 2)},
        {"color", Value(ValueMap{{"r", Value(1)}})},
        {"visible", Value(ValueVector{})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so a message from an earlier row cannot satisfy the check.
        LogCapture log;
        probe->setAnimatedProperty(c.name, node, c.value, nullptr, 0);
        // The action path must refuse the same values as the direct path, otherwise a bad later
        // keyframe would still move the node.
        EXPECT_EQ(probe->getAction(nullptr, baKey(1, c.value), c.name, node), nullptr);
        EXPECT_TRUE(log.contains("wrong shape"));
    }
    EXPECT_EQ(node->getPosition(), Vec2(5, 6));
    EXPECT_EQ(node->getScaleX(), 2.0f);
    EXPECT_EQ(node->getSkewX(), 0.0f);
    EXPECT_EQ(node->getRotation(), 7.0f);
    // Setting the rotation also sets both rotation skews, so an untouched rotationX still reads 7.
    EXPECT_EQ(node->getRotationSkewX(), 7.0f);
    EXPECT_EQ(node->getOpacity(), 8);
    EXPECT_EQ(node->getColor(), Color3B(9, 9, 9));
    EXPECT_TRUE(node->isVisible());

    // A base value of the wrong shape reads as type 0.
    manager->setBaseValue(Value("top-left"), node, "position");
    probe->setAnimatedProperty("position", node, baXY(1, 2), nullptr, 0);
    EXPECT_EQ(node->getPosition(), Vec2(1, 2));

    // "displayFrame" on a node that is not a sprite does nothing.
    probe->setAnimatedProperty("displayFrame", node, Value(), node, 0);
}

TEST_F(BaManagerTest, DamagedTimesNeitherRunBackwardsNorNeverEnd)
{
    Node* node = child();
    manager->setBaseValue(baXYT(0, 0, 0), node, "position");
    // The times go from 1 back to 0.5 and then to NaN. Such gaps count as no delay, so the last
    // two keys follow directly after the one at 1 s.
    animate(node, 0, {baProp("position", {baKey(0, baXY(0, 0)), baKey(1, baXY(100, 0)), baKey(0.5f, baXY(50, 50)),
        baKey(std::nanf(""), baXY(7, 7))})});
    manager->getSequences().pushBack(baSeq(0, "broken", std::nanf("")));
    manager->runAnimationsForSequenceNamed("broken");
    step(3);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "broken"); // a length that is not a number is 0
    // 83 updates show about 1.37 s, past the last usable time of 1 s. The actions outlast the
    // sequence, which ended at once, and the node rests on the last key in list order.
    step(80);
    EXPECT_EQ(node->getPosition(), Vec2(7, 7));
}

TEST_F(BaManagerTest, UnknownPropertiesLogAndMakeNoAction)
{
    BaProbeManager probe = baProbe(manager);
    Node* node = child();
    LogCapture log;
    probe->setAnimatedProperty("wobble", node, Value(1), nullptr, 0);
    EXPECT_TRUE(log.contains("unsupported property name is wobble"));
    // Null rather than an empty action, so the caller can leave the property out of the run.
    EXPECT_EQ(probe->getAction(nullptr, baKey(1, Value(1)), "wobble", node), nullptr);
    EXPECT_TRUE(log.contains("CCBReader: Failed to create animation for property: wobble"));

    // In a run: logged, nothing runs, the other properties still play.
    animate(node, 0, {baProp("wobble", {baKey(0, Value(1)), baKey(1, Value(2))}),
        baProp("rotation", {baKey(0, Value(0.0f)), baKey(1, Value(60.0f))})});
    manager->getSequences().pushBack(baSeq(0, "intro", 1.0f));
    manager->runAnimationsForSequenceNamed("intro");
    step(1 + 30);
    EXPECT_NEAR(node->getRotation(), 30.0f, 1e-3);
}

TEST_F(BaManagerTest, VisibleStepsShowAndHideAfterTheirDelay)
{
    Node* node = child();
    // Each key switches after the gap since the key before it: shown at once, hidden at 0.5 s,
    // shown again at 1.0 s.
    animate(node, 0, {baProp("visible", {baKey(0, Value(true)), baKey(0.5f, Value(false)), baKey(1, Value(true))})});
    manager->getSequences().pushBack(baSeq(0, "blink", 1.0f));
    manager->runAnimationsForSequenceNamed("blink");
    EXPECT_TRUE(node->isVisible());
    // 30 updates show 29/60, about 0.483 s, still before the switch; two more reach 0.517 s, just
    // after it.
    step(1 + 29);
    EXPECT_TRUE(node->isVisible());
    step(2);
    EXPECT_FALSE(node->isVisible());
    step(30);
    EXPECT_TRUE(node->isVisible());
}

TEST_F(BaManagerTest, NodeTablesMoveFromAPlaceholderToItsReplacement)
{
    bool placeholderAlive = false;
    Node* placeholder = BaWatchedNode::create(&placeholderAlive);
    root->addChild(placeholder);
    Node* nested = child();
    Ref* frameA = Node::create(); // any Ref stands in for an object base value
    Ref* frameB = Node::create();

    // Both nodes have a rotation and a "displayFrame", while "visible" belongs to the nested node
    // alone. This separates values that are replaced by the move from values that are kept.
    manager->setBaseValue(Value(30.0f), placeholder, "rotation");
    manager->setBaseValue(Value(5.0f), nested, "rotation");
    manager->setBaseValue(Value(true), nested, "visible");
    manager->setObject(frameA, placeholder, "displayFrame");
    manager->setObject(frameB, nested, "displayFrame");
    animate(placeholder, 0, {baProp("rotation", {baKey(0, Value(1.0f))})});
    // Counted after the tables took their references, so the differences below come from the move
    // alone.
    const unsigned refsA = frameA->getReferenceCount();
    const unsigned refsB = frameB->getReferenceCount();

    manager->moveAnimationsFromNode(placeholder, nested);
    EXPECT_EQ(manager->getBaseValue(nested, "rotation").asFloat(), 30.0f);
    EXPECT_TRUE(manager->getBaseValue(nested, "visible").asBool()); // kept
    EXPECT_TRUE(manager->getBaseValue(placeholder, "rotation").isNull());
    EXPECT_EQ(manager->getObject(nested, "displayFrame"), frameA);
    EXPECT_EQ(manager->getObject(placeholder, "displayFrame"), nullptr);
    // The reference on frameA moves along with its entry, while frameB is pushed out of its place
    // and loses the one the manager held.
    EXPECT_EQ(frameA->getReferenceCount(), refsA);
    EXPECT_EQ(frameB->getReferenceCount(), refsB - 1);

    manager->getSequences().pushBack(baSeq(0, "intro", 1.0f));
    manager->runAnimationsForSequenceNamed("intro");
    // The keyframe value 1 and not the base value 30: the sequences moved too and now act on the
    // nested node.
    EXPECT_EQ(nested->getRotation(), 1.0f);

    // The manager lets go of the placeholder.
    placeholder->removeFromParent();
    drain();
    EXPECT_FALSE(placeholderAlive);
}

TEST_F(BaManagerTest, ObjectBaseValuesAreRetainedAndReplaced)
{
    Node* node = child();
    Ref* a = Node::create();
    Ref* b = Node::create();
    const unsigned refsA = a->getReferenceCount();
    manager->setObject(a, node, "displayFrame");
    EXPECT_EQ(a->getReferenceCount(), refsA + 1);
    manager->setObject(a, node, "displayFrame"); // the same again stays alive
    // Setting the same object again must not drop its last reference in passing or leave a second
    // one behind; the count stays one above the start.
    EXPECT_EQ(a->getReferenceCount(), refsA + 1);
    manager->setObject(b, node, "displayFrame");
    // Replacing the value gives back the reference on the old object.
    EXPECT_EQ(a->getReferenceCount(), refsA);
    EXPECT_EQ(manager->getObject(node, "displayFrame"), b);
}

TEST_F(BaManagerTest, AnimatedNodesStayAliveUntilTheManagerGoes)
{
    bool childAlive = false;
    bool rootAlive = false;
    Node* animated = BaWatchedNode::create(&childAlive);
    root->addChild(animated);
    manager->setBaseValue(Value(0.0f), animated, "rotation");
    animate(animated, 0, {baProp("rotation", {baKey(0, Value(0.0f)), baKey(1, Value(90.0f))})});
    manager->getSequences().pushBack(baSeq(0, "intro", 1.0f));

    // A script removes the node: the manager still holds it, and running
    // the sequence reaches a live node.
    animated->removeFromParent();
    drain();
    // Asserted, not merely expected, because the lines below use the node through a plain pointer.
    ASSERT_TRUE(childAlive);
    // Any value other than the first keyframe's 0 serves here; the run must overwrite it.
    animated->setRotation(33.0f);
    manager->runAnimationsForSequenceNamed("intro");
    EXPECT_EQ(animated->getRotation(), 0.0f);
    EXPECT_EQ(animated->getNumberOfRunningActions(), 1); // paused while out of the scene
    animated->stopAllActions(); // as the script's clean-up would
    tables.clear();

    // The root is not held by its manager: dropping the root ends both.
    auto* watchedRoot = BaWatchedNode::create(&rootAlive);
    // Holds the manager while it changes roots, since the old root's user object is its owner.
    manager->retain();
    root->setUserObject(nullptr);
    manager->setRootNode(watchedRoot);
    watchedRoot->setUserObject(manager);
    manager->release();
    root->removeFromParent();
    root = nullptr;
    stage->addChild(watchedRoot);
    watchedRoot->removeFromParent();
    watchedRoot->cleanup();
    drain();
    EXPECT_FALSE(rootAlive);
    // The animated node had no parent left, so its end shows that the manager went with its root
    // and released it.
    EXPECT_FALSE(childAlive);
}

TEST_F(BaManagerTest, ACompletionLeftOnTheRootOutlivesItsManagerHarmlessly)
{
    // The sequence chains to itself, so a completion that still reached the manager would start it
    // again and leave an action running at the end.
    manager->getSequences().pushBack(baSeq(0, "intro", 0.5f, 0));
    manager->runAnimationsForSequenceNamed("intro");
    step(2);
    // The root keeps its actions but gives up the manager, which is freed.
    // (Its destructor stops the root's actions; a script could start the
    // same kind of action again, so the completion must find nothing.)
    manager->setRootNode(nullptr);
    root->setUserObject(nullptr);
    drain();
    step(60); // under the address sanitizer a freed manager would be reported here
    // The 60 steps cover twice the sequence's length, so a surviving completion would have come
    // due by now.
    EXPECT_EQ(root->getNumberOfRunningActions(), 0);
}

} // namespace
