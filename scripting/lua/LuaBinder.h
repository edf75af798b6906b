#pragma once
// The declarative binder. Every Lua class is declared once, in the family
// file of its binding module:
//
//   const MethodRow kNodeRows[] = {
//       row<OVERLOADED, 3>("addChild", M<addChild1>{}, M<addChild2>{}),
//       row<SINGLE>("setScaleX", M<&Node::setScaleX>{}),
//       row<DEFAULTS>("removeChild", F<removeChild1>{}, F<removeChild2>{}),
//       row<SINGLE>("create", S<&Node::create>{}),
//       raw<nodeGetPosition, 0, 2>("getPosition").withCount(text::COUNT_IN_NODE),
//   };
//   ClassDecl nodeClass() { return declareClass<Node>("cc.Ref", kNodeRows); }
//
// and its module registers its declarations with registerModule, which
// orders them bases first (or in the module's fixed order) and fails at
// start-up on a class declared twice, a missing base, a row name used twice
// in one class or an extension of a class that no module declared.
//
// Forms: M<&C::method> (a member of the receiver), F<&function> (a free
// function whose first parameter is the receiver), S<&function> (static:
// argument 1 is the class table), G<&function> (a plain function of a
// table, arguments from 1), New<T> (a constructor; NewInit<T> also runs the
// plain init), Raw<fn, min, max> (a body
// written by hand; the binder still checks the receiver and the count and
// raises the row's texts). One thunk per row checks the receiver (type and
// liveness), dispatches on the argument count, tries the forms of that
// count in order (each reads and checks all its arguments before anything is
// called), calls, pushes the results and raises the row's error texts.
//
// Lua errors unwind with longjmp: the thunk raises only after the frame that
// read the arguments has returned, and argument storage has no destructors
// (strings are read as views and become std::string only for the call).
// Object arguments must be live objects of the named type unless written as
// Opt<T*>, which also takes nil, and a destroyed object, as null; in a
// Rest, Opt<T*> also skips the arguments that hold no engine object.
// A ScriptFunction argument is a Lua function handed to the engine as a
// callback that owns its handler id.

#include "lua/LuaConversions.h"
#include "lua/LuaNativeObjects.h"

#include "base/AutoreleasePool.h"
#include "base/Ref.h"
#include "base/Vector.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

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

// ---- error texts ----

// Which name fills a text's "%s": "cc.Node:addChild", "lua_cc_Node_addChild"
// or "addChild".
enum TextName : uint8_t { NAME_LUA, NAME_BINDING, NAME_METHOD };

// A text raised by a row: "%s" takes the chosen name, the first "%d" the
// argument count and the second the expected count. A null format is a
// silent row: the call returns no results and raises nothing.
struct ErrorText {
    const char* format;
    TextName name;
};

namespace text {
constexpr ErrorText SILENT{nullptr, NAME_LUA};
constexpr ErrorText INSTANCE_COUNT{"%s has wrong number of arguments: %d, was expecting %d \n", NAME_LUA};
constexpr ErrorText STATIC_COUNT{"%s has wrong number of arguments: %d, was expecting %d\n ", NAME_LUA};
constexpr ErrorText BARE_COUNT{"%s has wrong number of arguments: %d, was expecting %d", NAME_LUA};
// The hand-written functions' usual count text.
constexpr ErrorText COUNT_A{"%s has wrong number of arguments: %d, was expecting %d\n", NAME_LUA};
constexpr ErrorText LEADING_BLANK_COUNT{" %s has wrong number of arguments: %d, was expecting %d\n", NAME_LUA};
constexpr ErrorText NO_HAS_COUNT{"%s wrong number of arguments: %d, was expecting %d\n", NAME_LUA};
constexpr ErrorText INVALID_ARGUMENTS{"invalid arguments in function '%s'", NAME_BINDING};
constexpr ErrorText INVALID_SELF{"invalid 'self' in function '%s'", NAME_BINDING};
// The type-check texts of the global tables: the failing argument and the
// expected type are appended ("#ferror in function 'glClear'.").
constexpr ErrorText FERROR{"#ferror in function '%s'.", NAME_METHOD};
} // namespace text

// A text given in full by its row ("'setTexParameters' function of
// Texture2D wrong number of arguments: %d, was expecting %d\n").
constexpr ErrorText customText(const char* format, TextName name = NAME_LUA) { return ErrorText{format, name}; }

// Formats a text into `out` (always terminated).
void formatErrorText(char* out, size_t size, const char* format, const char* name, int argc, int expected);

// ---- rows ----

// Row kinds: the default texts of a row.
enum RowKind {
    SINGLE = 0,     // one operation, one count: a failed conversion is "invalid arguments"
    DEFAULTS = 1,   // one operation whose trailing parameters may be omitted
    OVERLOADED = 2, // several operations: a failed conversion raises the count text
    // Overloads whose static count text ends without a newline.
    OVERLOADED_BARE = 3,
};

// Outcomes of a call attempt below zero are failures.
enum : int {
    FORM_FAILED = -1,   // this form did not convert
    BAD_RECEIVER = -2,
    BAD_ARGUMENTS = -3, // a form of this count existed but none converted
    BAD_COUNT = -4,
    // A function of the class table given no values at all: written with a
    // dot where the colon belongs, so even the class table is missing.
    CALLED_WITH_DOT = -5,
};

struct MethodRow {
    const char* name = nullptr;
    lua_CFunction fn = nullptr;
    int expected = 0; // the expected count in the count text
    bool isStatic = false;
    ErrorText countText = text::INSTANCE_COUNT;
    ErrorText argsText = text::INVALID_ARGUMENTS;
    // A receiver that is not a live object of the class (nil, another type)
    // is refused before any argument is looked at; one that is dead always
    // raises "invalid 'self' ... (the object is dead ...)" (see
    // raiseCallError).
    ErrorText selfText = text::INVALID_ARGUMENTS;
    // Overrides of the texts' names (null: "cc.Class:name" and
    // "lua_cc_<word>Class_name").
    const char* luaName = nullptr;
    const char* bindingName = nullptr;

    MethodRow withCount(ErrorText t) const
    {
        MethodRow r = *this;
        r.countText = t;
        return r;
    }
    MethodRow withArgs(ErrorText t) const
    {
        MethodRow r = *this;
        r.argsText = t;
        return r;
    }
    MethodRow withSelf(ErrorText t) const
    {
        MethodRow r = *this;
        r.selfText = t;
        return r;
    }
    // Every failure returns nothing and raises nothing.
    MethodRow silent() const { return withCount(text::SILENT).withArgs(text::SILENT).withSelf(text::SILENT); }
    MethodRow expecting(int n) const
    {
        MethodRow r = *this;
        r.expected = n;
        return r;
    }
    MethodRow named(const char* lua, const char* binding) const
    {
        MethodRow r = *this;
        r.luaName = lua;
        r.bindingName = binding;
        return r;
    }
};

