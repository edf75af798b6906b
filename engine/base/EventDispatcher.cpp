/*
 * Routes events to the listeners registered under their id, in three stages: negative fixed
 * priorities, scene-graph listeners with the topmost drawn node first, then positive fixed
 * priorities. Changes to listeners or nodes set dirty flags, and the sort waits until an event of
 * that id is dispatched. While _inDispatch is above zero, additions wait in _toAddedListeners and
 * removals merely unregister, so walks by index stay valid; updateListeners applies both at the
 * end of the outermost dispatch. The dispatcher holds one reference per added listener, taken in
 * addEventListener and given up on removal.
 */
#include "base/EventDispatcher.h"

#include "2d/Node.h"
#include "2d/Scene.h"
#include "2d/SceneContext.h"
#include "base/EventCustom.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerFocus.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/Touch.h"

#include <algorithm>

namespace cc {

namespace {

// listenerIDForEvent returns a reference, so its fallback has to be an object that outlives the
// call.
const std::string kEmptyListenerID;

// Listener id of an event; touch events take their own path and never ask.
const std::string& listenerIDForEvent(Event* event)
{
    // For a custom event the result refers to the name stored inside the event and lives no longer
    // than the event does; dispatchEvent copies it before callbacks run.
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
        return EventListenerMouse::LISTENER_ID;
    case Event::Type::FOCUS:
        return EventListenerFocus::LISTENER_ID;
    case Event::Type::GAME_CONTROLLER:
        return EventListener::CONTROLLER_LISTENER_ID;
    case Event::Type::CUSTOM:
        return static_cast<EventCustom*>(event)->getEventName();
    default:
        return kEmptyListenerID;
    }
}

// Counts one level of dispatch for as long as it lives, also when a
// callback leaves by an exception.
class DispatchGuard {
public:
    // The reference is to the dispatcher's _inDispatch, so the dispatcher must outlive the guard;
    // dispatchEvent arranges that by the order of its locals.
    explicit DispatchGuard(int& count)
        : _count(count)
    {
        ++_count;
    }
    ~DispatchGuard() { --_count; }
    // A copy would subtract the same level twice and let the count reach zero while a walk still
    // runs.
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    int& _count;
};

// Marks an id as being walked so that nested dispatches leave its lists'
// order alone.
class WalkGuard {
public:
    WalkGuard(std::unordered_map<std::string, int>& walking, const std::string& id)
        : _walking(walking)
        , _id(id)
    {
        ++_walking[_id];
    }
    ~WalkGuard()
    {
        auto it = _walking.find(_id);
        // sortEventListeners asks whether the id is present, not how high its count is, so the
        // entry has to go at zero. With two nested walks the count falls from 2 to 1 to 0, and the
        // id stays marked until the outer walk ends.
        if (it != _walking.end() && --it->second == 0)
            _walking.erase(it);
    }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;

private:
    std::unordered_map<std::string, int>& _walking;
    std::string _id;
};

// Drawing order of children: local z-order, then order of arrival.
bool childDrawsBefore(const Node* a, const Node* b)
{
    // Example: z -1 with arrival 9 comes before z 0 with arrival 2, which comes before z 0 with
    // arrival 5.
    return a->getLocalZOrder() < b->getLocalZOrder()
        || (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
}

} // namespace

// ---- EventListenerVector ----

EventDispatcher::EventListenerVector::EventListenerVector()
    : _fixedListeners(nullptr)
    , _sceneGraphListeners(nullptr)
    , _gt0Index(0)
{
}

// Frees just the two vectors. This class neither retains nor releases listeners, so the dispatcher
// has to give up its references before it deletes one of these.
EventDispatcher::EventListenerVector::~EventListenerVector()
{
    delete _sceneGraphListeners;
    delete _fixedListeners;
}

// Entries unregistered during a dispatch still count until cleanListeners takes them out.
size_t EventDispatcher::EventListenerVector::size() const
{
    size_t ret = 0;
    if (_sceneGraphListeners)
        ret += _sceneGraphListeners->size();
    if (_fixedListeners)
        ret += _fixedListeners->size();
    return ret;
}

bool EventDispatcher::EventListenerVector::empty() const
{
    return (_sceneGraphListeners == nullptr || _sceneGraphListeners->empty())
        && (_fixedListeners == nullptr || _fixedListeners->empty());
}

void EventDispatcher::EventListenerVector::push_back(EventListener* listener)
{
    // Priority 0 is the mark of a scene-graph listener, so fixed priorities lie below or above it.
    // The reference to the pointer makes the allocation below land in the chosen member.
    std::vector<EventListener*>*& list = listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (list == nullptr) {
        list = new std::vector<EventListener*>();
        list->reserve(100);
    }
    list->push_back(listener);
}

void EventDispatcher::EventListenerVector::clearSceneGraphListeners()
{
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

void EventDispatcher::EventListenerVector::clearFixedListeners()
{
    delete _fixedListeners;
    _fixedListeners = nullptr;
    // The boundary goes back to 0 with its list; an old value would describe entries that no
    // longer exist.
    _gt0Index = 0;
}

void EventDispatcher::EventListenerVector::clear()
{
    clearSceneGraphListeners();
    clearFixedListeners();
}

// ---- EventDispatcher ----

EventDispatcher::EventDispatcher()
    : _inDispatch(0)
    , _isEnabled(false)
    , _nodePriorityIndex(0)
{
    _toAddedListeners.reserve(50);
    // Listeners of these events survive removeAllEventListeners: the engine
    // itself depends on them.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher()
{
    // With the internal ids forgotten, removeAllEventListeners spares nothing, so the engine's own
    // listeners are released too.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
    // A dispatcher destroyed from inside one of its own dispatches still
    // holds deferred entries: release them here.
    for (auto& entry : _listenerMap) {
        // Outside a dispatch the map is already empty at this point and the loop does nothing.
        for (auto list : {entry.second->getSceneGraphPriorityListeners(), entry.second->getFixedPriorityListeners()}) {
            if (!list)
                continue;
            for (EventListener* l : *list)
                l->release();
        }
        delete entry.second;
    }
    _listenerMap.clear();
    // The per-node vectors point at listeners without holding references, so they are deleted
    // without a release.
    for (auto& entry : _nodeListenersMap)
        delete entry.second;
    _nodeListenersMap.clear();
    for (EventListener* l : _toAddedListeners)
        l->release();
    _toAddedListeners.clear();
}

// ---- node bookkeeping ----

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener)
{
    std::vector<EventListener*>*& listeners = _nodeListenersMap[node];
    if (listeners == nullptr)
        listeners = new std::vector<EventListener*>();
    listeners->push_back(listener);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener)
{
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end())
        return;
    std::vector<EventListener*>* listeners = found->second;
    auto it = std::find(listeners->begin(), listeners->end(), listener);
    if (it != listeners->end())
        listeners->erase(it);
    // No empty vector stays behind: setDirtyForNode and visitTarget take a node's presence in the
    // map to mean that it has listeners.
    if (listeners->empty()) {
        _nodeListenersMap.erase(found);
        delete listeners;
    }
}

// ---- adding ----

void EventDispatcher::addEventListener(EventListener* listener)
{
    // Inside a dispatch a list may be under an index walk, so the listener waits in the queue and
    // hears events only once the outermost dispatch has ended.
    if (_inDispatch == 0)
        forceAddEventListener(listener);
    else
        _toAddedListeners.push_back(listener);
    // One reference covers either container. forceAddEventListener takes none itself, so
    // updateListeners can move a queued listener into its list without touching the count.
    listener->retain();
}

void EventDispatcher::forceAddEventListener(EventListener* listener)
{
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    EventListenerVector*& listeners = _listenerMap[listenerID];
    if (listeners == nullptr)
        listeners = new EventListenerVector();
    listeners->push_back(listener);

    if (listener->getFixedPriority() == 0) {
        setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
        Node* node = listener->getAssociatedNode();
        // The association comes first because the resume below finds listeners through
        // _nodeListenersMap; in the other order the new one would be missed. For a node that is
        // not running, the paused state is left as it is.
        associateNodeAndEventListener(node, listener);
        if (node && node->isRunning())
            resumeEventListenersForTarget(node);
    } else {
        // Appending may put a negative priority behind a positive one, so the order and the
        // boundary do not hold until the next sort.
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
    }
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    if (!listener || !node || !listener->checkAvailable())
        return;
    listener->setAssociatedNode(node);
    // Node and priority are set before adding, since push_back picks the list by priority and
    // forceAddEventListener reads the node.
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    if (!listener || !listener->checkAvailable())
        return;
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // No node will resume this listener later, so it has to start unpaused.
    listener->setPaused(false);
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName, const std::function<void(EventCustom*)>& callback)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    // Priority 1 places the callback after the scene-graph listeners and ahead of larger fixed
    // priorities. The returned pointer is what removeEventListener needs to take it out again.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

bool EventDispatcher::hasEventListener(const EventListener::ListenerID& listenerID) const
{
    if (getListeners(listenerID))
        return true;
    // Listeners added in mid-dispatch are not in the map yet, so the queue is searched as well.
    for (EventListener* l : _toAddedListeners) {
        if (l->getListenerID() == listenerID)
            return true;
    }
    return false;
}

EventDispatcher::EventListenerVector* EventDispatcher::getListeners(const EventListener::ListenerID& listenerID) const
{
    // Uses find, not operator[], so that asking for an unknown id leaves no null entry behind; the
    // loops over _listenerMap dereference their entries unchecked.
    auto it = _listenerMap.find(listenerID);
    return it != _listenerMap.end() ? it->second : nullptr;
}

// ---- removing ----

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (listener == nullptr)
        return;

