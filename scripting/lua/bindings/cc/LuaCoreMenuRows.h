#pragma once
// Lua type names of the menu and menu-item classes; the hand-written menu
// functions read their arguments with the binder's lenient kinds.

#include "lua/LuaBinderKindsExtra.h"
#include "lua/bindings/cc/LuaCoreBindings.h"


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