// A variable of the class: `object.name` reads through get, assignments go
// through set (null: read-only).
struct VarRow {
    const char* name;
    lua_CFunction get;
    lua_CFunction set;
};

// One Lua class: its type, base, module word, rows and variables.
struct ClassDecl {
    const char* luaType = "";    // "cc.Node"
    const char* base = "";       // "cc.Ref", or "" for none
    const char* word = nullptr;  // binding-name word ("physics": lua_cc_physics_X_y); null: from the table
    const char* typeidName = ""; // typeid(Node).name(); "" for an extension
    const MethodRow* rows = nullptr;
    size_t rowCount = 0;
    // The rows whose bodies are written by hand, kept in their own file.
    const MethodRow* handRows = nullptr;
    size_t handRowCount = 0;
    const VarRow* vars = nullptr;
    size_t varCount = 0;
    // Values owned by Lua: run when a userdata handed to Lua's ownership is
    // collected.
    lua_CFunction collector = nullptr;
    // Rows added to a class of another module (registered before this one).
    bool extension = false;
    // The base is a name only: no module declares it, so the class inherits
    // no functions and counts as that base (and nothing above it) in
    // argument checks.
    bool undeclaredBase = false;

    ClassDecl withWord(const char* w) const
    {
        ClassDecl d = *this;
        d.word = w;
        return d;
    }
    template <size_t N>
    ClassDecl withVars(const VarRow (&v)[N]) const
    {
        ClassDecl d = *this;
        d.vars = v;
        d.varCount = N;
        return d;
    }
    template <size_t N>
    ClassDecl withHandRows(const MethodRow (&r)[N]) const
    {
        ClassDecl d = *this;
        d.handRows = r;
        d.handRowCount = N;
        return d;
    }
    ClassDecl withUndeclaredBase() const
    {
        ClassDecl d = *this;
        d.undeclaredBase = true;
        return d;
    }
    ClassDecl withCollector(lua_CFunction c) const
    {
        ClassDecl d = *this;
        d.collector = c;
        return d;
    }
};

template <class T, size_t N>
ClassDecl declareClass(const char* base, const MethodRow (&rows)[N])
{
    ClassDecl d;
    d.luaType = LuaTypeOf<T>::name;
    d.base = base;
    d.typeidName = typeid(T).name();
    d.rows = rows;
    d.rowCount = N;
    return d;
}

// A class without rows of its own yet (its objects still reach Lua typed).
template <class T>
ClassDecl declareClass(const char* base)
{
    ClassDecl d;
    d.luaType = LuaTypeOf<T>::name;
    d.base = base;
    d.typeidName = typeid(T).name();
    return d;
}

// Rows added to a class that another module declares.
template <size_t N>
ClassDecl extendClass(const char* luaType, const MethodRow (&rows)[N])
{
    ClassDecl d;
    d.luaType = luaType;
    d.rows = rows;
    d.rowCount = N;
    d.extension = true;
    return d;
}

// The checks of registerModule, without a Lua state: "" when the
// declarations can be registered in the order returned in `order`, else the
// first fault. `registered` tells whether a type is registered already (by
// an earlier module). `fixedOrder` lists type names that must come first,
// in that order.
std::string planRegistration(const std::vector<ClassDecl>& decls, const std::vector<const char*>& fixedOrder,
                             bool (*registered)(void* context, const char* luaType), void* context, std::vector<size_t>* order);

// Registers the declarations into the global table `table` ("cc"): every
// class after its base (the fixed order first), extensions after all. A
// fault in the declarations is a programming error: it is logged and the
// process aborts at start-up.
void registerModule(lua_State* L, const char* table, const std::vector<ClassDecl>& decls,
                    const std::vector<const char*>& fixedOrder = {});

// Registers rows as plain functions of a table: `path` "cc.utils" (each
// part made when missing), or "" for the globals. Their forms have no
// receiver (G: arguments from 1; S and Raw with First 2: the table is
// argument 1, as with a colon call). A name used twice stops the start-up.
void registerFunctions(lua_State* L, const char* path, const MethodRow* rows, size_t count);
template <size_t N>
void registerFunctions(lua_State* L, const char* path, const MethodRow (&rows)[N])
{
    registerFunctions(L, path, rows, N);
}

// Whether a class was registered into this state by a module.
bool isClassRegistered(lua_State* L, const char* luaType);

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

// The Lua type name a reader expects, for the type-check texts.
template <class T, class Enable = void>
struct ArgName {
    static constexpr const char* value = "table";
};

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
        if constexpr (std::is_floating_point_v<T>) {
            out = std::is_same_v<T, float> ? T(toFloat(n)) : T(n);
        } else if constexpr (std::is_unsigned_v<T> && sizeof(T) == 4) {
            // Integers saturate at the ends of their 32-bit range.
            out = T(luaNumberToUint32Clamped(n));
        } else if constexpr (sizeof(T) < 4) {
            // Narrower types keep the low bits of the 32-bit integer
            // (an opacity of 300 is 44).
            out = T(uint32_t(luaNumberToInt32Clamped(n)));
        } else if constexpr (sizeof(T) == 4) {
            out = T(luaNumberToInt32Clamped(n));
        } else if constexpr (std::is_unsigned_v<T>) {
            int64_t v = luaNumberToInt64(n);
            out = v < 0 ? T(0) : T(v);
        } else {
            out = T(luaNumberToInt64(n));
        }
        return true;
    }
    static T get(const Store& s) { return s; }
};
template <class T>
struct ArgName<T, std::enable_if_t<(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
    static constexpr const char* value = "number";
};

