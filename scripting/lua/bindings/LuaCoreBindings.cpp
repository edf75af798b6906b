// The first classes of the core module, each a table of declarative rows.

#include "lua/bindings/LuaCoreBindings.h"

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "lua/LuaNodeManager.h"
#include "lua/LuaObjcBridge.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"

#include <typeinfo>

// The C modules from the distribution's static archives.
extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_zlib(lua_State* L);
int luaopen_lfs(lua_State* L);
}

namespace cc {

using namespace lua;

namespace {

// ---- cc.Ref ----

const MethodRow kRefRows[] = {
    row<SINGLE>("release", M<&Ref::release>{}),
    row<SINGLE>("retain", M<&Ref::retain>{}),
    row<SINGLE>("getReferenceCount", M<&Ref::getReferenceCount>{}),
};

// ---- cc.Node ----

// Overloads and defaults are named member pointers or small adapters.
constexpr void (Node::*nodeAddChild1)(Node*) = &Node::addChild;
constexpr void (Node::*nodeAddChild2)(Node*, int) = &Node::addChild;
constexpr void (Node::*nodeAddChild3)(Node*, int, int) = &Node::addChild;
constexpr void (Node::*nodeAddChild3Name)(Node*, int, const std::string&) = &Node::addChild;
constexpr void (Node::*nodeSetPositionVec)(const Vec2&) = &Node::setPosition;
constexpr void (Node::*nodeSetPositionXY)(float, float) = &Node::setPosition;
constexpr const Vec2& (Node::*nodeGetPosition)() const = &Node::getPosition;
constexpr void (Node::*nodeSetScale1)(float) = &Node::setScale;
constexpr void (Node::*nodeSetScale2)(float, float) = &Node::setScale;
constexpr Node* (Node::*nodeGetParent)() = &Node::getParent;
constexpr Vector<Node*>& (Node::*nodeGetChildren)() = &Node::getChildren;

void nodeRemoveChild(Node* self, Node* child) { self->removeChild(child, true); }
void nodeRemoveChildCleanup(Node* self, Node* child, bool cleanup) { self->removeChild(child, cleanup); }
void nodeRemoveAllChildren(Node* self) { self->removeAllChildren(); }
void nodeRemoveAllChildrenCleanup(Node* self, bool cleanup) { self->removeAllChildrenWithCleanup(cleanup); }
int nodeGetOpacity(Node* self) { return self->getOpacity(); }
void nodeSetOpacity(Node* self, int opacity) { self->setOpacity(uint8_t(opacity)); }
double nodeGetChildrenCount(Node* self) { return double(self->getChildrenCount()); }

const MethodRow kNodeRows[] = {
    constructorRow<Node>("cc.Node:Node", "lua_cc_Node_constructor"),
    row<OVERLOADED, 3>("addChild", M<nodeAddChild1>{}, M<nodeAddChild2>{}, M<nodeAddChild3>{}, M<nodeAddChild3Name>{}),
    row<DEFAULTS>("removeChild", F<nodeRemoveChild>{}, F<nodeRemoveChildCleanup>{}),
    row<SINGLE>("removeFromParent", M<&Node::removeFromParent>{}),
    row<SINGLE>("removeFromParentAndCleanup", M<&Node::removeFromParentAndCleanup>{}),
    row<OVERLOADED, 1>("removeAllChildren", F<nodeRemoveAllChildren>{}, F<nodeRemoveAllChildrenCleanup>{}),
    row<SINGLE>("removeAllChildrenWithCleanup", M<&Node::removeAllChildrenWithCleanup>{}),
    row<SINGLE>("reorderChild", M<&Node::reorderChild>{}),
    row<SINGLE>("getChildByTag", M<&Node::getChildByTag>{}),
    row<SINGLE>("getChildByName", M<&Node::getChildByName>{}),
    row<SINGLE>("getChildren", M<nodeGetChildren>{}),
    row<SINGLE>("getChildrenCount", F<nodeGetChildrenCount>{}),
    row<SINGLE>("getParent", M<nodeGetParent>{}),
    row<OVERLOADED, 2>("setPosition", M<nodeSetPositionVec>{}, M<nodeSetPositionXY>{}),
    row<SINGLE>("getPosition", M<nodeGetPosition>{}),
    row<SINGLE>("setPositionX", M<&Node::setPositionX>{}),
    row<SINGLE>("getPositionX", M<&Node::getPositionX>{}),
    row<SINGLE>("setPositionY", M<&Node::setPositionY>{}),
    row<SINGLE>("getPositionY", M<&Node::getPositionY>{}),
    row<SINGLE>("setScaleX", M<&Node::setScaleX>{}),
    row<SINGLE>("getScaleX", M<&Node::getScaleX>{}),
    row<SINGLE>("setScaleY", M<&Node::setScaleY>{}),
    row<SINGLE>("getScaleY", M<&Node::getScaleY>{}),
    row<OVERLOADED, 2>("setScale", M<nodeSetScale1>{}, M<nodeSetScale2>{}),
    row<SINGLE>("getScale", M<&Node::getScale>{}),
    row<SINGLE>("setRotation", M<&Node::setRotation>{}),
    row<SINGLE>("getRotation", M<&Node::getRotation>{}),
    row<SINGLE>("setAnchorPoint", M<&Node::setAnchorPoint>{}),
    row<SINGLE>("getAnchorPoint", M<&Node::getAnchorPoint>{}),
    row<SINGLE>("setContentSize", M<&Node::setContentSize>{}),
    row<SINGLE>("getContentSize", M<&Node::getContentSize>{}),
    row<SINGLE>("getBoundingBox", M<&Node::getBoundingBox>{}),
    row<SINGLE>("setVisible", M<&Node::setVisible>{}),
    row<SINGLE>("isVisible", M<&Node::isVisible>{}),
    row<SINGLE>("setLocalZOrder", M<&Node::setLocalZOrder>{}),
    row<SINGLE>("getLocalZOrder", M<&Node::getLocalZOrder>{}),
    row<SINGLE>("setTag", M<&Node::setTag>{}),
    row<SINGLE>("getTag", M<&Node::getTag>{}),
    row<SINGLE>("setName", M<&Node::setName>{}),
    row<SINGLE>("getName", M<&Node::getName>{}),
    row<SINGLE>("setOpacity", F<nodeSetOpacity>{}),
    row<SINGLE>("getOpacity", F<nodeGetOpacity>{}),
    row<SINGLE>("setColor", M<&Node::setColor>{}),
    row<SINGLE>("getColor", M<&Node::getColor>{}),
    row<SINGLE>("isRunning", M<&Node::isRunning>{}),
    row<SINGLE>("cleanup", M<&Node::cleanup>{}),
    row<SINGLE>("create", S<&Node::create>{}),
    row<SINGLE>("unscheduleUpdate", M<&Node::unscheduleUpdate>{}),
};

// ---- cc.Scene ----

constexpr Scene* (*sceneCreate)() = &Scene::create;
const MethodRow kSceneRows[] = {
    row<SINGLE>("create", S<sceneCreate>{}),
};

// ---- cc.Director, cc.Scheduler ----

Director* directorGetInstance() { return Director::getInstance(); }
const MethodRow kDirectorRows[] = {
    row<SINGLE>("getInstance", S<directorGetInstance>{}),
    row<SINGLE>("getRunningScene", M<&Director::getRunningScene>{}),
    row<SINGLE>("runWithScene", M<&Director::runWithScene>{}),
    row<SINGLE>("replaceScene", M<&Director::replaceScene>{}),
    row<SINGLE>("pushScene", M<&Director::pushScene>{}),
    row<SINGLE>("getScheduler", M<&Director::getScheduler>{}),
    row<SINGLE>("getWinSize", M<&Director::getWinSize>{}),
};

double schedulerScheduleScriptFunc(Scheduler* self, LuaFunction f, float interval, bool paused)
{
    return self->scheduleScriptFunc(unsigned(f.handler), interval, paused);
}
void schedulerUnscheduleScriptEntry(Scheduler* self, unsigned int id) { self->unscheduleScriptEntry(id); }
const MethodRow kSchedulerRows[] = {
    row<SINGLE>("scheduleScriptFunc", F<schedulerScheduleScriptFunc>{}),
    row<SINGLE>("unscheduleScriptEntry", F<schedulerUnscheduleScriptEntry>{}),
};

int registerObjcBridge(lua_State* L) { return LuaObjcBridge::registerLua(L); }

} // namespace

int register_all_cc_core(lua_State* L)
{
    tolua_prepare_state(L);
    tolua_declare_module(L, nullptr, 0);
    tolua_begin_module(L, nullptr);
    tolua_declare_module(L, "cc", 0);
    tolua_begin_module(L, "cc");
    // Every class after its base.
    const ClassRow classes[] = {
        classRow("Ref", "cc.Ref", "", typeid(Ref).name(), kRefRows),
        classRow("Node", "cc.Node", "cc.Ref", typeid(Node).name(), kNodeRows),
        classRow("Scene", "cc.Scene", "cc.Node", typeid(Scene).name(), kSceneRows),
        classRow("Director", "cc.Director", "", typeid(Director).name(), kDirectorRows),
        classRow("Scheduler", "cc.Scheduler", "cc.Ref", typeid(Scheduler).name(), kSchedulerRows),
    };
    for (const ClassRow& c : classes)
        registerClass(L, c);
    registerCoreModule2Classes(L);
    tolua_end_module(L);
    tolua_end_module(L);
    return 1;
}

void addLuaBridgeModules()
{
    LuaStack::addModule(LuaStack::SLOT_CORE, "cc", register_all_cc_core);
    LuaStack::addModule(LuaStack::SLOT_CORE_MANUAL, "cc manual", register_all_cc_core_manual);
    LuaStack::addModule(LuaStack::SLOT_OBJC_BRIDGE, "LuaObjcBridge", registerObjcBridge);
    LuaStack::addModule(LuaStack::SLOT_SCRIPT_HANDLER_MGR, "ScriptHandlerMgr", tolua_ScriptHandlerMgr_open);
    addPreloadedLuaModule("cjson", luaopen_cjson);
    addPreloadedLuaModule("zlib", luaopen_zlib);
    addPreloadedLuaModule("lfs", luaopen_lfs);
}

} // namespace cc
