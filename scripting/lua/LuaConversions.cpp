/*
 * Carries values between the Lua stack and C++ types. The luaval_to_ readers test the value at a
 * stack index, convert it into an out parameter and tell by their bool whether it fitted; the
 * _to_luaval writers push their result on the stack top. Small records are read with lua_gettable,
 * so an __index function may run, while the Value containers and object arrays use raw access.
 * Nested values recurse through convertElement on the way in and through ccvalue_to_luaval on the
 * way out. Objects are pushed under the Lua type name registered for their run-time type, looked
 * up through a cache that must be emptied whenever the name map changes.
 */
#include "lua/LuaConversions.h"

#include "platform/FontDefinition.h"

#include "base/Log.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <cstdlib>
#include <unordered_set>

namespace cc {

// The name maps and the push cache are never destroyed: a Lua state closed
// by an exit handler runs its finalizers after the other statics are gone.
std::unordered_map<std::string, std::string>& g_luaType = *new std::unordered_map<std::string, std::string>;
std::unordered_map<std::string, std::string>& g_typeCast = *new std::unordered_map<std::string, std::string>;

namespace {
// Run-time type → Lua type name (null: not registered), so that pushing an
// object does not build a string per push.
std::unordered_map<const std::type_info*, const char*>& typeCache()
{
    // The cached pointers are the c_str() of strings stored in g_luaType. Inserting further names
    // does not move those strings, but assigning to or erasing an entry can invalidate them, so a
    // change to that map has to go together with clearing this cache.
    static auto* s_cache = new std::unordered_map<const std::type_info*, const char*>;
    return *s_cache;
}
} // namespace

namespace {
PhysicsBodyPusher s_physicsBodyPusher = nullptr;
} // namespace

void setPhysicsBodyPusher(PhysicsBodyPusher pusher) { s_physicsBodyPusher = pusher; }
PhysicsBodyPusher physicsBodyPusher() { return s_physicsBodyPusher; }

// Clears the whole cache rather than one entry: a type looked up before its registration is cached
// as null, and a renamed type is cached with a pointer into the string that has just been
// overwritten.
void setLuaTypeName(const char* typeidName, const char* luaTypeName)
{
    g_luaType[typeidName] = luaTypeName;
    typeCache().clear();
}

// Both containers are emptied together, since the cache would otherwise hand out pointers into
// strings that the map has freed.
void clearLuaTypeNames()
{
    g_luaType.clear();
    typeCache().clear();
}

// Looks the type up by the address of its type_info first and by its name only on a miss. A miss
// in the name map is cached as null and not as the fallback, because the fallback belongs to this
// call and the next caller may pass another one.
const char* getLuaTypeName(const std::type_info& dynamicType, const char* fallback)
{
    auto& cache = typeCache();
    auto cached = cache.find(&dynamicType);
    if (cached == cache.end()) {
        auto it = g_luaType.find(dynamicType.name());
        cached = cache.emplace(&dynamicType, it != g_luaType.end() ? it->second.c_str() : nullptr).first;
    }
    return cached->second ? cached->second : fallback;
}

// A null object gives null even when a fallback is passed; the fallback is for objects whose type
// has no registered name.
const char* getLuaTypeName(Ref* object, const char* fallback)
{
    if (!object)
        return nullptr;
    return getLuaTypeName(typeid(*object), fallback);
}

// Converts with truncation toward zero and saturates at both ends, because casting a double
// outside the range, or a NaN, to an integer is undefined. So -2.9 gives -2, 1e19 gives INT64_MAX
// and NaN gives 0.
int64_t luaNumberToInt64(lua_Number n)
{
    if (std::isnan(n))
        return 0;
    // The literal has no exact double and rounds up to 2^63, the first value that does not fit.
    // The comparison therefore has to include equality.
    if (n >= 9223372036854775807.0)
        return INT64_MAX;
    if (n <= -9223372036854775808.0)
        return INT64_MIN;
    return int64_t(n);
}

void logInvalidNativeObject(const char* funcName, const char* file, int line)
{
    log("lua: ERROR: File %s: Line: %d, Function: %s", file ? file : "", line, "luaval_to_object");
    log("Invalid Native Object");
    (void)funcName;
}

// Accepts nil as well as an object of the type, so a caller must be ready for a null object after
// a true result. With def set, an argument past the end of the stack passes too.
bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def)
{
    if (def && lua_gettop(L) < lo)
        return true;
    if (lua_isnil(L, lo) || tolua_is_derived_type(L, lo, type))
        return true;
    return false;
}

