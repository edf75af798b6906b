// The menu and menu-item classes of the core module.

#include "lua/bindings/cc/LuaCoreClassRows.h"

namespace cc {
namespace lua {

void declareMenuClasses(std::vector<ClassDecl>& /*out*/)
{
}

} // namespace lua
} // namespace cc