    // Set by removeFrom and read by the loop below: it tells which of the two lists held the
    // listener and ends the search.
    bool isFound = false;

    // Takes the listener out of one list; while a dispatch runs it only
    // becomes unregistered and stays in place for the walk.
    auto removeFrom = [&](std::vector<EventListener*>* listeners) {
        if (listeners == nullptr)
            return;
        auto it = std::find(listeners->begin(), listeners->end(), listener);
        if (it == listeners->end())
            return;
        // Keeps the listener alive past the release below, because its id is still read for
        // setDirty; the release after the loop gives this reference back.
        listener->retain();
        listener->setRegistered(false);
        if (listener->getAssociatedNode() != nullptr) {
            // The node is unlinked at once even in mid-dispatch, so an entry that stays in the
            // list no longer points at a node that may go away.
            dissociateNodeAndEventListener(listener->getAssociatedNode(), listener);
            listener->setAssociatedNode(nullptr);
        }
        if (_inDispatch == 0) {
            listeners->erase(it);
            listener->release();
        } else {
            _idsToClean.insert(listener->getListenerID());
        }
        isFound = true;
    };

    for (auto iter = _listenerMap.begin(); iter != _listenerMap.end();) {
        EventListenerVector* listeners = iter->second;
        removeFrom(listeners->getSceneGraphPriorityListeners());
        if (isFound) {
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        } else {
            removeFrom(listeners->getFixedPriorityListeners());
            // Erasing a negative priority leaves the boundary one too high, and this flag makes
            // the next dispatch compute it again. With priorities -2, -1, 3 the boundary is 2;
            // once -1 is gone it has to be 1.
            if (isFound)
                setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
        }

        // In mid-dispatch the listener is still in its list, so the entry that holds it is not
        // empty and outlives the walk.
        if (listeners->empty()) {
            _priorityDirtyFlagMap.erase(iter->first);
            delete listeners;
            iter = _listenerMap.erase(iter);
        } else {
            ++iter;
        }

        if (isFound)
            break;
    }

