#include "lua/LuaStack.h"

#include "base/AutoreleasePool.h"

#include "lua/LuaBinder.h"

#include "platform/DeprecatedArray.h"
#include "platform/DeprecatedString.h"
#include "platform/DeprecatedValue.h"
#include "base/Log.h"
#include "base/ZipUtils.h"
#include "lua/LuaAllocator.h"
#include "lua/LuaChunk.h"
#include "lua/LuaConversions.h"
#include "lua/LuaEngine.h"
#include "lua/XXTEA.h"
#include "lua/tolua_fix.h"
#include "platform/FileUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cc {

namespace {

struct ModuleEntry {
    int slot;
    int sequence;
    std::string name;
    LuaStack::ModuleRegister reg;
};

std::vector<ModuleEntry>& modules()
{
    static std::vector<ModuleEntry> s_modules;
    return s_modules;
}

std::vector<ModuleEntry>& optionalModules()
{
    static std::vector<ModuleEntry> s_modules;
    return s_modules;
}

void addEntry(std::vector<ModuleEntry>& list, int slot, const char* name, LuaStack::ModuleRegister reg)
{
    for (const ModuleEntry& e : list)
        if (e.name == name)
            return; // added once
    list.push_back({slot, int(list.size()), name ? name : "", reg});
    std::stable_sort(list.begin(), list.end(), [](const ModuleEntry& a, const ModuleEntry& b) { return a.slot < b.slot; });
}

std::vector<std::pair<std::string, lua_CFunction>>& preloaded()
{
    static std::vector<std::pair<std::string, lua_CFunction>> s_list;
    return s_list;
}

// The rendering of one argument of print and release_print.
void appendRendering(lua_State* L, int i, std::string& out)
{
    switch (lua_type(L, i)) {
    case LUA_TTABLE:
        out += "table";
        break;
    case LUA_TNONE:
        out += "none";
        break;
    case LUA_TNIL:
        out += "nil";
        break;
    case LUA_TBOOLEAN:
        out += lua_toboolean(L, i) ? "true" : "false";
        break;
    case LUA_TFUNCTION:
        out += "function";
        break;
    case LUA_TLIGHTUSERDATA:
        out += "lightuserdata";
        break;
    case LUA_TTHREAD:
        out += "thread";
        break;
    case LUA_TNUMBER:
    case LUA_TSTRING: {
        size_t len = 0;
        lua_pushvalue(L, i); // lua_tolstring converts numbers in place
        const char* s = lua_tolstring(L, -1, &len);
        out.append(s, len);
        lua_pop(L, 1);
        break;
    }
    default:
        out += tolua_type_name(L, i);
        lua_pop(L, 1);
        break;
    }
}

// The text is built in a Lua buffer, so no C++ object is alive if building
// it raises (out of memory).
void buildPrintText(lua_State* L)
{
    int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            luaL_addchar(&b, '\t');
        std::string piece;
        appendRendering(L, i, piece);
        luaL_addlstring(&b, piece.data(), piece.size());
    }
    luaL_pushresult(&b);
}

int luaPrint(lua_State* L)
{
    buildPrintText(L);
    return 0;
}

int luaReleasePrint(lua_State* L)
{
    buildPrintText(L);
    log("[LUA-print] %s", lua_tostring(L, -1));
    return 0;
}

// Message handler used when the scripts define no __G__TRACKBACK__: the
// error is logged with a traceback instead of passing silently.
int defaultTraceback(lua_State* L)
{
    const char* msg = lua_tostring(L, 1);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "traceback");
        if (lua_isfunction(L, -1)) {
            lua_pushstring(L, msg ? msg : "(error object is not a string)");
            lua_pushinteger(L, 2);
            lua_call(L, 2, 1);
            log("[LUA ERROR] %s", lua_tostring(L, -1));
            return 1;
        }
    }
    log("[LUA ERROR] %s", msg ? msg : "(error object is not a string)");
    return 1;
}

