// Physics objects that are not reference counted tell the script engine
// when they die, so that scripts holding them see them destroyed: joints of
// every kind however they go, the world, and the solve records handed to
// contact listeners.
#include "PhysicsTestSupport.h"

#include "base/ScriptSupport.h"

#include <algorithm>
#include <vector>

using namespace cc;

namespace {

// A script engine that records the objects reported destroyed.
class PhysicsNoticeEngine : public ScriptEngineProtocol {
public:
    explicit PhysicsNoticeEngine(std::vector<void*>* notices)
        : _notices(notices)
    {
    }
    void removeScriptObjectByObject(Ref*) override {}
    void removeScriptObjectByPointer(void* object) override { _notices->push_back(object); }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ScriptEvent*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }

private:
    std::vector<void*>* _notices;
};

class PhysicsScriptNoticeTest : public corvid::test::PhysicsSceneTest {
protected:
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        ScriptEngineManager::getInstance()->setScriptEngine(new PhysicsNoticeEngine(&notices));
        a = addBody(PhysicsBody::createCircle(5), Vec2(100, 300));
        b = addBody(PhysicsBody::createCircle(5), Vec2(200, 300));
    }
    void TearDown() override
    {
        for (EventListener* l : listeners)
            Director::getInstance()->getEventDispatcher()->removeEventListener(l);
        PhysicsSceneTest::TearDown();
        ScriptEngineManager::destroyInstance();
    }

    // How many times the object was reported, from the notice at `from` on.
    long noticed(const void* object, size_t from = 0) const
    {
        return std::count(notices.begin() + long(std::min(from, notices.size())), notices.end(), object);
    }

    std::vector<void*> notices;
    std::vector<EventListener*> listeners;
    PhysicsBody* a = nullptr;
    PhysicsBody* b = nullptr;
};

TEST_F(PhysicsScriptNoticeTest, JointsOfEveryKindAndTheWorldAreReportedOnceWhenTheyDie)
{
    // Removed from the world; destroyed outside any world; gone with a
    // removed body; still in the world when it dies.
    PhysicsJoint* removed = PhysicsJointPin::construct(a, b, Vec2(150, 300));
    PhysicsJoint* loose = PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO);
    PhysicsBody* c = addBody(PhysicsBody::createCircle(5), Vec2(300, 300));
    PhysicsJoint* withBody = PhysicsJointSpring::construct(b, c, Vec2::ZERO, Vec2::ZERO, 10, 1);
    PhysicsJoint* kept = PhysicsJointGear::construct(a, b, 0, 2);
    for (PhysicsJoint* joint : {removed, withBody, kept}) {
        ASSERT_NE(nullptr, joint);
        world->addJoint(joint);
    }
    ASSERT_NE(nullptr, loose);

    world->removeJoint(removed);
    EXPECT_EQ(1, noticed(removed));
    PhysicsJoint::destroy(loose);
    EXPECT_EQ(1, noticed(loose));
    world->removeBody(c);
    EXPECT_EQ(1, noticed(withBody));
    EXPECT_EQ(0, noticed(kept));
    EXPECT_EQ(0, noticed(world));

    PhysicsWorld* dying = world;
    scene->release();
    scene = nullptr;
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(1, noticed(dying));
    EXPECT_EQ(1, noticed(kept));
    EXPECT_EQ(5u, notices.size());
}

TEST_F(PhysicsScriptNoticeTest, EachSolveRecordIsReportedAfterItsListenerCall)
{
    PhysicsBody* ground = addBody(PhysicsBody::createEdgeSegment(Vec2(0, 100), Vec2(960, 100)), Vec2::ZERO);
    PhysicsBody* box = addBody(PhysicsBody::createBox(Size(20, 20), PhysicsMaterial(0.1f, 0, 0.5f)), Vec2(480, 140));
    ground->setContactTestBitmask(box->getCategoryBitmask());
    box->setContactTestBitmask(ground->getCategoryBitmask());

    // Each record's address and the notices already made when it was handed
    // to the listener.
    struct Seen {
        const void* record;
        size_t before;
    };
    std::vector<Seen> seen;
    auto* l = EventListenerPhysicsContact::create();
    l->onContactPreSolve = [&](PhysicsContact&, PhysicsContactPreSolve& solve) {
        seen.push_back({&solve, notices.size()});
        return true;
    };
    l->onContactPostSolve = [&](PhysicsContact&, const PhysicsContactPostSolve& solve) {
        seen.push_back({&solve, notices.size()});
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(l, 1);
    listeners.push_back(l);
    for (int i = 0; i < 90; ++i)
        frame();

    ASSERT_GT(seen.size(), 10u);
    for (size_t i = 0; i < seen.size(); ++i) {
        // Reported after the call, before the next record was handed out.
        size_t until = i + 1 < seen.size() ? seen[i + 1].before : notices.size();
        auto begin = notices.begin() + long(seen[i].before);
        EXPECT_EQ(1, std::count(begin, notices.begin() + long(until), seen[i].record)) << i;
    }
}

} // namespace
