// The module `ccs`: timelines, the action timeline and its data.

#include "lua/bindings/studio/LuaStudioTypes.h"

namespace cc {
namespace studio_lua {

using namespace lua;

std::vector<ClassDecl> timelineClasses()
{
    return {
        declareClass<ccs::timeline::ActionTimeline>("cc.Action"),
        declareClass<ccs::timeline::ActionTimelineData>("cc.Ref"),
        declareClass<ccs::timeline::Timeline>("cc.Ref"),
    };
}

} // namespace studio_lua
} // namespace cc
