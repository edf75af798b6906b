#include "lua/bindings/extra/LuaExtraModule.h"

namespace cc::lua {

void declareCryptoClasses(std::vector<ClassDecl>&) {}

} // namespace cc::lua