// For a module asked for by a path ("scenes/play") that no file holds: when
// the script archive preloaded it under its dotted name ("scenes.play"),
// a line of require's "not found" message says so and returns 1; else 0.
// Loose files take either spelling, archive chunks only the dotted one.
int pushDottedNameHint(lua_State* L, const std::string& asked)
{
    if (asked.find('/') == std::string::npos)
        return 0;
    std::string dotted = asked;
    std::replace(dotted.begin(), dotted.end(), '/', '.');
    lua_pushstring(L, "package");
    lua_rawget(L, LUA_GLOBALSINDEX);
    bool held = false;
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "preload");
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushlstring(L, dotted.data(), dotted.size());
            lua_rawget(L, -2);
            held = !lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (!held)
        return 0;
    const std::string line = "\n\tthe script archive holds it as '" + dotted +
                             "': archive chunks are named with dots, so require '" + dotted + "'";
    lua_pushlstring(L, line.data(), line.size());
    return 1;
}

// The search of package.loaders[2]. Pushes the chunk and returns 1, pushes
// a hint line and returns 1, returns 0 when nothing was found, or pushes an
// error text and returns -1 when a file was found but does not compile (the
// caller raises it once this frame's strings are gone).
int findModuleFile(lua_State* L)
{
    std::string name = luaL_checkstring(L, 1);
    size_t pos = name.rfind(".luac");
    if (pos != std::string::npos)
        name = name.substr(0, pos);
    else if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0)
        name.resize(name.size() - 4);
    const std::string asked = name;
    std::replace(name.begin(), name.end(), '.', '/');

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    std::string searchPath = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 2);

    FileUtils* files = FileUtils::getInstance();
    std::string chunkName;
    Data data;
    size_t begin = 0;
    bool found = false;
    while (begin < searchPath.size()) {
        size_t end = searchPath.find(';', begin);
        if (end == std::string::npos)
            end = searchPath.size();
        std::string entry = searchPath.substr(begin, end - begin);
        if (entry.compare(0, 2, "./") == 0)
            entry = entry.substr(2);
        size_t q = entry.find("?.lua");
        std::string prefix = q == std::string::npos ? entry : entry.substr(0, q);
        for (const char* ext : {".luac", ".lua"}) {
            std::string candidate = prefix + name + ext;
            if (files->isFileExist(candidate)) {
                chunkName = candidate;
                data = files->getDataFromFile(files->fullPathForFilename(candidate));
                found = true;
                break;
            }
        }
        if (found)
            break;
        begin = end + 1;
    }
    if (!found)
        return pushDottedNameHint(L, asked);
    if (data.isNull())
        return 0;
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    if (stack->luaLoadBuffer(L, reinterpret_cast<const char*>(data.getBytes()), int(data.getSize()), chunkName.c_str()) != 0) {
        // The module is there but broken: say so, rather than let require
        // report it as not found.
        const char* why = lua_tostring(L, -1);
        lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", asked.c_str(), chunkName.c_str(),
                        why ? why : "(no message)");
        lua_remove(L, -2);
        return -1;
    }
    return 1;
}

// package.loaders[2]: module names to .luac and .lua files along
// package.path.
int luaFileLoader(lua_State* L)
{
    int found = findModuleFile(L);
    if (found < 0)
        return lua_error(L);
    return found;
}

int luaLoadChunksFromZipForLua(lua_State* L)
{
    return LuaEngine::getInstance()->getLuaStack()->luaLoadChunksFromZIP(L);
}

} // namespace

void LuaStack::addModule(int slot, const char* name, ModuleRegister reg) { addEntry(modules(), slot, name, reg); }

std::vector<std::string> LuaStack::moduleNames()
{
    std::vector<std::string> names;
    for (const ModuleEntry& e : modules())
        names.push_back(e.name);
    return names;
}

void addOptionalLuaModule(int order, const char* name, LuaStack::ModuleRegister reg) { addEntry(optionalModules(), order, name, reg); }

int lua_module_register(lua_State* L)
{
    // Once per state: a launch run again on the same state (tests do) finds
    // its modules' classes registered already.
    lua_getfield(L, LUA_REGISTRYINDEX, "corvid.optional_modules");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, "corvid.optional_modules");
    }
    int done = lua_gettop(L);
    for (const ModuleEntry& e : optionalModules()) {
        lua_getfield(L, done, e.name.c_str());
        bool registered = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (registered)
            continue;
        lua_pushboolean(L, 1);
        lua_setfield(L, done, e.name.c_str());
        int top = lua_gettop(L);
        e.reg(L);
        lua_settop(L, top);
    }
    lua_pop(L, 1);
    return 1;
}

void addPreloadedLuaModule(const char* name, lua_CFunction open)
{
    for (auto& p : preloaded())
        if (p.first == name)
            return;
    preloaded().emplace_back(name, open);
}

