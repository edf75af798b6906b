/*
 * Routes multi-touch input to the script-side nodes registered as touchable. Registering the first
 * node attaches one touch listener, and removing the last one tears the manager down. When touches
 * begin, the nodes are sorted front to back and hit-tested, and those that accept become targets,
 * which receive the later phases until the gesture ends or is cancelled. Ancestors get a capture
 * call before the node itself is told. Scripts may add or remove nodes from inside these
 * callbacks, so removal waits for the end of a delivery and teardown for the end of the outermost
 * callback.
 */
#include "lua/LuaTouchEventManager.h"

#include "2d/Scene.h"
#include "director/Director.h"
#include "2d/SceneUtils.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"

#include <algorithm>
#include <cstdio>

namespace cc {

namespace {
// Null until getInstance succeeds, and null again once destroyWhenIdle has run.
LuaTouchEventManager* s_touchManager = nullptr;

// The node comes first and its outermost ancestor last. Callers walk the result backwards, so
// captures run from the outermost ancestor down to the node itself.
std::vector<LuaEventNode*> pathOf(LuaEventNode* node)
{
    std::vector<LuaEventNode*> path;
    for (LuaEventNode* e = node; e; e = e->getParent())
        path.push_back(e);
    return path;
}
} // namespace

// ---- LuaTouchTargetNode ----

LuaTouchTargetNode::LuaTouchTargetNode(LuaEventNode* node)
    : _node(node)
    , _touchMode(node->getTouchMode())
{
    // Keeps the node alive for as long as the target exists, even if a script drops it in
    // mid-gesture; the destructor gives the reference back.
    _node->retain();
}

LuaTouchTargetNode::~LuaTouchTargetNode() { _node->release(); }

// The result is autoreleased, so a target survives only if it is pushed into _touchTargets. Gives
// null when allocation fails.
LuaTouchTargetNode* LuaTouchTargetNode::create(LuaEventNode* node)
{
    auto* t = new (std::nothrow) LuaTouchTargetNode(node);
    if (t)
        t->autorelease();
    return t;
}

// Null means that the finger this target follows is not in the batch, in which case
// deliverLaterPhase skips the target.
Touch* LuaTouchTargetNode::findTouch(const std::vector<Touch*>& touches) const
{
    for (Touch* t : touches)
        if (t->getID() == _touchId)
            return t;
    return nullptr;
}

// ---- LuaTouchEventManager ----

LuaTouchEventManager::LuaTouchEventManager()
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreAnchorPointForPosition(true);
    _touchableNodes.reserve(100);
    _touchTargets.reserve(10);
}

LuaTouchEventManager* LuaTouchEventManager::getInstance()
{
    // If init fails, the pointer stays null and the next call tries again.
    if (!s_touchManager) {
        auto* m = new (std::nothrow) LuaTouchEventManager();
        if (m && m->init())
            s_touchManager = m;
        else
            delete m;
    }
    return s_touchManager;
}

// Unlike getInstance, this creates nothing, so callers must expect null.
LuaTouchEventManager* LuaTouchEventManager::peekInstance() { return s_touchManager; }

std::string LuaTouchEventManager::getDescription() const
{
    char text[64];
    snprintf(text, sizeof(text), "<LuaTouchEventManager | tag = %d>", getTag());
    return text;
}

