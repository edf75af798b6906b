// The module `ccs`: armatures and skins.

#include "lua/bindings/studio/LuaStudioTypes.h"

#include "lua/LuaConversions.h"

#include <string>

namespace cc {
namespace studio_lua {
namespace armature_rows {

// An armature's bone dictionary as a Lua table from bone name to bone.
struct BoneTable {
    const Map<std::string, ccs::Bone*>* bones;
};

} // namespace armature_rows
} // namespace studio_lua

namespace lua {

// Only bones whose class has a Lua type are stored, each as that type.
template <>
struct Push<studio_lua::armature_rows::BoneTable> {
    static void push(lua_State* L, const studio_lua::armature_rows::BoneTable& v)
    {
        lua_createtable(L, 0, int(v.bones->size()));
        for (const auto& entry : *v.bones) {
            lua_pushlstring(L, entry.first.data(), entry.first.size());
            if (pushRegisteredObject(L, entry.second))
                lua_rawset(L, -3);
            else
                lua_pop(L, 1);
        }
    }
};

} // namespace lua

namespace studio_lua {
namespace armature_rows {

using namespace lua;
using ccs::Armature;
using ccs::ArmatureAnimation;
using ccs::ArmatureData;
using ccs::BatchNode;
using ccs::Bone;
using ccs::Skin;

// ---- ccs.Armature ----


// The armature holds the parent bone a script gives it: nothing else ties
// the bone's life to the armature's.
Armature* armatureHoldingParent(Armature* armature)
{
    if (armature)
        armature->holdParentBone();
    return armature;
}

Armature* armatureCreate0() { return Armature::create(); }
Armature* armatureCreate1(const std::string& name) { return Armature::create(name); }
Armature* armatureCreate2(const std::string& name, Opt<Bone*> parent)
{
    return armatureHoldingParent(Armature::create(name, parent));
}

bool armatureInit0(Armature* self) { return self->init(); }
bool armatureInit1(Armature* self, const std::string& name) { return self->init(name); }
bool armatureInit2(Armature* self, const std::string& name, Opt<Bone*> parent)
{
    const bool ok = self->init(name, parent);
    self->holdParentBone();
    return ok;
}

void armatureAddBone(Armature* self, Opt<Bone*> bone, const std::string& parent) { self->addBone(bone, parent); }
void armatureRemoveBone(Armature* self, Opt<Bone*> bone, bool recursion) { self->removeBone(bone, recursion); }
void armatureChangeBoneParent(Armature* self, Opt<Bone*> bone, const std::string& parent)
{
    self->changeBoneParent(bone, parent);
}
// The armature an animation plays (the class keeps it to itself).
struct AnimationArmature : ArmatureAnimation {
    static Armature* of(const ArmatureAnimation* animation) { return animation->*(&AnimationArmature::_armature); }
};

// The armature drops one reference to its animation when it dies or is
// initialised again, so it is given one here, and the old animation's is
// dropped. The bones' tweens report their frame events to the new one. An
// animation of another armature (or of none) is refused: it would step
// and report that armature's bones, and outlive it.
void armatureSetAnimation(Armature* self, Opt<ArmatureAnimation*> animation)
{
    ArmatureAnimation* old = self->getAnimation();
    if (old == animation || (animation && AnimationArmature::of(animation) != self))
        return;
    if (animation)
        animation->retain();
    self->setAnimation(animation);
    // Now the armature's own: it lets go of the armature it held while it
    // was not (the two would hold each other).
    if (animation)
        animation->init(self);
    for (const auto& entry : self->getBoneDic())
        entry.second->getTween()->setAnimation(animation);
    if (old)
        old->release();
}
void armatureSetArmatureData(Armature* self, Opt<ArmatureData*> data) { self->setArmatureData(data); }
void armatureSetBatchNode(Armature* self, Opt<BatchNode*> batch) { self->setBatchNode(batch); }
// The batch node only while it holds the armature as its child: one that a
// script set and that never took the armature may be gone.
BatchNode* armatureGetBatchNode(Armature* self)
{
    BatchNode* batch = self->getBatchNode();
    return batch && static_cast<Node*>(batch) == self->getParent() ? batch : nullptr;
}
void armatureSetParentBone(Armature* self, Opt<Bone*> bone)
{
    self->setParentBone(bone);
    self->holdParentBone();
}
BoneTable armatureGetBoneDic(Armature* self) { return BoneTable{&self->getBoneDic()}; }

const MethodRow kArmatureRows[] = {
    constructorRow<Armature>("ccs.Armature:Armature", "lua_cc_studio_Armature_constructor"),
    row<SINGLE>("getBone", M<&Armature::getBone>{}),
    row<SINGLE>("changeBoneParent", F<armatureChangeBoneParent>{}),
    row<SINGLE>("setAnimation", F<armatureSetAnimation>{}),
    row<SINGLE>("getBoneAtPoint", M<&Armature::getBoneAtPoint>{}),
    row<SINGLE>("getArmatureTransformDirty", M<&Armature::getArmatureTransformDirty>{}),
    row<SINGLE>("setVersion", M<&Armature::setVersion>{}),
    row<SINGLE>("updateOffsetPoint", M<&Armature::updateOffsetPoint>{}),
    row<SINGLE>("getParentBone", M<&Armature::getParentBone>{}),
    row<SINGLE>("removeBone", F<armatureRemoveBone>{}),
    row<SINGLE>("getBatchNode", F<armatureGetBatchNode>{}),
    row<OVERLOADED, 2>("init", F<armatureInit0>{}, F<armatureInit1>{}, F<armatureInit2>{}),
    row<SINGLE>("setParentBone", F<armatureSetParentBone>{}),
    row<SINGLE>("setBatchNode", F<armatureSetBatchNode>{}),
    row<SINGLE>("setArmatureData", F<armatureSetArmatureData>{}),
    row<SINGLE>("addBone", F<armatureAddBone>{}),
    row<SINGLE>("getArmatureData", M<&Armature::getArmatureData>{}),
    row<SINGLE>("getVersion", M<&Armature::getVersion>{}),
    row<SINGLE>("getAnimation", M<&Armature::getAnimation>{}),
    row<SINGLE>("getOffsetPoints", M<&Armature::getOffsetPoints>{}),
    row<SINGLE>("getBoneDic", F<armatureGetBoneDic>{}),
    row<OVERLOADED_BARE, 2>("create", S<armatureCreate0>{}, S<armatureCreate1>{}, S<armatureCreate2>{}),
};

// ---- ccs.Skin ----

Skin* skinCreate0() { return Skin::create(); }
Skin* skinCreate1(const std::string& file) { return Skin::create(file); }
Skin* skinCreateWithSpriteFrameName(const std::string& name) { return Skin::createWithSpriteFrameName(name); }

bool skinInitWithFile(Skin* self, const std::string& file) { return self->initWithFile(file); }
bool skinInitWithSpriteFrameName(Skin* self, const std::string& name) { return self->initWithSpriteFrameName(name); }
// The skin holds a bone a script gives it (see Skin::holdBone).
void skinSetBone(Skin* self, Opt<Bone*> bone)
{
    self->setBone(bone);
    self->holdBone();
}

const MethodRow kSkinRows[] = {
    constructorRow<Skin>("ccs.Skin:Skin", "lua_cc_studio_Skin_constructor"),
    row<SINGLE>("getBone", M<&Skin::getBone>{}),
    row<SINGLE>("getNodeToWorldTransformAR", M<&Skin::getNodeToWorldTransformAR>{}),
    row<SINGLE>("initWithFile", F<skinInitWithFile>{}),
    row<SINGLE>("getDisplayName", M<&Skin::getDisplayName>{}),
    row<SINGLE>("updateArmatureTransform", M<&Skin::updateArmatureTransform>{}),
    row<SINGLE>("initWithSpriteFrameName", F<skinInitWithSpriteFrameName>{}),
    row<SINGLE>("setBone", F<skinSetBone>{}),
    row<OVERLOADED_BARE, 0>("create", S<skinCreate0>{}, S<skinCreate1>{}),
    row<SINGLE>("createWithSpriteFrameName", S<skinCreateWithSpriteFrameName>{}),
};

} // namespace armature_rows

std::vector<lua::ClassDecl> armatureClasses()
{
    return {
        lua::declareClass<ccs::Skin>("cc.Sprite", armature_rows::kSkinRows),
        lua::declareClass<ccs::Armature>("cc.Node", armature_rows::kArmatureRows),
    };
}

} // namespace studio_lua
} // namespace cc