template <class T>
struct Arg<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Store = T;
    static bool read(lua_State* L, int lo, Store& out)
    {
        if (!lua_isnumber(L, lo))
            return false;
        out = T(luaNumberToInt32Clamped(lua_tonumber(L, lo)));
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
struct ArgName<bool> {
    static constexpr const char* value = "boolean";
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
struct ArgName<std::string> {
    static constexpr const char* value = "string";
};

template <>
struct Arg<const char*> {
    using Store = StringView;
    static bool read(lua_State* L, int lo, Store& out) { return Arg<std::string>::read(L, lo, out); }
    static const char* get(const Store& s) { return s.data; }
};
template <>
struct ArgName<const char*> {
    static constexpr const char* value = "string";
};

// A string argument as its bytes on the Lua stack (nil gives "").
template <>
struct Arg<StringView> {
    using Store = StringView;
    static bool read(lua_State* L, int lo, Store& out) { return Arg<std::string>::read(L, lo, out); }
    static StringView get(const Store& s) { return s; }
};
template <>
struct ArgName<StringView> {
    static constexpr const char* value = "string";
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
CORVID_LUA_RECORD_ARG(Mat4, luaval_to_mat4)
CORVID_LUA_RECORD_ARG(ValueMap, luaval_to_ccvaluemap)
CORVID_LUA_RECORD_ARG(ValueVector, luaval_to_ccvaluevector)

// The native object of a live userdata of `type` (or a subclass), null
// otherwise; `destroyed` tells a userdata of that type whose object died.
void* liveObjectOf(lua_State* L, int lo, const char* type, bool* destroyed = nullptr);

// A live engine object of the class's Lua type: reference-counted objects
// and the native objects of the registry alike.
template <class T>
struct Arg<T*, std::enable_if_t<std::is_class_v<T>>> {
    using Store = T*;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = static_cast<T*>(liveObjectOf(L, lo, LuaTypeOf<std::remove_cv_t<T>>::name));
        return out != nullptr;
    }
    static T* get(const Store& s) { return s; }
};
template <class T>
struct ArgName<T*, std::enable_if_t<std::is_class_v<T>>> {
    static constexpr const char* value = LuaTypeOf<std::remove_cv_t<T>>::name;
};

// An object parameter that also takes nil, and a destroyed object (logged
// as an invalid native object), as null. The adapter's parameter is an
// Opt<T*>, which converts to T*.
template <class T>
struct Opt;
template <class T>
struct Opt<T*> {
    Opt(T* object)
        : p(object)
    {
    }
    operator T*() const { return p; }
    T* operator->() const { return p; }
    T* p;
};

template <class T>
struct Arg<Opt<T*>> {
    using Store = T*;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = nullptr;
        if (lua_isnil(L, lo))
            return true;
        bool destroyed = false;
        out = static_cast<T*>(liveObjectOf(L, lo, LuaTypeOf<std::remove_cv_t<T>>::name, &destroyed));
        if (destroyed)
            logInvalidNativeObject("");
        return out != nullptr || destroyed;
    }
    static Opt<T*> get(const Store& s) { return Opt<T*>(s); }
};
template <class T>
struct ArgName<Opt<T*>> {
    static constexpr const char* value = LuaTypeOf<std::remove_cv_t<T>>::name;
};

// An array of engine objects of T: its live objects of T (or below) are
// taken in order; nil, other values and destroyed objects are skipped; an
// object of another class refuses the array. Checked when read; built for
// the call with raw access, so no Lua error can unwind the vector.
template <class T>
struct Arg<Vector<T*>> {
    struct Store {
        lua_State* L;
        int index;
    };
    static bool read(lua_State* L, int lo, Store& out)
    {
        out.L = L;
        out.index = lo;
        return luaval_is_object_array(L, lo, LuaTypeOf<T>::name);
    }
    static Vector<T*> get(const Store& s)
    {
        Vector<T*> v;
        luaval_to_ccvector(s.L, s.index, LuaTypeOf<T>::name, &v);
        return v;
    }
};

// The arguments from this one to the last (at least Min of them, skipped
// ones included), each read as T (optional objects skip what holds no
// object, see RestArg); the adapter's parameter is a Rest, whose `values` hold them (a
// Vector for engine objects). A trailing Rest makes its form accept any
// larger count.
template <class T, class = void>
struct RestValues {
    using type = std::vector<std::remove_cv_t<std::remove_reference_t<decltype(Arg<T>::get(std::declval<typename Arg<T>::Store&>()))>>>;
};
template <class T>
struct RestValues<T*, std::enable_if_t<std::is_base_of_v<Ref, T>>> {
    using type = Vector<T*>;
};

template <class T, int Min = 0>
struct Rest {
    static constexpr int min = Min;
    typename RestValues<T>::type values;
};

// How one argument of a Rest reads: taken into the values, skipped (left
// out, the call goes on) or refused (the form fails).
enum class RestItem { TAKE, SKIP, REFUSE };

// Arguments of a list of optional objects: nil, any userdata and a table
// standing for an object (its ".c_instance") are read as Opt reads them;
// values that hold no engine object (numbers, booleans, strings,
// functions, coroutines, light userdata, plain tables) are skipped, so that
// `cond and action` can stand in a list; a plain table holding an object of
// another class is refused, as an array argument holding one is.
RestItem restObjectKind(lua_State* L, int lo, const char* type);

template <class T>
struct RestArg {
    static RestItem read(lua_State* L, int lo, typename Arg<T>::Store& out)
    {
        return Arg<T>::read(L, lo, out) ? RestItem::TAKE : RestItem::REFUSE;
    }
};
template <class T>
struct RestArg<Opt<T*>> {
    static RestItem read(lua_State* L, int lo, typename Arg<Opt<T*>>::Store& out)
    {
        out = nullptr;
        RestItem kind = restObjectKind(L, lo, LuaTypeOf<std::remove_cv_t<T>>::name);
        if (kind != RestItem::TAKE)
            return kind;
        return Arg<Opt<T*>>::read(L, lo, out) ? RestItem::TAKE : RestItem::REFUSE;
    }
};

template <class T, int Min>
struct Arg<Rest<T, Min>> {
    struct Store {
        lua_State* L;
        int first;
        int last;
    };
    static bool read(lua_State* L, int lo, Store& out)
    {
        out.L = L;
        out.first = lo;
        out.last = lua_gettop(L);
        if (out.last - lo + 1 < Min)
            return false;
        for (int i = lo; i <= out.last; ++i) {
            typename Arg<T>::Store s{};
            if (RestArg<T>::read(L, i, s) == RestItem::REFUSE)
                return false;
        }
        return true;
    }
    static Rest<T, Min> get(const Store& s)
    {
        Rest<T, Min> r;
        for (int i = s.first; i <= s.last; ++i) {
            typename Arg<T>::Store e{};
            if (RestArg<T>::read(s.L, i, e) != RestItem::TAKE)
                continue;
            if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Ref, std::remove_pointer_t<T>>)
                r.values.pushBack(Arg<T>::get(e));
            else
                r.values.push_back(Arg<T>::get(e));
        }
        return r;
    }
};
template <class T, int Min>
struct ArgName<Rest<T, Min>> {
    static constexpr const char* value = ArgName<T>::value;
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
template <>
struct ArgName<LuaFunction> {
    static constexpr const char* value = "[not function]";
};

// An array of strings; elements that are not strings are skipped.
template <>
struct Arg<std::vector<std::string>> {
    using Store = std::vector<std::string>;
    static bool read(lua_State* L, int lo, Store& out) { return luaval_to_std_vector_string(L, lo, &out); }
    static const Store& get(const Store& s) { return s; }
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

// const T& and T read alike.
template <class T>
using ArgOf = Arg<std::remove_cv_t<std::remove_reference_t<T>>>;
template <class T>
using ArgNameOf = ArgName<std::remove_cv_t<std::remove_reference_t<T>>>;

// ---- pushing results ----

// Push<T>::push pushes one value; a Push with `count` pushes that many.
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

// Texts are usually pushed up to their first zero byte; the whole text is
// pushed so binary contents (file data, packed records) reach Lua intact.
template <>
struct Push<std::string> {
    static void push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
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
CORVID_LUA_RECORD_PUSH(Mat4, mat4_to_luaval)
CORVID_LUA_RECORD_PUSH(AffineTransform, affinetransform_to_luaval)
CORVID_LUA_RECORD_PUSH(ValueMap, ccvaluemap_to_luaval)
CORVID_LUA_RECORD_PUSH(ValueVector, ccvaluevector_to_luaval)

template <>
struct Push<std::vector<std::string>> {
    static void push(lua_State* L, const std::vector<std::string>& v) { std_vector_string_to_luaval(L, v); }
};

// An engine object as its most-derived registered class (nil for null):
// reference-counted objects through their script ids, other objects through
// the native-object registry, which detaches them when they die.
template <class T>
struct Push<T*, std::enable_if_t<std::is_class_v<T>>> {
    static void push(lua_State* L, T* v)
    {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_base_of_v<Ref, U>) {
            object_to_luaval(L, LuaTypeOf<U>::name, const_cast<U*>(v));
        } else {
            const char* dynamicName = typeid(U).name();
            if constexpr (std::is_polymorphic_v<U>)
                dynamicName = v ? typeid(*v).name() : dynamicName;
            pushNativeObject(L, const_cast<U*>(v), dynamicName, LuaTypeOf<U>::name);
        }
    }
};

// A list of objects as an array, without holes: null elements and objects
// of a class without a Lua type are left out.
template <class T>
struct Push<Vector<T*>> {
    static void push(lua_State* L, const Vector<T*>& v) { ccvector_to_luaval(L, v); }
};

// Several results, pushed in order.
template <class... T>
struct Results : std::tuple<T...> {
    using std::tuple<T...>::tuple;
};
template <class... T>
struct Push<Results<T...>> {
    static constexpr int count = int(sizeof...(T));
    static void push(lua_State* L, const Results<T...>& r)
    {
        std::apply([L](const auto&... v) { (Push<std::remove_cv_t<std::remove_reference_t<decltype(v)>>>::push(L, v), ...); },
                   static_cast<const std::tuple<T...>&>(r));
    }
};

// No result at all (not even nil): a row that gives nothing back on a path.
struct NoResult {
};
template <>
struct Push<NoResult> {
    static constexpr int count = 0;
    static void push(lua_State*, const NoResult&) {}
};

// A value class owned by Lua: a copy on the heap, collected with its
// userdata (the class is declared withCollector(collectOwned<T>)).
template <class T>
struct Owned {
    T value;
};
template <class T>
int collectOwned(lua_State* L)
{
    void** u = static_cast<void**>(lua_touserdata(L, 1));
    if (u && *u) {
        delete static_cast<T*>(*u);
        *u = nullptr;
    }
    return 0;
}
// Pushes `object` (new'd) under `type` and hands it to Lua's ownership;
// false (nothing pushed) when the type is not declared.
bool pushOwned(lua_State* L, void* object, const char* type);
template <class T>
struct Push<Owned<T>> {
    static void push(lua_State* L, const Owned<T>& v)
    {
        T* copy = new (std::nothrow) T(v.value);
        if (!copy) {
            lua_pushnil(L);
            return;
        }
        if (!pushOwned(L, copy, LuaTypeOf<T>::name)) {
            delete copy;
            lua_pushnil(L);
        }
    }
};

// A new object handed to Lua: its userdata owns it (the class is declared
// withCollector(collectOwned<T>)); nil for null.
template <class T>
struct Adopt {
    T* object;
};
template <class T>
struct Push<Adopt<T>> {
    static void push(lua_State* L, const Adopt<T>& v)
    {
        if (!v.object) {
            lua_pushnil(L);
        } else if (!pushOwned(L, v.object, LuaTypeOf<T>::name)) {
            delete v.object;
            lua_pushnil(L);
        }
    }
};

template <class R>
using PushOf = Push<std::remove_cv_t<std::remove_reference_t<R>>>;

namespace detail {
template <class P, class = void>
struct PushCount {
    static constexpr int value = 1;
};
template <class P>
struct PushCount<P, std::void_t<decltype(P::count)>> {
    static constexpr int value = P::count;
};
} // namespace detail

// A Lua function handed to the engine as a callback. It owns a handler id
// of its own: a copy (a cloned widget copying its callbacks) takes a new id
// for the same function, and the id is released when its holder drops the
// callback (replaced, or destroyed with its object). Any value converts: a
// function gets an id when the call is made, anything else is id 0, which
// calls nothing. Calls run on the Lua engine's stack, whatever state the
// function was registered from (a coroutine's state may be dead by then).
class ScriptFunction {
public:
    ScriptFunction() = default;
    explicit ScriptFunction(int id)
        : _id(id)
    {
    }
    ScriptFunction(const ScriptFunction& other)
        : _id(copyScriptHandler(other._id))
    {
    }
    ScriptFunction(ScriptFunction&& other) noexcept
        : _id(other._id)
    {
        other._id = 0;
    }
    ScriptFunction& operator=(ScriptFunction other) noexcept
    {
        std::swap(_id, other._id);
        return *this;
    }
    ~ScriptFunction() { releaseScriptHandler(_id); }