bool LuaTouchEventManager::init()
{
    _running = true;
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

void LuaTouchEventManager::cleanup()
{
    // The order, map and list are emptied before the listener goes. The listener's callbacks hold
    // a bare pointer to this manager, so it must be detached before the manager is freed.
    _nodeOrder.clear();
    _touchableNodes.clear();
    _touchTargets.clear();
    _nodeMap.clear();
    if (_listener) {
        _eventDispatcher->removeEventListener(_listener);
        _listener->release();
        _listener = nullptr;
    }
    _running = false;
}

void LuaTouchEventManager::addTouchableNode(LuaEventNode* node)
{
    Node* n = node->getNode();
    // A node without a native node, or one already registered, is ignored, so each entry appears
    // once in the list.
    if (!n || _touchableNodes.contains(node))
        return;
    _touchableNodes.pushBack(node);
    _nodeMap[n] = node;
    if (!_listening)
        startListening();
}

void LuaTouchEventManager::removeTouchableNode(LuaEventNode* node)
{
    if (_dispatching)
        return; // the clean-up after the delivery removes it
    if (!_touchableNodes.contains(node))
        return;
    // The list may hold the last reference, so this one keeps the node valid until both containers
    // have let go of it.
    node->retain();
    _nodeMap.erase(node->getServedNode());
    _touchableNodes.eraseObject(node);
    node->release();
    if (_touchableNodes.empty() && _listening) {
        _listening = false;
        destroyWhenIdle();
    }
}

// With a callback on the stack this only sets a flag, and the callback repeats the request when
// its depth is back to zero. The shared pointer is cleared before the cleanup, so a later
// getInstance builds a fresh manager. The final release drops the reference held since creation.
void LuaTouchEventManager::destroyWhenIdle()
{
    if (_callbackDepth > 0) {
        _destroyPending = true;
        return;
    }
    if (s_touchManager == this)
        s_touchManager = nullptr;
    cleanup();
    release();
}

void LuaTouchEventManager::startListening()
{
    if (!_listener) {
        _listener = EventListenerTouchAllAtOnce::create();
        _listener->retain();
        _listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
        _listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
        _listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
        _listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) { onTouchesCancelled(t, e); };
        _eventDispatcher->addEventListenerWithFixedPriority(_listener, -1);
    }
    _listening = true;
}

// Children must already be sorted by local Z: the first loop stops at the first child that is not
// negative. Within one global Z, a parent with children at -1 and 0 is numbered child -1 as 1,
// parent as 2, child 0 as 3. Only nodes found in _nodeMap get a number.
void LuaTouchEventManager::numberNodesInDrawOrder(Node* node, bool root)
{
    const Vector<Node*>& children = node->getChildren();
    size_t i = 0;
    for (; i < size_t(children.size()); ++i) {
        Node* child = children.at(ssize_t(i));
        if (!child || child->getLocalZOrder() >= 0)
            break;
        numberNodesInDrawOrder(child, false);
    }
    if (_nodeMap.count(node))
        _globalZBuckets[node->getGlobalZOrder()].push_back(node);
    for (; i < size_t(children.size()); ++i) {
        if (Node* child = children.at(ssize_t(i)))
            numberNodesInDrawOrder(child, false);
    }
    // Numbers are given out only after the whole tree has been walked, because global Z takes
    // precedence over tree position. The counter starts from 1, which leaves 0 to mean "not in the
    // running scene".
    if (root) {
        for (auto& bucket : _globalZBuckets)
            for (Node* n : bucket.second)
                _nodeOrder[n] = ++_orderCounter;
        _globalZBuckets.clear();
    }
}

void LuaTouchEventManager::orderTouchableNodes()
{
    if (_touchableNodes.empty())
        return;
    _orderCounter = 0;
    _nodeOrder.clear();
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene)
        return;
    numberNodesInDrawOrder(scene, true);
    auto orderOf = [this](LuaEventNode* e) {
        auto it = _nodeOrder.find(e->getServedNode());
        return it == _nodeOrder.end() ? 0 : it->second;
    };
    std::vector<LuaEventNode*> nodes(_touchableNodes.begin(), _touchableNodes.end());
    // Descending order puts the node drawn last in front, so it is offered the touch first. Nodes
    // outside the scene count as 0 and go to the end, and the stable sort keeps ties in their
    // former order.
    std::stable_sort(nodes.begin(), nodes.end(), [&](LuaEventNode* a, LuaEventNode* b) { return orderOf(a) > orderOf(b); });
    Vector<LuaEventNode*> sorted;
    sorted.reserve(100);
    for (LuaEventNode* e : nodes)
        sorted.pushBack(e);
    _touchableNodes = sorted;
}

