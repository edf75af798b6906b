// cc.FileUtils and cc.UserDefault (one row per Lua method), then the
// hand-written functions of files, settings, the console and the texture
// cache.

#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "director/Console.h"
#include "director/Director.h"
#include "base/Scheduler.h"
#include "platform/UserDefault.h"
#include "lua/LuaEngine.h"
#include "lua/ScriptHandlerMgr.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <typeinfo>

namespace cc {
namespace lua {

namespace {

// Detaches the userdata of a process-wide object that is about to be
// destroyed, so that later calls through it raise instead of reaching freed
// memory.
void detachPlainObject(lua_State* L, const char* type, void* object)
{
    // The stack height is noted here and restored at the end, so the branches between may leave
    // their values where they are.
    int top = lua_gettop(L);
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        // tolua maps each object's address to its userdata in a table called tolua_ubox. The
        // class's metatable is asked first; if it has no such table, the shared one in the
        // registry is used.
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        if (lua_istable(L, -1)) {
            int ubox = lua_gettop(L);
            lua_pushlightuserdata(L, object);
            lua_rawget(L, ubox);
            // The userdata itself stays alive as long as a script refers to it. Clearing the
            // pointer inside it reaches every script variable that holds this userdata.
            if (lua_type(L, -1) == LUA_TUSERDATA)
                *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
            // The entry has to go as well. If a later object were created at the same address,
            // pushing it would otherwise find the old, emptied userdata.
            lua_pushlightuserdata(L, object);
            lua_pushnil(L);
            lua_rawset(L, ubox);
        }
    }
    lua_settop(L, top);
}

lua_State* currentLuaState()
{
    // Null when no Lua engine exists. The destroy functions then skip the detaching and destroy
    // the object all the same.
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack()->getLuaState() : nullptr;
}

} // namespace

// The file-access object, pushed as a plain userdata.
template <>
struct Push<FileUtils*> {
    // Pushed by type name alone, without the reference counting that objects derived from cc.Ref
    // get. Lua does not own the instance, which is why destroying it needs the detaching above.
    static void push(lua_State* L, FileUtils* v) { tolua_push_object(L, v, "cc.FileUtils"); }
};

namespace {

// ---- cc.FileUtils ----

FileUtils* fileUtilsGetInstance() { return FileUtils::getInstance(); }
void fileUtilsDestroyInstance()
{
    // Detaching comes first because the object's address is the key of the lookup, and after
    // destruction it would no longer be a valid one.
    if (lua_State* L = currentLuaState())
        detachPlainObject(L, "cc.FileUtils", FileUtils::getInstance());
    FileUtils::destroyInstance();
}
void fileUtilsSetSearchRootPath(FileUtils* self, const char* path) { self->setSearchRootPath(path); }
void fileUtilsSetWritablePath(FileUtils* self, const char* path) { self->setWritablePath(path); }
// The size the script gives usually goes to the parser as it stands; it is bounded by
// the text actually passed (up to its first zero byte), so the parser never reads past it.
ValueMap fileUtilsGetValueMapFromData(FileUtils* self, StringView data, int size)
{
    // The search stops at data.size, so text without a zero byte is not read beyond its end.
    size_t length = strnlen(data.data, data.size);
    // Example: 10 bytes with the first zero at index 4 give a length of 4. A size of 8 is cut to
    // 4, 3 stays 3, and -1 becomes 0. The negative case is tested first, since a negative int
    // converted to size_t would turn into a huge number.
    int bounded = size < 0 ? 0 : (size_t(size) > length ? int(length) : size);
    return self->getValueMapFromData(data.data, bounded);
}
// Lua numbers are doubles, which hold whole numbers exactly up to 2^53, so the conversion keeps
// sizes that would not fit in a 32-bit int.
double fileUtilsGetFileSize(FileUtils* self, const std::string& path) { return double(self->getFileSize(path)); }
// The form without the flag passes false, which puts the new path behind those already there. The
// resolution orders below follow the same pattern.
void fileUtilsAddSearchPath1(FileUtils* self, const std::string& path) { self->addSearchPath(path, false); }
void fileUtilsAddSearchPath2(FileUtils* self, const std::string& path, bool front) { self->addSearchPath(path, front); }
void fileUtilsAddOrder1(FileUtils* self, const std::string& order) { self->addSearchResolutionsOrder(order, false); }
void fileUtilsAddOrder2(FileUtils* self, const std::string& order, bool front) { self->addSearchResolutionsOrder(order, front); }

int fileUtilsReadString(lua_State* L, int argc);
int userDefaultGetInstance(lua_State* L, int argc);

// Most rows bind a member directly. The F rows go through a function above where an argument is
// bounded, converted or given a default, and the two S rows are called on the class without an
// instance.
const MethodRow fileUtilsRows[] = {
        row<SINGLE>("fullPathForFilename", M<&FileUtils::fullPathForFilename>{}),
        // The file's text up to its first zero byte: written by hand.
        row<SINGLE, 1>("getStringFromFile", Raw<fileUtilsReadString, 1>{}).withCount(text::COUNT_A).withArgs(text::COUNT_A),
        row<SINGLE>("setFilenameLookupDictionary", M<&FileUtils::setFilenameLookupDictionary>{}),
        row<SINGLE>("removeFile", M<&FileUtils::removeFile>{}),
        row<SINGLE>("isAbsolutePath", M<&FileUtils::isAbsolutePath>{}),
        row<SINGLE>("renameFile", M<&FileUtils::renameFile>{}),
        row<SINGLE>("setSearchRootPath", F<fileUtilsSetSearchRootPath>{}),
        named(row<SINGLE>("loadFilenameLookup", M<&FileUtils::loadFilenameLookupDictionaryFromFile>{}),
              "cc.FileUtils:loadFilenameLookupDictionaryFromFile", "lua_cc_FileUtils_loadFilenameLookupDictionaryFromFile"),
        row<SINGLE>("isPopupNotify", M<&FileUtils::isPopupNotify>{}),
        row<SINGLE>("getValueVectorFromFile", M<&FileUtils::getValueVectorFromFile>{}),
        row<SINGLE>("getSearchPaths", M<&FileUtils::getSearchPaths>{}),
        row<SINGLE>("writeToFile", M<&FileUtils::writeToFile>{}),
        row<SINGLE>("getValueMapFromFile", M<&FileUtils::getValueMapFromFile>{}),
        row<SINGLE>("getValueMapFromData", F<fileUtilsGetValueMapFromData>{}),
        row<SINGLE>("removeDirectory", M<&FileUtils::removeDirectory>{}),
        row<SINGLE>("setSearchPaths", M<&FileUtils::setSearchPaths>{}),
        row<SINGLE>("getFileSize", F<fileUtilsGetFileSize>{}),
        row<SINGLE>("setSearchResolutionsOrder", M<&FileUtils::setSearchResolutionsOrder>{}),
        row<DEFAULTS>("addSearchResolutionsOrder", F<fileUtilsAddOrder1>{}, F<fileUtilsAddOrder2>{}),
        row<DEFAULTS>("addSearchPath", F<fileUtilsAddSearchPath1>{}, F<fileUtilsAddSearchPath2>{}),
        row<SINGLE>("isFileExist", M<&FileUtils::isFileExist>{}),
        row<SINGLE>("purgeCachedEntries", M<&FileUtils::purgeCachedEntries>{}),
        row<SINGLE>("fullPathFromRelativeFile", M<&FileUtils::fullPathFromRelativeFile>{}),
        row<SINGLE>("setWritablePath", F<fileUtilsSetWritablePath>{}),
        row<SINGLE>("setPopupNotify", M<&FileUtils::setPopupNotify>{}),
        row<SINGLE>("isDirectoryExist", M<&FileUtils::isDirectoryExist>{}),
        row<SINGLE>("getSearchResolutionsOrder", M<&FileUtils::getSearchResolutionsOrder>{}),
        row<SINGLE>("createDirectory", M<&FileUtils::createDirectory>{}),
        row<SINGLE>("getWritablePath", M<&FileUtils::getWritablePath>{}),
        row<SINGLE>("destroyInstance", S<fileUtilsDestroyInstance>{}),
        row<SINGLE>("getInstance", S<fileUtilsGetInstance>{}),
};

// ---- cc.UserDefault ----

// Keys are read as text up to their first zero byte.
void udSetInteger(UserDefault* self, const char* key, int v) { self->setIntegerForKey(key, v); }
void udSetDouble(UserDefault* self, const char* key, double v) { self->setDoubleForKey(key, v); }
void udSetFloat(UserDefault* self, const char* key, float v) { self->setFloatForKey(key, v); }
void udSetBool(UserDefault* self, const char* key, bool v) { self->setBoolForKey(key, v); }
void udSetString(UserDefault* self, const char* key, const std::string& v) { self->setStringForKey(key, v); }
// Each getter comes in two forms. The one with only a key leaves the fallback value to
// UserDefault, the other passes on the script's own.
int udGetInteger1(UserDefault* self, const char* key) { return self->getIntegerForKey(key); }
int udGetInteger2(UserDefault* self, const char* key, int d) { return self->getIntegerForKey(key, d); }
float udGetFloat1(UserDefault* self, const char* key) { return self->getFloatForKey(key); }
float udGetFloat2(UserDefault* self, const char* key, float d) { return self->getFloatForKey(key, d); }
double udGetDouble1(UserDefault* self, const char* key) { return self->getDoubleForKey(key); }
double udGetDouble2(UserDefault* self, const char* key, double d) { return self->getDoubleForKey(key, d); }
bool udGetBool1(UserDefault* self, const char* key) { return self->getBoolForKey(key); }
bool udGetBool2(UserDefault* self, const char* key, bool d) { return self->getBoolForKey(key, d); }
std::string udGetString1(UserDefault* self, const char* key) { return self->getStringForKey(key); }
std::string udGetString2(UserDefault* self, const char* key, const std::string& d) { return self->getStringForKey(key, d); }
void udDestroyInstance()
{
    // The instance is tested for null before it is used as a lookup key. As with cc.FileUtils, the
    // Lua side is detached before the object is destroyed.
    if (lua_State* L = currentLuaState())
        if (UserDefault* ud = UserDefault::getInstance())
            detachPlainObject(L, "cc.UserDefault", ud);
    UserDefault::destroyInstance();
}
std::string udGetXMLFilePath() { return UserDefault::getXMLFilePath(); }

// In the OVERLOADED rows the form with a default value stands before the form that takes only a
// key.
const MethodRow userDefaultRows[] = {
        row<SINGLE>("setIntegerForKey", F<udSetInteger>{}),
        row<OVERLOADED, 1>("getFloatForKey", F<udGetFloat2>{}, F<udGetFloat1>{}),
        row<OVERLOADED, 1>("getBoolForKey", F<udGetBool2>{}, F<udGetBool1>{}),
        row<SINGLE>("setDoubleForKey", F<udSetDouble>{}),
        row<SINGLE>("setFloatForKey", F<udSetFloat>{}),
        row<OVERLOADED, 1>("getStringForKey", F<udGetString2>{}, F<udGetString1>{}),
        row<SINGLE>("setStringForKey", F<udSetString>{}),
        row<SINGLE>("flush", M<&UserDefault::flush>{}),
        row<OVERLOADED, 1>("getIntegerForKey", F<udGetInteger2>{}, F<udGetInteger1>{}),
        row<OVERLOADED, 1>("getDoubleForKey", F<udGetDouble2>{}, F<udGetDouble1>{}),
        row<SINGLE>("setBoolForKey", F<udSetBool>{}),
        row<SINGLE>("destroyInstance", S<udDestroyInstance>{}),
        row<SINGLE>("getXMLFilePath", S<udGetXMLFilePath>{}),
        row<SINGLE>("isXMLFileExist", S<&UserDefault::isXMLFileExist>{}),
        // Written by hand.
        row<SINGLE, 0>("getInstance", Raw<userDefaultGetInstance, 0>{}).withCount(text::COUNT_A),
};

} // namespace

// ---- hand-written functions ----

namespace {

// Gives 0 for anything that is not a number. Lua also accepts numeric text here, so the string "3"
// gives 3.
int luaInt(lua_State* L, int lo) { return lua_isnumber(L, lo) ? luaNumberToInt32(lua_tonumber(L, lo)) : 0; }

} // namespace

// cc.Console:wait(seconds): the calling thread sleeps.
int consoleWait(lua_State* L, Console*, int)
{
    int seconds = luaInt(L, 2);
    // Zero, negative and non-numeric values return at once. The product is formed in 64 bits:
    // 3,000,000 seconds are 3,000,000,000 milliseconds, more than a 32-bit int can hold.
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(int64_t(seconds) * 1000));
    return 0;
}

