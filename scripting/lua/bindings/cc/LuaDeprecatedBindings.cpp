// The older global tables scripts still call: CCPoint, CCRect and CCSize
// (plain tables), CCArray and CCString over the engine's older containers,
// the kmGL matrix functions, tolua.cast with old class names, and the older
// notification centre with its script observers.

#include "lua/bindings/cc/LuaDeprecatedBindings.h"

#include "base/NotificationCentre.h"
#include "platform/DeprecatedArray.h"
#include "renderer/DeprecatedMatrixStack.h"
#include "platform/DeprecatedString.h"
#include "lua/LuaConversions.h"
#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/cc/LuaDeprecatedRows.h"
#include "lua/tolua.h"

#include <algorithm>
#include <cstring>

namespace cc {

using namespace lua;

namespace {

// ---- CCPoint, CCRect, CCSize ----

Vec2 pointNew0() { return Vec2::ZERO; }
Vec2 pointNew2(float x, float y) { return Vec2(x, y); }
Rect rectNew0() { return Rect::ZERO; }
Rect rectNew4(float x, float y, float w, float h) { return Rect(x, y, w, h); }
Size sizeNew0() { return Size::ZERO; }
Size sizeNew2(float w, float h) { return Size(w, h); }

// Every wrong call of the three constructors names 'new'.
constexpr ErrorText kNewText = customText("#ferror in function 'new'.");

// new, new_local and .call (the class table called) build the same table.
// The empty form comes first so that extra arguments are reported where
// the type checks reported them: at the first one.
template <class Tag, auto New0, auto NewN>
MethodRow valueRow(const char* name)
{
    return typedRow(name, Typed<S<New0>, Tag>{}, Typed<S<NewN>, Tag>{}).withCount(kNewText).withArgs(kNewText).withSelf(kNewText);
}

template <class Tag, auto New0, auto NewN>
struct ValueRows {
    static inline const MethodRow rows[] = {
        valueRow<Tag, New0, NewN>("new"),
        valueRow<Tag, New0, NewN>("new_local"),
        valueRow<Tag, New0, NewN>(".call"),
    };
};

// ---- CCArray ----

// A capacity is only room reserved ahead: what a script asks beyond this is
// not reserved (the array still grows as objects are added).
constexpr unsigned int kMaxArrayCapacity = 1u << 20;

// An object argument of the older tables ("const CCObject"): nil, any
// engine object, or an array.
struct OldObject {
    Ref* ref;
};

} // namespace

namespace lua {
template <>
struct Arg<OldObject> {
    using Store = Ref*;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = nullptr;
        if (lua_isnil(L, lo))
            return true;
        bool destroyed = false;
        if (void* p = liveObjectOf(L, lo, "cc.Ref", &destroyed)) {
            out = static_cast<Ref*>(p);
            return true;
        }
        bool arrayDestroyed = false;
        if (void* p = liveObjectOf(L, lo, "CCArray", &arrayDestroyed)) {
            out = static_cast<__Array*>(p);
            return true;
        }
        // A destroyed object passes the type test and reads as null.
        return destroyed || arrayDestroyed;
    }
    static OldObject get(const Store& s) { return OldObject{s}; }
};
template <>
struct ArgName<OldObject> {
    static constexpr const char* value = "const CCObject";
};
} // namespace lua

