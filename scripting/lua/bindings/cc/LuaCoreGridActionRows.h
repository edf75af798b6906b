#pragma once
// Lua type names of the grid, tiled-grid, progress, tween and spline
// actions, and of the point list the spline actions take; the reader of
// the point tables their creators take.

#include "lua/bindings/cc/LuaCoreClassRows.h"

namespace cc {
class GridAction;
class Grid3DAction;
class TiledGrid3DAction;
class StopGrid;
class ReuseGrid;
class Waves3D;
class FlipX3D;
class FlipY3D;
class Lens3D;
class Ripple3D;
class Shaky3D;
class Liquid;
class Waves;
class Twirl;
class PageTurn3D;
class ShakyTiles3D;
class ShatteredTiles3D;
class ShuffleTiles;
class FadeOutTRTiles;
class FadeOutBLTiles;
class FadeOutUpTiles;
class FadeOutDownTiles;
class TurnOffTiles;
class WavesTiles3D;
class JumpTiles3D;
class SplitRows;
class SplitCols;
class ProgressTo;
class ProgressFromTo;
class ActionTween;
class CardinalSplineTo;
class CardinalSplineBy;
class CatmullRomTo;
class CatmullRomBy;
class PointArray;
} // namespace cc

CORVID_LUA_TYPE(cc::GridAction, "cc.GridAction")
CORVID_LUA_TYPE(cc::Grid3DAction, "cc.Grid3DAction")
CORVID_LUA_TYPE(cc::TiledGrid3DAction, "cc.TiledGrid3DAction")
CORVID_LUA_TYPE(cc::StopGrid, "cc.StopGrid")
CORVID_LUA_TYPE(cc::ReuseGrid, "cc.ReuseGrid")
CORVID_LUA_TYPE(cc::Waves3D, "cc.Waves3D")
CORVID_LUA_TYPE(cc::FlipX3D, "cc.FlipX3D")
CORVID_LUA_TYPE(cc::FlipY3D, "cc.FlipY3D")
CORVID_LUA_TYPE(cc::Lens3D, "cc.Lens3D")
CORVID_LUA_TYPE(cc::Ripple3D, "cc.Ripple3D")
CORVID_LUA_TYPE(cc::Shaky3D, "cc.Shaky3D")
CORVID_LUA_TYPE(cc::Liquid, "cc.Liquid")
CORVID_LUA_TYPE(cc::Waves, "cc.Waves")
CORVID_LUA_TYPE(cc::Twirl, "cc.Twirl")
CORVID_LUA_TYPE(cc::PageTurn3D, "cc.PageTurn3D")
CORVID_LUA_TYPE(cc::ShakyTiles3D, "cc.ShakyTiles3D")
CORVID_LUA_TYPE(cc::ShatteredTiles3D, "cc.ShatteredTiles3D")
CORVID_LUA_TYPE(cc::ShuffleTiles, "cc.ShuffleTiles")
CORVID_LUA_TYPE(cc::FadeOutTRTiles, "cc.FadeOutTRTiles")
CORVID_LUA_TYPE(cc::FadeOutBLTiles, "cc.FadeOutBLTiles")
CORVID_LUA_TYPE(cc::FadeOutUpTiles, "cc.FadeOutUpTiles")
CORVID_LUA_TYPE(cc::FadeOutDownTiles, "cc.FadeOutDownTiles")
CORVID_LUA_TYPE(cc::TurnOffTiles, "cc.TurnOffTiles")
CORVID_LUA_TYPE(cc::WavesTiles3D, "cc.WavesTiles3D")
CORVID_LUA_TYPE(cc::JumpTiles3D, "cc.JumpTiles3D")
CORVID_LUA_TYPE(cc::SplitRows, "cc.SplitRows")
CORVID_LUA_TYPE(cc::SplitCols, "cc.SplitCols")
CORVID_LUA_TYPE(cc::ProgressTo, "cc.ProgressTo")
CORVID_LUA_TYPE(cc::ProgressFromTo, "cc.ProgressFromTo")
CORVID_LUA_TYPE(cc::ActionTween, "cc.ActionTween")
CORVID_LUA_TYPE(cc::CardinalSplineTo, "cc.CardinalSplineTo")
CORVID_LUA_TYPE(cc::CardinalSplineBy, "cc.CardinalSplineBy")
CORVID_LUA_TYPE(cc::CatmullRomTo, "cc.CatmullRomTo")
CORVID_LUA_TYPE(cc::CatmullRomBy, "cc.CatmullRomBy")
// Point lists reach Lua under this name; the module declares no class for
// it, so a state that has no such type pushes them as nil.
CORVID_LUA_TYPE(cc::PointArray, "cc.PointArray")

#include "math/Vec2.h"

#include <vector>

namespace cc {
namespace lua {

// The points of a spline creator: an array table whose elements 1 to its
// length are all point tables, with x and y numbers (or absent, 0). The
// whole table is checked before anything is allocated, so a table whose
// length operator reports far more elements than it holds (a sparse one)
// fails at its first hole. Raw reads: nothing raises.
bool readPointTable(lua_State* L, int lo, std::vector<Vec2>& out);

} // namespace lua
} // namespace cc
