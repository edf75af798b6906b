// Reference counting, autorelease pools and the retaining containers.
#include "base/AutoreleasePool.h"
#include "base/Map.h"
#include "base/Ref.h"
#include "base/Vector.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <unistd.h>

#include <string>
#include <vector>

using namespace cc;

namespace {

// Records its destruction in a shared journal.
class Probe : public Ref {
public:
    // The journal may be null, in which case the destruction goes unrecorded. It is not owned and
    // must outlive the probe, whose destructor writes to it.
    Probe(std::vector<std::string>* journal, std::string name)
        : _journal(journal)
        , _name(std::move(name))
    {
    }
    ~Probe() override
    {
        if (_journal)
            _journal->push_back(_name);
    }

    // The returned probe has count 1, and that reference belongs to the current pool. A test that
    // needs the probe after the pool is cleared must retain it or put it in a container.
    static Probe* create(std::vector<std::string>* journal, const std::string& name)
    {
        auto* p = new Probe(journal, name);
        p->autorelease();
        return p;
    }

private:
    std::vector<std::string>* _journal;
    std::string _name;
};

// Autoreleases another object from its destructor, as nodes do when they
// hand children to their parent's pool.
class Spawner : public Ref {
public:
    explicit Spawner(std::vector<std::string>* journal)
        : _journal(journal)
    {
    }
    // The new probe lands in whatever pool is current while this object dies, which may be the
    // very pool that is being emptied.
    ~Spawner() override { Probe::create(_journal, "spawned"); }

private:
    std::vector<std::string>* _journal;
};

class PoolTest : public ::testing::Test {
protected:
    // Starting without a manager gives each test a fresh first pool. Destroying it again in
    // TearDown releases leftover probes while the journal member they write to still exists.
    void SetUp() override { PoolManager::destroyInstance(); }
    void TearDown() override { PoolManager::destroyInstance(); }
    std::vector<std::string> journal;
};

} // namespace

// Object ids count from the start of the process, so the check runs in a
// fresh process of this executable.
TEST(RefIds, FirstObjectOfTheProcessHasIdOneAndIdsIncrease)
{
    // This branch runs in the child process started below. It leaves through exit, so the status
    // carries the result: 0 if the ids are right, 3 if not.
    if (getenv("CORVID_REF_ID_CHILD")) {
        auto* a = new Probe(nullptr, "a");
        auto* b = new Probe(nullptr, "b");
        bool ok = a->_ID == 1 && b->_ID == 2 && a->_luaID == 0 && a->_scriptObject == nullptr;
        a->release();
        b->release();
        std::exit(ok ? 0 : 3);
    }
    // The variable sends the child into the branch above, and the filter keeps other tests from
    // creating objects first. The path spells out this process's id, since /proc/self would name
    // whichever process opens it, not this one.
    int status = corvid::test::run(
        "CORVID_REF_ID_CHILD=1 /proc/" + std::to_string(getpid()) +
        "/exe --gtest_filter=RefIds.FirstObjectOfTheProcessHasIdOneAndIdsIncrease >/dev/null");
    EXPECT_EQ(0, status);
}

TEST_F(PoolTest, FirstPoolIsNamedAndCurrent)
{
    PoolManager* manager = PoolManager::getInstance();
    ASSERT_EQ(1u, manager->getPoolCount());
    EXPECT_EQ("cc autorelease pool", manager->getCurrentPool()->getName());
}

TEST_F(PoolTest, ClearReleasesInInsertionOrderAndKeepsRetainedObjects)
{
    auto* a = Probe::create(&journal, "a");
    auto* b = Probe::create(&journal, "b");
    auto* kept = Probe::create(&journal, "kept");
    auto* c = Probe::create(&journal, "c");
    (void)a, (void)b, (void)c;
    // The count is now 2, one for the pool and one for the test. Clearing takes the pool's share
    // and leaves 1, so "kept" is missing from the journal until the release below.
    kept->retain();
    EXPECT_EQ(1u, a->getReferenceCount());

    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), journal);
    EXPECT_EQ(1u, kept->getReferenceCount());
    EXPECT_EQ(0u, PoolManager::getInstance()->getCurrentPool()->size());
    kept->release();
    EXPECT_EQ("kept", journal.back());
}

