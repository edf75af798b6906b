#pragma once
// The class declarations of the core module `cc`, one function per family
// file (LuaCore<Family>Bindings.cpp), and the hand-written rows that the
// declarations take from the files holding their bodies.

#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/cc/LuaCoreModule2Bindings.h"

#include <vector>

namespace cc {
namespace lua {

void declareNodeClasses(std::vector<ClassDecl>& out);     // Ref, Node, Scene
void declareDirectorClasses(std::vector<ClassDecl>& out); // Director, GLView, Scheduler, Timer, Console, textures
void declareEventClasses(std::vector<ClassDecl>& out);    // touches, events, listeners, the dispatcher
void declareFileClasses(std::vector<ClassDecl>& out);     // files and settings
void declareLayerClasses(std::vector<ClassDecl>& out);    // layers
void declareSpriteClasses(std::vector<ClassDecl>& out);   // sprites, frames, batches, drawing, shaders
void declareActionClasses(std::vector<ClassDecl>& out);   // actions, composites, property and instant actions, eases
void declareLabelClasses(std::vector<ClassDecl>& out);    // labels and atlas nodes
void declareAnimationClasses(std::vector<ClassDecl>& out); // sprite frames, animations, camera actions, the action manager
void declareGridActionClasses(std::vector<ClassDecl>& out); // grid, progress, tween and spline actions
void declareDrawClasses(std::vector<ClassDecl>& out);      // protected node, program state, draw node, sprite batch
void declareMenuClasses(std::vector<ClassDecl>& out);      // menus and menu items
void declareTransitionClasses(std::vector<ClassDecl>& out); // scene transitions
void declareSpecialNodeClasses(std::vector<ClassDecl>& out); // clipping, streak, progress timer, images, render textures, grid node
void declareParticleClasses(std::vector<ClassDecl>& out);    // particle systems, the examples, the particle batch
void declareGridCameraClasses(std::vector<ClassDecl>& out);  // grids, the camera, lights
void declareProgramCacheClasses(std::vector<ClassDecl>& out); // shader programs, their cache, the texture cache
void declarePlatformClasses(std::vector<ClassDecl>& out);    // device, application, the desktop view, frame caches
void declareTileMapClasses(std::vector<ClassDecl>& out);     // parallax node, tile maps, components

// Hand-written rows (LuaCoreManualBindings.cpp, LuaCoreFileBindings.cpp,
// LuaCoreTextBindings.cpp).
extern const MethodRow kLayerHandRows[17];
extern const MethodRow kLayerColorHandRows[1];
extern const MethodRow kLayerMultiplexHandRows[1];
extern const MethodRow kSchedulerHandRows[2];
extern const MethodRow kSpriteHandRows[1];
extern const MethodRow kDrawNodeHandRows[2];
MethodRow spriteBatchNodeBlendRow();
MethodRow spriteBatchNodeGetDescendantsRow();
extern const MethodRow kTexture2DHandRows[1];
extern const MethodRow kGLProgramHandRows[11];
extern const MethodRow kGLProgramStateHandRows[1];
extern const MethodRow kGLViewHandRows[1];
extern const MethodRow kConsoleHandRows[3];
extern const MethodRow kTextureCacheHandRows[1];

// Hand-written rows that join their classes' declarations in other family
// files.
MethodRow motionStreakBlendRow();
MethodRow atlasNodeBlendRow();
MethodRow orbitCameraSphericalRadiusRow();
MethodRow labelCreateWithTTFRow();

// Rows of classes that no module declares yet; each joins its class's
// declaration when the class is bound.
MethodRow applicationIsIOS64bitRow();
MethodRow cameraUnprojectRow();

} // namespace lua
} // namespace cc
