#pragma once
// The script extensions' Lua registration: the preloaded C modules, the
// extra service classes, the filters, the vector drawing nodes, the store
// and the analytics functions. The launch handler calls them in this order.

#include <vector>

struct lua_State;

namespace cc {
namespace lua {
struct ClassDecl;

// Class families of the extra module (cc.Crypto, cc.HTTPRequest in their
// files; cc.Native, cc.Network in theirs).
void declareCryptoClasses(std::vector<ClassDecl>& out);
void declareHttpRequestClasses(std::vector<ClassDecl>& out);
void declareNativeClasses(std::vector<ClassDecl>& out);
void declareNetworkClasses(std::vector<ClassDecl>& out);
} // namespace lua

// Puts cjson, zlib, pack, lfs and lsqlite3 into package.preload.
int registerPreloadedModules(lua_State* L);
// cc.Crypto, cc.Native, cc.HTTPRequest, cc.Network and their constants.
int registerExtraBindings(lua_State* L);
// The filter and filtered-sprite classes.
int registerFilterBindings(lua_State* L);
// cc.NVGNode and cc.NVGDrawNode, then the draw node's own methods.
int registerVectorDrawingBindings(lua_State* L);
int registerVectorDrawingManualBindings(lua_State* L);
// cc.HelperFunc.
int registerHelperFuncBindings(lua_State* L);
// cc.Store.
int registerStoreBindings(lua_State* L);
// The analytics functions (globals named umeng_*).
int register_umeng_lua_functions(lua_State* L);

} // namespace cc

// The Lua C modules of ours.
extern "C" int luaopen_pack(lua_State* L);
extern "C" int luaopen_lsqlite3(lua_State* L);