void luaopen_lua_extensions_more(lua_State* L)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const auto& p : preloaded()) {
        lua_pushcfunction(L, p.second);
        lua_setfield(L, -2, p.first.c_str());
    }
    lua_pop(L, 2);
}

LuaStack* LuaStack::create()
{
    auto* stack = new (std::nothrow) LuaStack();
    if (stack && stack->init()) {
        stack->autorelease();
        return stack;
    }
    delete stack;
    return nullptr;
}

LuaStack::~LuaStack()
{
    cleanupXXTEAKeyAndSign();
    // Closes the state and frees its heap. The finalizers that run meanwhile
    // may not call into the engine (see refuseWhileClosing).
    lua::beginLuaStateClose();
    LuaAllocator::closeState(_state);
    lua::endLuaStateClose();
}

bool LuaStack::init()
{
    _state = LuaAllocator::newState();
    if (!_state)
        return false;
    luaL_openlibs(_state);
    toluafix_open_tables(_state);
    tolua_prepare_state(_state);
    LuaChunk::install(_state);

    const luaL_Reg globals[] = {{"print", luaPrint}, {"release_print", luaReleasePrint}, {nullptr, nullptr}};
    luaL_register(_state, "_G", globals);
    lua_pop(_state, 1);

    clearLuaTypeNames();
    for (const ModuleEntry& e : modules()) {
        int top = lua_gettop(_state);
        e.reg(_state);
        lua_settop(_state, top);
    }

    // cc.LuaLoadChunksFromZIP.
    lua_getglobal(_state, "cc");
    if (!lua_istable(_state, -1)) {
        lua_pop(_state, 1);
        lua_newtable(_state);
        lua_pushvalue(_state, -1);
        lua_setglobal(_state, "cc");
    }
    lua_pushcfunction(_state, luaLoadChunksFromZipForLua);
    lua_setfield(_state, -2, "LuaLoadChunksFromZIP");
    lua_pop(_state, 1);

    // Lua's own file and C searchers would follow ours and find ./?.lua and
    // ./?.so in the current folder; only the preload searcher is kept, so
    // scripts come from the game's bundle alone (ours covers package.path).
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaders");
    for (int i = int(lua_objlen(_state, -1)); i >= 2; --i) {
        lua_pushnil(_state);
        lua_rawseti(_state, -2, i);
    }
    lua_pop(_state, 2);
    // Lua's default path (or LUA_PATH) names system folders that our loader
    // would reach by absolute path; the bundle-relative pattern replaces it.
    lua_getglobal(_state, "package");
    lua_pushstring(_state, "?.lua");
    lua_setfield(_state, -2, "path");
    lua_pop(_state, 1);
    addLuaLoader(luaFileLoader);
    return true;
}

void LuaStack::addSearchPath(const char* path)
{
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "path");
    const char* current = lua_tostring(_state, -1);
    lua_pushfstring(_state, "%s;%s/?.lua", current ? current : "", path ? path : "");
    lua_setfield(_state, -3, "path");
    lua_pop(_state, 2);
}

void LuaStack::addLuaLoader(lua_CFunction func)
{
    if (!func)
        return;
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaders");
    int n = int(lua_objlen(_state, -1));
    for (int i = n; i >= 2; --i) {
        lua_rawgeti(_state, -1, i);
        lua_rawseti(_state, -2, i + 1);
    }
    lua_pushcfunction(_state, func);
    lua_rawseti(_state, -2, 2);
    lua_setfield(_state, -2, "loaders");
    lua_pop(_state, 1);
}

int LuaStack::reload(const char* moduleFileName)
{
    if (!moduleFileName || !*moduleFileName)
        return 1;
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaded");
    lua_getfield(_state, -1, moduleFileName);
    if (!lua_isnil(_state, -1)) {
        lua_pushnil(_state);
        lua_setfield(_state, -3, moduleFileName);
    }
    lua_pop(_state, 3);
    std::string code = std::string("require '") + moduleFileName + "'";
    return executeString(code.c_str());
}

void LuaStack::removeScriptObjectByObject(Ref* object) { toluafix_remove_object(_state, object->_luaID); }

void LuaStack::removeScriptHandler(int handler) { toluafix_remove_function(_state, handler); }