namespace {


} // namespace

// cc.Console:send(fd, text): all of the text's bytes in one send. A peer
// that has gone away gives an error result, not a signal that ends the
// process.
int consoleSend(lua_State* L, Console*, int)
{
    int fd = luaInt(L, 2);
    size_t size = 0;
    const char* text = lua_isstring(L, 3) ? lua_tolstring(L, 3, &size) : "";
    // The length comes from Lua and not from a search for a zero byte, so text with zero bytes
    // inside is passed in full. A negative descriptor is skipped, and the result of send is not
    // reported to the script.
    if (fd >= 0)
        (void)::send(fd, text, size, MSG_NOSIGNAL);
    return 0;
}

namespace {


// Runs a Lua console command on the main thread.
void runConsoleCommand(int handler, int fd, const std::string& args)
{
    // The command was queued earlier, and the engine may have gone by the time it runs.
    LuaEngine* engine = LuaEngine::peekInstance();
    if (!engine)
        return;
    LuaStack* stack = engine->getLuaStack();
    stack->pushInt(fd);
    // The descriptor is pushed before the text, so the Lua function gets them as (fd, args). The 2
    // in the next call must match the number of values pushed.
    stack->pushString(args.c_str(), int(args.size()));
    stack->executeFunctionByHandler(handler, 2);
    stack->clean();
}

void addLuaConsoleCommand(Console* console, const std::string& name, const std::string& help, int handler)
{
    // Files the handler under the console, so the Lua function stays referenced while commands can
    // still call it.
    ScriptHandlerMgr::getInstance()->addCustomHandler(console, handler);
    // The command arrives on the console's thread; the Lua function runs on
    // the main thread through the director's scheduler (held while the
    // command exists).
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // The reference taken here is the one that the deleter below gives back. Copying the command
    // copies only the shared pointer, so the scheduler is released once, when the last copy of the
    // callback is gone.
    scheduler->retain();
    std::shared_ptr<Scheduler> held(scheduler, [](Scheduler* s) { s->release(); });
    Console::Command command;
    command.name = name;
    command.help = help;
    command.callback = [held, handler](int fd, const std::string& args) {
        // The inner lambda holds its own copies of fd and args, because it runs after this
        // callback has returned and a reference to args would then dangle.
        held->performFunctionInMainThread([handler, fd, args] { runConsoleCommand(handler, fd, args); });
    };
    console->addCommand(command);
}

} // namespace