    int id() const { return _id; }
    // Hands the id to a holder that releases it itself.
    int release()
    {
        int id = _id;
        _id = 0;
        return id;
    }

    // Calls the function with the values, each pushed as a result of its
    // type is (objects as their own registered class). The callback may be
    // replaced (and this object destroyed) while the function runs.
    template <class... A>
    void operator()(const A&... args) const
    {
        const int id = _id;
        lua_State* L = beginScriptCall(id);
        if (!L)
            return;
        (PushOf<A>::push(L, args), ...);
        finishScriptCall(id, int(sizeof...(A)));
    }

    // A second id for the function of `id` (0 when it names none).
    static int copyScriptHandler(int id);
    static void releaseScriptHandler(int id);

private:
    // The engine's state when `id` is not 0 and an engine runs, else null.
    static lua_State* beginScriptCall(int id);
    static void finishScriptCall(int id, int argc);

    int _id = 0;
};

template <>
struct Arg<ScriptFunction> {
    struct Store {
        lua_State* L;
        int index;
    };
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = Store{L, lo};
        return true;
    }
    static ScriptFunction get(const Store& s) { return ScriptFunction(toluafix_register_function(s.L, s.index, 0)); }
};
template <>
struct ArgName<ScriptFunction> {
    static constexpr const char* value = "function";
};

// ---- forms ----

// Where a failed call attempt failed: the argument and the type expected
// there (for the type-check texts).
struct CallFailure {
    int index = 0;
    const char* expected = nullptr;
    // The first argument (Lua index) that some form refused because it holds
    // a dead object; 0 when none did. Kept across the forms tried.
    int deadIndex = 0;
};

// Records where a form's reading stopped (argument `lo`, expecting
// `expected`), and the argument when it holds the userdata of a bound object
// that has died (its last reference was released).
void recordReadFailure(lua_State* L, int lo, const char* expected, CallFailure& failure);

// The number of Lua states being closed. Finalizers run as a state closes,
// and then (at exit above all) the engine and the bridge's own tables may
// already be gone: bound functions refuse to run while it is above zero.
extern int g_closingLuaStates;
inline bool luaStateClosing() { return g_closingLuaStates != 0; }
// Marks a state's close, around lua_close (a new close logs its refusal
// again).
void beginLuaStateClose();
void endLuaStateClose();
// Logs (once per close) and raises the refusal of a bound function called by
// a finalizer while the Lua state closes. Touches nothing but the Lua state
// and the log, both alive whatever has been torn down by then.
int refuseWhileClosing(lua_State* L);

namespace detail {

template <class T>
struct IsRest : std::false_type {
    static constexpr int min = 0;
};
template <class T, int Min>
struct IsRest<Rest<T, Min>> : std::true_type {
    static constexpr int min = Min;
};

template <class... A>
struct Stores {
    std::tuple<typename ArgOf<A>::Store...> values;

