// The action classes of the core module: one row per Lua method.

#include "lua/bindings/cc/LuaCoreClassRows.h"

namespace cc {
namespace lua {

void declareActionClasses(std::vector<ClassDecl>& out)
{
    (void)out;
}

} // namespace lua
} // namespace cc
