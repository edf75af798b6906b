// Contacts and their listeners: the order of the four phases for a box
// landing on an edge, the filter of masks, groups and joints, vetoes and the
// rule that the last listener's verdict counts, the listener variants'
// hit tests and clones, and the contact data handed to callbacks.
#include "PhysicsTestSupport.h"

#include "base/EventDispatcher.h"

#include <string>
#include <vector>

using namespace cc;

namespace {

class PhysicsContactTest : public corvid::test::PhysicsSceneTest {
protected:
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        // The edge spans the width at y = 100. The box is 20 high and centred at y = 140, so it
        // starts with its bottom 30 above the edge and the pair is not touching yet.
        ground = addBody(PhysicsBody::createEdgeSegment(Vec2(0, 100), Vec2(960, 100)), Vec2::ZERO);
        box = newBox();
    }
    // A box that does not bounce: it lands and stays.
    PhysicsBody* newBox() { return addBody(PhysicsBody::createBox(Size(20, 20), PhysicsMaterial(0.1f, 0, 0.5f)), Vec2(480, 140)); }
    void TearDown() override
    {
        // The dispatcher belongs to the Director and outlives the test, while the callbacks
        // capture the fixture. They must be taken out before the fixture goes away.
        for (EventListener* l : listeners)
            Director::getInstance()->getEventDispatcher()->removeEventListener(l);
        PhysicsSceneTest::TearDown();
    }

    // A listener at a fixed priority that records each phase into `log`.
    EventListenerPhysicsContact* listen(EventListenerPhysicsContact* l, int priority, bool verdict = true)
    {
        // The verdict is captured by value, so each listener gives one fixed answer for its whole
        // life. Returning false refuses the collision for this touch.
        l->onContactBegin = [this, verdict](PhysicsContact& c) {
            EXPECT_EQ(PhysicsContact::EventCode::BEGIN, c.getEventCode());
            log.push_back("begin");
            return verdict;
        };
        l->onContactPreSolve = [this](PhysicsContact&, PhysicsContactPreSolve&) {
            log.push_back("pre");
            return true;
        };
        l->onContactPostSolve = [this](PhysicsContact&, const PhysicsContactPostSolve&) { log.push_back("post"); };
        l->onContactSeparate = [this](PhysicsContact&) { log.push_back("separate"); };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(l, priority);
        listeners.push_back(l);
        return l;
    }

    void reportEachOther(PhysicsBody* a, PhysicsBody* b)
    {
        // Takes the categories as they are at the time of the call. Changing a category
        // afterwards, or replacing a body, means calling this again.
        a->setContactTestBitmask(b->getCategoryBitmask());
        b->setContactTestBitmask(a->getCategoryBitmask());
    }

    // True when the box came to rest on the edge (rather than fell through).
    bool landed(int frames = 90)
    {
        for (int i = 0; i < frames; ++i)
            frame();
        // A resting box has its centre about 10 above the edge, and one that fell through is below
        // 100. A box still in the air would also pass, so the frame count has to be long enough
        // for the fall.
        return box->getPosition().y > 100;
    }

    PhysicsBody* ground = nullptr;
    PhysicsBody* box = nullptr;
    std::vector<std::string> log;
    // Holds the listeners that are registered at the moment. A test that swaps its listeners must
    // replace the contents too, or TearDown leaves the new ones behind.
    std::vector<EventListener*> listeners;
};

TEST_F(PhysicsContactTest, PhasesArriveInOrderForABoxLandingOnAnEdge)
{
    reportEachOther(ground, box);
    PhysicsShape* groundShape = ground->getFirstShape();
    PhysicsShape* boxShape = box->getFirstShape();
    listen(EventListenerPhysicsContact::create(), 1);
    ASSERT_TRUE(landed());
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ("begin", log[0]);
    EXPECT_EQ("pre", log[1]);
    EXPECT_EQ("post", log[2]);
    // Resting: every later step solves the pair again, pre before post.
    for (size_t i = 1; i < log.size(); i += 2) {
        // Index 0 is the begin, so the pairs sit at (1, 2), (3, 4) and so on. Reading i + 1 relies
        // on the log having an odd length, 1 + 2n, for n solved steps.
        ASSERT_EQ("pre", log[i]) << i;
        ASSERT_EQ("post", log[i + 1]) << i;
    }
    // 61 entries are one begin and 30 solved steps, so the box must have been in contact for at
    // least a third of the 90 frames.
    EXPECT_GT(log.size(), 60u);
    // Taking the box out of the world parts the pair: one separate, last.
    world->removeBody(box);
    // No frame runs between the removal and this check, so the separation is reported from inside
    // removeBody.
    ASSERT_EQ("separate", log.back());
    const size_t count = log.size();
    frame();
    EXPECT_EQ(count, log.size());
    EXPECT_NE(groundShape, boxShape);
}