int LuaStack::reallocateScriptHandler(int handler)
{
    toluafix_push_function(_state, handler);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return -1;
    }
    return toluafix_register_function(_state, lua_gettop(_state), 0);
}

int LuaStack::executeString(const char* codes)
{
    if (luaL_loadstring(_state, codes) != 0) {
        // A compile error is usually dropped unseen; it is logged so a broken script is found.
        log("[LUA ERROR] %s", lua_tostring(_state, -1));
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunction(0);
}

int LuaStack::executeScriptFile(const char* filename)
{
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(filename ? filename : "");
    Data data = files->getDataFromFile(fullPath);
    if (data.isNull())
        return 0;
    if (luaLoadBuffer(_state, reinterpret_cast<const char*>(data.getBytes()), int(data.getSize()), fullPath.c_str()) != 0)
        return 0;
    return executeFunction(0);
}

int LuaStack::executeGlobalFunction(const char* functionName)
{
    lua_getglobal(_state, functionName);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunction(0);
}

void LuaStack::clean() { lua_settop(_state, 0); }

void LuaStack::pushInt(int intValue) { lua_pushinteger(_state, intValue); }
void LuaStack::pushFloat(float floatValue) { lua_pushnumber(_state, floatValue); }
void LuaStack::pushLong(long longValue) { lua_pushnumber(_state, lua_Number(longValue)); }
void LuaStack::pushBoolean(bool boolValue) { lua_pushboolean(_state, boolValue); }
void LuaStack::pushString(const char* stringValue)
{
    if (stringValue)
        lua_pushstring(_state, stringValue);
    else
        lua_pushnil(_state);
}
void LuaStack::pushString(const char* stringValue, int length) { lua_pushlstring(_state, stringValue, size_t(std::max(0, length))); }
void LuaStack::pushNil() { lua_pushnil(_state); }
void LuaStack::pushObject(Ref* objectValue, const char* typeName) { object_to_luaval(_state, typeName, objectValue); }

void LuaStack::pushLuaValue(const LuaValue& value)
{
    switch (value.getType()) {
    case LuaValueTypeInt:
        pushInt(value.intValue());
        break;
    case LuaValueTypeFloat:
        pushFloat(value.floatValue());
        break;
    case LuaValueTypeBoolean:
        pushBoolean(value.booleanValue());
        break;
    case LuaValueTypeString:
        lua_pushlstring(_state, value.stringValue().data(), value.stringValue().size());
        break;
    case LuaValueTypeDict:
        pushLuaValueDict(value.dictValue());
        break;
    case LuaValueTypeArray:
        pushLuaValueArray(value.arrayValue());
        break;
    case LuaValueTypeObject:
        pushObject(value.ccobjectValue(), value.getObjectTypename().c_str());
        break;
    }
}

void LuaStack::pushLuaValueDict(const LuaValueDict& dict)
{
    if (!lua_checkstack(_state, 3)) {
        lua_pushnil(_state);
        return;
    }
    lua_newtable(_state);
    for (const auto& kv : dict) {
        lua_pushstring(_state, kv.first.c_str());
        pushLuaValue(kv.second);
        lua_rawset(_state, -3);
    }
}

void LuaStack::pushLuaValueArray(const LuaValueArray& array)
{
    if (!lua_checkstack(_state, 3)) {
        lua_pushnil(_state);
        return;
    }
    lua_newtable(_state);
    int index = 1;
    for (const LuaValue& v : array) {
        pushLuaValue(v);
        lua_rawseti(_state, -2, index++);
    }
}

bool LuaStack::pushFunctionByHandler(int handler)
{
    toluafix_push_function(_state, handler);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

void LuaStack::pushMessageHandler()
{
    // Without the scripts' handler errors would pass silently; a default one logs them with a traceback.
    lua_getglobal(_state, "__G__TRACKBACK__");
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        lua_pushcfunction(_state, defaultTraceback);
    }
}

namespace {
int resultOf(lua_State* L, int index)
{
    if (lua_isnumber(L, index)) {
        lua_Number n = lua_tonumber(L, index);
        return int(luaNumberToInt32(std::trunc(n)));
    }
    if (lua_isboolean(L, index))
        return lua_toboolean(L, index);
    return 0;
}
} // namespace

int LuaStack::protectedCall(int numArgs, int numResults, int handlerIndex)
{
    // Every way from the engine into scripts comes here: what the script
    // drops dies when the call (or the step around it) ends, so the engine
    // code that called it, and the bound calls inside, never touch freed
    // memory (see ReleaseSpan).
    ReleaseSpan call;
    ++_callDepth;
    int error = lua_pcall(_state, numArgs, numResults, handlerIndex);
    --_callDepth;
    return error;
}

int LuaStack::executeFunction(int numArgs)
{
    int functionIndex = -(numArgs + 1);
    if (!lua_isfunction(_state, functionIndex)) {
        lua_pop(_state, numArgs + 1);
        return 0;
    }
    pushMessageHandler();
    int handlerIndex = lua_gettop(_state) - numArgs - 1;
    lua_insert(_state, handlerIndex);
    int error = protectedCall(numArgs, 1, handlerIndex);
    if (error) {
        lua_pop(_state, 2); // the error value and the handler
        return 0;
    }
    int ret = resultOf(_state, -1);
    lua_pop(_state, 2); // the result and the handler
    return ret;
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs)
{
    int ret = 0;
    if (pushFunctionByHandler(handler)) {
        if (numArgs > 0)
            lua_insert(_state, -(numArgs + 1));
        ret = executeFunction(numArgs);
    }
    lua_settop(_state, 0);
    return ret;
}

bool LuaStack::executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& resultArray)
{
    const int top = lua_gettop(_state);
    if (!pushFunctionByHandler(handler)) {
        lua_settop(_state, top); // the arguments stay
        return true;
    }
    if (numArgs > 0)
        lua_insert(_state, -(numArgs + 1));
    pushMessageHandler();
    int handlerIndex = lua_gettop(_state) - numArgs - 1;
    lua_insert(_state, handlerIndex);
    int error = protectedCall(numArgs, numResults, handlerIndex);
    if (error || numResults <= 0) {
        // The call took the arguments: going back to the old top would pad with nils, so they are dropped.
        lua_settop(_state, top - std::min(top, numArgs));
        return false;
    }
    for (int i = 0; i < numResults; ++i) {
        switch (lua_type(_state, -1)) {
        case LUA_TBOOLEAN:
            resultArray.addObject(__Bool::create(lua_toboolean(_state, -1) != 0));
            break;
        case LUA_TNUMBER:
            resultArray.addObject(__Double::create(lua_tonumber(_state, -1)));
            break;
        case LUA_TSTRING: {
            size_t len = 0;
            const char* text = lua_tolstring(_state, -1, &len);
            resultArray.addObject(__String::create(std::string(text, len)));
            break;
        }
        case LUA_TUSERDATA: {
            tolua_Error err;
            if (tolua_is_object(_state, -1, "cc.Ref", 0, &err)) {
                if (auto* object = static_cast<Ref*>(tolua_get_object(_state, -1, nullptr)))
                    resultArray.addObject(object);
            }
            break;
        }
        default:
            break; // nil, tables and functions hold no engine object
        }
        lua_pop(_state, 1);
    }
    lua_settop(_state, top - std::min(top, numArgs));
    return true;
}

