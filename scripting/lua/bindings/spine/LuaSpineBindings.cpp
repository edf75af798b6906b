// The module `sp`: rows of sp.SkeletonRenderer and sp.SkeletonAnimation, and
// the animation's hand-written functions (create, the Lua event handlers,
// the blend function and the animation queue).

#include "lua/bindings/spine/LuaSkeletonAnimation.h"
#include "lua/bindings/spine/LuaSpineModule.h"

#include "lua/LuaBinderKindsExtra.h"
#include "lua/LuaConversions.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"

#include <cmath>

// These names must equal the strings used in registerSpineBindings for the order and for the
// animation's base class.
CORVID_LUA_TYPE(spine::SkeletonRenderer, "sp.SkeletonRenderer")
CORVID_LUA_TYPE(spine::SkeletonAnimation, "sp.SkeletonAnimation")

namespace cc {

using namespace lua;
using spine::SkeletonAnimation;
using spine::SkeletonRenderer;

namespace {

// ---- sp.SkeletonRenderer ----

bool rendererIsOpacityModifyRGB(SkeletonRenderer* self) { return self->isOpacityModifyRGB(); }
void rendererSetOpacityModifyRGB(SkeletonRenderer* self, bool value) { self->setOpacityModifyRGB(value); }
// The runtime's skeleton record has no Lua form: nil.
NoResult rendererGetSkeleton(SkeletonRenderer*) { return {}; }

// Leaves the scale to createWithFile's own default; rendererCreateScaled passes the script's.
SkeletonRenderer* rendererCreate(const std::string& data, const std::string& atlas)
{
    return SkeletonRenderer::createWithFile(data, atlas);
}
SkeletonRenderer* rendererCreateScaled(const std::string& data, const std::string& atlas, float scale)
{
    return SkeletonRenderer::createWithFile(data, atlas, scale);
}
// The form over an atlas object, which Lua cannot give: it never converts.
SkeletonRenderer* rendererCreateFromAtlas(const std::string&, NoForm) { return nullptr; }
SkeletonRenderer* rendererCreateFromAtlasScaled(const std::string&, NoForm, float) { return nullptr; }

// The three-argument forms of createWithFile come before the two-argument ones, and within each
// pair the form with the atlas as text comes first. The forms over an atlas object cannot match,
// so a call that succeeds ends in one of the two text forms.
const MethodRow kSkeletonRendererRows[] = {
    row<SINGLE>("setTimeScale", M<&SkeletonRenderer::setTimeScale>{}),
    row<SINGLE>("isOpacityModifyRGB", F<rendererIsOpacityModifyRGB>{}),
    row<SINGLE>("setDebugSlotsEnabled", M<&SkeletonRenderer::setDebugSlotsEnabled>{}),
    row<SINGLE>("getDebugSlotsEnabled", M<&SkeletonRenderer::getDebugSlotsEnabled>{}),
    row<SINGLE>("setBonesToSetupPose", M<&SkeletonRenderer::setBonesToSetupPose>{}),
    row<SINGLE>("setSlotsToSetupPose", M<&SkeletonRenderer::setSlotsToSetupPose>{}),
    row<SINGLE>("setSkin", M<&SkeletonRenderer::setSkin>{}),
    row<SINGLE>("setToSetupPose", M<&SkeletonRenderer::setToSetupPose>{}),
    row<SINGLE>("setOpacityModifyRGB", F<rendererSetOpacityModifyRGB>{}),
    row<SINGLE>("setDebugBonesEnabled", M<&SkeletonRenderer::setDebugBonesEnabled>{}),
    row<SINGLE>("getSkeleton", F<rendererGetSkeleton>{}),
    row<SINGLE>("getDebugBonesEnabled", M<&SkeletonRenderer::getDebugBonesEnabled>{}),
    row<SINGLE>("getTimeScale", M<&SkeletonRenderer::getTimeScale>{}),
    row<OVERLOADED_BARE, 2>("createWithFile", S<rendererCreateScaled>{}, S<rendererCreateFromAtlasScaled>{},
                            S<rendererCreate>{}, S<rendererCreateFromAtlas>{}),
};

// ---- sp.SkeletonAnimation ----

// The node-wide listener setters take any one value, which is not read:
// the native listener is cleared (Lua handlers go through
// registerSpineEventHandler).
void animationSetStartListener(SkeletonAnimation* self, AnyValue) { self->setStartListener({}); }
// This is the same native listener that animationRegisterEventHandler installs, so calling a
// setter like this from Lua also stops the handler registered for that event, although its entry
// in ScriptHandlerMgr stays until it is unregistered or the node dies.
void animationSetEndListener(SkeletonAnimation* self, AnyValue) { self->setEndListener({}); }
void animationSetCompleteListener(SkeletonAnimation* self, AnyValue) { self->setCompleteListener({}); }
void animationSetEventListener(SkeletonAnimation* self, AnyValue) { self->setEventListener({}); }
// A track entry has no Lua form: the per-entry setters never convert.
void animationSetTrackListener(SkeletonAnimation*, NoForm, AnyValue) {}

void animationSetMix(SkeletonAnimation* self, const std::string& from, const std::string& to, float duration)
{
    self->setMix(from, to, duration);
}
// Without a number the native default picks the track; clearTracks is the row that takes no track
// at all.
void animationClearTrack(SkeletonAnimation* self) { self->clearTrack(); }
void animationClearTrackAt(SkeletonAnimation* self, int track) { self->clearTrack(track); }

// The four per-track setters share one empty function: their first argument never converts, so its
// body is not reached.
const MethodRow kSkeletonAnimationRows[] = {
    row<SINGLE>("setStartListener", F<animationSetStartListener>{}),
    row<SINGLE>("setTrackEventListener", F<animationSetTrackListener>{}),
    row<SINGLE>("setTrackCompleteListener", F<animationSetTrackListener>{}),
    row<SINGLE>("setTrackStartListener", F<animationSetTrackListener>{}),
    row<SINGLE>("setCompleteListener", F<animationSetCompleteListener>{}),
    row<SINGLE>("setTrackEndListener", F<animationSetTrackListener>{}),
    row<SINGLE>("setEventListener", F<animationSetEventListener>{}),
    row<SINGLE>("setMix", F<animationSetMix>{}),
    row<SINGLE>("setEndListener", F<animationSetEndListener>{}),
    row<SINGLE>("clearTracks", M<&SkeletonAnimation::clearTracks>{}),
    row<DEFAULTS>("clearTrack", F<animationClearTrack>{}, F<animationClearTrackAt>{}),
};

// ---- hand-written additions ----

SkeletonAnimation* animationCreate(AnyText data, AnyText atlas)
{
    // Makes a LuaSkeletonAnimation and not a plain SkeletonAnimation, because its destructor is
    // what drops the node's Lua handlers.
    return LuaSkeletonAnimation::createWithFile(std::string(data.text.data, data.text.size),
                                                std::string(atlas.text.data, atlas.text.size));
}
SkeletonAnimation* animationCreateScaled(AnyText data, AnyText atlas, OrDefault<float> scale)
{
    // Building the strings from pointer and size keeps text with a zero byte whole and needs no
    // terminator.
    return LuaSkeletonAnimation::createWithFile(std::string(data.text.data, data.text.size),
                                                std::string(atlas.text.data, atlas.text.size), scale.value);
}

// Events 0 start, 1 end, 2 complete, 3 user event; handler kinds 64 to 67.
using HT = ScriptHandlerMgr::HandlerType;

// A number outside the int range is usually truncated regardless (undefined); it is taken as no event here.
int eventType(double type)
{
    // The test is written as a negation so that NaN, which fails both comparisons, also ends as
    // -1.
    if (!(type > -2147483648.0 && type < 2147483648.0))
        return -1;
    // Truncation goes toward zero: 2.9 becomes 2 (complete), and -0.5 becomes 0, which counts as
    // start.
    return int(std::trunc(type));
}

// Connects a Lua function to one event in two steps: a native listener that carries the handler
// id, then an entry in ScriptHandlerMgr under the node and the event's kind. The second lets
// unregistering and the node's destructor find the id. Registering again for the same event sets
// that listener anew, with the new id.
void animationRegisterEventHandler(SkeletonAnimation* self, HandlerFunction f, double typeNumber)
{
    const int type = eventType(typeNumber);
    if (!self || type < 0 || type > 3) {
        // Usually the function stays registered with nothing holding it; its id is released here instead.
        LuaEngine::getInstance()->removeScriptHandler(f.handler);
        return;
    }
    // The lambdas outlive this call, so they capture the id by value. The node is captured as a
    // bare pointer, since a counted reference held in its own listener would keep it alive.
    const int handler = f.handler;
    switch (type) {
    case 0:
        // Start and end have no loop count or event data, so the handler's table shows loopCount 0
        // and has no "eventData".
        self->setStartListener([self, handler](int track) { callSkeletonEventHandler(self, handler, 0, track, 0, nullptr); });
        break;
    case 1:
        self->setEndListener([self, handler](int track) { callSkeletonEventHandler(self, handler, 1, track, 0, nullptr); });
        break;
    case 2:
        // Of the four events, this is the one that passes a real loop count on.
        self->setCompleteListener(
            [self, handler](int track, int loops) { callSkeletonEventHandler(self, handler, 2, track, loops, nullptr); });
        break;
    default:
        // The event pointer is used only during the call: callSkeletonEventHandler copies its
        // fields into the table.
        self->setEventListener([self, handler](int track, const spine::Event* event) {
            callSkeletonEventHandler(self, handler, 3, track, 0, event);
        });
        break;
    }
    // The kind is computed, so the skeleton kinds must stay consecutive and in the order of
    // kEventTypeNames: type 2 gives SKELETON_START + 2, which is 66, the kind for complete.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<void*>(self), handler,
                                                           HT(int(HT::SKELETON_START) + type));
}

// The native listener stays; it finds no function for the released id.
void animationUnregisterEventHandler(SkeletonAnimation* self, double typeNumber)
{
    if (!self)
        return;
    const int type = eventType(typeNumber);
    // A number outside 0 to 3 counts as start here, whereas registering refuses it: type 7 gives
    // kind 64, type 3 gives 67.
    const int kind = int(HT::SKELETON_START) + (type >= 0 && type <= 3 ? type : 0);
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(static_cast<void*>(self), HT(kind));
}

void animationSetBlendFunc(SkeletonAnimation* self, int src, int dst)
{
    // The casts wrap negative numbers: -1 becomes 4294967295.
    self->setBlendFunc(BlendFunc{uint32_t(src), uint32_t(dst)});
}
// A track entry has no Lua form, so this and the two functions for addAnimation return nothing to
// the script.
void animationSetAnimation(SkeletonAnimation* self, int track, const std::string& name, bool loop)
{
    self->setAnimation(track, name, loop);
}
void animationAddAnimation(SkeletonAnimation* self, int track, const std::string& name, bool loop)
{
    self->addAnimation(track, name, loop);
}
// The delay is the optional last argument; animationAddAnimation leaves it to the native default.
void animationAddAnimationDelayed(SkeletonAnimation* self, int track, const std::string& name, bool loop, float delay)
{
    self->addAnimation(track, name, loop, delay);
}

constexpr ErrorText kCreateCount =
    customText("'createWithFile' function of SkeletonAnimation has wrong number of arguments: %d, was expecting %d\n");
constexpr ErrorText kBlendCount = customText("'setBlendFunc' has wrong number of arguments: %d, was expecting %d\n");
// The leading %s takes the method's name, which lets setAnimation and addAnimation share this
// text; the two texts above have their function's name written in.
constexpr ErrorText kQueueCount = customText("%s has wrong number of arguments: %d, was expecting %d \n", NAME_METHOD);
// Has no placeholders, so the same text can serve for a wrong count, wrong arguments and a wrong
// receiver alike.
constexpr ErrorText kUnregisterText = customText("#ferror in function 'unregisterScriptHandler'.");

// These rows extend the class declared from kSkeletonAnimationRows and are kept apart because
// registerSpineManualBindings adds them in a second step. The event functions receive their type
// as a double, which leaves range and rounding to eventType.
const MethodRow kSkeletonAnimationManualRows[] = {
    row<DEFAULTS>("create", S<animationCreate>{}, S<animationCreateScaled>{}).withCount(kCreateCount),
    typedRow("registerSpineEventHandler", Typed<F<animationRegisterEventHandler>>{}),
    typedRow("unregisterSpineEventHandler", Typed<F<animationUnregisterEventHandler>>{})
        .withCount(kUnregisterText)
        .withArgs(kUnregisterText)
        .withSelf(kUnregisterText),
    row<SINGLE>("setBlendFunc", F<animationSetBlendFunc>{}).withCount(kBlendCount).withArgs(text::SILENT),
    row<DEFAULTS>("addAnimation", F<animationAddAnimation>{}, F<animationAddAnimationDelayed>{})
        .withCount(kQueueCount)
        .withArgs(text::SILENT),
    row<SINGLE>("setAnimation", F<animationSetAnimation>{}).withCount(kQueueCount).withArgs(text::SILENT),
};

} // namespace

