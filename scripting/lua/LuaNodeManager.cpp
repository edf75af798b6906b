/*
 * Makes nodes touchable for Lua by pairing each with a companion held in one lazily built manager.
 * The Lua-facing functions at the end look up or create a companion and change its settings;
 * enabling touch registers it with the touch manager, whose calls come back through the capture
 * and target methods. Those all funnel into two dispatch methods, which build an event table and
 * call the Lua dispatcher on the engine's shared stack. Detaching follows a fixed order: disable
 * touch, forget the node, then drop the companion, which may destroy the manager as well.
 */
#include "lua/LuaNodeManager.h"

#include "2d/Node.h"
#include "director/Director.h"
#include "2d/SceneUtils.h"
#include "base/Touch.h"
#include "lua/LuaBinder.h"
#include "lua/LuaConversions.h"
#include "lua/LuaEngine.h"
#include "lua/LuaTouchEventManager.h"
#include "lua/LuaValue.h"

#include <cstdio>

namespace cc {

namespace {
// Null until first use and again once the last companion is removed, so a pointer to the manager
// must not be kept across removeLuaNode.
LuaNodeManager* s_nodeManager = nullptr;

// The array order must match TouchKind, because the kind is the index: 3 gives "cancelled", while
// 6 or -1 gives null and makes the dispatch methods drop the event.
const char* kindName(int kind)
{
    static const char* const names[] = {"began", "moved", "ended", "cancelled", "added", "removed"};
    return kind >= 0 && kind <= 5 ? names[kind] : nullptr;
}

const char* phaseName(int phase) { return phase == 0 ? "capturing" : phase == 1 ? "targeting" : "unknown"; }

// Both positions go through convertToGL, so Lua gets the current and the previous point in the
// same coordinate space and can subtract them to get the movement.
void addPoint(LuaValueDict& dict, Touch* touch)
{
    Director* director = Director::getInstance();
    Vec2 p = director->convertToGL(touch->getLocationInView());
    Vec2 prev = director->convertToGL(touch->getPreviousLocationInView());
    dict["x"] = LuaValue::floatValue(p.x);
    dict["y"] = LuaValue::floatValue(p.y);
    dict["prevX"] = LuaValue::floatValue(prev.x);
    dict["prevY"] = LuaValue::floatValue(prev.y);
}
} // namespace

// ---- LuaEventNode ----

LuaEventNode::LuaEventNode(Node* node)
    : _node(node)
{
}

LuaEventNode* LuaEventNode::create(Node* node)
{
    // The new object is autoreleased, so it lasts only if someone retains it; the manager's list
    // does that for the companions it creates.
    auto* e = new (std::nothrow) LuaEventNode(node);
    if (e)
        e->autorelease();
    return e;
}

void LuaEventNode::forgetNode()
{
    // The address is kept so that getServedNode can still answer after the detachment. A second
    // call would overwrite it with null.
    _detachedNode = _node;
    _node = nullptr;
}

LuaEventNode* LuaEventNode::getParent()
{
    if (!_node)
        return nullptr;
    LuaNodeManager* manager = LuaNodeManager::getInstance();
    // Ancestors without a companion are skipped: if only the grandparent has one, that one is
    // returned. The lookup passes false, so walking up creates no companions.
    for (Node* p = _node->getParent(); p; p = p->getParent()) {
        if (LuaEventNode* e = manager->getLuaNodeByNode(p, false))
            return e;
    }
    return nullptr;
}

bool LuaEventNode::isVisible() const
{
    if (!_node)
        return false;
    // The walk starts at the node itself, so one hidden ancestor is enough to make the node count
    // as invisible.
    for (Node* p = _node; p; p = p->getParent())
        if (!p->isVisible())
            return false;
    return true;
}

bool LuaEventNode::isRunning() const { return _node && _node->isRunning(); }

void LuaEventNode::addToTouchManager()
{
    if (LuaTouchEventManager* m = LuaTouchEventManager::getInstance())
        m->addTouchableNode(this);
}

void LuaEventNode::removeFromTouchManager()
{
    if (LuaTouchEventManager* m = LuaTouchEventManager::getInstance())
        m->removeTouchableNode(this);
}

// The capture methods ignore the target argument. Only the single-touch began and moved variants
// hand Lua's answer back to the caller; the others discard it.
bool LuaEventNode::captureTouchBegan(Touch* t, LuaEventNode*) { return dispatchTouchEvent(BEGAN, t, CAPTURING); }
bool LuaEventNode::captureTouchMoved(Touch* t, LuaEventNode*) { return dispatchTouchEvent(MOVED, t, CAPTURING); }
void LuaEventNode::captureTouchEnded(Touch* t, LuaEventNode*) { dispatchTouchEvent(ENDED, t, CAPTURING); }
void LuaEventNode::captureTouchCancelled(Touch* t, LuaEventNode*) { dispatchTouchEvent(CANCELLED, t, CAPTURING); }
void LuaEventNode::captureTouchesBegan(const std::vector<Touch*>& t, LuaEventNode*) { dispatchTouchesEvent(BEGAN, t, CAPTURING); }
void LuaEventNode::captureTouchesMoved(const std::vector<Touch*>& t, LuaEventNode*) { dispatchTouchesEvent(MOVED, t, CAPTURING); }
void LuaEventNode::captureTouchesEnded(const std::vector<Touch*>& t, LuaEventNode*) { dispatchTouchesEvent(ENDED, t, CAPTURING); }
void LuaEventNode::captureTouchesCancelled(const std::vector<Touch*>& t, LuaEventNode*) { dispatchTouchesEvent(CANCELLED, t, CAPTURING); }
void LuaEventNode::captureTouchesAdded(const std::vector<Touch*>& t, LuaEventNode*) { dispatchTouchesEvent(ADDED, t, CAPTURING); }
void LuaEventNode::captureTouchesRemoved(const std::vector<Touch*>& t, LuaEventNode*) { dispatchTouchesEvent(REMOVED, t, CAPTURING); }

void LuaEventNode::setTouchEnabled(bool enabled)
{
    // Repeated calls with the same value stop here, so the companion is added to or removed from
    // the touch manager only on a real change.
    if (_touchEnabled == enabled)
        return;
    _touchEnabled = enabled;
    if (enabled)
        addToTouchManager();
    else
        removeFromTouchManager();
}

void LuaEventNode::setTouchMode(int mode)
{
    if (_touchMode == mode)
        return;
    _touchMode = mode;
    // An enabled companion is taken out and added again so that the touch manager registers it
    // under the new mode. Both calls are needed, since setTouchEnabled(true) alone would return
    // early.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

bool LuaEventNode::touchBegan(Touch* t, Event*)
{
    // Lua's answer is dropped here: in the targeting phase the touch is claimed whatever the
    // handler returns, unlike in captureTouchBegan.
    dispatchTouchEvent(BEGAN, t, TARGETING);
    return true;
}
void LuaEventNode::touchMoved(Touch* t, Event*) { dispatchTouchEvent(MOVED, t, TARGETING); }
void LuaEventNode::touchEnded(Touch* t, Event*) { dispatchTouchEvent(ENDED, t, TARGETING); }
void LuaEventNode::touchCancelled(Touch* t, Event*) { dispatchTouchEvent(CANCELLED, t, TARGETING); }
void LuaEventNode::touchesBegan(const std::vector<Touch*>& t, Event*) { dispatchTouchesEvent(BEGAN, t, TARGETING); }
void LuaEventNode::touchesMoved(const std::vector<Touch*>& t, Event*) { dispatchTouchesEvent(MOVED, t, TARGETING); }
void LuaEventNode::touchesEnded(const std::vector<Touch*>& t, Event*) { dispatchTouchesEvent(ENDED, t, TARGETING); }
void LuaEventNode::touchesCancelled(const std::vector<Touch*>& t, Event*) { dispatchTouchesEvent(CANCELLED, t, TARGETING); }
void LuaEventNode::touchesAdded(const std::vector<Touch*>& t, Event*) { dispatchTouchesEvent(ADDED, t, TARGETING); }
void LuaEventNode::touchesRemoved(const std::vector<Touch*>& t, Event*) { dispatchTouchesEvent(REMOVED, t, TARGETING); }

namespace {

// Pushes the EventDispatcher function and the node's userdata; false (and
// nothing left pushed) when the node has none.
bool pushDispatcherAndNode(LuaStack* stack, Node* node, int phase)
{
    lua_State* L = stack->getLuaState();
    // The stack has to be empty at this point, because the metatable is later removed by its
    // absolute index 1. Values a caller left on the stack do not survive a dispatch.
    stack->clean();
    luaL_getmetatable(L, "cc.Node");
    // The node class is usually declared by now; without it there is no dispatcher to call, so nothing is.
    if (!lua_istable(L, -1)) {
        stack->clean();
        return false;
    }
    lua_pushstring(L, "EventDispatcher");
    lua_rawget(L, -2);
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, -3);
    // A class without an identity table of its own shares the common one in the registry, so the
    // lookup falls back to that.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(L, node);
    lua_rawget(L, -2);
    // No userdata under this address means that Lua does not currently hold the node, so there is
    // nothing to pass as the first argument.
    if (lua_isnil(L, -1)) {
        stack->clean();
        return false;
    }
    // The stack is now metatable, dispatcher, box, userdata, number. The two removals leave
    // dispatcher, userdata, number, and the event table pushed by the caller becomes the third
    // argument.
    lua_pushinteger(L, phase == LuaEventNode::CAPTURING ? 3 : 2);
    lua_remove(L, -3); // the box
    lua_remove(L, 1);  // the metatable
    return true;
}

} // namespace

bool LuaEventNode::dispatchTouchEvent(int kind, Touch* touch, int phase)
{
    const char* name = kindName(kind);
    // Usually only the node is checked; a kind single touches never have, or no touch at all, would give an event without name or point, so it is dropped.
    if (!_node || _node->_luaID <= 0 || !name || kind > CANCELLED || !touch)
        return false;
    // Peeking keeps a touch from creating the engine when none exists.
    LuaEngine* engine = LuaEngine::peekInstance();
    if (!engine)
        return false;
    LuaStack* stack = engine->getLuaStack();
    if (!pushDispatcherAndNode(stack, _node, phase))
        return false;
    LuaValueDict event;
    event["name"] = LuaValue::stringValue(name);
    event["mode"] = LuaValue::intValue(ONE_BY_ONE);
    event["phase"] = LuaValue::stringValue(phaseName(phase));
    addPoint(event, touch);
    stack->pushLuaValueDict(event);
    // The result is read before the stack is cleaned. Only a return of exactly 1 counts as true.
    bool result = stack->executeFunction(3) == 1;
    stack->clean();
    return result;
}

bool LuaEventNode::dispatchTouchesEvent(int kind, const std::vector<Touch*>& touches, int phase)
{
    const char* name = kindName(kind);
    // Unlike the single-touch version, this one accepts all six kinds, including added and
    // removed. An empty touch list still reaches Lua, with an empty points table.
    if (!_node || _node->_luaID <= 0 || !name)
        return false;
    LuaEngine* engine = LuaEngine::peekInstance();
    if (!engine)
        return false;
    LuaStack* stack = engine->getLuaStack();
    if (!pushDispatcherAndNode(stack, _node, phase))
        return false;
    LuaValueDict event;
    event["name"] = LuaValue::stringValue(name);
    event["mode"] = LuaValue::intValue(ALL_AT_ONCE);
    event["phase"] = LuaValue::stringValue(phaseName(phase));
    LuaValueDict points;
    for (Touch* touch : touches) {
        // Sixteen bytes are enough: the longest 32-bit value, -2147483648, takes 11 characters
        // plus the terminator.
        char id[16];
        snprintf(id, sizeof(id), "%d", touch->getID());
        LuaValueDict point;
        point["id"] = LuaValue::stringValue(id);
        addPoint(point, touch);
        // Points are keyed by the ID as a string, so touch 0 is found under points["0"], not at an
        // array index. Two touches with the same ID would leave only the later one.
        points[id] = LuaValue::dictValue(point);
    }
    event["points"] = LuaValue::dictValue(points);
    stack->pushLuaValueDict(event);
    bool result = stack->executeFunction(3) == 1;
    stack->clean();
    return result;
}

// ---- LuaNodeManager ----

LuaNodeManager::LuaNodeManager() { _nodes.reserve(100); }

LuaNodeManager* LuaNodeManager::getInstance()
{
    if (!s_nodeManager)
        s_nodeManager = new LuaNodeManager();
    return s_nodeManager;
}

LuaNodeManager* LuaNodeManager::peekInstance() { return s_nodeManager; }

LuaEventNode* LuaNodeManager::getLuaNodeByNode(Node* node, bool create)
{
    // A linear search that compares addresses only and never dereferences the given node, which is
    // why nodeDestroyed can use it.
    for (LuaEventNode* e : _nodes)
        if (e->getNode() == node)
            return e;
    if (!create || !node)
        return nullptr;
    LuaEventNode* e = LuaEventNode::create(node);
    _nodes.pushBack(e);
    return e;
}

void LuaNodeManager::removeLuaNode(LuaEventNode* node)
{
    _nodes.eraseObject(node);
    // The pointer is cleared before the release so that the next getInstance builds a new manager.
    // The release can delete this object, so neither this method nor its callers may touch the
    // manager afterwards.
    if (_nodes.empty() && s_nodeManager == this) {
        s_nodeManager = nullptr;
        release();
    }
}

void LuaNodeManager::nodeDestroyed(void* node)
{
    // The static pointer is read directly because getInstance would create a manager just to find
    // it empty.
    LuaNodeManager* manager = s_nodeManager;
    if (!manager || !node)
        return;
    LuaEventNode* e = manager->getLuaNodeByNode(static_cast<Node*>(node), false);
    if (!e)
        return;
    // The extra reference keeps the companion alive after the list lets go of it. Touch is
    // disabled first, while getNode still returns the node, and the pointer is forgotten before
    // the companion leaves the list.
    e->retain();
    e->setTouchEnabled(false);
    e->forgetNode();
    manager->removeLuaNode(e);
    e->release();
}

// ---- the touch methods of cc.Node ----

namespace {

// Finds a companion without creating one, so the getters below leave a node's touch state
// unchanged.
LuaEventNode* existing(Node* node) { return node ? LuaNodeManager::getInstance()->getLuaNodeByNode(node, false) : nullptr; }

int loadChunksFromZip(lua_State* L) { return LuaEngine::getInstance()->getLuaStack()->luaLoadChunksFromZIP(L); }

} // namespace

namespace luanode {

int isTouchEnabled(lua_State* L, Node* node, int)
{
    LuaEventNode* e = existing(node);
    lua_pushboolean(L, e && e->isTouchEnabled());
    return 1;
}

int setTouchEnabled(lua_State* L, Node* node, int)
{
    bool enabled = lua_toboolean(L, 2) != 0;
    // The flag doubles as the create argument: enabling makes a companion if needed, while
    // disabling a node that has none does nothing.
    if (LuaEventNode* e = LuaNodeManager::getInstance()->getLuaNodeByNode(node, enabled))
        e->setTouchEnabled(enabled);
    return 0;
}

int isTouchSwallowEnabled(lua_State* L, Node* node, int)
{
    // A node without a companion answers false, although a newly created companion starts with
    // swallowing on. The capture getter behaves the same way.
    LuaEventNode* e = existing(node);
    lua_pushboolean(L, e && e->isTouchSwallowEnabled());
    return 1;
}

int setTouchSwallowEnabled(lua_State* L, Node* node, int)
{
    // Creates the companion even when the value is false, so the setting is kept for when touch is
    // enabled later. The result is used unchecked and relies on the binder passing a non-null
    // node.
    LuaNodeManager::getInstance()->getLuaNodeByNode(node, true)->setTouchSwallowEnabled(lua_toboolean(L, 2) != 0);
    return 0;
}

int isTouchCaptureEnabled(lua_State* L, Node* node, int)
{
    LuaEventNode* e = existing(node);
    lua_pushboolean(L, e && e->isTouchCaptureEnabled());
    return 1;
}

int setTouchCaptureEnabled(lua_State* L, Node* node, int)
{
    LuaNodeManager::getInstance()->getLuaNodeByNode(node, true)->setTouchCaptureEnabled(lua_toboolean(L, 2) != 0);
    return 0;
}

int setTouchMode(lua_State* L, Node* node, int)
{
    // A missing or non-numeric argument reads as 0, which is ALL_AT_ONCE.
    LuaNodeManager::getInstance()->getLuaNodeByNode(node, true)->setTouchMode(luaNumberToInt32(lua_tonumber(L, 2)));
    return 0;
}

int getTouchMode(lua_State* L, Node* node, int)
{
    LuaEventNode* e = existing(node);
    // The fallback equals the initial mode of a new companion, so the answer does not change when
    // one is created.
    lua_pushinteger(L, e ? e->getTouchMode() : LuaEventNode::ONE_BY_ONE);
    return 1;
}

int removeTouchEvent(lua_State*, Node* node, int)
{
    // Takes the same steps as nodeDestroyed, but for a node that lives on. Its settings are lost,
    // and a later setter starts again from the defaults.
    if (LuaEventNode* e = existing(node)) {
        e->retain();
        e->setTouchEnabled(false);
        e->forgetNode();
        LuaNodeManager::getInstance()->removeLuaNode(e);
        e->release();
    }
    return 0;
}

int getCascadeBoundingBox(lua_State* L, Node* node, int)
{
    rect_to_luaval(L, utils::getCascadeBoundingBox(node));
    return 1;
}

} // namespace luanode

int registerExtraNodeBindings(lua_State* L)
{
    // The module calls work on the table at the top of the stack, so the globals table is pushed
    // first and popped after tolua_end_module has removed the module's own table.
    lua_getglobal(L, "_G");
    tolua_declare_module(L, "cc", 0);
    tolua_begin_module(L, "cc");
    tolua_add_function(L, "LuaLoadChunksFromZIP", loadChunksFromZip);
    tolua_end_module(L);
    lua_pop(L, 1);
    return 1;
}

} // namespace cc