void LuaTouchEventManager::onTouchesBegan(const std::vector<Touch*>& touches, Event* event)
{
    if (!_listening || _touchableNodes.empty())
        return;
    // Holds the manager through the callback, since destroyWhenIdle near the end may drop the
    // creation reference. The matching release must stay the last statement.
    retain();
    ++_callbackDepth;
    for (Touch* t : touches)
        _touchingIds.insert(t->getID());
    // A gesture is already under way, so new fingers are reported to its existing targets and no
    // further node is hit-tested.
    if (!_touchTargets.empty()) {
        _dispatching = true;
        deliverLaterPhase(LuaEventNode::ADDED, touches, event);
        _dispatching = false;
        purgeDisabledNodes();
    } else {
        orderTouchableNodes();
        // A snapshot: scripts may enable or disable nodes while it is walked.
        Vector<LuaEventNode*> nodes = _touchableNodes;
        for (LuaEventNode* node : nodes) {
            bool eligible = true;
            // One stopped, hidden or capture-disabled ancestor is enough to rule the node out.
            for (LuaEventNode* e = node; e; e = e->getParent()) {
                if (!e->isRunning() || !e->isVisible() || !e->isTouchCaptureEnabled()) {
                    eligible = false;
                    break;
                }
            }
            if (!eligible || !node->getNode())
                continue;
            Rect box = utils::getCascadeBoundingBox(node->getNode());
            LuaTouchTargetNode* target = nullptr;
            Touch* touch = nullptr;
            for (Touch* t : touches) {
                Vec2 p = Director::getInstance()->convertToGL(t->getLocationInView());
                if (box.containsPoint(p)) {
                    if (!target)
                        target = LuaTouchTargetNode::create(node);
                    // In one-by-one mode the target is bound to the first touch inside the box.
                    // Otherwise one touch inside is enough and the node later receives the whole
                    // batch.
                    if (target->getTouchMode() == LuaEventNode::ONE_BY_ONE) {
                        target->setTouchId(t->getID());
                        touch = t;
                        break;
                    }
                }
            }
            if (!target)
                continue;
            std::vector<LuaEventNode*> path = pathOf(node);
            bool captured = true;
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
                if (target->getTouchMode() == LuaEventNode::ONE_BY_ONE) {
                    // An ancestor, or the node itself, can refuse here; the node is then skipped
                    // and does not swallow the touch, so nodes behind it are still tried.
                    if (!(*it)->captureTouchBegan(touch, node)) {
                        captured = false;
                        break;
                    }
                } else {
                    (*it)->captureTouchesBegan(touches, node);
                }
            }
            if (!captured)
                continue;
            if (target->getTouchMode() == LuaEventNode::ONE_BY_ONE) {
                // A node that returns false gets no later phases of this touch.
                if (node->touchBegan(touch, event))
                    _touchTargets.pushBack(target);
            } else {
                node->touchesBegan(touches, event);
                _touchTargets.pushBack(target);
            }
            if (node->isTouchSwallowEnabled())
                break;
        }
    }
    --_callbackDepth;
    if (_destroyPending && _callbackDepth == 0) {
        _destroyPending = false;
        destroyWhenIdle();
    }
    release();
}