    // Reads from Lua argument `first`, left to right; stops at the first
    // failure and records it. A one-form binding usually runs every reader
    // regardless; later readers may register Lua functions for a call that
    // never happens, so reading stops here.
    template <size_t... I>
    bool readAll(lua_State* L, int first, CallFailure& failure, std::index_sequence<I...>)
    {
        (void)L;
        (void)first;
        bool ok = ((ArgOf<A>::read(L, int(I) + first, std::get<I>(values)) ||
                    (recordReadFailure(L, int(I) + first, ArgNameOf<A>::value, failure), false)) &&
                   ...);
        return ok;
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
        return PushCount<PushOf<R>>::value;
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

// The counts a form with these parameters accepts.
template <class Tuple>
struct ArityOf;
template <>
struct ArityOf<std::tuple<>> {
    static constexpr int arity = 0;
    static constexpr bool variadic = false;
    static constexpr int min = 0;
};
template <class... A>
struct ArityOf<std::tuple<A...>> {
    using Last = std::remove_cv_t<std::remove_reference_t<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>>>;
    static constexpr int arity = int(sizeof...(A));
    static constexpr bool variadic = IsRest<Last>::value;
    // A trailing Rest counts for its own minimum.
    static constexpr int min = variadic ? arity - 1 + IsRest<Last>::min : arity;
};

// The expected Lua type of each parameter, for the type-check texts.
template <class Tuple>
struct NamesOf;
template <class... A>
struct NamesOf<std::tuple<A...>> {
    static const char* at(int i)
    {
        static constexpr const char* names[] = {ArgNameOf<A>::value..., "?"};
        return i >= 0 && i < int(sizeof...(A)) ? names[i] : "?";
    }
};

template <class Form>
constexpr bool accepts(int argc)
{
    if constexpr (Form::variadic)
        return argc >= Form::minCount;
    else
        return argc >= Form::minCount && argc <= Form::maxCount;
}

} // namespace detail

namespace detail {

// A form with a receiver: reads every argument, then calls the member
// function on the receiver, or the free function with the receiver first.
// The receiver is of the function's class, or of On where a class binds a
// member function it inherits from a base without a Lua type.
template <auto Fn, bool Member, class On = void>
struct ReceiverForm {
    using T = Traits<decltype(Fn)>;
    using Self = std::conditional_t<std::is_void_v<On>, typename T::Self, On>;
    using A = ArityOf<typename T::Args>;
    static constexpr bool isStatic = false;
    static constexpr int firstArg = 2;
    static constexpr int arity = A::arity;
    static constexpr bool variadic = A::variadic;
    static constexpr int minCount = A::min;
    static constexpr int maxCount = A::arity;
    static const char* argName(int i) { return NamesOf<typename T::Args>::at(i); }

    static int call(lua_State* L, Self* self, CallFailure& failure)
    {
        typename StoresOf<typename T::Args>::type s;
        constexpr auto seq = std::make_index_sequence<size_t(arity)>();
        if (!s.readAll(L, firstArg, failure, seq))
            return FORM_FAILED;
        return invoke(L, self, s, seq);
    }

    template <class St, size_t... I>
    static int invoke(lua_State* L, Self* self, St& s, std::index_sequence<I...>)
    {
        using Args = typename T::Args;
        return callAndPush<typename T::Result>(L, [&]() -> decltype(auto) {
            if constexpr (Member)
                return (self->*Fn)(ArgOf<std::tuple_element_t<I, Args>>::get(std::get<I>(s.values))...);
            else
                return Fn(self, ArgOf<std::tuple_element_t<I, Args>>::get(std::get<I>(s.values))...);
        });
    }
};

} // namespace detail

// A member function of the receiver (On: the bound class, where the
// function is inherited from a base that has no Lua type).
template <auto Method, class On = void>
struct M : detail::ReceiverForm<Method, true, On> {
};

// A free function taking the receiver first.
template <auto Function>
struct F : detail::ReceiverForm<Function, false> {
};

// A function without a receiver. S: argument 1 is the class table (the
// colon form); G: a plain function of a table, arguments from 1.
template <auto Function, int First>
struct Free;

template <class R, class... A, R (*Function)(A...), int First>
struct Free<Function, First> {
    using Self = void;
    using Ar = detail::ArityOf<std::tuple<A...>>;
    static constexpr bool isStatic = true;
    static constexpr int firstArg = First;
    static constexpr int arity = Ar::arity;
    static constexpr bool variadic = Ar::variadic;
    static constexpr int minCount = Ar::min;
    static constexpr int maxCount = Ar::arity;
    static const char* argName(int i) { return detail::NamesOf<std::tuple<A...>>::at(i); }

