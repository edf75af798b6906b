#pragma once
// The process's script engine for Lua: turns the engine's script events and
// handler payloads into calls of Lua functions through its LuaStack.

#include "base/ScriptSupport.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"

#include <cstdint>
#include <functional>
#include <string>

namespace cc {

class EventListener;
class Event;

// Payloads of handleEvent for listener kinds.
struct KeyboardListenerData {
    int keyCode;
    Event* event;
};
struct TouchListenerData {
    Touch* touch;
    Event* event;
};
struct TouchesListenerData {
    std::vector<Touch*> touches;
    Event* event;
};
struct MouseListenerData {
    Event* event;
};

// Payloads of the armature kind (ARMATURE_NOTICE). The BasicScriptData
// handed to handleEvent (an ArmatureScriptEvent) names the relay whose
// handler is called and an ArmatureWrapperEvent.
using ArmatureScriptEvent = BasicScriptData;
struct ArmatureWrapperEvent {
    enum : int32_t { MOVEMENT = 0, FRAME = 1, LOAD_PROGRESS = 2 };
    int32_t eventType;
    // An ArmatureMovementEvent, an ArmatureFrameEvent or a float (progress).
    void* eventData;
};
// The handler gets (armature, movement type, movement id).
struct ArmatureMovementEvent {
    Ref* armature;
    int32_t movementType;
    std::string movementID;
};
// The handler gets (bone, event name, keyframe index, current frame index).
struct ArmatureFrameEvent {
    Ref* bone;
    std::string frameEventName;
    int32_t originFrameIndex;
    int32_t currentFrameIndex;
};

class LuaEngine : public ScriptEngineProtocol {
public:
    // Creates the engine (and its stack, which builds the Lua API) on first
    // call. The caller makes it the current script engine.
    static LuaEngine* getInstance();
    // The instance without creating it.
    static LuaEngine* peekInstance();
    ~LuaEngine() override;

    LuaStack* getLuaStack() const { return _stack; }

    ccScriptType getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref* obj) override;
    // Clears the userdata of a destroyed object that is not reference
    // counted (see LuaNativeObjects.h).
    void removeScriptObjectByPointer(void* object) override;
    void removeScriptHandler(int handler) override;
    int reallocateScriptHandler(int handler) override;
    int executeString(const char* codes) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* functionName) override;
    int sendEvent(ScriptEvent* evt) override;
    bool handleAssert(const char* msg) override;
    bool parseConfig(ConfigType type, const std::string& str) override;
    // Calls the handler of the centre's first observer of `name` with the
    // name; 0 (no call) for a null centre or name, or no such observer.
    int executeNotificationEvent(NotificationCentre* centre, const char* name) override;

    void addSearchPath(const char* path) { _stack->addSearchPath(path); }
    void addLuaLoader(lua_CFunction func) { _stack->addLuaLoader(func); }
    int reload(const char* moduleFileName) { return _stack->reload(moduleFileName); }
    int executeSchedule(int handler, float dt, Node* node = nullptr);
    int executeEvent(int handler, const char* eventName, Ref* source = nullptr, const char* sourceTypeName = nullptr);

    // Listener payloads by handler kind (an ObjectScriptData-like
    // BasicScriptData: the object the handler is registered on, and the
    // kind's record).
    int handleEvent(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventWithResults(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                               const std::function<void(lua_State*, int)>& func);

private:
    LuaEngine() = default;
    bool init();
    int handleNodeEvent(void* data);
    int handleMenuClickedEvent(void* data);
    int handleCallFuncActionEvent(void* data);
    int handleScheduler(void* data);
    int handleTouchEvent(void* data);
    int handleTouchesEvent(void* data);
    int handleKeypadEvent(void* data);
    int handleAccelerometerEvent(void* data);
    int handleControlEvent(void* data);
    int handleCommonEvent(void* data);

    LuaStack* _stack = nullptr;
};

} // namespace cc
