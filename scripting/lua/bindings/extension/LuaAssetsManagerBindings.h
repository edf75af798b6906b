#pragma once
// The asset updaters in `cc` (cc.AssetsManager, cc.AssetsManagerEx, their
// events and listener), registered by the extension module after its own
// classes.

struct lua_State;

namespace cc {

int registerAssetsManagerBindings(lua_State* L);

} // namespace cc
