#pragma once
// The binding runtime: type metatables (each with a "const " twin), module
// and class tables, argument checks with the "#f" error scheme, pointer →
// userdata identity, peers, Lua-owned objects and the `tolua` table.

#include "lua/LuaHeaders.h"

struct tolua_Error {
    int index;
    int array;
    const char* type;
};

typedef int lua_Object;

// Preparation and declaration.
void tolua_open(lua_State* L); // same as tolua_prepare_state
void tolua_prepare_state(lua_State* L);
bool tolua_new_metatable(lua_State* L, const char* name);
void tolua_declare_type(lua_State* L, const char* name);
void tolua_map_super(lua_State* L, const char* name, const char* base);
void tolua_set_ubox(lua_State* L, const char* name, const char* base);
void tolua_declare_class(lua_State* L, const char* lname, const char* name, const char* base, lua_CFunction col);
void tolua_set_collector(lua_State* L, const char* type, lua_CFunction col);
void tolua_declare_module(lua_State* L, const char* name, int hasvar);
void tolua_begin_module(lua_State* L, const char* name);
void tolua_end_module(lua_State* L);
void tolua_add_function(lua_State* L, const char* name, lua_CFunction func);
void tolua_add_constant(lua_State* L, const char* name, lua_Number value);
void tolua_add_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set);

// Argument checks: true or false, filling the error record on false.
int tolua_is_no_object(lua_State* L, int lo, tolua_Error* err);
int tolua_is_boolean(lua_State* L, int lo, int def, tolua_Error* err);
int tolua_is_number(lua_State* L, int lo, int def, tolua_Error* err);
int tolua_is_string(lua_State* L, int lo, int def, tolua_Error* err);
int tolua_is_table(lua_State* L, int lo, int def, tolua_Error* err);
int tolua_is_class_table(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
int tolua_is_object(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
int tolua_is_value_nil(lua_State* L, int lo, tolua_Error* err);
int tolua_is_derived_type(lua_State* L, int lo, const char* type);
int tolua_is_derived_fast(lua_State* L, int mtIndex, int typeIndex, int superIndex);
int tolua_push_table_instance(lua_State* L, int lo);
// The type name of the value at lo, also left pushed.
const char* tolua_type_name(lua_State* L, int lo);
// Raises the argument error a binding asks for (see the .cpp); returns only
// for a "#" message of another kind.
void tolua_raise_error(lua_State* L, const char* msg, tolua_Error* err);

// Pushing.
void tolua_push_boolean(lua_State* L, int value);
void tolua_push_number(lua_State* L, lua_Number value);
void tolua_push_string(lua_State* L, const char* value);
void tolua_push_object(lua_State* L, void* value, const char* type);
void tolua_push_object_rooted(lua_State* L, void* value, const char* type);
void tolua_add_to_root(lua_State* L, void* ptr);
void tolua_remove_from_root(lua_State* L, void* ptr);

// Reading (the default when lo lies beyond the stack top).
lua_Number tolua_get_number(lua_State* L, int lo, lua_Number def);
int tolua_get_boolean(lua_State* L, int lo, int def);
const char* tolua_get_string(lua_State* L, int lo, const char* def);
void* tolua_get_object(lua_State* L, int lo, void* def);
void* tolua_get_userdata(lua_State* L, int lo, void* def);
lua_Number tolua_get_field_number(lua_State* L, int lo, int index, lua_Number def);

// Ownership by Lua.
int tolua_register_owned(lua_State* L, int lo);
int tolua_free_collector(lua_State* L);

// Metamethods (installed by tolua_new_metatable and tolua_declare_module).
void tolua_class_events(lua_State* L);
void tolua_module_events(lua_State* L);
int tolua_is_module_metatable(lua_State* L);
