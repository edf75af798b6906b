#pragma once
// The declarative binder. A class is bound by a table of rows, one per Lua
// method name:
//
//   const MethodRow rows[] = {
//       row<OVERLOADED, 3>("addChild", M<addChild1>, M<addChild2>, ...),
//       row<SINGLE>("setScaleX", M<&Node::setScaleX>),
//       row<DEFAULTS>("removeChild", F<removeChildDefault>, M<&Node::removeChild>),
//       row<SINGLE>("create", S<&Node::create>),
//   };
//
// Forms: M<&C::method> (a member function of the receiver), F<&function>
// (a free function whose first parameter is the receiver) and S<&function>
// (static: no receiver). One thunk per row checks the receiver (type and
// liveness), dispatches on the argument count, tries the forms of that count
// in order (each reads and checks all its arguments before anything is
// called), calls, pushes the result and raises the exact error texts:
//
//   "%s has wrong number of arguments: %d, was expecting %d \n" (instance),
//   "%s has wrong number of arguments: %d, was expecting %d\n " (static),
//   "invalid arguments in function '%s'" (a failed conversion of a SINGLE or
//   DEFAULTS row, or a receiver that is nil, of another type or destroyed).
//
// Lua errors unwind with longjmp: the thunk raises only after the frame that
// read the arguments has returned, and argument storage has no destructors
// (strings are read as views and become std::string only for the call).
// Object arguments must be live objects of the named type unless written as
// Opt<T*>, which also accepts nil (passed as null).

#include "lua/LuaConversions.h"

#include "base/Vector.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace cc {
namespace lua {

// The Lua type name of an engine class, given once per class with
// CORVID_LUA_TYPE next to its bindings.
template <class T>
struct LuaTypeOf;

#define CORVID_LUA_TYPE(T, NAME)                    \
    template <>                                     \
    struct cc::lua::LuaTypeOf<T> {                  \
        static constexpr const char* name = NAME;   \
    };

// Row kinds: which error a failed conversion raises.
enum RowKind {
    SINGLE = 0,     // one operation, one count
    DEFAULTS = 1,   // one operation whose trailing parameters may be omitted
    OVERLOADED = 2, // several operations under one name
    // Overloads whose static wrong-count text ends without a newline (the
    // classes of the core module's second part).
    OVERLOADED_BARE = 3,
};

// Outcomes of a call attempt below zero are failures.
enum : int {
    FORM_FAILED = -1,  // this form did not convert
    BAD_RECEIVER = -2,
    BAD_ARGUMENTS = -3, // a form of this count existed but none converted
    BAD_COUNT = -4,
};

struct MethodRow {
    const char* name;
    lua_CFunction fn;
    int kind;
    int expected; // the expected count in the wrong-count text
    bool isStatic;
    // Overrides of the texts' names (null: "cc.Class:name" and
    // "lua_cc_Class_name").
    const char* luaName = nullptr;
    const char* bindingName = nullptr;
};

struct ClassRow {
    const char* shortName; // "Node"
    const char* luaType;   // "cc.Node"
    const char* baseType;  // "cc.Ref", or "" for none
    const char* typeidName; // typeid(Node).name()
    const MethodRow* methods;
    size_t count;
};

// Registers a class and its rows into the module table on the stack top.
void registerClass(lua_State* L, const ClassRow& row);

// Adds rows to a class already registered in the module table on the stack
// top (hand-written additions registered after the generated rows).
void extendClass(lua_State* L, const ClassRow& row);

template <size_t N>
ClassRow classRow(const char* shortName, const char* luaType, const char* base, const char* typeidName, const MethodRow (&rows)[N])
{
    return ClassRow{shortName, luaType, base, typeidName, rows, N};
}

// Raises the error for a failed call (never returns).
int raiseCallError(lua_State* L, int status, bool isStatic);

// ---- reading arguments ----

inline float toFloat(lua_Number n)
{
    if (n > FLT_MAX)
        return INFINITY;
    if (n < -FLT_MAX)
        return -INFINITY;
    return float(n);
}

// A string argument as it lies on the Lua stack.
struct StringView {
    const char* data = nullptr;
    size_t size = 0;
};

// Whether the object at `lo` is an instance of `type` (or a subclass).
bool isInstanceOf(lua_State* L, int lo, const char* type);

template <class T, class Enable = void>
struct Arg;

template <class T>
struct Arg<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    using Store = T;
    static bool read(lua_State* L, int lo, Store& out)
    {
        if (!lua_isnumber(L, lo))
            return false;
        lua_Number n = lua_tonumber(L, lo);
        if constexpr (std::is_floating_point_v<T>)
            out = std::is_same_v<T, float> ? T(toFloat(n)) : T(n);
        else if constexpr (std::is_unsigned_v<T> && sizeof(T) == 4)
            out = T(std::max<int64_t>(0, luaNumberToInt64(n)));
        else if constexpr (sizeof(T) <= 4)
            out = T(luaNumberToInt32(n));
        else
            out = T(luaNumberToInt64(n));
        return true;
    }
    static T get(const Store& s) { return s; }
};

