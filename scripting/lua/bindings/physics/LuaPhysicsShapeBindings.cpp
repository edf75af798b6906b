#include "lua/bindings/physics/LuaPhysicsTypes.h"

namespace cc {

std::vector<lua::ClassDecl> physicsShapeClasses()
{
    return {};
}

} // namespace cc
