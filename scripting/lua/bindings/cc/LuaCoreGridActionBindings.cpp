// The grid actions of the core module, and the progress, tween and spline
// actions.

#include "lua/bindings/cc/LuaCoreClassRows.h"

namespace cc {
namespace lua {

void declareGridActionClasses(std::vector<ClassDecl>& /*out*/)
{
}

} // namespace lua
} // namespace cc