template <class T>
struct Arg<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Store = T;
    static bool read(lua_State* L, int lo, Store& out)
    {
        if (!lua_isnumber(L, lo))
            return false;
        out = T(luaNumberToInt32(lua_tonumber(L, lo)));
        return true;
    }
    static T get(const Store& s) { return s; }
};

template <>
struct Arg<bool> {
    using Store = bool;
    static bool read(lua_State* L, int lo, Store& out)
    {
        if (!lua_isnil(L, lo) && !lua_isboolean(L, lo))
            return false;
        out = lua_toboolean(L, lo) != 0;
        return true;
    }
    static bool get(const Store& s) { return s; }
};

template <>
struct Arg<std::string> {
    using Store = StringView;
    static bool read(lua_State* L, int lo, Store& out)
    {
        if (lua_isnil(L, lo)) {
            out.data = "";
            out.size = 0;
            return true;
        }
        if (!lua_isstring(L, lo))
            return false;
        out.data = lua_tolstring(L, lo, &out.size);
        return true;
    }
    static std::string get(const Store& s) { return std::string(s.data, s.size); }
};

template <>
struct Arg<const char*> {
    using Store = StringView;
    static bool read(lua_State* L, int lo, Store& out) { return Arg<std::string>::read(L, lo, out); }
    static const char* get(const Store& s) { return s.data; }
};

#define CORVID_LUA_RECORD_ARG(T, READER)                                                   \
    template <>                                                                            \
    struct Arg<T> {                                                                        \
        using Store = T;                                                                   \
        static bool read(lua_State* L, int lo, Store& out) { return READER(L, lo, &out); } \
        static const T& get(const Store& s) { return s; }                                  \
    };

CORVID_LUA_RECORD_ARG(Vec2, luaval_to_vec2)
CORVID_LUA_RECORD_ARG(Vec3, luaval_to_vec3)
CORVID_LUA_RECORD_ARG(Size, luaval_to_size)
CORVID_LUA_RECORD_ARG(Rect, luaval_to_rect)
CORVID_LUA_RECORD_ARG(Color3B, luaval_to_color3b)
CORVID_LUA_RECORD_ARG(Color4B, luaval_to_color4b)
CORVID_LUA_RECORD_ARG(Color4F, luaval_to_color4f)

// A live engine object of the class's Lua type.
template <class T>
struct Arg<T*, std::enable_if_t<std::is_base_of_v<Ref, T>>> {
    using Store = T*;
    static bool read(lua_State* L, int lo, Store& out)
    {
        if (!isInstanceOf(L, lo, LuaTypeOf<std::remove_cv_t<T>>::name))
            return false;
        out = static_cast<T*>(tolua_get_object(L, lo, nullptr));
        return out != nullptr;
    }
    static T* get(const Store& s) { return s; }
};

