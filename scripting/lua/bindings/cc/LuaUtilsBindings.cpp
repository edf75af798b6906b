// cc.utils (screen capture, child search) and the global matrix and vector
// functions.

#include "lua/bindings/cc/LuaUtilsBindings.h"

#include "2d/Node.h"
#include "base/Utils.h"
#include "lua/LuaConversions.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/tolua.h"

#include <string>
#include <vector>

namespace cc {

namespace {

// cc.utils:captureScreen(handler, fileName): the handler is called once,
// with the result and the path written, then released.
int utilsCaptureScreen(lua_State* L)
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
int utilsFindChildren(lua_State* L)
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

void pushVec3(lua_State* L, const Vec3& v) { vec3_to_luaval(L, v); }

int mat4GetInversed(lua_State* L)
{
    Mat4 m;
    if (!luaval_to_mat4(L, 1, &m, "mat4_getInversed"))
        return 0;
    mat4_to_luaval(L, m.getInversed());
    return 1;
}

int mat4TransformVector(lua_State* L)
{
    int argc = lua_gettop(L);
    Mat4 m;
    if (argc == 6) {
        double x = 0, y = 0, z = 0, w = 0;
        Vec3 placeholder;
        bool ok = luaval_to_mat4(L, 1, &m, "") && luaval_to_number(L, 2, &x, "") && luaval_to_number(L, 3, &y, "")
                  && luaval_to_number(L, 4, &z, "") && luaval_to_number(L, 5, &w, "") && luaval_to_vec3(L, 6, &placeholder, "");
        if (!ok)
            return 0;
        Vec3 out;
        m.transformVector(float(x), float(y), float(z), float(w), &out);
        pushVec3(L, out);
        return 1;
    }
    if (argc == 3) {
        Vec4 v, placeholder;
        bool ok = luaval_to_mat4(L, 1, &m, "") && luaval_to_vec4(L, 2, &v, "") && luaval_to_vec4(L, 3, &placeholder, "");
        if (!ok)
            return 0;
        Vec4 out;
        m.transformVector(v, &out);
        vec4_to_luaval(L, out);
        return 1;
    }
    return 0;
}

int mat4Decompose(lua_State* L)
{
    Mat4 m;
    Vec3 scale, translation;
    Quaternion rotation;
    bool ok = luaval_to_mat4(L, 1, &m, "") && luaval_to_vec3(L, 2, &scale, "") && luaval_to_quaternion(L, 3, &rotation, "")
              && luaval_to_vec3(L, 4, &translation, "");
    if (!ok)
        return 0;
    m.decompose(&scale, &rotation, &translation);
    pushVec3(L, scale);
    quaternion_to_luaval(L, rotation);
    pushVec3(L, translation);
    return 3;
}

int vec3Cross(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc != 2 && argc != 3)
        return 0;
    Vec3 a, b, placeholder;
    bool ok = luaval_to_vec3(L, 1, &a, "") && luaval_to_vec3(L, 2, &b, "") && (argc == 2 || luaval_to_vec3(L, 3, &placeholder, ""));
    if (!ok)
        return 0;
    Vec3 out;
    Vec3::cross(a, b, &out);
    pushVec3(L, out);
    return 1;
}

} // namespace

int registerUtilsBindings(lua_State* L)
{
    tolua_prepare_state(L);
    tolua_declare_module(L, nullptr, 0);
    tolua_begin_module(L, nullptr);
    tolua_declare_module(L, "cc", 0);
    tolua_begin_module(L, "cc");
    tolua_declare_module(L, "utils", 0);
    tolua_begin_module(L, "utils");
    tolua_add_function(L, "captureScreen", utilsCaptureScreen);
    tolua_add_function(L, "findChildren", utilsFindChildren);
    tolua_end_module(L);
    tolua_end_module(L);
    tolua_end_module(L);
    return 0;
}

int registerMathBindings(lua_State* L)
{
    tolua_prepare_state(L);
    tolua_declare_module(L, nullptr, 0);
    tolua_begin_module(L, nullptr);
    tolua_add_function(L, "mat4_getInversed", mat4GetInversed);
    tolua_add_function(L, "mat4_transformVector", mat4TransformVector);
    tolua_add_function(L, "mat4_decompose", mat4Decompose);
    tolua_add_function(L, "vec3_cross", vec3Cross);
    tolua_end_module(L);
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