// The closing list fixes the order: the renderer has to come first because the animation names it
// as its base.
int registerSpineBindings(lua_State* L)
{
    registerModule(L, "sp",
                   {declareClass<SkeletonRenderer>("cc.Node", kSkeletonRendererRows).withWord("spine"),
                    declareClass<SkeletonAnimation>("sp.SkeletonRenderer", kSkeletonAnimationRows).withWord("spine")},
                   {"sp.SkeletonRenderer", "sp.SkeletonAnimation"});
    return 1;
}

int registerSpineManualBindings(lua_State* L)
{
    // The rows extend an existing class, so without sp.SkeletonAnimation there is nothing to add
    // them to and the step is skipped.
    if (!isClassRegistered(L, "sp.SkeletonAnimation"))
        return 0;
    registerModule(L, "sp", {extendClass("sp.SkeletonAnimation", kSkeletonAnimationManualRows)});
    // Nodes from create have the dynamic type LuaSkeletonAnimation, which has no type line of its
    // own. This maps it to the Lua class of its base, so that such a node is known to Lua as an
    // sp.SkeletonAnimation.
    setLuaTypeName(typeid(LuaSkeletonAnimation).name(), "sp.SkeletonAnimation");
    g_typeCast["SkeletonAnimation"] = "sp.SkeletonAnimation";
    return 0;
}

// Runs both steps in the order they need: the classes first, then the additions, which look for
// the registered class.
int registerLuaSpineModule(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        registerSpineBindings(L);
        registerSpineManualBindings(L);
    }
    // Removes the value pushed by lua_getglobal, table or not, so the two calls above must leave
    // the stack at the height they found it.
    lua_pop(L, 1);
    return 1;
}

void addLuaSpineModule()
{
    // The flag belongs to the process, not to a Lua state: later calls do nothing. Only the module
    // entry is added here; the classes appear when registerLuaSpineModule runs on a state.
    static bool added = false;
    if (!added) {
        added = true;
        addOptionalLuaModule(LUA_MODULE_SKELETON, "skeleton", registerLuaSpineModule);
    }
}

} // namespace cc
