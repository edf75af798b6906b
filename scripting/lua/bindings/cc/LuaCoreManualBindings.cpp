// Hand-written functions of the core module, stored into the class tables
// the generated registration made: the node's script handler, update and
// two-number setters, layer input, script timers, blend and shader state,
// and polygons. Each function checks its receiver (a live object of its
// class) and its argument count, reads every argument, and only then calls
// the engine; Lua errors are raised with no C++ object alive in the frame.

#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/cc/LuaCoreClassRows.h"
#include "lua/bindings/cc/LuaCoreDrawRows.h"
#include "lua/bindings/cc/LuaCoreLabelRows.h"
#include "lua/bindings/cc/LuaCoreModule2Bindings.h"
#include "lua/bindings/cc/LuaCoreSpecialNodeRows.h"
#include "lua/bindings/cc/LuaUtilsBindings.h"

#include "2d/AtlasNode.h"
#include "2d/Camera.h"
#include "2d/drawnodes/DrawNode.h"
#include "2d/Layer.h"
#include "2d/drawnodes/MotionStreak.h"
#include "2d/Node.h"
#include "2d/PointArray.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouch.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"
#include "platform/Application.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace cc {

using namespace lua;
using HT = ScriptHandlerMgr::HandlerType;

namespace {

// ---- shared helpers ----

// A plain number argument: non-numbers read 0.
lua_Number numberAt(lua_State* L, int lo) { return lua_isnumber(L, lo) ? lua_tonumber(L, lo) : 0; }
// Goes through numberAt, so nil or a table reads 0 and raises nothing, while a numeric string such
// as "12" reads 12.
int intAt(lua_State* L, int lo) { return luaNumberToInt32(numberAt(L, lo)); }
// Clamps to the unsigned range instead of wrapping: -5 gives 0 and 5000000000 gives 4294967295.
// Wrapping would turn a point count of -1 into a huge one.
uint32_t uintAt(lua_State* L, int lo)
{
    int64_t v = luaNumberToInt64(numberAt(L, lo));
    return v < 0 ? 0u : v > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(v);
}

// The Lua length of a table argument, raising Lua's own indexing error for
// a value that cannot be indexed (as reading its entries would).
size_t tableLength(lua_State* L, int lo)
{
    // Getting key 1 makes Lua raise for nil or a number. A value whose metatable answers the
    // lookup, such as a string, does not raise and counts as length 0.
    if (!lua_istable(L, lo)) {
        lua_pushinteger(L, 1);
        lua_gettable(L, lo); // raises "attempt to index ..."
        lua_pop(L, 1);
        return 0;
    }
    return lua_objlen(L, lo);
}

// ---- cc.Layer: script input ----

void releaseRef(Ref* r)
{
    if (r)
        r->release();
}

// A layer's script-input settings and installed listeners, kept as the
// layer's user object. Settings that were never stored read as absent.
class LayerInputState : public Ref {
public:
    // Removal comes first because it needs both the listener and the dispatcher alive; the
    // dispatcher's own reference is given up last. The state has its own reference to the
    // dispatcher, so nothing has to be asked of the layer, which may itself be in destruction.
    ~LayerInputState() override
    {
        // Listeners at a fixed priority are not tied to the layer: end them
        // with it, so that no callback names a destroyed layer.
        removeListener(touchAllAtOnce);
        removeListener(touchOneByOne);
        removeListener(keyboard);
        removeListener(acceleration);
        releaseRef(touchAllAtOnce);
        releaseRef(touchOneByOne);
        releaseRef(keyboard);
        releaseRef(acceleration);
        releaseRef(dispatcher);
    }

    // Takes the listener out of the dispatcher but leaves the slot and its reference as they are;
    // store changes those. Without a listener or a recorded dispatcher it does nothing, so it can
    // be called on a fresh state.
    void removeListener(EventListener* listener)
    {
        if (listener && dispatcher)
            dispatcher->removeEventListener(listener);
    }

    // The new listener is retained before the old one is released, so storing the one already in
    // the slot cannot destroy it. Null empties the slot. Write the listener slots through here, as
    // the destructor releases one reference per slot.
    static void store(EventListener*& slot, EventListener* listener)
    {
        if (listener)
            listener->retain();
        releaseRef(slot);
        slot = listener;
    }

    // The has... flag tells whether a value was stored. Readers combine flag and value, so an
    // unstored setting counts as false or 0.
    bool hasTouchEnabled = false, touchEnabled = false;
    bool hasTouchMode = false;
    int touchMode = 0;
    bool hasPriority = false;
    int priority = 0;
    bool hasSwallow = false, swallow = false;
    bool hasKeyboardEnabled = false, keyboardEnabled = false;
    bool hasAccelerometerEnabled = false, accelerometerEnabled = false;
    EventListener* touchAllAtOnce = nullptr;
    EventListener* touchOneByOne = nullptr;
    EventListener* keyboard = nullptr;
    EventListener* acceleration = nullptr;
    // The dispatcher the listeners were added to (retained).
    EventDispatcher* dispatcher = nullptr;
};

// The cast gives null both for a layer with no user object and for one whose user object is of
// another class; callers treat either as a layer without state.
LayerInputState* inputStateOf(Layer* layer) { return dynamic_cast<LayerInputState*>(layer->getUserObject()); }

// Creating the state replaces whatever user object the layer had. In turn, giving the layer
// another user object later drops the state, and its destructor then removes the listeners. Null
// means the allocation failed, and the callers check for it.
LayerInputState* getOrCreateInputState(Layer* layer)
{
    if (LayerInputState* s = inputStateOf(layer))
        return s;
    auto* s = new (std::nothrow) LayerInputState();
    if (!s)
        return nullptr;
    s->autorelease();
    layer->setUserObject(s);
    return s;
}

// Records the layer's dispatcher in the state before listeners are added, which is what lets
// removeListener and the destructor work. A layer without a dispatcher yields null and leaves the
// record unchanged; callers then install nothing.
EventDispatcher* dispatcherFor(Layer* layer, LayerInputState* s)
{
    EventDispatcher* d = layer->getEventDispatcher();
    if (d && d != s->dispatcher) {
        d->retain();
        releaseRef(s->dispatcher);
        s->dispatcher = d;
    }
    return d;
}

// Returns 0 when there is no script engine as well as when the engine answers 0, so a touch that
// begins without an engine is not claimed. The callers' data objects live on their stacks, so the
// pointer is good for the length of this call.
int sendScriptEvent(ScriptEventType type, void* data)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine();
    if (!engine)
        return 0;
    ScriptEvent event(type, data);
    return engine->sendEvent(&event);
}

