// cc.Ref, cc.Node and cc.Scene: their whole Lua surface, one row per
// method (hand-written bodies among them: the node's script handler and
// update, the two-number setters, child enumeration, physics and touch).

#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "lua/LuaEngine.h"
#include "lua/LuaNodeManager.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"

#include "2d/actions/Action.h"
#include "2d/actions/ActionManager.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "2d/Component.h"
#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "base/Touch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"

#include <typeinfo>

namespace cc {
namespace lua {

namespace {

// ---- cc.Ref ----

const MethodRow kRefRows[] = {
        row<SINGLE>("release", M<&Ref::release>{}),
        row<SINGLE>("retain", M<&Ref::retain>{}),
        row<SINGLE>("getReferenceCount", M<&Ref::getReferenceCount>{}),
};

// ---- cc.Node ----

constexpr void (Node::*nodeAddChild1)(Node*) = &Node::addChild;
// The declared pointer type is what picks the overload. The bare name &Node::addChild stands for
// several functions, so it could not serve as the argument of M<> in the rows below. If a native
// signature changes, the matching line here stops compiling instead of quietly binding another
// overload.
constexpr void (Node::*nodeAddChild2)(Node*, int) = &Node::addChild;
constexpr void (Node::*nodeAddChild3)(Node*, int, int) = &Node::addChild;
// Three arguments can end in a tag or in a name, so the addChild row carries both three-argument
// forms and the type of the last argument tells them apart: addChild(c, 1, 7) fits the tag form,
// addChild(c, 1, "hud") the name form.
constexpr void (Node::*nodeAddChild3Name)(Node*, int, const std::string&) = &Node::addChild;
// A position arrives as one record or as two numbers, and both native overloads share the Lua name
// setPosition. The argument count separates them, as it does for the uniform and the two-axis
// setScale below.
constexpr void (Node::*nodeSetPositionVec)(const Vec2&) = &Node::setPosition;
constexpr void (Node::*nodeSetPositionXY)(float, float) = &Node::setPosition;
constexpr void (Node::*nodeSetScale1)(float) = &Node::setScale;
constexpr void (Node::*nodeSetScale2)(float, float) = &Node::setScale;
// With no const at the end of the pointer type, this can bind only to the non-const overload, the
// one that hands out a mutable Node*. The scheduler and action manager getters below are chosen
// the same way.
constexpr Node* (Node::*nodeGetParent)() = &Node::getParent;
constexpr Scheduler* (Node::*nodeGetScheduler)() = &Node::getScheduler;
constexpr ActionManager* (Node::*nodeGetActionManager)() = &Node::getActionManager;
// Lua has one removeComponent for both: the row tries a component object or a name, and each form
// reports through its bool whether something was removed.
constexpr bool (Node::*nodeRemoveComponentObject)(Component*) = &Node::removeComponent;
constexpr bool (Node::*nodeRemoveComponentName)(const std::string&) = &Node::removeComponent;

// A member function pointer carries no default arguments, so a call that leaves out the cleanup
// flag needs a body of its own. The short forms here pass true, which also stops the child's
// actions and scheduled callbacks: removeChild(c) ends up as removeChild(c, true), while
// removeChild(c, false) goes through the next function and keeps them.
void nodeRemoveChild(Node* self, Node* child) { self->removeChild(child, true); }
void nodeRemoveChildCleanup(Node* self, Node* child, bool cleanup) { self->removeChild(child, cleanup); }
void nodeRemoveChildByTag(Node* self, int tag) { self->removeChildByTag(tag, true); }
void nodeRemoveChildByTagCleanup(Node* self, int tag, bool cleanup) { self->removeChildByTag(tag, cleanup); }
void nodeRemoveChildByName(Node* self, const std::string& name) { self->removeChildByName(name, true); }
void nodeRemoveChildByNameCleanup(Node* self, const std::string& name, bool cleanup) { self->removeChildByName(name, cleanup); }
// Lua sees one name where the engine has two. removeAllChildren() runs this body, and
// removeAllChildren(false) runs the next one, which goes to removeAllChildrenWithCleanup. The
// removeFromParent pair below is joined under one name in the same way.
void nodeRemoveAllChildren(Node* self) { self->removeAllChildren(); }
void nodeRemoveAllChildrenCleanup(Node* self, bool cleanup) { self->removeAllChildrenWithCleanup(cleanup); }
void nodeRemoveFromParent(Node* self) { self->removeFromParent(); }
void nodeRemoveFromParentCleanup(Node* self, bool cleanup) { self->removeFromParentAndCleanup(cleanup); }
// Opacity: the low 8 bits of the number's integer part (300 gives 44).
void nodeSetOpacity(Node* self, int opacity) { self->setOpacity(uint8_t(opacity)); }
// Narrowed like setOpacity, by wrapping and not by clamping: 256 gives 0 and -1 gives 255. A
// script that computes a fade has to keep its value within 0 to 255 itself.
void nodeUpdateDisplayedOpacity(Node* self, int opacity) { self->updateDisplayedOpacity(uint8_t(opacity)); }
// Without the third argument the mask is also applied to the children. Passing false through the
// next function limits it to this node.
void nodeSetCameraMask(Node* self, unsigned short mask) { self->setCameraMask(mask, true); }
void nodeSetCameraMaskChildren(Node* self, unsigned short mask, bool children) { self->setCameraMask(mask, children); }
// The children that reach Lua: those whose class has a Lua type, in order,
// without holes.
const Vector<Node*>& nodeGetChildren(Node* self) { return self->getChildren(); }
// The argument is accepted whatever it is and is not read, so these four setters can only clear a
// callback from Lua. Passing a function does not install it; a script that wants enter and exit
// events uses registerScriptHandler instead.
void nodeClearOnEnter(Node* self, AnyValue) { self->setOnEnterCallback(nullptr); }
void nodeClearOnExit(Node* self, AnyValue) { self->setOnExitCallback(nullptr); }
void nodeClearOnEnterFinished(Node* self, AnyValue) { self->setonEnterTransitionDidFinishCallback(nullptr); }
void nodeClearOnExitStarted(Node* self, AnyValue) { self->setonExitTransitionDidStartCallback(nullptr); }

// Drawing from a script: no renderer can be named in Lua, so the director's
// renderer stands in; without one nothing is drawn.
void nodeVisit0(Node* self)
{
    if (Director::getInstance()->getRenderer())
        self->visit();
}
// The wrapper nodeVisit3Lua passes null for the renderer, so a call from Lua ends up with the
// director's. The transform and the flags go to the node unchanged. nodeDraw3 below follows the
// same path for draw.
void nodeVisit3(Node* self, Renderer* renderer, const Mat4& parentTransform, unsigned int parentFlags)
{
    if (!renderer)
        renderer = Director::getInstance()->getRenderer();
    if (renderer)
        self->visit(renderer, parentTransform, parentFlags);
}
void nodeDraw0(Node* self)
{
    if (Director::getInstance()->getRenderer())
        self->draw();
}
void nodeDraw3(Node* self, Renderer* renderer, const Mat4& transform, unsigned int flags)
{
    if (!renderer)
        renderer = Director::getInstance()->getRenderer();
    if (renderer)
        self->draw(renderer, transform, flags);
}
// The unnamed parameter keeps the renderer's place in the Lua argument list, so that the matrix
// stays second and the flags third as in the native signature. Its value is dropped and null is
// passed on.
void nodeVisit3Lua(Node* self, NilOnly<Renderer>, const Mat4& m, unsigned int f) { nodeVisit3(self, nullptr, m, f); }
void nodeDraw3Lua(Node* self, NilOnly<Renderer>, const Mat4& m, unsigned int f) { nodeDraw3(self, nullptr, m, f); }

// The parent link is the children list's other half: a script may only
// state the parent that already holds the node (or none when no node does).
// Anything else would leave a link to a node that does not keep this one
// (and may be freed) or close a cycle.
void nodeSetParent(Node* self, Opt<Node*> parent)
{
    // Stays null unless the given parent really has this node among its children. The comparison
    // further down can then tell a true parent from one that was merely named.
    Node* held = nullptr;
    if (parent.p && parent.p->getChildren().contains(self))
        held = parent.p;
    // Looks in the current parent's children list and not just at the link, because a link alone
    // does not mean the node is held. A link whose parent does not list this node may still be
    // cleared with nil.
    bool heldElsewhere = self->getParent() && self->getParent()->getChildren().contains(self);
    // Two cases are refused. If P is given but does not list this node, held is null and differs
    // from P. If nil is given while the current parent still lists the node, the second half
    // catches it, since clearing the link would leave the node in that list with no way back to
    // its parent.
    if (held != parent.p || (!parent.p && heldElsewhere)) {
        log("Node::setParent: the parent is set by addChild and removeChild");
        return;
    }
    // What gets here either repeats the parent that holds the node or clears a link that no
    // children list backs, so the link and the list agree afterwards.
    self->setParent(parent.p);
}

// Opt lets the object be absent, and a null pointer then reaches setUserObject, which is how a
// script drops the object it attached before.
void nodeSetUserObject(Node* self, Opt<Ref*> object) { self->setUserObject(object); }

// The count leaves as a double, Lua's number type, which holds whole numbers exactly up to 2^53,
// far beyond a real number of children or actions.
double nodeGetChildrenCount(Node* self) { return double(self->getChildrenCount()); }
double nodeGetNumberOfRunningActions(Node* self) { return double(self->getNumberOfRunningActions()); }

using HT = ScriptHandlerMgr::HandlerType;

// Stores the Lua function as the node's state handler. The entry is filed under the node together
// with NODE_STATE, and nodeUnregisterScriptHandler has to use the same pair to find it again.
int nodeRegisterScriptHandler(lua_State* L, Node* self, int)
{
    // Index 1 holds the node itself, so the first script argument is at index 2. The function is
    // kept in a Lua-side table and the integer that comes back stands for it; C++ code passes that
    // integer around in place of the function.
    int handler = toluafix_register_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(self, handler, HT::NODE_STATE);
    return 0;
}

void nodeUnregisterScriptHandler(Node* self) { ScriptHandlerMgr::getInstance()->unregisterScriptHandler(self, HT::NODE_STATE); }

int nodeScheduleUpdateWithPriorityLua(lua_State* L, Node* self, int)
{
    // The function is registered before the priority is read, so by the next step there is already
    // a reference that someone must own. On success it goes to the node along with the priority;
    // otherwise it is removed below.
    int handler = toluafix_register_function(L, 2, 0);
    int priority = 0;
    if (luaval_to_int32(L, 3, &priority))
        self->scheduleUpdateWithPriorityLua(handler, priority);
    // A bad priority usually leaves the stored function registered for good; nothing would remove it, so it is released.
    else if (handler)
        LuaEngine::getInstance()->removeScriptHandler(handler);
    return 0;
}

// The position as two numbers (extra arguments are ignored).
int nodeGetPositionXY(lua_State* L, Node* self, int)
{
    // Pushes x and then y, and the returned 2 tells Lua how many values to take, so that a script
    // can write local x, y = node:getPosition(). Swapping the pushes would swap the coordinates
    // for the caller.
    const Vec2& p = self->getPosition();
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    return 2;
}

// setContentSize and setAnchorPoint take a record or two numbers; a value
// that does not convert changes nothing.
void nodeSetContentSizeWH(Node* self, float width, float height) { self->setContentSize(Size(width, height)); }
// The two numbers are packed into the record that the native setter takes, so both Lua forms end
// in the same setter: setAnchorPoint(0.5, 1) acts like setAnchorPoint with a record of x 0.5 and y
// 1.
void nodeSetAnchorPointXY(Node* self, float x, float y) { self->setAnchorPoint(Vec2(x, y)); }

// An affine transform table, else a matrix.
int nodeSetAdditionalTransform(lua_State* L, Node* self, int)
{
    // The affine reading is tried first, and the matrix reading only after it has failed. When
    // neither works, no setter has run, the node keeps its transform, and BAD_COUNT goes back in
    // place of a result count.
    AffineTransform t;
    if (luaval_to_affinetransform(L, 2, &t, "")) {
        self->setAdditionalTransform(t);
        return 0;
    }
    Mat4 m;
    if (luaval_to_mat4(L, 2, &m, "")) {
        // The pointer refers to a local that ends with this function, so setAdditionalTransform
        // has to take the matrix over during the call and must not keep the address.
        self->setAdditionalTransform(&m);
        return 0;
    }
    return BAD_COUNT;
}

// The body class lives above the core: its objects are read and pushed by
// pointer under their Lua type.
int nodeSetPhysicsBody(lua_State* L, Node* self, int)
{
    // The setter runs only after a successful conversion. A value of another type therefore leaves
    // the body the node already has in place, and the row is silent about it.
    PhysicsBody* body = nullptr;
    if (luaval_to_object(L, 2, "cc.PhysicsBody", &body, "cc.Node:setPhysicsBody"))
        self->setPhysicsBody(body);
    return 0;
}
void nodeRemoveFromPhysicsWorld(Node* self) { self->removeFromPhysicsWorld(); }
int nodeGetPhysicsBody(lua_State* L, Node* self, int)
{
    // The height is remembered because the push may not happen: the node may have no body, or
    // there may be no pusher to call. Comparing heights afterwards covers these cases with one
    // test and keeps the promise of exactly one result, nil when there is nothing to give.
    int top = lua_gettop(L);
    if (PhysicsBody* body = self->getPhysicsBody()) {
        if (PhysicsBodyPusher push = physicsBodyPusher())
            push(L, body);
    }
    // Until the physics module is linked, nothing is pushed for a body.
    if (lua_gettop(L) == top)
        lua_pushnil(L);
    return 1;
}

// Calls a Lua function for the children that match a name. The name is at index 2 and the function
// at index 3; matches reach the function one at a time, and its answer decides whether the search
// goes on. The function is registered just for this call and released before returning.
int nodeEnumerateChildren(lua_State* L, Node* self, int)
{
    size_t size = 0;
    // A number is accepted as a name, since lua_tolstring turns it into a string in place: 12 is
    // searched for as "12". The type is tested first because lua_tolstring returns null for a
    // table or nil, which could not be used to build the std::string below.
    const char* text = lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER ? lua_tolstring(L, 2, &size) : "";
    int handler = toluafix_register_function(L, 3, 0);
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    {
        // Copies the name with its explicit length, so zero bytes inside it are kept and the
        // search does not depend on Lua's own buffer while script code runs.
        std::string name(text, size);
        // The lambda runs while enumerateChildren is still on the call stack, so the captured L,
        // handler and stack remain valid for it. Returning true ends the enumeration.
        self->enumerateChildren(name, [L, handler, stack](Node* node) -> bool {
            if (!node) {
                lua_pushnil(L);
            } else {
                // The conversion to Ref gives access to _ID and _luaID, which tie the native
                // object to its Lua value. _luaID is passed by address so that the push can record
                // the Lua side's id in the object. The type name given is cc.Node whatever the
                // child's class.
                Ref* ref = node;
                toluafix_push_object(L, ref->_ID, &ref->_luaID, node, "cc.Node");
            }
            // Going on is the default, so a callback that returns nothing or nil sees the
            // remaining matches too.
            bool stop = false;
            // The callback takes the one result off the stack.
            stack->executeFunctionWithCallback(handler, 1, 1, [&stop](lua_State* S, int) {
                // Booleans are tested first because lua_isnumber does not accept them. Numbers
                // follow the C convention: 0 goes on and 1 stops. lua_isnumber also accepts
                // strings that read as numbers, so "1" stops as well.
                if (lua_isboolean(S, -1))
                    stop = lua_toboolean(S, -1) != 0;
                else if (lua_isnumber(S, -1))
                    stop = luaNumberToInt64(lua_tonumber(S, -1)) != 0;
                lua_pop(S, 1);
            });
            return stop;
        });
    }
    // Released only after the enumeration, because the callbacks above look the function up
    // through this reference. Without the release, one more function would stay registered after
    // each call. Zero means that no function was stored.
    if (handler)
        LuaEngine::getInstance()->removeScriptHandler(handler);
    return 0;
}

// Rows whose every failure is silent (they return nothing), and queries
// that answer for any receiver (false, or mode 1, without a live node).
template <auto Body>
MethodRow quiet(const char* name)
{
    return row<SINGLE>(name, Raw<Body, 0, -1>{}).silent();
}
// Differs from quiet only in using RawAnySelf for Raw, which is what lets the body run and answer
// when the receiver is not a live node.
template <auto Body>
MethodRow query(const char* name)
{
    return row<SINGLE>(name, RawAnySelf<Body, 0, -1>{}).silent();
}

// Ties the Lua names to their bodies. M<> wraps a member function, F<> a free function that takes
// the node first, S<> a static one, and raw bodies read the Lua stack themselves. A row with
// several forms lets the arguments choose: setScale(2) takes the one-number form and setScale(2,
// 3) the two-number one. A native method with overloads needs one of the typed pointers above, and
// one with default arguments needs a body for each length that Lua may use.
const MethodRow kNodeRows[] = {
        row<OVERLOADED, 3>("addChild", M<nodeAddChild1>{}, M<nodeAddChild2>{}, M<nodeAddChild3>{}, M<nodeAddChild3Name>{}),
        row<OVERLOADED, 1>("removeComponent", M<nodeRemoveComponentObject>{}, M<nodeRemoveComponentName>{}),
        row<SINGLE>("getDescription", M<&Node::getDescription>{}),
        row<SINGLE>("setRotationSkewY", M<&Node::setRotationSkewY>{}),
        row<SINGLE>("setOpacityModifyRGB", M<&Node::setOpacityModifyRGB>{}),
        row<SINGLE>("setCascadeOpacityEnabled", M<&Node::setCascadeOpacityEnabled>{}),
        row<SINGLE>("getChildren", F<nodeGetChildren>{}),
        row<SINGLE>("setOnExitCallback", F<nodeClearOnExit>{}),
        row<SINGLE>("pause", M<&Node::pause>{}),
        row<SINGLE>("convertToWorldSpaceAR", M<&Node::convertToWorldSpaceAR>{}),
        row<SINGLE>("isIgnoreAnchorPointForPosition", M<&Node::isIgnoreAnchorPointForPosition>{}),
        row<SINGLE>("getChildByName", M<&Node::getChildByName>{}),
        row<SINGLE>("updateDisplayedOpacity", F<nodeUpdateDisplayedOpacity>{}),
        row<SINGLE>("getCameraMask", M<&Node::getCameraMask>{}),
        row<SINGLE>("setRotation", M<&Node::setRotation>{}),
        row<SINGLE>("setScaleZ", M<&Node::setScaleZ>{}),
        row<SINGLE>("setScaleY", M<&Node::setScaleY>{}),
        row<SINGLE>("setScaleX", M<&Node::setScaleX>{}),
        row<SINGLE>("setRotationSkewX", M<&Node::setRotationSkewX>{}),
        row<SINGLE>("setonEnterTransitionDidFinishCallback", F<nodeClearOnEnterFinished>{}),
        row<SINGLE>("removeAllComponents", M<&Node::removeAllComponents>{}),
        row<SINGLE>("getOpacity", M<&Node::getOpacity>{}),
        row<DEFAULTS>("setCameraMask", F<nodeSetCameraMask>{}, F<nodeSetCameraMaskChildren>{}),
        row<SINGLE>("getTag", M<&Node::getTag>{}),
        row<SINGLE>("getGLProgram", M<&Node::getGLProgram>{}),
        row<SINGLE>("getNodeToWorldTransform", M<&Node::getNodeToWorldTransform>{}),
        row<SINGLE>("getPosition3D", M<&Node::getPosition3D>{}),
        row<DEFAULTS>("removeChild", F<nodeRemoveChild>{}, F<nodeRemoveChildCleanup>{}),
        row<SINGLE>("convertToWorldSpace", M<&Node::convertToWorldSpace>{}),
        row<SINGLE>("getScene", M<&Node::getScene>{}),
        row<SINGLE>("getEventDispatcher", M<&Node::getEventDispatcher>{}),
        row<SINGLE>("setSkewX", M<&Node::setSkewX>{}),
        row<SINGLE>("setGLProgramState", M<&Node::setGLProgramState>{}),
        row<SINGLE>("setOnEnterCallback", F<nodeClearOnEnter>{}),
        row<SINGLE>("setNormalizedPosition", M<&Node::setNormalizedPosition>{}),
        row<SINGLE>("setonExitTransitionDidStartCallback", F<nodeClearOnExitStarted>{}),
        row<SINGLE>("convertTouchToNodeSpace", M<&Node::convertTouchToNodeSpace>{}),
        row<OVERLOADED, 0>("removeAllChildren", F<nodeRemoveAllChildren>{}, F<nodeRemoveAllChildrenCleanup>{}),
        row<SINGLE>("getNodeToParentAffineTransform", M<&Node::getNodeToParentAffineTransform>{}),
        row<SINGLE>("isCascadeOpacityEnabled", M<&Node::isCascadeOpacityEnabled>{}),
        row<SINGLE>("setParent", F<nodeSetParent>{}),
        row<SINGLE>("getName", M<&Node::getName>{}),
        row<SINGLE>("resume", M<&Node::resume>{}),
        row<SINGLE>("getRotation3D", M<&Node::getRotation3D>{}),
        row<SINGLE>("getNodeToParentTransform", M<&Node::getNodeToParentTransform>{}),
        row<SINGLE>("convertTouchToNodeSpaceAR", M<&Node::convertTouchToNodeSpaceAR>{}),
        row<SINGLE>("convertToNodeSpace", M<&Node::convertToNodeSpace>{}),
        row<OVERLOADED, 1>("setPosition", M<nodeSetPositionVec>{}, M<nodeSetPositionXY>{}),
        row<SINGLE>("stopActionByTag", M<&Node::stopActionByTag>{}),
        row<SINGLE>("reorderChild", M<&Node::reorderChild>{}),
        row<SINGLE>("ignoreAnchorPointForPosition", M<&Node::ignoreAnchorPointForPosition>{}),
        row<SINGLE>("setSkewY", M<&Node::setSkewY>{}),
        row<SINGLE>("setPositionZ", M<&Node::setPositionZ>{}),
        row<SINGLE>("setRotation3D", M<&Node::setRotation3D>{}),
        row<SINGLE>("setPositionX", M<&Node::setPositionX>{}),
        row<SINGLE>("setNodeToParentTransform", M<&Node::setNodeToParentTransform>{}),
        row<SINGLE>("getAnchorPoint", M<&Node::getAnchorPoint>{}),
        row<SINGLE>("getNumberOfRunningActions", F<nodeGetNumberOfRunningActions>{}),
        row<SINGLE>("updateTransform", M<&Node::updateTransform>{}),
        row<SINGLE>("isVisible", M<&Node::isVisible>{}),
        row<SINGLE>("getChildrenCount", F<nodeGetChildrenCount>{}),
        row<SINGLE>("convertToNodeSpaceAR", M<&Node::convertToNodeSpaceAR>{}),
        row<SINGLE>("addComponent", M<&Node::addComponent>{}),
        row<SINGLE>("runAction", M<&Node::runAction>{}),
        row<SINGLE>("isOpacityModifyRGB", M<&Node::isOpacityModifyRGB>{}),
        row<SINGLE>("getRotation", M<&Node::getRotation>{}),
        row<SINGLE>("getAnchorPointInPoints", M<&Node::getAnchorPointInPoints>{}),
        row<OVERLOADED, 3>("visit", F<nodeVisit0>{}, F<nodeVisit3Lua>{}),
        row<DEFAULTS>("removeChildByName", F<nodeRemoveChildByName>{}, F<nodeRemoveChildByNameCleanup>{}),
        row<SINGLE>("getGLProgramState", M<&Node::getGLProgramState>{}),
        row<SINGLE>("setScheduler", M<&Node::setScheduler>{}),
        row<SINGLE>("stopAllActions", M<&Node::stopAllActions>{}),
        row<SINGLE>("getSkewX", M<&Node::getSkewX>{}),
        row<SINGLE>("getSkewY", M<&Node::getSkewY>{}),
        row<SINGLE>("getDisplayedColor", M<&Node::getDisplayedColor>{}),
        row<SINGLE>("getActionByTag", M<&Node::getActionByTag>{}),
        row<SINGLE>("setName", M<&Node::setName>{}),
        row<SINGLE>("getDisplayedOpacity", M<&Node::getDisplayedOpacity>{}),
        row<SINGLE>("getLocalZOrder", M<&Node::getLocalZOrder>{}),
        row<SINGLE>("getScheduler", M<nodeGetScheduler>{}),
        row<SINGLE>("getParentToNodeAffineTransform", M<&Node::getParentToNodeAffineTransform>{}),
        row<SINGLE>("getOrderOfArrival", M<&Node::getOrderOfArrival>{}),
        row<SINGLE>("setActionManager", M<&Node::setActionManager>{}),
        row<SINGLE>("setColor", M<&Node::setColor>{}),
        row<SINGLE>("isRunning", M<&Node::isRunning>{}),
        row<SINGLE>("getParent", M<nodeGetParent>{}),
        row<SINGLE>("getPositionZ", M<&Node::getPositionZ>{}),
        row<SINGLE>("getPositionY", M<&Node::getPositionY>{}),
        row<SINGLE>("getPositionX", M<&Node::getPositionX>{}),
        row<DEFAULTS>("removeChildByTag", F<nodeRemoveChildByTag>{}, F<nodeRemoveChildByTagCleanup>{}),
        row<SINGLE>("setPositionY", M<&Node::setPositionY>{}),
        row<SINGLE>("getNodeToWorldAffineTransform", M<&Node::getNodeToWorldAffineTransform>{}),
        row<SINGLE>("updateDisplayedColor", M<&Node::updateDisplayedColor>{}),
        row<SINGLE>("setVisible", M<&Node::setVisible>{}),
        row<SINGLE>("getParentToNodeTransform", M<&Node::getParentToNodeTransform>{}),
        row<SINGLE>("isScheduled", M<&Node::isScheduled>{}),
        row<SINGLE>("setGlobalZOrder", M<&Node::setGlobalZOrder>{}),
        row<OVERLOADED, 1>("setScale", M<nodeSetScale1>{}, M<nodeSetScale2>{}),
        row<SINGLE>("getChildByTag", M<&Node::getChildByTag>{}),
        row<SINGLE>("setOrderOfArrival", M<&Node::setOrderOfArrival>{}),
        row<SINGLE>("getScaleZ", M<&Node::getScaleZ>{}),
        row<SINGLE>("getScaleY", M<&Node::getScaleY>{}),
        row<SINGLE>("getScaleX", M<&Node::getScaleX>{}),
        row<SINGLE>("setLocalZOrder", M<&Node::setLocalZOrder>{}),
        row<SINGLE>("getWorldToNodeAffineTransform", M<&Node::getWorldToNodeAffineTransform>{}),
        row<SINGLE>("setCascadeColorEnabled", M<&Node::setCascadeColorEnabled>{}),
        row<SINGLE>("setOpacity", F<nodeSetOpacity>{}),
        row<SINGLE>("cleanup", M<&Node::cleanup>{}),
        row<SINGLE>("getComponent", M<&Node::getComponent>{}),
        row<SINGLE>("getContentSize", M<&Node::getContentSize>{}),
        row<SINGLE>("stopAllActionsByTag", M<&Node::stopAllActionsByTag>{}),
        row<SINGLE>("getColor", M<&Node::getColor>{}),
        row<SINGLE>("getBoundingBox", M<&Node::getBoundingBox>{}),
        row<SINGLE>("setEventDispatcher", M<&Node::setEventDispatcher>{}),
        row<SINGLE>("getGlobalZOrder", M<&Node::getGlobalZOrder>{}),
        row<OVERLOADED, 3>("draw", F<nodeDraw0>{}, F<nodeDraw3Lua>{}),
        row<SINGLE>("setUserObject", F<nodeSetUserObject>{}),
        row<OVERLOADED, 0>("removeFromParent", F<nodeRemoveFromParent>{}, F<nodeRemoveFromParentCleanup>{}),
        row<SINGLE>("setPosition3D", M<&Node::setPosition3D>{}),
        row<SINGLE>("update", M<&Node::update>{}),
        row<SINGLE>("sortAllChildren", M<&Node::sortAllChildren>{}),
        row<SINGLE>("getWorldToNodeTransform", M<&Node::getWorldToNodeTransform>{}),
        row<SINGLE>("setGLProgram", M<&Node::setGLProgram>{}),
        row<SINGLE>("getScale", M<&Node::getScale>{}),
        row<SINGLE>("getNormalizedPosition", M<&Node::getNormalizedPosition>{}),
        row<SINGLE>("getRotationSkewX", M<&Node::getRotationSkewX>{}),
        row<SINGLE>("getRotationSkewY", M<&Node::getRotationSkewY>{}),
        row<SINGLE>("setTag", M<&Node::setTag>{}),
        row<SINGLE>("isCascadeColorEnabled", M<&Node::isCascadeColorEnabled>{}),
        row<SINGLE>("stopAction", M<&Node::stopAction>{}),
        row<SINGLE>("getActionManager", M<nodeGetActionManager>{}),
        row<SINGLE>("create", S<&Node::create>{}),
        // Written by hand.
        raw<nodeRegisterScriptHandler, 1>("registerScriptHandler"),
        row<SINGLE>("unregisterScriptHandler", F<nodeUnregisterScriptHandler>{}).withCount(text::COUNT_A).withSelf(text::INVALID_SELF),
        raw<nodeScheduleUpdateWithPriorityLua, 2>("scheduleUpdateWithPriorityLua"),
        row<SINGLE>("unscheduleUpdate", M<&Node::unscheduleUpdate>{}).withCount(text::COUNT_A).withSelf(text::INVALID_SELF),
        raw<nodeGetPositionXY, 0, 2>("getPosition").withCount(customText("%s function in Node has wrong number of arguments: %d, was expecting %d\n")),
        row<SINGLE, 1>("setContentSize", M<&Node::setContentSize>{}, F<nodeSetContentSizeWH>{}).withArgs(text::SILENT).withSelf(text::INVALID_SELF),
        row<SINGLE, 1>("setAnchorPoint", M<&Node::setAnchorPoint>{}, F<nodeSetAnchorPointXY>{}).withArgs(text::SILENT).withSelf(text::INVALID_SELF),
        raw<nodeEnumerateChildren, 2>("enumerateChildren").withCount(text::INSTANCE_COUNT).named("enumerateChildren", nullptr),
        raw<nodeSetAdditionalTransform, 1>("setAdditionalTransform").withCount(text::INSTANCE_COUNT),
        row<SINGLE>("setPhysicsBody", Raw<nodeSetPhysicsBody, 1>{}).silent(),
        row<SINGLE>("removeFromPhysicsWorld", F<nodeRemoveFromPhysicsWorld>{}).silent(),
        row<SINGLE>("getPhysicsBody", Raw<nodeGetPhysicsBody, 0>{}).silent(),
        // Touch without a listener: the node's event companion.
        query<luanode::isTouchEnabled>("isTouchEnabled"),
        quiet<luanode::setTouchEnabled>("setTouchEnabled"),
        query<luanode::isTouchSwallowEnabled>("isTouchSwallowEnabled"),
        quiet<luanode::setTouchSwallowEnabled>("setTouchSwallowEnabled"),
        query<luanode::isTouchCaptureEnabled>("isTouchCaptureEnabled"),
        quiet<luanode::setTouchCaptureEnabled>("setTouchCaptureEnabled"),
        quiet<luanode::setTouchMode>("setTouchMode"),
        query<luanode::getTouchMode>("getTouchMode"),
        quiet<luanode::removeTouchEvent>("removeTouchEvent"),
        row<SINGLE>("getCascadeBoundingBox", Raw<luanode::getCascadeBoundingBox, 0>{}).silent(),
};

// ---- cc.Scene ----

constexpr Scene* (*sceneCreate)() = &Scene::create;
// The argument merely holds the renderer's place and is not read. If the director has no renderer,
// the call returns without drawing.
void sceneRender(Scene* self, NilOnly<Renderer>)
{
    // Nil usually reaches the scene as no renderer, which cannot draw; the director's stands in for the one Lua cannot name.
    if (Renderer* renderer = Director::getInstance()->getRenderer())
        self->render(renderer);
}

// The world is not reference counted: the native-object registry detaches
// its userdata when the scene deletes it.
int sceneGetPhysicsWorld(lua_State* L, Scene* self, int)
{
    // A type without reference counting has no Ref ids to push by, so the world goes through the
    // registry and not through toluafix_push_object. The push has to leave exactly one value,
    // since one result is reported.
    pushNativeObject(L, self->getPhysicsWorld(), "", "cc.PhysicsWorld");
    return 1;
}

// Makes a scene that owns a physics world, which a script then reaches through getPhysicsWorld.
Scene* sceneCreateWithPhysics() { return Scene::createWithPhysics(); }

// Holds just what a scene adds to a node. The node methods come from the base class named in
// declareNodeClasses, and the scene has its own create row so that cc.Scene:create() makes a Scene
// and not a plain Node.
const MethodRow kSceneRows[] = {
        row<SINGLE>("render", F<sceneRender>{}),
        row<SINGLE>("createWithSize", S<&Scene::createWithSize>{}),
        row<SINGLE>("create", S<sceneCreate>{}),
        row<SINGLE>("getPhysicsWorld", Raw<sceneGetPhysicsWorld, 0>{}).silent(),
        row<SINGLE>("createWithPhysics", S<sceneCreateWithPhysics>{}).silent(),
};

} // namespace

// Appends the three declarations to the caller's list and leaves what is already there. Bases come
// before the classes that name them: Node names cc.Ref and Scene names cc.Node. Keep that order
// when adding a class. The row tables have static storage, so they outlive the list that is built
// from them.
void declareNodeClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<Ref>("", kRefRows));
    out.push_back(declareClass<Node>("cc.Ref", kNodeRows));
    out.push_back(declareClass<Scene>("cc.Node", kSceneRows));
}

} // namespace lua
} // namespace cc
