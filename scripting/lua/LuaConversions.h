#pragma once
// Conversions between Lua values and engine records, values and objects.
// Readers return true when the value converts; pushers push exactly one
// value. Record readers read fields as ordinary table gets, so a field's
// __index metamethod runs and may raise (the error reaches the script);
// they build nothing with a destructor before their last get. Container,
// list and object readers use raw access and never raise. Also the two
// process-wide name maps that class registration fills and object pushing
// reads.

#include "lua/LuaNativeObjects.h"
#include "lua/tolua_fix.h"

#include "base/Ref.h"
#include "base/Types.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "math/AffineTransform.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace cc {

// Run-time type name (GCC's typeid(T).name(), e.g. "N2cc4NodeE") → Lua type
// name. Cleared when a Lua stack initialises. Written only through
// setLuaTypeName and clearLuaTypeNames, which keep the push cache in step.
extern std::unordered_map<std::string, std::string>& g_luaType;
void setLuaTypeName(const char* typeidName, const char* luaTypeName);
void clearLuaTypeNames();
// Plain class name → Lua type name.
extern std::unordered_map<std::string, std::string>& g_typeCast;

// How the core module's cc.Node:getPhysicsBody pushes a node's body: given
// by the physics module, which knows the body's class; null until then
// (the body reads nil).
class PhysicsBody;
using PhysicsBodyPusher = void (*)(lua_State* L, PhysicsBody* body);
void setPhysicsBodyPusher(PhysicsBodyPusher pusher);
PhysicsBodyPusher physicsBodyPusher();

// The Lua type to push an object under: the entry of its dynamic class
// when registered, else `fallback` (null for a null object).
const char* getLuaTypeName(const std::type_info& dynamicType, const char* fallback);
const char* getLuaTypeName(Ref* object, const char* fallback);
template <class T>
const char* getLuaTypeName(T* object, const char* fallback)
{
    if (!object)
        return nullptr;
    if constexpr (std::is_polymorphic_v<T>)
        return getLuaTypeName(typeid(*object), fallback);
    else
        return getLuaTypeName(typeid(T), fallback);
}

// Numbers from Lua to integers: NaN gives 0, values beyond the 64-bit range
// saturate, then the value is truncated toward zero; 32-bit results keep
// the low 32 bits.
int64_t luaNumberToInt64(lua_Number n);
inline int32_t luaNumberToInt32(lua_Number n) { return int32_t(uint32_t(uint64_t(luaNumberToInt64(n)))); }
// The integer argument rule: truncated toward zero, NaN gives 0, values
// beyond the 32-bit range give its nearest end (negatives give 0 unsigned).
inline int32_t luaNumberToInt32Clamped(lua_Number n)
{
    int64_t v = luaNumberToInt64(n);
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}
inline uint32_t luaNumberToUint32Clamped(lua_Number n)
{
    int64_t v = luaNumberToInt64(n);
    return v < 0 ? 0u : v > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(v);
}

bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def);
// int32 and uint32 follow the clamped rule above; uint16 and ushort keep
// the low 16 bits of the clamped int32.
bool luaval_to_int32(lua_State* L, int lo, int* out, const char* funcName = "");
bool luaval_to_uint32(lua_State* L, int lo, unsigned int* out, const char* funcName = "");
bool luaval_to_uint16(lua_State* L, int lo, uint16_t* out, const char* funcName = "");
bool luaval_to_ushort(lua_State* L, int lo, unsigned short* out, const char* funcName = "");
bool luaval_to_long(lua_State* L, int lo, long* out, const char* funcName = "");
bool luaval_to_number(lua_State* L, int lo, double* out, const char* funcName = "");
bool luaval_to_boolean(lua_State* L, int lo, bool* out, const char* funcName = "");
bool luaval_to_std_string(lua_State* L, int lo, std::string* out, const char* funcName = "");
bool luaval_to_vec2(lua_State* L, int lo, Vec2* out, const char* funcName = "");
bool luaval_to_vec3(lua_State* L, int lo, Vec3* out, const char* funcName = "");
bool luaval_to_vec4(lua_State* L, int lo, Vec4* out, const char* funcName = "");
bool luaval_to_quaternion(lua_State* L, int lo, Quaternion* out, const char* funcName = "");
// Every key (a, b, c, d, tx, ty) is required; fields read before a missing
// one keep their new values.
bool luaval_to_affinetransform(lua_State* L, int lo, AffineTransform* out, const char* funcName = "");
// An array of exactly 16 entries, in storage order; non-numbers read as 0.
bool luaval_to_mat4(lua_State* L, int lo, Mat4* out, const char* funcName = "");
// A new[]'d array of the points (the caller deletes it) and its count; an
// empty table leaves both outputs as they were.
bool luaval_to_array_of_vec2(lua_State* L, int lo, Vec2** points, int* count, const char* funcName = "");
bool luaval_to_size(lua_State* L, int lo, Size* out, const char* funcName = "");
bool luaval_to_rect(lua_State* L, int lo, Rect* out, const char* funcName = "");
bool luaval_to_color3b(lua_State* L, int lo, Color3B* out, const char* funcName = "");
bool luaval_to_color4b(lua_State* L, int lo, Color4B* out, const char* funcName = "");
bool luaval_to_color4f(lua_State* L, int lo, Color4F* out, const char* funcName = "");
bool luaval_to_ccvalue(lua_State* L, int lo, Value* out, const char* funcName = "");
bool luaval_to_ccvaluevector(lua_State* L, int lo, ValueVector* out, const char* funcName = "");
bool luaval_to_ccvaluemap(lua_State* L, int lo, ValueMap* out, const char* funcName = "");
bool luaval_to_ccvaluemapintkey(lua_State* L, int lo, ValueMapIntKey* out, const char* funcName = "");
bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* out, const char* funcName = "");
// Append the array's numbers (and numeric strings), skipping other
// elements: ints by the clamped rule, floats with huge values as infinities.
bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* out, const char* funcName = "");
bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* out, const char* funcName = "");
// A table {src, dst}: absent or non-numeric keys read as 0, numbers as
// unsigned 32-bit integers by the clamped rule.
bool luaval_to_blendfunc(lua_State* L, int lo, BlendFunc* out, const char* funcName = "");

