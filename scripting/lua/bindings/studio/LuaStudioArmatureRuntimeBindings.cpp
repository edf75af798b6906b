// The module `ccs`: the armature runtime: tween, data manager, batch node, display manager, animation and bone.

#include "lua/bindings/studio/LuaStudioTypes.h"

namespace cc {
namespace studio_lua {

using namespace lua;

std::vector<ClassDecl> armatureRuntimeClasses()
{
    return {
        declareClass<ccs::Tween>("ccs.ProcessBase").withUndeclaredBase(),
        declareClass<ccs::ArmatureDataManager>("cc.Ref"),
        declareClass<ccs::BatchNode>("cc.Node"),
        declareClass<ccs::DisplayManager>("cc.Ref"),
        declareClass<ccs::ArmatureAnimation>("ccs.ProcessBase").withUndeclaredBase(),
        declareClass<ccs::Bone>("cc.Node"),
    };
}

} // namespace studio_lua
} // namespace cc