    if (isFound) {
        listener->release();
    } else {
        // In no list, so it may still be waiting in the queue, which holds the reference taken by
        // addEventListener.
        auto it = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
        if (it != _toAddedListeners.end()) {
            _toAddedListeners.erase(it);
            listener->setRegistered(false);
            listener->release();
        }
    }
}

void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID)
{
    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end()) {
        EventListenerVector* listeners = found->second;

        auto removeAll = [this](std::vector<EventListener*>* list) {
            if (list == nullptr)
                return;
            for (auto it = list->begin(); it != list->end();) {
                EventListener* l = *it;
                l->setRegistered(false);
                if (l->getAssociatedNode() != nullptr) {
                    dissociateNodeAndEventListener(l->getAssociatedNode(), l);
                    l->setAssociatedNode(nullptr);
                }
                // In mid-dispatch the loop moves on without erasing: dispatchEventToListeners
                // skips unregistered entries, and cleanListeners takes them out later and releases
                // them.
                if (_inDispatch == 0) {
                    it = list->erase(it);
                    l->release();
                } else {
                    ++it;
                }
            }
        };
        removeAll(listeners->getSceneGraphPriorityListeners());
        removeAll(listeners->getFixedPriorityListeners());

        // The flags go with the listeners; forceAddEventListener sets them again for later
        // arrivals under this id.
        _priorityDirtyFlagMap.erase(listenerID);

        if (_inDispatch == 0) {
            listeners->clear();
            delete listeners;
            _listenerMap.erase(found);
        } else {
            _idsToClean.insert(listenerID);
        }
    }

    // No walk reads the queue, so waiting listeners of this id can be erased and released right
    // away, even while a dispatch runs.
    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        EventListener* l = *it;
        if (l->getListenerID() == listenerID) {
            l->setRegistered(false);
            l->release();
            it = _toAddedListeners.erase(it);
        } else {
            ++it;
        }
    }
}

