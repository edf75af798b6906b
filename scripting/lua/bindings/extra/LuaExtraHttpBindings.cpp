#include "lua/bindings/extra/LuaExtraModule.h"

namespace cc::lua {

void declareHttpRequestClasses(std::vector<ClassDecl>&) {}

} // namespace cc::lua
