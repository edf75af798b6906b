#pragma once
// The Lua types of the 3-D classes. "cc.Bone3D" names bones but no module
// declares it, so a bone pushed to Lua arrives as nil.

#include "lua/bindings/cc/LuaCoreBindings.h"

namespace cc {
class AABB;
class Animate3D;
class Animation3D;
class AttachNode;
class BillBoard;
class Bone3D;
class Mesh;
class OBB;
class Ray;
class Skeleton3D;
class Sprite3D;
} // namespace cc

CORVID_LUA_TYPE(cc::Animate3D, "cc.Animate3D")
CORVID_LUA_TYPE(cc::Sprite3D, "cc.Sprite3D")
CORVID_LUA_TYPE(cc::AttachNode, "cc.AttachNode")
CORVID_LUA_TYPE(cc::BillBoard, "cc.BillBoard")
CORVID_LUA_TYPE(cc::Animation3D, "cc.Animation3D")
CORVID_LUA_TYPE(cc::Skeleton3D, "cc.Skeleton3D")
CORVID_LUA_TYPE(cc::Mesh, "cc.Mesh")
CORVID_LUA_TYPE(cc::Bone3D, "cc.Bone3D")
CORVID_LUA_TYPE(cc::AABB, "cc.AABB")
CORVID_LUA_TYPE(cc::OBB, "cc.OBB")
CORVID_LUA_TYPE(cc::Ray, "cc.Ray")
