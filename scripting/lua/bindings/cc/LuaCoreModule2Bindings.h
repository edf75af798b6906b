#pragma once
// Lua type names of the classes of the core module's second part, and of
// the classes its hand-written functions extend.

#include "lua/bindings/cc/LuaCoreBindings.h"

namespace cc {
class Layer;
class LayerColor;
class LayerGradient;
class LayerMultiplex;
class SpriteFrame;
class SpriteBatchNode;
class TextureAtlas;
class DrawNode;
class GridBase;
class ProgressTimer;
class Animation;
class AnimationFrame;
} // namespace cc

CORVID_LUA_TYPE(cc::Layer, "cc.Layer")
CORVID_LUA_TYPE(cc::LayerColor, "cc.LayerColor")
CORVID_LUA_TYPE(cc::LayerGradient, "cc.LayerGradient")
CORVID_LUA_TYPE(cc::LayerMultiplex, "cc.LayerMultiplex")
CORVID_LUA_TYPE(cc::SpriteFrame, "cc.SpriteFrame")
CORVID_LUA_TYPE(cc::SpriteBatchNode, "cc.SpriteBatchNode")
CORVID_LUA_TYPE(cc::TextureAtlas, "cc.TextureAtlas")
CORVID_LUA_TYPE(cc::DrawNode, "cc.DrawNode")
// Named here as more than one family takes or gives them.
CORVID_LUA_TYPE(cc::GridBase, "cc.GridBase")
CORVID_LUA_TYPE(cc::ProgressTimer, "cc.ProgressTimer")
CORVID_LUA_TYPE(cc::Animation, "cc.Animation")
CORVID_LUA_TYPE(cc::AnimationFrame, "cc.AnimationFrame")
