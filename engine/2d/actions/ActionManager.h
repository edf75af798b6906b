#pragma once
// Owns every running action, grouped by target node, and steps them once per
// frame. Actions may add or remove actions of any node, themselves and their
// own target included, from inside their step or stop.

#include "base/Ref.h"
#include "base/Vector.h"

#include <list>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace cc {

class Action;
class Node;

class ActionManager : public Ref {
public:
    ActionManager();
    // Removes every action (without stopping them) and releases the nodes.
    ~ActionManager() override;

    // Appends and retains the action, retains the node while it has actions,
    // and starts the action on it. A node that already has actions keeps its
    // paused state; paused applies to a node's first action only.
    void addAction(Action* action, Node* target, bool paused);

    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    // Removes the action from the actions of its original target; it is not
    // stopped.
    void removeAction(Action* action);
    // The first action with that tag whose original target is the node.
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);

    // The first of the node's actions with that tag, or null.
    Action* getActionByTag(int tag, const Node* target) const;
    // Paused and not yet stepped actions included.
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Pauses every running node and returns them.
    Vector<Node*> pauseAllRunningActions();
    void resumeTargets(const Vector<Node*>& targetsToResume);

    // Steps every action of every unpaused node; finished actions are stopped
    // and removed. A call made from inside a running update (an action's
    // callback updating its own manager) does nothing: it would step and
    // remove entries under the running pass.
    void update(float dt);

private:
    struct TargetEntry {
        std::vector<Action*> actions; // each holds one reference
        Node* target = nullptr;       // retained
        ssize_t actionIndex = 0;      // action being stepped
        Action* currentAction = nullptr;
        bool currentActionSalvaged = false;
        bool paused = false;
    };
    using EntryList = std::list<TargetEntry>;

    TargetEntry* findEntry(const Node* target) const;
    void removeActionAtIndex(ssize_t index, TargetEntry* entry);
    // Unlinks and frees the entry and releases its node, or hands the node
    // to deferredRelease when given.
    void deleteEntry(TargetEntry* entry, std::vector<Node*>* deferredRelease = nullptr);
    // Whether the action is in its original target's list.
    bool isListed(Action* action);
    // Releases an action the manager no longer lists.
    void releaseDropped(Action* action);
    // Clears the targets of the action and of the actions inside it.
    void forgetTargets(Action* action);

    // Insertion-ordered table of target entries.
    EntryList _entries;
    std::unordered_map<const Node*, EntryList::iterator> _lookup;
    TargetEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updating = false;
    std::vector<Action*> _forgetting; // forgetTargets' stack, kept for reuse
};

} // namespace cc
