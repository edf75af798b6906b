/*
 * Maps each object's address to a list of pairs of handler kind and Lua handler id, and exposes
 * that map to scripts. Registering a kind first drops the pair already held for it, and dropped
 * ids go back to the script engine through releaseHandler. The Lua functions check their
 * arguments, turn the script function into an id through toluafix and then call the same methods
 * that native code uses. They all work on one lazily created manager, which peekInstance returns
 * without creating it.
 */
#include "lua/ScriptHandlerMgr.h"

#include "base/Ref.h"
#include "base/ScriptSupport.h"
#include "lua/LuaConversions.h"
#include "lua/tolua_fix.h"

namespace cc {

namespace {
ScriptHandlerMgr* s_instance = nullptr;

// Does nothing when there is no script engine, so handlers can still be dropped after it is gone.
void releaseHandler(int handler)
{
    if (ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine())
        engine->removeScriptHandler(handler);
}
} // namespace

ScriptHandlerMgr* ScriptHandlerMgr::getInstance()
{
    if (!s_instance)
        s_instance = new ScriptHandlerMgr();
    return s_instance;
}

ScriptHandlerMgr* ScriptHandlerMgr::peekInstance() { return s_instance; }

void ScriptHandlerMgr::destroyInstance()
{
    delete s_instance;
    // Clearing the pointer makes peekInstance report null and lets a later getInstance build a
    // new, empty manager.
    s_instance = nullptr;
}

void ScriptHandlerMgr::registerScriptHandler(void* object, int handler, HandlerType kind)
{
    if (!object)
        return;
    // Keeps at most one pair of this kind in the list; getObjectHandler stops at the first match
    // and would otherwise go on returning the old id.
    unregisterScriptHandler(object, kind);
    _mapObjectHandlers[object].emplace_back(kind, handler);
}

void ScriptHandlerMgr::unregisterScriptHandler(void* object, HandlerType kind)
{
    if (!object)
        return;
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end())
        return;
    auto& list = it->second;
    for (auto p = list.begin(); p != list.end(); ++p) {
        if (p->first == kind) {
            // The id is read before erase invalidates the iterator, and the pair is gone before
            // the engine is called.
            int handler = p->second;
            list.erase(p);
            releaseHandler(handler);
            return;
        }
    }
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object)
{
    if (!object)
        return;
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end())
        return;
    // The list is moved out and its entry erased before any release, so a release that led back
    // into this manager would find no entry and could not disturb the loop.
    std::vector<std::pair<HandlerType, int>> list = std::move(it->second);
    _mapObjectHandlers.erase(it);
    for (const auto& p : list)
        releaseHandler(p.second);
}

// Returns 0 when the object has no handler of that kind; toluafix_register_function numbers
// functions from 1, so 0 is free to mean none.
int ScriptHandlerMgr::getObjectHandler(void* object, HandlerType kind) const
{
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end())
        return 0;
    for (const auto& p : it->second)
        if (p.first == kind)
            return p.second;
    return 0;
}

// For an object whose only pair is CONTROL_DOWN, 7, the next number would be 8, which is below
// 10000, so the first custom handler gets 10000 and one added right after it 10001. The caller
// needs the returned kind to look the handler up or unregister it.
ScriptHandlerMgr::HandlerType ScriptHandlerMgr::addCustomHandler(void* object, int handler)
{
    auto& list = _mapObjectHandlers[object];
    int kind = int(HandlerType::FIRST_CUSTOM_KIND);
    // Usually one past the last pair's kind; never below the first custom
    // kind here, so that a custom handler cannot take a built-in kind.
    if (!list.empty() && int(list.back().first) + 1 > kind)
        kind = int(list.back().first) + 1;
    list.emplace_back(HandlerType(kind), handler);
    return HandlerType(kind);
}

// ---- the Lua usertype ----

