#pragma once
// Types and binder glue of the older global tables and classes: CCPoint,
// CCRect, CCSize, CCArray, CCString, cc.LabelBMFont, cc.LabelTTF and
// cc.NotificationCentre.

#include "lua/LuaBinder.h"
#include "lua/LuaBinderRecords.h"

#include <vector>

namespace cc {

class __Array;
class __String;
class LabelBMFont;
class LabelTTF;
class NotificationCentre;

// The value tables only build plain Lua tables: their types have no native
// class, so tags stand for them.
struct DeprecatedPointTag {
};
struct DeprecatedRectTag {
};
struct DeprecatedSizeTag {
};

// The label classes, declared into the module `cc` after the older tables.
std::vector<lua::ClassDecl> deprecatedLabelDecls();

} // namespace cc

CORVID_LUA_TYPE(cc::DeprecatedPointTag, "CCPoint")
CORVID_LUA_TYPE(cc::DeprecatedRectTag, "CCRect")
CORVID_LUA_TYPE(cc::DeprecatedSizeTag, "CCSize")
CORVID_LUA_TYPE(cc::__Array, "CCArray")
CORVID_LUA_TYPE(cc::__String, "CCString")
CORVID_LUA_TYPE(cc::LabelBMFont, "cc.LabelBMFont")
CORVID_LUA_TYPE(cc::LabelTTF, "cc.LabelTTF")
CORVID_LUA_TYPE(cc::NotificationCentre, "cc.NotificationCentre")

namespace cc {
namespace lua {

// The receiver text of the older tables: the Lua function's own name.
constexpr ErrorText kOldInvalidSelf = customText("invalid 'self' in function '%s'", NAME_METHOD);

// A method row of the older tables: type-check texts, and the receiver text
// for a nil receiver.
template <class... Forms>
MethodRow oldMethodRow(const char* name, Forms... forms)
{
    return typedRow(name, forms...).withSelf(kOldInvalidSelf);
}

CORVID_LUA_RECORD_PUSH(FontDefinition, fontdefinition_to_luaval)

} // namespace lua
} // namespace cc
