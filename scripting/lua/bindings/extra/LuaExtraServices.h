#pragma once
// Gives the script services (engine/extra) their way into Lua: calling a
// handler with a table, releasing a handler id, and marking a native
// object the scripts may hold as destroyed. Idempotent.

namespace cc {
namespace lua {

void installServiceScriptCalls();

} // namespace lua
} // namespace cc
