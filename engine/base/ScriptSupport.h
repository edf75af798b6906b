#pragma once
// The engine core's only view of the scripting language: an abstract script
// engine held by a process-wide manager, and the event records the core sends
// to it when something happens to an engine object.

#include "base/Ref.h"

#include <string>
#include <vector>

namespace cc {

class Node;
class Touch;
class Event;
class NotificationCentre;

// What getScriptType answers. Nodes and components copy it from the current
// engine when they are constructed (kScriptTypeNone without an engine).
enum ccScriptType {
    kScriptTypeNone = 0,
    kScriptTypeLua = 1,
    // An engine kind that keeps script-side objects of its own; the core still
    // sends it the extra notices such engines need.
    kScriptTypeJavascript = 2,
};

// A stored script function id. Releasing the entry gives the id back to the
// engine, which frees the function it names.
class ScriptHandlerEntry : public Ref {
public:
    static ScriptHandlerEntry* create(int handler);
    ~ScriptHandlerEntry() override;

    int getHandler() const { return _handler; }
    int getEntryId() const { return _entryId; }

protected:
    explicit ScriptHandlerEntry(int handler);

    // Handler id of the script function; 0 means none.
    int _handler;
    // Process-unique id of this entry, counting from 1.
    int _entryId;
};

// Kinds of ScriptEvent, in the order the script side numbers them.
enum ScriptEventType {
    kNodeEvent = 0,
    kMenuClickedEvent = 1,
    kCallFuncEvent = 2,
    kScheduleEvent = 3,
    kTouchEvent = 4,
    kTouchesEvent = 5,
    kKeypadEvent = 6,
    kAccelerometerEvent = 7,
    kControlEvent = 8,
    kCommonEvent = 9,
    kComponentEvent = 10,
};

// Action codes of node events (kNodeEvent and the sendNodeEvent helpers).
enum {
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionDidFinish = 2,
    kNodeOnExitTransitionDidStart = 3,
    kNodeOnCleanup = 4,
};

// Action codes of component events.
enum {
    kComponentOnEnter = 0,
    kComponentOnExit = 1,
    kComponentOnUpdate = 2,
};

// Every record lives on the sender's stack for the duration of one sendEvent
// call; engines must not keep the pointers.

// Node, menu, call-function, accelerometer, control and component events.
struct BasicScriptData {
    void* nativeObject;
    // Meaning depends on the event kind (action code, record, mask...).
    void* value;

    BasicScriptData(void* inObject, void* inValue = nullptr)
        : nativeObject(inObject)
        , value(inValue)
    {
    }
};

struct SchedulerScriptData {
    int handler;
    float elapse;
    // Null for script timers and node updates.
    void* node;

    SchedulerScriptData(int inHandler, float inElapse, void* inNode = nullptr)
        : handler(inHandler)
        , elapse(inElapse)
        , node(inNode)
    {
    }
};

struct TouchesScriptData {
    // The touch event code: 0 began, 1 moved, 2 ended, 3 cancelled.
    int actionType;
    void* nativeObject;
    const std::vector<Touch*>& touches;
    Event* event;

    TouchesScriptData(int inActionType, void* inNativeObject, const std::vector<Touch*>& inTouches, Event* evt)
        : actionType(inActionType)
        , nativeObject(inNativeObject)
        , touches(inTouches)
        , event(evt)
    {
    }
};

struct TouchScriptData {
    // The touch event code: 0 began, 1 moved, 2 ended, 3 cancelled.
    int actionType;
    void* nativeObject;
    Touch* touch;
    Event* event;

    TouchScriptData(int inActionType, void* inNativeObject, Touch* inTouch, Event* evt)
        : actionType(inActionType)
        , nativeObject(inNativeObject)
        , touch(inTouch)
        , event(evt)
    {
    }
};

struct KeypadScriptData {
    // The keyboard event's key code.
    int actionType;
    void* nativeObject;