namespace {

__Array* arrayCreate() { return __Array::create(); }
__Array* arrayCreateWithObject(Opt<Ref*> object) { return __Array::createWithObject(object); }
__Array* arrayCreateWithArray(Opt<__Array*> other) { return other ? __Array::createWithArray(other) : nullptr; }
__Array* arrayCreateWithCapacity(unsigned int capacity)
{
    return __Array::createWithCapacity(ssize_t(std::min(capacity, kMaxArrayCapacity)));
}
__Array* arrayCreateWithContentsOfFile(const std::string& path) { return __Array::createWithContentsOfFile(path); }

double arrayCount(__Array* self) { return double(self->count()); }
double arrayCapacity(__Array* self) { return double(self->capacity()); }
// -1 (absent) reads as the unsigned 4294967295.
double arrayIndexOfObject(__Array* self, Opt<Ref*> object) { return double(uint32_t(self->getIndexOfObject(object))); }
// Outside the array: nil (the engine refuses the index).
Ref* arrayObjectAtIndex(__Array* self, unsigned int index) { return self->getObjectAtIndex(ssize_t(index)); }
Ref* arrayLastObject(__Array* self) { return self->getLastObject(); }
Ref* arrayRandomObject(__Array* self) { return self->getRandomObject(); }
bool arrayIsEqualToArray(__Array* self, Opt<__Array*> other) { return self->isEqualToArray(other); }
bool arrayContainsObject(__Array* self, Opt<Ref*> object) { return self->containsObject(object); }
void arrayAddObject(__Array* self, Opt<Ref*> object) { self->addObject(object); }
void arrayAddObjectsFromArray(__Array* self, Opt<__Array*> other) { self->addObjectsFromArray(other); }
void arrayInsertObject(__Array* self, Opt<Ref*> object, unsigned int index) { self->insertObject(object, ssize_t(index)); }
void arrayRemoveLastObject0(__Array* self) { self->removeLastObject(); }
void arrayRemoveLastObject1(__Array* self, bool release) { self->removeLastObject(release); }
void arrayRemoveObject1(__Array* self, Opt<Ref*> object) { self->removeObject(object); }
void arrayRemoveObject2(__Array* self, Opt<Ref*> object, bool release) { self->removeObject(object, release); }
void arrayRemoveObjectAtIndex1(__Array* self, unsigned int index) { self->removeObjectAtIndex(ssize_t(index)); }
void arrayRemoveObjectAtIndex2(__Array* self, unsigned int index, bool release) { self->removeObjectAtIndex(ssize_t(index), release); }
void arrayRemoveObjectsInArray(__Array* self, Opt<__Array*> other) { self->removeObjectsInArray(other); }
void arrayRemoveAllObjects(__Array* self) { self->removeAllObjects(); }
void arrayFastRemoveObject(__Array* self, Opt<Ref*> object) { self->fastRemoveObject(object); }
void arrayFastRemoveObjectAtIndex(__Array* self, unsigned int index) { self->fastRemoveObjectAtIndex(ssize_t(index)); }
void arrayExchangeObject(__Array* self, Opt<Ref*> a, Opt<Ref*> b) { self->exchangeObject(a, b); }
void arrayExchangeObjectAtIndex(__Array* self, unsigned int i, unsigned int j) { self->exchangeObjectAtIndex(ssize_t(i), ssize_t(j)); }
void arrayReverseObjects(__Array* self) { self->reverseObjects(); }
void arrayReduceMemoryFootprint(__Array* self) { self->reduceMemoryFootprint(); }
void arrayReplaceObjectAtIndex2(__Array* self, unsigned int index, Opt<Ref*> object) { self->replaceObjectAtIndex(ssize_t(index), object); }
void arrayReplaceObjectAtIndex3(__Array* self, unsigned int index, Opt<Ref*> object, bool release)
{
    self->replaceObjectAtIndex(ssize_t(index), object, release);
}

template <auto Fn>
using ArrayStatic = Typed<S<Fn>, __Array>;
template <auto Fn>
using ArrayMethod = CheckedSelf<F<Fn>>;

// Forms of several counts: the longest first, so that a missing or extra
// argument is reported where the type checks reported it.
const MethodRow kArrayRows[] = {
    typedRow("create", ArrayStatic<arrayCreate>{}),
    typedRow("createWithObject", ArrayStatic<arrayCreateWithObject>{}),
    typedRow("createWithArray", ArrayStatic<arrayCreateWithArray>{}),
    typedRow("createWithCapacity", ArrayStatic<arrayCreateWithCapacity>{}),
    typedRow("createWithContentsOfFile", ArrayStatic<arrayCreateWithContentsOfFile>{}),
    oldMethodRow("count", ArrayMethod<arrayCount>{}),
    oldMethodRow("capacity", ArrayMethod<arrayCapacity>{}),
    oldMethodRow("indexOfObject", ArrayMethod<arrayIndexOfObject>{}),
    oldMethodRow("objectAtIndex", ArrayMethod<arrayObjectAtIndex>{}),
    oldMethodRow("lastObject", ArrayMethod<arrayLastObject>{}),
    oldMethodRow("randomObject", ArrayMethod<arrayRandomObject>{}),
    oldMethodRow("isEqualToArray", ArrayMethod<arrayIsEqualToArray>{}),
    oldMethodRow("containsObject", ArrayMethod<arrayContainsObject>{}),
    oldMethodRow("addObject", ArrayMethod<arrayAddObject>{}),
    oldMethodRow("addObjectsFromArray", ArrayMethod<arrayAddObjectsFromArray>{}),
    oldMethodRow("insertObject", ArrayMethod<arrayInsertObject>{}),
    oldMethodRow("removeLastObject", ArrayMethod<arrayRemoveLastObject1>{}, ArrayMethod<arrayRemoveLastObject0>{}),
    oldMethodRow("removeObject", ArrayMethod<arrayRemoveObject2>{}, ArrayMethod<arrayRemoveObject1>{}),
    oldMethodRow("removeObjectAtIndex", ArrayMethod<arrayRemoveObjectAtIndex2>{}, ArrayMethod<arrayRemoveObjectAtIndex1>{}),
    oldMethodRow("removeObjectsInArray", ArrayMethod<arrayRemoveObjectsInArray>{}),
    oldMethodRow("removeAllObjects", ArrayMethod<arrayRemoveAllObjects>{}),
    oldMethodRow("fastRemoveObject", ArrayMethod<arrayFastRemoveObject>{}),
    oldMethodRow("fastRemoveObjectAtIndex", ArrayMethod<arrayFastRemoveObjectAtIndex>{}),
    oldMethodRow("exchangeObject", ArrayMethod<arrayExchangeObject>{}),
    oldMethodRow("exchangeObjectAtIndex", ArrayMethod<arrayExchangeObjectAtIndex>{}),
    oldMethodRow("reverseObjects", ArrayMethod<arrayReverseObjects>{}),
    oldMethodRow("reduceMemoryFootprint", ArrayMethod<arrayReduceMemoryFootprint>{}),
    oldMethodRow("replaceObjectAtIndex", ArrayMethod<arrayReplaceObjectAtIndex3>{}, ArrayMethod<arrayReplaceObjectAtIndex2>{}),
};

// ---- CCString ----

double stringIntValue(__String* self) { return self->intValue(); }
double stringUintValue(__String* self) { return self->uintValue(); }
double stringFloatValue(__String* self) { return self->floatValue(); }
double stringDoubleValue(__String* self) { return self->doubleValue(); }
bool stringBoolValue(__String* self) { return self->boolValue(); }
// As a C string: up to the first zero byte.
const char* stringGetCString(__String* self) { return self->getCString(); }
double stringLength(__String* self) { return self->length(); }
double stringCompare(__String* self, const char* text) { return self->compare(text); }
// Any string object (or other engine object, or an array) is compared;
// only a string of the same bytes is equal.
bool stringIsEqual(__String* self, OldObject other) { return self->isEqual(other.ref); }
__String* stringCreate(const std::string& text) { return __String::create(text); }
// At most the bytes the Lua string has.
__String* stringCreateWithData(StringView text, unsigned int length)
{
    return __String::createWithData(reinterpret_cast<const unsigned char*>(text.data), std::min(size_t(length), text.size));
}
__String* stringCreateWithContentsOfFile(const std::string& path) { return __String::createWithContentsOfFile(path); }

template <auto Fn>
using StringStatic = Typed<S<Fn>, __String>;
template <auto Fn>
using StringMethod = CheckedSelf<F<Fn>>;

const MethodRow kStringRows[] = {
    oldMethodRow("intValue", StringMethod<stringIntValue>{}),
    oldMethodRow("uintValue", StringMethod<stringUintValue>{}),
    oldMethodRow("floatValue", StringMethod<stringFloatValue>{}),
    oldMethodRow("doubleValue", StringMethod<stringDoubleValue>{}),
    oldMethodRow("boolValue", StringMethod<stringBoolValue>{}),
    oldMethodRow("getCString", StringMethod<stringGetCString>{}),
    oldMethodRow("length", StringMethod<stringLength>{}),
    oldMethodRow("compare", StringMethod<stringCompare>{}),
    oldMethodRow("isEqual", StringMethod<stringIsEqual>{}),
    typedRow("create", StringStatic<stringCreate>{}),
    typedRow("createWithData", StringStatic<stringCreateWithData>{}),
    typedRow("createWithContentsOfFile", StringStatic<stringCreateWithContentsOfFile>{}),
};

// ---- kmGL ----

// A matrix given as a table of numbers in storage order: entries 1 to the
// table's length (at most 16: the matrix has no more elements) replace the
// identity's; a non-number among them fails the argument.
struct MatrixEntries {
    Mat4 m;
};

} // namespace