void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType)
{
    switch (listenerType) {
    case EventListener::Type::TOUCH_ONE_BY_ONE:
        removeEventListenersForListenerID(EventListenerTouchOneByOne::LISTENER_ID);
        break;
    case EventListener::Type::TOUCH_ALL_AT_ONCE:
        removeEventListenersForListenerID(EventListenerTouchAllAtOnce::LISTENER_ID);
        break;
    case EventListener::Type::MOUSE:
        removeEventListenersForListenerID(EventListenerMouse::LISTENER_ID);
        break;
    case EventListener::Type::ACCELERATION:
        removeEventListenersForListenerID(EventListenerAcceleration::LISTENER_ID);
        break;
    case EventListener::Type::KEYBOARD:
        removeEventListenersForListenerID(EventListenerKeyboard::LISTENER_ID);
        break;
    default:
        // Focus, game-controller and custom listeners are not removed by type.
        break;
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName)
{
    // Custom events are looked up by their name, so the name serves as the id. Internal names get
    // no exemption here, unlike in removeAllEventListeners.
    removeEventListenersForListenerID(customEventName);
}

void EventDispatcher::removeAllEventListeners()
{
    bool cleanMap = true;
    // The ids are copied out first because removeEventListenersForListenerID erases map entries,
    // which would invalidate both the iterator and a reference to the key.
    std::vector<EventListener::ListenerID> types;
    types.reserve(_listenerMap.size());
    for (const auto& e : _listenerMap) {
        if (_internalCustomListenerIDs.count(e.first))
            cleanMap = false;
        else
            types.push_back(e.first);
    }
    for (const auto& type : types)
        removeEventListenersForListenerID(type);

    if (_inDispatch == 0 && cleanMap) {
        // Every entry was removed above; what is left are empty shells.
        for (auto& e : _listenerMap)
            delete e.second;
        _listenerMap.clear();
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    if (target == nullptr)
        return;

    // These containers hold bare node pointers, which must not stay behind when the node goes
    // away.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        // removeEventListener edits the node's vector: walk a copy.
        std::vector<EventListener*> listenersCopy = *found->second;
        for (EventListener* l : listenersCopy)
            removeEventListener(l);
    }

    // Queued listeners enter _nodeListenersMap only when they are really added, so the copy above
    // cannot contain them.
    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        EventListener* l = *it;
        if (l->getAssociatedNode() == target) {
            l->setAssociatedNode(nullptr);
            l->setRegistered(false);
            l->release();
            it = _toAddedListeners.erase(it);
        } else {
            ++it;
        }
    }

    if (recursive) {
        for (Node* child : target->getChildren())
            removeEventListenersForTarget(child, true);
    }
}

// ---- pausing and resuming ----

void EventDispatcher::setPausedForTarget(Node* target, bool paused, bool recursive)
{
    if (target == nullptr)
        return;
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* l : *found->second)
            l->setPaused(paused);
    }
    // Queued listeners have to be reached through the queue, for the same reason as in
    // removeEventListenersForTarget.
    for (EventListener* l : _toAddedListeners) {
        if (l->getAssociatedNode() == target)
            l->setPaused(paused);
    }
    // Resumed listeners take their place in the scene-graph order again.
    if (!paused)
        setDirtyForNode(target);
    if (recursive) {
        for (Node* child : target->getChildren())
            setPausedForTarget(child, paused, true);
    }
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    setPausedForTarget(target, true, recursive);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    setPausedForTarget(target, false, recursive);
}

// ---- priorities and dirty flags ----

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority)
{
    if (listener == nullptr)
        return;
    // Searches the fixed lists alone, so a scene-graph listener or one still in the queue keeps
    // its priority.
    for (auto& entry : _listenerMap) {
        std::vector<EventListener*>* fixedListeners = entry.second->getFixedPriorityListeners();
        if (fixedListeners == nullptr)
            continue;
        if (std::find(fixedListeners->begin(), fixedListeners->end(), listener) != fixedListeners->end()) {
            if (listener->getFixedPriority() != fixedPriority) {
                listener->setFixedPriority(fixedPriority);
                // The list is not reordered here, so a call from inside a callback does not shift
                // the entries being walked; the next sort of this id applies the new priority.
                setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
            }
            return;
        }
    }
}

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag)
{
    // Flags are merged, so a pending fixed-priority sort is not lost when a scene-graph change
    // follows.
    auto it = _priorityDirtyFlagMap.find(listenerID);
    if (it == _priorityDirtyFlagMap.end())
        _priorityDirtyFlagMap.emplace(listenerID, flag);
    else
        it->second = DirtyFlag(int(it->second) | int(flag));
}

void EventDispatcher::setDirtyForNode(Node* node)
{
    if (node == nullptr)
        return;
    // A node without listeners is not recorded, yet its children are still visited, since they may
    // have some.
    if (_nodeListenersMap.count(node))
        _dirtyNodes.insert(node);
    for (Node* child : node->getChildren())
        setDirtyForNode(child);
}

