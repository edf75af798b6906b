#pragma once
// The 3-D module: the 3-D classes in `cc` and the value classes cc.AABB,
// cc.OBB and cc.Ray, registered at the 3-D place of the optional modules.

namespace cc {

// Adds the module to the optional modules (once per process).
void addLua3DModule();

} // namespace cc
