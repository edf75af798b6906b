#pragma once
// Lua type names of the grids, the camera, the lights, the program cache,
// the platform services and the frame caches. (cc.GridBase is named in
// LuaCoreModule2Bindings.h; cc.GLProgram, cc.TextureCache and cc.GLView in
// LuaCoreBindings.h.)

#include "lua/bindings/cc/LuaCoreClassRows.h"

namespace cc {
class Grid3D;
class TiledGrid3D;
class Camera;
class BaseLight;
class DirectionLight;
class PointLight;
class SpotLight;
class AmbientLight;
class GLProgramCache;
class Device;
class Application;
class GLViewImpl;
class AnimationCache;
class SpriteFrameCache;
} // namespace cc

CORVID_LUA_TYPE(cc::Grid3D, "cc.Grid3D")
CORVID_LUA_TYPE(cc::TiledGrid3D, "cc.TiledGrid3D")
CORVID_LUA_TYPE(cc::Camera, "cc.Camera")
CORVID_LUA_TYPE(cc::BaseLight, "cc.BaseLight")
CORVID_LUA_TYPE(cc::DirectionLight, "cc.DirectionLight")
CORVID_LUA_TYPE(cc::PointLight, "cc.PointLight")
CORVID_LUA_TYPE(cc::SpotLight, "cc.SpotLight")
CORVID_LUA_TYPE(cc::AmbientLight, "cc.AmbientLight")
CORVID_LUA_TYPE(cc::GLProgramCache, "cc.GLProgramCache")
CORVID_LUA_TYPE(cc::Device, "cc.Device")
CORVID_LUA_TYPE(cc::Application, "cc.Application")
CORVID_LUA_TYPE(cc::GLViewImpl, "cc.GLViewImpl")
CORVID_LUA_TYPE(cc::AnimationCache, "cc.AnimationCache")
CORVID_LUA_TYPE(cc::SpriteFrameCache, "cc.SpriteFrameCache")
