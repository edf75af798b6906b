/*
 * Ties the engine's scene-transition classes to the dotted names Lua knows them by, one macro line
 * for each class. There are no functions and no state here: the lines take effect wherever the
 * header is included. The macro and the class definitions both arrive through the includes above,
 * so those have to stay ahead of the list. Rows of methods are not given here, only the pairing of
 * a C++ type with its name.
 */
#pragma once
// Lua type names of the scene-transition classes of the core module.

#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "2d/transitions/TransitionCrossFade.h"
#include "2d/transitions/TransitionGrid.h"
#include "2d/transitions/TransitionPageTurn.h"
#include "2d/transitions/TransitionProgress.h"
#include "2d/transitions/TransitionScene.h"

// The string is the C++ name with "::" written as a dot, so cc::TransitionFadeTR becomes
// "cc.TransitionFadeTR". It is spelled out by hand next to the class, so renaming a class means
// editing both arguments. No semicolon follows a line, so the macro's expansion has to be complete
// on its own. A new transition needs its own line here and its header among the includes.
CORVID_LUA_TYPE(cc::TransitionScene, "cc.TransitionScene")
CORVID_LUA_TYPE(cc::TransitionSceneOriented, "cc.TransitionSceneOriented")
CORVID_LUA_TYPE(cc::TransitionEaseScene, "cc.TransitionEaseScene")
CORVID_LUA_TYPE(cc::TransitionRotoZoom, "cc.TransitionRotoZoom")
CORVID_LUA_TYPE(cc::TransitionJumpZoom, "cc.TransitionJumpZoom")
CORVID_LUA_TYPE(cc::TransitionMoveInL, "cc.TransitionMoveInL")
CORVID_LUA_TYPE(cc::TransitionMoveInR, "cc.TransitionMoveInR")
CORVID_LUA_TYPE(cc::TransitionMoveInT, "cc.TransitionMoveInT")
CORVID_LUA_TYPE(cc::TransitionMoveInB, "cc.TransitionMoveInB")
CORVID_LUA_TYPE(cc::TransitionSlideInL, "cc.TransitionSlideInL")
CORVID_LUA_TYPE(cc::TransitionSlideInR, "cc.TransitionSlideInR")
CORVID_LUA_TYPE(cc::TransitionSlideInB, "cc.TransitionSlideInB")
CORVID_LUA_TYPE(cc::TransitionSlideInT, "cc.TransitionSlideInT")
CORVID_LUA_TYPE(cc::TransitionShrinkGrow, "cc.TransitionShrinkGrow")
CORVID_LUA_TYPE(cc::TransitionFlipX, "cc.TransitionFlipX")
CORVID_LUA_TYPE(cc::TransitionFlipY, "cc.TransitionFlipY")
CORVID_LUA_TYPE(cc::TransitionFlipAngular, "cc.TransitionFlipAngular")
CORVID_LUA_TYPE(cc::TransitionZoomFlipX, "cc.TransitionZoomFlipX")
CORVID_LUA_TYPE(cc::TransitionZoomFlipY, "cc.TransitionZoomFlipY")
CORVID_LUA_TYPE(cc::TransitionZoomFlipAngular, "cc.TransitionZoomFlipAngular")
CORVID_LUA_TYPE(cc::TransitionFade, "cc.TransitionFade")
CORVID_LUA_TYPE(cc::TransitionCrossFade, "cc.TransitionCrossFade")
CORVID_LUA_TYPE(cc::TransitionTurnOffTiles, "cc.TransitionTurnOffTiles")
CORVID_LUA_TYPE(cc::TransitionSplitCols, "cc.TransitionSplitCols")
CORVID_LUA_TYPE(cc::TransitionSplitRows, "cc.TransitionSplitRows")
CORVID_LUA_TYPE(cc::TransitionFadeTR, "cc.TransitionFadeTR")
CORVID_LUA_TYPE(cc::TransitionFadeBL, "cc.TransitionFadeBL")
CORVID_LUA_TYPE(cc::TransitionFadeUp, "cc.TransitionFadeUp")
CORVID_LUA_TYPE(cc::TransitionFadeDown, "cc.TransitionFadeDown")
CORVID_LUA_TYPE(cc::TransitionPageTurn, "cc.TransitionPageTurn")
CORVID_LUA_TYPE(cc::TransitionProgress, "cc.TransitionProgress")
CORVID_LUA_TYPE(cc::TransitionProgressRadialCCW, "cc.TransitionProgressRadialCCW")
CORVID_LUA_TYPE(cc::TransitionProgressRadialCW, "cc.TransitionProgressRadialCW")
CORVID_LUA_TYPE(cc::TransitionProgressHorizontal, "cc.TransitionProgressHorizontal")
CORVID_LUA_TYPE(cc::TransitionProgressVertical, "cc.TransitionProgressVertical")
CORVID_LUA_TYPE(cc::TransitionProgressInOut, "cc.TransitionProgressInOut")
CORVID_LUA_TYPE(cc::TransitionProgressOutIn, "cc.TransitionProgressOutIn")
