#pragma once
// Lua type names of the drawing family's classes that no other family
// names, and the draw node's point-array rows written by hand.

#include "lua/bindings/cc/LuaCoreBindings.h"

namespace cc {
class ProtectedNode;
} // namespace cc

CORVID_LUA_TYPE(cc::ProtectedNode, "cc.ProtectedNode")

namespace cc {
namespace lua {

// drawPoints, drawPoly, drawSolidPoly, drawCardinalSpline and drawCatmullRom
// (LuaCoreManualBindings.cpp).
extern const MethodRow kDrawNodePointRows[5];

} // namespace lua
} // namespace cc
