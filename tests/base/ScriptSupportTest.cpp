// Script engine manager, handler entries, node events and the Ref destructor
// notice, checked against a recording engine.
#include "base/AutoreleasePool.h"
#include "base/Ref.h"
#include "base/ScriptSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cc;

namespace {

// One sendEvent call, copied out by value, so that a test can compare it after the event itself is
// gone.
struct SentEvent {
    ScriptEventType type;
    void* object;
    int action;
};

// Journal shared by a recording engine and the test, so it survives the
// engine's deletion by the manager.
struct Journal {
    std::vector<SentEvent> events;
    std::vector<int> removedHandlers;
    std::vector<Ref*> removedObjects;
    // Counts destructor runs. An engine deleted by the manager can no longer be asked, so this
    // number is how the tests see that it died.
    int destroyed = 0;
};

// Engine double whose sendEvent, removal calls and destructor write to the journal. The execute
// calls, handleAssert and parseConfig answer with a fixed 0 or false.
class ScriptRecordingEngine : public ScriptEngineProtocol {
public:
    ScriptRecordingEngine(Journal* journal, ccScriptType type, int answer = 0)
        : _journal(journal)
        , _type(type)
        , _answer(answer)
    {
    }
    // Writes through the journal pointer, so the journal has to outlive the engine.
    ~ScriptRecordingEngine() override { ++_journal->destroyed; }

    ccScriptType getScriptType() override { return _type; }
    void removeScriptObjectByObject(Ref* obj) override { _journal->removedObjects.push_back(obj); }
    void removeScriptHandler(int handler) override { _journal->removedHandlers.push_back(handler); }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ScriptEvent* evt) override
    {
        // Holds for node events, whose data is a BasicScriptData with value pointing to an int.
        // Another event type sent through this engine would be misread here.
        auto* data = static_cast<BasicScriptData*>(evt->data);
        _journal->events.push_back({evt->type, data->nativeObject, *static_cast<int*>(data->value)});
        return _answer;
    }
    bool handleAssert(const char*) override { return false; }
    void setCalledFromScript(bool called) override { calledFromScript = called; }
    bool isCalledFromScript() override { return calledFromScript; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }

    // Public so that a test can set it directly, as if a script call were in progress, and read
    // back whether the manager cleared it.
    bool calledFromScript = false;

private:
    Journal* _journal;
    ccScriptType _type;
    int _answer;
};

class Plain : public Ref {
};

class ScriptSupportTest : public ::testing::Test {
protected:
    ScriptRecordingEngine* install(ccScriptType type, int answer = 0)
    {
        // The manager takes ownership. The returned pointer dangles once another engine is
        // installed, the engine is removed or the manager is destroyed.
        auto* engine = new ScriptRecordingEngine(&journal, type, answer);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }
    void TearDown() override
    {
        // The manager goes first, so entries freed by the pool afterwards find no engine. Clearing
        // the pool here also keeps a leftover entry from dying in a later test and adding to that
        // test's journal.
        ScriptEngineManager::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // GoogleTest builds a new fixture object for each test, so the journal starts empty every
    // time.
    Journal journal;
};

// A node stands in as an opaque pointer: the events only carry it.
Node* fakeNode(int& storage) { return reinterpret_cast<Node*>(&storage); }

} // namespace