// An array of live engine objects of T: every element is checked when the
// argument is read; the engine vector is built for the call.
template <class T>
struct Arg<Vector<T*>> {
    struct Store {
        lua_State* L;
        int index;
    };
    static bool read(lua_State* L, int lo, Store& out)
    {
        if (!lua_istable(L, lo) || !lua_checkstack(L, 2))
            return false;
        size_t n = lua_objlen(L, lo);
        for (size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, lo, int(i));
            bool ok = isInstanceOf(L, lua_gettop(L), LuaTypeOf<T>::name) && tolua_get_object(L, -1, nullptr) != nullptr;
            lua_pop(L, 1);
            if (!ok)
                return false;
        }
        out.L = L;
        out.index = lo;
        return true;
    }
    static Vector<T*> get(const Store& s)
    {
        Vector<T*> v;
        size_t n = lua_objlen(s.L, s.index);
        for (size_t i = 1; i <= n; ++i) {
            lua_rawgeti(s.L, s.index, int(i));
            v.pushBack(static_cast<T*>(tolua_get_object(s.L, -1, nullptr)));
            lua_pop(s.L, 1);
        }
        return v;
    }
};

// An object argument that may also be nil.
template <class T>
struct Opt {
};

template <class T>
struct Arg<Opt<T*>> {
    using Store = T*;
    static bool read(lua_State* L, int lo, Store& out)
    {
        if (lua_isnil(L, lo)) {
            out = nullptr;
            return true;
        }
        return Arg<T*>::read(L, lo, out);
    }
    static T* get(const Store& s) { return s; }
};

// A Lua function argument; it is kept under a new handler id when the
// call is made (after every argument converted).
struct LuaFunction {
    int handler;
};

template <>
struct Arg<LuaFunction> {
    struct Store {
        lua_State* L;
        int index;
    };
    static bool read(lua_State* L, int lo, Store& out)
    {
        if (!lua_isfunction(L, lo))
            return false;
        out.L = L;
        out.index = lo;
        return true;
    }
    static LuaFunction get(const Store& s) { return LuaFunction{toluafix_register_function(s.L, s.index, 0)}; }
};

// const T& and T read alike.
template <class T>
using ArgOf = Arg<std::remove_cv_t<std::remove_reference_t<T>>>;

// ---- pushing results ----

template <class T, class Enable = void>
struct Push;

template <class T>
struct Push<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>> {
    static void push(lua_State* L, T v)
    {
        if constexpr (std::is_same_v<T, bool>)
            lua_pushboolean(L, v);
        else
            lua_pushnumber(L, lua_Number(v));
    }
};

template <>
struct Push<std::string> {
    static void push(lua_State* L, const std::string& v) { lua_pushstring(L, v.c_str()); }
};

template <>
struct Push<const char*> {
    static void push(lua_State* L, const char* v) { tolua_push_string(L, v); }
};

#define CORVID_LUA_RECORD_PUSH(T, PUSHER)                          \
    template <>                                                    \
    struct Push<T> {                                               \
        static void push(lua_State* L, const T& v) { PUSHER(L, v); } \
    };

CORVID_LUA_RECORD_PUSH(Vec2, vec2_to_luaval)
CORVID_LUA_RECORD_PUSH(Vec3, vec3_to_luaval)
CORVID_LUA_RECORD_PUSH(Size, size_to_luaval)
CORVID_LUA_RECORD_PUSH(Rect, rect_to_luaval)
CORVID_LUA_RECORD_PUSH(Color3B, color3b_to_luaval)
CORVID_LUA_RECORD_PUSH(Color4B, color4b_to_luaval)
CORVID_LUA_RECORD_PUSH(Color4F, color4f_to_luaval)

template <class T>
struct Push<T*, std::enable_if_t<std::is_base_of_v<Ref, T>>> {
    static void push(lua_State* L, T* v) { object_to_luaval(L, LuaTypeOf<std::remove_cv_t<T>>::name, v); }
};

template <class T>
struct Push<Vector<T*>> {
    static void push(lua_State* L, const Vector<T*>& v)
    {
        lua_createtable(L, int(v.size()), 0);
        int i = 1;
        for (T* e : v) {
            Push<T*>::push(L, e);
            lua_rawseti(L, -2, i++);
        }
    }
};

template <class R>
using PushOf = Push<std::remove_cv_t<std::remove_reference_t<R>>>;

// ---- forms ----

namespace detail {

template <class... A>
struct Stores {
    std::tuple<typename ArgOf<A>::Store...> values;

