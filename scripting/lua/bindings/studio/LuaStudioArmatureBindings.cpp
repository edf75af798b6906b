// The module `ccs`: armatures and skins.

#include "lua/bindings/studio/LuaStudioTypes.h"

namespace cc {
namespace studio_lua {

using namespace lua;

std::vector<ClassDecl> armatureClasses()
{
    return {
        declareClass<ccs::Skin>("cc.Sprite"),
        declareClass<ccs::Armature>("cc.Node"),
    };
}

} // namespace studio_lua
} // namespace cc
