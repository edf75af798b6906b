#pragma once
// Lua type names of the special nodes: clipping nodes, the motion streak,
// render textures and the grid node (the progress timer, grid and image are
// named with the classes shared by several families).

#include "lua/bindings/cc/LuaCoreModule2Bindings.h"

namespace cc {
class ClippingNode;
class ClippingRectangleNode;
class MotionStreak;
class RenderTexture;
class NodeGrid;
} // namespace cc

CORVID_LUA_TYPE(cc::ClippingNode, "cc.ClippingNode")
CORVID_LUA_TYPE(cc::ClippingRectangleNode, "cc.ClippingRectangleNode")
CORVID_LUA_TYPE(cc::MotionStreak, "cc.MotionStreak")
CORVID_LUA_TYPE(cc::RenderTexture, "cc.RenderTexture")
CORVID_LUA_TYPE(cc::NodeGrid, "cc.NodeGrid")
