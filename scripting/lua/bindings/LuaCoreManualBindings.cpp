// Hand-written functions of the core module, added to classes the generated
// rows have already registered.

#include "lua/bindings/LuaCoreBindings.h"

#include "2d/Node.h"
#include "lua/ScriptHandlerMgr.h"

namespace cc {

using namespace lua;

namespace {

// Hand-written: the node's enter/exit/cleanup handler.
void nodeRegisterScriptHandler(Node* self, LuaFunction f)
{
    // The manager files the handler id under the pair of node and NODE_STATE;
    // nodeUnregisterScriptHandler has to pass the same kind to reach this entry.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(self, f.handler, ScriptHandlerMgr::HandlerType::NODE_STATE);
}
void nodeUnregisterScriptHandler(Node* self)
{
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(self, ScriptHandlerMgr::HandlerType::NODE_STATE);
}
// The handler id goes straight to the node rather than through ScriptHandlerMgr, so it is no
// NODE_STATE entry and nodeUnregisterScriptHandler does not name it.
void nodeScheduleUpdate(Node* self, LuaFunction f, int priority) { self->scheduleUpdateWithPriorityLua(f.handler, priority); }

const MethodRow kNodeManualRows[] = {
    row<SINGLE>("registerScriptHandler", F<nodeRegisterScriptHandler>{}),
    row<SINGLE>("unregisterScriptHandler", F<nodeUnregisterScriptHandler>{}),
    row<SINGLE>("scheduleUpdateWithPriorityLua", F<nodeScheduleUpdate>{}),
};

} // namespace

int register_all_cc_core_manual(lua_State* L)
{
    lua_getglobal(L, "cc");
    // lua_getglobal pushes a value even when cc is missing (nil), so this path pops as well and
    // leaves the stack as it was.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    // The cc table stays on the stack top during this call and is popped only afterwards.
    extendClass(L, classRow("Node", "cc.Node", "cc.Ref", "", kNodeManualRows));
    lua_pop(L, 1);
    return 0;
}

} // namespace cc
