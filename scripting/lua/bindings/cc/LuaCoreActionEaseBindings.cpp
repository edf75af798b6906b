// The instant actions and the ease actions of the core module: one row per
// Lua method.

#include "lua/bindings/cc/LuaCoreActionRows.h"

#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"
#include "lua/tolua_fix.h"

#include "2d/Node.h"
#include "base/ScriptSupport.h"

#include <memory>
#include <typeinfo>

namespace cc {
namespace lua {

namespace {

// ---- instant actions ----

RemoveSelf* removeSelfCreate0() { return RemoveSelf::create(); }
RemoveSelf* removeSelfCreate1(bool cleanup) { return RemoveSelf::create(cleanup); }

const MethodRow kShowRows[] = {row<SINGLE>("create", S<&Show::create>{})};
const MethodRow kHideRows[] = {row<SINGLE>("create", S<&Hide::create>{})};
const MethodRow kToggleVisibilityRows[] = {row<SINGLE>("create", S<&ToggleVisibility::create>{})};
const MethodRow kRemoveSelfRows[] = {row<DEFAULTS>("create", S<removeSelfCreate0>{}, S<removeSelfCreate1>{})};
const MethodRow kFlipXRows[] = {row<SINGLE>("create", S<&FlipX::create>{})};
const MethodRow kFlipYRows[] = {row<SINGLE>("create", S<&FlipY::create>{})};
const MethodRow kPlaceRows[] = {row<SINGLE>("create", S<&Place::create>{})};

// nil releases the stored selector target and leaves none.
void callFuncSetTargetCallback(CallFunc* self, Opt<Ref*> target) { self->setTargetCallback(target); }

// A call-function action made from Lua: its Lua function is the
// CALL_FUNC_ACTION handler of the action itself (released when the action is
// destroyed), and it is called with the running action's target and, on the
// first run only, the data table given to create. A clone registers the same
// Lua function under a handler id of its own, so it lives independently of
// the action it was made from; clones share the data, so the data reference
// is released exactly once.
struct ScriptCallData {
    lua_State* L = nullptr;
    int ref = LUA_NOREF;

    // The data value, or nothing once it has been used.
    void release()
    {
        if (ref != LUA_NOREF && stateIsOpen())
            luaL_unref(L, LUA_REGISTRYINDEX, ref);
        ref = LUA_NOREF;
    }
    ~ScriptCallData() { release(); }

    // Actions may outlive the Lua engine that made them.
    bool stateIsOpen() const
    {
        auto* engine = dynamic_cast<LuaEngine*>(ScriptEngineManager::peekScriptEngine());
        return engine && engine->getLuaStack() && engine->getLuaStack()->getLuaState() == L;
    }
};

class ScriptCallFunc : public CallFunc {
public:
    static ScriptCallFunc* make(std::shared_ptr<ScriptCallData> data)
    {
        auto* action = new ScriptCallFunc();
        action->_data = std::move(data);
        action->autorelease();
        return action;
    }

    // Clones never reach Lua, so nothing else would drop their handlers; the
    // address could then pass them on to the next action made there.
    ~ScriptCallFunc() override
    {
        if (ScriptHandlerMgr* handlers = ScriptHandlerMgr::peekInstance())
            handlers->removeObjectAllHandlers(this);
    }

    void execute() override
    {
        if (!_data->stateIsOpen())
            return;
        int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(this, ScriptHandlerMgr::HandlerType::CALL_FUNC_ACTION);
        if (!handler)
            return;
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        lua_State* L = _data->L;
        if (_target)
            stack->pushObject(_target, "cc.Node");
        else
            stack->pushNil();
        int args = 1;
        if (_data->ref != LUA_NOREF) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, _data->ref);
            if (lua_istable(L, -1))
                args = 2;
            else
                lua_pop(L, 1);
            _data->release();
        }
        stack->executeFunctionByHandler(handler, args);
        stack->clean();
    }

