#pragma once
// The faster tile maps in `ccexp` (ccexp.TMXTiledMap, ccexp.TMXLayer),
// registered by the Lua stack's start-up in the experimental slots.

namespace cc {

// Adds the module and its hand-written addition to the Lua stack's modules.
void addLuaExperimentalTileMapModule();

} // namespace cc
