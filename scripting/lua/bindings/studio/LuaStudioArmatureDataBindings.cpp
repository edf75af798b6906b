// The module `ccs`: armature data records (transform and colour bases,
// displays, bones, armatures, keyframes, movements, sub-textures and their
// contours).
//
// The adders take live records only: nil or a destroyed record is refused
// with the row's argument text, so no list or map of a record ever holds a
// null entry for a later walk to trip on. The copies accept nil (they copy
// nothing). Index getters give nil outside their lists.

#include "lua/bindings/studio/LuaStudioTypes.h"

namespace cc {
namespace studio_lua {

using namespace lua;
using namespace ccs;

namespace {

// ---- ccs.ContourData ----

const MethodRow kContourDataRows[] = {
    row<SINGLE, 0>("new", New<ContourData>{}),
    row<SINGLE>("init", M<&ContourData::init>{}),
    row<SINGLE>("addVertex", M<&ContourData::addVertex>{}),
    row<SINGLE>("create", S<&ContourData::create>{}),
};

// ---- ccs.DisplayData and its kinds ----

void displayCopy(DisplayData* self, Opt<DisplayData*> other) { self->copy(other); }
// The source is typed as the base `DisplayData`, so other kinds of display record pass the
// argument check too. The call goes through `SpriteDisplayData`, and so uses that class's `copy`.
void spriteDisplayCopy(SpriteDisplayData* self, Opt<DisplayData*> other) { self->copy(other); }

// `copy` goes through a wrapper with an `Opt` parameter so that nil is accepted; a directly bound
// member pointer refuses nil, which is what the adders rely on. `changeDisplayToTexture` is static
// and is called without a record.
const MethodRow kDisplayDataRows[] = {
    row<SINGLE, 0>("new", New<DisplayData>{}),
    row<SINGLE>("copy", F<displayCopy>{}),
    row<SINGLE>("changeDisplayToTexture", S<&DisplayData::changeDisplayToTexture>{}),
    row<SINGLE>("create", S<&DisplayData::create>{}),
};

// No `copy` row of its own: the one on `ccs.DisplayData`, the declared base, serves armature
// displays. The particle table below relies on the same inheritance.
const MethodRow kArmatureDisplayDataRows[] = {
    row<SINGLE, 0>("new", New<ArmatureDisplayData>{}),
    row<SINGLE>("create", S<&ArmatureDisplayData::create>{}),
};

const MethodRow kParticleDisplayDataRows[] = {
    row<SINGLE, 0>("new", New<ParticleDisplayData>{}),
    row<SINGLE>("create", S<&ParticleDisplayData::create>{}),
};

// Unlike the armature and particle kinds, this one lists its own `copy`, bound to the sprite
// wrapper.
const MethodRow kSpriteDisplayDataRows[] = {
    row<SINGLE, 0>("new", New<SpriteDisplayData>{}),
    row<SINGLE>("copy", F<spriteDisplayCopy>{}),
    row<SINGLE>("create", S<&SpriteDisplayData::create>{}),
};

// ---- ccs.MovementData ----

const MethodRow kMovementDataRows[] = {
    row<SINGLE, 0>("new", New<MovementData>{}),
    row<SINGLE>("getMovementBoneData", M<&MovementData::getMovementBoneData>{}),
    row<SINGLE>("addMovementBoneData", M<&MovementData::addMovementBoneData>{}),
    row<SINGLE>("create", S<&MovementData::create>{}),
};

// ---- ccs.BaseData, ccs.FrameData, ccs.BoneData ----

const MethodRow kBaseDataRows[] = {
    row<SINGLE, 0>("new", New<BaseData>{}),
    row<SINGLE>("getColor", M<&BaseData::getColor>{}),
    row<SINGLE>("setColor", M<&BaseData::setColor>{}),
    row<SINGLE>("create", S<&BaseData::create>{}),
};

// Any `BaseData` record is accepted as the source, so a `ccs.BoneData` passes the check as well as
// another frame. Nil arrives as null.
void frameCopy(FrameData* self, Opt<BaseData*> other) { self->copy(other); }

// The colour accessors are inherited from `ccs.BaseData`, but `copy` is not among the base's rows,
// so it has to be listed here.
const MethodRow kFrameDataRows[] = {
    row<SINGLE, 0>("new", New<FrameData>{}),
    row<SINGLE>("copy", F<frameCopy>{}),
    row<SINGLE>("create", S<&FrameData::create>{}),
};

// `addDisplayData` is bound directly, without `Opt`, and so keeps null out of the display list.
// Neither this table nor that of `ccs.BaseData` has a `copy` row, so bone records offer none to
// scripts.
const MethodRow kBoneDataRows[] = {
    row<SINGLE, 0>("new", New<BoneData>{}),        row<SINGLE>("getDisplayData", M<&BoneData::getDisplayData>{}),
    row<SINGLE>("init", M<&BoneData::init>{}),     row<SINGLE>("addDisplayData", M<&BoneData::addDisplayData>{}),
    row<SINGLE>("create", S<&BoneData::create>{}),
};

// ---- ccs.ArmatureData, ccs.MovementBoneData, ccs.AnimationData ----

const MethodRow kArmatureDataRows[] = {
    row<SINGLE, 0>("new", New<ArmatureData>{}),        row<SINGLE>("addBoneData", M<&ArmatureData::addBoneData>{}),
    row<SINGLE>("init", M<&ArmatureData::init>{}),     row<SINGLE>("getBoneData", M<&ArmatureData::getBoneData>{}),
    row<SINGLE>("create", S<&ArmatureData::create>{}),
};

// The middle level of the animation records: a script adds frames here with `addFrameData`, gives
// the result to a movement with `addMovementBoneData`, and gives that movement to the animation
// with `addMovement`.
const MethodRow kMovementBoneDataRows[] = {
    row<SINGLE, 0>("new", New<MovementBoneData>{}),
    row<SINGLE>("init", M<&MovementBoneData::init>{}),
    row<SINGLE>("getFrameData", M<&MovementBoneData::getFrameData>{}),
    row<SINGLE>("addFrameData", M<&MovementBoneData::addFrameData>{}),
    row<SINGLE>("create", S<&MovementBoneData::create>{}),
};

// The top of that chain. `addMovement` is bound directly, so nil is refused here as in the other
// adders; wrapping its parameter in `Opt` would let a null movement in.
const MethodRow kAnimationDataRows[] = {
    row<SINGLE, 0>("new", New<AnimationData>{}),
    row<SINGLE>("getMovement", M<&AnimationData::getMovement>{}),
    row<SINGLE>("getMovementCount", M<&AnimationData::getMovementCount>{}),
    row<SINGLE>("addMovement", M<&AnimationData::addMovement>{}),
    row<SINGLE>("create", S<&AnimationData::create>{}),
};

// ---- ccs.TextureData ----

const MethodRow kTextureDataRows[] = {
    row<SINGLE, 0>("new", New<TextureData>{}),        row<SINGLE>("getContourData", M<&TextureData::getContourData>{}),
    row<SINGLE>("init", M<&TextureData::init>{}),     row<SINGLE>("addContourData", M<&TextureData::addContourData>{}),
    row<SINGLE>("create", S<&TextureData::create>{}),
};

} // namespace

// The order matters to a reader adding a class: `ccs.DisplayData` and `ccs.BaseData` stand before
// the classes that name them as base. The row tables are arrays at namespace scope, so they are
// still there after this function returns.
std::vector<ClassDecl> armatureDataClasses()
{
    // A record with rows but no entry here would not be declared to Lua. Frame and bone records
    // take `ccs.BaseData` as base, and the armature, particle and sprite displays take
    // `ccs.DisplayData`, which is where their unlisted methods come from.
    return {
        declareClass<ContourData>("cc.Ref", kContourDataRows),
        declareClass<DisplayData>("cc.Ref", kDisplayDataRows),
        declareClass<ArmatureDisplayData>("ccs.DisplayData", kArmatureDisplayDataRows),
        declareClass<MovementData>("cc.Ref", kMovementDataRows),
        declareClass<BaseData>("cc.Ref", kBaseDataRows),
        declareClass<FrameData>("ccs.BaseData", kFrameDataRows),
        declareClass<BoneData>("ccs.BaseData", kBoneDataRows),
        declareClass<ParticleDisplayData>("ccs.DisplayData", kParticleDisplayDataRows),
        declareClass<ArmatureData>("cc.Ref", kArmatureDataRows),
        declareClass<MovementBoneData>("cc.Ref", kMovementBoneDataRows),
        declareClass<SpriteDisplayData>("ccs.DisplayData", kSpriteDisplayDataRows),
        declareClass<TextureData>("cc.Ref", kTextureDataRows),
        declareClass<AnimationData>("cc.Ref", kAnimationDataRows),
    };
}

} // namespace studio_lua
} // namespace cc