    static int call(lua_State* L, void*, CallFailure& failure)
    {
        detail::Stores<A...> s;
        constexpr auto seq = std::make_index_sequence<sizeof...(A)>();
        if (!s.readAll(L, firstArg, failure, seq))
            return FORM_FAILED;
        return invoke(L, s, seq);
    }

    template <class St, size_t... I>
    static int invoke(lua_State* L, St& s, std::index_sequence<I...>)
    {
        return detail::callAndPush<R>(L, [&]() -> decltype(auto) { return Function(ArgOf<A>::get(std::get<I>(s.values))...); });
    }
};

template <auto Function>
struct S : Free<Function, 2> {
};
template <auto Function>
struct G : Free<Function, 1> {
    static constexpr bool staticText = true;
};

// A static function used as a constructor with arguments: the instance
// variant of the count text.
template <auto Function>
struct Ctor : S<Function> {
    static constexpr bool staticText = false;
};

// A constructor, registered as `new`: the plain constructor (no init step).
// Reference-counted objects are autoreleased and pushed with their script
// id; other classes are pushed owned by Lua (collected with the userdata).
template <class T>
struct New {
    using Self = void;
    static constexpr bool isStatic = true;
    static constexpr bool staticText = false;
    static constexpr int firstArg = 2;
    static constexpr int arity = 0;
    static constexpr bool variadic = false;
    static constexpr int minCount = 0;
    static constexpr int maxCount = 0;
    static const char* argName(int) { return "?"; }

