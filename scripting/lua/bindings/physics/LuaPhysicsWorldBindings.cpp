#include "lua/bindings/physics/LuaPhysicsTypes.h"

namespace cc {

std::vector<lua::ClassDecl> physicsWorldClasses()
{
    return {};
}

} // namespace cc