// The two log lines of a null native object, naming the source file and
// line of the check that found it (its caller's by default).
void logInvalidNativeObject(const char* funcName, const char* file = __builtin_FILE(), int line = __builtin_LINE());

// The native object held by the value at lo when it is nil or an object of
// `type` or of a class registered below it: true, with null for nil or a
// destroyed object (that case is logged). False, the output untouched, for
// anything else and for an index above the top.
template <class T>
bool luaval_to_object(lua_State* L, int lo, const char* type, T** out, const char* funcName = "")
{
    if (!L || !out || lua_gettop(L) < lo || !luaval_is_usertype(L, lo, type, 0))
        return false;
    *out = static_cast<T*>(tolua_get_object(L, lo, nullptr));
    if (!*out)
        ::cc::logInvalidNativeObject(funcName, __FILE__, __LINE__);
    return true;
}

// An element of an array of objects of `type`: skipped (nil, numbers,
// strings, plain tables, light userdata and destroyed objects of the class:
// nothing to take), taken (a live object of the class or of one below it,
// or a table standing for one in its raw ".c_instance") or refused (any
// other userdata: an object of another class, or not the binding's).
enum class ObjectElement { SKIP, TAKE, REFUSE };
ObjectElement luaval_object_element(lua_State* L, int lo, const char* type, void** object);

// Whether the value at lo is a table none of whose entries 1 to its length
// is refused; `taken` (when given) gets the count of objects to take. Raw
// access: runs no metamethod and builds nothing.
bool luaval_is_object_array(lua_State* L, int lo, const char* type, size_t* taken = nullptr);

// Entry i of the table at lo (absolute) when it is an object to take, else
// null (raw access).
void* luaval_object_array_entry(lua_State* L, int lo, size_t i, const char* type);

// Appends the live objects of `type` of the array table at lo to `out`,
// which retains them, in order; other values are skipped. False, with
// `out` untouched, when the value is not a table or holds an object of
// another class (such an object must not be taken as one of `type`).
// Every entry is checked before the first is appended, and nothing here
// raises a Lua error, so a refused list leaves nothing retained or
// allocated behind. (A plain reader takes every userdata, light ones too,
// without a class test; a wrong object would then be used as a T.)
template <class T>
bool luaval_to_ccvector(lua_State* L, int lo, const char* type, Vector<T*>* out, const char* funcName = "")
{
    (void)funcName;
    size_t taken = 0;
    if (!out || !luaval_is_object_array(L, lo, type, &taken))
        return false;
    if (!taken)
        return true;
    if (lo < 0 && lo > LUA_REGISTRYINDEX)
        lo = lua_gettop(L) + lo + 1;
    out->reserve(out->size() + ssize_t(taken));
    const size_t n = lua_objlen(L, lo);
    for (size_t i = 1; i <= n; ++i)
        if (void* object = luaval_object_array_entry(L, lo, i, type))
            out->pushBack(static_cast<T*>(object));
    return true;
}


