/*
 * Gives the action classes the names scripts know them by, and declares the functions that hand
 * those classes to the core module. Each CORVID_LUA_TYPE entry ties a C++ type to a Lua type name.
 * The two declare functions then append a ClassDecl per class to a vector the caller owns, naming
 * the base class by its Lua name as a string. The root cc::Action is named in LuaCoreBindings.h
 * and the camera actions in LuaCoreAnimationRows.h. Also declared here is targetIsLive, which
 * bindings ask before they let an action touch its target.
 */
#pragma once
// The action family files of the core module: their Lua types and the
// declaration function of each file, called from declareActionClasses.

#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "2d/actions/Action.h"
#include "2d/actions/ActionEase.h"
#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"

#include <vector>

// These entries stand at global scope, with the C++ type fully qualified. The strings are repeated
// by hand as the base argument of declareClass, where the compiler can't compare them:
// EaseBounceIn, for example, is declared with the base "cc.EaseBounce", so renaming that entry
// means changing the three bounce declarations as well. EaseBounce needs its name although it is
// declared without rows, because those three classes build on it. ScriptCallFunc has no entry
// here, since callFuncCreate maps it to "cc.CallFunc" at run time.
CORVID_LUA_TYPE(cc::FiniteTimeAction, "cc.FiniteTimeAction")
CORVID_LUA_TYPE(cc::ActionInstant, "cc.ActionInstant")
CORVID_LUA_TYPE(cc::ActionInterval, "cc.ActionInterval")
CORVID_LUA_TYPE(cc::Speed, "cc.Speed")
CORVID_LUA_TYPE(cc::Follow, "cc.Follow")
CORVID_LUA_TYPE(cc::Sequence, "cc.Sequence")
CORVID_LUA_TYPE(cc::Spawn, "cc.Spawn")
CORVID_LUA_TYPE(cc::Repeat, "cc.Repeat")
CORVID_LUA_TYPE(cc::RepeatForever, "cc.RepeatForever")
CORVID_LUA_TYPE(cc::TargetedAction, "cc.TargetedAction")
CORVID_LUA_TYPE(cc::DelayTime, "cc.DelayTime")

CORVID_LUA_TYPE(cc::RotateTo, "cc.RotateTo")
CORVID_LUA_TYPE(cc::RotateBy, "cc.RotateBy")
CORVID_LUA_TYPE(cc::MoveBy, "cc.MoveBy")
CORVID_LUA_TYPE(cc::MoveTo, "cc.MoveTo")
CORVID_LUA_TYPE(cc::SkewTo, "cc.SkewTo")
CORVID_LUA_TYPE(cc::SkewBy, "cc.SkewBy")
CORVID_LUA_TYPE(cc::JumpBy, "cc.JumpBy")
CORVID_LUA_TYPE(cc::JumpTo, "cc.JumpTo")
CORVID_LUA_TYPE(cc::BezierBy, "cc.BezierBy")
CORVID_LUA_TYPE(cc::BezierTo, "cc.BezierTo")
CORVID_LUA_TYPE(cc::ScaleTo, "cc.ScaleTo")
CORVID_LUA_TYPE(cc::ScaleBy, "cc.ScaleBy")
CORVID_LUA_TYPE(cc::Blink, "cc.Blink")
CORVID_LUA_TYPE(cc::FadeTo, "cc.FadeTo")
CORVID_LUA_TYPE(cc::FadeIn, "cc.FadeIn")
CORVID_LUA_TYPE(cc::FadeOut, "cc.FadeOut")
CORVID_LUA_TYPE(cc::TintTo, "cc.TintTo")
CORVID_LUA_TYPE(cc::TintBy, "cc.TintBy")

CORVID_LUA_TYPE(cc::Show, "cc.Show")
CORVID_LUA_TYPE(cc::Hide, "cc.Hide")
CORVID_LUA_TYPE(cc::ToggleVisibility, "cc.ToggleVisibility")
CORVID_LUA_TYPE(cc::RemoveSelf, "cc.RemoveSelf")
CORVID_LUA_TYPE(cc::FlipX, "cc.FlipX")
CORVID_LUA_TYPE(cc::FlipY, "cc.FlipY")
CORVID_LUA_TYPE(cc::Place, "cc.Place")
CORVID_LUA_TYPE(cc::CallFunc, "cc.CallFunc")