// Rebuilds touch input from the stored settings: record the wish, remove both old listeners, then
// create one if enabled. The flags are stored before the dispatcher is looked at, so
// isTouchEnabled reports the request even when nothing could be installed. Enabling twice does not
// double the listener, because the second call removes the first one.
void setTouchEnabledForLayer(Layer* layer, bool enabled)
{
    if (!layer)
        return;
    LayerInputState* s = getOrCreateInputState(layer);
    if (!s)
        return;
    s->hasTouchEnabled = true;
    s->touchEnabled = enabled;
    EventDispatcher* dispatcher = dispatcherFor(layer, s);
    if (dispatcher && (s->touchAllAtOnce || s->touchOneByOne)) {
        dispatcher->removeEventListener(s->touchAllAtOnce);
        dispatcher->removeEventListener(s->touchOneByOne);
        LayerInputState::store(s->touchAllAtOnce, nullptr);
        LayerInputState::store(s->touchOneByOne, nullptr);
    }
    if (!enabled || !dispatcher)
        return;
    EventListener* listener = nullptr;
    // A stored mode other than 0 means one touch at a time; 0 or no stored mode means touches in
    // batches.
    if (s->hasTouchMode && s->touchMode != 0) {
        auto* one = EventListenerTouchOneByOne::create();
        // Swallowing belongs to the one-by-one listener, so the setting has no effect in the other
        // mode. It is read at this moment; a later change needs reinstallTouch to take hold.
        one->setSwallowTouches(s->hasSwallow && s->swallow);
        // The closures hold the bare layer pointer: retaining the layer would make layer, state
        // and listener keep each other alive. The pointer stays good because the state goes with
        // the layer and removes the listeners. The leading number is the phase: 0 began, 1 moved,
        // 2 ended, 3 cancelled.
        one->onTouchBegan = [layer](Touch* t, Event* e) {
            TouchScriptData data(0, layer, t, e);
            // A one-by-one listener gets the later calls for a touch only if began returned true,
            // so the script's answer decides whether the layer keeps the touch.
            return sendScriptEvent(kTouchEvent, &data) != 0;
        };
        one->onTouchMoved = [layer](Touch* t, Event* e) {
            TouchScriptData data(1, layer, t, e);
            sendScriptEvent(kTouchEvent, &data);
        };
        one->onTouchEnded = [layer](Touch* t, Event* e) {
            TouchScriptData data(2, layer, t, e);
            sendScriptEvent(kTouchEvent, &data);
        };
        one->onTouchCancelled = [layer](Touch* t, Event* e) {
            TouchScriptData data(3, layer, t, e);
            sendScriptEvent(kTouchEvent, &data);
        };
        listener = one;
        LayerInputState::store(s->touchOneByOne, one);
    } else {
        auto* all = EventListenerTouchAllAtOnce::create();
        auto phase = [layer](int code) {
            return [layer, code](const std::vector<Touch*>& touches, Event* e) {
                TouchesScriptData data(code, layer, touches, e);
                sendScriptEvent(kTouchesEvent, &data);
            };
        };
        all->onTouchesBegan = phase(0);
        all->onTouchesMoved = phase(1);
        all->onTouchesEnded = phase(2);
        all->onTouchesCancelled = phase(3);
        listener = all;
        LayerInputState::store(s->touchAllAtOnce, all);
    }
    // The event dispatcher reserves fixed priority 0 for scene-graph listeners, so a stored 0 has
    // to take the other branch, where the layer's place in the scene decides the order. A priority
    // of -128, for example, goes to the fixed list.
    if (s->hasPriority && s->priority != 0)
        dispatcher->addEventListenerWithFixedPriority(listener, s->priority);
    else
        dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
}

// Settings are read when a listener is created, so changing one means turning touch off and on
// again. A layer with touch off is left alone and uses the new settings at the next enabling.
void reinstallTouch(Layer* layer, LayerInputState* s)
{
    if (s->hasTouchEnabled && s->touchEnabled) {
        setTouchEnabledForLayer(layer, false);
        setTouchEnabledForLayer(layer, true);
    }
}

// Called as (handler, multi, priority, swallow), the last three optional. With the handler alone
// on a fresh layer, mode 1 differs from the assumed 0 and is stored, priority 0 matches and is
// not, and swallow true differs from the assumed false and is stored. Touch is reinstalled after a
// change only if it was on.
int layerRegisterScriptTouchHandler(lua_State* L, Layer* self, int argc)
{
    int handler = toluafix_register_function(L, 2, 0);
    // argc leaves out the receiver at index 1, so argument n sits at index n + 1: multi, the
    // second, is read from 3.
    bool multi = argc >= 2 && lua_toboolean(L, 3);
    int priority = argc >= 3 ? intAt(L, 4) : 0;
    bool swallow = argc == 4 ? lua_toboolean(L, 5) != 0 : true;
    LayerInputState* s = getOrCreateInputState(self);
    if (s) {
        int mode = multi ? 0 : 1;
        // The comparison is with the value in effect, so asking for what already holds neither
        // stores nor reinstalls anything.
        if (mode != (s->hasTouchMode ? s->touchMode : 0)) {
            s->hasTouchMode = true;
            s->touchMode = mode;
            reinstallTouch(self, s);
        }
        if (priority != (s->hasPriority ? s->priority : 0)) {
            s->hasPriority = true;
            s->priority = priority;
            reinstallTouch(self, s);
        }
        if (swallow != (s->hasSwallow && s->swallow)) {
            s->hasSwallow = true;
            s->swallow = swallow;
            reinstallTouch(self, s);
        }
    }
    // The handler is registered even when no state could be allocated. Touch is not switched on
    // here; that takes setTouchEnabled(true).
    ScriptHandlerMgr::getInstance()->registerScriptHandler(self, handler, HT::LAYER_TOUCH);
    return 0;
}