// cc.Console:addCommand({name = ..., help = ...}, function(fd, args) end)
int consoleAddCommand(lua_State* L, Console* console, int)
{
    // Usually any values are taken; a command without a name or a function could never be
    // called, so nothing is registered (or held) for it.
    if (!lua_istable(L, 2) || !lua_isfunction(L, 3))
        return 0;
    // After these two calls the name is at index -2 and the help text at -1. Both stay on the
    // stack until their text has been copied, as Lua may free a string that nothing refers to.
    lua_getfield(L, 2, "name");
    lua_getfield(L, 2, "help");
    size_t nameSize = 0, helpSize = 0;
    const char* name = lua_isstring(L, -2) ? lua_tolstring(L, -2, &nameSize) : "";
    const char* help = lua_isstring(L, -1) ? lua_tolstring(L, -1, &helpSize) : "";
    // This exit comes before the function is registered, so a refused command holds nothing. The
    // two fields must be popped on this path too.
    if (nameSize == 0) {
        lua_pop(L, 2);
        return 0;
    }
    int handler = toluafix_register_function(L, 3, 0);
    // Both texts are cut at their first zero byte: a name of "ab", a zero byte and "c" has a size
    // of 4 and is stored as "ab".
    addLuaConsoleCommand(console, std::string(name, strnlen(name, nameSize)), std::string(help, strnlen(help, helpSize)), handler);
    lua_pop(L, 2);
    return 0;
}