bool LuaStack::executeFunctionWithCallback(int handler, int numArgs, int numResults, const std::function<void(lua_State*, int)>& func)
{
    if (!pushFunctionByHandler(handler))
        return true;
    if (numArgs > 0)
        lua_insert(_state, -(numArgs + 1));
    pushMessageHandler();
    int handlerIndex = lua_gettop(_state) - numArgs - 1;
    lua_insert(_state, handlerIndex);
    int error = protectedCall(numArgs, numResults, handlerIndex);
    if (error) {
        lua_pop(_state, 2);
        return false;
    }
    if (numResults > 0 && func)
        func(_state, numResults);
    lua_pop(_state, 1);
    return true;
}

bool LuaStack::handleAssert(const char* msg)
{
    if (_callDepth == 0)
        return false;
    lua_pushfstring(_state, "ASSERT FAILED ON LUA EXECUTE: %s", msg ? msg : "unknown");
    lua_error(_state);
    return true;
}

void LuaStack::setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen)
{
    cleanupXXTEAKeyAndSign();
    if (key && sign && keyLen > 0 && signLen > 0) {
        _xxteaKey = static_cast<char*>(malloc(size_t(keyLen)));
        _xxteaSign = static_cast<char*>(malloc(size_t(signLen)));
        if (_xxteaKey && _xxteaSign) {
            memcpy(_xxteaKey, key, size_t(keyLen));
            memcpy(_xxteaSign, sign, size_t(signLen));
            _xxteaKeyLen = keyLen;
            _xxteaSignLen = signLen;
            _xxteaEnabled = true;
            return;
        }
        cleanupXXTEAKeyAndSign();
    }
    _xxteaEnabled = false;
}

