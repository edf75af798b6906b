// Components and the per-node component container: ownership, enter/exit
// notices, per-frame updates through the owner node, changes made during an
// update, and the script events sent to engines that keep their own objects.
#include "base/AutoreleasePool.h"
#include "2d/Component.h"
#include "2d/ComponentContainer.h"
#include "director/Director.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "2d/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace cc;

namespace {

// Records what happens to it in a journal shared with the test.
class Probe : public Component {
public:
    // Name and journal are set before init, and the returned probe belongs to the autorelease
    // pool, so tests do not release it unless they retained it.
    static Probe* create(const std::string& name, std::vector<std::string>* journal)
    {
        return createWith<Probe>([&](Probe* probe) {
            probe->setName(name);
            probe->_journal = journal;
            return probe->init();
        });
    }

    void onEnter() override
    {
        Component::onEnter();
        note("enter");
    }
    void onExit() override
    {
        Component::onExit();
        note("exit");
    }
    void update(float delta) override
    {
        Component::update(delta);
        lastDelta = delta;
        note("update");
        // Runs last because the callback may remove this probe from its container or its owner
        // from the tree; no member is used after it.
        if (onUpdate)
            onUpdate();
    }

    float lastDelta = 0.0f;
    std::function<void()> onUpdate;

private:
    // The name is read at the time of the note, so a renamed component appears under its new name,
    // as in "renamed exit".
    void note(const char* what)
    {
        if (_journal)
            _journal->push_back(getName() + " " + what);
    }
    // Not owned. The fixture's journal is still there when TearDown drops the pool's references to
    // the probes.
    std::vector<std::string>* _journal = nullptr;
};

// Counts its per-frame updates (which drive the components).
class CountingNode : public Node {
public:
    static CountingNode* create()
    {
        return createWith<CountingNode>([](CountingNode* node) { return node->init(); });
    }
    void update(float delta) override
    {
        ++updates;
        Node::update(delta);
    }
    int updates = 0;
};

// The value is copied out of the event, so the tests do not depend on the sender's data after the
// call returns; object is kept as a bare address for comparison.
struct SentEvent {
    ScriptEventType type;
    void* object;
    int action;
};

class RecordingEngine : public ScriptEngineProtocol {
public:
    // The type is fixed per engine, since it decides whether components send events: the Lua
    // engine here gets none, the JavaScript one does.
    RecordingEngine(std::vector<SentEvent>* events, ccScriptType type)
        : _events(events)
        , _type(type)
    {
    }
    ccScriptType getScriptType() override { return _type; }
    void removeScriptObjectByObject(Ref*) override {}
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ScriptEvent* evt) override
    {
        // Holds for component events, whose data is a BasicScriptData with an int action behind
        // value; another kind of event would need its own cast.
        auto* data = static_cast<BasicScriptData*>(evt->data);
        _events->push_back({evt->type, data->nativeObject, *static_cast<int*>(data->value)});
        return 1;
    }
    bool handleAssert(const char*) override { return false; }
    void setCalledFromScript(bool called) override { calledFromScript = called; }
    bool isCalledFromScript() override { return calledFromScript; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }

    bool calledFromScript = false;

private:
    std::vector<SentEvent>* _events;
    ccScriptType _type;
};

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Director::getInstance();
        node = CountingNode::create();
        // This reference is the fixture's; the pool holds the one from create, which is why a test
        // finds the node's count at 2.
        node->retain();
    }
    // The node leaves the running state before cleanup, and both come before the director is
    // destroyed. Clearing the pool last drops the creation references of the node and the
    // components made by the test.
    void TearDown() override
    {
        if (node->isRunning())
            node->onExit();
        node->cleanup();
        node->release();
        ScriptEngineManager::destroyInstance();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Stands in for one pass of the main loop: scheduled updates run with dt as the elapsed time.
    void frame(float dt) { Director::getInstance()->getScheduler()->update(dt); }

    CountingNode* node = nullptr;
    std::vector<std::string> journal;
};

} // namespace

TEST_F(ComponentTest, AddGivesOwnershipAndRefusesDuplicateNames)
{
    ComponentContainer container(node);
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(nullptr, container.get("audio"));

    Probe* first = Probe::create("audio", &journal);
    Probe* second = Probe::create("audio", &journal);
    EXPECT_TRUE(container.add(first));
    EXPECT_FALSE(container.isEmpty());
    EXPECT_EQ(first, container.get("audio"));
    EXPECT_EQ(node, first->getOwner());
    EXPECT_EQ(2u, first->getReferenceCount());

    // A refused component is left untouched: no owner, no extra reference and no enter notice.
    // Both probes share a name, so the single journal line shows that just one entered.
    EXPECT_FALSE(container.add(second));
    EXPECT_EQ(nullptr, second->getOwner());
    EXPECT_EQ(1u, second->getReferenceCount());
    EXPECT_EQ(first, container.get("audio"));
    EXPECT_EQ(std::vector<std::string>{"audio enter"}, journal);
    EXPECT_FALSE(container.add(nullptr));
}

