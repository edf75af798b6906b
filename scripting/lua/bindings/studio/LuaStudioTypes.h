#pragma once
// The Lua type names of the editor classes (the `ccs` table) and of the
// node-file loader, shared by the family files of the module.

#include "lua/LuaBinder.h"

#include "studio/ActionFrame.h"
#include "studio/ActionManagerEx.h"
#include "studio/ActionObject.h"
#include "studio/Armature.h"
#include "studio/ArmatureAnimation.h"
#include "studio/ArmatureDataManager.h"
#include "studio/ArmatureDatas.h"
#include "studio/BatchNode.h"
#include "studio/Bone.h"
#include "studio/ComAttribute.h"
#include "studio/ComAudio.h"
#include "studio/ComController.h"
#include "studio/ComRender.h"
#include "studio/DisplayManager.h"
#include "studio/GUIReader.h"
#include "studio/SceneReader.h"
#include "studio/Skin.h"
#include "studio/Tween.h"
#include "studio/reader/CSLoader.h"
#include "studio/timeline/ActionTimeline.h"
#include "studio/timeline/ActionTimelineCache.h"
#include "studio/timeline/Frame.h"
#include "studio/timeline/Timeline.h"

// UI action lists
CORVID_LUA_TYPE(ccs::ActionFrame, "ccs.ActionFrame")
CORVID_LUA_TYPE(ccs::ActionRotationFrame, "ccs.ActionRotationFrame")
CORVID_LUA_TYPE(ccs::ActionFadeFrame, "ccs.ActionFadeFrame")
CORVID_LUA_TYPE(ccs::ActionTintFrame, "ccs.ActionTintFrame")
CORVID_LUA_TYPE(ccs::ActionMoveFrame, "ccs.ActionMoveFrame")
CORVID_LUA_TYPE(ccs::ActionScaleFrame, "ccs.ActionScaleFrame")
CORVID_LUA_TYPE(ccs::ActionObject, "ccs.ActionObject")
CORVID_LUA_TYPE(ccs::ActionManagerEx, "ccs.ActionManagerEx")
// Timeline frames
CORVID_LUA_TYPE(ccs::timeline::Frame, "ccs.Frame")
CORVID_LUA_TYPE(ccs::timeline::ScaleFrame, "ccs.ScaleFrame")
CORVID_LUA_TYPE(ccs::timeline::InnerActionFrame, "ccs.InnerActionFrame")
CORVID_LUA_TYPE(ccs::timeline::ColorFrame, "ccs.ColorFrame")
CORVID_LUA_TYPE(ccs::timeline::SkewFrame, "ccs.SkewFrame")
CORVID_LUA_TYPE(ccs::timeline::RotationSkewFrame, "ccs.RotationSkewFrame")
CORVID_LUA_TYPE(ccs::timeline::VisibleFrame, "ccs.VisibleFrame")
CORVID_LUA_TYPE(ccs::timeline::PositionFrame, "ccs.PositionFrame")
CORVID_LUA_TYPE(ccs::timeline::RotationFrame, "ccs.RotationFrame")
CORVID_LUA_TYPE(ccs::timeline::EventFrame, "ccs.EventFrame")
CORVID_LUA_TYPE(ccs::timeline::ZOrderFrame, "ccs.ZOrderFrame")
CORVID_LUA_TYPE(ccs::timeline::AnchorPointFrame, "ccs.AnchorPointFrame")
CORVID_LUA_TYPE(ccs::timeline::TextureFrame, "ccs.TextureFrame")
// Timelines
CORVID_LUA_TYPE(ccs::timeline::ActionTimeline, "ccs.ActionTimeline")
CORVID_LUA_TYPE(ccs::timeline::ActionTimelineData, "ccs.ActionTimelineData")
CORVID_LUA_TYPE(ccs::timeline::Timeline, "ccs.Timeline")
CORVID_LUA_TYPE(ccs::timeline::ActionTimelineCache, "ccs.ActionTimelineCache")
// Armature data
CORVID_LUA_TYPE(ccs::ContourData, "ccs.ContourData")
CORVID_LUA_TYPE(ccs::DisplayData, "ccs.DisplayData")
CORVID_LUA_TYPE(ccs::ArmatureDisplayData, "ccs.ArmatureDisplayData")
CORVID_LUA_TYPE(ccs::MovementData, "ccs.MovementData")
CORVID_LUA_TYPE(ccs::BaseData, "ccs.BaseData")
CORVID_LUA_TYPE(ccs::FrameData, "ccs.FrameData")
CORVID_LUA_TYPE(ccs::BoneData, "ccs.BoneData")
CORVID_LUA_TYPE(ccs::ParticleDisplayData, "ccs.ParticleDisplayData")
CORVID_LUA_TYPE(ccs::ArmatureData, "ccs.ArmatureData")
CORVID_LUA_TYPE(ccs::MovementBoneData, "ccs.MovementBoneData")
CORVID_LUA_TYPE(ccs::SpriteDisplayData, "ccs.SpriteDisplayData")
CORVID_LUA_TYPE(ccs::TextureData, "ccs.TextureData")
CORVID_LUA_TYPE(ccs::AnimationData, "ccs.AnimationData")
// Armature runtime
CORVID_LUA_TYPE(ccs::Tween, "ccs.Tween")
CORVID_LUA_TYPE(ccs::ArmatureDataManager, "ccs.ArmatureDataManager")
CORVID_LUA_TYPE(ccs::BatchNode, "ccs.BatchNode")
CORVID_LUA_TYPE(ccs::DisplayManager, "ccs.DisplayManager")
CORVID_LUA_TYPE(ccs::ArmatureAnimation, "ccs.ArmatureAnimation")
CORVID_LUA_TYPE(ccs::Bone, "ccs.Bone")
CORVID_LUA_TYPE(ccs::Armature, "ccs.Armature")
CORVID_LUA_TYPE(ccs::Skin, "ccs.Skin")
// Scene components and editor readers
CORVID_LUA_TYPE(ccs::ComAudio, "ccs.ComAudio")
CORVID_LUA_TYPE(ccs::ComController, "ccs.ComController")
CORVID_LUA_TYPE(ccs::ComRender, "ccs.ComRender")
CORVID_LUA_TYPE(ccs::ComAttribute, "ccs.ComAttribute")
CORVID_LUA_TYPE(ccs::GUIReader, "ccs.GUIReader")
CORVID_LUA_TYPE(ccs::SceneReader, "ccs.SceneReader")
// The node-file loader (table `cc`)
CORVID_LUA_TYPE(cc::CSLoader, "cc.CSLoader")

namespace cc {
namespace studio_lua {

// The class declarations of each family file of the module, each family's
// classes in any order (the module registers them in its fixed order).
std::vector<lua::ClassDecl> actionListClasses();   // UI action lists
std::vector<lua::ClassDecl> armatureDataClasses(); // armature data records
std::vector<lua::ClassDecl> armatureRuntimeClasses(); // tween, data manager, batch node, display manager, animation, bone
std::vector<lua::ClassDecl> armatureClasses();     // armature and skin
std::vector<lua::ClassDecl> componentClasses();    // scene components
std::vector<lua::ClassDecl> readerClasses();       // GUI reader, scene reader, timeline cache
std::vector<lua::ClassDecl> frameClasses();        // timeline frames
std::vector<lua::ClassDecl> timelineClasses();     // timeline, action timeline and its data

} // namespace studio_lua
} // namespace cc
