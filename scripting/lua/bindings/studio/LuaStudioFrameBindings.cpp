// The module `ccs`: timeline frames.

#include "lua/bindings/studio/LuaStudioTypes.h"

namespace cc {
namespace studio_lua {

using namespace lua;

std::vector<ClassDecl> frameClasses()
{
    return {
        declareClass<ccs::timeline::Frame>("cc.Ref"),
        declareClass<ccs::timeline::ScaleFrame>("ccs.Frame"),
        declareClass<ccs::timeline::InnerActionFrame>("ccs.Frame"),
        declareClass<ccs::timeline::ColorFrame>("ccs.Frame"),
        declareClass<ccs::timeline::SkewFrame>("ccs.Frame"),
        declareClass<ccs::timeline::RotationSkewFrame>("ccs.SkewFrame"),
        declareClass<ccs::timeline::VisibleFrame>("ccs.Frame"),
        declareClass<ccs::timeline::PositionFrame>("ccs.Frame"),
        declareClass<ccs::timeline::RotationFrame>("ccs.Frame"),
        declareClass<ccs::timeline::EventFrame>("ccs.Frame"),
        declareClass<ccs::timeline::ZOrderFrame>("ccs.Frame"),
        declareClass<ccs::timeline::AnchorPointFrame>("ccs.Frame"),
        declareClass<ccs::timeline::TextureFrame>("ccs.Frame"),
    };
}

} // namespace studio_lua
} // namespace cc