TEST_F(ScriptSupportTest, ManagerOwnsAndReplacesItsEngine)
{
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    EXPECT_EQ(manager, ScriptEngineManager::getInstance());
    EXPECT_EQ(nullptr, manager->getScriptEngine());

    ScriptRecordingEngine* first = install(kScriptTypeLua);
    EXPECT_EQ(first, manager->getScriptEngine());

    // Setting the installed engine again neither deletes nor replaces it.
    manager->setScriptEngine(first);
    EXPECT_EQ(0, journal.destroyed);
    EXPECT_EQ(first, manager->getScriptEngine());

    // A different engine deletes the old one.
    ScriptRecordingEngine* second = install(kScriptTypeLua);
    // The count of 1 belongs to the first engine, whose pointer must not be used from here on.
    EXPECT_EQ(1, journal.destroyed);
    EXPECT_EQ(second, manager->getScriptEngine());

    manager->removeScriptEngine();
    EXPECT_EQ(2, journal.destroyed);
    EXPECT_EQ(nullptr, manager->getScriptEngine());
    // Removing when no engine is installed has to be harmless: the count stays at 2.
    manager->removeScriptEngine();
    EXPECT_EQ(2, journal.destroyed);

    install(kScriptTypeLua);
    ScriptEngineManager::destroyInstance();
    EXPECT_EQ(3, journal.destroyed);
    // A fresh manager starts without an engine.
    EXPECT_EQ(nullptr, ScriptEngineManager::getInstance()->getScriptEngine());
}

TEST_F(ScriptSupportTest, HandlerEntryGivesItsHandlerBackOnce)
{
    install(kScriptTypeLua);
    ScriptHandlerEntry* withHandler = ScriptHandlerEntry::create(5);
    ScriptHandlerEntry* without = ScriptHandlerEntry::create(0);
    ASSERT_NE(nullptr, withHandler);
    ASSERT_NE(nullptr, without);
    EXPECT_EQ(5, withHandler->getHandler());
    // Compares the two ids with each other and not with fixed numbers, since entries created by
    // earlier tests may have moved the counter on.
    EXPECT_EQ(without->getEntryId(), withHandler->getEntryId() + 1);
    EXPECT_TRUE(journal.removedHandlers.empty());

    // The pool holds the last reference to both entries, so clearing it destroys them. Only 5 is
    // reported: a handler of 0 means there is nothing to give back.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(std::vector<int>{5}, journal.removedHandlers);
}

TEST_F(ScriptSupportTest, HandlerEntryOutlivingTheEngineDoesNotCrash)
{
    install(kScriptTypeLua);
    ScriptHandlerEntry* entry = ScriptHandlerEntry::create(7);
    // The count goes from 1 to 2 here, back to 1 at the release, and to 0 when the pool is
    // cleared. The entry therefore dies after both engine and manager are gone.
    entry->retain();
    ScriptEngineManager::destroyInstance();
    entry->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(journal.removedHandlers.empty());
}

TEST_F(ScriptSupportTest, NodeEventsCarryNodeAndAction)
{
    int storage = 0;
    Node* node = fakeNode(storage);
    ScriptRecordingEngine* engine = install(kScriptTypeLua, 1);

    ScriptEngineManager::sendNodeEventToLua(node, kNodeOnEnter);
    EXPECT_TRUE(ScriptEngineManager::sendNodeEvent(node, kNodeOnExit));
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventExtended(node, kNodeOnCleanup));
    ASSERT_EQ(3u, journal.events.size());
    const int expected[] = {kNodeOnEnter, kNodeOnExit, kNodeOnCleanup};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(kNodeEvent, journal.events[i].type);
        EXPECT_EQ(static_cast<void*>(node), journal.events[i].object);
        EXPECT_EQ(expected[i], journal.events[i].action);
    }

    // sendEvent answering 0 means unhandled.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    // The journal outlives the engine swap, so the event sent next is the fourth. It reaches the
    // engine, and the false result comes from the answer 0 alone.
    install(kScriptTypeJavascript, 0);
    EXPECT_FALSE(ScriptEngineManager::sendNodeEvent(node, kNodeOnEnter));
    EXPECT_EQ(4u, journal.events.size());
    (void)engine;
}