void vec2_to_luaval(lua_State* L, const Vec2& v);
void vec3_to_luaval(lua_State* L, const Vec3& v);
void vec4_to_luaval(lua_State* L, const Vec4& v);
void quaternion_to_luaval(lua_State* L, const Quaternion& v);
void affinetransform_to_luaval(lua_State* L, const AffineTransform& v);
void mat4_to_luaval(lua_State* L, const Mat4& v);
void points_to_luaval(lua_State* L, const Vec2* points, int count);
void size_to_luaval(lua_State* L, const Size& v);
void rect_to_luaval(lua_State* L, const Rect& v);
void color3b_to_luaval(lua_State* L, const Color3B& v);
void color4b_to_luaval(lua_State* L, const Color4B& v);
void color4f_to_luaval(lua_State* L, const Color4F& v);
void ccvalue_to_luaval(lua_State* L, const Value& v);
void ccvaluevector_to_luaval(lua_State* L, const ValueVector& v);
void ccvaluemap_to_luaval(lua_State* L, const ValueMap& v);
void ccvaluemapintkey_to_luaval(lua_State* L, const ValueMapIntKey& v);
void std_vector_string_to_luaval(lua_State* L, const std::vector<std::string>& v);
void blendfunc_to_luaval(lua_State* L, const BlendFunc& v);

// Pushes an engine object as the registered type of its dynamic class
// (`type` when its class has no entry), nil for null. Reference-counted
// objects go through their script ids (the same userdata on every push);
// other objects through the native-object registry, as the binder pushes
// them.
template <class T>
void object_to_luaval(lua_State* L, const char* type, T* object)
{
    if (!L)
        return;
    if (!object) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_base_of_v<Ref, T>) {
        Ref* ref = object;
        toluafix_push_object(L, ref->_ID, &ref->_luaID, static_cast<void*>(object), type);
    } else {
        const char* dynamicName = typeid(T).name();
        if constexpr (std::is_polymorphic_v<T>)
            dynamicName = typeid(*object).name();
        lua::pushNativeObject(L, static_cast<void*>(const_cast<std::remove_cv_t<T>*>(object)), dynamicName, type);
    }
}

// Pushes a reference-counted object under the registered type of its
// dynamic class and returns true; pushes nothing and returns false for null,
// for a class without an entry and for a type this state did not declare.
bool pushRegisteredObject(lua_State* L, Ref* object);

// Pushes a new array table of the vector's objects, in order and without
// holes: null elements and objects of a class without an entry are left
// out, each other one is typed as its registered class.
template <class T>
void ccvector_to_luaval(lua_State* L, const Vector<T*>& v)
{
    if (!L)
        return;
    lua_createtable(L, int(v.size()), 0);
    int index = 1;
    for (T* e : v)
        if (pushRegisteredObject(L, e))
            lua_rawseti(L, -2, index++);
}

} // namespace cc

// ---- records of the label and text bindings ----

namespace cc {

struct TTFConfig;

// The fields of a TrueType configuration table as read from the Lua stack,
// without a destructor: texts point into the Lua strings the table holds,
// so they stay valid while the table does and is not changed; other texts
// (a number's, or a string an __index function made) are copies kept for
// the process.
struct TTFConfigFields {
    const char* fontFilePath;
    size_t fontFilePathSize;
    int fontSize;
    int glyphs; // a GlyphCollection value
    const char* customGlyphs;
    bool distanceFieldEnabled;
    int outlineSize;
};

// A TrueType configuration from a table {fontFilePath, fontSize, glyphs,
// customGlyphs, distanceFieldEnabled, outlineSize}: every field is written;
// absent keys give empty text, 0, the NEHE collection (1, also for numbers
// that name none), empty custom glyphs, false and 0. customGlyphs points
// into the Lua string (see TTFConfigFields).
bool luaval_to_ttfconfig(lua_State* L, int lo, TTFConfig* out, const char* funcName = "");
bool luaval_to_ttfconfig_fields(lua_State* L, int lo, TTFConfigFields* out);
void ttfconfig_from_fields(const TTFConfigFields& fields, TTFConfig* out);
// All six keys; customGlyphs is "" when the configuration has none.
void ttfconfig_to_luaval(lua_State* L, const TTFConfig& v);

struct FontDefinition;

// A system-font description from a table {fontName, fontSize,
// fontAlignmentH, fontAlignmentV, fontFillColor, fontDimensions,
// shadowEnabled, shadowOffset, shadowBlur, shadowOpacity, strokeEnabled,
// strokeColor, strokeSize}; fields the table leaves out keep the caller's
// values, except that shadow and stroke start off and the fill white.
bool luaval_to_fontdefinition(lua_State* L, int lo, FontDefinition* out, const char* funcName = "");
void fontdefinition_to_luaval(lua_State* L, const FontDefinition& v);

} // namespace cc
