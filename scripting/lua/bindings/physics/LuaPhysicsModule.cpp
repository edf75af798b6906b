#include "lua/bindings/physics/LuaPhysicsModule.h"

namespace cc {

void addLuaPhysicsModule()
{
}

} // namespace cc