    static int call(lua_State* L, void*, CallFailure&)
    {
        T* object = new (std::nothrow) T();
        if (!object) {
            lua_pushnil(L);
            return 1;
        }
        if constexpr (std::is_base_of_v<Ref, T>) {
            object->autorelease();
            Ref* ref = object;
            toluafix_push_object(L, ref->_ID, &ref->_luaID, static_cast<void*>(object), LuaTypeOf<T>::name);
        } else if (!pushOwned(L, object, LuaTypeOf<T>::name)) {
            delete object;
            lua_pushnil(L);
        }
        return 1;
    }
};

// A constructor that also runs the plain init: for classes whose
// initialiser has no Lua form, so that `new` gives a usable object (the
// object is dropped, and nil pushed, when init fails).
template <class T>
struct NewInit : New<T> {
    static int call(lua_State* L, void*, CallFailure&)
    {
        T* object = new (std::nothrow) T();
        if (!object || !object->init()) {
            if (object)
                object->release();
            lua_pushnil(L);
            return 1;
        }
        object->autorelease();
        Ref* ref = object;
        toluafix_push_object(L, ref->_ID, &ref->_luaID, static_cast<void*>(object), LuaTypeOf<T>::name);
        return 1;
    }
};

// A body written by hand: `int fn(lua_State* L, Self* self, int argc)` for
// members, `int fn(lua_State* L, int argc)` for functions without a
// receiver. The binder has checked the receiver and that argc lies in
// [Min, Max] (Max -1: no upper bound); the body reads its arguments from
// index 2 (a function of a table: from index 1), must not raise a Lua error
// while a C++ object with a destructor is alive, and returns its result
// count, or BAD_ARGUMENTS for the row's argument text.
template <auto Body, int Min, int Max = Min, int First = 2>
struct Raw;

template <class C, int (*Body)(lua_State*, C*, int), int Min, int Max, int First>
struct Raw<Body, Min, Max, First> {
    using Self = C;
    static constexpr bool isStatic = false;
    static constexpr bool nullSelf = false;
    static constexpr int firstArg = First;
    static constexpr int arity = Min;
    static constexpr bool variadic = Max < 0;
    static constexpr int minCount = Min;
    static constexpr int maxCount = Max;
    static const char* argName(int) { return "?"; }
    static int call(lua_State* L, Self* self, CallFailure&)
    {
        int r = Body(L, self, lua_gettop(L) - (firstArg - 1));
        return r == FORM_FAILED ? BAD_ARGUMENTS : r;
    }
};

template <int (*Body)(lua_State*, int), int Min, int Max, int First>
struct Raw<Body, Min, Max, First> {
    using Self = void;
    static constexpr bool isStatic = true;
    static constexpr bool staticText = First == 1;
    static constexpr int firstArg = First;
    static constexpr int arity = Min;
    static constexpr bool variadic = Max < 0;
    static constexpr int minCount = Min;
    static constexpr int maxCount = Max;
    static const char* argName(int) { return "?"; }
    static int call(lua_State* L, void*, CallFailure&)
    {
        int r = Body(L, lua_gettop(L) - (firstArg - 1));
        return r == FORM_FAILED ? BAD_ARGUMENTS : r;
    }
};

// A form of the type-checked functions (texts FERROR), read as the
// runtime's type checks read: a receiver that is nil (or a destroyed object
// of the class) is passed as null, and a function without a receiver must
// be called on the class table of C (void: not checked). Nil arguments are
// what the readers make of them (empty text, false, null for Opt objects).
template <class Form, class C = void>
struct Typed : Form {
    using ClassTable = C;
    static constexpr bool nullSelf = true;
};

// A hand-written member body that also runs, with a null receiver, when
// argument 1 is nil or a destroyed object of the class (functions that
// answer for any node, as "false when the node has none").
template <auto Body, int Min, int Max = Min>
struct RawAnySelf : Raw<Body, Min, Max> {
    static constexpr bool nullSelf = true;
};

namespace detail {
// Whether a form's failures use the static count text.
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
    // The class's own metatable (upvalue 2), the subclass metatable this
    // row accepted last (upvalue 4: one comparison for a run of calls on
    // one subclass), or one accepted before (the set in upvalue 3).
    bool ok = lua_rawequal(L, -1, lua_upvalueindex(2)) || lua_rawequal(L, -1, lua_upvalueindex(4));
    if (!ok && lua_istable(L, lua_upvalueindex(3))) {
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
        if (ok) {
            lua_pushvalue(L, -1);
            lua_replace(L, lua_upvalueindex(4));
        }
    }
    lua_pop(L, 1);
    if (!ok && !isInstanceOf(L, 1, LuaTypeOf<Self>::name))
        return nullptr;
    return static_cast<Self*>(*u);
}

template <class Form, class = void>
struct NullSelf {
    static constexpr bool value = false;
};
template <class Form>
struct NullSelf<Form, std::void_t<decltype(Form::nullSelf)>> {
    static constexpr bool value = Form::nullSelf;
};

// A form that checks its receiver itself (CheckedSelf).
template <class Form, class = void>
struct CheckedReceiver {
    static constexpr bool value = false;
};
template <class Form>
struct CheckedReceiver<Form, std::void_t<typename Form::Receiver>> {
    static constexpr bool value = true;
};

template <class Form, class = void>
struct ClassTableOf {
    using type = void;
};
template <class Form>
struct ClassTableOf<Form, std::void_t<typename Form::ClassTable>> {
    using type = typename Form::ClassTable;
};

template <class Self, class... Forms>
int run(lua_State* L, CallFailure& failure)
{
    using First = typename FirstOf<Forms...>::type;
    using ClassTable = typename ClassTableOf<First>::type;
    if constexpr (!std::is_void_v<ClassTable>) {
        tolua_Error err;
        if (!tolua_is_class_table(L, 1, LuaTypeOf<ClassTable>::name, 0, &err)) {
            failure = CallFailure{1, LuaTypeOf<ClassTable>::name};
            return BAD_ARGUMENTS;
        }
    }
    Self* self = nullptr;
    if constexpr (!First::isStatic) {
        self = readReceiver<Self>(L);
        if (!self && !(NullSelf<First>::value && (lua_isnil(L, 1) || isInstanceOf(L, 1, LuaTypeOf<Self>::name))))
            return BAD_RECEIVER;
    }
    if constexpr (CheckedReceiver<First>::value) {
        // Its receiver is checked before the count too.
        int r = First::checkReceiver(L, failure);
        if (r != 0)
            return r;
    }
    int argc = lua_gettop(L) - (First::firstArg - 1);
    int r = BAD_COUNT;
    // Forms of this count in order; the first that converts is called. Scripts
    // run inside a release span (LuaStack::protectedCall), so the receiver
    // stays valid memory until the call returns whatever the call releases.
    (void)((accepts<Forms>(argc) && (r = Forms::call(L, self, failure)) != FORM_FAILED) || ...);
    if (r == FORM_FAILED)
        return BAD_ARGUMENTS;
    if (r == BAD_COUNT) {
        // As a type check sees it: the first missing argument, or the
        // first one too many.
        if (!First::variadic && argc > First::maxCount)
            failure = CallFailure{First::firstArg + First::maxCount, "[no object]"};
        else
            failure = CallFailure{First::firstArg + argc, First::argName(argc)};
        // A count below zero: the class table that comes first is missing.
        if constexpr (First::isStatic && First::firstArg == 2 && !CheckedReceiver<First>::value) {
            if (argc < 0)
                r = CALLED_WITH_DOT;
        }
    }
    return r;
}

} // namespace detail

// Raises the row's text for a failed call (returns 0 for a silent row). A
// function of the class table given no values at all was written with a dot
// where the colon belongs, and the error says so (rows with type-check or
// silent texts keep them).
int raiseCallError(lua_State* L, int status, int firstArg, const CallFailure& failure);

// Every bound function marks its frame: the outermost one inside a call
// into scripts, as it returns to the script, destroys what died and was made
// inside that call (ReleaseSpan::enterBoundCall), so a step that loads and
// drops many objects gives each back at once. Nothing here may raise between
// the two marks.
template <class... Forms>
int thunk(lua_State* L)
{
    using First = typename detail::FirstOf<Forms...>::type;
    if (luaStateClosing())
        return refuseWhileClosing(L);
    bool outermost = ReleaseSpan::enterBoundCall(__builtin_frame_address(0));
    CallFailure failure;
    int r = detail::run<typename First::Self, Forms...>(L, failure);
    if (outermost)
        ReleaseSpan::leaveBoundCall();
    if (r >= 0)
        return r;
    return raiseCallError(L, r, First::firstArg, failure);
}

// A bound function other than a row's thunk (a variable's accessors), with
// its frame marked as the thunk marks its own. An error the body raises
// leaves the mark behind, which the next bound call at that depth replaces.
template <lua_CFunction Fn>
int boundFunction(lua_State* L)
{
    if (luaStateClosing())
        return refuseWhileClosing(L);
    bool outermost = ReleaseSpan::enterBoundCall(__builtin_frame_address(0));
    int r = Fn(L);
    if (outermost)
        ReleaseSpan::leaveBoundCall();
    return r;
}

template <int Kind, int Expected = -1, class... Forms>
MethodRow row(const char* name, Forms...)
{
    using First = typename detail::FirstOf<Forms...>::type;
    MethodRow r;
    r.name = name;
    r.fn = &thunk<Forms...>;
    r.isStatic = First::isStatic;
    int expected = Expected;
    if (expected < 0) {
        // Single forms expect their count; default forms the smallest.
        expected = 1 << 30;
        ((expected = std::min(expected, Forms::minCount)), ...);
    }
    r.expected = expected;
    bool staticText = detail::StaticText<First>::value;
    if (Kind == OVERLOADED_BARE && staticText)
        r.countText = text::BARE_COUNT;
    else
        r.countText = staticText ? text::STATIC_COUNT : text::INSTANCE_COUNT;
    if (Kind == OVERLOADED || Kind == OVERLOADED_BARE)
        r.argsText = r.countText;
    return r;
}

// A row of one hand-written body (see Raw): the count text COUNT_A, the
// receiver text "invalid 'self' ...", and the expected count Min.
template <auto Body, int Min, int Max = Min>
MethodRow raw(const char* name)
{
    return row<SINGLE, Min>(name, Raw<Body, Min, Max>{}).withCount(text::COUNT_A).withSelf(text::INVALID_SELF);
}
// The same for a plain function of a global table (arguments from 1).
template <auto Body, int Min, int Max = Min>
MethodRow rawGlobal(const char* name)
{
    return row<SINGLE, Min>(name, Raw<Body, Min, Max, 1>{}).withCount(text::COUNT_A);
}

// A row of the type-checked functions (Typed forms): every failure raises
// "#ferror in function '<name>'." with the failing argument and the type
// it expected appended.
template <class... Forms>
MethodRow typedRow(const char* name, Forms... forms)
{
    return row<SINGLE>(name, forms...).withCount(text::FERROR).withArgs(text::FERROR).withSelf(text::FERROR);
}

// A row whose texts name it otherwise (constructors "cc.Class:Class",
// "lua_cc_Class_constructor", and renamed methods).
inline MethodRow named(const MethodRow& r, const char* luaName, const char* bindingName) { return r.named(luaName, bindingName); }

// The `new` row of a class: texts "cc.Class:Class" and
// "lua_cc_Class_constructor".
template <class T>
MethodRow constructorRow(const char* luaName, const char* bindingName)
{
    return row<SINGLE, 0>("new", New<T>{}).named(luaName, bindingName);
}

// The same with the plain init run (see NewInit).
template <class T>
MethodRow initConstructorRow(const char* luaName, const char* bindingName)
{
    return row<SINGLE, 0>("new", NewInit<T>{}).named(luaName, bindingName);
}

// ---- checked receivers, refused calls, array tables ----

// A member form whose receiver is checked as the runtime's type checks did
// it: nil (or a destroyed object of the class) passes the type test and
// raises the row's receiver text ("invalid 'self' in function 'count'");
// any other value fails the type test of argument 1 and raises the row's
// argument text. (A Typed form passes a nil receiver on as null instead.)
template <class Form>
struct CheckedSelf : Form {
    using Receiver = typename Form::Self;
    using Self = void;
    static constexpr bool isStatic = true;
    static constexpr bool staticText = false;

