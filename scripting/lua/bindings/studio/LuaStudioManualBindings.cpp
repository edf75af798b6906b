// The hand-written functions of the module `ccs`: armature events through
// relays of the armature handler kind, the asynchronous armature loading,
// the bone flag, the timeline cache's accessor, the timeline frame events,
// and the Lua-defined widget readers (ccs.CustomGUIReader).

#include "lua/bindings/studio/LuaCustomGUIReader.h"
#include "lua/bindings/studio/LuaStudioModule.h"
#include "lua/bindings/studio/LuaStudioTypes.h"

#include "lua/LuaBinderKindsExtra.h"
#include "lua/LuaEngine.h"
#include "lua/ScriptHandlerMgr.h"

#include <memory>

CORVID_LUA_TYPE(ccs::CustomGUIReader, "ccs.CustomGUIReader")

namespace cc {

using namespace lua;
using ccs::Armature;
using ccs::ArmatureAnimation;
using ccs::ArmatureDataManager;
using ccs::Bone;
using ccs::CustomGUIReader;
using ccs::MovementEventType;
using ccs::timeline::ActionTimeline;
using ccs::timeline::ActionTimelineCache;
using HT = ScriptHandlerMgr::HandlerType;

namespace {

// Relays an armature's events (or an armature file's loading progress) to
// the Lua handler recorded for it under the armature kind. Its callback (or
// the loader, while the file is pending) holds it; when it dies it releases
// its handler record and the Lua function with it.
class LuaArmatureWrapper : public Ref {
public:
    ~LuaArmatureWrapper() override { ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this); }

    void onAsyncLoadProgress(float percent)
    {
        if (!ScriptHandlerMgr::getInstance()->getObjectHandler(this, HT::ARMATURE_NOTICE))
            return;
        ArmatureWrapperEvent event{ArmatureWrapperEvent::LOAD_PROGRESS, &percent};
        notify(&event);
    }