    template <size_t... I>
    bool readAll(lua_State* L, std::index_sequence<I...>)
    {
        (void)L; // unused when there are no arguments
        // Left to right from Lua argument 2; stops at the first failure.
        return (ArgOf<A>::read(L, int(I) + 2, std::get<I>(values)) && ...);
    }
};

template <class R, class Call>
int callAndPush(lua_State* L, Call&& call)
{
    if constexpr (std::is_void_v<R>) {
        call();
        return 0;
    } else {
        PushOf<R>::push(L, call());
        return 1;
    }
}

template <class Sig>
struct Traits;

template <class R, class C, class... A>
struct Traits<R (C::*)(A...)> {
    using Self = C;
    using Result = R;
    using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct Traits<R (C::*)(A...) const> : Traits<R (C::*)(A...)> {
};
template <class R, class C, class... A>
struct Traits<R (*)(C*, A...)> {
    using Self = C;
    using Result = R;
    using Args = std::tuple<A...>;
};

template <class Tuple>
struct StoresOf;
template <class... A>
struct StoresOf<std::tuple<A...>> {
    using type = Stores<A...>;
};

} // namespace detail

// A member function of the receiver.
template <auto Method>
struct M {
    using T = detail::Traits<decltype(Method)>;
    using Self = typename T::Self;
    static constexpr bool isStatic = false;
    static constexpr int arity = int(std::tuple_size_v<typename T::Args>);

    static int call(lua_State* L, Self* self)
    {
        typename detail::StoresOf<typename T::Args>::type s;
        constexpr auto seq = std::make_index_sequence<arity>();
        if (!s.readAll(L, seq))
            return FORM_FAILED;
        return invoke(L, self, s, seq);
    }

    template <class S, size_t... I>
    static int invoke(lua_State* L, Self* self, S& s, std::index_sequence<I...>)
    {
        using Args = typename T::Args;
        return detail::callAndPush<typename T::Result>(
            L, [&]() -> decltype(auto) { return (self->*Method)(ArgOf<std::tuple_element_t<I, Args>>::get(std::get<I>(s.values))...); });
    }
};

// A free function taking the receiver first.
template <auto Function>
struct F {
    using T = detail::Traits<decltype(Function)>;
    using Self = typename T::Self;
    static constexpr bool isStatic = false;
    static constexpr int arity = int(std::tuple_size_v<typename T::Args>);

    static int call(lua_State* L, Self* self)
    {
        typename detail::StoresOf<typename T::Args>::type s;
        constexpr auto seq = std::make_index_sequence<arity>();
        if (!s.readAll(L, seq))
            return FORM_FAILED;
        return invoke(L, self, s, seq);
    }

    template <class S, size_t... I>
    static int invoke(lua_State* L, Self* self, S& s, std::index_sequence<I...>)
    {
        using Args = typename T::Args;
        return detail::callAndPush<typename T::Result>(
            L, [&]() -> decltype(auto) { return Function(self, ArgOf<std::tuple_element_t<I, Args>>::get(std::get<I>(s.values))...); });
    }
};

// A static function (no receiver; argument 1 is the class table).
template <auto Function>
struct S;

template <class R, class... A, R (*Function)(A...)>
struct S<Function> {
    using Self = void;
    static constexpr bool isStatic = true;
    static constexpr int arity = int(sizeof...(A));

    static int call(lua_State* L, void*)
    {
        detail::Stores<A...> s;
        constexpr auto seq = std::make_index_sequence<sizeof...(A)>();
        if (!s.readAll(L, seq))
            return FORM_FAILED;
        return invoke(L, s, seq);
    }

    template <class St, size_t... I>
    static int invoke(lua_State* L, St& s, std::index_sequence<I...>)
    {
        return detail::callAndPush<R>(L, [&]() -> decltype(auto) { return Function(ArgOf<A>::get(std::get<I>(s.values))...); });
    }
};

// A constructor, registered as `new`: the plain constructor (no init step),
// autoreleased, pushed as the class's Lua type. Its wrong-count text is the
// instance-method one.
template <class T>
struct New {
    using Self = void;
    static constexpr bool isStatic = true;
    static constexpr bool staticText = false;
    static constexpr int arity = 0;

