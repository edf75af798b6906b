#pragma once
// Which Lua handler (by handler id) serves which handler kind of each
// engine object. An object's destruction releases all its handlers.

#include "lua/LuaHeaders.h"

#include <map>
#include <utility>
#include <vector>

namespace cc {

class ScriptHandlerMgr {
public:
    enum class HandlerType : int {
        NODE_STATE = 0,
        MENU_ITEM_TAP = 1,
        CALL_FUNC_ACTION = 2,
        LAYER_TOUCH = 4,
        LAYER_KEYPAD = 5,
        LAYER_ACCELEROMETER = 6,
        CONTROL_DOWN = 7,
        CONTROL_DRAG_INSIDE = 8,
        CONTROL_DRAG_OUTSIDE = 9,
        CONTROL_DRAG_ENTER = 10,
        CONTROL_DRAG_EXIT = 11,
        CONTROL_UP_INSIDE = 12,
        CONTROL_UP_OUTSIDE = 13,
        CONTROL_CANCEL = 14,
        CONTROL_VALUE_CHANGE = 15,
        SOCKET_OPEN = 16,
        SOCKET_MESSAGE = 17,
        SOCKET_CLOSE = 18,
        SOCKET_ERROR = 19,
        GLNODE_DRAW = 20,
        SCROLL_VIEW_SCROLLED = 21,
        SCROLL_VIEW_ZOOMED = 22,
        TABLE_CELL_TOUCH = 23,
        TABLE_CELL_HIGHLIGHTED = 24,
        TABLE_CELL_UNHIGHLIGHTED = 25,
        TABLE_CELL_RECYCLE = 26,
        TABLE_CELL_SIZE = 27,
        TABLE_CELL_FOR_INDEX = 28,
        TABLE_CELL_COUNT = 29,
        HTTP_REQUEST_STATE = 30,
        ASSETS_UPDATE_PROGRESS = 31,
        ASSETS_UPDATE_SUCCESS = 32,
        ASSETS_UPDATE_ERROR = 33,
        ARMATURE_NOTICE = 35,
        LISTENER_ACCELERATION = 36,
        LISTENER_CUSTOM = 37,
        LISTENER_KEY_DOWN = 38,
        LISTENER_KEY_UP = 39,
        LISTENER_TOUCH_BEGIN = 40,
        LISTENER_TOUCH_MOVE = 41,
        LISTENER_TOUCH_END = 42,
        LISTENER_TOUCH_CANCEL = 43,
        LISTENER_TOUCHES_BEGIN = 44,
        LISTENER_TOUCHES_MOVE = 45,
        LISTENER_TOUCHES_END = 46,
        LISTENER_TOUCHES_CANCEL = 47,
        LISTENER_MOUSE_DOWN = 48,
        LISTENER_MOUSE_UP = 49,
        LISTENER_MOUSE_MOVE = 50,
        LISTENER_MOUSE_SCROLL = 51,
        LISTENER_CONTACT_BEGIN = 53,
        LISTENER_CONTACT_PRESOLVE = 54,
        LISTENER_CONTACT_POSTSOLVE = 55,
        LISTENER_CONTACT_SEPARATE = 56,
        LISTENER_FOCUS = 57,
        SKELETON_START = 64,
        SKELETON_END = 65,
        SKELETON_COMPLETE = 66,
        SKELETON_EVENT = 67,
        FIRST_CUSTOM_KIND = 10000,
    };

    static ScriptHandlerMgr* getInstance();
    // The registry if it exists (for destructors that may run after the Lua
    // engine, which takes the registry with it, is gone).
    static ScriptHandlerMgr* peekInstance();
    static void destroyInstance();
    virtual ~ScriptHandlerMgr() = default;

    // Replaces the object's handler of that kind (the old one is released).
    void registerScriptHandler(void* object, int handler, HandlerType kind);
    void unregisterScriptHandler(void* object, HandlerType kind);
    void removeObjectAllHandlers(void* object);
    int getObjectHandler(void* object, HandlerType kind) const;
    // A kind of the object's own: max(10000, the last custom kind + 1).
    HandlerType addCustomHandler(void* object, int handler);

private:
    std::map<void*, std::vector<std::pair<HandlerType, int>>> _mapObjectHandlers;
};

// The Lua usertype ScriptHandlerMgr.
int tolua_ScriptHandlerMgr_open(lua_State* L);

} // namespace cc
