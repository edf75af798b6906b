#pragma once
// The Lua 5.1 C API, with C linkage: the interpreter is the C build, whose
// errors unwind with longjmp.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