void EventDispatcher::updateDirtyFlagForSceneGraph()
{
    // Turns dirty nodes into dirty ids: a node with a mouse and a keyboard listener marks both
    // ids. This must run before sortEventListeners, which looks at ids alone. Nodes that lost
    // their listeners since they were recorded are skipped.
    for (Node* node : _dirtyNodes) {
        auto found = _nodeListenersMap.find(node);
        if (found == _nodeListenersMap.end())
            continue;
        for (EventListener* l : *found->second)
            setDirty(l->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
    }
    _dirtyNodes.clear();
}

// ---- sorting ----

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID)
{
    auto flagIt = _priorityDirtyFlagMap.find(listenerID);
    if (flagIt == _priorityDirtyFlagMap.end() || flagIt->second == DirtyFlag::NONE)
        return;
    // An outer dispatch is walking this id's lists: keep their order until
    // it ends (the flags stay set, so the next dispatch sorts).
    if (_walkingIDs.count(listenerID))
        return;

    // The flags are read and reset before sorting, so that the scene-graph branch can put its own
    // flag back afterwards.
    int dirtyFlag = int(flagIt->second);
    flagIt->second = DirtyFlag::NONE;

    if (dirtyFlag & int(DirtyFlag::FIXED_PRIORITY))
        sortEventListenersOfFixedPriority(listenerID);

    if (dirtyFlag & int(DirtyFlag::SCENE_GRAPH_PRIORITY)) {
        // Without a running scene there is no tree to rank nodes by, so the flag is restored and a
        // later dispatch tries again; the fixed-priority part is already done and is not repeated.
        Node* rootNode = SceneContext::getInstance()->getRunningScene();
        if (rootNode)
            sortEventListenersOfSceneGraphPriority(listenerID, rootNode);
        else
            _priorityDirtyFlagMap[listenerID] = DirtyFlag::SCENE_GRAPH_PRIORITY;
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID)
{
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr)
        return;
    std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners();
    if (fixedListeners == nullptr)
        return;

    // std::sort is not stable, so listeners of equal priority run in no guaranteed order.
    std::sort(fixedListeners->begin(), fixedListeners->end(),
        [](const EventListener* l1, const EventListener* l2) { return l1->getFixedPriority() < l2->getFixedPriority(); });

    // Counts the entries below zero. Priorities -2, -1, 1, 5 give 2, the index of the first entry
    // that runs after the scene-graph listeners.
    ssize_t index = 0;
    for (EventListener* l : *fixedListeners) {
        if (l->getFixedPriority() >= 0)
            break;
        ++index;
    }
    listeners->setGt0Index(index);
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode)
{
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr)
        return;
    std::vector<EventListener*>* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();
    if (sceneGraphListeners == nullptr)
        return;

    // Numbers are handed out afresh for this sort, from 1 upwards, because visitTarget increments
    // before it assigns; 0 thus stays free for nodes the walk does not meet.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitTarget(rootNode, true);

    // Descending node priority. A node that the walk did not meet (not in
    // the running scene) gets priority 0 and so comes behind every other.
    // Each priority is looked up once, not at every comparison.
    std::vector<std::pair<int, EventListener*>> ranked;
    ranked.reserve(sceneGraphListeners->size());
    // A listener unregistered in mid-dispatch has a null node and ranks 0 too. It is ranked all
    // the same, so that the write-back below fills the whole list.
    for (EventListener* l : *sceneGraphListeners)
        ranked.emplace_back(_nodePriorityMap[l->getAssociatedNode()], l);
    // Listeners on the same node share a number and have no guaranteed order among themselves.
    std::sort(ranked.begin(), ranked.end(),
        [](const std::pair<int, EventListener*>& a, const std::pair<int, EventListener*>& b) { return a.first > b.first; });
    for (size_t i = 0; i < ranked.size(); ++i)
        (*sceneGraphListeners)[i] = ranked[i].second;
}

void EventDispatcher::visitTarget(Node* node, bool isRootNode)
{
    // Children in drawing order. Nodes sort their children only when they
    // draw, so a child added since the last frame may stand out of place:
    // walk a sorted copy then, leaving the node itself untouched.
    const Vector<Node*>& children = node->getChildren();
    std::vector<Node*> sortedCopy;
    const bool inOrder = std::is_sorted(children.begin(), children.end(), childDrawsBefore);
    if (!inOrder) {
        sortedCopy.assign(children.begin(), children.end());
        std::stable_sort(sortedCopy.begin(), sortedCopy.end(), childDrawsBefore);
    }
    auto childAt = [&](size_t index) { return inOrder ? children.at(ssize_t(index)) : sortedCopy[index]; };

    // Stops at the first child with a z-order of 0 or more, and i carries on from there after the
    // node itself. With children at z -1 and 0, all three having listeners and equal global
    // z-orders, the first child gets 1, the node 2 and the second child 3, so events reach the
    // second child first.
    size_t i = 0;
    const size_t count = size_t(children.size());
    for (; i < count; ++i) {
        Node* child = childAt(i);
        if (child && child->getLocalZOrder() < 0)
            visitTarget(child, false);
        else
            break;
    }

    // Grouped by global z-order and not numbered yet, because that order outranks the position in
    // the tree.
    if (_nodeListenersMap.count(node))
        _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);

    for (; i < count; ++i) {
        Node* child = childAt(i);
        if (child)
            visitTarget(child, false);
    }

    // The map holds the whole tree only when the root call gets here. Example: if the walk met A
    // and B at global z 0 and then C at -1, C gets 1, A gets 2 and B gets 3.
    if (isRootNode) {
        std::vector<float> globalZOrders;
        globalZOrders.reserve(_globalZOrderNodeMap.size());
        for (const auto& e : _globalZOrderNodeMap)
            globalZOrders.push_back(e.first);
        std::sort(globalZOrders.begin(), globalZOrders.end());

        for (float globalZ : globalZOrders) {
            for (Node* n : _globalZOrderNodeMap[globalZ])
                _nodePriorityMap[n] = ++_nodePriorityIndex;
        }
        // Emptied for the next walk, which would otherwise number these nodes again, perhaps after
        // they are gone.
        _globalZOrderNodeMap.clear();
    }
}

