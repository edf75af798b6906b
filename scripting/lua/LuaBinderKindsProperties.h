#pragma once
// Variables of a class read and written through its functions rather than
// its data members (var<&C::field> reads the field itself):
//
//   getterVar<&C::getX>("x")                 read only: pushes getX()'s result
//   accessorVar<&C::getX, &C::setX>("x")     setX(value) on assignment
//   accessorVar<&C::getX, &C::setX, &kText>  with a count text raised when
//                                            the setter is called with other
//                                            than the object and one value
//
// Getters and setters are members or free functions taking the receiver
// first. A getter's result is pushed as a row's result is (NoResult pushes
// nothing, which a read sees as nil); the setter's value is read by its
// parameter's reader, so the lenient kinds of LuaBinderKindsExtra.h make
// assignments that never fail. A receiver that is not a live object of the
// class raises "invalid 'self' in accessing variable '<name>'"; a value
// its reader refuses raises the binder's variable type text.

#include "lua/LuaBinder.h"

#include <tuple>
#include <type_traits>

namespace cc {
namespace lua {

namespace detail {

template <auto Fn, bool Member = std::is_member_function_pointer_v<decltype(Fn)>>
struct AccessorCall {
    using T = Traits<decltype(Fn)>;
    using Self = typename T::Self;
    using Result = typename T::Result;
    using Args = typename T::Args;

    template <class... A>
    static decltype(auto) call(Self* self, A&&... args)
    {
        if constexpr (Member)
            return (self->*Fn)(std::forward<A>(args)...);
        else
            return Fn(self, std::forward<A>(args)...);
    }
};

} // namespace detail

template <auto Get>
int accessorGet(lua_State* L)
{
    using C = detail::AccessorCall<Get>;
    static_assert(std::tuple_size_v<typename C::Args> == 0, "a getter takes only the receiver");
    auto* self = static_cast<typename C::Self*>(liveObjectOf(L, 1, LuaTypeOf<typename C::Self>::name));
    if (!self)
        return raiseVariableError(L, true, nullptr);
    using R = typename C::Result;
    PushOf<R>::push(L, C::call(self));
    return detail::PushCount<PushOf<R>>::value;
}

template <auto Set, const ErrorText* Count = nullptr>
int accessorSet(lua_State* L)
{
    using C = detail::AccessorCall<Set>;
    static_assert(std::tuple_size_v<typename C::Args> == 1, "a setter takes the receiver and one value");
    using V = std::tuple_element_t<0, typename C::Args>;
    if constexpr (Count != nullptr) {
        if (lua_gettop(L) != 2) {
            char message[256];
            const char* name = lua_tostring(L, lua_upvalueindex(1));
            formatErrorText(message, sizeof message, Count->format, name ? name : "?", lua_gettop(L) - 1, 1);
            return luaL_error(L, "%s", message);
        }
    }
    auto* self = static_cast<typename C::Self*>(liveObjectOf(L, 1, LuaTypeOf<typename C::Self>::name));
    if (!self)
        return raiseVariableError(L, true, nullptr);
    typename ArgOf<V>::Store s{};
    if (!ArgOf<V>::read(L, 2, s))
        return raiseVariableError(L, false, ArgNameOf<V>::value);
    C::call(self, ArgOf<V>::get(s));
    return 0;
}

template <auto Get>
VarRow getterVar(const char* name)
{
    return VarRow{name, &boundFunction<&accessorGet<Get>>, nullptr};
}

template <auto Get, auto Set, const ErrorText* Count = nullptr>
VarRow accessorVar(const char* name)
{
    return VarRow{name, &boundFunction<&accessorGet<Get>>, &boundFunction<&accessorSet<Set, Count>>};
}

} // namespace lua
} // namespace cc