namespace lua {
template <>
struct Arg<MatrixEntries> {
    using Store = MatrixEntries;
    static bool read(lua_State* L, int lo, Store& out)
    {
        if (!lua_istable(L, lo))
            return false;
        out.m = Mat4::IDENTITY;
        const int n = int(std::min<size_t>(lua_objlen(L, lo), 16));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, lo, i);
            const bool ok = lua_isnumber(L, -1) != 0;
            if (ok)
                out.m.m[i - 1] = toFloat(lua_tonumber(L, -1));
            lua_pop(L, 1);
            if (!ok)
                return false;
        }
        return true;
    }
    static const MatrixEntries& get(const Store& s) { return s; }
};
template <>
struct ArgName<MatrixEntries> {
    static constexpr const char* value = "table of numbers";
};
} // namespace lua

namespace {

void matrixLoad(const MatrixEntries& entries) { kmGLLoadMatrix(&entries.m); }

const MethodRow kMatrixRows[] = {
    typedRow("kmGLPushMatrix", Typed<G<kmGLPushMatrix>>{}),
    typedRow("kmGLPopMatrix", Typed<G<kmGLPopMatrix>>{}),
    typedRow("kmGLTranslatef", Typed<G<kmGLTranslatef>>{}),
    typedRow("kmGLLoadMatrix", Typed<G<matrixLoad>>{}),
};

// ---- tolua.cast ----

// Old names kept whole by the cast: types registered under them.
const char* const kKeptCCNames[] = {"CCBAnimationManager", "CCString", "CCPoint", "CCRect", "CCSize", "CCArray"};

bool stripsCC(const char* name)
{
    if (std::strncmp(name, "CC", 2) != 0)
        return false;
    for (const char* kept : kKeptCCNames)
        if (std::strstr(name, kept))
            return false;
    return true;
}

// The full Lua name of a class's short name ("Sprite": "cc.Sprite"), or the
// name itself.
const char* mappedName(const char* name)
{
    auto it = g_typeCast.find(name);
    return it != g_typeCast.end() ? it->second.c_str() : name;
}

// Whether the type `derived` is `base` or registered below it.
bool typeIsOrDerives(lua_State* L, const char* derived, const char* base)
{
    if (std::strcmp(derived, base) == 0)
        return true;
    int top = lua_gettop(L);
    lua_pushstring(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);
    luaL_getmetatable(L, derived);
    bool ok = false;
    if (lua_istable(L, -2) && !lua_isnil(L, -1)) {
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, base);
            lua_rawget(L, -2);
            ok = lua_toboolean(L, -1) != 0;
        }
    }
    lua_settop(L, top);
    return ok;
}