    void notify(ArmatureWrapperEvent* event)
    {
        LuaEngine* engine = LuaEngine::peekInstance();
        if (!engine)
            return;
        // The handler may drop the callback that holds this relay.
        RefHold hold(this);
        ArmatureScriptEvent record(this, event);
        engine->handleEvent(HT::ARMATURE_NOTICE, &record);
    }
};

// A new relay (autoreleased) recording `handler` (0: none).
LuaArmatureWrapper* manualNewRelay(int handler)
{
    auto* relay = new LuaArmatureWrapper();
    relay->autorelease();
    if (handler)
        ScriptHandlerMgr::getInstance()->registerScriptHandler(relay, handler, HT::ARMATURE_NOTICE);
    return relay;
}

void manualSetMovementEventCallFunc(ArmatureAnimation* self, AnyFunction f)
{
    Vector<LuaArmatureWrapper*> relays;
    relays.pushBack(manualNewRelay(f.handler));
    const int handler = f.handler;
    self->setMovementEventCallFunc(
        [handler, relays](Armature* armature, MovementEventType type, const std::string& id) {
            if (!handler)
                return;
            ArmatureMovementEvent movement{armature, int32_t(type), id};
            ArmatureWrapperEvent event{ArmatureWrapperEvent::MOVEMENT, &movement};
            relays.at(0)->notify(&event);
        });
}

void manualSetArmatureFrameEventCallFunc(ArmatureAnimation* self, AnyFunction f)
{
    Vector<LuaArmatureWrapper*> relays;
    relays.pushBack(manualNewRelay(f.handler));
    const int handler = f.handler;
    self->setFrameEventCallFunc([handler, relays](Bone* bone, const std::string& name, int origin, int current) {
        if (!handler)
            return;
        ArmatureFrameEvent frame{bone, name, int32_t(origin), int32_t(current)};
        ArmatureWrapperEvent event{ArmatureWrapperEvent::FRAME, &frame};
        relays.at(0)->notify(&event);
    });
}

// Paths are strings or numbers; anything else queues nothing (and keeps
// no function).
void manualLoadAsync(ArmatureDataManager* self, NullText image, NullText plist, NullText config, AnyFunction f)
{
    if (!image.text || !plist.text || !config.text) {
        LuaEngine::getInstance()->removeScriptHandler(f.handler);
        return;
    }
    LuaArmatureWrapper* relay = manualNewRelay(f.handler);
    self->addArmatureFileInfoAsync(image.text, plist.text, config.text, relay,
                                   CC_SCHEDULE_SELECTOR(LuaArmatureWrapper::onAsyncLoadProgress));
}

void manualLoadConfigAsync(ArmatureDataManager* self, NullText config, AnyFunction f)
{
    if (!config.text) {
        LuaEngine::getInstance()->removeScriptHandler(f.handler);
        return;
    }
    LuaArmatureWrapper* relay = manualNewRelay(f.handler);
    self->addArmatureFileInfoAsync(config.text, relay, CC_SCHEDULE_SELECTOR(LuaArmatureWrapper::onAsyncLoadProgress));
}

void manualSetIgnoreMovementBoneData(Bone* self, AnyBool ignore) { self->setIgnoreMovementBoneData(ignore); }

// The function is released when the timeline drops the last copy of its
// callback (replaced, cleared or destroyed with the timeline).
void manualSetTimelineFrameEventCallFunc(ActionTimeline* self, ScriptFunction f)
{
    auto function = std::make_shared<const ScriptFunction>(std::move(f));
    self->setFrameEventCallFunc([function](ccs::timeline::Frame* frame) { (*function)(frame); });
}

constexpr ErrorText kManualMovementCount = customText(
    "'setMovementEventCallFunc' function of ArmatureAnimation has wrong number of arguments: %d, was expecting %d\n");
constexpr ErrorText kManualFrameCount = customText(
    "'setFrameEventCallFunc' function of ArmatureAnimation has wrong number of arguments: %d, was expecting %d\n");
constexpr ErrorText kManualAsyncCount =
    customText("'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong "
               "number of arguments: %d, was expecting %d\n");
constexpr ErrorText kManualSetIgnoreCount =
    customText("'setIgnoreMovementBoneData' function of Bone  has wrong number of arguments: %d, was expecting %d\n");
constexpr ErrorText kManualGetIgnoreCount =
    customText("'getIgnoreMovementBoneData' function of Bone  has wrong number of arguments: %d, was expecting %d\n");
constexpr ErrorText kManualTimelineFrameCount = customText(
    "'setFrameEventCallFunc' function of ActionTimeline has wrong number of arguments: %d, was expecting %d\n");

const MethodRow kManualAnimationRows[] = {
    row<SINGLE>("setMovementEventCallFunc", F<manualSetMovementEventCallFunc>{}).withCount(kManualMovementCount),
    row<SINGLE>("setFrameEventCallFunc", F<manualSetArmatureFrameEventCallFunc>{}).withCount(kManualFrameCount),
};
const MethodRow kManualManagerRows[] = {
    row<OVERLOADED, 1>("addArmatureFileInfoAsync", F<manualLoadAsync>{}, F<manualLoadConfigAsync>{})
        .withCount(kManualAsyncCount),
};
const MethodRow kManualBoneRows[] = {
    row<SINGLE>("setIgnoreMovementBoneData", F<manualSetIgnoreMovementBoneData>{}).withCount(kManualSetIgnoreCount),
    row<SINGLE>("getIgnoreMovementBoneData", M<&Bone::getIgnoreMovementBoneData>{}).withCount(kManualGetIgnoreCount),
};
const MethodRow kManualCacheRows[] = {
    row<SINGLE>("getInstance", S<&ActionTimelineCache::getInstance>{}),
};
const MethodRow kManualTimelineRows[] = {
    row<SINGLE>("setFrameEventCallFunc", F<manualSetTimelineFrameEventCallFunc>{}).withCount(kManualTimelineFrameCount),
};

// The class name is text (nil: ""); a function argument that is not a
// function is 0, no function.
CustomGUIReader* manualReaderCreate(const std::string& className, AnyFunction create, AnyFunction setProps)
{
    return CustomGUIReader::create(className, create.handler, setProps.handler);
}

const MethodRow kManualCustomReaderRows[] = {
    row<SINGLE>("create", S<manualReaderCreate>{}).withCount(text::BARE_COUNT).withArgs(text::BARE_COUNT),
};

// The functions added here replace rows of the same name bound before them.
void manualDropBound(lua_State* L, const char* type, const MethodRow* rows, size_t count)
{
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        for (size_t i = 0; i < count; ++i) {
            lua_pushstring(L, rows[i].name);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

template <size_t N>
void manualExtend(lua_State* L, std::vector<ClassDecl>& decls, const char* type, const MethodRow (&rows)[N])
{
    if (!isClassRegistered(L, type))
        return;
    manualDropBound(L, type, rows, N);
    decls.push_back(extendClass(type, rows).withWord("studio"));
}

} // namespace

int registerStudioManualBindings(lua_State* L)
{
    if (!L)
        return 0;
    std::vector<ClassDecl> decls;
    manualExtend(L, decls, "ccs.ArmatureAnimation", kManualAnimationRows);
    manualExtend(L, decls, "ccs.ArmatureDataManager", kManualManagerRows);
    manualExtend(L, decls, "ccs.Bone", kManualBoneRows);
    manualExtend(L, decls, "ccs.ActionTimelineCache", kManualCacheRows);
    manualExtend(L, decls, "ccs.ActionTimeline", kManualTimelineRows);
    if (!decls.empty())
        registerModule(L, "ccs", decls);
    return 0;
}

int registerCustomGUIReaderBinding(lua_State* L)
{
    registerModule(L, "ccs", {declareClass<CustomGUIReader>("cc.Ref", kManualCustomReaderRows).withWord("studio")});
    return 1;
}

} // namespace cc