namespace {

int getInstanceLua(lua_State* L)
{
    tolua_Error err = {0, 0, nullptr};
    if (!tolua_is_class_table(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_is_no_object(L, 2, &err)) {
        // tolua_raise_error leaves through luaL_error, which does not return, so the return after
        // it is never reached.
        tolua_raise_error(L, "#ferror in function 'getInstance'.", &err);
        return 0;
    }
    // The manager is not a Ref, so it is pushed by its address alone, without the id that
    // toluafix_push_object gives to engine objects.
    tolua_push_object(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr");
    return 1;
}

// The object argument may be any engine object or nil.
bool isRefOrNil(lua_State* L, int lo, tolua_Error* err) { return tolua_is_object(L, lo, "cc.Ref", 0, err); }

// The receiver: a "ScriptHandlerMgr" userdata or nil, as tolua's object
// check has it; a failure fills the error record. A nil or destroyed
// receiver passes here and meets the null-self error of each function, after
// the other arguments are checked.
bool checkSelf(lua_State* L, tolua_Error* err) { return tolua_is_object(L, 1, "ScriptHandlerMgr", 0, err); }

int registerLua(lua_State* L)
{
    tolua_Error err = {0, 0, nullptr};
    if (!checkSelf(L, &err) || !isRefOrNil(L, 2, &err) || !toluafix_is_function(L, 3, "LUA_FUNCTION", 0, &err)
        || !tolua_is_number(L, 4, 0, &err) || !tolua_is_no_object(L, 5, &err)) {
        tolua_raise_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_get_object(L, 1, nullptr));
    if (!self) {
        tolua_raise_error(L, "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_registerScriptHandler00'\n", nullptr);
        return 0;
    }
    auto* object = static_cast<Ref*>(tolua_get_object(L, 2, nullptr));
    int kind = luaNumberToInt32(lua_tonumber(L, 4));
    // Registered only after all checks have passed: an error raised later would leave the function
    // in the mapping with no id handed to anyone.
    int handler = toluafix_register_function(L, 3, 0);
    self->registerScriptHandler(object, handler, ScriptHandlerMgr::HandlerType(kind));
    return 0;
}

int unregisterLua(lua_State* L)
{
    tolua_Error err = {0, 0, nullptr};
    if (!checkSelf(L, &err) || !isRefOrNil(L, 2, &err) || !tolua_is_number(L, 3, 0, &err) || !tolua_is_no_object(L, 4, &err)) {
        tolua_raise_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
        return 0;
    }
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_get_object(L, 1, nullptr));
    if (!self) {
        tolua_raise_error(L, "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_unregisterScriptHandler00'\n", nullptr);
        return 0;
    }
    // A nil object reads as null here, and the call below then does nothing.
    auto* object = static_cast<Ref*>(tolua_get_object(L, 2, nullptr));
    self->unregisterScriptHandler(object, ScriptHandlerMgr::HandlerType(luaNumberToInt32(lua_tonumber(L, 3))));
    return 0;
}

int removeAllLua(lua_State* L)
{
    tolua_Error err = {0, 0, nullptr};
    if (!checkSelf(L, &err) || !isRefOrNil(L, 2, &err) || !tolua_is_no_object(L, 3, &err)) {
        tolua_raise_error(L, "#ferror in function 'removeObjectAllHandlers'.", &err);
        return 0;
    }
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_get_object(L, 1, nullptr));
    if (!self) {
        tolua_raise_error(L, "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_removeObjectAllHandlers00'\n", nullptr);
        return 0;
    }
    // The untyped pointer matches the key used at registration, because casting from void pointer
    // to Ref and back keeps the address.
    self->removeObjectAllHandlers(tolua_get_object(L, 2, nullptr));
    return 0;
}

} // namespace

// The order matters: the state's tables must exist before types are declared, and the type's
// metatable before the class that looks it up. Opening the class as a module puts its metatable on
// the stack, so the functions land there. Each begin pushes one value that its matching end pops.
// The null collector sets no function for Lua to free the manager with.
int tolua_ScriptHandlerMgr_open(lua_State* L)
{
    tolua_prepare_state(L);
    tolua_declare_type(L, "ScheduleHandlerDelegate");
    tolua_declare_type(L, "ScriptHandlerMgr");
    tolua_declare_module(L, nullptr, 0);
    tolua_begin_module(L, nullptr);
    tolua_declare_class(L, "ScriptHandlerMgr", "ScriptHandlerMgr", "", nullptr);
    tolua_begin_module(L, "ScriptHandlerMgr");
    tolua_add_function(L, "getInstance", getInstanceLua);
    tolua_add_function(L, "registerScriptHandler", registerLua);
    tolua_add_function(L, "unregisterScriptHandler", unregisterLua);
    tolua_add_function(L, "removeObjectAllHandlers", removeAllLua);
    tolua_end_module(L);
    tolua_end_module(L);
    return 1;
}

} // namespace cc