TEST_F(PhysicsContactTest, MasksGroupsAndJointsDecideWhatCollidesAndWhatIsReported)
{
    // Masks of -1 have all bits set. In "collision mask excludes" the box's mask ~1 and the
    // ground's category 1 share no bit, and one refusing side is enough. In "excluded but
    // reported" ~2 shuts out category 2, yet both contact tests match (2 & 2, 1 & 1), so a begin
    // still arrives. Equal groups decide before the masks: 4 and 4 collide with masks of 0, while
    // 4 and 5 fall back to those masks and miss.
    struct Case {
        const char* name;
        int groundCategory, boxCategory;
        int groundTest, boxTest;
        int groundCollision, boxCollision;
        int groundGroup, boxGroup;
        bool collides, reported;
    };
    const Case cases[] = {
        {"default masks collide unreported", -1, -1, 0, 0, -1, -1, 0, 0, true, false},
        {"mutual contact test reports", 1, 2, 2, 1, -1, -1, 0, 0, true, true},
        {"a one-sided contact test reports nothing", 1, 2, 2, 0, -1, -1, 0, 0, true, false},
        {"collision mask excludes", 1, 2, 0, 0, -1, ~1, 0, 0, false, false},
        {"excluded but reported", 1, 2, 2, 1, ~2, -1, 0, 0, false, true},
        {"same positive group overrides the masks", 1, 2, 0, 0, 0, 0, 4, 4, true, false},
        {"different groups leave it to the masks", 1, 2, 0, 0, 0, 0, 4, 5, false, false},
        {"same negative group never meets", 1, 2, 2, 1, -1, -1, -3, -3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taking the previous row's bodies out can itself log a "separate", which would then stand
        // at the front and hide this row's begin.
        log.clear();
        box->setPosition(Vec2(480, 140));
        box->setVelocity(Vec2::ZERO);
        // The filter values are set while the bodies are apart, so they are all in place when the
        // pair first touches.
        ground->setCategoryBitmask(c.groundCategory);
        box->setCategoryBitmask(c.boxCategory);
        ground->setContactTestBitmask(c.groundTest);
        box->setContactTestBitmask(c.boxTest);
        ground->setCollisionBitmask(c.groundCollision);
        box->setCollisionBitmask(c.boxCollision);
        ground->setGroup(c.groundGroup);
        box->setGroup(c.boxGroup);
        // One listener serves the whole table. Adding another for each row would log every phase
        // several times.
        if (listeners.empty())
            listen(EventListenerPhysicsContact::create(), 1);
        EXPECT_EQ(c.collides, landed(60));
        EXPECT_EQ(c.reported, !log.empty() && log.front() == "begin");
        // A fresh pair for the next case.
        world->removeBody(box);
        // The member has to point at the new box, because landed() and the setters above work
        // through it.
        box = newBox();
        // Negative groups stay in Chipmunk: a fresh edge for the next case.
        world->removeBody(ground);
        ground = addBody(PhysicsBody::createEdgeSegment(Vec2(0, 100), Vec2(960, 100)), Vec2::ZERO);
    }
}

TEST_F(PhysicsContactTest, JointedBodiesWithCollisionDisabledPassThroughUnreported)
{
    reportEachOther(ground, box);
    listen(EventListenerPhysicsContact::create(), 1);
    // A rotary limit restrains only the relative angle, and -100 to 100 is wide, so the joint does
    // not hold the box up. Whether it lands depends on the collision setting alone.
    PhysicsJoint* joint = PhysicsJointRotaryLimit::construct(ground, box, -100, 100);
    ASSERT_NE(nullptr, joint);
    // Set before the joint enters the world, so that the pair is already exempt at its first
    // touch.
    joint->setCollisionEnable(false);
    world->addJoint(joint);
    EXPECT_FALSE(landed());
    EXPECT_TRUE(log.empty());

    world->removeBody(box);
    // The new box has no part in the first joint, so that joint's setting cannot affect the second
    // half.
    box = newBox();
    reportEachOther(ground, box);
    PhysicsJoint* colliding = PhysicsJointRotaryLimit::construct(ground, box, -100, 100);
    // The collision setting is left as constructed: jointed bodies collide, and report, unless
    // told otherwise.
    world->addJoint(colliding);
    EXPECT_TRUE(landed());
    EXPECT_FALSE(log.empty());
}

TEST_F(PhysicsContactTest, ABeginVetoStopsTheCollisionAndThePairStillSeparates)
{
    reportEachOther(ground, box);
    listen(EventListenerPhysicsContact::create(), 1, false);
    EXPECT_FALSE(landed());
    // It fell through and parted: begin once, no solving, separate once.
    EXPECT_EQ((std::vector<std::string>{"begin", "separate"}), log);
}

TEST_F(PhysicsContactTest, ThePreSolveVerdictHoldsForOneStepAndIgnoreUntilParting)
{
    reportEachOther(ground, box);
    int preSolves = 0;
    // Built by hand because listen() accepts in each pre-solve, while this test needs an answer
    // that changes between steps.
    auto* l = EventListenerPhysicsContact::create();
    l->onContactPreSolve = [&](PhysicsContact&, PhysicsContactPreSolve& solve) {
        ++preSolves;
        EXPECT_FLOAT_EQ(0.0f, solve.getRestitution()); // 0 × 0.5
        EXPECT_FLOAT_EQ(0.25f, solve.getFriction()); // 0.5 × 0.5
        // Refuse once: the box sinks a little, then is held.
        return preSolves > 1;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(l, 1);
    listeners.push_back(l);
    EXPECT_TRUE(landed());
    // The first call refuses. At least two more calls have to follow, which shows that the refusal
    // did not outlast its step.
    EXPECT_GT(preSolves, 2);

    // Replaces the callback on the listener that is already registered, while the box rests on the
    // edge. It returns true, so only ignore() can be what lets the box fall.
    l->onContactPreSolve = [&](PhysicsContact&, PhysicsContactPreSolve& solve) {
        solve.ignore();
        return true;
    };
    for (int i = 0; i < 60; ++i)
        frame();
    // One ignored step would let the box sink only a little. Being below the edge after 60 frames
    // means that the pair stayed ignored.
    EXPECT_LT(box->getPosition().y, 100);
}

TEST_F(PhysicsContactTest, TheLastListenersVerdictWins)
{
    reportEachOther(ground, box);
    // The first refuses; the second does not match the pair and so answers
    // true: the pair collides.
    auto* vetoing = EventListenerPhysicsContact::create();
    vetoing->onContactBegin = [](PhysicsContact&) { return false; };
    // Neither shape is in group 77, so this listener's refusing callback is not run for the pair.
    auto* other = EventListenerPhysicsContactWithGroup::create(77);
    other->onContactBegin = [](PhysicsContact&) { return false; };
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(vetoing, 1);
    dispatcher->addEventListenerWithFixedPriority(other, 2);
    // Priority 1 runs before priority 2, so the non-matching listener answers last and its true
    // replaces the veto.
    listeners = {vetoing, other};
    EXPECT_TRUE(landed());

    // In the opposite order the veto comes last and counts.
    dispatcher->removeEventListener(vetoing);
    dispatcher->removeEventListener(other);
    world->removeBody(box);
    box = newBox();
    reportEachOther(ground, box);
    // The clones carry the same callbacks over, so only the order of the two verdicts differs from
    // the first half.
    vetoing = vetoing->clone();
    other = other->clone();
    dispatcher->addEventListenerWithFixedPriority(other, 1);
    dispatcher->addEventListenerWithFixedPriority(vetoing, 2);
    // The originals are already removed; TearDown now has to find the clones.
    listeners = {vetoing, other};
    EXPECT_FALSE(landed());
}

TEST_F(PhysicsContactTest, VariantsMatchTheirPairsAndClonesKeepThem)
{
    PhysicsShape* g = ground->getFirstShape();
    PhysicsShape* b = box->getFirstShape();
    // Never added to the world. The hit tests only compare shapes and bodies, so no simulation is
    // needed for them.
    PhysicsBody* third = PhysicsBody::createCircle(3);
    PhysicsShape* t = third->getFirstShape();

    auto* bodies = EventListenerPhysicsContactWithBodies::create(ground, box);
    EXPECT_TRUE(bodies->hitTest(g, b));
    EXPECT_TRUE(bodies->hitTest(b, g));
    EXPECT_FALSE(bodies->hitTest(g, t));
    auto* shapes = EventListenerPhysicsContactWithShapes::create(g, b);
    EXPECT_TRUE(shapes->hitTest(b, g));
    EXPECT_FALSE(shapes->hitTest(b, t));
    // One member is enough for a group match: g stays out of group 5, yet the pair g and t hits
    // because of t.
    t->setGroup(5);
    auto* group = EventListenerPhysicsContactWithGroup::create(5);
    EXPECT_TRUE(group->hitTest(g, t));
    EXPECT_FALSE(group->hitTest(g, b));

    // Without callbacks a listener is not available and not registered.
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    EXPECT_FALSE(shapes->checkAvailable());
    dispatcher->addEventListenerWithFixedPriority(shapes, 1);
    EXPECT_FALSE(shapes->isRegistered());

    int calls = 0;
    // The counter is captured by reference, so the copy made below adds to the same variable.
    shapes->onContactBegin = [&](PhysicsContact& contact) {
        ++calls;
        // The callback sees the points of this touch; nothing before them.
        const PhysicsContactData* data = contact.getContactData();
        EXPECT_NE(nullptr, data);
        // ASSERT macros return void and cannot be used in a callback that returns bool, so the
        // null case is guarded by hand.
        if (data) {
            EXPECT_GE(data->count, 1);
            EXPECT_NEAR(100.0f, data->points[0].y, 1.5f);
            // The normal may point up or down depending on which shape comes first in the pair, so
            // only its size is compared.
            EXPECT_NEAR(1.0f, std::fabs(data->normal.y), 1e-3);
        }
        EXPECT_EQ(nullptr, contact.getPreContactData());
        return true;
    };
    // Cloned after the callback was set. Only the copy is registered, so the single call counted
    // at the end proves that a clone takes its callback along.
    EventListenerPhysicsContactWithShapes* copy = shapes->clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(copy->hitTest(g, b));
    EXPECT_FALSE(copy->hitTest(g, t));
    dispatcher->addEventListenerWithFixedPriority(copy, 1);
    listeners.push_back(copy);
    reportEachOther(ground, box);
    EXPECT_TRUE(landed());
    EXPECT_EQ(1, calls);
}

TEST_F(PhysicsContactTest, EachHandlingListenerMakesFreshDataAndTheLastRecordStaysUntilSeparation)
{
    reportEachOther(ground, box);
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    const PhysicsContactData* first = nullptr;
    auto* one = EventListenerPhysicsContact::create();
    // Runs first because of its lower priority number, and so finds no earlier data for this
    // touch.
    one->onContactBegin = [&](PhysicsContact& c) {
        EXPECT_EQ(nullptr, c.getPreContactData());
        first = c.getContactData();
        return true;
    };
    auto* two = EventListenerPhysicsContact::create();
    const PhysicsContactData* second = nullptr;
    two->onContactBegin = [&](PhysicsContact& c) {
        // What the previous listener saw as current is now the earlier record, so two touches of
        // data exist side by side within one begin.
        EXPECT_EQ(first, c.getPreContactData());
        second = c.getContactData();
        EXPECT_NE(first, second);
        return true;
    };
    two->onContactSeparate = [&](PhysicsContact& c) {
        ASSERT_NE(nullptr, c.getContactData());
        // Neither listener handles the solve phases, so the record made for the last begin is
        // still the current one when the pair parts.
        EXPECT_EQ(second, c.getContactData());
        EXPECT_EQ(PhysicsContact::EventCode::SEPARATE, c.getEventCode());
        log.push_back("separate");
    };
    dispatcher->addEventListenerWithFixedPriority(one, 1);
    dispatcher->addEventListenerWithFixedPriority(two, 2);
    listeners = {one, two};
    EXPECT_TRUE(landed());
    EXPECT_NE(nullptr, second);
    // The separate callback has to run during this call, as the log is compared with no frame in
    // between.
    world->removeBody(box);
    EXPECT_EQ((std::vector<std::string>{"separate"}), log);
}

} // namespace