CORVID_LUA_TYPE(cc::ActionEase, "cc.ActionEase")
CORVID_LUA_TYPE(cc::EaseRateAction, "cc.EaseRateAction")
CORVID_LUA_TYPE(cc::EaseElastic, "cc.EaseElastic")
CORVID_LUA_TYPE(cc::EaseBounce, "cc.EaseBounce")
CORVID_LUA_TYPE(cc::EaseBezierAction, "cc.EaseBezierAction")
CORVID_LUA_TYPE(cc::EaseIn, "cc.EaseIn")
CORVID_LUA_TYPE(cc::EaseOut, "cc.EaseOut")
CORVID_LUA_TYPE(cc::EaseInOut, "cc.EaseInOut")
CORVID_LUA_TYPE(cc::EaseElasticIn, "cc.EaseElasticIn")
CORVID_LUA_TYPE(cc::EaseElasticOut, "cc.EaseElasticOut")
CORVID_LUA_TYPE(cc::EaseElasticInOut, "cc.EaseElasticInOut")
CORVID_LUA_TYPE(cc::EaseBounceIn, "cc.EaseBounceIn")
CORVID_LUA_TYPE(cc::EaseBounceOut, "cc.EaseBounceOut")
CORVID_LUA_TYPE(cc::EaseBounceInOut, "cc.EaseBounceInOut")
CORVID_LUA_TYPE(cc::EaseExponentialIn, "cc.EaseExponentialIn")
CORVID_LUA_TYPE(cc::EaseExponentialOut, "cc.EaseExponentialOut")
CORVID_LUA_TYPE(cc::EaseExponentialInOut, "cc.EaseExponentialInOut")
CORVID_LUA_TYPE(cc::EaseSineIn, "cc.EaseSineIn")
CORVID_LUA_TYPE(cc::EaseSineOut, "cc.EaseSineOut")
CORVID_LUA_TYPE(cc::EaseSineInOut, "cc.EaseSineInOut")
CORVID_LUA_TYPE(cc::EaseBackIn, "cc.EaseBackIn")
CORVID_LUA_TYPE(cc::EaseBackOut, "cc.EaseBackOut")
CORVID_LUA_TYPE(cc::EaseBackInOut, "cc.EaseBackInOut")
CORVID_LUA_TYPE(cc::EaseQuadraticActionIn, "cc.EaseQuadraticActionIn")
CORVID_LUA_TYPE(cc::EaseQuadraticActionOut, "cc.EaseQuadraticActionOut")
CORVID_LUA_TYPE(cc::EaseQuadraticActionInOut, "cc.EaseQuadraticActionInOut")
CORVID_LUA_TYPE(cc::EaseQuarticActionIn, "cc.EaseQuarticActionIn")
CORVID_LUA_TYPE(cc::EaseQuarticActionOut, "cc.EaseQuarticActionOut")
CORVID_LUA_TYPE(cc::EaseQuarticActionInOut, "cc.EaseQuarticActionInOut")
CORVID_LUA_TYPE(cc::EaseQuinticActionIn, "cc.EaseQuinticActionIn")
CORVID_LUA_TYPE(cc::EaseQuinticActionOut, "cc.EaseQuinticActionOut")
CORVID_LUA_TYPE(cc::EaseQuinticActionInOut, "cc.EaseQuinticActionInOut")
CORVID_LUA_TYPE(cc::EaseCircleActionIn, "cc.EaseCircleActionIn")
CORVID_LUA_TYPE(cc::EaseCircleActionOut, "cc.EaseCircleActionOut")
CORVID_LUA_TYPE(cc::EaseCircleActionInOut, "cc.EaseCircleActionInOut")
CORVID_LUA_TYPE(cc::EaseCubicActionIn, "cc.EaseCubicActionIn")
CORVID_LUA_TYPE(cc::EaseCubicActionOut, "cc.EaseCubicActionOut")
CORVID_LUA_TYPE(cc::EaseCubicActionInOut, "cc.EaseCubicActionInOut")

namespace cc {
namespace lua {

// Whether an action's target (held without a retain) is a node that still
// lives: scripts may reach actions whose node is gone.
bool targetIsLive(Node* target);

// LuaCoreActionBindings.cpp: the root, composite and property actions.
void declareActionBaseClasses(std::vector<ClassDecl>& out);
// LuaCoreActionEaseBindings.cpp: the instant actions and the eases.
void declareActionEaseClasses(std::vector<ClassDecl>& out);

} // namespace lua
} // namespace cc
