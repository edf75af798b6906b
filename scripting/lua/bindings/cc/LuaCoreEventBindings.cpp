// Touches, events, event listeners and the event dispatcher: one row per
// Lua method, then the hand-written listener functions that give listeners
// Lua handlers (create, registerScriptHandler, clone).

#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "2d/Node.h"
#include "base/EventAcceleration.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventFocus.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerFocus.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventMouse.h"
#include "base/EventTouch.h"
#include "base/Log.h"
#include "base/Touch.h"
#include "lua/LuaEngine.h"
#include "lua/ScriptHandlerMgr.h"

#include <typeinfo>

namespace cc {
namespace lua {

namespace {

// A widget argument of the focus event: a ccui.Widget or nil.
struct WidgetArg {
    // Null stands for a nil argument, so an event can say that no widget lost or gained the focus.
    ui::Widget* widget;
};

} // namespace

// The unnamed namespace is closed around this specialization because a template must be
// specialized in a namespace that encloses it. It must also stand before the first row that reads
// a WidgetArg, or the general Arg would be used there.
template <>
struct Arg<WidgetArg> {
    using Store = WidgetArg;
    // Gives false when the value at stack index lo does not fit, true when out is ready to use.
    // Two kinds of value pass: nil, which leaves a null widget, and a live ccui.Widget.
    static bool read(lua_State* L, int lo, Store& out)
    {
        out.widget = nullptr;
        if (lua_isnil(L, lo))
            return true;
        // The Lua type is tested before the cast, because tolua_get_object hands back an untyped
        // pointer and static_cast cannot notice a wrong class.
        if (!isInstanceOf(L, lo, "ccui.Widget"))
            return false;
        out.widget = static_cast<ui::Widget*>(tolua_get_object(L, lo, nullptr));
        // A userdata of the right type can still hold a null pointer once its object is gone. It
        // is refused here, so a null widget in the store can only mean that the script passed nil.
        return out.widget != nullptr;
    }
    static WidgetArg get(const Store& s) { return s; }
};

namespace {

// The preprocessor splits the rows at their commas, so they are taken as variadic arguments and
// joined again inside the braces. The array length follows from the rows, and the semicolon is
// part of the macro, which is why its uses end without one.
#define CORVID_ROWS(NAME, ...) const MethodRow NAME[] = {__VA_ARGS__};

// ---- cc.Touch ----

CORVID_ROWS(touchRows,
            constructorRow<Touch>("cc.Touch:Touch", "lua_cc_Touch_constructor"),
            row<SINGLE>("getPreviousLocationInView", M<&Touch::getPreviousLocationInView>{}),
            row<SINGLE>("getLocation", M<&Touch::getLocation>{}),
            row<SINGLE>("getDelta", M<&Touch::getDelta>{}),
            row<SINGLE>("getStartLocationInView", M<&Touch::getStartLocationInView>{}),
            row<SINGLE>("getStartLocation", M<&Touch::getStartLocation>{}),
            named(row<SINGLE>("getId", M<&Touch::getID>{}), "cc.Touch:getID", "lua_cc_Touch_getID"),
            row<SINGLE>("setTouchInfo", M<&Touch::setTouchInfo>{}),
            row<SINGLE>("getLocationInView", M<&Touch::getLocationInView>{}),
            row<SINGLE>("getPreviousLocation", M<&Touch::getPreviousLocation>{}))

// ---- cc.Event and its kinds ----

CORVID_ROWS(eventRows,
            row<SINGLE>("getCurrentTarget", M<&Event::getCurrentTarget>{}),
            row<SINGLE>("getType", M<&Event::getType>{}),
            row<SINGLE>("getResult", M<&Event::getResult>{}),
            row<SINGLE>("isStopped", M<&Event::isStopped>{}),
            row<SINGLE>("setResult", M<&Event::setResult>{}),
            row<SINGLE>("stopPropagation", M<&Event::stopPropagation>{}))

CORVID_ROWS(eventTouchRows,
            constructorRow<EventTouch>("cc.EventTouch:EventTouch", "lua_cc_EventTouch_constructor"),
            row<SINGLE>("getEventCode", M<&EventTouch::getEventCode>{}),
            row<SINGLE>("setEventCode", M<&EventTouch::setEventCode>{}))

// Constructors with arguments: the new event, autoreleased.
template <class T, class... A>
T* newEvent(A... args)
{
    // The nothrow form gives null when memory runs out instead of throwing through Lua's C frames,
    // and that null is passed on to the caller.
    T* event = new (std::nothrow) T(args...);
    // After autorelease the current pool owns the creation reference. Whoever wants the event
    // beyond the pool's next drain has to retain it.
    if (event)
        event->autorelease();
    return event;
}
// A constructor has no address and so cannot be a template argument. Each event class whose
// constructor takes arguments therefore gets a small named function that Ctor can refer to, and
// its parameter types decide which Lua values are read.
EventKeyboard* newEventKeyboard(EventKeyboard::KeyCode code, bool pressed) { return newEvent<EventKeyboard>(code, pressed); }
EventMouse* newEventMouse(EventMouse::MouseEventType type) { return newEvent<EventMouse>(type); }
EventCustom* newEventCustom(const std::string& name) { return newEvent<EventCustom>(name); }
// Unwraps both arguments: (nil, button) from Lua becomes (null, button) for the constructor.
EventFocus* newEventFocus(WidgetArg losing, WidgetArg getting) { return newEvent<EventFocus>(losing.widget, getting.widget); }

CORVID_ROWS(eventKeyboardRows,
            named(row<SINGLE>("new", Ctor<newEventKeyboard>{}), "cc.EventKeyboard:EventKeyboard", "lua_cc_EventKeyboard_constructor"))

CORVID_ROWS(eventMouseRows,
            named(row<SINGLE>("new", Ctor<newEventMouse>{}), "cc.EventMouse:EventMouse", "lua_cc_EventMouse_constructor"),
            row<SINGLE>("getPreviousLocationInView", M<&EventMouse::getPreviousLocationInView>{}),
            row<SINGLE>("getLocation", M<&EventMouse::getLocation>{}),
            row<SINGLE>("getMouseButton", M<&EventMouse::getMouseButton>{}),
            row<SINGLE>("getPreviousLocation", M<&EventMouse::getPreviousLocation>{}),
            row<SINGLE>("getDelta", M<&EventMouse::getDelta>{}),
            row<SINGLE>("setScrollData", M<&EventMouse::setScrollData>{}),
            row<SINGLE>("getStartLocationInView", M<&EventMouse::getStartLocationInView>{}),
            row<SINGLE>("getStartLocation", M<&EventMouse::getStartLocation>{}),
            row<SINGLE>("setMouseButton", M<&EventMouse::setMouseButton>{}),
            row<SINGLE>("getLocationInView", M<&EventMouse::getLocationInView>{}),
            row<SINGLE>("getScrollY", M<&EventMouse::getScrollY>{}),
            row<SINGLE>("getScrollX", M<&EventMouse::getScrollX>{}),
            row<SINGLE>("getCursorX", M<&EventMouse::getCursorX>{}),
            row<SINGLE>("getCursorY", M<&EventMouse::getCursorY>{}),
            row<SINGLE>("setCursorPosition", M<&EventMouse::setCursorPosition>{}))

CORVID_ROWS(eventCustomRows,
            named(row<SINGLE>("new", Ctor<newEventCustom>{}), "cc.EventCustom:EventCustom", "lua_cc_EventCustom_constructor"),
            row<SINGLE>("getDataString", M<&EventCustom::getDataString>{}),
            row<SINGLE>("setDataString", M<&EventCustom::setDataString>{}),
            row<SINGLE>("getEventName", M<&EventCustom::getEventName>{}))

CORVID_ROWS(eventFocusRows,
            named(row<SINGLE>("new", Ctor<newEventFocus>{}), "cc.EventFocus:EventFocus", "lua_cc_EventFocus_constructor"))

// ---- cc.EventListener ----

// The listener's own copy, or a listener with a Lua handler of its own
// (defined with the hand-written listener functions below).
EventListener* listenerCloneWithHandlers(EventListener* self);

// The clone row uses a free function in place of the member EventListener::clone. Listener classes
// without a clone row of their own, such as the custom and acceleration ones, reach this row
// through their base class.
CORVID_ROWS(listenerRows,
            row<SINGLE>("setEnabled", M<&EventListener::setEnabled>{}),
            row<SINGLE>("clone", F<listenerCloneWithHandlers>{}),
            row<SINGLE>("isEnabled", M<&EventListener::isEnabled>{}),
            row<SINGLE>("checkAvailable", M<&EventListener::checkAvailable>{}))

CORVID_ROWS(touchOneByOneRows,
            row<SINGLE>("isSwallowTouches", M<&EventListenerTouchOneByOne::isSwallowTouches>{}),
            row<SINGLE>("setSwallowTouches", M<&EventListenerTouchOneByOne::setSwallowTouches>{}))

// ---- cc.EventDispatcher ----

// These usually go straight to the dispatcher, which only asserts; a listener is registered once, and a
// fixed priority of 0 belongs to scene-graph listeners (which have a node), so a script's mistake is logged and refused.
void dispatcherAddSceneGraph(EventDispatcher* self, EventListener* listener, Node* node)
{
    // Tested before the call, so a refused listener keeps its present registration and the
    // dispatcher is not touched.
    if (listener->isRegistered()) {
        log("EventDispatcher: the listener is already registered");
        return;
    }
    self->addEventListenerWithSceneGraphPriority(listener, node);
}
void dispatcherAddFixed(EventDispatcher* self, EventListener* listener, int priority)
{
    // Negative priorities pass, as only 0 is reserved: -1 and 1 are both registered, 0 is logged
    // and dropped. A listener that is already registered is dropped whatever its priority.
    if (listener->isRegistered() || priority == 0) {
        log("EventDispatcher: a fixed priority listener needs a priority other than 0 and may be added once");
        return;
    }
    self->addEventListenerWithFixedPriority(listener, priority);
}
// In these pairs the final digit is the number of Lua arguments after the receiver. The form with
// one argument passes false for the recursive flag, so it affects the given node and leaves its
// children alone.
void dispatcherPause1(EventDispatcher* self, Node* node) { self->pauseEventListenersForTarget(node, false); }
void dispatcherPause2(EventDispatcher* self, Node* node, bool recursive) { self->pauseEventListenersForTarget(node, recursive); }
void dispatcherResume1(EventDispatcher* self, Node* node) { self->resumeEventListenersForTarget(node, false); }
void dispatcherResume2(EventDispatcher* self, Node* node, bool recursive) { self->resumeEventListenersForTarget(node, recursive); }
void dispatcherRemoveTarget1(EventDispatcher* self, Node* node) { self->removeEventListenersForTarget(node, false); }
void dispatcherRemoveTarget2(EventDispatcher* self, Node* node, bool recursive) { self->removeEventListenersForTarget(node, recursive); }
void dispatcherSetPriority(EventDispatcher* self, Opt<EventListener*> listener, int priority) { self->setPriority(listener, priority); }
EventListenerCustom* dispatcherAddCustom(EventDispatcher* self, const std::string& name, AnyValue)
{
    // Without a callback the listener is not available and stays unregistered.
    return self->addCustomEventListener(name, nullptr);
}

// Rows with F go through the wrappers above, which add a default or a check, while rows with M
// bind the dispatcher's member directly. A DEFAULTS row lists its shorter form first.
CORVID_ROWS(dispatcherRows,
            constructorRow<EventDispatcher>("cc.EventDispatcher:EventDispatcher", "lua_cc_EventDispatcher_constructor"),
            row<DEFAULTS>("pauseEventListenersForTarget", F<dispatcherPause1>{}, F<dispatcherPause2>{}),
            row<SINGLE>("addEventListenerWithSceneGraphPriority", F<dispatcherAddSceneGraph>{}),
            row<SINGLE>("setEnabled", M<&EventDispatcher::setEnabled>{}),
            row<SINGLE>("addEventListenerWithFixedPriority", F<dispatcherAddFixed>{}),
            row<SINGLE>("removeEventListener", M<&EventDispatcher::removeEventListener>{}),
            row<DEFAULTS>("resumeEventListenersForTarget", F<dispatcherResume1>{}, F<dispatcherResume2>{}),
            row<DEFAULTS>("removeEventListenersForTarget", F<dispatcherRemoveTarget1>{}, F<dispatcherRemoveTarget2>{}),
            row<SINGLE>("setPriority", F<dispatcherSetPriority>{}),
            row<SINGLE>("addCustomEventListener", F<dispatcherAddCustom>{}),
            row<SINGLE>("dispatchEvent", M<&EventDispatcher::dispatchEvent>{}),
            row<SINGLE>("removeAllEventListeners", M<&EventDispatcher::removeAllEventListeners>{}),
            row<SINGLE>("removeCustomEventListeners", M<&EventDispatcher::removeCustomEventListeners>{}),
            row<SINGLE>("isEnabled", M<&EventDispatcher::isEnabled>{}),
            row<SINGLE>("removeEventListenersForType", M<&EventDispatcher::removeEventListenersForType>{}))

#undef CORVID_ROWS

} // namespace

// ---- hand-written: listeners with Lua handlers ----

namespace {

using HT = ScriptHandlerMgr::HandlerType;

// The acceleration record the Lua engine reads.
struct AccelerationListenerData {
    // Both pointers are borrowed for the length of one callback. The record travels as a void
    // pointer, so the compiler cannot notice when its layout and the code that reads it drift
    // apart.
    Acceleration* acc;
    Event* event;
};

// Common last step of the listener callbacks. The listener's address and the kind together select
// the Lua handler, so the address must be the one the handler was registered under. The record is
// usually a local of the calling lambda, valid only until this call returns.
int sendToLua(void* listener, HT kind, void* record)
{
    // A listener can outlive the Lua engine. Its callbacks then do nothing and report 0, which a
    // touch-begin callback turns into false.
    LuaEngine* engine = LuaEngine::peekInstance();
    if (!engine)
        return 0;
    BasicScriptData data(listener, record);
    return engine->handleEvent(kind, &data);
}

// Puts into the listener's slot for `kind` a callback that hands its
// arguments to the Lua handler registered for (listener, kind).
void setKeyboardSlot(EventListenerKeyboard* l, HT kind)
{
    // The lambda is stored inside the listener it points to, so the plain pointer lives as long as
    // the callback does. Retaining the listener here would make it own itself and never be freed.
    // One lambda serves both slots because the kind is captured, and the conditional below picks
    // the slot that is assigned.
    auto callback = [l, kind](EventKeyboard::KeyCode code, Event* event) {
        KeyboardListenerData d{int(code), event};
        sendToLua(l, kind, &d);
    };
    (kind == HT::LISTENER_KEY_DOWN ? l->onKeyPressed : l->onKeyReleased) = callback;
}

void setTouchOneByOneSlot(EventListenerTouchOneByOne* l, HT kind)
{
    // Touch begin is handled apart from the other kinds because its callback must return a bool,
    // while theirs return nothing.
    if (kind == HT::LISTENER_TOUCH_BEGIN) {
        l->onTouchBegan = [l](Touch* touch, Event* event) {
            TouchListenerData d{touch, event};
            // Any result other than 0 from the Lua handler claims the touch. With 0, which is also
            // the answer when there is no engine, the dispatcher does not send this listener the
            // touch's later moves and its end.
            return sendToLua(l, HT::LISTENER_TOUCH_BEGIN, &d) != 0;
        };
        return;
    }
    auto callback = [l, kind](Touch* touch, Event* event) {
        TouchListenerData d{touch, event};
        sendToLua(l, kind, &d);
    };
    // The begin kind has already returned, and the last branch takes the cancel kind without
    // testing for it. This relies on the callers, which keep the kind within the bounds given in
    // Slots.
    if (kind == HT::LISTENER_TOUCH_MOVE)
        l->onTouchMoved = callback;
    else if (kind == HT::LISTENER_TOUCH_END)
        l->onTouchEnded = callback;
    else
        l->onTouchCancelled = callback;
}

void setTouchAllAtOnceSlot(EventListenerTouchAllAtOnce* l, HT kind)
{
    // The touches of one event go to Lua together in a single record, so the handler runs once per
    // event and not once per touch. Its result is ignored.
    auto callback = [l, kind](const std::vector<Touch*>& touches, Event* event) {
        TouchesListenerData d{touches, event};
        sendToLua(l, kind, &d);
    };
    // Touch cancel is again the untested last branch, so a kind from outside the class's range
    // would silently replace that callback.
    if (kind == HT::LISTENER_TOUCHES_BEGIN)
        l->onTouchesBegan = callback;
    else if (kind == HT::LISTENER_TOUCHES_MOVE)
        l->onTouchesMoved = callback;
    else if (kind == HT::LISTENER_TOUCHES_END)
        l->onTouchesEnded = callback;
    else
        l->onTouchesCancelled = callback;
}

void setMouseSlot(EventListenerMouse* l, HT kind)
{
    // Mouse callbacks receive only the event. Position, button and scroll values are read from it
    // in Lua through the cc.EventMouse methods.
    auto callback = [l, kind](Event* event) {
        MouseListenerData d{event};
        sendToLua(l, kind, &d);
    };
    // The scroll kind is the untested last branch here.
    if (kind == HT::LISTENER_MOUSE_DOWN)
        l->onMouseDown = callback;
    else if (kind == HT::LISTENER_MOUSE_UP)
        l->onMouseUp = callback;
    else if (kind == HT::LISTENER_MOUSE_MOVE)
        l->onMouseMove = callback;
    else
        l->onMouseScroll = callback;
}

// What each scripted listener class accepts.
template <class L>
struct Slots;
// The general Slots is declared but not defined, so using the shared functions below with a class
// that has no specialization fails to compile. A new scripted listener class needs its kinds, its
// two binding names and a set function here.
template <>
struct Slots<EventListenerKeyboard> {
    // Both bounds are inclusive. They are used for the range test at registration and, except for
    // the mouse class, for the loop that clones handlers, so a class's kinds must have consecutive
    // values.
    static constexpr HT first = HT::LISTENER_KEY_DOWN, last = HT::LISTENER_KEY_UP;
    static constexpr const char* regBinding = "tolua_cc_EventListenerKeyboard_registerScriptHandler";
    static constexpr const char* cloneBinding = "cc.EventListenerKeyboard:clone";
    static void set(EventListenerKeyboard* l, HT k) { setKeyboardSlot(l, k); }
};
template <>
struct Slots<EventListenerTouchOneByOne> {
    // Four kinds lie in this range. The begin kind leads to the callback with a result, the other
    // three to the shared one.
    static constexpr HT first = HT::LISTENER_TOUCH_BEGIN, last = HT::LISTENER_TOUCH_CANCEL;
    static constexpr const char* regBinding = "tolua_cc_EventListenerTouchOneByOne_registerScriptHandler";
    static constexpr const char* cloneBinding = "cc.EventListenerTouchOneByOne:clone";
    static void set(EventListenerTouchOneByOne* l, HT k) { setTouchOneByOneSlot(l, k); }
};
template <>
struct Slots<EventListenerTouchAllAtOnce> {
    static constexpr HT first = HT::LISTENER_TOUCHES_BEGIN, last = HT::LISTENER_TOUCHES_CANCEL;
    static constexpr const char* regBinding = "tolua_cc_EventListenerTouchAllAtOnce_registerScriptHandler";
    static constexpr const char* cloneBinding = "cc.EventListenerTouchAllAtOnce:clone";
    static void set(EventListenerTouchAllAtOnce* l, HT k) { setTouchAllAtOnceSlot(l, k); }
};
template <>
struct Slots<EventListenerMouse> {
    // These bounds are used only to test a kind at registration; cloning names the mouse kinds one
    // by one.
    static constexpr HT first = HT::LISTENER_MOUSE_DOWN, last = HT::LISTENER_MOUSE_SCROLL;
    static constexpr const char* regBinding = "tolua_cc_EventListenerMouse_registerScriptHandler";
    static constexpr const char* cloneBinding = "cc.EventListenerMouse:clone";
    static void set(EventListenerMouse* l, HT k) { setMouseSlot(l, k); }
};

// The new listener has no Lua callbacks yet; a script adds them with registerScriptHandler, one
// call for each kind. When creation fails, Lua receives no value at all, unlike the custom and
// acceleration creators, which return nil.
template <class T>
int listenerCreate(lua_State* L, int)
{
    T* listener = T::create();
    if (!listener)
        return 0;
    object_to_luaval(L, LuaTypeOf<T>::name, listener);
    return 1;
}

// Lua passes the receiver at index 1, the function at 2 and the kind at 3. The method returns
// nothing to the script, whether the kind was accepted or ignored.
template <class T>
int listenerRegisterScriptHandler(lua_State* L, T* self, int)
{
    // A kind that is not a number becomes 0 and then goes through the same range test as any
    // other. A numeric string counts as a number in Lua.
    int kind = lua_isnumber(L, 3) ? luaNumberToInt32(lua_tonumber(L, 3)) : 0;
    if (kind < int(Slots<T>::first) || kind > int(Slots<T>::last))
        return 0; // another class's kind: ignored
    // Usually the function is registered before the kind is checked; here
    // after, so an ignored call does not hold the function forever.
    int handler = toluafix_register_function(L, 2, 0);
    // This step and the next belong together. Here the function is filed under (listener, kind);
    // the slot then gets a callback that looks it up by the same pair. Without the first the
    // callback finds no handler, and without the second the dispatcher has nothing to call.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(self, handler, HT(kind));
    Slots<T>::set(self, HT(kind));
    return 0;
}

// The new listener calls the source's Lua function of that kind under a
// handler id of its own.
template <class T>
void cloneHandler(T* source, T* copy, HT kind)
{
    // An id of 0 means that the source has no Lua function for this kind. The copy's slot then
    // stays empty, so it is just as silent for that kind as the source.
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(source, kind);
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!handler || !engine)
        return;
    // The separate id matters for lifetime: when one listener's handler is removed, the other
    // still holds its own reference to the Lua function. Sharing the id would end both at once.
    int copied = engine->reallocateScriptHandler(handler);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(copy, copied, kind);
    // The callback is built anew with the copy's address. One taken over from the source would go
    // on looking for handlers under the source.
    Slots<T>::set(copy, kind);
}

// A new listener of the class with the source's Lua handlers under ids of
// its own; null when it cannot be made.
template <class T>
T* cloneScripted(T* self)
{
    // Starts from an empty listener and not from the engine's copy, so no callback bound to the
    // source's address can come along.
    T* copy = T::create();
    if (!copy)
        return nullptr;
    // Mouse handlers are copied in the order written here, so their new ids are allocated in that
    // order: down, move, scroll, up. The other classes go through their range from first to last.
    if constexpr (std::is_same_v<T, EventListenerMouse>) {
        for (HT k : {HT::LISTENER_MOUSE_DOWN, HT::LISTENER_MOUSE_MOVE, HT::LISTENER_MOUSE_SCROLL, HT::LISTENER_MOUSE_UP})
            cloneHandler(self, copy, k);
    } else {
        // The loop counts in int because an enumeration has no increment operator, and converts
        // back for each call. For a keyboard listener it runs from key down to key up.
        for (int k = int(Slots<T>::first); k <= int(Slots<T>::last); ++k)
            cloneHandler(self, copy, HT(k));
    }
    // Swallowing is a setting of the listener and not a handler, so it has to be carried over
    // separately. The compile-time condition is required, as the other listener classes do not
    // have these two methods.
    if constexpr (std::is_same_v<T, EventListenerTouchOneByOne>)
        copy->setSwallowTouches(self->isSwallowTouches());
    return copy;
}

// The clone row of the four slot classes. The copy is not registered with a dispatcher; the script
// has to add it like a newly created listener.
template <class T>
int listenerClone(lua_State* L, T* self, int)
{
    T* copy = cloneScripted(self);
    if (!copy)
        return 0;
    object_to_luaval(L, LuaTypeOf<T>::name, copy);
    return 1;
}

} // namespace

// Creators of the custom and acceleration listeners whose callbacks call the
// Lua handler registered for the new listener.
EventListenerCustom* createLuaEventListenerCustom(const std::string& eventName)
{
    // The object is made before its callback because the lambda needs the listener's address. This
    // is why construction and init are separate steps.
    auto* listener = new (std::nothrow) EventListenerCustom();
    if (!listener)
        return nullptr;
    // The event itself serves as the record here, with no struct around it. The acceleration
    // listener below needs one because its callback has two arguments.
    auto callback = [listener](EventCustom* event) { sendToLua(listener, HT::LISTENER_CUSTOM, event); };
    // At this point nobody else holds the listener, so it can be deleted directly. Once
    // autorelease has been called, a delete would leave the pool with a dangling pointer.
    if (!listener->init(eventName, callback)) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

// Works like the custom creator but takes no event name. The callback is already in place on
// return, and the caller still has to register a Lua handler for it to find.
EventListenerAcceleration* createLuaEventListenerAcceleration()
{
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    if (!listener)
        return nullptr;
    auto callback = [listener](Acceleration* acc, Event* event) {
        AccelerationListenerData d{acc, event};
        sendToLua(listener, HT::LISTENER_ACCELERATION, &d);
    };
    if (!listener->init(callback)) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

namespace {

// cc.EventListener:clone. A listener made for Lua has callbacks that look its
// handlers up under its own address: the engine's copy of it would lose them
// with the source, or call whatever listener is made there next. Such a
// listener is copied as a listener of its own instead, with new handler ids
// for the same Lua functions.
EventListener* listenerCloneWithHandlers(EventListener* self)
{
    // The classes whose Lua handlers sit in slots are copied as their own
    // clone functions copy them, when they have any.
    bool slotted = false;
    // Looks for any handler of the slot kinds, from key down to mouse scroll, and stops at the
    // first one found. One is enough, because cloneScripted then checks each kind of the class by
    // itself.
    for (int k = int(HT::LISTENER_KEY_DOWN); k <= int(HT::LISTENER_MOUSE_SCROLL) && !slotted; ++k)
        slotted = ScriptHandlerMgr::getInstance()->getObjectHandler(self, HT(k)) != 0;
    if (slotted) {
        // The dynamic type must match exactly. A subclass would lose its own data if it were
        // copied as its base, so it passes these tests and ends at its own clone method.
        if (typeid(*self) == typeid(EventListenerKeyboard))
            return cloneScripted(static_cast<EventListenerKeyboard*>(self));
        if (typeid(*self) == typeid(EventListenerTouchOneByOne))
            return cloneScripted(static_cast<EventListenerTouchOneByOne*>(self));
        if (typeid(*self) == typeid(EventListenerTouchAllAtOnce))
            return cloneScripted(static_cast<EventListenerTouchAllAtOnce*>(self));
        if (typeid(*self) == typeid(EventListenerMouse))
            return cloneScripted(static_cast<EventListenerMouse*>(self));
    }
    // The kind chosen below has a meaning only when one of these two flags is set. For other
    // classes the handler is therefore taken as 0 without a lookup.
    const bool custom = typeid(*self) == typeid(EventListenerCustom);
    const bool acceleration = typeid(*self) == typeid(EventListenerAcceleration);
    const HT kind = custom ? HT::LISTENER_CUSTOM : HT::LISTENER_ACCELERATION;
    int handler = custom || acceleration ? ScriptHandlerMgr::getInstance()->getObjectHandler(self, kind) : 0;
    ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine();
    // With no Lua handler there is nothing bound to the source's address on the script side, so
    // the class's own clone serves. A listener whose callback was set in C++ takes this way.
    if (!handler || !engine)
        return self->clone();
    // A custom listener's id is its event name, so the copy waits for the same event. The cast
    // gives both branches a common type, without which the conditional expression would not
    // compile.
    EventListener* copy = custom ? static_cast<EventListener*>(createLuaEventListenerCustom(self->getListenerID()))
                                 : createLuaEventListenerAcceleration();
    if (!copy)
        return nullptr;
    int copied = engine->reallocateScriptHandler(handler);
    // Only a positive id is filed. Otherwise the copy is still returned, and its callback finds no
    // Lua handler to run.
    if (copied > 0)
        ScriptHandlerMgr::getInstance()->registerScriptHandler(copy, copied, kind);
    return copy;
}

// Called from Lua as create(name, function), with the class at index 1. The name ends at its first
// zero byte, as it is read as a C string.
int customCreate(lua_State* L, int)
{
    const char* name = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
    EventListenerCustom* listener = createLuaEventListenerCustom(name);
    if (!listener) {
        lua_pushnil(L);
        return 1;
    }
    // Registered only once the listener exists, so the nil return above leaves no Lua function
    // held without an owner.
    int handler = toluafix_register_function(L, 3, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(listener, handler, HT::LISTENER_CUSTOM);
    object_to_luaval(L, "cc.EventListenerCustom", listener);
    return 1;
}

// There is no name argument, so the function sits at index 2, one place earlier than for the
// custom listener.
int accelerationCreate(lua_State* L, int)
{
    EventListenerAcceleration* listener = createLuaEventListenerAcceleration();
    if (!listener) {
        lua_pushnil(L);
        return 1;
    }
    int handler = toluafix_register_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(listener, handler, HT::LISTENER_ACCELERATION);
    object_to_luaval(L, "cc.EventListenerAcceleration", listener);
    return 1;
}

// create, registerScriptHandler and clone of the listeners with Lua
// handlers: count text A; a bad receiver names the binding.
template <class T>
struct ListenerRows {
    // Being a static member of a template, each listener class gets an array of its own with its
    // own functions and binding names. The number given with each row counts the Lua arguments
    // after the receiver: 0 for create and clone, 2 for registerScriptHandler.
    static inline const MethodRow rows[] = {
        row<SINGLE, 0>("create", Raw<listenerCreate<T>, 0>{}).withCount(text::COUNT_A),
        row<SINGLE, 2>("registerScriptHandler", Raw<listenerRegisterScriptHandler<T>, 2>{})
            .withCount(text::COUNT_A)
            .named(nullptr, Slots<T>::regBinding),
        row<SINGLE, 0>("clone", Raw<listenerClone<T>, 0>{})
            .withCount(text::COUNT_A)
            .named(nullptr, Slots<T>::cloneBinding),
    };
};

// The handler is given to create, so there is no registerScriptHandler row here or in the
// acceleration rows. Clone comes from cc.EventListener.
const MethodRow kCustomListenerRows[] = {
    row<SINGLE, 2>("create", Raw<customCreate, 2>{}).withCount(text::COUNT_A),
};
const MethodRow kAccelerationListenerRows[] = {
    row<SINGLE, 1>("create", Raw<accelerationCreate, 1>{}).withCount(text::COUNT_A),
};

} // namespace

// cc.Event and cc.EventListener are appended before the classes that name them as their base. Keep
// that order when adding a class.
void declareEventClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<Touch>("cc.Ref", touchRows));
    out.push_back(declareClass<Event>("cc.Ref", eventRows));
    out.push_back(declareClass<EventTouch>("cc.Event", eventTouchRows));
    out.push_back(declareClass<EventKeyboard>("cc.Event", eventKeyboardRows));
    out.push_back(declareClass<EventMouse>("cc.Event", eventMouseRows));
    out.push_back(declareClass<EventCustom>("cc.Event", eventCustomRows));
    out.push_back(declareClass<EventFocus>("cc.Event", eventFocusRows));
    // Declared without rows: the class adds no methods, but it needs its Lua type so that such an
    // event can use those of cc.Event.
    out.push_back(declareClass<EventAcceleration>("cc.Event"));
    out.push_back(declareClass<EventListener>("cc.Ref", listenerRows));
    out.push_back(declareClass<EventListenerKeyboard>("cc.EventListener", ListenerRows<EventListenerKeyboard>::rows));
    out.push_back(declareClass<EventListenerMouse>("cc.EventListener", ListenerRows<EventListenerMouse>::rows));
    out.push_back(declareClass<EventListenerCustom>("cc.EventListener", kCustomListenerRows));
    out.push_back(declareClass<EventListenerAcceleration>("cc.EventListener", kAccelerationListenerRows));
    out.push_back(declareClass<EventListenerTouchAllAtOnce>("cc.EventListener", ListenerRows<EventListenerTouchAllAtOnce>::rows));
    // This listener has both plain property rows and hand-written ones, so the second set is
    // attached to the same declaration. Declaring the class twice would be the wrong way to add
    // them.
    out.push_back(declareClass<EventListenerTouchOneByOne>("cc.EventListener", touchOneByOneRows).withHandRows(ListenerRows<EventListenerTouchOneByOne>::rows));
    out.push_back(declareClass<EventListenerFocus>("cc.EventListener"));
    out.push_back(declareClass<EventDispatcher>("cc.Ref", dispatcherRows));
}

} // namespace lua
} // namespace cc