// The listeners leave the dispatcher, but the stored settings remain, so a later
// setTouchEnabled(true) builds a listener from the same mode, priority and swallow values.
int layerUnregisterScriptTouchHandler(lua_State*, Layer* self, int)
{
    if (LayerInputState* s = inputStateOf(self)) {
        s->removeListener(s->touchAllAtOnce);
        s->removeListener(s->touchOneByOne);
    }
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(self, HT::LAYER_TOUCH);
    return 0;
}

int layerRegisterScriptKeypadHandler(lua_State* L, Layer* self, int)
{
    // The Lua function is passed on as an integer handler. Registering installs no listener: key
    // events need setKeyboardEnabled(true) as well.
    int handler = toluafix_register_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(self, handler, HT::LAYER_KEYPAD);
    return 0;
}

int layerUnregisterScriptKeypadHandler(lua_State*, Layer* self, int)
{
    if (LayerInputState* s = inputStateOf(self))
        s->removeListener(s->keyboard);
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(self, HT::LAYER_KEYPAD);
    return 0;
}

int layerRegisterScriptAccelerateHandler(lua_State* L, Layer* self, int)
{
    int handler = toluafix_register_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(self, handler, HT::LAYER_ACCELEROMETER);
    return 0;
}

int layerUnregisterScriptAccelerateHandler(lua_State*, Layer* self, int)
{
    if (LayerInputState* s = inputStateOf(self))
        s->removeListener(s->acceleration);
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(self, HT::LAYER_ACCELEROMETER);
    return 0;
}

int layerSetTouchEnabled(lua_State* L, Layer* self, int)
{
    setTouchEnabledForLayer(self, lua_toboolean(L, 2) != 0);
    return 0;
}

// Without a state there is no return value at all, which a script sees as nil; once setTouchMode,
// say, has created the state, the answer is a boolean. The other getters also return nothing in
// that case.
int layerIsTouchEnabled(lua_State* L, Layer* self, int)
{
    LayerInputState* s = inputStateOf(self);
    if (!s)
        return 0;
    lua_pushboolean(L, s->hasTouchEnabled && s->touchEnabled);
    return 1;
}

// The number is stored as given: 0 selects batches and any other value one-by-one, while
// getTouchMode returns the exact number. Going from 1 to 2 therefore reinstalls the same kind of
// listener.
int layerSetTouchMode(lua_State* L, Layer* self, int)
{
    int mode = intAt(L, 2);
    LayerInputState* s = getOrCreateInputState(self);
    if (s && mode != (s->hasTouchMode ? s->touchMode : 0)) {
        s->hasTouchMode = true;
        s->touchMode = mode;
        reinstallTouch(self, s);
    }
    return 0;
}

int layerGetTouchMode(lua_State* L, Layer* self, int)
{
    LayerInputState* s = inputStateOf(self);
    if (!s)
        return 0;
    lua_pushnumber(L, s->hasTouchMode ? s->touchMode : 0);
    return 1;
}

int layerSetSwallowsTouches(lua_State* L, Layer* self, int)
{
    bool swallow = lua_toboolean(L, 2) != 0;
    LayerInputState* s = getOrCreateInputState(self);
    if (s && swallow != (s->hasSwallow && s->swallow)) {
        s->hasSwallow = true;
        s->swallow = swallow;
        reinstallTouch(self, s);
    }
    return 0;
}

int layerIsSwallowsTouches(lua_State* L, Layer* self, int)
{
    LayerInputState* s = inputStateOf(self);
    if (!s)
        return 0;
    lua_pushboolean(L, s->hasSwallow && s->swallow);
    return 1;
}

int layerSetKeyboardEnabled(lua_State* L, Layer* self, int)
{
    bool enabled = lua_toboolean(L, 2) != 0;
    LayerInputState* s = getOrCreateInputState(self);
    if (!s)
        return 0;
    s->hasKeyboardEnabled = true;
    s->keyboardEnabled = enabled;
    EventDispatcher* dispatcher = dispatcherFor(self, s);
    // Removed whether the keyboard is being turned on or off, so enabling twice leaves one
    // listener at work. After turning off, the slot keeps its reference until the next store or
    // the end of the state.
    s->removeListener(s->keyboard);
    if (enabled && dispatcher) {
        auto* listener = EventListenerKeyboard::create();
        // A press sends nothing to Lua; the keypad event goes out on release.
        listener->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
        listener->onKeyReleased = [self](EventKeyboard::KeyCode code, Event*) {
            KeypadScriptData data(int(code), self);
            sendScriptEvent(kKeypadEvent, &data);
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, self);
        LayerInputState::store(s->keyboard, listener);
    }
    return 0;
}

int layerIsKeyboardEnabled(lua_State* L, Layer* self, int)
{
    LayerInputState* s = inputStateOf(self);
    if (!s)
        return 0;
    lua_pushboolean(L, s->hasKeyboardEnabled && s->keyboardEnabled);
    return 1;
}

int layerSetAccelerometerEnabled(lua_State* L, Layer* self, int)
{
    bool enabled = lua_toboolean(L, 2) != 0;
    LayerInputState* s = getOrCreateInputState(self);
    if (!s)
        return 0;
    s->hasAccelerometerEnabled = true;
    s->accelerometerEnabled = enabled;
    EventDispatcher* dispatcher = dispatcherFor(self, s);
    s->removeListener(s->acceleration);
    // The device switch is static, not per layer, and is set even when the layer has no dispatcher
    // to take a listener.
    Device::setAccelerometerEnabled(enabled);
    if (enabled && dispatcher) {
        auto* listener = EventListenerAcceleration::create([self](Acceleration* a, Event*) {
            BasicScriptData data(self, a);
            sendScriptEvent(kAccelerometerEvent, &data);
        });
        if (listener) {
            dispatcher->addEventListenerWithSceneGraphPriority(listener, self);
            LayerInputState::store(s->acceleration, listener);
        }
    }
    return 0;
}