namespace {


// cc.FileUtils:getStringFromFile(name): the file's text up to its first
// zero byte, nil when it cannot be read.
int fileUtilsReadString(lua_State* L, int)
{
    // Numbers pass this test as well, since Lua converts them to text. Other values end in the
    // argument error of the row and not in a nil result.
    if (!lua_isstring(L, 2))
        return BAD_ARGUMENTS;
    const char* name = lua_tostring(L, 2);
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(name);
    // A name that cannot be resolved gives an empty path, and the file is then not asked for at
    // all.
    bool ok = !path.empty() && files->isFileExist(path);
    Data data;
    if (ok)
        data = files->getDataFromFile(path);
    // Null data alone does not mean failure, because an empty file also yields it. The file size
    // decides: with 0 bytes the script gets a string of length 0, with any other size the read
    // failed and it gets nil.
    if (!ok || (data.isNull() && files->getFileSize(path) != 0)) {
        lua_pushnil(L);
        return 1;
    }
    const char* bytes = reinterpret_cast<const char*>(data.getBytes());
    // The length search is limited to the size of the data, as file contents need not end in a
    // zero byte. Null data is not searched.
    size_t size = data.isNull() ? 0 : strnlen(bytes, size_t(data.getSize()));
    lua_pushlstring(L, bytes ? bytes : "", size);
    return 1;
}

// cc.UserDefault:getInstance()
int userDefaultGetInstance(lua_State* L, int)
{
    tolua_push_object(L, UserDefault::getInstance(), "cc.UserDefault");
    return 1;
}

} // namespace