namespace {

// Turns a relative index into an absolute one, so that it keeps naming the same slot while keys
// and values are pushed. With 5 values on the stack, -1 becomes 5. Positive indices and
// pseudo-indices such as the registry do not move and are returned as they are.
int absIndex(lua_State* L, int lo) { return lo > 0 || lo <= LUA_REGISTRYINDEX ? lo : lua_gettop(L) + lo + 1; }

// lua_isnumber also accepts strings that read as numbers, so the numeric readers built on this
// take "10" as well as 10.
bool isNumber(lua_State* L, int lo) { return L && lua_gettop(L) >= lo && lua_isnumber(L, lo); }

// Doubles beyond the float range become infinities (the conversion would
// otherwise be undefined).
float toFloatValue(lua_Number n)
{
    if (n > FLT_MAX)
        return INFINITY;
    if (n < -FLT_MAX)
        return -INFINITY;
    // A NaN fails both comparisons above and arrives here, where it stays a NaN.
    return float(n);
}

// Reads a field with __index honoured. The key is pushed before lo is used, so lo must be
// absolute; the readers below convert it first. An absent field gives 0, and so does a value that
// is not numeric, as lua_tonumber returns 0 for it.
float fieldNumber(lua_State* L, int lo, const char* key)
{
    lua_pushstring(L, key);
    lua_gettable(L, lo);
    float v = lua_isnil(L, -1) ? 0.0f : toFloatValue(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return v;
}

// The raw counterpart of fieldNumber. It makes lo absolute itself, so that it can be called with
// -1 for a table just pushed.
float rawFieldNumber(lua_State* L, int lo, const char* key)
{
    lo = absIndex(L, lo);
    lua_pushstring(L, key);
    lua_rawget(L, lo);
    float v = lua_isnil(L, -1) ? 0.0f : toFloatValue(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return v;
}

// Keeps the low 8 bits of the integer instead of clamping: 300 becomes 44 and -1 becomes 255. An
// absent field gives 0. As in fieldNumber, lo must be absolute.
uint8_t fieldByte(lua_State* L, int lo, const char* key)
{
    lua_pushstring(L, key);
    lua_gettable(L, lo);
    uint8_t v = lua_isnil(L, -1) ? 0 : uint8_t(uint32_t(luaNumberToInt32(lua_tonumber(L, -1))));
    lua_pop(L, 1);
    return v;
}

bool isTable(lua_State* L, int lo) { return L && lua_gettop(L) >= absIndex(L, lo) && lua_istable(L, lo); }

// Expects the target table on the stack top. Key and value are pushed above it, which puts the
// table at -3, and lua_rawset pops both, leaving the table on top for the next call.
void setField(lua_State* L, const char* key, lua_Number v)
{
    lua_pushstring(L, key);
    lua_pushnumber(L, v);
    lua_rawset(L, -3);
}

} // namespace

namespace {

// The class test of a userdata, with raw access only: its metatable is the
// type's, or one registered below it.
bool userdataIsOfType(lua_State* L, int lo, const char* type)
{
    return lua_type(L, lo) == LUA_TUSERDATA && tolua_is_derived_type(L, lo, type);
}

} // namespace

// Sorts one array element into three cases: TAKE for an object of the type, with *object set;
// REFUSE for a full userdata of another type; SKIP for a value that stands for no object. *object
// is null unless the result is TAKE.
ObjectElement luaval_object_element(lua_State* L, int lo, const char* type, void** object)
{
    lo = absIndex(L, lo);
    *object = nullptr;
    switch (lua_type(L, lo)) {
    case LUA_TUSERDATA:
        if (!userdataIsOfType(L, lo, type))
            return ObjectElement::REFUSE;
        // The userdata block holds a pointer to the native object, not the object itself. A block
        // too small for a pointer is not read and counts as empty.
        if (lua_objlen(L, lo) >= sizeof(void*))
            *object = *static_cast<void**>(lua_touserdata(L, lo));
        // An empty box of the right type is skipped, not refused, so it does not spoil the array
        // it sits in.
        return *object ? ObjectElement::TAKE : ObjectElement::SKIP;
    case LUA_TTABLE: {
        // A table stands for the object that tolua.inherit stored in it.
        lua_pushstring(L, ".c_instance");
        // The key is already on the stack here, which is why lo was made absolute at the top. The
        // raw get keeps an __index on the table from answering for a missing instance.
        lua_rawget(L, lo);
        // Recurses only for a userdata, so the recursion ends after one step. An instance of the
        // wrong type makes the table itself refused, while a table without an instance is skipped.
        ObjectElement e = lua_type(L, -1) == LUA_TUSERDATA ? luaval_object_element(L, -1, type, object) : ObjectElement::SKIP;
        lua_pop(L, 1);
        return e;
    }
    // Nil, numbers, strings, functions and light userdata end here.
    default:
        return ObjectElement::SKIP;
    }
}

// Tests a whole table before its objects are used. One refused element fails the array, while
// skipped ones are merely left out of the count: an array of an object, a number and another
// object passes with *taken at 2. On failure *taken is not written.
bool luaval_is_object_array(lua_State* L, int lo, const char* type, size_t* taken)
{
    if (!L || !type || !isTable(L, lo) || !lua_checkstack(L, 4))
        return false;
    lo = absIndex(L, lo);
    const size_t n = lua_objlen(L, lo);
    size_t count = 0;
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, lo, int(i));
        void* object = nullptr;
        ObjectElement e = luaval_object_element(L, -1, type, &object);
        lua_pop(L, 1);
        if (e == ObjectElement::REFUSE)
            return false;
        count += e == ObjectElement::TAKE;
    }
    if (taken)
        *taken = count;
    return true;
}

// Here i counts from 1, as in Lua. Null means that the entry is skipped or refused, so a loop over
// the array length has to expect nulls even after luaval_is_object_array has accepted the table.
void* luaval_object_array_entry(lua_State* L, int lo, size_t i, const char* type)
{
    lua_rawgeti(L, lo, int(i));
    void* object = nullptr;
    ObjectElement e = luaval_object_element(L, -1, type, &object);
    lua_pop(L, 1);
    return e == ObjectElement::TAKE ? object : nullptr;
}