TEST_F(PoolTest, AutoreleaseTwiceCostsTwoReleases)
{
    auto* p = new Probe(&journal, "p");
    p->retain(); // count 2
    p->autorelease();
    p->autorelease();
    // The pool holds p twice and releases it twice, 2 to 1 to 0. A single "p" in the journal shows
    // that it was destroyed once.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ((std::vector<std::string>{"p"}), journal);
}

TEST_F(PoolTest, ObjectsAutoreleasedDuringClearSurviveUntilTheNextClear)
{
    (new Spawner(&journal))->autorelease();
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    // Destroying the Spawner adds a probe to the pool in the middle of this clear. The probe must
    // stay for the next round, hence an empty journal and a size of 1.
    pool->clear();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(1u, pool->size());
    pool->clear();
    EXPECT_EQ((std::vector<std::string>{"spawned"}), journal);
}

TEST_F(PoolTest, NestedPoolTakesObjectsUntilDestroyed)
{
    auto* outer = Probe::create(&journal, "outer");
    (void)outer;
    {
        // Constructing a pool makes it current and destroying it releases its objects and brings
        // back the one before, so "outer" is untouched when this block ends.
        AutoreleasePool inner("inner");
        EXPECT_EQ(&inner, PoolManager::getInstance()->getCurrentPool());
        Probe::create(&journal, "inner-object");
    }
    EXPECT_EQ((std::vector<std::string>{"inner-object"}), journal);
    EXPECT_EQ("cc autorelease pool", PoolManager::getInstance()->getCurrentPool()->getName());
}

TEST_F(PoolTest, DestroyInstanceReleasesPendingObjectsAndStartsAfresh)
{
    Probe::create(&journal, "pending");
    (new Spawner(&journal))->autorelease();
    // Unlike a single clear, this also has to release what destructors autorelease on the way:
    // "spawned" appears although it was created during the teardown.
    PoolManager::destroyInstance();
    EXPECT_EQ((std::vector<std::string>{"pending", "spawned"}), journal);
    EXPECT_EQ(1u, PoolManager::getInstance()->getPoolCount());
}

namespace {
// Shared by all Initable objects, so the test sets it back to 0 before counting.
int s_initDestroyed = 0;
class Initable : public Ref {
public:
    ~Initable() override { ++s_initDestroyed; }
    bool init(bool ok) { return ok; }
};
} // namespace

TEST_F(PoolTest, CreateWithAutoreleasesOnSuccessAndDeletesOnFailure)
{
    s_initDestroyed = 0;
    Initable* made = createWith<Initable>([](Initable* o) { return o->init(true); });
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(made));
    // A failed init gives null and deletes the object at once, which brings the counter to 1. The
    // successful one stays in the pool until the clear below makes it 2.
    EXPECT_EQ(nullptr, createWith<Initable>([](Initable* o) { return o->init(false); }));
    EXPECT_EQ(1, s_initDestroyed);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(2, s_initDestroyed);
}

TEST_F(PoolTest, VectorRetainsAndReleases)
{
    auto* a = Probe::create(&journal, "a");
    auto* b = Probe::create(&journal, "b");
    {
        Vector<Probe*> v;
        v.pushBack(a);
        v.pushBack(b);
        v.pushBack(a);
        // One reference from the pool and one for each of the two entries. popBack and erase(0)
        // then take one each, down to the pool's 1.
        EXPECT_EQ(3u, a->getReferenceCount());
        v.popBack();
        EXPECT_EQ(2u, a->getReferenceCount());
        v.erase(0);
        EXPECT_EQ(1u, a->getReferenceCount());
        EXPECT_EQ(b, v.at(0));

        // Copying retains the elements again: pool, v and copy make 3 for b. The move below hands
        // copy's reference over, so the count stays at 3.
        Vector<Probe*> copy = v;
        EXPECT_EQ(3u, b->getReferenceCount());
        Vector<Probe*> moved = std::move(copy);
        EXPECT_EQ(3u, b->getReferenceCount());
    }
    EXPECT_EQ(1u, b->getReferenceCount());
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(2u, journal.size());
}