    KeypadScriptData(int inActionType, void* inNativeObject)
        : actionType(inActionType)
        , nativeObject(inNativeObject)
    {
    }
};

struct CommonScriptData {
    int handler;
    // Zero-terminated; longer names are cut to 63 characters.
    char eventName[64];
    Ref* eventSource;
    // Zero-terminated; empty means the generic class.
    char eventSourceClassName[64];

    CommonScriptData(int inHandler, const char* inName, Ref* inSource = nullptr, const char* inClassName = nullptr);
};

struct ScriptEvent {
    ScriptEventType type;
    void* data;

    ScriptEvent(ScriptEventType inType, void* inData)
        : type(inType)
        , data(inData)
    {
    }
};

// The interface every script engine implements. Keep the order of the virtual
// operations: engines append their own after these.
class ScriptEngineProtocol {
public:
    ScriptEngineProtocol() = default;
    virtual ~ScriptEngineProtocol() = default;

    virtual ccScriptType getScriptType() { return kScriptTypeNone; }
    // A native object that was handed to scripts is being destroyed.
    virtual void removeScriptObjectByObject(Ref* obj) = 0;
    // The handler id is no longer needed; free the script function it names.
    virtual void removeScriptHandler(int handler) { (void)handler; }
    // A new handler id for the same script function; -1 when unsupported.
    virtual int reallocateScriptHandler(int handler)
    {
        (void)handler;
        return -1;
    }
    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName) = 0;
    // Non-zero when a script handled the event.
    virtual int sendEvent(ScriptEvent* evt) = 0;
    virtual bool handleAssert(const char* msg) = 0;
    virtual void setCalledFromScript(bool callFromScript) { (void)callFromScript; }
    virtual bool isCalledFromScript() { return false; }

    // EDITOR_SCENE: the trigger section of an editor scene file.
    enum class ConfigType { NONE, EDITOR_SCENE };
    virtual bool parseConfig(ConfigType type, const std::string& str) = 0;

    // `name` was posted on the notification centre: a script engine calls
    // the handler of the centre's first observer of that name. The
    // handler's result, 0 when none ran.
    virtual int executeNotificationEvent(NotificationCentre* centre, const char* name)
    {
        (void)centre;
        (void)name;
        return 0;
    }

    // An engine object that is not reference counted (a physics joint or
    // world, a contact's solve record) is being destroyed; scripts may hold
    // it. Called often, mostly for objects scripts never saw.
    virtual void removeScriptObjectByPointer(void* object) { (void)object; }
};

// Process-wide holder of the current script engine, which it owns.
class ScriptEngineManager {
public:
    ~ScriptEngineManager();

    static ScriptEngineManager* getInstance();
    // Deletes the engine, then the manager. A later getInstance makes a new one.
    static void destroyInstance();

    // The current engine or null.
    ScriptEngineProtocol* getScriptEngine() { return _scriptEngine; }
    // Takes ownership; a different engine that was set before is deleted.
    void setScriptEngine(ScriptEngineProtocol* scriptEngine);
    void removeScriptEngine();

    // The current engine without creating the manager; null when neither
    // exists. Used on paths that run during shutdown (object destructors).
    static ScriptEngineProtocol* peekScriptEngine();

    // Tells the current engine that an object that is not reference counted
    // is being destroyed; nothing happens without an engine. Called from
    // those objects' destructors.
    static void removeScriptObjectByPointer(void* object);

    // Node events (action: kNodeOnEnter...). All three need an engine; without
    // one they log and answer false.
    // For engines that keep their own objects: skipped (and the engine's
    // called-from-script flag cleared) when the call came from script.
    static bool sendNodeEvent(Node* node, int action);
    // As sendNodeEvent, but leaves the called-from-script flag alone.
    static bool sendNodeEventExtended(Node* node, int action);
    // Always sends; used by nodes of script type kScriptTypeLua.
    static void sendNodeEventToLua(Node* node, int action);

private:
    ScriptEngineManager() = default;

    ScriptEngineProtocol* _scriptEngine = nullptr;
};

} // namespace cc