void LuaStack::cleanupXXTEAKeyAndSign()
{
    free(_xxteaKey);
    free(_xxteaSign);
    _xxteaKey = nullptr;
    _xxteaSign = nullptr;
    _xxteaKeyLen = 0;
    _xxteaSignLen = 0;
    // Without a key nothing can be deciphered.
    _xxteaEnabled = false;
}

const char* LuaStack::getXXTEAKey(int* len)
{
    if (_xxteaEnabled && _xxteaKey) {
        if (len)
            *len = _xxteaKeyLen;
        return _xxteaKey;
    }
    return nullptr;
}

const char* LuaStack::getXXTEASign(int* len)
{
    if (_xxteaEnabled && _xxteaSign) {
        if (len)
            *len = _xxteaSignLen;
        return _xxteaSign;
    }
    return nullptr;
}

int LuaStack::luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName)
{
    if (!chunk || chunkSize < 0)
        chunkSize = 0;
    const char* name = chunkName ? chunkName : "?";
    int status;
    if (_xxteaEnabled && chunkSize >= _xxteaSignLen && memcmp(chunk, _xxteaSign, size_t(_xxteaSignLen)) == 0) {
        uint32_t len = 0;
        unsigned char* plain = xxtea_decrypt(reinterpret_cast<const unsigned char*>(chunk) + _xxteaSignLen, uint32_t(chunkSize - _xxteaSignLen),
                                             reinterpret_cast<const unsigned char*>(_xxteaKey), uint32_t(_xxteaKeyLen), &len);
        if (!plain) {
            // A failed deciphering usually loads an empty chunk; an error keeps a wrong key from passing as success.
            lua_pushfstring(L, "%s: cannot decipher the chunk (wrong key or damaged data)", name);
            status = LUA_ERRSYNTAX;
        } else {
            const char* p = reinterpret_cast<const char*>(plain);
            status = LuaChunk::isBinary(p, len) ? LuaChunk::load(L, p, len, name) : luaL_loadbuffer(L, p, len, name);
            free(plain);
        }
    } else {
        status = LuaChunk::isBinary(chunk, size_t(chunkSize)) ? LuaChunk::load(L, chunk, size_t(chunkSize), name)
                                                               : luaL_loadbuffer(L, chunk, size_t(chunkSize), name);
    }
    if (status != 0)
        log("[LUA ERROR] cannot load chunk: %s", lua_tostring(L, -1));
    return status;
}

bool LuaStack::loadChunksFromZIP(const char* zipFilePath)
{
    pushString(zipFilePath);
    luaLoadChunksFromZIP(_state);
    bool ok = lua_toboolean(_state, -1) != 0;
    lua_pop(_state, 1);
    return ok;
}

int LuaStack::luaLoadChunksFromZIP(lua_State* L)
{
    if (lua_gettop(L) < 1)
        return 0;
    std::string path = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_settop(L, 0);

    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = path.empty() ? std::string() : files->fullPathForFilename(path);
    Data data = path.empty() ? Data() : files->getDataFromFile(fullPath);
    // An archive of no bytes at all (a copy or a packing that did not
    // finish) is said to be empty rather than unreadable.
    if (data.isNull() && !fullPath.empty() && files->isFileExist(fullPath) && files->getFileSize(fullPath) == 0) {
        log("[LUA ERROR] the script archive %s is empty (0 bytes)", path.c_str());
        _archiveFailure = ArchiveFailure::EMPTY;
        lua_pushboolean(L, 0);
        return 1;
    }
    if (data.isNull()) {
        log("[LUA ERROR] cannot read the script archive %s", path.c_str());
        _archiveFailure = ArchiveFailure::UNREADABLE;
        lua_pushboolean(L, 0);
        return 1;
    }
    bool ok = loadChunksFromData(L, data.getBytes(), size_t(data.getSize()), path.c_str());
    lua_pushboolean(L, ok);
    return 1;
}