TEST_F(PoolTest, VectorReplaceWithElementHeldElsewhereAndWithItself)
{
    auto* a = Probe::create(&journal, "a");
    auto* b = Probe::create(&journal, "b");
    a->retain(); // held elsewhere too
    Vector<Probe*> v;
    v.pushBack(a);
    v.replace(0, b);
    // a had 3 references (pool, test, vector) and lost the vector's; b has the pool's and the
    // vector's.
    EXPECT_EQ(2u, a->getReferenceCount());
    EXPECT_EQ(2u, b->getReferenceCount());

    PoolManager::getInstance()->getCurrentPool()->clear();
    // b is now owned by the vector alone; replacing it by itself must keep it.
    ASSERT_EQ(1u, b->getReferenceCount());
    // The vector must retain the new element before it releases the old one. In the other order b
    // would go from 1 to 0 and be destroyed before it is stored again.
    v.replace(0, b);
    EXPECT_EQ(1u, b->getReferenceCount());
    EXPECT_TRUE(journal.empty());
    a->release();
}

TEST_F(PoolTest, VectorEraseObjectFirstOrAll)
{
    auto* a = Probe::create(&journal, "a");
    auto* b = Probe::create(&journal, "b");
    Vector<Probe*> v{a, b, a, a};
    // Without the flag just the first match goes, so {a, b, a, a} becomes {b, a, a}. With true the
    // remaining two go as well, and a is left with the pool's reference.
    v.eraseObject(a);
    EXPECT_EQ((std::vector<Probe*>{b, a, a}), v.data());
    v.eraseObject(a, true);
    EXPECT_EQ((std::vector<Probe*>{b}), v.data());
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(-1, v.getIndex(a));
    EXPECT_EQ(0, v.getIndex(b));
}

TEST_F(PoolTest, MapInsertOfTheSoleOwnedObjectUnderItsOwnKeyKeepsItAlive)
{
    auto* a = Probe::create(&journal, "a");
    Map<std::string, Probe*> m;
    m.insert("k", a);
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(1u, a->getReferenceCount()); // the map's reference only
    // The same trap as replacing a vector element by itself: releasing the old value first would
    // destroy a, as the map holds its last reference.
    m.insert("k", a);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(a, m.at("k"));
}

TEST_F(PoolTest, MapReplacesErasesAndClears)
{
    auto* a = Probe::create(&journal, "a");
    auto* b = Probe::create(&journal, "b");
    Map<int, Probe*> m;
    m.insert(1, a);
    m.insert(2, a);
    EXPECT_EQ(3u, a->getReferenceCount());
    // Overwriting key 1 releases a once, from 3 (pool and two keys) to 2, and retains b.
    m.insert(1, b);
    EXPECT_EQ(2u, a->getReferenceCount());
    EXPECT_EQ(b, m.at(1));
    // A missing key reads as null from at, while find returns end.
    EXPECT_EQ(nullptr, m.at(3));
    EXPECT_TRUE(m.find(3) == m.end());
    EXPECT_EQ(std::vector<int>{2}, m.keys(a));
    EXPECT_TRUE(m.erase(2));
    EXPECT_FALSE(m.erase(2));
    EXPECT_EQ(1u, a->getReferenceCount());
    m.clear();
    EXPECT_EQ(1u, b->getReferenceCount());
    EXPECT_TRUE(m.empty());
}

namespace {
// Holds another object and releases it from its destructor, as a parent
// holds its children.
class Holder : public Probe {
public:
    Holder(std::vector<std::string>* journal, std::string name, Ref* held)
        : Probe(journal, std::move(name))
        , _held(held)
    {
        _held->retain();
    }
    // This body runs before ~Probe writes the parent's name. If the child died right here the
    // journal would read child, parent; the opposite order expected below shows that its release
    // was queued.
    ~Holder() override { _held->release(); }

private:
    Ref* _held;
};

// Tells whether queued drawing is pending, for the span's test.
bool s_drawingPending = false;
} // namespace

