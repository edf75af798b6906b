// Lua classes of the grids, the camera and the lights.

#include "lua/bindings/cc/LuaCoreClassRows.h"

namespace cc {
namespace lua {

void declareGridCameraClasses(std::vector<ClassDecl>& out)
{
    (void)out;
}

} // namespace lua
} // namespace cc
