// cc.utils (screen capture, child search) and the global matrix and vector
// functions.

#include "lua/bindings/cc/LuaUtilsBindings.h"

#include "2d/Node.h"
#include "2d/SceneUtils.h"
#include "lua/LuaBinderRecords.h"
#include "lua/LuaConversions.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/tolua.h"

#include <string>
#include <vector>

namespace cc {

using namespace lua;

namespace {

// cc.utils:captureScreen(handler, fileName): the handler is called once,
// with the result and the path written, then released.
int utilsCaptureScreen(lua_State* L, int)
{
    int handler = toluafix_register_function(L, 2, 0);
    size_t size = 0;
    const char* text = lua_isstring(L, 3) ? lua_tolstring(L, 3, &size) : "";
    std::string fileName(text, size);
    utils::captureScreen(
        [handler](bool succeeded, const std::string& path) {
            LuaEngine* engine = LuaEngine::peekInstance();
            if (!engine || !handler)
                return;
            LuaStack* stack = engine->getLuaStack();
            stack->pushBoolean(succeeded);
            stack->pushString(path.c_str(), int(path.size()));
            stack->executeFunctionByHandler(handler, 2);
            stack->clean();
            engine->removeScriptHandler(handler);
        },
        fileName);
    return 0;
}

// cc.utils:findChildren(node, name): the matching descendants.
int utilsFindChildren(lua_State* L, int)
{
    Node* node = luaval_is_usertype(L, 2, "cc.Node", 0) ? static_cast<Node*>(tolua_get_object(L, 2, nullptr)) : nullptr;
    if (!node || !lua_isstring(L, 3))
        return 0;
    size_t size = 0;
    const char* text = lua_tolstring(L, 3, &size);
    std::vector<Node*> found = utils::findChildren(*node, std::string(text, size));
    lua_createtable(L, int(found.size()), 0);
    int i = 1;
    for (Node* n : found) {
        if (!n)
            continue;
        object_to_luaval(L, "cc.Node", n);
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

// The matrix functions: a call that does not convert gives no result and
// no error; arguments after those read are ignored.
using Ignored = Rest<AnyValue>;

Mat4 mat4GetInversed(const Mat4& m, Ignored) { return m.getInversed(); }
// The last argument of each form is a placeholder for the result.
Vec3 mat4TransformXYZW(const Mat4& m, float x, float y, float z, float w, const Vec3&)
{
    Vec3 out;
    m.transformVector(x, y, z, w, &out);
    return out;
}
Vec4 mat4TransformVec4(const Mat4& m, const Vec4& v, const Vec4&)
{
    Vec4 out;
    m.transformVector(v, &out);
    return out;
}
Results<Vec3, Quaternion, Vec3> mat4Decompose(const Mat4& m, const Vec3&, const Quaternion&, const Vec3&, Ignored)
{
    Vec3 scale, translation;
    Quaternion rotation;
    m.decompose(&scale, &rotation, &translation);
    return {scale, rotation, translation};
}
Vec3 vec3Cross2(const Vec3& a, const Vec3& b)
{
    Vec3 out;
    Vec3::cross(a, b, &out);
    return out;
}
Vec3 vec3Cross3(const Vec3& a, const Vec3& b, const Vec3&) { return vec3Cross2(a, b); }

// cc.utils is called with a colon and checks no count.
const MethodRow kUtilsRows[] = {
    row<SINGLE>("captureScreen", Raw<utilsCaptureScreen, 0, -1>{}).silent(),
    row<SINGLE>("findChildren", Raw<utilsFindChildren, 0, -1>{}).silent(),
};

const MethodRow kMathRows[] = {
    row<SINGLE>("mat4_getInversed", G<mat4GetInversed>{}).silent(),
    row<OVERLOADED>("mat4_transformVector", G<mat4TransformXYZW>{}, G<mat4TransformVec4>{}).silent(),
    row<SINGLE>("mat4_decompose", G<mat4Decompose>{}).silent(),
    row<OVERLOADED>("vec3_cross", G<vec3Cross2>{}, G<vec3Cross3>{}).silent(),
};

} // namespace

int registerUtilsBindings(lua_State* L)
{
    tolua_prepare_state(L);
    registerFunctions(L, "cc.utils", kUtilsRows);
    return 0;
}

int registerMathBindings(lua_State* L)
{
    tolua_prepare_state(L);
    registerFunctions(L, "", kMathRows);
    return 0;
}

void addLuaCoreManualModules()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    LuaStack::addModule(LuaStack::SLOT_UTILS, "cc.utils", registerUtilsBindings);
    LuaStack::addModule(LuaStack::SLOT_MATRIX, "matrix", registerMathBindings);
}

} // namespace cc
