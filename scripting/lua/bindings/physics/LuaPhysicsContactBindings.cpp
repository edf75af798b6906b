#include "lua/bindings/physics/LuaPhysicsTypes.h"

namespace cc {

std::vector<lua::ClassDecl> physicsContactClasses()
{
    return {};
}

} // namespace cc
