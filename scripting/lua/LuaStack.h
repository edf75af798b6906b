#pragma once
// The one Lua interpreter state of the process: creating it builds the
// Lua-side API (standard libraries, ownership tables, print and
// release_print, the always-present binding modules in their fixed order,
// the script file loader). It runs strings, files, global functions and
// handler functions in protected calls, pushes native values, and keeps the
// script cipher key and signature that chunk loading checks.

#include "base/Ref.h"
#include "base/Vector.h"
#include "lua/LuaHeaders.h"
#include "lua/LuaValue.h"

#include <functional>

namespace cc {

class __Array;

class LuaStack : public Ref {
public:
    // Places of the binding modules in the stack's initialisation, in the
    // order they run. Modules of later parts of the program add themselves
    // with addModule before the engine is created.
    enum ModuleSlot {
        SLOT_CORE = 100,              // the core module `cc`
        SLOT_GL = 200,                // cc.GLNode, cc.DrawPrimitives, gl
        SLOT_CORE_MANUAL = 300,       // hand-written core functions
        SLOT_UTILS = 400,             // cc.utils
        SLOT_MATRIX = 500,            // mat4_* and vec3_cross
        SLOT_EXPERIMENTAL = 600,      // ccexp
        SLOT_EXPERIMENTAL_MANUAL = 700,
        SLOT_GL_NODE_HANDLERS = 800,
        SLOT_PHYSICS = 900,
        SLOT_PHYSICS_MANUAL = 1000,
        SLOT_OBJC_BRIDGE = 1100,      // LuaObjcBridge
        SLOT_DEPRECATED = 1200,
        SLOT_DEPRECATED_MANUAL = 1300,
        SLOT_SCRIPT_HANDLER_MGR = 1400, // ScriptHandlerMgr
    };
    using ModuleRegister = int (*)(lua_State*);
    // Adds a module to every stack created afterwards. A second module in
    // the same slot runs after the first. The bridge's own modules are
    // added by the bridge itself.
    static void addModule(int slot, const char* name, ModuleRegister reg);
    // The names of the modules in their running order (for the manifest).
    static std::vector<std::string> moduleNames();

    static LuaStack* create();
    ~LuaStack() override;
    bool init();
    lua_State* getLuaState() const { return _state; }

    virtual void addSearchPath(const char* path);
    virtual void addLuaLoader(lua_CFunction func);
    virtual int reload(const char* moduleFileName);
    virtual void removeScriptObjectByObject(Ref* object);
    virtual void removeScriptHandler(int handler);
    virtual int reallocateScriptHandler(int handler);
    virtual int executeString(const char* codes);
    virtual int executeScriptFile(const char* filename);
    virtual int executeGlobalFunction(const char* functionName);
    virtual void clean();
    virtual void pushInt(int intValue);
    virtual void pushFloat(float floatValue);
    virtual void pushLong(long longValue);
    virtual void pushBoolean(bool boolValue);
    virtual void pushString(const char* stringValue);
    virtual void pushString(const char* stringValue, int length);
    virtual void pushNil();
    virtual void pushObject(Ref* objectValue, const char* typeName);
    virtual void pushLuaValue(const LuaValue& value);
    virtual void pushLuaValueDict(const LuaValueDict& dict);
    virtual void pushLuaValueArray(const LuaValueArray& array);
    virtual bool pushFunctionByHandler(int handler);
    virtual int executeFunction(int numArgs);
    virtual int executeFunctionByHandler(int handler, int numArgs);
    // Calls the handler and appends its numResults results, last first, to
    // the array as boxed booleans, numbers and strings or as the engine
    // objects they hold (values holding none are skipped). False when the
    // call fails or asks for no results; true for a handler that names no
    // function.
    virtual bool executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& resultArray);
    virtual bool executeFunctionWithCallback(int handler, int numArgs, int numResults, const std::function<void(lua_State*, int)>& func);
    virtual bool handleAssert(const char* msg);
    virtual void setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen);
    virtual void cleanupXXTEAKeyAndSign();
    virtual const char* getXXTEAKey(int* len);
    virtual const char* getXXTEASign(int* len);

    // Loads a chunk: enciphered (the signature first) or plain, source or
    // precompiled. 0 and the function pushed, or an error status and the
    // message pushed (and a log line).
    int luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);
    // Loads every entry of a chunk archive into package.preload.
    bool loadChunksFromZIP(const char* zipFilePath);
    // The same for Lua: the path on the stack top, one boolean result.
    int luaLoadChunksFromZIP(lua_State* L);
    // The archive in memory (enciphered as a whole or not); `name` is used in
    // log lines. False when it cannot be deciphered or opened.
    bool loadChunksFromData(lua_State* L, const unsigned char* bytes, size_t size, const char* name);

    // Why the last archive load gave false.
    enum class ArchiveFailure {
        NONE,
        // The file cannot be read.
        UNREADABLE,
        // Enciphered with another key, or neither a zip nor enciphered with
        // this stack's signature: the key and signature do not match the
        // packer's.
        NOT_DECIPHERED,
        // Bytes that are not a zip, or package.preload is not a table.
        NOT_LOADED,
        // Cut short or changed after packing: what is wrong is in
        // lastArchiveDamage().
        DAMAGED,
        // An entry is compressed in a method other than stored or deflate:
        // the entry and its method are in lastArchiveDamage().
        UNSUPPORTED_METHOD,
        // The file is there and holds no bytes at all.
        EMPTY,
    };
    ArchiveFailure lastArchiveFailure() const { return _archiveFailure; }
    const std::string& lastArchiveDamage() const { return _archiveDamage; }

    int getCallDepth() const { return _callDepth; }

protected:
    LuaStack() = default;
    // Pushes the message handler for a protected call: the scripts'
    // __G__TRACKBACK__, or the bridge's own reporter when there is none.
    void pushMessageHandler();
    // lua_pcall, counted in the call depth.
    int protectedCall(int numArgs, int numResults, int handlerIndex);

    lua_State* _state = nullptr;
    int _callDepth = 0;
    bool _xxteaEnabled = false;
    char* _xxteaKey = nullptr;
    int _xxteaKeyLen = 0;
    char* _xxteaSign = nullptr;
    int _xxteaSignLen = 0;
    ArchiveFailure _archiveFailure = ArchiveFailure::NONE;
    std::string _archiveDamage;
};

// Registers the optional modules (audio, network, builder, editor, UI,
// extension, skeleton, 3-D, audio engine, in that order) that later parts of
// the program add with addOptionalLuaModule; the launch handler calls it.
enum LuaOptionalModule {
    LUA_MODULE_AUDIO = 100,
    LUA_MODULE_NETWORK = 200,
    LUA_MODULE_BUILDER = 300,
    LUA_MODULE_EDITOR = 400,
    LUA_MODULE_UI = 500,
    LUA_MODULE_EXTENSION = 600,
    LUA_MODULE_SKELETON = 700,
    LUA_MODULE_3D = 800,
    LUA_MODULE_AUDIO_ENGINE = 900,
};
void addOptionalLuaModule(int order, const char* name, LuaStack::ModuleRegister reg);
int lua_module_register(lua_State* L);

// Adds cjson, zlib and lfs (and those added later) to package.preload.
void addPreloadedLuaModule(const char* name, lua_CFunction open);
void luaopen_lua_extensions_more(lua_State* L);

} // namespace cc