// On true exactly one value has been pushed; on false the stack is as it was, so the caller can
// push something else instead.
bool pushRegisteredObject(lua_State* L, Ref* object)
{
    // A null object also yields a null name, so the return below keeps object->_ID from being read
    // through a null pointer.
    const char* type = getLuaTypeName(object, nullptr);
    if (!type)
        return false;
    toluafix_push_object(L, object->_ID, &object->_luaID, static_cast<void*>(object), type);
    if (lua_isnil(L, -1)) { // a type this state did not declare
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// This and the numeric readers after it leave *out untouched when they return false, so a default
// set beforehand survives.
bool luaval_to_int32(lua_State* L, int lo, int* out, const char*)
{
    if (!out || !isNumber(L, lo))
        return false;
    *out = luaNumberToInt32Clamped(lua_tonumber(L, lo));
    return true;
}

bool luaval_to_uint32(lua_State* L, int lo, unsigned int* out, const char*)
{
    if (!out || !isNumber(L, lo))
        return false;
    *out = luaNumberToUint32Clamped(lua_tonumber(L, lo));
    return true;
}

// Clamps to the signed 32-bit range first and then keeps the low 16 bits, so values outside 0 to
// 65535 wrap: 65537 gives 1 and -1 gives 65535.
bool luaval_to_uint16(lua_State* L, int lo, uint16_t* out, const char*)
{
    if (!out || !isNumber(L, lo))
        return false;
    *out = uint16_t(uint32_t(luaNumberToInt32Clamped(lua_tonumber(L, lo))));
    return true;
}

bool luaval_to_ushort(lua_State* L, int lo, unsigned short* out, const char*)
{
    uint16_t v = 0;
    if (!out || !luaval_to_uint16(L, lo, &v))
        return false;
    *out = v;
    return true;
}

// Saturates at the 64-bit limits. Where long has 32 bits, the cast narrows the result further.
bool luaval_to_long(lua_State* L, int lo, long* out, const char*)
{
    if (!out || !isNumber(L, lo))
        return false;
    *out = long(luaNumberToInt64(lua_tonumber(L, lo)));
    return true;
}

bool luaval_to_number(lua_State* L, int lo, double* out, const char*)
{
    if (!out || !isNumber(L, lo))
        return false;
    *out = lua_tonumber(L, lo);
    return true;
}

// Stricter than Lua's own truth test: nil reads as false, but numbers, strings and tables are
// rejected instead of counting as true.
bool luaval_to_boolean(lua_State* L, int lo, bool* out, const char*)
{
    if (!L || !out || lua_gettop(L) < absIndex(L, lo) || !(lua_isnil(L, lo) || lua_isboolean(L, lo)))
        return false;
    *out = lua_toboolean(L, lo) != 0;
    return true;
}

// Nil succeeds and empties the string. Numbers are accepted as their text.
bool luaval_to_std_string(lua_State* L, int lo, std::string* out, const char*)
{
    if (!L || !out || lua_gettop(L) < absIndex(L, lo))
        return false;
    if (lua_isnil(L, lo)) {
        out->clear();
        return true;
    }
    if (!lua_isstring(L, lo))
        return false;
    size_t len = 0;
    // For a number this call replaces the value in the stack slot by its string, so the caller's
    // argument has changed type afterwards. The length is taken along so that embedded zero bytes
    // are kept.
    const char* s = lua_tolstring(L, lo, &len);
    out->assign(s, len);
    return true;
}

// Absent or non-numeric coordinates become 0, so an empty table succeeds and gives the zero
// vector; only a value that is not a table fails. The other vector, size, rectangle and colour
// readers follow the same rule.
bool luaval_to_vec2(lua_State* L, int lo, Vec2* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    out->x = fieldNumber(L, lo, "x");
    out->y = fieldNumber(L, lo, "y");
    return true;
}

bool luaval_to_vec3(lua_State* L, int lo, Vec3* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    out->x = fieldNumber(L, lo, "x");
    out->y = fieldNumber(L, lo, "y");
    out->z = fieldNumber(L, lo, "z");
    return true;
}

bool luaval_to_vec4(lua_State* L, int lo, Vec4* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    out->x = fieldNumber(L, lo, "x");
    out->y = fieldNumber(L, lo, "y");
    out->z = fieldNumber(L, lo, "z");
    out->w = fieldNumber(L, lo, "w");
    return true;
}

bool luaval_to_quaternion(lua_State* L, int lo, Quaternion* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    out->x = fieldNumber(L, lo, "x");
    out->y = fieldNumber(L, lo, "y");
    out->z = fieldNumber(L, lo, "z");
    out->w = fieldNumber(L, lo, "w");
    return true;
}

// Unlike the vector readers, this one fails when a field is nil. The fields before it have been
// written by then: a table without "tx" returns false with a, b, c and d already replaced, so *out
// must not be used after a failure.
bool luaval_to_affinetransform(lua_State* L, int lo, AffineTransform* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    const struct {
        const char* key;
        float AffineTransform::*field;
    } fields[] = {{"a", &AffineTransform::a}, {"b", &AffineTransform::b}, {"c", &AffineTransform::c},
                  {"d", &AffineTransform::d}, {"tx", &AffineTransform::tx}, {"ty", &AffineTransform::ty}};
    for (const auto& f : fields) {
        lua_pushstring(L, f.key);
        lua_gettable(L, lo);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        out->*f.field = toFloatValue(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

// Requires a length of exactly 16. Within that length, an element that is not a number becomes 0
// instead of failing the matrix.
bool luaval_to_mat4(lua_State* L, int lo, Mat4* out, const char*)
{
    if (!out || !isTable(L, lo) || lua_objlen(L, lo) != 16)
        return false;
    lo = absIndex(L, lo);
    for (int i = 1; i <= 16; ++i) {
        // Lua index 1 goes to m[0] and index 16 to m[15], the order mat4_to_luaval writes.
        lua_pushnumber(L, i);
        lua_gettable(L, lo);
        out->m[i - 1] = lua_isnumber(L, -1) ? toFloatValue(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    return true;
}

// On success with a non-empty table, *points is an array made with new[] that passes to the
// caller, who must release it with delete[].
bool luaval_to_array_of_vec2(lua_State* L, int lo, Vec2** points, int* count, const char*)
{
    if (!points || !count || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    size_t n = lua_objlen(L, lo);
    // An empty table succeeds without touching *points or *count, so the caller has to set both
    // before the call.
    if (n == 0)
        return true;
    // Bounds the array's size in bytes to the int range, which also keeps the int(i) and int(n)
    // conversions below exact.
    if (n > size_t(INT32_MAX) / sizeof(Vec2))
        return false;
    // Every element is looked at before the array is allocated, so that a
    // sparse table whose length reads huge costs no allocation of that size.
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, lo, int(i));
        bool ok = lua_istable(L, -1);
        lua_pop(L, 1);
        if (!ok)
            return false;
    }
    // Raw reads: no metamethod can raise while the array is owned here.
    Vec2* array = new (std::nothrow) Vec2[n];
    if (!array)
        return false;
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, lo, int(i));
        array[i - 1].x = rawFieldNumber(L, -1, "x");
        array[i - 1].y = rawFieldNumber(L, -1, "y");
        lua_pop(L, 1);
    }
    *points = array;
    *count = int(n);
    return true;
}

bool luaval_to_size(lua_State* L, int lo, Size* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    out->width = fieldNumber(L, lo, "width");
    out->height = fieldNumber(L, lo, "height");
    return true;
}

// The Lua form is flat: x, y, width and height sit side by side in one table and are spread here
// over origin and size.
bool luaval_to_rect(lua_State* L, int lo, Rect* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    out->origin.x = fieldNumber(L, lo, "x");
    out->origin.y = fieldNumber(L, lo, "y");
    out->size.width = fieldNumber(L, lo, "width");
    out->size.height = fieldNumber(L, lo, "height");
    return true;
}

// Channels wrap as in fieldByte and are not clamped, so 256 reads as 0.
bool luaval_to_color3b(lua_State* L, int lo, Color3B* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    out->r = fieldByte(L, lo, "r");
    out->g = fieldByte(L, lo, "g");
    out->b = fieldByte(L, lo, "b");
    return true;
}

bool luaval_to_color4b(lua_State* L, int lo, Color4B* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    out->r = fieldByte(L, lo, "r");
    out->g = fieldByte(L, lo, "g");
    out->b = fieldByte(L, lo, "b");
    out->a = fieldByte(L, lo, "a");
    return true;
}

// Channels are plain floats and are not limited to the range 0 to 1. An absent alpha reads as 0,
// not as opaque.
bool luaval_to_color4f(lua_State* L, int lo, Color4F* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    out->r = fieldNumber(L, lo, "r");
    out->g = fieldNumber(L, lo, "g");
    out->b = fieldNumber(L, lo, "b");
    out->a = fieldNumber(L, lo, "a");
    return true;
}

namespace {

// The text of the key below the value on the stack top (during lua_next),
// converted on a copy so that the traversal's key stays as it is.
std::string keyText(lua_State* L)
{
    lua_pushvalue(L, -2);
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    // The text is copied before the pop, because the string made from a number key is held only by
    // that stack slot.
    std::string key(text, size);
    lua_pop(L, 1);
    return key;
}

// The element rule shared by the container readers; false when skipped.
// Containers are read with raw access: no metamethod can raise a Lua error
// (and unwind) while the C++ containers being filled are alive.
bool convertElement(lua_State* L, int lo, Value& out, int depth)
{
    // Self-referencing tables would recurse for ever; each level needs room
    // on the Lua stack, which only guarantees a few slots to C code.
    if (depth > 64 || !lua_checkstack(L, 4))
        return false;
    switch (lua_type(L, lo)) {
    case LUA_TTABLE: {
        // Element 1 decides the form. {1, 2, x = 3} becomes a vector and loses x, while {} and
        // {[2] = "b"} become maps, the latter with the key "2".
        lua_rawgeti(L, lo, 1);
        bool isArray = !lua_isnil(L, -1);
        lua_pop(L, 1);
        // Must come before the loops below, which push values and would shift a relative index
        // such as the -1 passed by the recursion.
        lo = absIndex(L, lo);
        if (isArray) {
            ValueVector v;
            size_t n = lua_objlen(L, lo);
            for (size_t i = 1; i <= n; ++i) {
                lua_rawgeti(L, lo, int(i));
                Value e;
                // An element without a Value form is dropped and the later ones move up: {1,
                // print, 3} gives a vector of two.
                if (convertElement(L, -1, e, depth + 1))
                    v.push_back(std::move(e));
                lua_pop(L, 1);
            }
            out = Value(std::move(v));
        } else {
            ValueMap m;
            lua_pushnil(L);
            while (lua_next(L, lo)) {
                int kt = lua_type(L, -2);
                // Entries with other key types, such as booleans or tables, are left out. The
                // number 2 and the string "2" give the same text, so if a table has both, the one
                // visited later wins.
                if (kt == LUA_TSTRING || kt == LUA_TNUMBER) {
                    std::string key = keyText(L);
                    Value e;
                    if (convertElement(L, -1, e, depth + 1))
                        m[key] = std::move(e);
                }
                // Removes the value only; lua_next needs the key left on top to find the next
                // entry.
                lua_pop(L, 1);
            }
            out = Value(std::move(m));
        }
        return true;
    }
    case LUA_TSTRING: {
        size_t size = 0;
        const char* text = lua_tolstring(L, lo, &size);
        out = Value(std::string(text, size));
        return true;
    }
    case LUA_TBOOLEAN:
        out = Value(lua_toboolean(L, lo) != 0);
        return true;
    case LUA_TNUMBER:
        // Whole numbers are passed on as doubles too, so an integer that went out through
        // ccvalue_to_luaval comes back as a double.
        out = Value(double(lua_tonumber(L, lo)));
        return true;
    // Nil, functions, userdata and threads have no Value form; the containers above leave them
    // out.
    default:
        return false;
    }
}

} // namespace

// Converts into a local first, so *out keeps its old content when the value cannot be converted.
bool luaval_to_ccvalue(lua_State* L, int lo, Value* out, const char*)
{
    if (!L || !out || lua_gettop(L) < absIndex(L, lo))
        return false;
    Value v;
    if (!convertElement(L, lo, v, 0))
        return false;
    *out = std::move(v);
    return true;
}

// Appends to *out without clearing it. The table is read by its length even when element 1 is nil,
// unlike a nested table, which would then become a map.
bool luaval_to_ccvaluevector(lua_State* L, int lo, ValueVector* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    size_t n = lua_objlen(L, lo);
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, lo, int(i));
        Value e;
        // Depth starts at 1 because the table read here is itself level 0.
        if (convertElement(L, -1, e, 1))
            out->push_back(std::move(e));
        lua_pop(L, 1);
    }
    return true;
}

// Merges into *out: entries already there stay unless the table has the same key. A table that
// looks like an array is read as a map too, with the keys "1", "2" and so on.
bool luaval_to_ccvaluemap(lua_State* L, int lo, ValueMap* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    lua_pushnil(L);
    while (lua_next(L, lo)) {
        int kt = lua_type(L, -2);
        if (kt == LUA_TSTRING || kt == LUA_TNUMBER) {
            std::string key = keyText(L);
            Value e;
            if (convertElement(L, -1, e, 1))
                (*out)[key] = std::move(e);
        }
        lua_pop(L, 1);
    }
    return true;
}

// Reads the table with text keys first and turns each key into an int with atoi. Key 7 travels as
// "7" and ends as 7, "1.5" ends as 1 and a text without leading digits as 0, so different keys can
// meet on one entry.
bool luaval_to_ccvaluemapintkey(lua_State* L, int lo, ValueMapIntKey* out, const char*)
{
    ValueMap m;
    if (!out || !luaval_to_ccvaluemap(L, lo, &m))
        return false;
    for (auto& kv : m)
        (*out)[atoi(kv.first.c_str())] = std::move(kv.second);
    return true;
}

// Appends strings, and numbers as their text; other elements are left out, so positions in *out
// can differ from those in the table.
bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    size_t n = lua_objlen(L, lo);
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, lo, int(i));
        if (lua_isstring(L, -1)) {
            size_t size = 0;
            // Converting a number changes only the copy on the stack, not the element in the
            // table.
            const char* text = lua_tolstring(L, -1, &size);
            out->emplace_back(text, size);
        }
        lua_pop(L, 1);
    }
    return true;
}