TEST_F(ScriptSupportTest, CallsFromScriptSuppressNodeEvents)
{
    int storage = 0;
    Node* node = fakeNode(storage);
    ScriptRecordingEngine* engine = install(kScriptTypeJavascript, 1);

    // sendNodeEvent swallows one event and clears the flag.
    engine->calledFromScript = true;
    // The engine would answer 1, so false can only mean that the event was held back.
    EXPECT_FALSE(ScriptEngineManager::sendNodeEvent(node, kNodeOnEnter));
    EXPECT_TRUE(journal.events.empty());
    EXPECT_FALSE(engine->calledFromScript);
    EXPECT_TRUE(ScriptEngineManager::sendNodeEvent(node, kNodeOnEnter));
    EXPECT_EQ(1u, journal.events.size());

    // The extended form leaves the flag alone.
    engine->calledFromScript = true;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventExtended(node, kNodeOnExit));
    EXPECT_TRUE(engine->calledFromScript);
    EXPECT_EQ(1u, journal.events.size());

    // The Lua form always sends.
    ScriptEngineManager::sendNodeEventToLua(node, kNodeOnExit);
    // The flag is still set from the extended call above, yet this event arrives as the second
    // one.
    EXPECT_EQ(2u, journal.events.size());
}

TEST_F(ScriptSupportTest, NodeEventsWithoutEngineAnswerFalseAndLog)
{
    // No engine is installed in this test. Each of the three calls has to log one line, which
    // gives the count of 3.
    int storage = 0;
    corvid::test::LogCapture capture;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEvent(fakeNode(storage), kNodeOnEnter));
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventExtended(fakeNode(storage), kNodeOnEnter));
    ScriptEngineManager::sendNodeEventToLua(fakeNode(storage), kNodeOnEnter);
    EXPECT_EQ(3u, capture.lines().size());
    EXPECT_TRUE(capture.contains("without a script engine"));
}

TEST_F(ScriptSupportTest, RefDestructorNotifiesTheEngine)
{
    // The cases spell out the rule: a nonzero luaID is reported whatever the engine type, and a
    // JavaScript engine is told about objects with luaID 0 as well.
    struct Case {
        ccScriptType type;
        int luaID;
        bool notified;
    };
    const Case cases[] = {
        {kScriptTypeLua, 0, false},
        {kScriptTypeLua, 12, true},
        {kScriptTypeJavascript, 0, true},
        {kScriptTypeJavascript, 12, true},
        {kScriptTypeNone, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " luaID " << c.luaID);
        // The five cases share one journal, so the previous case's entry has to go first.
        journal.removedObjects.clear();
        install(c.type);
        Ref* object = new Plain();
        object->_luaID = c.luaID;
        // A new Ref starts with a count of 1, so this release deletes it. The pointer is only
        // compared afterwards, never followed.
        object->release();
        // Sent once at most, with the dying object.
        if (c.notified)
            EXPECT_EQ(std::vector<Ref*>{object}, journal.removedObjects);
        else
            EXPECT_TRUE(journal.removedObjects.empty());
    }
}

TEST_F(ScriptSupportTest, RefDestructorWithoutEngineOrManager)
{
    // No manager at all: the destructor does not create one.
    ScriptEngineManager::destroyInstance();
    Ref* object = new Plain();
    object->_luaID = 3;
    object->release();

    // Creates a manager that has no engine, the second situation the destructor must get through.
    ScriptEngineManager::getInstance();
    object = new Plain();
    object->_luaID = 3;
    object->release();
    EXPECT_TRUE(journal.removedObjects.empty());
}

TEST(CommonScriptDataTest, NamesAreCutAndTerminated)
{
    const std::string longName(100, 'x');
    CommonScriptData data(4, longName.c_str(), nullptr, nullptr);
    EXPECT_EQ(4, data.handler);
    // The 100 characters are cut to 63, which leaves the last byte of a 64-byte buffer for the
    // terminator.
    EXPECT_EQ(std::string(63, 'x'), data.eventName);
    // A null class name gives an empty string, so a reader needs no null check.
    EXPECT_STREQ("", data.eventSourceClassName);

    CommonScriptData named(1, "click", nullptr, "ccui.Button");
    EXPECT_STREQ("click", named.eventName);
    EXPECT_STREQ("ccui.Button", named.eventSourceClassName);
}