// ---- dispatching ----

void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners, const std::function<bool(EventListener*)>& onEvent)
{
    // Lists are walked by index: a callback may add or remove listeners, but
    // while any dispatch runs, additions wait and removals leave the entry in
    // place, so the lists neither grow, shrink nor move under the walk.
    auto shouldRun = [](EventListener* l) { return l->isEnabled() && !l->isPaused() && l->isRegistered(); };

    std::vector<EventListener*>* fixedPriorityListeners = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraphPriorityListeners = listeners->getSceneGraphPriorityListeners();

    // One index runs across both fixed phases. With priorities -2, -1, 4 the boundary is 2: the
    // first loop covers 0 and 1, the scene-graph list follows, and the last loop goes on from 2.
    ssize_t i = 0;
    // Priority < 0
    if (fixedPriorityListeners && !fixedPriorityListeners->empty()) {
        for (; i < listeners->getGt0Index() && i < ssize_t(fixedPriorityListeners->size()); ++i) {
            EventListener* l = (*fixedPriorityListeners)[size_t(i)];
            // A true result ends the whole walk, the later phases included.
            if (shouldRun(l) && onEvent(l))
                return;
        }
    }

    // Priority == 0, scene graph
    if (sceneGraphPriorityListeners) {
        const size_t size = sceneGraphPriorityListeners->size();
        for (size_t j = 0; j < size && j < sceneGraphPriorityListeners->size(); ++j) {
            EventListener* l = (*sceneGraphPriorityListeners)[j];
            if (shouldRun(l) && onEvent(l))
                return;
        }
    }

    // Priority > 0
    if (fixedPriorityListeners) {
        const ssize_t size = ssize_t(fixedPriorityListeners->size());
        for (; i < size && i < ssize_t(fixedPriorityListeners->size()); ++i) {
            EventListener* l = (*fixedPriorityListeners)[size_t(i)];
            if (shouldRun(l) && onEvent(l))
                return;
        }
    }
}

