#include "2d/actions/ActionManager.h"

#include "2d/actions/Action.h"
#include "2d/Node.h"
#include "base/Log.h"

#include <algorithm>
#include <iterator>

namespace cc {

// Structural changes (array, table) are always finished before anything is
// released: releasing an action or a node may run destructors that call back
// into the manager.

ActionManager::ActionManager() = default;

ActionManager::~ActionManager()
{
    removeAllActions();
}

ActionManager::TargetEntry* ActionManager::findEntry(const Node* target) const
{
    auto found = _lookup.find(target);
    return found == _lookup.end() ? nullptr : &*found->second;
}

bool ActionManager::isListed(Action* action)
{
    TargetEntry* entry = findEntry(action->getOriginalTarget());
    return entry && std::find(entry->actions.begin(), entry->actions.end(), action) != entry->actions.end();
}

void ActionManager::forgetTargets(Action* action)
{
    // Walked with a stack of its own: a long Sequence nests as deep as it is
    // long. An action whose targets are already null is not entered again,
    // which also ends the walk of an action placed inside itself.
    _forgetting.clear();
    _forgetting.push_back(action);
    while (!_forgetting.empty()) {
        Action* a = _forgetting.back();
        _forgetting.pop_back();
        a->setTarget(nullptr);
        a->setOriginalTarget(nullptr);
        for (size_t i = 0; Action* inner = a->innerActionAt(i); ++i) {
            if ((inner->getTarget() || inner->getOriginalTarget()) && !isListed(inner))
                _forgetting.push_back(inner);
        }
    }
}

void ActionManager::releaseDropped(Action* action)
{
    // Nothing keeps the nodes of a dropped action alive any more, while the
    // action, or one of the actions inside it, may live on (a script holds
    // it): the whole tree forgets its nodes. An action the manager still
    // runs on its own keeps them.
    if (!isListed(action))
        forgetTargets(action);
    action->release();
}

void ActionManager::deleteEntry(TargetEntry* entry, std::vector<Node*>* deferredRelease)
{
    Node* target = entry->target;
    std::vector<Action*> actions;
    actions.swap(entry->actions);
    auto found = _lookup.find(target);
    if (found != _lookup.end()) {
        _entries.erase(found->second);
        _lookup.erase(found);
    }
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        releaseDropped(*it);
    if (deferredRelease)
        deferredRelease->push_back(target);
    else
        target->release();
}

void ActionManager::removeActionAtIndex(ssize_t index, TargetEntry* entry)
{
    Action* action = entry->actions[size_t(index)];
    const bool running = action == entry->currentAction;
    if (running && !entry->currentActionSalvaged) {
        // Removed while it runs: kept alive until its step returns.
        action->retain();
        entry->currentActionSalvaged = true;
    }
    entry->actions.erase(entry->actions.begin() + index);
    if (entry->actionIndex >= index)
        entry->actionIndex -= 1;
    if (entry->actions.empty()) {
        if (_currentTarget == entry)
            _currentTargetSalvaged = true;
        else
            deleteEntry(entry);
    }
    // The running action's last reference goes after its step.
    if (running)
        action->release();
    else
        releaseDropped(action);
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target) {
        log("ActionManager::addAction: null %s ignored", action ? "target" : "action");
        return;
    }

    TargetEntry* entry = findEntry(target);
    if (!entry) {
        auto it = _entries.emplace(_entries.end());
        it->target = target;
        it->paused = paused;
        target->retain();
        _lookup[target] = it;
        entry = &*it;
    } else if (std::find(entry->actions.begin(), entry->actions.end(), action) != entry->actions.end()) {
        log("ActionManager::addAction: action already running on this node");
        return;
    }

    if (entry->actions.capacity() == 0)
        entry->actions.reserve(4);
    entry->actions.push_back(action);
    action->retain();

    action->startWithTarget(target);
}

void ActionManager::removeAllActions()
{
    // Hold the nodes: removing one node's actions may release another node.
    Vector<Node*> targets;
    targets.reserve(ssize_t(_entries.size()));
    for (const TargetEntry& entry : _entries)
        targets.pushBack(entry.target);
    for (Node* target : targets)
        removeAllActionsFromTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    if (!target)
        return;
    TargetEntry* entry = findEntry(target);
    if (!entry)
        return;

    Action* running = nullptr;
    if (entry->currentAction
        && std::find(entry->actions.begin(), entry->actions.end(), entry->currentAction) != entry->actions.end()) {
        running = entry->currentAction;
        if (!entry->currentActionSalvaged) {
            running->retain();
            entry->currentActionSalvaged = true;
        }
    }

    std::vector<Action*> actions;
    actions.swap(entry->actions);
    if (_currentTarget == entry) {
        _currentTargetSalvaged = true;
        // The step index would usually stay as it is; it restarts so that
        // actions added to the node later in this turn (from index 0) are
        // still stepped in this tick.
        entry->actionIndex = -1;
    } else {
        deleteEntry(entry);
    }

    // The running action's last reference goes after its step.
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        if (*it == running)
            (*it)->release();
        else
            releaseDropped(*it);
    }
}

