// Rows of the 3-D classes: animations and their actions, sprites, meshes,
// skeletons, attach nodes and billboards. Bones have no Lua class: a bone
// getter answers with its own last argument for an existing bone and nil for
// a missing one, and a bone argument takes only nil (no bone).

#include "lua/bindings/3d/Lua3DModule.h"
#include "lua/bindings/3d/Lua3DTypes.h"

#include "3d/Animate3D.h"
#include "3d/Animation3D.h"
#include "3d/AttachNode.h"
#include "3d/BillBoard.h"
#include "3d/Mesh.h"
#include "3d/Skeleton3D.h"
#include "3d/Sprite3D.h"
#include "lua/LuaBinderKindsExtra.h"
#include "lua/LuaBinderRecords.h"
#include "renderer/Texture2D.h"

#include <algorithm>
#include <cstdint>

namespace cc {

using namespace lua;

namespace {

// ---- cc.Skeleton3D ----

// No bone is null, so the list has none: -1.
int skeletonBoneIndex(Skeleton3D* self, NilOnly<Bone3D>) { return self->getBoneIndex(nullptr); }

// A bone has no Lua class: an existing bone answers with the call's own
// argument (the name or index asked for), a missing one with nil.
TopOrNil skeletonBoneByName(Skeleton3D* self, const std::string& name) { return {self->getBoneByName(name) != nullptr}; }
TopOrNil skeletonRootBone(Skeleton3D* self, int index) { return {self->getRootBone(index) != nullptr}; }
TopOrNil skeletonBoneByIndex(Skeleton3D* self, unsigned int index) { return {self->getBoneByIndex(index) != nullptr}; }

const MethodRow kSkeleton3DRows[] = {
    row<SINGLE>("getBoneByName", F<skeletonBoneByName>{}),
    row<SINGLE>("getRootBone", F<skeletonRootBone>{}),
    row<SINGLE>("updateBoneMatrix", M<&Skeleton3D::updateBoneMatrix>{}),
    row<SINGLE>("getBoneByIndex", F<skeletonBoneByIndex>{}),
    row<SINGLE>("getRootCount", M<&Skeleton3D::getRootCount>{}),
    row<SINGLE>("getBoneIndex", F<skeletonBoneIndex>{}),
    row<SINGLE>("getBoneCount", M<&Skeleton3D::getBoneCount>{}),
};

// ---- cc.Sprite3D ----

void spriteSetTextureObject(Sprite3D* self, Texture2D* texture) { self->setTexture(texture); }
void spriteSetTexturePath(Sprite3D* self, const std::string& path) { self->setTexture(path); }
Sprite3D* spriteCreate(const std::string& model) { return Sprite3D::create(model); }
Sprite3D* spriteCreateTextured(const std::string& model, const std::string& texture)
{
    return Sprite3D::create(model, texture);
}
int spriteMeshCount(Sprite3D* self) { return int(self->getMeshCount()); }
// A mask: negative numbers keep their 32-bit pattern (-1 sets every bit),
// larger ones saturate.
void spriteSetLightMask(Sprite3D* self, double mask)
{
    const int64_t v = luaNumberToInt64(mask);
    self->setLightMask(v < 0 ? uint32_t(luaNumberToInt32Clamped(mask)) : uint32_t(std::min<int64_t>(v, UINT32_MAX)));
}

const MethodRow kSprite3DRows[] = {
    row<SINGLE>("setCullFaceEnabled", M<&Sprite3D::setCullFaceEnabled>{}),
    row<OVERLOADED, 1>("setTexture", F<spriteSetTextureObject>{}, F<spriteSetTexturePath>{}),
    row<SINGLE>("getLightMask", M<&Sprite3D::getLightMask>{}),
    row<SINGLE>("removeAllAttachNode", M<&Sprite3D::removeAllAttachNode>{}),
    row<SINGLE>("getMesh", M<&Sprite3D::getMesh>{}),
    row<SINGLE>("setCullFace", M<&Sprite3D::setCullFace>{}),
    row<SINGLE>("setLightMask", F<spriteSetLightMask>{}),
    row<SINGLE>("getBlendFunc", M<&Sprite3D::getBlendFunc>{}),
    row<SINGLE>("getMeshCount", F<spriteMeshCount>{}),
    row<SINGLE>("removeAttachNode", M<&Sprite3D::removeAttachNode>{}),
    row<SINGLE>("getSkeleton", M<&Sprite3D::getSkeleton>{}),
    row<SINGLE>("getMeshByIndex", M<&Sprite3D::getMeshByIndex>{}),
    row<SINGLE>("getMeshByName", M<&Sprite3D::getMeshByName>{}),
    row<SINGLE>("getAttachNode", M<&Sprite3D::getAttachNode>{}),
    row<OVERLOADED_BARE, 1>("create", S<spriteCreate>{}, S<spriteCreateTextured>{}),
};

// ---- cc.Mesh ----

void meshSetTextureObject(Mesh* self, Texture2D* texture) { self->setTexture(texture); }
void meshSetTexturePath(Mesh* self, const std::string& path) { self->setTexture(path); }
// The blend parameter has no Lua form: the call never converts (scripts
// set blending on the sprite).
void meshSetBlendFunc(Mesh*, NoForm) {}

const MethodRow kMeshRows[] = {
    row<OVERLOADED, 1>("setTexture", F<meshSetTextureObject>{}, F<meshSetTexturePath>{}),
    row<SINGLE>("getTexture", M<&Mesh::getTexture>{}),
    row<SINGLE>("getName", M<&Mesh::getName>{}),
    row<SINGLE>("setBlendFunc", F<meshSetBlendFunc>{}),
    row<SINGLE>("getBlendFunc", M<&Mesh::getBlendFunc>{}),
    row<SINGLE>("isVisible", M<&Mesh::isVisible>{}),
    row<SINGLE>("setVisible", M<&Mesh::setVisible>{}),
};

// ---- cc.Animation3D ----

Animation3D* animationCreate(const std::string& file) { return Animation3D::create(file); }
Animation3D* animationCreateNamed(const std::string& file, const std::string& name)
{
    return Animation3D::create(file, name);
}

const MethodRow kAnimation3DRows[] = {
    row<SINGLE>("getDuration", M<&Animation3D::getDuration>{}),
    row<DEFAULTS>("create", S<animationCreate>{}, S<animationCreateNamed>{}),
};

// ---- cc.Animate3D ----

// A nil clip is passed on as null: the factories answer nil for it.
Animate3D* animateCreate(Opt<Animation3D*> animation) { return Animate3D::create(animation); }
Animate3D* animateCreatePart(Opt<Animation3D*> animation, float from, float duration)
{
    return Animate3D::create(animation, from, duration);
}
Animate3D* animateCreateWithFrames(Opt<Animation3D*> animation, int start, int end)
{
    return Animate3D::createWithFrames(animation, start, end);
}
Animate3D* animateCreateWithFramesAt(Opt<Animation3D*> animation, int start, int end, float rate)
{
    return Animate3D::createWithFrames(animation, start, end, rate);
}
float animateTransitionTime() { return Animate3D::getTransitionTime(); }

const MethodRow kAnimate3DRows[] = {
    row<SINGLE>("setSpeed", M<&Animate3D::setSpeed>{}),
    row<SINGLE>("setWeight", M<&Animate3D::setWeight>{}),
    row<SINGLE>("getSpeed", M<&Animate3D::getSpeed>{}),
    row<SINGLE>("getWeight", M<&Animate3D::getWeight>{}),
    row<OVERLOADED_BARE, 1>("create", S<animateCreate>{}, S<animateCreatePart>{}),
    row<SINGLE>("getTransitionTime", S<animateTransitionTime>{}),
    row<DEFAULTS>("createWithFrames", S<animateCreateWithFrames>{}, S<animateCreateWithFramesAt>{}),
};

// ---- cc.AttachNode ----

// Only nil reaches here: an attach node without a bone (it draws nothing).
AttachNode* attachNodeCreate(NilOnly<Bone3D>) { return AttachNode::create(nullptr); }

const MethodRow kAttachNodeRows[] = {
    row<SINGLE>("create", S<attachNodeCreate>{}),
};

// ---- cc.BillBoard ----

using BillBoardMode = BillBoard::Mode;

BillBoard* billboardCreate() { return BillBoard::create(); }
BillBoard* billboardCreateFile(const std::string& file) { return BillBoard::create(file); }
// Behind the file form, which takes every number as a file name.
BillBoard* billboardCreateMode(BillBoardMode mode) { return BillBoard::create(mode); }
BillBoard* billboardCreateFileMode(const std::string& file, BillBoardMode mode) { return BillBoard::create(file, mode); }
BillBoard* billboardCreateFileRect(const std::string& file, const Rect& rect) { return BillBoard::create(file, rect); }
BillBoard* billboardCreateFileRectMode(const std::string& file, const Rect& rect, BillBoardMode mode)
{
    return BillBoard::create(file, rect, mode);
}
BillBoard* billboardCreateWithTexture(Opt<Texture2D*> texture) { return BillBoard::createWithTexture(texture); }
BillBoard* billboardCreateWithTextureMode(Opt<Texture2D*> texture, BillBoardMode mode)
{
    return BillBoard::createWithTexture(texture, mode);
}

const MethodRow kBillBoardRows[] = {
    row<SINGLE>("getMode", M<&BillBoard::getMode>{}),
    row<SINGLE>("setMode", M<&BillBoard::setMode>{}),
    row<OVERLOADED_BARE, 2>("create", S<billboardCreate>{}, S<billboardCreateFile>{}, S<billboardCreateMode>{},
                            S<billboardCreateFileMode>{}, S<billboardCreateFileRect>{},
                            S<billboardCreateFileRectMode>{}),
    row<DEFAULTS>("createWithTexture", S<billboardCreateWithTexture>{}, S<billboardCreateWithTextureMode>{}),
};

} // namespace

int register3dBindings(lua_State* L)
{
    registerModule(L, "cc",
                   {declareClass<Animate3D>("cc.ActionInterval", kAnimate3DRows).withWord("3d"),
                    declareClass<Sprite3D>("cc.Node", kSprite3DRows).withWord("3d"),
                    declareClass<AttachNode>("cc.Node", kAttachNodeRows).withWord("3d"),
                    declareClass<BillBoard>("cc.Sprite", kBillBoardRows).withWord("3d"),
                    declareClass<Animation3D>("cc.Ref", kAnimation3DRows).withWord("3d"),
                    declareClass<Skeleton3D>("cc.Ref", kSkeleton3DRows).withWord("3d"),
                    declareClass<Mesh>("cc.Ref", kMeshRows).withWord("3d")},
                   {"cc.Animate3D", "cc.Sprite3D", "cc.AttachNode", "cc.BillBoard", "cc.Animation3D", "cc.Skeleton3D",
                    "cc.Mesh"});
    return 1;
}

} // namespace cc