TEST_F(PoolTest, ReleaseSpanDestroysOnceWhenTheOutermostSpanCloses)
{
    auto* child = new Probe(&journal, "child");
    auto* parent = new Holder(&journal, "parent", child);
    child->release(); // the parent's reference is the only one
    {
        ReleaseSpan outer;
        {
            ReleaseSpan inner;
            // The count reaches 0 inside a span, so the parent is marked as dying and waits
            // instead of being destroyed.
            parent->release();
            EXPECT_TRUE(ReleaseSpan::isDying(parent));
            EXPECT_EQ(parent->_luaID, Ref::DYING);
            // A retain and release by engine code after the death does not
            // queue it twice.
            parent->retain();
            parent->release();
        }
        EXPECT_TRUE(journal.empty()) << "an inner span's close destroys nothing";
        // One, not two: the second drop to 0 found the parent already in the list.
        EXPECT_EQ(ReleaseSpan::waitingCount(), 1u);
    }
    // The parent's destructor released the child inside the same pass.
    EXPECT_EQ(journal, (std::vector<std::string>{"parent", "child"}));
    EXPECT_EQ(ReleaseSpan::waitingCount(), 0u);
    EXPECT_FALSE(ReleaseSpan::anyWaiting());

    // Outside a span a last release destroys at once.
    (new Probe(&journal, "loose"))->release();
    EXPECT_EQ(journal.back(), "loose");
}

TEST_F(PoolTest, ReleaseSpanKeepsWhatEngineCodeTookUpAgainAndWaitsForQueuedDrawing)
{
    auto* kept = new Probe(&journal, "kept");
    {
        ReleaseSpan step;
        kept->release();
        // Back at count 1 when the span closes, so the object is taken off the list and its mark
        // is cleared, with _luaID at 0 again.
        kept->retain(); // taken up again before the step ended
    }
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(kept->_luaID, 0) << "it lives on as an ordinary object";
    EXPECT_EQ(kept->getReferenceCount(), 1u);

    // The callback is global state. It is reset to null at the end so that later tests do not ask
    // this flag.
    ReleaseSpan::setDrawingPending([] { return s_drawingPending; });
    s_drawingPending = true;
    {
        ReleaseSpan launch;
        kept->release();
    }
    EXPECT_TRUE(journal.empty()) << "commands still queued may point at it";
    // An empty span is enough to destroy what was held back: its close finds no drawing pending.
    s_drawingPending = false;
    { ReleaseSpan nextStep; }
    EXPECT_EQ(journal, (std::vector<std::string>{"kept"}));

    s_drawingPending = true;
    auto* shutdown = new Probe(&journal, "at shutdown");
    {
        ReleaseSpan step;
        shutdown->release();
    }
    // Destroys the waiting object although the drawing flag is still true, which the close of a
    // span would not do.
    ReleaseSpan::finishNow();
    EXPECT_EQ(journal.back(), "at shutdown");

    // Waiting for drawing, taken up by engine code and dropped again outside
    // any span: it still waits in the list, so it is not destroyed there and
    // then read by the list.
    auto* retaken = new Probe(&journal, "retaken");
    {
        ReleaseSpan step;
        retaken->release();
    }
    retaken->retain();
    retaken->release();
    EXPECT_NE(journal.back(), "retaken");
    EXPECT_EQ(ReleaseSpan::waitingCount(), 1u);
    s_drawingPending = false;
    { ReleaseSpan nextStep; }
    EXPECT_EQ(journal.back(), "retaken");
    // Dropped twice, inside the span and outside it, yet destroyed a single time.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "retaken"), 1);
    ReleaseSpan::setDrawingPending(nullptr);
    s_drawingPending = false;
}

TEST_F(PoolTest, SuspendedSpanDestroysWhatWaitsAndThenAtOnce)
{
    auto* early = new Probe(&journal, "early");
    auto* late = new Probe(&journal, "late");
    // Stays open to the end of the test, so early waits here until the suspension below.
    ReleaseSpan step;
    early->release();
    {
        // Its constructor destroys what already waits, and while it lives a last release destroys
        // at once, as if no span were open. Its end puts the outer span back in force.
        ReleaseSpan::Suspended ending;
        EXPECT_EQ(journal, (std::vector<std::string>{"early"}));
        EXPECT_FALSE(ReleaseSpan::isOpen());
        late->release();
        EXPECT_EQ(journal.back(), "late");
    }
    EXPECT_TRUE(ReleaseSpan::isOpen());
}