TEST_F(ComponentTest, RemoveByNameAndByComponent)
{
    ComponentContainer container(node);
    Probe* stranger = Probe::create("stranger", &journal);
    // No map yet: both forms answer false.
    EXPECT_FALSE(container.remove("a"));
    // The map is made by the first add and dropped by removeAll, which is why the same call
    // answers false here, true in between and false again at the end.
    EXPECT_FALSE(container.remove(stranger));

    Probe* a = Probe::create("a", &journal);
    Probe* b = Probe::create("b", &journal);
    container.add(a);
    container.add(b);
    journal.clear();

    EXPECT_FALSE(container.remove("missing"));
    // A component never added: true while the map exists, nothing touched.
    EXPECT_TRUE(container.remove(stranger));
    EXPECT_TRUE(journal.empty());

    EXPECT_TRUE(container.remove("a"));
    EXPECT_EQ(nullptr, a->getOwner());
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(nullptr, container.get("a"));

    // By component, found under its key even after a rename.
    b->setName("renamed");
    EXPECT_TRUE(container.remove(b));
    EXPECT_EQ(nullptr, b->getOwner());
    EXPECT_EQ(1u, b->getReferenceCount());
    EXPECT_EQ((std::vector<std::string>{"a exit", "renamed exit"}), journal);
    // The map stays after single removals.
    EXPECT_TRUE(container.isEmpty());
    EXPECT_TRUE(container.remove(stranger));

    container.removeAll();
    EXPECT_FALSE(container.remove(stranger));
}

TEST_F(ComponentTest, NodeUpdateDrivesComponentsAndRemoveAllStopsIt)
{
    Probe* a = Probe::create("a", &journal);
    Probe* b = Probe::create("b", &journal);
    ASSERT_TRUE(node->addComponent(a));
    ASSERT_TRUE(node->addComponent(b));
    node->onEnter(); // a node's update runs only while it is running
    node->scheduleUpdate();
    journal.clear();

    frame(0.25f);
    EXPECT_EQ(1, node->updates);
    EXPECT_EQ(0.25f, a->lastDelta);
    EXPECT_EQ(0.25f, b->lastDelta);
    // Just the number is checked, as the visiting order is not part of the rules tested.
    EXPECT_EQ(2u, journal.size());

    // The autorelease pool still holds the creation reference.
    node->removeAllComponents();
    EXPECT_EQ(nullptr, a->getOwner());
    EXPECT_EQ(nullptr, b->getOwner());
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(nullptr, node->getComponent("a"));
    // The count stays 1 because removeAllComponents also unschedules the node's own update.
    frame(0.25f);
    EXPECT_EQ(1, node->updates);
}

TEST_F(ComponentTest, RemoveAllWithoutComponentsLeavesUpdateAlone)
{
    ComponentContainer container(node);
    node->onEnter();
    node->scheduleUpdate();
    // No component was added, so the schedule stays and the frame below still counts.
    container.removeAll();
    frame(0.1f);
    EXPECT_EQ(1, node->updates);

    // A container emptied by single removals still stops the update when
    // removeAll runs: it had a map.
    container.add(Probe::create("a", &journal));
    container.remove("a");
    container.removeAll();
    // Still 1 after this frame: the second removeAll has unscheduled the update, though the
    // container was already empty.
    frame(0.1f);
    EXPECT_EQ(1, node->updates);
}

TEST_F(ComponentTest, ChangesDuringVisitKeepTheWalkValid)
{
    ComponentContainer container(node);
    Probe* names[4];
    const char* labels[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
        names[i] = Probe::create(labels[i], &journal);
        container.add(names[i]);
    }
    // Whichever component updates first removes all the others and itself,
    // and adds a newcomer.
    Probe* newcomer = Probe::create("new", &journal);
    bool acted = false;
    // The order of the visit is not known, so the four probes get the same callback, and acted
    // lets the first one do the work.
    for (Probe* probe : names) {
        // probe is captured by value because the loop variable changes; the rest are locals of the
        // test that outlive the visit.
        probe->onUpdate = [&, probe] {
            if (acted)
                return;
            acted = true;
            for (const char* label : labels)
                if (probe->getName() != label)
                    container.remove(label);
            // Removes the component whose update is running. Its creation reference in the pool
            // keeps it alive until the callback returns.
            container.remove(probe);
            container.add(newcomer);
        };
    }
    journal.clear();
    container.visit(0.5f);

    // Exactly one update ran; the removed ones were skipped, the newcomer
    // only entered.
    int updates = 0;
    // The journal also holds exit lines and the newcomer's enter line, so the update lines are
    // picked out by text; the comparison adds 1 or 0.
    for (const std::string& line : journal)
        updates += line.find(" update") != std::string::npos;
    EXPECT_EQ(1, updates);
    EXPECT_EQ(newcomer, container.get("new"));
    for (const char* label : labels)
        EXPECT_EQ(nullptr, container.get(label));
    EXPECT_EQ(1u, names[0]->getReferenceCount());

    journal.clear();
    container.visit(0.5f);
    EXPECT_EQ(std::vector<std::string>{"new update"}, journal);

    // removeAll from inside an update ends the pass cleanly.
    newcomer->onUpdate = [&] { container.removeAll(); };
    container.add(Probe::create("z", &journal));
    // z may be visited before or after the newcomer; either way the container ends up empty.
    container.visit(0.5f);
    EXPECT_TRUE(container.isEmpty());
}

