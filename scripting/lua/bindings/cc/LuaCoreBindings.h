/*
 * Names the engine's basic classes for Lua and declares the entry points that register the module
 * `cc`. addCoreLuaModules puts registerCoreBindings on the Lua stack's module list; when that
 * function runs with a Lua state, it passes the results of coreClassDecls and coreClassOrder to
 * registerModule. Calling addCoreLuaModules therefore only adds to the list, and the class lists
 * are built later, when the module is registered.
 */
#pragma once
// The core module `cc` (its first classes) and the bridge's own always-
// present modules, added to the Lua stack's module list.

#include "lua/LuaBinder.h"

#include <vector>

namespace cc {

// Forward declarations are enough to name the types below and keep the engine's headers out of
// this one. A file that calls members of these classes has to include their own headers.
class Ref;
class Node;
class Scene;
class Sprite;
class Director;
class Scheduler;
class Timer;
class Console;
class Texture2D;
class TextureCache;
class Image;
class Touch;
class Event;
class EventTouch;
class EventKeyboard;
class EventMouse;
class EventCustom;
class EventFocus;
class EventAcceleration;
class EventListener;
class EventListenerKeyboard;
class EventListenerMouse;
class EventListenerCustom;
class EventListenerAcceleration;
class EventListenerTouchAllAtOnce;
class EventListenerTouchOneByOne;
class EventListenerFocus;
class EventDispatcher;
class GLView;
class GLProgram;
class GLProgramState;
class FileUtils;
class UserDefault;
class Component;
class Action;
class ActionManager;

// Adds the core module and the bridge's own modules to LuaStack's list
// (once; explicit, since nothing registers itself by static construction).
void addCoreLuaModules();

// The module `cc`: its class declarations and their fixed order.
std::vector<lua::ClassDecl> coreClassDecls();
// Holds pointers to names owned elsewhere, not copies of the text.
std::vector<const char*> coreClassOrder();
int registerCoreBindings(lua_State* L);

} // namespace cc

// Placed outside the namespace, with qualified type names. These strings also serve as base names
// in the family files: cc.Ref, for instance, is the base given for SpriteFrame and ActionManager,
// so a changed name has to be changed there too.
CORVID_LUA_TYPE(cc::Ref, "cc.Ref")
CORVID_LUA_TYPE(cc::Node, "cc.Node")
CORVID_LUA_TYPE(cc::Scene, "cc.Scene")
CORVID_LUA_TYPE(cc::Sprite, "cc.Sprite")
CORVID_LUA_TYPE(cc::Director, "cc.Director")
CORVID_LUA_TYPE(cc::Scheduler, "cc.Scheduler")
CORVID_LUA_TYPE(cc::Timer, "cc.Timer")
CORVID_LUA_TYPE(cc::Console, "cc.Console")
CORVID_LUA_TYPE(cc::Texture2D, "cc.Texture2D")
CORVID_LUA_TYPE(cc::TextureCache, "cc.TextureCache")
CORVID_LUA_TYPE(cc::Image, "cc.Image")
CORVID_LUA_TYPE(cc::Touch, "cc.Touch")
CORVID_LUA_TYPE(cc::Event, "cc.Event")
CORVID_LUA_TYPE(cc::EventTouch, "cc.EventTouch")
CORVID_LUA_TYPE(cc::EventKeyboard, "cc.EventKeyboard")
CORVID_LUA_TYPE(cc::EventMouse, "cc.EventMouse")
CORVID_LUA_TYPE(cc::EventCustom, "cc.EventCustom")
CORVID_LUA_TYPE(cc::EventFocus, "cc.EventFocus")
CORVID_LUA_TYPE(cc::EventAcceleration, "cc.EventAcceleration")
CORVID_LUA_TYPE(cc::EventListener, "cc.EventListener")
CORVID_LUA_TYPE(cc::EventListenerKeyboard, "cc.EventListenerKeyboard")
CORVID_LUA_TYPE(cc::EventListenerMouse, "cc.EventListenerMouse")
CORVID_LUA_TYPE(cc::EventListenerCustom, "cc.EventListenerCustom")
CORVID_LUA_TYPE(cc::EventListenerAcceleration, "cc.EventListenerAcceleration")
CORVID_LUA_TYPE(cc::EventListenerTouchAllAtOnce, "cc.EventListenerTouchAllAtOnce")
CORVID_LUA_TYPE(cc::EventListenerTouchOneByOne, "cc.EventListenerTouchOneByOne")
CORVID_LUA_TYPE(cc::EventListenerFocus, "cc.EventListenerFocus")
CORVID_LUA_TYPE(cc::EventDispatcher, "cc.EventDispatcher")
CORVID_LUA_TYPE(cc::GLView, "cc.GLView")
CORVID_LUA_TYPE(cc::GLProgram, "cc.GLProgram")
CORVID_LUA_TYPE(cc::GLProgramState, "cc.GLProgramState")
CORVID_LUA_TYPE(cc::FileUtils, "cc.FileUtils")
CORVID_LUA_TYPE(cc::UserDefault, "cc.UserDefault")
CORVID_LUA_TYPE(cc::Component, "cc.Component")
CORVID_LUA_TYPE(cc::Action, "cc.Action")
CORVID_LUA_TYPE(cc::ActionManager, "cc.ActionManager")