// Elements that are not numeric are left out and not replaced by 0, so the result can be shorter
// than the table. The float reader below does the same.
bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    size_t n = lua_objlen(L, lo);
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, lo, int(i));
        if (lua_isnumber(L, -1))
            out->push_back(luaNumberToInt32Clamped(lua_tonumber(L, -1)));
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    size_t n = lua_objlen(L, lo);
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, lo, int(i));
        if (lua_isnumber(L, -1))
            out->push_back(toFloatValue(lua_tonumber(L, -1)));
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_blendfunc(lua_State* L, int lo, BlendFunc* out, const char*)
{
    if (!out || !isTable(L, lo))
        return false;
    lo = absIndex(L, lo);
    const struct {
        const char* key;
        uint32_t BlendFunc::*field;
    } fields[] = {{"src", &BlendFunc::src}, {"dst", &BlendFunc::dst}};
    for (const auto& f : fields) {
        lua_pushstring(L, f.key);
        lua_gettable(L, lo);
        // An absent factor becomes 0, and so does a value that is not numeric, since lua_tonumber
        // gives 0 for it.
        out->*f.field = lua_isnil(L, -1) ? 0u : luaNumberToUint32Clamped(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

// Pushes one new table, or nothing when L is null. The record writers below work the same way,
// with the keys their readers look up.
void vec2_to_luaval(lua_State* L, const Vec2& v)
{
    if (!L)
        return;
    lua_createtable(L, 0, 2);
    setField(L, "x", v.x);
    setField(L, "y", v.y);
}

void vec3_to_luaval(lua_State* L, const Vec3& v)
{
    if (!L)
        return;
    lua_createtable(L, 0, 3);
    setField(L, "x", v.x);
    setField(L, "y", v.y);
    setField(L, "z", v.z);
}

void vec4_to_luaval(lua_State* L, const Vec4& v)
{
    if (!L)
        return;
    lua_createtable(L, 0, 4);
    setField(L, "x", v.x);
    setField(L, "y", v.y);
    setField(L, "z", v.z);
    setField(L, "w", v.w);
}

void quaternion_to_luaval(lua_State* L, const Quaternion& v)
{
    if (!L)
        return;
    lua_createtable(L, 0, 4);
    setField(L, "x", v.x);
    setField(L, "y", v.y);
    setField(L, "z", v.z);
    setField(L, "w", v.w);
}

void affinetransform_to_luaval(lua_State* L, const AffineTransform& v)
{
    if (!L)
        return;
    lua_createtable(L, 0, 6);
    setField(L, "a", v.a);
    setField(L, "b", v.b);
    setField(L, "c", v.c);
    setField(L, "d", v.d);
    setField(L, "tx", v.tx);
    setField(L, "ty", v.ty);
}

// Writes a plain sequence of 16 numbers, which gives the table the length luaval_to_mat4 insists
// on.
void mat4_to_luaval(lua_State* L, const Mat4& v)
{
    if (!L)
        return;
    lua_createtable(L, 16, 0);
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, v.m[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

void points_to_luaval(lua_State* L, const Vec2* points, int count)
{
    if (!L)
        return;
    // A negative count must not reach lua_createtable; it ends as an empty table, since the loop
    // does not run either.
    lua_createtable(L, count > 0 ? count : 0, 0);
    for (int i = 0; i < count; ++i) {
        vec2_to_luaval(L, points[i]);
        // vec2_to_luaval has left its table on top, so the outer table is at -2; lua_rawseti pops
        // the inner one.
        lua_rawseti(L, -2, i + 1);
    }
}

void size_to_luaval(lua_State* L, const Size& v)
{
    if (!L)
        return;
    lua_createtable(L, 0, 2);
    setField(L, "width", v.width);
    setField(L, "height", v.height);
}

void rect_to_luaval(lua_State* L, const Rect& v)
{
    if (!L)
        return;
    lua_createtable(L, 0, 4);
    setField(L, "x", v.origin.x);
    setField(L, "y", v.origin.y);
    setField(L, "width", v.size.width);
    setField(L, "height", v.size.height);
}

void color3b_to_luaval(lua_State* L, const Color3B& v)
{
    if (!L)
        return;
    lua_createtable(L, 0, 3);
    setField(L, "r", v.r);
    setField(L, "g", v.g);
    setField(L, "b", v.b);
}

void color4b_to_luaval(lua_State* L, const Color4B& v)
{
    if (!L)
        return;
    lua_createtable(L, 0, 4);
    setField(L, "r", v.r);
    setField(L, "g", v.g);
    setField(L, "b", v.b);
    setField(L, "a", v.a);
}

void color4f_to_luaval(lua_State* L, const Color4F& v)
{
    if (!L)
        return;
    lua_createtable(L, 0, 4);
    setField(L, "r", v.r);
    setField(L, "g", v.g);
    setField(L, "b", v.b);
    setField(L, "a", v.a);
}

namespace {
// Filters container elements for which ccvalue_to_luaval would push nil. Storing nil makes no
// entry in a Lua table, and in a vector it would leave a hole that makes the length unreliable.
bool pushable(const Value& v)
{
    return v.getType() != Value::Type::NONE && v.getType() != Value::Type::BYTE;
}
} // namespace

// Pushes exactly one value for a non-null L, whatever the type. The container writers rely on that
// when they address their table at -3. Containers recurse through the writers below.
void ccvalue_to_luaval(lua_State* L, const Value& v)
{
    if (!L)
        return;
    switch (v.getType()) {
    case Value::Type::INTEGER:
        lua_pushnumber(L, v.asInt());
        break;
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        lua_pushnumber(L, v.asDouble());
        break;
    case Value::Type::BOOLEAN:
        lua_pushboolean(L, v.asBool());
        break;
    case Value::Type::STRING: {
        // Pushed with its size, so a string with zero bytes inside arrives whole.
        const std::string& text = v.asString();
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    case Value::Type::VECTOR:
        ccvaluevector_to_luaval(L, v.asValueVector());
        break;
    case Value::Type::MAP:
        ccvaluemap_to_luaval(L, v.asValueMap());
        break;
    case Value::Type::INT_KEY_MAP:
        ccvaluemapintkey_to_luaval(L, v.asIntKeyMap());
        break;
    default:
        // NONE and BYTE usually push nothing; nil keeps the caller's count of
        // pushed values right (containers skip such elements instead).
        lua_pushnil(L);
        break;
    }
}

// The index advances only for elements that are pushed, so the sequence has no holes: 1, NONE, 3
// becomes {1, 3}, and 3 moves from position 3 to 2.
void ccvaluevector_to_luaval(lua_State* L, const ValueVector& v)
{
    if (!L)
        return;
    lua_newtable(L);
    int index = 1;
    for (const Value& e : v) {
        if (!pushable(e))
            continue;
        lua_pushnumber(L, index++);
        ccvalue_to_luaval(L, e);
        lua_rawset(L, -3);
    }
}

void ccvaluemap_to_luaval(lua_State* L, const ValueMap& v)
{
    if (!L)
        return;
    lua_newtable(L);
    for (const auto& kv : v) {
        if (!pushable(kv.second))
            continue;
        lua_pushstring(L, kv.first.c_str());
        ccvalue_to_luaval(L, kv.second);
        lua_rawset(L, -3);
    }
}

// Keys are written as decimal strings, not numbers: entry 7 is found in Lua under t["7"], while
// t[7] is nil. luaval_to_ccvaluemapintkey turns such keys back into ints.
void ccvaluemapintkey_to_luaval(lua_State* L, const ValueMapIntKey& v)
{
    if (!L)
        return;
    lua_newtable(L);
    for (const auto& kv : v) {
        if (!pushable(kv.second))
            continue;
        lua_pushstring(L, std::to_string(kv.first).c_str());
        ccvalue_to_luaval(L, kv.second);
        lua_rawset(L, -3);
    }
}

void blendfunc_to_luaval(lua_State* L, const BlendFunc& v)
{
    if (!L)
        return;
    lua_createtable(L, 0, 2);
    setField(L, "src", v.src);
    setField(L, "dst", v.dst);
}

void std_vector_string_to_luaval(lua_State* L, const std::vector<std::string>& v)
{
    if (!L)
        return;
    lua_newtable(L);
    int index = 1;
    for (const std::string& s : v) {
        lua_pushnumber(L, index++);
        lua_pushlstring(L, s.data(), s.size());
        lua_rawset(L, -3);
    }
}

} // namespace cc

// ---- records of the label and text bindings ----

#include "2d/text/Label.h"

namespace cc {

namespace {

// Texts that no Lua value keeps alive: numbers read as text, and strings
// an __index function made. Few in practice; kept for the process.
const char* keptText(const char* text, size_t size)
{
    static std::unordered_set<std::string> s_texts;
    // Elements of an unordered_set do not move when the set grows, so pointers handed out earlier
    // stay valid. A text seen before gives the pointer it gave the first time.
    return s_texts.emplace(text, size).first->c_str();
}

// A text field of the table at lo (absolute): a string the table holds is
// used in place, any other string or number as a kept copy of its text;
// null for other values.
const char* ttfHeldTextField(lua_State* L, int lo, const char* key, size_t* size)
{
    // This get may run __index, so its result need not be stored in the table. The raw get below
    // finds out whether it is.
    lua_getfield(L, lo, key);
    const char* text = nullptr;
    *size = 0;
    if (lua_isstring(L, -1)) {
        lua_pushstring(L, key);
        lua_rawget(L, lo);
        // Tested before lua_tolstring, which turns a number in the slot into a string. A field
        // holding the number 12 is therefore not held and gets a kept copy of "12".
        bool held = lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, -2);
        lua_pop(L, 1);
        text = lua_tolstring(L, -1, size);
        if (!held)
            text = keptText(text, *size);
    }
    // From here on a held text is kept alive by the table alone: the pointer is good as long as
    // the table keeps that string.
    lua_pop(L, 1);
    return text;
}

// A field that is nil or not numeric gives `absent`; a string that reads as a number is converted.
int ttfIntField(lua_State* L, int lo, const char* key, int absent)
{
    lua_getfield(L, lo, key);
    int value = lua_isnumber(L, -1) ? luaNumberToInt32(lua_tonumber(L, -1)) : absent;
    lua_pop(L, 1);
    return value;
}

} // namespace

// Fills *out with pointers to text instead of copies, so the table must stay alive and unchanged
// while the fields are in use. Absent texts become empty strings and are not null.
bool luaval_to_ttfconfig_fields(lua_State* L, int lo, TTFConfigFields* out)
{
    if (!L || !out || !lua_istable(L, lo) || !lua_checkstack(L, 3))
        return false;
    lo = absIndex(L, lo);
    const char* path = ttfHeldTextField(L, lo, "fontFilePath", &out->fontFilePathSize);
    out->fontFilePath = path ? path : "";
    out->fontSize = ttfIntField(L, lo, "fontSize", 0);
    int glyphs = ttfIntField(L, lo, "glyphs", 1);
    // Numbers that name no collection read as the absent value.
    out->glyphs = glyphs >= 0 && glyphs <= int(GlyphCollection::CUSTOM) ? glyphs : 1;
    size_t size = 0;
    const char* custom = ttfHeldTextField(L, lo, "customGlyphs", &size);
    out->customGlyphs = custom ? custom : "";
    lua_getfield(L, lo, "distanceFieldEnabled");
    // Only the boolean true switches this on; a number such as 1 counts as true in Lua but reads
    // as false here.
    out->distanceFieldEnabled = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);
    out->outlineSize = ttfIntField(L, lo, "outlineSize", 0);
    return true;
}

// Makes no Lua calls, so no Lua error can interrupt the string assignment. The fields must come
// from luaval_to_ttfconfig_fields, which has limited glyphs to values the cast to GlyphCollection
// can take.
void ttfconfig_from_fields(const TTFConfigFields& fields, TTFConfig* out)
{
    out->fontFilePath.assign(fields.fontFilePath, fields.fontFilePathSize);
    out->fontSize = fields.fontSize;
    out->glyphs = GlyphCollection(fields.glyphs);
    // Unlike the path, this is a pointer that is handed on without copying the text, so the text
    // has to outlive the config. It is either a string held by the Lua table or one from keptText.
    out->customGlyphs = fields.customGlyphs;
    out->distanceFieldEnabled = fields.distanceFieldEnabled;
    out->outlineSize = fields.outlineSize;
}

// Works in two steps: the Lua reads, which can raise through __index, fill plain fields first, and
// the path is copied into *out only after the last of them.
bool luaval_to_ttfconfig(lua_State* L, int lo, TTFConfig* out, const char*)
{
    TTFConfigFields fields;
    if (!out || !luaval_to_ttfconfig_fields(L, lo, &fields))
        return false;
    ttfconfig_from_fields(fields, out);
    return true;
}

void ttfconfig_to_luaval(lua_State* L, const TTFConfig& v)
{
    if (!L || !lua_checkstack(L, 3))
        return;
    lua_createtable(L, 0, 6);
    lua_pushstring(L, "fontFilePath");
    lua_pushlstring(L, v.fontFilePath.data(), v.fontFilePath.size());
    lua_rawset(L, -3);
    setField(L, "fontSize", v.fontSize);
    setField(L, "glyphs", int(v.glyphs));
    lua_pushstring(L, "customGlyphs");
    // A null pointer is written as an empty string, because lua_pushstring would push nil for it
    // and the key would be missing from the table.
    lua_pushstring(L, v.customGlyphs ? v.customGlyphs : "");
    lua_rawset(L, -3);
    lua_pushstring(L, "distanceFieldEnabled");
    lua_pushboolean(L, v.distanceFieldEnabled);
    lua_rawset(L, -3);
    setField(L, "outlineSize", v.outlineSize);
}

namespace {

// A number field of the table at lo (absolute) read only when present (a
// non-numeric value reads as 0).
void fontNumberField(lua_State* L, int lo, const char* key, float* out)
{
    // Tests for presence first, so that an absent field leaves the preset in *out alone, where
    // fieldNumber would write 0. A present field is fetched a second time by fieldNumber.
    lua_getfield(L, lo, key);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (present)
        *out = fieldNumber(L, lo, key);
}

// Applies one of the readers above to a nested record, if there is one. The reader's result is
// ignored: when the field is not a table, the reader returns false without writing and *out keeps
// its preset.
template <class Record, class Reader>
void fontRecordField(lua_State* L, int lo, const char* key, Record* out, Reader read)
{
    lua_getfield(L, lo, key);
    if (!lua_isnil(L, -1))
        read(L, lua_gettop(L), out, "");
    lua_pop(L, 1);
}

// A boolean flag: null when absent.
const bool* fontFlagField(lua_State* L, int lo, const char* key, bool* storage)
{
    // Separates three cases: null for an absent flag, and otherwise a pointer to true or false. A
    // value that is present but not boolean counts as false. The pointer refers to the caller's
    // storage, which is rewritten when the same variable is passed again.
    lua_getfield(L, lo, key);
    const bool present = !lua_isnil(L, -1);
    if (present && !luaval_to_boolean(L, lua_gettop(L), storage, ""))
        *storage = false;
    lua_pop(L, 1);
    return present ? storage : nullptr;
}

} // namespace

// Reads a font table with defaults for what it leaves out: size 32, white fill, both alignments 0,
// no shadow, no stroke. Dimensions have no default here, so an absent "fontDimensions" leaves the
// value *out came with.
bool luaval_to_fontdefinition(lua_State* L, int lo, FontDefinition* out, const char*)
{
    if (!L || !out || !lua_istable(L, lo) || !lua_checkstack(L, 4))
        return false;
    lo = absIndex(L, lo);
    const int top = lua_gettop(L);
    // Every get below may run a metamethod that raises, so the name (the
    // one field that allocates) is assigned only after the last of them;
    // its text stays on the Lua stack until then.
    lua_getfield(L, lo, "fontName");
    size_t nameSize = 0;
    const char* name = lua_isstring(L, -1) ? lua_tolstring(L, -1, &nameSize) : nullptr;
    out->_shadow._shadowEnabled = false;
    out->_stroke._strokeEnabled = false;
    out->_fontFillColor = Color3B(255, 255, 255);
    out->_fontSize = ttfIntField(L, lo, "fontSize", 32);
    out->_alignment = TextHAlignment(ttfIntField(L, lo, "fontAlignmentH", 0));
    out->_vertAlignment = TextVAlignment(ttfIntField(L, lo, "fontAlignmentV", 0));
    fontRecordField(L, lo, "fontFillColor", &out->_fontFillColor, luaval_to_color3b);
    fontRecordField(L, lo, "fontDimensions", &out->_dimensions, luaval_to_size);

    bool flag = false;
    // Entered for an explicit false as well. The presets are set only for true, but offset, blur
    // and opacity are read in both cases. {shadowEnabled = true, shadowBlur = 3} gives offset 5 by
    // 5, blur 3 and opacity 1.
    if (fontFlagField(L, lo, "shadowEnabled", &flag)) {
        out->_shadow._shadowEnabled = flag;
        if (flag) {
            out->_shadow._shadowOffset = Size(5, 5);
            out->_shadow._shadowBlur = 1;
            out->_shadow._shadowOpacity = 1;
        }
        fontRecordField(L, lo, "shadowOffset", &out->_shadow._shadowOffset, luaval_to_size);
        fontNumberField(L, lo, "shadowBlur", &out->_shadow._shadowBlur);
        fontNumberField(L, lo, "shadowOpacity", &out->_shadow._shadowOpacity);
    }
    // Unlike the shadow, a stroke that is off has neither size nor colour read, and both keep what
    // *out held. When it is on, the presets are size 1 and blue.
    if (fontFlagField(L, lo, "strokeEnabled", &flag) && flag) {
        out->_stroke._strokeEnabled = true;
        out->_stroke._strokeSize = 1;
        out->_stroke._strokeColor = Color3B(0, 0, 255);
        fontRecordField(L, lo, "strokeColor", &out->_stroke._strokeColor, luaval_to_color3b);
        fontNumberField(L, lo, "strokeSize", &out->_stroke._strokeSize);
    }
    // An empty name is still a string and is kept; the default applies when the field is absent or
    // neither string nor number.
    if (name)
        out->_fontName.assign(name, nameSize);
    else
        out->_fontName = "Arial";
    // Drops the name that was left on the stack to keep its text alive, which is why it has to
    // follow the assignment.
    lua_settop(L, top);
    return true;
}

// Writes the shadow and stroke details even when they are switched off, under the keys
// luaval_to_fontdefinition reads.
void fontdefinition_to_luaval(lua_State* L, const FontDefinition& v)
{
    if (!L || !lua_checkstack(L, 4))
        return;
    lua_newtable(L);
    auto setText = [L](const char* key, const std::string& text) {
        lua_pushstring(L, key);
        lua_pushlstring(L, text.data(), text.size());
        lua_rawset(L, -3);
    };
    auto setBool = [L](const char* key, bool b) {
        lua_pushstring(L, key);
        lua_pushboolean(L, b);
        lua_rawset(L, -3);
    };
    setText("fontName", v._fontName);
    setField(L, "fontSize", v._fontSize);
    setField(L, "fontAlignmentH", int(v._alignment));
    setField(L, "fontAlignmentV", int(v._vertAlignment));
    lua_pushstring(L, "fontFillColor");
    // Leaves one table above the key, which puts the outer table at -3 for lua_rawset; the nested
    // size and colour tables below rely on the same layout.
    color3b_to_luaval(L, v._fontFillColor);
    lua_rawset(L, -3);
    lua_pushstring(L, "fontDimensions");
    size_to_luaval(L, v._dimensions);
    lua_rawset(L, -3);
    setBool("shadowEnabled", v._shadow._shadowEnabled);
    lua_pushstring(L, "shadowOffset");
    size_to_luaval(L, v._shadow._shadowOffset);
    lua_rawset(L, -3);
    setField(L, "shadowBlur", v._shadow._shadowBlur);
    setField(L, "shadowOpacity", v._shadow._shadowOpacity);
    setBool("strokeEnabled", v._stroke._strokeEnabled);
    lua_pushstring(L, "strokeColor");
    color3b_to_luaval(L, v._stroke._strokeColor);
    lua_rawset(L, -3);
    setField(L, "strokeSize", v._stroke._strokeSize);
}

} // namespace cc
