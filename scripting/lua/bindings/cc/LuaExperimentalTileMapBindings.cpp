#include "lua/bindings/cc/LuaExperimentalTileMap.h"

namespace cc {

void addLuaExperimentalTileMapModule()
{
}

} // namespace cc