void EventDispatcher::dispatchEvent(Event* event)
{
    // The constructor leaves the dispatcher disabled; until it is enabled, events are dropped, not
    // stored.
    if (!_isEnabled || event == nullptr)
        return;

    updateDirtyFlagForSceneGraph();

    // A callback may drop the last other reference to this dispatcher (the
    // director going away): stay alive until the walk is over.
    retain();
    // Declared before dispatchGuard and so destroyed after it: the guard lowers the count inside
    // this object first, and only then may the last reference go. The other way round, the guard
    // would write to freed memory.
    struct ReleaseAtEnd {
        Ref* self;
        ~ReleaseAtEnd() { self->release(); }
    } releaseAtEnd{this};
    DispatchGuard dispatchGuard(_inDispatch);

    // Touches involve two listener ids and a list of claims per listener, so they leave the
    // general path here. dispatchTouchEvent calls updateListeners itself.
    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    const EventListener::ListenerID& listenerID = listenerIDForEvent(event);
    // The event may be a custom event whose name a callback could change
    // under us: keep our own copy of the id.
    const EventListener::ListenerID id = listenerID;

    sortEventListeners(id);

    EventListenerVector* listeners = getListeners(id);
    if (listeners) {
        // Taken after the sort above, which would otherwise find the id marked as walked and skip
        // it. The mark is gone again at the end of this block.
        WalkGuard walkGuard(_walkingIDs, id);
        auto onEvent = [event](EventListener* listener) -> bool {
            event->setCurrentTarget(listener->getAssociatedNode());
            if (listener->_onEvent)
                listener->_onEvent(event);
            return event->isStopped();
        };
        dispatchEventToListeners(listeners, onEvent);
    }

    // Runs while this dispatch still counts as one level, which is why updateListeners lets a
    // depth of 1 through.
    updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData)
{
    // The event lives on the stack, which works because dispatch is synchronous; a listener must
    // not keep the pointer after its callback returns.
    EventCustom ev(eventName);
    ev.setUserData(optionalUserData);
    dispatchEvent(&ev);
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    const std::string& oneByOneID = EventListenerTouchOneByOne::LISTENER_ID;
    const std::string& allAtOnceID = EventListenerTouchAllAtOnce::LISTENER_ID;

    // Both ids are sorted before either phase. If a one-by-one callback changes the all-at-once
    // order, the new order waits for another dispatch.
    sortEventListeners(oneByOneID);
    sortEventListeners(allAtOnceID);

    // These pointers stay valid through both phases, because removal leaves the entries in the map
    // until the outermost updateListeners.
    EventListenerVector* oneByOneListeners = getListeners(oneByOneID);
    EventListenerVector* allAtOnceListeners = getListeners(allAtOnceID);

    // No touch listener at all: nothing to do.
    if (oneByOneListeners == nullptr && allAtOnceListeners == nullptr)
        return;

    // Swallowing matters to the second phase alone, so with just one kind of listener no touch is
    // taken out of the copy.
    const bool isNeedsMutableSet = oneByOneListeners && allAtOnceListeners;

    // The event's list is copied: callbacks see the original, swallowing
    // edits the copy that the all-at-once listeners receive.
    const std::vector<Touch*> originalTouches = event->getTouches();
    std::vector<Touch*> mutableTouches(originalTouches);

    // One-by-one phase.
    if (oneByOneListeners) {
        WalkGuard walkGuard(_walkingIDs, oneByOneID);
        // Position in mutableTouches of the touch in hand, advanced only past touches that stay.
        // With touches A, B, C and B swallowed, it is 0 for A, 1 for B and again 1 for C, which
        // has moved up into B's place.
        size_t mutableIndex = 0;

        for (Touch* touch : originalTouches) {
            bool isSwallowed = false;

            auto onTouchEvent = [&](EventListener* l) -> bool {
                auto listener = static_cast<EventListenerTouchOneByOne*>(l);

                // Removed earlier in this dispatch.
                if (!listener->isRegistered())
                    return false;

                event->setCurrentTarget(listener->getAssociatedNode());

                bool isClaimed = false;
                std::vector<Touch*>& claimed = listener->_claimedTouches;
                const EventTouch::EventCode eventCode = event->getEventCode();

                if (eventCode == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        isClaimed = listener->onTouchBegan(touch, event);
                        // A listener that removed itself in the callback records no claim. Later
                        // codes are matched by the Touch pointer, so the source has to send the
                        // same object from BEGAN to the end of the touch.
                        if (isClaimed && listener->isRegistered())
                            claimed.push_back(touch);
                    }
                } else if (!claimed.empty()) {
                    // Without a claim from BEGAN the listener gets no MOVED, ENDED or CANCELLED
                    // for this touch, and isClaimed stays false, so the touch passes on to the
                    // next listener.
                    auto removedIter = std::find(claimed.begin(), claimed.end(), touch);
                    if (removedIter != claimed.end()) {
                        isClaimed = true;
                        switch (eventCode) {
                        case EventTouch::EventCode::MOVED:
                            if (listener->onTouchMoved)
                                listener->onTouchMoved(touch, event);
                            break;
                        case EventTouch::EventCode::ENDED:
                            if (listener->onTouchEnded)
                                listener->onTouchEnded(touch, event);
                            // The callback may have edited the claims: look again.
                            if (listener->isRegistered()) {
                                auto it = std::find(claimed.begin(), claimed.end(), touch);
                                if (it != claimed.end())
                                    claimed.erase(it);
                            }
                            break;
                        case EventTouch::EventCode::CANCELLED:
                            if (listener->onTouchCancelled)
                                listener->onTouchCancelled(touch, event);
                            // The claim ends with the touch, as for ENDED; a pointer left behind
                            // could match a later touch at the same address.
                            if (listener->isRegistered()) {
                                auto it = std::find(claimed.begin(), claimed.end(), touch);
                                if (it != claimed.end())
                                    claimed.erase(it);
                            }
                            break;
                        default:
                            break;
                        }
                    }
                }

                // Checked before swallowing: a stopped event skips the all-at-once phase, so its
                // touch list no longer matters.
                if (event->isStopped())
                    return true;

                // Swallowing applies to later codes too, since a claimed MOVED or ENDED also sets
                // isClaimed. A listener removed during its own callback does not swallow the
                // touch.
                if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                    if (isNeedsMutableSet && mutableIndex < mutableTouches.size()) {
                        mutableTouches.erase(mutableTouches.begin() + ssize_t(mutableIndex));
                        isSwallowed = true;
                    }
                    // Ends the walk for this touch alone; the loop over the touches goes on with
                    // the next one.
                    return true;
                }
                return false;
            };

            dispatchEventToListeners(oneByOneListeners, onTouchEvent);
            // The walk also returns early after a swallow, so the event itself is asked whether it
            // was stopped. A stop skips the remaining touches and the second phase, but pending
            // additions and removals still have to be applied.
            if (event->isStopped()) {
                updateListeners(event);
                return;
            }

            if (!isSwallowed)
                ++mutableIndex;
        }
    }

    // All-at-once phase, with the touches nobody swallowed.
    if (allAtOnceListeners && !mutableTouches.empty()) {
        WalkGuard walkGuard(_walkingIDs, allAtOnceID);

        // Each listener gets the remaining touches in one call, unlike in the first phase: with A,
        // B, C and B swallowed, it receives A and C together.
        auto onTouchesEvent = [&](EventListener* l) -> bool {
            auto listener = static_cast<EventListenerTouchAllAtOnce*>(l);
            if (!listener->isRegistered())
                return false;

            event->setCurrentTarget(listener->getAssociatedNode());

            switch (event->getEventCode()) {
            case EventTouch::EventCode::BEGAN:
                if (listener->onTouchesBegan)
                    listener->onTouchesBegan(mutableTouches, event);
                break;
            case EventTouch::EventCode::MOVED:
                if (listener->onTouchesMoved)
                    listener->onTouchesMoved(mutableTouches, event);
                break;
            case EventTouch::EventCode::ENDED:
                if (listener->onTouchesEnded)
                    listener->onTouchesEnded(mutableTouches, event);
                break;
            case EventTouch::EventCode::CANCELLED:
                if (listener->onTouchesCancelled)
                    listener->onTouchesCancelled(mutableTouches, event);
                break;
            default:
                break;
            }

            return event->isStopped();
        };

        dispatchEventToListeners(allAtOnceListeners, onTouchesEvent);
        if (event->isStopped()) {
            updateListeners(event);
            return;
        }
    }

    updateListeners(event);
}