namespace {

// Every distinct entry name of a chunk archive, in archive order (first
// name, then next names, until the empty name), listed before
// any entry is read. Reading an entry moves the archive's one cursor to it
// (ZipFile::getFileData), so a walk that read as it went would, after the
// first copy of a name that the archive holds twice, go on from the second
// copy and skip the entries between them.
//
// A later entry of a name replaces an earlier one: the archive
// indexes a name to its last copy, whose bytes getFileData returns, so the
// last copy is the one loaded.
std::vector<std::string> chunkArchiveNames(ZipFile& zip)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (std::string entryName = zip.getFirstFilename(); !entryName.empty(); entryName = zip.getNextFilename())
        if (seen.insert(entryName).second)
            names.push_back(entryName);
    return names;
}

// Where a zip archive's end record starts (searched within the last
// 22 + 65535 bytes, where the zip library looks for it), or -1 when there
// is none: without one the bytes cannot be opened as an archive.
long zipEndRecord(const unsigned char* bytes, size_t size)
{
    static const unsigned char record[] = {'P', 'K', 5, 6};
    if (size < 22)
        return -1;
    const size_t lowest = size > 22 + 65535 ? size - (22 + 65535) : 0;
    for (size_t at = size - 22 + 1; at-- > lowest;) {
        if (memcmp(bytes + at, record, sizeof record) == 0)
            return long(at);
    }
    return -1;
}

bool hasZipEndRecord(const unsigned char* bytes, size_t size) { return zipEndRecord(bytes, size) >= 0; }

// Bytes that start as a zip archive does (an entry's local header, or the
// end record of an empty archive).
bool startsLikeZip(const unsigned char* bytes, size_t size)
{
    return size >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
           ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6));
}

uint32_t readLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Why a zip whose end record was found cannot be opened: what its end
// record says against the bytes there are.
std::string zipOpenFailure(const unsigned char* bytes, size_t size)
{
    const long at = zipEndRecord(bytes, size);
    if (at < 0)
        return "it has no end record";
    const unsigned char* end = bytes + at;
    const uint64_t directorySize = readLE32(end + 12);
    const uint64_t directoryOffset = readLE32(end + 16);
    if (directoryOffset + directorySize > uint64_t(at))
        return "its directory of entries (" + std::to_string(directorySize) + " bytes at " +
               std::to_string(directoryOffset) + ") lies beyond the " + std::to_string(at) +
               " bytes before its end record";
    return "the zip reader cannot read its directory of entries";
}

} // namespace

