#include "lua/bindings/3d/Lua3DModule.h"

namespace cc {

void addLua3DModule()
{
}

} // namespace cc
