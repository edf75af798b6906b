#pragma once
// Types and binder glue of the older global tables and label classes:
// CCPoint, CCRect, CCSize, CCArray, CCString, cc.LabelBMFont, cc.LabelTTF.

#include "lua/LuaBinder.h"
#include "lua/LuaBinderRecords.h"

#include <vector>

namespace cc {

class __Array;
class __String;
class LabelBMFont;
class LabelTTF;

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

namespace cc {
namespace lua {

// A member form of the older tables, whose receiver is checked as their
// type checks did it: nil (or a destroyed object of the class) passes the
// type test and raises the row's receiver text ("invalid 'self' in function
// 'count'"); any other value fails the type test of argument 1 and raises
// the row's argument text. The binder passes a nil receiver of a typed form
// on as null, so the form checks the receiver itself and tells the binder
// which text applies.
template <class Form>
struct CheckedSelf : Form {
    using Receiver = typename Form::Self;
    using Self = void;
    static constexpr bool isStatic = true;
    static constexpr bool staticText = false;

    static int call(lua_State* L, void*, CallFailure& failure)
    {
        bool destroyed = false;
        auto* self = static_cast<Receiver*>(liveObjectOf(L, 1, LuaTypeOf<Receiver>::name, &destroyed));
        if (self)
            return Form::call(L, self, failure);
        if (lua_isnil(L, 1) || destroyed)
            return BAD_RECEIVER;
        failure = CallFailure{1, LuaTypeOf<Receiver>::name};
        return BAD_ARGUMENTS;
    }
};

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