void ActionManager::removeAction(Action* action)
{
    if (!action)
        return;
    TargetEntry* entry = findEntry(action->getOriginalTarget());
    if (!entry)
        return;
    auto it = std::find(entry->actions.begin(), entry->actions.end(), action);
    if (it != entry->actions.end())
        removeActionAtIndex(ssize_t(it - entry->actions.begin()), entry);
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    TargetEntry* entry = findEntry(target);
    if (!entry)
        return;
    for (size_t i = 0; i < entry->actions.size(); ++i) {
        Action* action = entry->actions[i];
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(ssize_t(i), entry);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    TargetEntry* entry = findEntry(target);
    if (!entry)
        return;
    size_t limit = entry->actions.size();
    size_t i = 0;
    while (i < limit) {
        Action* action = entry->actions[i];
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(ssize_t(i), entry);
            --limit;
            // The removal may have deleted the entry, or a destructor run by
            // it may have changed the node's actions.
            entry = findEntry(target);
            if (!entry)
                return;
            limit = std::min(limit, entry->actions.size());
        } else {
            ++i;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    TargetEntry* entry = findEntry(target);
    if (!entry)
        return nullptr;
    for (Action* action : entry->actions)
        if (action->getTag() == tag)
            return action;
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    TargetEntry* entry = findEntry(target);
    return entry ? ssize_t(entry->actions.size()) : 0;
}

void ActionManager::pauseTarget(Node* target)
{
    if (TargetEntry* entry = findEntry(target))
        entry->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (TargetEntry* entry = findEntry(target))
        entry->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions()
{
    Vector<Node*> paused;
    for (TargetEntry& entry : _entries) {
        if (!entry.paused) {
            entry.paused = true;
            paused.pushBack(entry.target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targetsToResume)
{
    for (Node* target : targetsToResume)
        resumeTarget(target);
}

void ActionManager::update(float dt)
{
    // A tick started from inside a tick (an action driving the manager) is
    // ignored rather than stepping the same actions twice over.
    if (_updating)
        return;
    _updating = true;
    // The current entry is never deleted during its turn (removals only set
    // the emptied flag), so its list position stays valid; the successor is
    // read after the turn, when entries deleted meanwhile are already gone.
    // Nodes of entries deleted at the end of their turn are released after
    // the pass: a node's destructor may remove the actions of the successor.
    std::vector<Node*> deferredRelease;
    for (auto it = _entries.begin(); it != _entries.end();) {
        TargetEntry* entry = &*it;
        // The entries, their action lists and the actions live in separate
        // allocations: fetching the next node's first action while this one
        // is stepped hides most of the memory latency of large scenes.
        auto ahead = std::next(it);
        if (ahead != _entries.end() && !ahead->actions.empty())
            __builtin_prefetch(ahead->actions.front());
        _currentTarget = entry;
        _currentTargetSalvaged = false;

        if (!entry->paused) {
            // The count is re-read before every action: actions added during
            // the loop are stepped in this tick.
            for (entry->actionIndex = 0; entry->actionIndex < ssize_t(entry->actions.size()); ++entry->actionIndex) {
                Action* action = entry->actions[size_t(entry->actionIndex)];
                entry->currentAction = action;
                entry->currentActionSalvaged = false;

                action->step(dt);

                if (entry->currentActionSalvaged) {
                    // Removed during its own step: drop the reference that
                    // kept it alive.
                    entry->currentAction = nullptr;
                    releaseDropped(action);
                } else if (action->isDone()) {
                    action->stop();
                    if (entry->currentActionSalvaged) {
                        // It removed itself from inside stop.
                        entry->currentAction = nullptr;
                        releaseDropped(action);
                    } else {
                        entry->currentAction = nullptr;
                        // Removed from this entry by identity rather than via
                        // its original target, which may have been changed
                        // while it ran and would leave it here for ever.
                        auto found = std::find(entry->actions.begin(), entry->actions.end(), action);
                        if (found != entry->actions.end())
                            removeActionAtIndex(ssize_t(found - entry->actions.begin()), entry);
                    }
                }
                entry->currentAction = nullptr;
            }
        }

        auto next = std::next(it);
        if (_currentTargetSalvaged && entry->actions.empty()) {
            _currentTarget = nullptr;
            deleteEntry(entry, &deferredRelease);
        }
        it = next;
    }
    _currentTarget = nullptr;
    _updating = false;
    for (Node* target : deferredRelease)
        target->release();
}

} // namespace cc
