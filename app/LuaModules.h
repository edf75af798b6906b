#pragma once
// The Lua binding modules the application links: added to the Lua stack's
// lists before the Lua engine creates its state (the core module `cc` and
// the bridge's own tables at start-up, the optional modules at launch).

namespace cc {

// Once per process; later calls add nothing.
void addLuaBindingModules();

} // namespace cc