void LuaTouchEventManager::deliverLaterPhase(int kind, const std::vector<Touch*>& touches, Event* event)
{
    // Works on a copy because entries are erased from _touchTargets during the walk. The copy also
    // keeps each target, and through it the node, alive while scripts run.
    Vector<LuaTouchTargetNode*> targets = _touchTargets;
    for (LuaTouchTargetNode* target : targets) {
        LuaEventNode* node = target->getNode();
        // A node that has left the running scene is dropped without an ended or cancelled call.
        if (!node->isRunning()) {
            _touchTargets.eraseObject(target);
            continue;
        }
        bool single = target->getTouchMode() == LuaEventNode::ONE_BY_ONE;
        Touch* touch = nullptr;
        if (single) {
            touch = target->findTouch(touches);
            if (!touch)
                continue;
        }
        std::vector<LuaEventNode*> path = pathOf(node);
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            LuaEventNode* e = *it;
            switch (kind) {
            case LuaEventNode::MOVED:
                // The cast gives both arms type void; the capture result is ignored, so a move
                // cannot be refused.
                single ? (void)e->captureTouchMoved(touch, node) : e->captureTouchesMoved(touches, node);
                break;
            case LuaEventNode::ENDED:
                single ? e->captureTouchEnded(touch, node) : e->captureTouchesEnded(touches, node);
                break;
            case LuaEventNode::CANCELLED:
                single ? e->captureTouchCancelled(touch, node) : e->captureTouchesCancelled(touches, node);
                break;
            case LuaEventNode::ADDED:
                // A one-by-one target keeps to its own finger and is not told about additional
                // ones.
                if (!single)
                    e->captureTouchesAdded(touches, node);
                break;
            case LuaEventNode::REMOVED:
                single ? e->captureTouchEnded(touch, node) : e->captureTouchesRemoved(touches, node);
                break;
            }
        }
        switch (kind) {
        case LuaEventNode::MOVED:
            single ? node->touchMoved(touch, event) : node->touchesMoved(touches, event);
            break;
        case LuaEventNode::ENDED:
            single ? node->touchEnded(touch, event) : node->touchesEnded(touches, event);
            break;
        case LuaEventNode::CANCELLED:
            single ? node->touchCancelled(touch, event) : node->touchesCancelled(touches, event);
            break;
        case LuaEventNode::ADDED:
            if (!single)
                node->touchesAdded(touches, event);
            break;
        case LuaEventNode::REMOVED:
            // Its own finger was lifted while others remain down, so for this target the touch has
            // ended and it leaves the list.
            if (single) {
                node->touchEnded(touch, event);
                _touchTargets.eraseObject(target);
            } else {
                node->touchesRemoved(touches, event);
            }
            break;
        }
    }
}

void LuaTouchEventManager::onTouchesMoved(const std::vector<Touch*>& touches, Event* event)
{
    retain();
    ++_callbackDepth;
    _dispatching = true;
    deliverLaterPhase(LuaEventNode::MOVED, touches, event);
    // Must be reset before the purge, because removeTouchableNode does nothing while the flag is
    // set.
    _dispatching = false;
    purgeDisabledNodes();
    --_callbackDepth;
    if (_destroyPending && _callbackDepth == 0) {
        _destroyPending = false;
        destroyWhenIdle();
    }
    release();
}

void LuaTouchEventManager::onTouchesEnded(const std::vector<Touch*>& touches, Event* event)
{
    retain();
    ++_callbackDepth;
    // Lifted fingers are erased first so that the set shows what remains. With fingers 0 and 1
    // down, lifting 0 leaves one and delivers REMOVED; lifting 1 then leaves none and delivers
    // ENDED.
    for (Touch* t : touches)
        _touchingIds.erase(t->getID());
    _dispatching = true;
    deliverLaterPhase(_touchingIds.empty() ? LuaEventNode::ENDED : LuaEventNode::REMOVED, touches, event);
    _dispatching = false;
    purgeDisabledNodes();
    if (_touchingIds.empty())
        _touchTargets.clear();
    --_callbackDepth;
    if (_destroyPending && _callbackDepth == 0) {
        _destroyPending = false;
        destroyWhenIdle();
    }
    release();
}

void LuaTouchEventManager::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event)
{
    retain();
    ++_callbackDepth;
    _dispatching = true;
    deliverLaterPhase(LuaEventNode::CANCELLED, touches, event);
    _dispatching = false;
    purgeDisabledNodes();
    // Cancelling any touch ends the whole gesture: targets and finger ids are dropped, even for
    // fingers not in this batch.
    _touchTargets.clear();
    _touchingIds.clear();
    --_callbackDepth;
    if (_destroyPending && _callbackDepth == 0) {
        _destroyPending = false;
        destroyWhenIdle();
    }
    release();
}

void LuaTouchEventManager::purgeDisabledNodes()
{
    // Collected first because removeTouchableNode changes the list being read. Removing the last
    // node requests teardown, which is why callers purge before lowering _callbackDepth.
    std::vector<LuaEventNode*> disabled;
    for (LuaEventNode* e : _touchableNodes)
        if (!e->isTouchEnabled())
            disabled.push_back(e);
    for (LuaEventNode* e : disabled)
        removeTouchableNode(e);
}

} // namespace cc
