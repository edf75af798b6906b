// The module `ccs`: the editor readers and the timeline cache.

#include "lua/bindings/studio/LuaStudioTypes.h"

namespace cc {
namespace studio_lua {

using namespace lua;

std::vector<ClassDecl> readerClasses()
{
    return {
        declareClass<ccs::GUIReader>("cc.Ref"),
        declareClass<ccs::SceneReader>(""),
        declareClass<ccs::timeline::ActionTimelineCache>(""),
    };
}

} // namespace studio_lua
} // namespace cc
