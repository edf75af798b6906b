// The module `ccs`: scene components.

#include "lua/bindings/studio/LuaStudioTypes.h"

namespace cc {
namespace studio_lua {

using namespace lua;

std::vector<ClassDecl> componentClasses()
{
    return {
        declareClass<ccs::ComAudio>("cc.Component"),
        declareClass<ccs::ComController>("cc.Component"),
        declareClass<ccs::ComRender>("cc.Component"),
        declareClass<ccs::ComAttribute>("cc.Component"),
    };
}

} // namespace studio_lua
} // namespace cc
