// The module `ccs`: UI action lists: frames, action objects and their manager.

#include "lua/bindings/studio/LuaStudioTypes.h"

namespace cc {
namespace studio_lua {

using namespace lua;

std::vector<ClassDecl> actionListClasses()
{
    return {
        declareClass<ccs::ActionFrame>("cc.Ref"),
        declareClass<ccs::ActionRotationFrame>("ccs.ActionFrame"),
        declareClass<ccs::ActionFadeFrame>("ccs.ActionFrame"),
        declareClass<ccs::ActionTintFrame>("ccs.ActionFrame"),
        declareClass<ccs::ActionMoveFrame>("ccs.ActionFrame"),
        declareClass<ccs::ActionScaleFrame>("ccs.ActionFrame"),
        declareClass<ccs::ActionObject>("cc.Ref"),
        declareClass<ccs::ActionManagerEx>("cc.Ref"),
    };
}

} // namespace studio_lua
} // namespace cc