// ---- end of a dispatch ----

void EventDispatcher::cleanListeners(const EventListener::ListenerID& listenerID)
{
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr)
        return;

    auto compact = [](std::vector<EventListener*>* list) {
        for (auto it = list->begin(); it != list->end();) {
            EventListener* l = *it;
            // Removal during a dispatch left the list's reference in place; it is given up here,
            // after the entry has been erased.
            if (!l->isRegistered()) {
                it = list->erase(it);
                l->release();
            } else {
                ++it;
            }
        }
    };

    if (std::vector<EventListener*>* sceneGraphListeners = listeners->getSceneGraphPriorityListeners()) {
        compact(sceneGraphListeners);
        if (sceneGraphListeners->empty())
            listeners->clearSceneGraphListeners();
    }
    if (std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners()) {
        compact(fixedListeners);
        if (fixedListeners->empty()) {
            listeners->clearFixedListeners();
        } else {
            // Erased negative-priority listeners move the boundary. (When
            // the list is out of order the id is dirty and the next
            // dispatch sorts it and sets the boundary again.)
            ssize_t index = 0;
            // Example: with -3, -1, 2 the boundary is 2; once -3 has been erased, the count over
            // -1, 2 gives 1.
            for (EventListener* l : *fixedListeners) {
                if (l->getFixedPriority() >= 0)
                    break;
                ++index;
            }
            listeners->setGt0Index(index);
        }
    }
}

void EventDispatcher::updateListeners(Event* event)
{
    // Only the outermost dispatch changes the lists: a nested one may run
    // while an outer walk still reads them by index.
    if (_inDispatch > 1)
        return;

    if (event->getType() == Event::Type::TOUCH) {
        cleanListeners(EventListenerTouchOneByOne::LISTENER_ID);
        cleanListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        cleanListeners(listenerIDForEvent(event));
    }
    // Callbacks may have removed listeners of ids other than the one dispatched; those lists are
    // cleaned here.
    for (const auto& id : _idsToClean)
        cleanListeners(id);
    _idsToClean.clear();

    // Empty entries go before the queue is applied; forceAddEventListener makes a new entry if a
    // queued listener needs the id.
    for (auto iter = _listenerMap.begin(); iter != _listenerMap.end();) {
        if (iter->second->empty()) {
            _priorityDirtyFlagMap.erase(iter->first);
            delete iter->second;
            iter = _listenerMap.erase(iter);
        } else {
            ++iter;
        }
    }

    if (!_toAddedListeners.empty()) {
        // The retain taken when each was queued becomes the list's reference.
        std::vector<EventListener*> toAdd;
        // Swapped out first, so the loop runs over a local vector while the member is already
        // empty. The swap also takes away the reserved capacity, hence the reserve after the loop.
        toAdd.swap(_toAddedListeners);
        for (EventListener* l : toAdd)
            forceAddEventListener(l);
        _toAddedListeners.reserve(50);
    }
}

} // namespace cc