    static int call(lua_State* L, void*)
    {
        T* object = new (std::nothrow) T();
        if (!object) {
            lua_pushnil(L);
            return 1;
        }
        object->autorelease();
        Ref* ref = object;
        toluafix_push_object(L, int(ref->_ID), &ref->_luaID, static_cast<void*>(object), LuaTypeOf<T>::name);
        return 1;
    }
};

namespace detail {
// Whether a form's failures use the static wrong-count text.
template <class Form, class = void>
struct StaticText {
    static constexpr bool value = Form::isStatic;
};
template <class Form>
struct StaticText<Form, std::void_t<decltype(Form::staticText)>> {
    static constexpr bool value = Form::staticText;
};
} // namespace detail

// ---- the thunk ----

namespace detail {

template <class First, class... Rest>
struct FirstOf {
    using type = First;
};

// The receiver at argument 1 when it is a live object of the class (upvalue
// 2 holds the class's metatable for the common exact-type case, upvalue 3
// the metatables of subclasses seen before).
template <class Self>
Self* readReceiver(lua_State* L)
{
    void** u = static_cast<void**>(lua_touserdata(L, 1));
    if (!u || lua_type(L, 1) != LUA_TUSERDATA) {
        if (lua_istable(L, 1) && isInstanceOf(L, 1, LuaTypeOf<Self>::name))
            return static_cast<Self*>(tolua_get_object(L, 1, nullptr));
        return nullptr;
    }
    if (!*u || !lua_getmetatable(L, 1))
        return nullptr;
    bool ok = lua_rawequal(L, -1, lua_upvalueindex(2)) != 0;
    if (!ok && lua_istable(L, lua_upvalueindex(3))) {
        // A subclass's metatable accepted before (upvalue 3).
        lua_pushvalue(L, -1);
        lua_rawget(L, lua_upvalueindex(3));
        ok = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (!ok && isInstanceOf(L, 1, LuaTypeOf<Self>::name)) {
            ok = true;
            lua_pushvalue(L, -1);
            lua_pushboolean(L, 1);
            lua_rawset(L, lua_upvalueindex(3));
        }
    }
    lua_pop(L, 1);
    if (!ok && !isInstanceOf(L, 1, LuaTypeOf<Self>::name))
        return nullptr;
    return static_cast<Self*>(*u);
}

template <class Self, class... Forms>
int run(lua_State* L)
{
    Self* self = nullptr;
    constexpr bool isStatic = FirstOf<Forms...>::type::isStatic;
    if constexpr (!isStatic) {
        self = readReceiver<Self>(L);
        if (!self)
            return BAD_RECEIVER;
    }
    int argc = lua_gettop(L) - 1;
    int r = BAD_COUNT;
    // Forms of this count in order; the first that converts is called.
    (void)((Forms::arity == argc && (r = Forms::call(L, self)) != FORM_FAILED) || ...);
    if (r == FORM_FAILED)
        return BAD_ARGUMENTS;
    return r;
}

} // namespace detail

template <class... Forms>
int thunk(lua_State* L)
{
    using First = typename detail::FirstOf<Forms...>::type;
    int r = detail::run<typename First::Self, Forms...>(L);
    if (r >= 0)
        return r;
    return raiseCallError(L, r, detail::StaticText<First>::value);
}

template <int Kind, int Expected = -1, class... Forms>
MethodRow row(const char* name, Forms...)
{
    using First = typename detail::FirstOf<Forms...>::type;
    int expected = Expected;
    if (expected < 0) {
        // Single forms expect their count; default forms the smallest.
        expected = 1 << 30;
        ((expected = std::min(expected, Forms::arity)), ...);
    }
    return MethodRow{name, &thunk<Forms...>, Kind, expected, First::isStatic};
}

// The `new` row of a class: texts "cc.Class:Class" and
// "lua_cc_Class_constructor".
template <class T>
MethodRow constructorRow(const char* luaName, const char* bindingName)
{
    MethodRow r{"new", &thunk<New<T>>, SINGLE, 0, true};
    r.luaName = luaName;
    r.bindingName = bindingName;
    return r;
}

} // namespace lua
} // namespace cc

// ---- readers and pushers of the core module's first classes ----