// Whether the object at argument 1 (native pointer p) really is of the
// class `type`: engine objects by their own class (the older containers,
// which the type-name map does not hold, by a class test), other bound
// userdata by the type they were pushed as. A bare address has no class to
// test and is never re-typed.
bool objectHasType(lua_State* L, void* p, const char* type)
{
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return false;
    int top = lua_gettop(L);
    Ref* ref = nullptr;
    if (isInstanceOf(L, 1, "cc.Ref"))
        ref = static_cast<Ref*>(p);
    else if (isInstanceOf(L, 1, "CCArray"))
        ref = static_cast<__Array*>(p);
    if (ref && std::strcmp(type, "CCString") == 0)
        return dynamic_cast<__String*>(ref) != nullptr;
    if (ref && std::strcmp(type, "CCArray") == 0)
        return dynamic_cast<__Array*>(ref) != nullptr;
    // The name stays on the stack while it is used.
    const char* pushedAs = tolua_type_name(L, 1);
    const char* actual = ref ? getLuaTypeName(ref, pushedAs) : pushedAs;
    const bool ok = actual && typeIsOrDerives(L, actual, type);
    lua_settop(L, top);
    return ok;
}

// tolua.cast(object, name) with the older names: "CCSprite" is cut to
// "Sprite" (and, when no type has that name, the name comes back as the
// result); a short name ("Sprite") becomes its full name ("cc.Sprite"). The
// object is re-typed only to a class it really has: a plain cast re-types it
// to any declared name, and its methods would then run on the wrong class.
int deprecatedCast(lua_State* L, int)
{
    lua_settop(L, 2);
    if (lua_istable(L, 1))
        tolua_push_table_instance(L, 1);
    if (!lua_isstring(L, 2)) {
        lua_pushnil(L);
        return 1;
    }
    const char* name = lua_tostring(L, 2);
    const bool cut = stripsCC(name);
    const char* type = cut ? name + 2 : mappedName(name);
    void* p = lua_islightuserdata(L, 1) ? lua_touserdata(L, 1) : tolua_get_object(L, 1, nullptr);
    if (!p || !*type) {
        lua_pushnil(L);
        return 1;
    }
    luaL_getmetatable(L, type);
    const bool declared = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!declared) {
        // Nothing is pushed under an unknown type: the cut form's result is
        // then its name; the runtime's cast gives nil.
        if (cut)
            lua_pushvalue(L, 2);
        else
            lua_pushnil(L);
        return 1;
    }
    if (!objectHasType(L, p, type)) {
        lua_pushnil(L);
        return 1;
    }
    tolua_push_object(L, p, type);
    return 1;
}

