#pragma once
// How the script services reach the Lua functions the scripts gave them.
// The services keep Lua handler ids; the Lua bindings install the two calls
// below when they register, so this library needs no Lua of its own.
// Without them (programs with no Lua) calls do nothing.

#include "base/Value.h"

namespace cc {
namespace extra {

struct ScriptCalls {
    // Calls the handler with one table argument.
    void (*callWithTable)(int handler, const ValueMap& table) = nullptr;
    // Releases the handler id.
    void (*release)(int handler) = nullptr;
    // An object the scripts may hold (not reference-counted) is going away.
    void (*objectDestroyed)(void* object) = nullptr;
};

void setScriptCalls(const ScriptCalls& calls);
// Nothing for handler 0.
void callScriptHandler(int handler, const ValueMap& table);
void releaseScriptHandler(int handler);
void scriptObjectDestroyed(void* object);

} // namespace extra
} // namespace cc
