#include "lua/bindings/physics/LuaPhysicsTypes.h"

namespace cc {

std::vector<lua::ClassDecl> physicsBodyClasses()
{
    return {};
}

} // namespace cc