const MethodRow kCastRows[] = {
    rawGlobal<deprecatedCast, 0, -1>("cast"),
};

// ---- cc.NotificationCentre ----

// The centre keeps the function under its handler id until the observers of
// the name are removed.
bool centreAddScriptObserver(NotificationCentre* self, const std::string& name, LuaFunction handler)
{
    return self->addScriptObserver(name, handler.handler);
}

const MethodRow kNotificationCentreRows[] = {
    row<SINGLE>("getInstance", S<&NotificationCentre::getInstance>{}),
    row<SINGLE>("addScriptObserver", F<centreAddScriptObserver>{}),
    row<SINGLE>("removeScriptObservers", M<&NotificationCentre::removeScriptObservers>{}),
    row<SINGLE>("findObserverHandler", M<&NotificationCentre::findObserverHandler>{}),
    row<SINGLE>("post", M<&NotificationCentre::post>{}),
};

// A class declared from its rows, under a name no run-time type has, so
// that the type-name map does not learn it (objects of these classes reach
// Lua as their engine class unless a binding names the old type).
template <class T, size_t N>
ClassDecl oldClass(const char* base, const MethodRow (&rows)[N])
{
    ClassDecl d = declareClass<T>(base, rows).withWord("");
    d.typeidName = LuaTypeOf<T>::name;
    return d;
}

} // namespace

int registerDeprecatedBindings(lua_State* L)
{
    if (!L)
        return 0;
    registerModule(L, nullptr,
                   {
                       oldClass<DeprecatedPointTag>("", ValueRows<DeprecatedPointTag, pointNew0, pointNew2>::rows),
                       oldClass<DeprecatedRectTag>("", ValueRows<DeprecatedRectTag, rectNew0, rectNew4>::rows),
                       oldClass<DeprecatedSizeTag>("", ValueRows<DeprecatedSizeTag, sizeNew0, sizeNew2>::rows),
                       oldClass<__Array>("", kArrayRows),
                       oldClass<__String>("cc.Ref", kStringRows),
                   });
    // The array's base is a name no type is registered under: it is only
    // recorded as an ancestor.
    tolua_map_super(L, "CCArray", "CCObject");
    tolua_map_super(L, "const CCArray", "const CCObject");
    registerFunctions(L, "", kMatrixRows);
    std::vector<ClassDecl> decls = deprecatedLabelDecls();
    decls.push_back(declareClass<NotificationCentre>("cc.Ref", kNotificationCentreRows));
    registerModule(L, "cc", decls);
    return 0;
}

int registerDeprecatedManualBindings(lua_State* L)
{
    if (!L)
        return 0;
    // Only into an existing table tolua reached through _G.
    lua_getglobal(L, "_G");
    bool ok = lua_istable(L, -1);
    if (ok) {
        lua_getfield(L, -1, "tolua");
        ok = lua_istable(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (ok)
        registerFunctions(L, "tolua", kCastRows);
    return 0;
}

} // namespace cc
