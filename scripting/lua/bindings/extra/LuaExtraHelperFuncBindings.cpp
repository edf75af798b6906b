// cc.HelperFunc: whole data files for the scripts, deciphered when they
// carry the script signature.
#include "lua/bindings/extra/LuaExtraModule.h"
#include "lua/bindings/extra/HelperFunc.h"
#include "lua/LuaBinderKindsExtra.h"

CORVID_LUA_TYPE(cc::HelperFunc, "HelperFunc")

namespace cc {

using namespace lua;

namespace {

BytesOrNil getFileData(AnyText path)
{
    std::string bytes;
    if (path.text.size == 0 || !HelperFunc::getFileData(std::string(path.text.data, path.text.size), "rb", &bytes))
        return BytesOrNil::nil();
    return BytesOrNil::of(std::move(bytes));
}

const MethodRow kHelperFuncRows[] = {
    row<SINGLE>("getFileData", AnyCount<S<getFileData>>{}),
};

} // namespace

int registerHelperFuncBindings(lua_State* L)
{
    // A second launch on the same state finds the class in place.
    if (isClassRegistered(L, "HelperFunc"))
        return 1;
    registerModule(L, "cc", {declareClass<HelperFunc>("", kHelperFuncRows)});
    return 1;
}

} // namespace cc
