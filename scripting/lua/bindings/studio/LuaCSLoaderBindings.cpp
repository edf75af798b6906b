// cc.CSLoader: the node-file loader.

#include "lua/bindings/studio/LuaStudioModule.h"
#include "lua/bindings/studio/LuaStudioTypes.h"

namespace cc {

using namespace lua;

int registerCsloaderBindings(lua_State* L)
{
    registerModule(L, "cc", {declareClass<CSLoader>("").withWord("csloader")});
    return 1;
}

int registerCsloaderManualBindings(lua_State*) { return 0; }

} // namespace cc