// cc.TextureCache:addImageAsync(path, handler): the handler is called once
// with the texture (nil when loading failed), then released.
int textureCacheAddImageAsync(lua_State* L, TextureCache* cache, int)
{
    const char* path = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
    int handler = toluafix_register_function(L, 3, 0);
    // The handler id is captured by value because the callback can run long after this function
    // has returned. It looks the engine up again for the same reason, and without one there is
    // neither a function to call nor a handler to release.
    cache->addImageAsync(path, [handler](Texture2D* texture) {
        LuaEngine* engine = LuaEngine::peekInstance();
        if (!engine)
            return;
        LuaStack* stack = engine->getLuaStack();
        if (handler) {
            // The texture is pushed first and is the one argument counted in the next call. The
            // stack is cleaned afterwards so that results of the handler do not pile up.
            object_to_luaval(stack->getLuaState(), "cc.Texture2D", texture);
            stack->executeFunctionByHandler(handler, 1);
            stack->clean();
        }
        // Released after the call, not before, since the id must still lead to the Lua function
        // while it runs. Each request registers its own id, so this does not disturb other loads
        // using the same function.
        engine->removeScriptHandler(handler);
    });
    return 0;
}

namespace {


} // namespace

// The number in each Raw is the count of Lua arguments after the receiver. The array length is
// fixed, so a further row needs a larger one or the code does not compile.
const MethodRow kConsoleHandRows[3] = {
    row<SINGLE>("wait", Raw<consoleWait, 1>{}).withCount(text::BARE_COUNT),
    row<SINGLE>("send", Raw<consoleSend, 2>{}).withCount(text::BARE_COUNT),
    row<SINGLE>("addCommand", Raw<consoleAddCommand, 2>{}).withCount(text::BARE_COUNT),
};
// The message is a format that takes the method name and then two integers, the count received and
// the count expected, so a new wording must keep these three in order.
const MethodRow kTextureCacheHandRows[1] = {
    row<SINGLE>("addImageAsync", Raw<textureCacheAddImageAsync, 2>{})
        .withCount(customText("%s function of TextureCache has wrong number of arguments: %d, was expecting %d\n")),
};

void declareFileClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<FileUtils>("", fileUtilsRows));
    out.push_back(declareClass<UserDefault>("", userDefaultRows));
}

} // namespace lua
} // namespace cc
