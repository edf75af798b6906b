#pragma once
// Lua type names of the menu and menu-item classes, and the two lenient
// argument readers of the hand-written menu functions.

#include "lua/bindings/cc/LuaCoreBindings.h"

#include "lua/tolua_fix.h"

namespace cc {
class Menu;
class MenuItem;
class MenuItemLabel;
class MenuItemAtlasFont;
class MenuItemFont;
class MenuItemSprite;
class MenuItemImage;
class MenuItemToggle;
} // namespace cc

CORVID_LUA_TYPE(cc::Menu, "cc.Menu")
CORVID_LUA_TYPE(cc::MenuItem, "cc.MenuItem")
CORVID_LUA_TYPE(cc::MenuItemLabel, "cc.MenuItemLabel")
CORVID_LUA_TYPE(cc::MenuItemAtlasFont, "cc.MenuItemAtlasFont")
CORVID_LUA_TYPE(cc::MenuItemFont, "cc.MenuItemFont")
CORVID_LUA_TYPE(cc::MenuItemSprite, "cc.MenuItemSprite")
CORVID_LUA_TYPE(cc::MenuItemImage, "cc.MenuItemImage")
CORVID_LUA_TYPE(cc::MenuItemToggle, "cc.MenuItemToggle")

namespace cc {
namespace lua {

// A text that any value gives: a string, a number's text, "" for anything
// else (the creators of font and image items read their names this way).
struct AnyText {
    StringView text;
};
template <>
struct Arg<AnyText> {
    using Store = StringView;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = StringView{"", 0};
        if (lua_isstring(L, lo))
            out.data = lua_tolstring(L, lo, &out.size);
        return true;
    }
    static AnyText get(const Store& s) { return AnyText{s}; }
};

// A tap handler: any value is taken; a function is kept under a new handler
// id when the call is made, anything else gives the id 0 (no handler).
struct AnyHandler {
    int handler;
};
template <>
struct Arg<AnyHandler> {
    struct Store {
        lua_State* L;
        int index;
    };
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = Store{L, lo};
        return true;
    }
    static AnyHandler get(const Store& s)
    {
        return AnyHandler{lua_isfunction(s.L, s.index) ? toluafix_register_function(s.L, s.index, 0) : 0};
    }
};

} // namespace lua
} // namespace cc