    // Null for an action without a Lua handler (none made, or unregistered).
    ScriptCallFunc* clone() const override
    {
        auto* self = const_cast<ScriptCallFunc*>(this);
        int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(self, ScriptHandlerMgr::HandlerType::CALL_FUNC_ACTION);
        if (!handler || !_data->stateIsOpen())
            return nullptr;
        int copied = LuaEngine::getInstance()->reallocateScriptHandler(handler);
        if (copied <= 0)
            return nullptr;
        ScriptCallFunc* action = make(_data);
        ScriptHandlerMgr::getInstance()->registerScriptHandler(action, copied, ScriptHandlerMgr::HandlerType::CALL_FUNC_ACTION);
        return action;
    }
    ScriptCallFunc* reverse() const override { return clone(); }

private:
    std::shared_ptr<ScriptCallData> _data;
};

// create(handler[, data]): a handler that is not a function gives an action
// that calls nothing.
int callFuncCreate(lua_State* L, int argc)
{
    int handler = lua_isfunction(L, 2) ? toluafix_register_function(L, 2, 0) : 0;
    int ref = LUA_NOREF;
    if (argc == 2) {
        lua_pushvalue(L, 3);
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    auto data = std::make_shared<ScriptCallData>();
    data->L = L;
    data->ref = ref;
    ScriptCallFunc* action = ScriptCallFunc::make(std::move(data));
    if (handler)
        ScriptHandlerMgr::getInstance()->registerScriptHandler(action, handler, ScriptHandlerMgr::HandlerType::CALL_FUNC_ACTION);
    // The action and its clones reach Lua as cc.CallFunc.
    const char* typeName = typeid(ScriptCallFunc).name();
    if (g_luaType.find(typeName) == g_luaType.end())
        setLuaTypeName(typeName, "cc.CallFunc");
    object_to_luaval(L, "cc.CallFunc", static_cast<CallFunc*>(action));
    return 1;
}

const MethodRow kCallFuncHandRows[] = {
    row<SINGLE, 1>("create", Raw<callFuncCreate, 1, 2>{}).withCount(text::COUNT_A),
};

const MethodRow kCallFuncRows[] = {
    row<SINGLE>("execute", M<&CallFunc::execute>{}),
    row<SINGLE>("getTargetCallback", M<&CallFunc::getTargetCallback>{}),
    row<SINGLE>("setTargetCallback", F<callFuncSetTargetCallback>{}),
};

// ---- the ease layers ----

const MethodRow kActionEaseRows[] = {row<SINGLE>("getInnerAction", M<&ActionEase::getInnerAction>{})};

const MethodRow kEaseRateActionRows[] = {
    row<SINGLE>("setRate", M<&EaseRateAction::setRate>{}),
    row<SINGLE>("getRate", M<&EaseRateAction::getRate>{}),
};

const MethodRow kEaseElasticRows[] = {
    row<SINGLE>("setPeriod", M<&EaseElastic::setPeriod>{}),
    row<SINGLE>("getPeriod", M<&EaseElastic::getPeriod>{}),
};

const MethodRow kEaseBezierActionRows[] = {
    row<SINGLE>("setBezierParamer", M<&EaseBezierAction::setBezierParamer>{}),
    row<SINGLE>("create", S<&EaseBezierAction::create>{}),
};

// ---- concrete eases: one create each ----

template <class E>
struct EaseRows {
    static const MethodRow rows[1];
};
template <class E>
const MethodRow EaseRows<E>::rows[1] = {row<SINGLE>("create", S<&E::create>{})};

// The elastic eases: the action alone (the default period) or with a period.
template <class E>
struct ElasticRows {
    static constexpr E* (*create1)(ActionInterval*) = &E::create;
    static constexpr E* (*create2)(ActionInterval*, float) = &E::create;
    static const MethodRow rows[1];
};
template <class E>
const MethodRow ElasticRows<E>::rows[1] = {
    row<OVERLOADED_BARE, 2>("create", S<ElasticRows<E>::create1>{}, S<ElasticRows<E>::create2>{}),
};

template <class E>
void declareEase(std::vector<ClassDecl>& out, const char* base)
{
    out.push_back(declareClass<E>(base, EaseRows<E>::rows));
}

} // namespace

void declareActionEaseClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<Show>("cc.ActionInstant", kShowRows));
    out.push_back(declareClass<Hide>("cc.ActionInstant", kHideRows));
    out.push_back(declareClass<ToggleVisibility>("cc.ActionInstant", kToggleVisibilityRows));
    out.push_back(declareClass<RemoveSelf>("cc.ActionInstant", kRemoveSelfRows));
    out.push_back(declareClass<FlipX>("cc.ActionInstant", kFlipXRows));
    out.push_back(declareClass<FlipY>("cc.ActionInstant", kFlipYRows));
    out.push_back(declareClass<Place>("cc.ActionInstant", kPlaceRows));
    out.push_back(declareClass<CallFunc>("cc.ActionInstant", kCallFuncRows).withHandRows(kCallFuncHandRows));

    out.push_back(declareClass<ActionEase>("cc.ActionInterval", kActionEaseRows));
    out.push_back(declareClass<EaseRateAction>("cc.ActionEase", kEaseRateActionRows));
    out.push_back(declareClass<EaseElastic>("cc.ActionEase", kEaseElasticRows));
    out.push_back(declareClass<EaseBounce>("cc.ActionEase"));
    out.push_back(declareClass<EaseBezierAction>("cc.ActionEase", kEaseBezierActionRows));
    declareEase<EaseIn>(out, "cc.EaseRateAction");
    declareEase<EaseOut>(out, "cc.EaseRateAction");
    declareEase<EaseInOut>(out, "cc.EaseRateAction");
    out.push_back(declareClass<EaseElasticIn>("cc.EaseElastic", ElasticRows<EaseElasticIn>::rows));
    out.push_back(declareClass<EaseElasticOut>("cc.EaseElastic", ElasticRows<EaseElasticOut>::rows));
    out.push_back(declareClass<EaseElasticInOut>("cc.EaseElastic", ElasticRows<EaseElasticInOut>::rows));
    declareEase<EaseBounceIn>(out, "cc.EaseBounce");
    declareEase<EaseBounceOut>(out, "cc.EaseBounce");
    declareEase<EaseBounceInOut>(out, "cc.EaseBounce");
    declareEase<EaseExponentialIn>(out, "cc.ActionEase");
    declareEase<EaseExponentialOut>(out, "cc.ActionEase");
    declareEase<EaseExponentialInOut>(out, "cc.ActionEase");
    declareEase<EaseSineIn>(out, "cc.ActionEase");
    declareEase<EaseSineOut>(out, "cc.ActionEase");
    declareEase<EaseSineInOut>(out, "cc.ActionEase");
    declareEase<EaseBackIn>(out, "cc.ActionEase");
    declareEase<EaseBackOut>(out, "cc.ActionEase");
    declareEase<EaseBackInOut>(out, "cc.ActionEase");
    declareEase<EaseQuadraticActionIn>(out, "cc.ActionEase");
    declareEase<EaseQuadraticActionOut>(out, "cc.ActionEase");
    declareEase<EaseQuadraticActionInOut>(out, "cc.ActionEase");
    declareEase<EaseQuarticActionIn>(out, "cc.ActionEase");
    declareEase<EaseQuarticActionOut>(out, "cc.ActionEase");
    declareEase<EaseQuarticActionInOut>(out, "cc.ActionEase");
    declareEase<EaseQuinticActionIn>(out, "cc.ActionEase");
    declareEase<EaseQuinticActionOut>(out, "cc.ActionEase");
    declareEase<EaseQuinticActionInOut>(out, "cc.ActionEase");
    declareEase<EaseCircleActionIn>(out, "cc.ActionEase");
    declareEase<EaseCircleActionOut>(out, "cc.ActionEase");
    declareEase<EaseCircleActionInOut>(out, "cc.ActionEase");
    declareEase<EaseCubicActionIn>(out, "cc.ActionEase");
    declareEase<EaseCubicActionOut>(out, "cc.ActionEase");
    declareEase<EaseCubicActionInOut>(out, "cc.ActionEase");
}

} // namespace lua
} // namespace cc
