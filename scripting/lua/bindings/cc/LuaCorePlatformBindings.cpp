// Lua classes of the device, the application, the desktop view and the frame caches.

#include "lua/bindings/cc/LuaCoreClassRows.h"

namespace cc {
namespace lua {

void declarePlatformClasses(std::vector<ClassDecl>& out)
{
    (void)out;
}

} // namespace lua
} // namespace cc
