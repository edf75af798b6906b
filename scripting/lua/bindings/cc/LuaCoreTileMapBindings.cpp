// Lua classes of the parallax node, the tile maps and components.

#include "lua/bindings/cc/LuaCoreClassRows.h"

namespace cc {
namespace lua {

void declareTileMapClasses(std::vector<ClassDecl>& out)
{
    (void)out;
}

} // namespace lua
} // namespace cc
