#pragma once
// Files every registered event listener by id and hands each dispatched
// event to the listeners of its id in a fixed order.

#include "base/EventListener.h"
#include "base/Ref.h"

#include <functional>
#include <set>
#include <sys/types.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace cc {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;

// Order of one dispatch: listeners with a negative fixed priority (ascending),
// then listeners attached to nodes (front-most node first: higher global
// z-order, then later in the tree's drawing order), then listeners with a
// positive fixed priority (ascending). Listeners may be added and removed
// from inside callbacks: additions wait and removals leave an unregistered
// entry behind until the outermost dispatch ends.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher();

    // The listener is ordered by its node's place in the running scene and
    // stays paused until the node is running. Ignored when the listener is
    // not available (see EventListener::checkAvailable).
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // fixedPriority must not be 0 (reserved for scene-graph listeners).
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // Creates a custom listener for the name and adds it with fixed priority 1.
    EventListenerCustom* addCustomEventListener(const std::string& eventName, const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    // Spares the listeners of the engine's internal custom events.
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // Only for listeners with a fixed priority; others are left alone.
    void setPriority(EventListener* listener, int fixedPriority);

    // While disabled, dispatchEvent does nothing at all.
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // Called by a node whose z-order changed: its listeners (and those of its
    // subtree) are re-sorted at the next dispatch of their ids.
    void setDirtyForNode(Node* node);

    // True when some listener (registered or waiting to be added) has the id.
    bool hasEventListener(const EventListener::ListenerID& listenerID) const;

    // Depth of the dispatches in progress (0 outside any dispatch).
    int getInDispatchCount() const { return _inDispatch; }

protected:
    // Pauses or resumes the listeners of a node (and its subtree).
    void setPausedForTarget(Node* target, bool paused, bool recursive);
    // The listeners of one id.
    class EventListenerVector {
    public:
        EventListenerVector();
        ~EventListenerVector();
        EventListenerVector(const EventListenerVector&) = delete;
        EventListenerVector& operator=(const EventListenerVector&) = delete;

        size_t size() const;
        bool empty() const;
        void push_back(EventListener* item);
        void clearSceneGraphListeners();
        void clearFixedListeners();
        void clear();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners; }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners; }
        ssize_t getGt0Index() const { return _gt0Index; }
        void setGt0Index(ssize_t index) { _gt0Index = index; }

    private:
        std::vector<EventListener*>* _fixedListeners;
        std::vector<EventListener*>* _sceneGraphListeners;
        ssize_t _gt0Index;
    };

    enum class DirtyFlag {
        NONE = 0,
        FIXED_PRIORITY = 1 << 0,
        SCENE_GRAPH_PRIORITY = 1 << 1,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    EventListenerVector* getListeners(const EventListener::ListenerID& listenerID) const;
    void updateDirtyFlagForSceneGraph();
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void updateListeners(Event* event);
    void dispatchTouchEvent(EventTouch* event);
    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    void dispatchEventToListeners(EventListenerVector* listeners, const std::function<bool(EventListener*)>& onEvent);
    void setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag);
    void visitTarget(Node* node, bool isRootNode);
    // Erases the unregistered listeners of one id and releases them.
    void cleanListeners(const EventListener::ListenerID& listenerID);

    std::unordered_map<EventListener::ListenerID, EventListenerVector*> _listenerMap;
    std::unordered_map<EventListener::ListenerID, DirtyFlag> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::vector<EventListener*>*> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch;
    bool _isEnabled;
    int _nodePriorityIndex;
    std::set<std::string> _internalCustomListenerIDs;
    // Ids whose lists got unregistered entries while a dispatch ran; the
    // outermost dispatch compacts them when it ends.
    std::set<EventListener::ListenerID> _idsToClean;
    // Ids whose lists a dispatch is walking now (with the depth): a nested
    // dispatch does not re-sort them under the outer walk.
    std::unordered_map<EventListener::ListenerID, int> _walkingIDs;
};

} // namespace cc