int layerIsAccelerometerEnabled(lua_State* L, Layer* self, int)
{
    LayerInputState* s = inputStateOf(self);
    if (!s)
        return 0;
    lua_pushboolean(L, s->hasAccelerometerEnabled && s->accelerometerEnabled);
    return 1;
}

int layerSetAccelerometerInterval(lua_State* L, Layer*, int)
{
    Device::setAccelerometerInterval(toFloat(numberAt(L, 2)));
    return 0;
}


// ---- cc.Scheduler: script timers ----

int schedulerScheduleScriptFunc(lua_State* L, Scheduler* self, int)
{
    // The scheduler gets the function as an integer handler. The number returned to the script is
    // the entry id that unscheduleScriptEntry takes.
    int handler = toluafix_register_function(L, 2, 0);
    float interval = toFloat(numberAt(L, 3));
    bool paused = lua_toboolean(L, 4) != 0;
    lua_pushnumber(L, self->scheduleScriptFunc(unsigned(handler), interval, paused));
    return 1;
}

int schedulerUnscheduleScriptEntry(lua_State* L, Scheduler* self, int)
{
    self->unscheduleScriptEntry(uintAt(L, 2));
    return 0;
}

// ---- blend functions ----

template <class T>
int setBlendFunc(lua_State* L, T* self, int)
{
    // Both factors have to convert, or the blend function stays as it was and the call returns
    // nothing.
    int src = 0, dst = 0;
    if (!luaval_to_int32(L, 2, &src) || !luaval_to_int32(L, 3, &dst))
        return 0;
    self->setBlendFunc(BlendFunc{uint32_t(src), uint32_t(dst)});
    return 0;
}

} // namespace
} // namespace cc

// The type macro is used outside the namespaces, so cc is closed above and opened again below. It
// gives cc::Camera its Lua name ahead of cameraUnprojectRow. LuaCoreGridCameraRows.h holds the
// same declaration and is not included here.
CORVID_LUA_TYPE(cc::Camera, "cc.Camera")

