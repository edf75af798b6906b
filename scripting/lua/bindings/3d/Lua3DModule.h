#pragma once
// The 3-D module: the 3-D classes in `cc` and the value classes cc.AABB,
// cc.OBB and cc.Ray, registered at the 3-D place of the optional modules.

struct lua_State;

namespace cc {

// cc.Animate3D, cc.Sprite3D, cc.AttachNode, cc.BillBoard, cc.Animation3D,
// cc.Skeleton3D and cc.Mesh into the module `cc`, in that order.
int register3dBindings(lua_State* L);

// cc.Sprite3D's setBlendFunc and getAABB, and the value classes cc.AABB,
// cc.OBB and cc.Ray (after register3dBindings; nothing when cc.Sprite3D is
// not registered).
int register3dManualBindings(lua_State* L);

// Both of the above while _G is a table.
int registerLua3dModule(lua_State* L);

// Adds the module to the optional modules (once per process).
void addLua3DModule();

} // namespace cc
