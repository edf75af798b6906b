// Lua classes of the particle systems, their examples and the particle batch.

#include "lua/bindings/cc/LuaCoreClassRows.h"

namespace cc {
namespace lua {

void declareParticleClasses(std::vector<ClassDecl>& out)
{
    (void)out;
}

} // namespace lua
} // namespace cc