    // 0 for a live receiver, else the failure.
    static int checkReceiver(lua_State* L, CallFailure& failure)
    {
        bool destroyed = false;
        if (liveObjectOf(L, 1, LuaTypeOf<Receiver>::name, &destroyed))
            return 0;
        if (lua_isnil(L, 1) || destroyed)
            return BAD_RECEIVER;
        failure = CallFailure{1, LuaTypeOf<Receiver>::name};
        return BAD_ARGUMENTS;
    }
    static int call(lua_State* L, void*, CallFailure& failure)
    {
        auto* self = static_cast<Receiver*>(liveObjectOf(L, 1, LuaTypeOf<Receiver>::name));
        if (self)
            return Form::call(L, self, failure);
        return checkReceiver(L, failure);
    }
};

// An array table as it lies on the Lua stack, with its length (#t).
struct LuaArray {
    lua_State* L = nullptr;
    int index = 0;
    size_t length = 0;

    // Entry i (from 1) as a number; a missing or non-number entry is 0.
    lua_Number at(size_t i) const
    {
        lua_rawgeti(L, index, int(i));
        lua_Number n = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0;
        lua_pop(L, 1);
        return n;
    }
};

template <>
struct Arg<LuaArray> {
    using Store = LuaArray;
    static bool read(lua_State* L, int lo, Store& out)
    {
        if (!lua_istable(L, lo))
            return false;
        out = LuaArray{L, lo, lua_objlen(L, lo)};
        return true;
    }
    static const LuaArray& get(const Store& s) { return s; }
};
template <>
struct ArgName<LuaArray> {
    static constexpr const char* value = "table";
};

// A call that converted its arguments but may not be made: the row raises
// its argument text naming argument `index` and what it expected there.
struct Refusal {
    int index = 0;
    const char* expected = nullptr;
};

template <class R = void>
struct Checked {
    Refusal refused;
    R value{};
};
template <>
struct Checked<void> {
    Refusal refused;
};

inline Checked<> refuse(int index, const char* expected) { return Checked<>{Refusal{index, expected}}; }
template <class R>
Checked<R> refuseWith(int index, const char* expected)
{
    Checked<R> c;
    c.refused = Refusal{index, expected};
    return c;
}

namespace detail {
// Raises the row's argument text for a refusal (does not return).
inline void raiseRefusal(lua_State* L, const Refusal& r)
{
    raiseCallError(L, BAD_ARGUMENTS, 1, CallFailure{r.index, r.expected});
}
} // namespace detail

template <class R>
struct Push<Checked<R>> {
    // The error unwinds over the result, so it must need no destructor.
    static_assert(std::is_trivially_destructible_v<R>, "a refusable result must be trivially destructible");
    static constexpr int count = detail::PushCount<PushOf<R>>::value;
    static void push(lua_State* L, const Checked<R>& c)
    {
        if (c.refused.index)
            detail::raiseRefusal(L, c.refused);
        else
            PushOf<R>::push(L, c.value);
    }
};
template <>
struct Push<Checked<void>> {
    static constexpr int count = 0;
    static void push(lua_State* L, const Checked<void>& c)
    {
        if (c.refused.index)
            detail::raiseRefusal(L, c.refused);
    }
};

// ---- variables ----

namespace detail {
template <class Sig>
struct VarTraits;
template <class C, class V>
struct VarTraits<V C::*> {
    using Self = C;
    using Value = V;
};
} // namespace detail

// Raises the text of a variable read or written on something that is not a
// live object of its class, or assigned a value of the wrong type.
int raiseVariableError(lua_State* L, bool badSelf, const char* expected);

template <auto Field>
int variableGet(lua_State* L)
{
    using T = detail::VarTraits<decltype(Field)>;
    auto* self = static_cast<typename T::Self*>(liveObjectOf(L, 1, LuaTypeOf<typename T::Self>::name));
    if (!self)
        return raiseVariableError(L, true, nullptr);
    PushOf<typename T::Value>::push(L, self->*Field);
    return 1;
}

template <auto Field>
int variableSet(lua_State* L)
{
    using T = detail::VarTraits<decltype(Field)>;
    auto* self = static_cast<typename T::Self*>(liveObjectOf(L, 1, LuaTypeOf<typename T::Self>::name));
    if (!self)
        return raiseVariableError(L, true, nullptr);
    typename ArgOf<typename T::Value>::Store s;
    if (!ArgOf<typename T::Value>::read(L, 2, s))
        return raiseVariableError(L, false, ArgNameOf<typename T::Value>::value);
    self->*Field = ArgOf<typename T::Value>::get(s);
    return 0;
}

// A data member read and written from Lua (`Field` a pointer to member).
template <auto Field>
VarRow var(const char* name)
{
    return VarRow{name, &boundFunction<&variableGet<Field>>, &boundFunction<&variableSet<Field>>};
}
template <auto Field>
VarRow readOnlyVar(const char* name)
{
    return VarRow{name, &boundFunction<&variableGet<Field>>, nullptr};
}

// Assignments to a variable that ignore what they cannot use, raising
// nothing: a value that does not convert (for a text: anything but a string
// or a number, nil included), a call with other than the object and one
// value, and a destroyed object.
template <auto Field>
int quietVariableSet(lua_State* L)
{
    using T = detail::VarTraits<decltype(Field)>;
    using V = typename T::Value;
    if (lua_gettop(L) != 2)
        return 0;
    auto* self = static_cast<typename T::Self*>(liveObjectOf(L, 1, LuaTypeOf<typename T::Self>::name));
    if (!self)
        return 0;
    if constexpr (std::is_same_v<V, std::string>) {
        if (!lua_isstring(L, 2))
            return 0;
    }
    typename ArgOf<V>::Store s;
    if (!ArgOf<V>::read(L, 2, s))
        return 0;
    self->*Field = ArgOf<V>::get(s);
    return 0;
}
template <auto Field>
VarRow quietVar(const char* name)
{
    return VarRow{name, &boundFunction<&variableGet<Field>>, &boundFunction<&quietVariableSet<Field>>};
}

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
