#include "lua/bindings/extra/LuaExtraModule.h"

namespace cc::lua {

void declareNativeClasses(std::vector<ClassDecl>&) {}
void declareNetworkClasses(std::vector<ClassDecl>&) {}

} // namespace cc::lua
