#include "lua/bindings/physics/LuaPhysicsTypes.h"

namespace cc {

std::vector<lua::ClassDecl> physicsJointClasses()
{
    return {};
}

} // namespace cc