namespace cc {
namespace {

// ---- cc.Texture2D ----

int textureSetTexParameters(lua_State* L, Texture2D* self, int)
{
    // The four values are set together, so a script cannot change one alone; a non-number is
    // passed as 0.
    Texture2D::TexParams params;
    params.minFilter = uintAt(L, 2);
    params.magFilter = uintAt(L, 3);
    params.wrapS = uintAt(L, 4);
    params.wrapT = uintAt(L, 5);
    self->setTexParameters(params);
    return 0;
}

// ---- cc.GLProgram ----

int programCreate(lua_State* L, int)
{
    auto* program = new (std::nothrow) GLProgram();
    if (!program)
        return 0;
    program->autorelease();
    {
        // The block ends the strings' lives before object_to_luaval runs, since a Lua error raised
        // there could skip their destructors. The file names are at 2 and 3 because index 1 holds
        // the class.
        std::string vertex, fragment;
        luaval_to_std_string(L, 2, &vertex, "");
        luaval_to_std_string(L, 3, &fragment, "");
        program->initWithFilenames(vertex, fragment);
    }
    object_to_luaval(L, "cc.GLProgram", program);
    return 1;
}

int programGetProgram(lua_State* L, GLProgram* self, int)
{
    lua_pushnumber(L, self->getProgram());
    return 1;
}

// The row allows 2 to 5 arguments, so one to four floats follow the location and f cannot
// overflow; a higher maximum in the row would need a larger f. setUniformLocationF32(7, 0.5, 1)
// has argc 3, fills f[0] and f[1] and goes to the 2f setter.
int programSetUniformLocationF32(lua_State* L, GLProgram* self, int argc)
{
    int location = intAt(L, 2);
    float f[4] = {};
    for (int i = 0; i < argc - 1; ++i)
        f[i] = toFloat(numberAt(L, 3 + i));
    switch (argc - 1) {
    case 1: self->setUniformLocationWith1f(location, f[0]); break;
    case 2: self->setUniformLocationWith2f(location, f[0], f[1]); break;
    case 3: self->setUniformLocationWith3f(location, f[0], f[1], f[2]); break;
    default: self->setUniformLocationWith4f(location, f[0], f[1], f[2], f[3]); break;
    }
    return 0;
}

int programGetUniform(lua_State* L, GLProgram* self, int)
{
    size_t size = 0;
    // nil reads as the empty name and a number as its text; other types return no value, whereas
    // an unknown name returns an explicit nil. Passing the length on keeps a name with embedded
    // zeros whole.
    const char* text = lua_isnil(L, 2) ? "" : lua_isstring(L, 2) ? lua_tolstring(L, 2, &size) : nullptr;
    if (!text)
        return 0;
    Uniform* u = nullptr;
    {
        std::string name(text, size);
        u = self->getUniform(name);
    }
    if (!u) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 4);
    lua_pushnumber(L, u->location);
    lua_setfield(L, -2, "location");
    lua_pushnumber(L, u->size);
    lua_setfield(L, -2, "size");
    lua_pushnumber(L, u->type);
    lua_setfield(L, -2, "type");
    lua_pushstring(L, u->name.c_str());
    lua_setfield(L, -2, "name");
    return 1;
}

// The uniform array setters: location, values table, element count. Values
// past the end of the table read 0. The count alone sizes the array, so it is
// capped: an array beyond the cap is refused as one that cannot be allocated.
constexpr uint64_t kMaxUniformArrayBytes = uint64_t(64) << 20;

// K is how many numbers one element takes, Set the setter to call. With K 9 and count 2 the loop
// reads 18 numbers from the table, but the setter is given 2, the number of elements.
template <class V, int K, void (GLProgram::*Set)(GLint, const V*, unsigned int)>
int programUniformArray(lua_State* L, GLProgram* self, const char* bindingName, const char* arrayWord)
{
    int location = 0;
    unsigned int count = 0;
    bool ok = luaval_to_int32(L, 2, &location);
    ok = luaval_to_uint32(L, 4, &count) && ok;
    if (!ok)
        return luaL_error(L, "Parse params error in the %s", bindingName);
    // Widened before multiplying: in 32 bits, count 1073741824 with K 4 would wrap to 0 and slip
    // under the cap.
    uint64_t total = uint64_t(count) * uint64_t(K);
    // A values argument that cannot be indexed raises before anything is held.
    if (total)
        tolua_get_field_number(L, 3, 1, 0);
    // The cap of 67108864 bytes leaves room for 16777216 four-byte values, or 1048576 matrices of
    // 16, which also keeps int(j + 1) in range. A count of 0 still allocates one value, and the
    // setter is called with count 0.
    V* values = total * sizeof(V) <= kMaxUniformArrayBytes ? new (std::nothrow) V[total ? total : 1] : nullptr;
    if (!values)
        return luaL_error(L, "Allocate %s in the %s failed!", arrayWord, bindingName);
    for (uint64_t j = 0; j < total; ++j) {
        lua_Number n = tolua_get_field_number(L, 3, int(j + 1), 0);
        if constexpr (std::is_same_v<V, GLfloat>)
            values[j] = toFloat(n);
        else
            values[j] = GLint(luaNumberToInt32(n));
    }
    (self->*Set)(location, values, count);
    delete[] values;
    return 0;
}

// Makes one function per setter and builds the name for its error texts from the same token:
// setUniformLocationWith2iv gives program_setUniformLocationWith2iv and
// "lua_cc_GLProgram_setUniformLocationWith2iv".
#define CORVID_UNIFORM_ARRAY(NAME, V, K, WORD)                                                                         \
    int program_##NAME(lua_State* L, GLProgram* self, int)                                                             \
    {                                                                                                                  \
        return programUniformArray<V, K, &GLProgram::NAME>(L, self, "lua_cc_GLProgram_" #NAME, WORD);                  \
    }
// K must equal the numbers the setter reads per element: 4, 9 and 16 for the square matrices, 2, 3
// and 4 for the integer vectors. A smaller K would let the setter read past the array.
CORVID_UNIFORM_ARRAY(setUniformLocationWithMatrix2fv, GLfloat, 4, "matrixArry")
CORVID_UNIFORM_ARRAY(setUniformLocationWithMatrix3fv, GLfloat, 9, "matrixArry")
CORVID_UNIFORM_ARRAY(setUniformLocationWithMatrix4fv, GLfloat, 16, "matrixArry")
CORVID_UNIFORM_ARRAY(setUniformLocationWith2iv, GLint, 2, "intArray")
CORVID_UNIFORM_ARRAY(setUniformLocationWith3iv, GLint, 3, "intArray")
CORVID_UNIFORM_ARRAY(setUniformLocationWith4iv, GLint, 4, "intArray")
#undef CORVID_UNIFORM_ARRAY

int programGetVertexAttrib(lua_State* L, GLProgram* self, int)
{
    size_t size = 0;
    // Same reading rules as in programGetUniform. The table made below is a copy, so changing its
    // fields leaves the program alone.
    const char* text = lua_isnil(L, 2) ? "" : lua_isstring(L, 2) ? lua_tolstring(L, 2, &size) : nullptr;
    if (!text)
        return 0;
    VertexAttrib* a = nullptr;
    {
        std::string name(text, size);
        a = self->getVertexAttrib(name);
    }
    if (!a) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 4);
    lua_pushnumber(L, a->index);
    lua_setfield(L, -2, "index");
    lua_pushnumber(L, a->size);
    lua_setfield(L, -2, "size");
    lua_pushnumber(L, a->type);
    lua_setfield(L, -2, "type");
    lua_pushstring(L, a->name.c_str());
    lua_setfield(L, -2, "name");
    return 1;
}

// ---- cc.GLProgramState:setVertexAttribPointer ----

// Six arguments: the pointer value is usually taken as an address; here it is an offset
// into the vertex buffer bound now, which is bound again whenever the attribute is
// applied, and with no buffer bound the call is refused (a script cannot name memory).
// Seven: the table's numbers are copied into storage the attribute's callback owns,
// freed when the attribute is set again or the state is destroyed; the first five
// usually pass even when they failed to read, here such a call sets nothing.
int stateSetVertexAttribPointer(lua_State* L, GLProgramState* self, int argc)
{
    size_t nameSize = 0;
    const char* nameText = lua_isnil(L, 2) ? "" : lua_isstring(L, 2) ? lua_tolstring(L, 2, &nameSize) : nullptr;
    int size = 0, stride = 0;
    unsigned int type = 0;
    bool normalized = false;
    bool ok = nameText != nullptr;
    // ok stands last in these lines so that each conversion runs even after an earlier one failed,
    // and a failure is still remembered.
    ok = luaval_to_int32(L, 3, &size) && ok;
    ok = luaval_to_uint32(L, 4, &type) && ok;
    ok = luaval_to_boolean(L, 5, &normalized) && ok;
    ok = luaval_to_int32(L, 6, &stride) && ok;
    if (argc == 6) {
        int offset = 0;
        ok = luaval_to_int32(L, 7, &offset) && ok;
        if (!ok)
            return 0;
        // The binding is read at the time of the call, so the script must bind its vertex buffer
        // first. Offset 12 then means 12 bytes into that buffer.
        GLint buffer = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
        if (buffer == 0 || offset < 0)
            return luaL_error(L, "setVertexAttribPointer: an offset needs a vertex buffer bound");
        std::string name(nameText, nameSize);
        GLuint vbo = GLuint(buffer);
        // The closure holds the buffer's number, not the buffer, so the buffer has to outlive this
        // setting. It binds vbo itself because glVertexAttribPointer applies the offset to
        // whatever buffer is bound at that moment.
        self->setVertexAttribCallback(name, [vbo, size, type, normalized, stride, offset](VertexAttrib* attrib) {
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            glVertexAttribPointer(attrib->index, size, type, normalized, stride, reinterpret_cast<const GLvoid*>(intptr_t(offset)));
        });
        return 0;
    }
    // An unreadable count becomes -1 and ends in the mismatch error below; left at 0 it would pass
    // with an empty table.
    int count = 0;
    if (!luaval_to_int32(L, 8, &count))
        count = -1;
    size_t length = tableLength(L, 7);
    if (count < 0 || size_t(count) != length) {
        // luaL_error does not know %zu, so the text is formatted here first. 96 characters hold
        // the fixed words and both numbers at their longest.
        char text[96];
        snprintf(text, sizeof text, "table size is  %zu,but input size is %d \n", length, count);
        return luaL_error(L, "%s", text);
    }
    if (!ok)
        return 0;
    // glVertexAttribPointer keeps the address and the numbers are read at draw time, so they must
    // outlive this call. The closure's shared_ptr sees to that, and the vector is not resized
    // afterwards.
    auto data = std::make_shared<std::vector<GLfloat>>(size_t(count));
    for (int i = 0; i < count; ++i)
        (*data)[size_t(i)] = toFloat(tolua_get_field_number(L, 7, i + 1, 0));
    std::string name(nameText, nameSize);
    self->setVertexAttribCallback(name, [data, size, type, normalized, stride](VertexAttrib* attrib) {
        // With buffer 0 bound the last argument is taken as a memory address; with another buffer
        // bound it would be read as an offset.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(attrib->index, size, type, normalized, stride, data->data());
    });
    return 0;
}

// ---- cc.DrawNode:drawPolygon ----

// The count usually sizes the array alone; it is bounded by the table actually passed,
// and the colours are read before the points.
int drawNodeDrawPolygon(lua_State* L, DrawNode* self, int)
{
    // Zero also covers a non-number and a negative count, since uintAt gives 0 for both. A count
    // beyond the table's length draws nothing and raises nothing; count 3 with a table of 5 draws
    // the first three points.
    uint32_t count = uintAt(L, 3);
    if (count == 0)
        return BAD_COUNT;
    if (!lua_istable(L, 2) || count > lua_objlen(L, 2))
        return 0;
    Color4F fill, border;
    if (!luaval_to_color4f(L, 4, &fill, "") || !luaval_to_color4f(L, 6, &border, ""))
        return 0;
    float width = toFloat(numberAt(L, 5));
    // Storage owned by Lua: a point table's metamethod may raise while the
    // points are read.
    auto* points = static_cast<Vec2*>(lua_newuserdata(L, sizeof(Vec2) * size_t(count)));
    for (uint32_t i = 0; i < count; ++i) {
        lua_rawgeti(L, 2, int(i + 1));
        Vec2 point;
        bool isTable = lua_istable(L, -1);
        if (isTable)
            luaval_to_vec2(L, lua_gettop(L), &point, "");
        lua_pop(L, 1);
        if (!isTable)
            return 0;
        // The userdata is raw bytes, so the point is constructed in place. The userdata stays on
        // the stack until the function returns, which keeps the collector from freeing it during
        // drawPolygon.
        new (&points[i]) Vec2(point.x, point.y);
    }
    self->drawPolygon(points, int(count), fill, width, border);
    return 0;
}

// ---- cc.DrawNode: point arrays ----

// The first `count` points of the table at argument 2, read with ordinary
// table gets (metamethods run), into storage owned by Lua (a userdata left
// on the stack): an error raised while reading leaves nothing to free. The array
// is usually allocated for the count first; checking the count against the table's
// length first keeps a huge count from allocating. Null when the table is shorter or
// an element is not a point.
const Vec2* countedPoints(lua_State* L, uint32_t count)
{
    if (count > tableLength(L, 2))
        return nullptr;
    auto* points = static_cast<Vec2*>(lua_newuserdata(L, sizeof(Vec2) * size_t(count)));
    // Going back to this top after a point drops the element and whatever its reading pushed, but
    // keeps the userdata. Callers must leave that on the stack until they have drawn, since the
    // returned pointer leads into it.
    const int store = lua_gettop(L);
    for (uint32_t i = 0; i < count; ++i) {
        lua_pushnumber(L, lua_Number(i) + 1);
        lua_gettable(L, 2);
        Vec2 point;
        bool ok = lua_istable(L, -1) && luaval_to_vec2(L, lua_gettop(L), &point, "");
        lua_settop(L, store);
        if (!ok)
            return nullptr;
        new (&points[i]) Vec2(point.x, point.y);
    }
    return points;
}

int drawNodeDrawSolidPoly(lua_State* L, DrawNode* self, int)
{
    uint32_t count = uintAt(L, 3);
    if (count == 0)
        return BAD_COUNT;
    // This leaves a userdata on top of the stack; the colour is still found at 4 because indices
    // count from the bottom.
    const Vec2* points = countedPoints(L, count);
    Color4F colour;
    if (!points || !luaval_to_color4f(L, 4, &colour, ""))
        return 0;
    self->drawSolidPoly(points, count, colour);
    return 0;
}

int drawNodeDrawPoly(lua_State* L, DrawNode* self, int)
{
    uint32_t count = uintAt(L, 3);
    if (count == 0)
        return BAD_COUNT;
    const Vec2* points = countedPoints(L, count);
    if (!points)
        return 0;
    bool closed = false;
    Color4F colour;
    bool ok = luaval_to_boolean(L, 4, &closed, "");
    ok = luaval_to_color4f(L, 5, &colour, "") && ok;
    if (!ok)
        return 0;
    self->drawPoly(points, count, closed, colour);
    return 0;
}

int drawNodeDrawPoints(lua_State* L, DrawNode* self, int)
{
    uint32_t count = uintAt(L, 3);
    if (count == 0)
        return BAD_COUNT;
    const Vec2* points = countedPoints(L, count);
    Color4F colour;
    if (!points || !luaval_to_color4f(L, 4, &colour, ""))
        return 0;
    self->drawPoints(points, count, colour);
    return 0;
}

// The point table at argument 2 as a control-point array (empty for an
// empty table); null when it is not a table of points. The points are usually read
// first; here last, after every argument that could raise, as they are held in C++
// storage until they are copied.
PointArray* controlPoints(lua_State* L)
{
    // The reader allocates the array, and it is freed below even when PointArray::create returns
    // null. Keep Lua calls out of the lines in between: an error raised there would leak it.
    Vec2* array = nullptr;
    int count = 0;
    if (!luaval_to_array_of_vec2(L, 2, &array, &count, ""))
        return nullptr;
    PointArray* points = PointArray::create(count);
    if (points)
        for (int i = 0; i < count; ++i)
            points->addControlPoint(array[i]);
    delete[] array;
    return points;
}

int drawNodeDrawCardinalSpline(lua_State* L, DrawNode* self, int)
{
    double tension = 0;
    unsigned int segments = 0;
    Color4F colour;
    bool ok = luaval_to_number(L, 3, &tension, "");
    ok = luaval_to_uint32(L, 4, &segments, "") && ok;
    ok = luaval_to_color4f(L, 5, &colour, "") && ok;
    // When an earlier argument failed, the points are not read at all and nothing is drawn.
    PointArray* points = ok ? controlPoints(L) : nullptr;
    if (points)
        self->drawCardinalSpline(points, toFloat(tension), segments, colour);
    return 0;
}

int drawNodeDrawCatmullRom(lua_State* L, DrawNode* self, int)
{
    unsigned int segments = 0;
    Color4F colour;
    bool ok = luaval_to_uint32(L, 3, &segments, "");
    ok = luaval_to_color4f(L, 4, &colour, "") && ok;
    PointArray* points = ok ? controlPoints(L) : nullptr;
    if (points)
        self->drawCatmullRom(points, segments, colour);
    return 0;
}

// ---- cc.LayerMultiplex:create ----

// The layers given (at least one): nodes of any class, since the multiplex
// uses them only as nodes; arguments that are not userdata are skipped,
// destroyed objects too. Any engine object usually passes the check; the
// multiplex adds its layers as children, so a userdata must be a node.
int multiplexCreate(lua_State* L, int argc)
{
    // The first pass only checks, because luaL_error has to be raised before the Vector exists; a
    // Lua error could skip its destructor. create(a, nil, b) has argc 3 and looks at indices 2 to
    // 4: nil is passed over, a and b are kept in order.
    for (int i = 2; i <= argc + 1; ++i)
        if (lua_type(L, i) == LUA_TUSERDATA && !isInstanceOf(L, i, "cc.Node"))
            return luaL_error(L, "error in tolua_cc_LayerMultiplex_create \n");
    LayerMultiplex* result = nullptr;
    {
        Vector<Node*> layers;
        for (int i = 2; i <= argc + 1; ++i)
            if (lua_type(L, i) == LUA_TUSERDATA)
                if (auto* layer = static_cast<Node*>(tolua_get_object(L, i, nullptr)))
                    layers.pushBack(layer);
        result = LayerMultiplex::createWithNodes(layers);
    }
    object_to_luaval(L, "cc.LayerMultiplex", result);
    return 1;
}

// ---- engine queries ----

int applicationIsIOS64bit(lua_State* L, int)
{
    Application* app = Application::getInstance();
    // Without an application the platform is -1, which matches neither number below, so the answer
    // is false.
    int platform = app ? int(app->getTargetPlatform()) : -1;
    lua_pushboolean(L, platform == 4 || platform == 5);
    return 1;
}

int glviewGetAllTouches(lua_State* L, GLView* self, int)
{
    std::vector<Touch*> touches = self->getAllTouches();
    lua_createtable(L, int(touches.size()), 0);
    // Moves on only when a touch is stored, so null entries leave no hole: a, null, b become
    // entries 1 and 2.
    int i = 1;
    for (Touch* t : touches) {
        if (!t)
            continue;
        object_to_luaval(L, "cc.Touch", t);
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

int cameraUnproject(lua_State* L, Camera* self, int)
{
    // Argument 4 must be a readable vector, although dst is also where unproject puts its result.
    // The script gets that result as the return value; an unreadable argument gives no return
    // value.
    Size viewport;
    Vec3 src, dst;
    bool ok = luaval_to_size(L, 2, &viewport, "");
    ok = luaval_to_vec3(L, 3, &src, "") && ok;
    ok = luaval_to_vec3(L, 4, &dst, "") && ok;
    if (!ok)
        return 0;
    self->unproject(viewport, &src, &dst);
    vec3_to_luaval(L, dst);
    return 1;
}

} // namespace


// ---- the hand-written rows, declared with their classes ----

namespace lua {

// The numbers after a function are its least and greatest argument count without self; a single
// number is both. The functions read the stack on that promise. The array length is written out,
// so a new row needs the 17 raised too.
const MethodRow kLayerHandRows[17] = {
    raw<layerRegisterScriptTouchHandler, 1, 4>("registerScriptTouchHandler"),
    raw<layerUnregisterScriptTouchHandler, 0>("unregisterScriptTouchHandler"),
    raw<layerRegisterScriptKeypadHandler, 1>("registerScriptKeypadHandler"),
    raw<layerUnregisterScriptKeypadHandler, 0>("unregisterScriptKeypadHandler"),
    raw<layerRegisterScriptAccelerateHandler, 1>("registerScriptAccelerateHandler"),
    raw<layerUnregisterScriptAccelerateHandler, 0>("unregisterScriptAccelerateHandler"),
    raw<layerSetTouchEnabled, 1>("setTouchEnabled"),
    raw<layerIsTouchEnabled, 0>("isTouchEnabled"),
    raw<layerSetTouchMode, 1>("setTouchMode"),
    raw<layerGetTouchMode, 0>("getTouchMode"),
    raw<layerSetSwallowsTouches, 1>("setSwallowsTouches"),
    raw<layerIsSwallowsTouches, 0>("isSwallowsTouches"),
    raw<layerSetKeyboardEnabled, 1>("setKeyboardEnabled"),
    raw<layerIsKeyboardEnabled, 0>("isKeyboardEnabled"),
    raw<layerSetAccelerometerEnabled, 1>("setAccelerometerEnabled"),
    raw<layerIsAccelerometerEnabled, 0>("isAccelerometerEnabled"),
    raw<layerSetAccelerometerInterval, 1>("setAccelerometerInterval"),
};

const MethodRow kSchedulerHandRows[2] = {
    raw<schedulerScheduleScriptFunc, 3>("scheduleScriptFunc"),
    raw<schedulerUnscheduleScriptEntry, 1>("unscheduleScriptEntry"),
};

// setBlendFunc(src, dst): the texts name the function alone.
template <class T>
MethodRow blendFuncRow()
{
    // Instantiates setBlendFunc for T, so one template serves the sprite, layer, draw, batch,
    // streak and atlas nodes.
    return raw<setBlendFunc<T>, 2>("setBlendFunc")
        .withCount(customText("'setBlendFunc' has wrong number of arguments: %d, was expecting %d\n"))
        .named(nullptr, "setBlendFunc");
}

const MethodRow kSpriteHandRows[1] = {blendFuncRow<Sprite>()};
const MethodRow kLayerColorHandRows[1] = {blendFuncRow<LayerColor>()};
const MethodRow kDrawNodeHandRows[2] = {
    raw<drawNodeDrawPolygon, 5>("drawPolygon"),
    blendFuncRow<DrawNode>(),
};
// Handed out by a function, so the row is built when called and a user in another file does not
// depend on the order in which files initialise their statics.
MethodRow spriteBatchNodeBlendRow() { return blendFuncRow<SpriteBatchNode>(); }
// Format B texts: a blank before the newline.
const MethodRow kDrawNodePointRows[5] = {
    raw<drawNodeDrawSolidPoly, 3>("drawSolidPoly").withCount(text::INSTANCE_COUNT),
    raw<drawNodeDrawPoly, 4>("drawPoly").withCount(text::INSTANCE_COUNT),
    raw<drawNodeDrawCardinalSpline, 4>("drawCardinalSpline").withCount(text::INSTANCE_COUNT),
    raw<drawNodeDrawCatmullRom, 3>("drawCatmullRom").withCount(text::INSTANCE_COUNT),
    raw<drawNodeDrawPoints, 3>("drawPoints").withCount(text::INSTANCE_COUNT),
};

MethodRow motionStreakBlendRow() { return blendFuncRow<MotionStreak>(); }
MethodRow atlasNodeBlendRow() { return blendFuncRow<AtlasNode>(); }

const MethodRow kTexture2DHandRows[1] = {
    raw<textureSetTexParameters, 4>("setTexParameters")
        .withCount(customText("'setTexParameters' function of Texture2D wrong number of arguments: %d, was expecting %d\n")),
};

// create has no receiver, so it goes through Raw with a function that takes no self; the other
// functions get the program as self.
const MethodRow kGLProgramHandRows[11] = {
    row<SINGLE, 2>("create", Raw<programCreate, 2>{}).withCount(text::NO_HAS_COUNT),
    raw<programGetProgram, 0>("getProgram"),
    raw<programSetUniformLocationF32, 2, 5>("setUniformLocationF32").withCount(text::LEADING_BLANK_COUNT),
    raw<programGetUniform, 1>("getUniform").withCount(text::INSTANCE_COUNT).named("cc.GLProgram:getUniform:getUniform", nullptr),
    raw<program_setUniformLocationWithMatrix2fv, 3>("setUniformLocationWithMatrix2fv").withCount(text::INSTANCE_COUNT),
    raw<program_setUniformLocationWithMatrix3fv, 3>("setUniformLocationWithMatrix3fv").withCount(text::INSTANCE_COUNT),
    raw<program_setUniformLocationWithMatrix4fv, 3>("setUniformLocationWithMatrix4fv").withCount(text::INSTANCE_COUNT),
    raw<program_setUniformLocationWith2iv, 3>("setUniformLocationWith2iv").withCount(text::INSTANCE_COUNT),
    raw<program_setUniformLocationWith3iv, 3>("setUniformLocationWith3iv").withCount(text::INSTANCE_COUNT),
    raw<program_setUniformLocationWith4iv, 3>("setUniformLocationWith4iv").withCount(text::INSTANCE_COUNT),
    raw<programGetVertexAttrib, 1>("getVertexAttrib").withCount(text::INSTANCE_COUNT),
};

// 6 and 7 are the two call forms the function tells apart; whatever is not 6 it handles as 7.
const MethodRow kGLProgramStateHandRows[1] = {
    raw<stateSetVertexAttribPointer, 6, 7>("setVertexAttribPointer").withCount(text::INSTANCE_COUNT),
};

// The -1 leaves the upper count open: one layer at least, with no maximum.
const MethodRow kLayerMultiplexHandRows[1] = {
    row<SINGLE, 1>("create", Raw<multiplexCreate, 1, -1>{}).withCount(text::COUNT_A),
};

const MethodRow kGLViewHandRows[1] = {
    raw<glviewGetAllTouches, 0>("getAllTouches").withCount(text::INSTANCE_COUNT),
};

// Rows of classes that no module declares yet; they join their classes'
// declarations when those are bound.
MethodRow applicationIsIOS64bitRow() { return row<SINGLE, 0>("isIOS64bit", Raw<applicationIsIOS64bit, 0>{}); }
MethodRow cameraUnprojectRow() { return raw<cameraUnproject, 3>("unproject").withCount(text::INSTANCE_COUNT); }

} // namespace lua
} // namespace cc
