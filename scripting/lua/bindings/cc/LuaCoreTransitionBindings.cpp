// The scene-transition classes of the core module.

#include "lua/bindings/cc/LuaCoreClassRows.h"

namespace cc {
namespace lua {

void declareTransitionClasses(std::vector<ClassDecl>& /*out*/)
{
}

} // namespace lua
} // namespace cc