namespace cc {
namespace lua {

CORVID_LUA_RECORD_ARG(Mat4, luaval_to_mat4)
CORVID_LUA_RECORD_ARG(ValueMap, luaval_to_ccvaluemap)
CORVID_LUA_RECORD_ARG(ValueVector, luaval_to_ccvaluevector)
CORVID_LUA_RECORD_PUSH(Mat4, mat4_to_luaval)
CORVID_LUA_RECORD_PUSH(AffineTransform, affinetransform_to_luaval)
CORVID_LUA_RECORD_PUSH(ValueMap, ccvaluemap_to_luaval)
CORVID_LUA_RECORD_PUSH(ValueVector, ccvaluevector_to_luaval)

// An array of strings; elements that are not strings are skipped.
template <>
struct Arg<std::vector<std::string>> {
    using Store = std::vector<std::string>;
    static bool read(lua_State* L, int lo, Store& out) { return luaval_to_std_vector_string(L, lo, &out); }
    static const Store& get(const Store& s) { return s; }
};

template <>
struct Push<std::vector<std::string>> {
    static void push(lua_State* L, const std::vector<std::string>& v) { std_vector_string_to_luaval(L, v); }
};

// An argument that is accepted whatever it is and never read.
struct AnyValue {
};
template <>
struct Arg<AnyValue> {
    using Store = AnyValue;
    static bool read(lua_State*, int, Store&) { return true; }
    static AnyValue get(const Store& s) { return s; }
};

// An object argument of a class that no module registers: only nil passes
// (as null).
template <class T>
struct NilOnly {
};
template <class T>
struct Arg<NilOnly<T>> {
    using Store = NilOnly<T>;
    static bool read(lua_State* L, int lo, Store&) { return lua_isnil(L, lo); }
    static NilOnly<T> get(const Store& s) { return s; }
};

// An argument for which no Lua form exists: it never converts.
struct NoForm {
};
template <>
struct Arg<NoForm> {
    using Store = NoForm;
    static bool read(lua_State*, int, Store&) { return false; }
    static NoForm get(const Store& s) { return s; }
};

// A process-wide object that is not reference-counted, pushed as a plain
// userdata of its class's Lua type (T needs a LuaTypeOf).
template <class T>
struct Plain {
    T* object;
};
template <class T>
struct Push<Plain<T>> {
    static void push(lua_State* L, const Plain<T>& v) { tolua_push_object(L, v.object, LuaTypeOf<T>::name); }
};

// A row whose texts differ from its registered name: constructors
// ("cc.Class:Class", "lua_cc_Class_constructor") and renamed methods.
inline MethodRow named(MethodRow r, const char* luaName, const char* bindingName)
{
    r.luaName = luaName;
    r.bindingName = bindingName;
    return r;
}

// A static function used as a constructor with arguments: the instance
// variant of the wrong-count text.
template <auto Function>
struct Ctor : S<Function> {
    static constexpr bool staticText = false;
};

} // namespace lua
} // namespace cc

namespace cc {
namespace lua {

// A string argument as its bytes on the Lua stack (nil gives "").
template <>
struct Arg<StringView> {
    using Store = StringView;
    static bool read(lua_State* L, int lo, Store& out) { return Arg<std::string>::read(L, lo, out); }
    static StringView get(const Store& s) { return s; }
};

// An object parameter that also accepts nil (null): the function receives
// a Nullable<T> and reads .object.
template <class T>
struct Nullable {
    T* object;
};
template <class T>
struct Arg<Nullable<T>> {
    using Store = Nullable<T>;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out.object = nullptr;
        return lua_isnil(L, lo) || Arg<T*>::read(L, lo, out.object);
    }
    static Nullable<T> get(const Store& s) { return s; }
};

} // namespace lua
} // namespace cc

// ---- optional objects as parameters (core module II and hand-written rows) ----

namespace cc {
namespace lua {

// An adapter parameter of type Opt<T*> receives the object, or null for nil.
template <class T>
struct Opt<T*> {
    Opt(T* object)
        : p(object)
    {
    }
    operator T*() const { return p; }
    T* p;
};

} // namespace lua
} // namespace cc

// ---- the font-definition record ----

#include "platform/FontDefinition.h"

namespace cc {
namespace lua {

template <>
struct Arg<FontDefinition> {
    using Store = FontDefinition;
    static bool read(lua_State* L, int lo, Store& out) { return luaval_to_fontdefinition(L, lo, &out); }
    static const FontDefinition& get(const Store& s) { return s; }
};

} // namespace lua
} // namespace cc
