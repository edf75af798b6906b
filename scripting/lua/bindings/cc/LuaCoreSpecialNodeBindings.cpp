// The special nodes of the core module: clipping nodes, the motion streak,
// the progress timer, images, render textures and the grid node.

#include "lua/bindings/cc/LuaCoreClassRows.h"

namespace cc {
namespace lua {

void declareSpecialNodeClasses(std::vector<ClassDecl>& /*out*/)
{
}

} // namespace lua
} // namespace cc
