// The module `ccs`: armature data records.

#include "lua/bindings/studio/LuaStudioTypes.h"

namespace cc {
namespace studio_lua {

using namespace lua;

std::vector<ClassDecl> armatureDataClasses()
{
    return {
        declareClass<ccs::ContourData>("cc.Ref"),
        declareClass<ccs::DisplayData>("cc.Ref"),
        declareClass<ccs::ArmatureDisplayData>("ccs.DisplayData"),
        declareClass<ccs::MovementData>("cc.Ref"),
        declareClass<ccs::BaseData>("cc.Ref"),
        declareClass<ccs::FrameData>("ccs.BaseData"),
        declareClass<ccs::BoneData>("ccs.BaseData"),
        declareClass<ccs::ParticleDisplayData>("ccs.DisplayData"),
        declareClass<ccs::ArmatureData>("cc.Ref"),
        declareClass<ccs::MovementBoneData>("cc.Ref"),
        declareClass<ccs::SpriteDisplayData>("ccs.DisplayData"),
        declareClass<ccs::TextureData>("cc.Ref"),
        declareClass<ccs::AnimationData>("cc.Ref"),
    };
}

} // namespace studio_lua
} // namespace cc
