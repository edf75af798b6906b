// The module `ccs`: the editor classes in their fixed order, and the module
// entry that registers them with the node-file loader and the hand-written
// functions.

#include "lua/bindings/studio/LuaStudioModule.h"
#include "lua/bindings/studio/LuaStudioTypes.h"

#include "lua/LuaStack.h"

namespace cc {

using namespace lua;

namespace {

// Every base comes before the classes naming it.
const std::vector<const char*> kStudioOrder = {
    "ccs.ActionFrame", "ccs.ActionRotationFrame", "ccs.Frame", "ccs.ScaleFrame", "ccs.Tween", "ccs.ContourData",
    "ccs.ComAudio", "ccs.ActionTimeline", "ccs.InnerActionFrame", "ccs.ActionTimelineData", "ccs.DisplayData",
    "ccs.ArmatureDisplayData", "ccs.MovementData", "ccs.ArmatureDataManager", "ccs.ColorFrame", "ccs.BatchNode",
    "ccs.BaseData", "ccs.FrameData", "ccs.Timeline", "ccs.ComController", "ccs.BoneData", "ccs.ComRender",
    "ccs.SkewFrame", "ccs.RotationSkewFrame", "ccs.ParticleDisplayData", "ccs.ActionFadeFrame", "ccs.VisibleFrame",
    "ccs.PositionFrame", "ccs.RotationFrame", "ccs.ArmatureData", "ccs.ActionObject", "ccs.Skin",
    "ccs.MovementBoneData", "ccs.EventFrame", "ccs.DisplayManager", "ccs.GUIReader", "ccs.ArmatureAnimation",
    "ccs.Armature", "ccs.SpriteDisplayData", "ccs.ActionManagerEx", "ccs.Bone", "ccs.ZOrderFrame",
    "ccs.ActionTintFrame", "ccs.TextureData", "ccs.ActionMoveFrame", "ccs.SceneReader", "ccs.ActionTimelineCache",
    "ccs.AnimationData", "ccs.AnchorPointFrame", "ccs.ActionScaleFrame", "ccs.TextureFrame", "ccs.ComAttribute",
};

} // namespace

// Merges the declarations of the eight family functions into one list before registering, because
// a class and its base may come from different families and a single call can then order them all.
int registerStudioBindings(lua_State* L)
{
    std::vector<ClassDecl> decls;
    // A family function left out of this braced list is not called here, and its classes would
    // then be missing from the table.
    for (auto family : {studio_lua::actionListClasses, studio_lua::armatureDataClasses,
                        studio_lua::armatureRuntimeClasses, studio_lua::armatureClasses, studio_lua::componentClasses,
                        studio_lua::readerClasses, studio_lua::frameClasses, studio_lua::timelineClasses}) {
        std::vector<ClassDecl> part = family();
        for (ClassDecl& d : part)
            decls.push_back(d.withWord("studio"));
    }
    // kStudioOrder decides the order, not the gathering above: timelineClasses comes last in the
    // loop, yet its "ccs.ActionTimeline" stands eighth in the list.
    registerModule(L, "ccs", decls, kStudioOrder);
    return 1;
}

int registerLuaStudioModule(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        registerStudioBindings(L);
        registerCsloaderBindings(L);
        // Has to run after registerStudioBindings: manualExtend skips a class that is not
        // registered yet, and it drops the bound row of the same name (setFrameEventCallFunc of
        // ActionTimeline, for one) before adding its own.
        registerStudioManualBindings(L);
        registerCsloaderManualBindings(L);
        registerCustomGUIReaderBinding(L);
    }
    // Removes the value pushed by lua_getglobal, whether or not it was a table.
    lua_pop(L, 1);
    return 1;
}

void addLuaStudioModule()
{
    // One flag for the whole process, not one per Lua state: a second call adds nothing.
    static bool added = false;
    if (!added) {
        added = true;
        addOptionalLuaModule(LUA_MODULE_EDITOR, "studio", registerLuaStudioModule);
    }
}

} // namespace cc
