/*
 * Carries engine events and script requests into one shared Lua stack and brings the script's
 * integer result back. A singleton owns the stack. sendEvent and handleEvent receive a type with
 * an untyped payload, cast the payload to the struct which that type implies, and mostly look up
 * the handler registered for the native object. Arguments are pushed first, then the function runs
 * by handler id with a matching argument count, and the stack is usually cleaned afterwards.
 * Rejected payloads and absent handlers give 0. Teardown releases the stack, then drops the
 * handler ids and notification observers that referred to it.
 */
#include "lua/LuaEngine.h"

#include "director/Director.h"
#include "base/EventAcceleration.h"
#include "base/Event.h"
#include "base/EventCustom.h"
#include "base/NotificationCentre.h"
#include "base/Touch.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "lua/LuaConversions.h"
#include "lua/LuaNativeObjects.h"
#include "lua/LuaNodeManager.h"

namespace cc {

namespace {
// Set by getInstance and reset by the destructor, so it is null both before first use and after
// the engine is deleted.
LuaEngine* s_engine = nullptr;

using HT = ScriptHandlerMgr::HandlerType;

// Callers treat 0 as "no handler registered" and return before pushing anything.
int handlerOf(void* object, HT kind) { return ScriptHandlerMgr::getInstance()->getObjectHandler(object, kind); }

// Scripts receive touch positions in GL coordinates, while touches report view coordinates; both
// layer touch handlers convert here.
Vec2 toGL(const Vec2& p)
{
    return Director::getInstance()->convertToGL(p);
}
} // namespace

// Creates the engine on first use. When init fails the engine is deleted and null is returned, so
// a later call tries again. An engine returned from here therefore has a stack, which is why the
// other methods use _stack without a null check.
LuaEngine* LuaEngine::getInstance()
{
    if (!s_engine) {
        s_engine = new (std::nothrow) LuaEngine();
        // The pointer is stored before init runs, so a nested getInstance call during init would
        // get this object and not build a second one.
        if (s_engine && !s_engine->init()) {
            delete s_engine;
            s_engine = nullptr;
        }
    }
    return s_engine;
}

// Never creates the engine: the result is null when none exists, which suits callers that must not
// start Lua as a side effect.
LuaEngine* LuaEngine::peekInstance() { return s_engine; }

bool LuaEngine::init()
{
    _stack = LuaStack::create();
    if (!_stack)
        return false;
    // This reference is the engine's own and is balanced by the release in the destructor.
    _stack->retain();
    return true;
}

LuaEngine::~LuaEngine()
{
    // Cleared first, so peekInstance called during the rest of the teardown gives null and not a
    // half-destroyed engine.
    if (s_engine == this)
        s_engine = nullptr;
    if (_stack)
        _stack->release();
    // Handler ids belonged to the closed state.
    ScriptHandlerMgr::destroyInstance();
    // A null centre has no observers to forget.
    if (NotificationCentre* centre = NotificationCentre::peekInstance())
        centre->forgetScriptObservers();
}

// Ends everything the script side holds for an object: its entry in the stack, its registered
// handlers, then its touch companion. Leaving the handlers registered would keep them filed under
// an address that a later object may reuse.
void LuaEngine::removeScriptObjectByObject(Ref* obj)
{
    _stack->removeScriptObjectByObject(obj);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(obj);
    // A destroyed node's touch companion stops serving it, so the touch
    // manager never reaches a freed node.
    LuaNodeManager::nodeDestroyed(obj);
}

// Goes to the native-object registry and not to the stack, because an object known only by pointer
// has no script ids to remove it by.
void LuaEngine::removeScriptObjectByPointer(void* object) { lua::nativeObjectDestroyed(object); }

void LuaEngine::removeScriptHandler(int handler) { _stack->removeScriptHandler(handler); }

int LuaEngine::reallocateScriptHandler(int handler)
{
    int id = _stack->reallocateScriptHandler(handler);
    _stack->clean();
    return id;
}

// The result is kept in a local before the stack is cleaned, so it does not depend on anything
// clean() removes. The other execute methods follow the same order.
int LuaEngine::executeString(const char* codes)
{
    int ret = _stack->executeString(codes);
    _stack->clean();
    return ret;
}

int LuaEngine::executeScriptFile(const char* filename)
{
    int ret = _stack->executeScriptFile(filename);
    _stack->clean();
    return ret;
}

int LuaEngine::executeGlobalFunction(const char* functionName)
{
    int ret = _stack->executeGlobalFunction(functionName);
    _stack->clean();
    return ret;
}

bool LuaEngine::handleAssert(const char* msg)
{
    bool ret = _stack->handleAssert(msg);
    _stack->clean();
    return ret;
}

// Calls the global Lua function __onParseConfig with the type and the text. True means it gave a
// non-zero result; a missing function gives false.
bool LuaEngine::parseConfig(ConfigType type, const std::string& str)
{
    lua_State* L = _stack->getLuaState();
    lua_getglobal(L, "__onParseConfig");
    if (!lua_isfunction(L, -1)) {
        // lua_getglobal pushes one value even when the global is absent (nil), so it has to be
        // popped to leave the stack as it was.
        lua_pop(L, 1);
        return false;
    }
    // The function already lies on the stack, and Lua expects its arguments above it in order.
    _stack->pushInt(int(type));
    _stack->pushString(str.c_str(), int(str.size()));
    return _stack->executeFunction(2) != 0;
}

// The node parameter is ignored; the script gets only the elapsed time.
int LuaEngine::executeSchedule(int handler, float dt, Node*)
{
    if (!handler)
        return 0;
    _stack->pushFloat(dt);
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

int LuaEngine::executeEvent(int handler, const char* eventName, Ref* source, const char* sourceTypeName)
{
    _stack->pushString(eventName);
    // A null source is left out entirely and not passed as nil, so the handler sees one argument
    // or two. The count given to the call below must follow the same test.
    if (source)
        _stack->pushObject(source, sourceTypeName ? sourceTypeName : "cc.Ref");
    int ret = _stack->executeFunctionByHandler(handler, source ? 2 : 1);
    _stack->clean();
    return ret;
}

int LuaEngine::executeNotificationEvent(NotificationCentre* centre, const char* name)
{
    if (!centre || !name)
        return 0;
    // The handler id comes from the centre's own observer list, not from ScriptHandlerMgr.
    int handler = centre->findObserverHandler(name);
    if (!handler)
        return 0;
    _stack->pushString(name);
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

// The type alone decides how data is cast, so a sender must pair the two correctly. Null data
// gives 0 in each handler, as does a type not listed here.
int LuaEngine::sendEvent(ScriptEvent* evt)
{
    if (!evt)
        return 0;
    switch (evt->type) {
    case kNodeEvent:
        return handleNodeEvent(evt->data);
    case kMenuClickedEvent:
        return handleMenuClickedEvent(evt->data);
    case kCallFuncEvent:
        return handleCallFuncActionEvent(evt->data);
    case kScheduleEvent:
        return handleScheduler(evt->data);
    case kTouchEvent:
        return handleTouchEvent(evt->data);
    case kTouchesEvent:
        return handleTouchesEvent(evt->data);
    case kKeypadEvent:
        return handleKeypadEvent(evt->data);
    case kAccelerometerEvent:
        return handleAccelerometerEvent(evt->data);
    case kControlEvent:
        return handleControlEvent(evt->data);
    case kCommonEvent:
        return handleCommonEvent(evt->data);
    default:
        return 0;
    }
}

// Here value points to an int that indexes the names below; 2, for example, calls the script with
// "enterTransitionFinish".
int LuaEngine::handleNodeEvent(void* data)
{
    auto* d = static_cast<BasicScriptData*>(data);
    if (!d || !d->nativeObject || !d->value)
        return 0;
    int handler = handlerOf(d->nativeObject, HT::NODE_STATE);
    if (!handler)
        return 0;
    static const char* const names[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart", "cleanup"};
    int action = *static_cast<int*>(d->value);
    // Must precede the array access, since the action comes straight from the payload.
    if (action < 0 || action > 4)
        return 0;
    _stack->pushString(names[action]);
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

int LuaEngine::handleMenuClickedEvent(void* data)
{
    auto* d = static_cast<BasicScriptData*>(data);
    if (!d || !d->nativeObject)
        return 0;
    int handler = handlerOf(d->nativeObject, HT::MENU_ITEM_TAP);
    if (!handler)
        return 0;
    // The payload holds a void*, so the sender must have stored an address that is valid as a
    // Node*. The same address is the key of the handler lookup above.
    auto* item = static_cast<Node*>(d->nativeObject);
    _stack->pushInt(item->getTag());
    _stack->pushObject(item, "cc.MenuItem");
    int ret = _stack->executeFunctionByHandler(handler, 2);
    _stack->clean();
    return ret;
}

int LuaEngine::handleCallFuncActionEvent(void* data)
{
    auto* d = static_cast<BasicScriptData*>(data);
    if (!d || !d->nativeObject)
        return 0;
    int handler = handlerOf(d->nativeObject, HT::CALL_FUNC_ACTION);
    if (!handler)
        return 0;
    // Here value is the node itself, not a pointer to a value, and it may be null: the handler
    // then runs without arguments.
    auto* target = static_cast<Node*>(d->value);
    if (target)
        _stack->pushObject(target, "cc.Node");
    int ret = _stack->executeFunctionByHandler(handler, target ? 1 : 0);
    _stack->clean();
    return ret;
}

// The payload carries the handler id itself, so no lookup by object is needed.
int LuaEngine::handleScheduler(void* data)
{
    auto* d = static_cast<SchedulerScriptData*>(data);
    if (!d)
        return 0;
    _stack->pushFloat(d->elapse);
    int ret = _stack->executeFunctionByHandler(d->handler, 1);
    _stack->clean();
    return ret;
}

namespace {
// Gives null for a phase outside 0 to 3, which makes both touch handlers drop the event. Phase 1
// gives "moved", phase 4 gives null.
const char* phaseName(int phase)
{
    static const char* const names[] = {"began", "moved", "ended", "cancelled"};
    return phase >= 0 && phase <= 3 ? names[phase] : nullptr;
}
} // namespace

// The script gets the phase name, x and y as three separate arguments, unlike the table that
// handleTouchesEvent builds.
int LuaEngine::handleTouchEvent(void* data)
{
    auto* d = static_cast<TouchScriptData*>(data);
    if (!d || !d->nativeObject || !d->touch)
        return 0;
    int handler = handlerOf(d->nativeObject, HT::LAYER_TOUCH);
    const char* phase = phaseName(d->actionType);
    if (!handler || !phase)
        return 0;
    Vec2 p = toGL(d->touch->getLocationInView());
    _stack->pushString(phase);
    _stack->pushFloat(p.x);
    _stack->pushFloat(p.y);
    int ret = _stack->executeFunctionByHandler(handler, 3);
    _stack->clean();
    return ret;
}

// Passes the phase and one flat array holding x, y and id for each touch in turn. Two touches fill
// entries 1 to 6, with the second touch at 4, 5 and 6, so a script steps through it by threes.
int LuaEngine::handleTouchesEvent(void* data)
{
    auto* d = static_cast<TouchesScriptData*>(data);
    if (!d || !d->nativeObject || d->touches.empty())
        return 0;
    int handler = handlerOf(d->nativeObject, HT::LAYER_TOUCH);
    const char* phase = phaseName(d->actionType);
    if (!handler || !phase)
        return 0;
    lua_State* L = _stack->getLuaState();
    _stack->pushString(phase);
    lua_newtable(L);
    int i = 1;
    for (Touch* touch : d->touches) {
        Vec2 p = toGL(touch->getLocationInView());
        lua_pushnumber(L, p.x);
        // The value is on top and the table just below it, hence -2. lua_rawseti pops the value,
        // which brings the table back to the top for the next entry.
        lua_rawseti(L, -2, i++);
        lua_pushnumber(L, p.y);
        lua_rawseti(L, -2, i++);
        lua_pushnumber(L, touch->getID());
        lua_rawseti(L, -2, i++);
    }
    int ret = _stack->executeFunctionByHandler(handler, 2);
    _stack->clean();
    return ret;
}

int LuaEngine::handleKeypadEvent(void* data)
{
    auto* d = static_cast<KeypadScriptData*>(data);
    if (!d || !d->nativeObject)
        return 0;
    int handler = handlerOf(d->nativeObject, HT::LAYER_KEYPAD);
    if (!handler)
        return 0;
    // Only these two codes reach the script; for other keys the function returns 0 with nothing
    // pushed.
    const char* name = d->actionType == 7 ? "backClicked" : d->actionType == 18 ? "menuClicked" : nullptr;
    if (!name)
        return 0;
    _stack->pushString(name);
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

int LuaEngine::handleAccelerometerEvent(void* data)
{
    auto* d = static_cast<BasicScriptData*>(data);
    if (!d || !d->nativeObject || !d->value)
        return 0;
    int handler = handlerOf(d->nativeObject, HT::LAYER_ACCELEROMETER);
    if (!handler)
        return 0;
    auto* a = static_cast<Acceleration*>(d->value);
    // The readings are narrowed to float on this path, while the acceleration listener in
    // handleEvent pushes them without a cast.
    _stack->pushFloat(float(a->x));
    _stack->pushFloat(float(a->y));
    _stack->pushFloat(float(a->z));
    _stack->pushFloat(float(a->timestamp));
    int ret = _stack->executeFunctionByHandler(handler, 4);
    _stack->clean();
    return ret;
}

// Runs one handler for each set bit from 0 to 8 that has one. The result is that of the last
// handler run, or 0 when none ran.
int LuaEngine::handleControlEvent(void* data)
{
    auto* d = static_cast<BasicScriptData*>(data);
    if (!d || !d->nativeObject || !d->value)
        return 0;
    int mask = *static_cast<int*>(d->value);
    int ret = 0;
    for (int i = 0; i <= 8; ++i) {
        if (!(mask & (1 << i)))
            continue;
        // Bit i maps to the handler type i places after CONTROL_DOWN, so those nine enumerators
        // must stay consecutive and in bit order. A mask of 5 (bits 0 and 2) looks up CONTROL_DOWN
        // and CONTROL_DOWN + 2.
        int handler = handlerOf(d->nativeObject, HT(int(HT::CONTROL_DOWN) + i));
        if (!handler)
            continue;
        _stack->pushObject(static_cast<Ref*>(d->nativeObject), "cc.Ref");
        // The script gets the whole mask, not just the bit that selected this handler. Both
        // arguments are pushed anew on each pass because the stack is cleaned after each call.
        _stack->pushInt(mask);
        ret = _stack->executeFunctionByHandler(handler, 2);
        _stack->clean();
    }
    return ret;
}

int LuaEngine::handleCommonEvent(void* data)
{
    auto* d = static_cast<CommonScriptData*>(data);
    if (!d || !d->handler)
        return 0;
    _stack->pushString(d->eventName);
    // An empty class name falls back to "cc.Ref". As in executeEvent, a null source is left out
    // and the argument count drops to 1.
    if (d->eventSource)
        _stack->pushObject(d->eventSource, d->eventSourceClassName[0] ? d->eventSourceClassName : "cc.Ref");
    int ret = _stack->executeFunctionByHandler(d->handler, d->eventSource ? 2 : 1);
    _stack->clean();
    return ret;
}

// Serves the handlers registered by type. The branch taken decides what value points to, pushes
// the arguments and sets args to their number; a new branch must keep those three in step.
// Rejecting branches return before their first push, so they leave nothing on the stack.
int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType type, void* data)
{
    auto* d = static_cast<BasicScriptData*>(data);
    if (!d || !d->nativeObject || !d->value)
        return 0;
    int handler = handlerOf(d->nativeObject, type);
    if (!handler)
        return 0;
    lua_State* L = _stack->getLuaState();
    int k = int(type);
    int args = 0;
    if (k == int(HT::SCROLL_VIEW_SCROLLED) || k == int(HT::SCROLL_VIEW_ZOOMED)) {
        _stack->pushObject(static_cast<Ref*>(d->nativeObject), "cc.TableView");
        // The range tests here and below rely on the order of the enumerators: one inserted inside
        // a range would be handled with that range's payload type.
        args = 1;
    } else if (k >= int(HT::TABLE_CELL_TOUCH) && k <= int(HT::TABLE_CELL_RECYCLE)) {
        // `value` points to the cell.
        Ref* cell = *static_cast<Ref**>(d->value);
        if (!cell)
            return 0;
        _stack->pushObject(static_cast<Ref*>(d->nativeObject), "cc.TableView");
        _stack->pushObject(cell, "cc.TableViewCell");
        args = 2;
    } else if (k == int(HT::ASSETS_UPDATE_PROGRESS) || k == int(HT::ASSETS_UPDATE_ERROR)) {
        _stack->pushInt(*static_cast<int*>(d->value));
        args = 1;
    } else if (k == int(HT::ASSETS_UPDATE_SUCCESS)) {
        // The handler gets no arguments, yet value must still be non-null to pass the check at the
        // top.
        args = 0;
    } else if (k == int(HT::LISTENER_ACCELERATION)) {
        // A local view of the sender's payload: the member order and types must match what the
        // sender lays out, since the cast below checks nothing.
        struct AccelerationData {
            Acceleration* acc;
            Event* event;
        };
        auto* a = static_cast<AccelerationData*>(d->value);
        if (!a->acc)
            return 0;
        // The event comes first, then x, y, z and the timestamp, which makes five arguments.
        _stack->pushObject(a->event, "cc.Event");
        lua_pushnumber(L, a->acc->x);
        lua_pushnumber(L, a->acc->y);
        lua_pushnumber(L, a->acc->z);
        lua_pushnumber(L, a->acc->timestamp);
        args = 5;
    } else if (k == int(HT::LISTENER_CUSTOM)) {
        // Here value is the event object itself, not a struct that holds it.
        _stack->pushObject(static_cast<EventCustom*>(d->value), "cc.EventCustom");
        args = 1;
    } else if (k == int(HT::LISTENER_KEY_DOWN) || k == int(HT::LISTENER_KEY_UP)) {
        auto* kd = static_cast<KeyboardListenerData*>(d->value);
        _stack->pushInt(kd->keyCode);
        _stack->pushObject(kd->event, "cc.Event");
        args = 2;
    } else if (k >= int(HT::LISTENER_TOUCH_BEGIN) && k <= int(HT::LISTENER_TOUCH_CANCEL)) {
        auto* td = static_cast<TouchListenerData*>(d->value);
        if (!td->touch || !td->event)
            return 0;
        _stack->pushObject(td->touch, "cc.Touch");
        _stack->pushObject(td->event, "cc.Event");
        args = 2;
    } else if (k >= int(HT::LISTENER_TOUCHES_BEGIN) && k <= int(HT::LISTENER_TOUCHES_CANCEL)) {
        auto* td = static_cast<TouchesListenerData*>(d->value);
        if (!td->event || td->touches.empty())
            return 0;
        // The table is filled before the event is pushed, since index -2 below reaches it only
        // while it lies directly under the new touch. The script gets the array of touches first,
        // then the event.
        lua_newtable(L);
        int i = 1;
        for (Touch* t : td->touches) {
            _stack->pushObject(t, "cc.Touch");
            lua_rawseti(L, -2, i++);
        }
        _stack->pushObject(td->event, "cc.Event");
        args = 2;
    } else if (k >= int(HT::LISTENER_MOUSE_DOWN) && k <= int(HT::LISTENER_MOUSE_SCROLL)) {
        auto* md = static_cast<MouseListenerData*>(d->value);
        if (!md->event)
            return 0;
        _stack->pushObject(md->event, "cc.Event");
        args = 1;
    } else if (k == int(HT::ARMATURE_NOTICE)) {
        // The payload is nested: eventType says which struct, or plain float, eventData points to.
        // An unknown eventType returns 0 before anything is pushed.
        auto* e = static_cast<ArmatureWrapperEvent*>(d->value);
        if (!e->eventData)
            return 0;
        if (e->eventType == ArmatureWrapperEvent::MOVEMENT) {
            auto* m = static_cast<ArmatureMovementEvent*>(e->eventData);
            _stack->pushObject(m->armature, "ccs.Armature");
            _stack->pushInt(m->movementType);
            _stack->pushString(m->movementID.c_str(), int(m->movementID.size()));
            args = 3;
        } else if (e->eventType == ArmatureWrapperEvent::FRAME) {
            auto* f = static_cast<ArmatureFrameEvent*>(e->eventData);
            _stack->pushObject(f->bone, "ccs.Bone");
            _stack->pushString(f->frameEventName.c_str(), int(f->frameEventName.size()));
            _stack->pushInt(f->originFrameIndex);
            _stack->pushInt(f->currentFrameIndex);
            args = 4;
        } else if (e->eventType == ArmatureWrapperEvent::LOAD_PROGRESS) {
            _stack->pushFloat(*static_cast<float*>(e->eventData));
            args = 1;
        } else {
            return 0;
        }
        // The armature's listeners return nothing: the handler's result is
        // dropped.
        _stack->executeFunctionByHandler(handler, args);
        _stack->clean();
        return 0;
    } else {
        return 0;
    }
    // Shared by the branches that fall through; args must equal the number of values they left on
    // the stack.
    int ret = _stack->executeFunctionByHandler(handler, args);
    _stack->clean();
    return ret;
}

// Asks the script for values and hands them to func, which reads them from the Lua stack. The
// return value only tells whether the call succeeded (1) or not (0); it is not the script's
// answer.
int LuaEngine::handleEventWithResults(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                                      const std::function<void(lua_State*, int)>& func)
{
    // Table-view data sources: cell size (2 results), cell for an index and
    // cell count (1 result each).
    int k = int(type);
    if (k < int(HT::TABLE_CELL_SIZE) || k > int(HT::TABLE_CELL_COUNT))
        return 0;
    auto* d = static_cast<BasicScriptData*>(data);
    // numResults only has to be positive; the number of results requested is set by the type
    // further down. A non-null value is required even for the cell count, which never reads it.
    if (numResults <= 0 || !d || !d->nativeObject || !d->value)
        return 0;
    int handler = handlerOf(d->nativeObject, type);
    if (!handler)
        return 0;
    _stack->pushObject(static_cast<Ref*>(d->nativeObject), "cc.TableView");
    int args = 1;
    if (k != int(HT::TABLE_CELL_COUNT)) {
        // The cell index is read as an int64_t, so the sender must point value at an integer of
        // that width. A count request skips this and passes the table view alone.
        _stack->pushLong(long(*static_cast<int64_t*>(d->value)));
        args = 2;
    }
    int results = k == int(HT::TABLE_CELL_SIZE) ? 2 : 1;
    return _stack->executeFunctionWithCallback(handler, args, results, func) ? 1 : 0;
}

} // namespace cc