bool LuaStack::loadChunksFromData(lua_State* L, const unsigned char* bytes, size_t size, const char* name)
{
    int top = lua_gettop(L);
    unsigned char* plain = nullptr;
    uint32_t plainLen = 0;
    _archiveFailure = ArchiveFailure::NOT_LOADED;
    const bool signedHere =
        _xxteaEnabled && size >= size_t(_xxteaSignLen) && memcmp(bytes, _xxteaSign, size_t(_xxteaSignLen)) == 0;
    // An archive enciphered with another key deciphers to nothing (or, by
    // a rare chance, to bytes that are no zip); one with another signature
    // is taken for a plain zip and is none. Either is said as such, in one
    // line, in place of the zip library's "cannot open".
    _archiveDamage.clear();
    // A damaged archive is said to be damaged, with what is wrong with it; a
    // key or signature that does not match is said as such. Each cause has
    // its own line.
    auto damaged = [this, name](const std::string& why) {
        log("[LUA ERROR] the script archive %s is damaged: %s", name, why.c_str());
        _archiveDamage = why;
        _archiveFailure = ArchiveFailure::DAMAGED;
        return false;
    };
    if (signedHere) {
        const size_t body = size - size_t(_xxteaSignLen);
        if (body > 0xFFFFFFFFu)
            return false;
        // The cipher writes whole 4-byte words, at least two of them.
        if (body < 8 || body % 4 != 0)
            return damaged("after its signature it holds " + std::to_string(body) +
                           " bytes, which are not whole 4-byte words of enciphered data (the file was cut short or "
                           "changed after it was packed)");
        plain = xxtea_decrypt(bytes + _xxteaSignLen, uint32_t(body), reinterpret_cast<const unsigned char*>(_xxteaKey),
                              uint32_t(_xxteaKeyLen), &plainLen);
        if (!plain) {
            log("[LUA ERROR] cannot decipher the script archive %s with the key this game sets", name);
            _archiveFailure = ArchiveFailure::NOT_DECIPHERED;
            return false;
        }
        // Another key deciphers to a length that does not fit (all but
        // about one time in a billion); a length that fits and bytes that
        // are no zip are damage.
        if (!hasZipEndRecord(plain, plainLen)) {
            free(plain);
            return damaged("it deciphers with the key this game sets, but what it holds is not a zip archive (no end "
                           "record)");
        }
        bytes = plain;
        size = plainLen;
    } else if (!hasZipEndRecord(bytes, size)) {
        if (startsLikeZip(bytes, size))
            return damaged("it begins as a zip archive but has no end record: the file was cut short (" +
                           std::to_string(size) + " bytes)");
        if (_xxteaEnabled) {
            log("[LUA ERROR] the script archive %s is not a zip and does not begin with the signature this game sets",
                name);
            _archiveFailure = ArchiveFailure::NOT_DECIPHERED;
            return false;
        }
    }
    // package.preload, read and written raw: a script may have replaced
    // either table or given it metamethods, and a Lua error raised here
    // would leave the archive and its buffers behind (or, at launch, outside
    // any protected call, end the process).
    lua_pushstring(L, "package");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "preload");
        lua_rawget(L, -2);
    }
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        free(plain);
        log("[LUA ERROR] cannot load the script archive %s: package.preload is not a table", name);
        return false;
    }
    int preload = lua_gettop(L);
    // The chunks are gathered in a table of their own and go into
    // package.preload only when every entry was read: an archive refused
    // as damaged leaves none of its modules behind.
    lua_newtable(L);
    int loaded = lua_gettop(L);
    ZipFile* zip = ZipFile::createWithBuffer(bytes, (unsigned long)size);
    if (!zip) {
        lua_settop(L, top);
        const bool zipLike = hasZipEndRecord(bytes, size);
        const std::string why = zipLike ? zipOpenFailure(bytes, size) : std::string();
        free(plain);
        if (zipLike)
            return damaged(why);
        log("[LUA ERROR] %s is not a script archive", name);
        return false;
    }
    // Entries the zip reader cannot read intact (it logs why, by name), and
    // the first entry in a method it cannot unpack.
    std::vector<std::string> unreadable;
    std::string unsupported;
    for (const std::string& entryName : chunkArchiveNames(*zip)) {
        ssize_t entrySize = 0;
        unsigned char* entry = zip->getFileData(entryName, &entrySize);
        if (!entry) {
            const int method = zip->getEntryMethod(entryName);
            if (method >= 0 && !ZipUtils::isSupportedZipMethod(unsigned(method))) {
                if (unsupported.empty())
                    unsupported = ZipUtils::unsupportedZipMethodText(entryName, unsigned(method));
            } else {
                unreadable.push_back(entryName);
            }
        }
        if (entry && entrySize > 0) {
            if (luaLoadBuffer(L, reinterpret_cast<const char*>(entry), int(entrySize), entryName.c_str()) == 0) {
                // The key is the name as the archive spells it, every byte
                // of it.
                lua_pushlstring(L, entryName.data(), entryName.size());
                lua_insert(L, -2);
                lua_rawset(L, loaded);
            } else {
                lua_pop(L, 1); // logged by luaLoadBuffer
            }
        }
        free(entry);
    }
    delete zip;
    free(plain);
    if (unreadable.empty() && unsupported.empty()) {
        lua_pushnil(L);
        while (lua_next(L, loaded) != 0) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, preload);
        }
    }
    lua_settop(L, top);
    if (!unsupported.empty()) {
        log("[LUA ERROR] the script archive %s cannot be loaded: %s", name, unsupported.c_str());
        _archiveDamage = unsupported;
        _archiveFailure = ArchiveFailure::UNSUPPORTED_METHOD;
        return false;
    }
    if (!unreadable.empty()) {
        std::string list;
        for (size_t i = 0; i < unreadable.size() && i < 8; ++i)
            list += (i ? ", " : "") + unreadable[i];
        if (unreadable.size() > 8)
            list += ", ...";
        return damaged(std::string(unreadable.size() == 1 ? "the entry " : "the entries ") + list +
                       " cannot be read intact (the zip reader's reason is logged above)");
    }
    _archiveFailure = ArchiveFailure::NONE;
    return true;
}

} // namespace cc
