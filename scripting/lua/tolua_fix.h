#pragma once
// Identity of reference-counted engine objects in Lua, and Lua functions
// kept under numeric handler ids.

#include "lua/tolua.h"

#include <cstdint>

#define TOLUA_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"
#define TOLUA_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"

void toluafix_open_tables(lua_State* L);
// Pushes the object as its most-derived registered type (the given type as
// fallback), anchored while the object lives; nil and -1 without object.
// The object's Lua id is its object id while that fits a positive int and
// is free, otherwise the next free one.
int toluafix_push_object(lua_State* L, uint64_t objectId, int* luaId, void* ptr, const char* type);
int toluafix_remove_object(lua_State* L, int luaId);
int toluafix_register_function(lua_State* L, int lo, int def);
void toluafix_push_function(lua_State* L, int refid);
void toluafix_remove_function(lua_State* L, int refid);
int toluafix_is_function(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
int toluafix_to_table(lua_State* L, int lo, int def);