TEST_F(ComponentTest, OwnerRemovedDuringUpdateSurvivesThePass)
{
    Node* parent = Node::create();
    parent->retain();
    Node* child = Node::create();
    parent->addChild(child);
    Probe* probe = Probe::create("p", &journal);
    child->addComponent(probe);
    // Removes the owner of the component that is being updated, while the owner's update is still
    // on the stack.
    probe->onUpdate = [&] { child->removeFromParent(); };
    probe->retain();

    // The parent held the only reference: the child goes away right after
    // the pass, not during it.
    child->update(0.1f);
    EXPECT_EQ(0, parent->getChildrenCount());
    EXPECT_EQ("p update", journal.back());
    probe->release();
    parent->release();
}

TEST_F(ComponentTest, ContainerForwardsEnterAndExit)
{
    ComponentContainer container(node);
    container.onEnter(); // no map: nothing
    container.add(Probe::create("a", &journal));
    journal.clear();
    container.onExit();
    container.onEnter();
    EXPECT_EQ((std::vector<std::string>{"a exit", "a enter"}), journal);
}

TEST_F(ComponentTest, DestroyedContainerReleasesButKeepsOwners)
{
    Probe* probe = Probe::create("a", &journal);
    {
        ComponentContainer container(node);
        container.add(probe);
        EXPECT_EQ(2u, probe->getReferenceCount());
    }
    EXPECT_EQ(1u, probe->getReferenceCount());
    // Unlike removeAll, the destructor leaves the owner pointer set and sends no exit notice, as
    // the journal shows. A component that outlives its container still points to the node.
    EXPECT_EQ(node, probe->getOwner());
    EXPECT_EQ(std::vector<std::string>{"a enter"}, journal);
}

TEST_F(ComponentTest, PlainComponentDefaults)
{
    Component* component = Component::create();
    ASSERT_NE(nullptr, component);
    EXPECT_EQ("", component->getName());
    EXPECT_EQ(nullptr, component->getOwner());
    EXPECT_TRUE(component->isEnabled());
    component->setEnabled(false);
    EXPECT_FALSE(component->isEnabled());
    EXPECT_TRUE(component->serialize(nullptr));
    component->setOwner(node);
    EXPECT_EQ(node, component->getOwner());
    EXPECT_EQ(2u, node->getReferenceCount()); // create + fixture; the component adds none
}

TEST_F(ComponentTest, ScriptEventsOnlyTowardEnginesWithTheirOwnObjects)
{
    std::vector<SentEvent> events;
    auto* lua = new RecordingEngine(&events, kScriptTypeLua);
    ScriptEngineManager::getInstance()->setScriptEngine(lua);
    {
        ComponentContainer container(node);
        // Made after the Lua engine was set, so it takes that type; add, visit and removeAll then
        // send nothing.
        Component* quiet = Component::create();
        container.add(quiet);
        container.visit(0.1f);
        container.removeAll();
        EXPECT_TRUE(events.empty());
    }

    auto* engine = new RecordingEngine(&events, kScriptTypeJavascript);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    ComponentContainer container(node);
    Component* component = Component::create();
    component->setName("scripted");
    container.add(component);
    container.visit(0.1f);
    container.remove("scripted");
    ASSERT_EQ(3u, events.size());
    // The action codes follow the calls above: 0 for enter on add, 2 for update on visit, 1 for
    // exit on remove.
    const int actions[] = {0, 2, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(kComponentEvent, events[i].type);
        EXPECT_EQ(static_cast<void*>(component), events[i].object);
        EXPECT_EQ(actions[i], events[i].action);
    }

    // A call that came from script is not echoed back; the flag is cleared.
    engine->calledFromScript = true;
    component->onEnter();
    EXPECT_EQ(3u, events.size());
    EXPECT_FALSE(engine->calledFromScript);

    // The script type is taken at construction: a component made before the
    // engine existed stays silent.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    Component* early = Component::create();
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingEngine(&events, kScriptTypeJavascript));
    early->onEnter();
    early->update(0.1f);
    EXPECT_EQ(3u, events.size());
}
