// The grid actions of the core module, and the progress, tween and spline
// actions.

#include "lua/bindings/cc/LuaCoreGridActionRows.h"

#include "lua/bindings/cc/LuaCoreActionRows.h"

#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"

#include "2d/actions/ActionCatmullRom.h"
#include "2d/actions/ActionGrid.h"
#include "2d/actions/ActionGrid3D.h"
#include "2d/actions/ActionProgressTimer.h"
#include "2d/actions/ActionTiledGrid.h"
#include "2d/actions/ActionTween.h"
#include "2d/Node.h"
#include "2d/PointArray.h"
#include "base/ScriptSupport.h"

#include <vector>

namespace cc {
namespace lua {

namespace {

// ---- the grid action bases ----

const MethodRow kGridActionRows[] = {
    row<SINGLE>("getGrid", M<&GridAction::getGrid>{}),
};

// The effect played backwards on a copy: a reverse-time action, which is no
// grid action, so it reaches Lua as the interval action it is.
ActionInterval* gridActionReverse(GridAction* self) { return self->reverse(); }

// This row sits in a table of its own, attached with withHandRows where the class is declared. It
// goes through the free function above because that function's return type, ActionInterval, is
// what the result is bound as.
const MethodRow kGridActionHandRows[] = {
    row<SINGLE>("reverse", F<gridActionReverse>{}),
};

// The declared parent, cc.GridAction, already has a getGrid row. This one binds the name again
// through Grid3DAction, as the tiled table below does through TiledGrid3DAction.
const MethodRow kGrid3DActionRows[] = {
    row<SINGLE>("getGrid", M<&Grid3DAction::getGrid>{}),
};

const MethodRow kTiledGrid3DActionRows[] = {
    row<SINGLE>("getGrid", M<&TiledGrid3DAction::getGrid>{}),
};

// StopGrid and ReuseGrid are declared under cc.ActionInstant, not cc.GridAction, so the getGrid
// and reverse rows above are not part of their class chain.
const MethodRow kStopGridRows[] = {row<SINGLE>("create", S<&StopGrid::create>{})};
const MethodRow kReuseGridRows[] = {row<SINGLE>("create", S<&ReuseGrid::create>{})};

// ---- effects on the continuous mesh ----

const MethodRow kWaves3DRows[] = {
    row<SINGLE>("getAmplitudeRate", M<&Waves3D::getAmplitudeRate>{}),
    row<SINGLE>("setAmplitude", M<&Waves3D::setAmplitude>{}),
    row<SINGLE>("setAmplitudeRate", M<&Waves3D::setAmplitudeRate>{}),
    row<SINGLE>("getAmplitude", M<&Waves3D::getAmplitude>{}),
    row<SINGLE>("create", S<&Waves3D::create>{}),
};

const MethodRow kFlipX3DRows[] = {row<SINGLE>("create", S<&FlipX3D::create>{})};
// FlipY3D is declared as a child of cc.FlipX3D, so it needs a create row of its own: the parent's
// row is bound to FlipX3D::create and would build the other effect.
const MethodRow kFlipY3DRows[] = {row<SINGLE>("create", S<&FlipY3D::create>{})};

const MethodRow kLens3DRows[] = {
    row<SINGLE>("setPosition", M<&Lens3D::setPosition>{}),
    row<SINGLE>("setConcave", M<&Lens3D::setConcave>{}),
    row<SINGLE>("setLensEffect", M<&Lens3D::setLensEffect>{}),
    row<SINGLE>("getPosition", M<&Lens3D::getPosition>{}),
    row<SINGLE>("getLensEffect", M<&Lens3D::getLensEffect>{}),
    row<SINGLE>("create", S<&Lens3D::create>{}),
};

// The position rows stand beside the amplitude rows because this effect has both a centre and a
// strength; Twirl below has the same set, while Waves3D, Liquid and Waves have the amplitude rows
// alone.
const MethodRow kRipple3DRows[] = {
    row<SINGLE>("setAmplitudeRate", M<&Ripple3D::setAmplitudeRate>{}),
    row<SINGLE>("getAmplitudeRate", M<&Ripple3D::getAmplitudeRate>{}),
    row<SINGLE>("setAmplitude", M<&Ripple3D::setAmplitude>{}),
    row<SINGLE>("getAmplitude", M<&Ripple3D::getAmplitude>{}),
    row<SINGLE>("setPosition", M<&Ripple3D::setPosition>{}),
    row<SINGLE>("getPosition", M<&Ripple3D::getPosition>{}),
    row<SINGLE>("create", S<&Ripple3D::create>{}),
};

const MethodRow kShaky3DRows[] = {row<SINGLE>("create", S<&Shaky3D::create>{})};

const MethodRow kLiquidRows[] = {
    row<SINGLE>("getAmplitudeRate", M<&Liquid::getAmplitudeRate>{}),
    row<SINGLE>("setAmplitude", M<&Liquid::setAmplitude>{}),
    row<SINGLE>("setAmplitudeRate", M<&Liquid::setAmplitudeRate>{}),
    row<SINGLE>("getAmplitude", M<&Liquid::getAmplitude>{}),
    row<SINGLE>("create", S<&Liquid::create>{}),
};

const MethodRow kWavesRows[] = {
    row<SINGLE>("getAmplitudeRate", M<&Waves::getAmplitudeRate>{}),
    row<SINGLE>("setAmplitude", M<&Waves::setAmplitude>{}),
    row<SINGLE>("setAmplitudeRate", M<&Waves::setAmplitudeRate>{}),
    row<SINGLE>("getAmplitude", M<&Waves::getAmplitude>{}),
    row<SINGLE>("create", S<&Waves::create>{}),
};

const MethodRow kTwirlRows[] = {
    row<SINGLE>("setAmplitudeRate", M<&Twirl::setAmplitudeRate>{}),
    row<SINGLE>("getAmplitudeRate", M<&Twirl::getAmplitudeRate>{}),
    row<SINGLE>("setAmplitude", M<&Twirl::setAmplitude>{}),
    row<SINGLE>("getAmplitude", M<&Twirl::getAmplitude>{}),
    row<SINGLE>("setPosition", M<&Twirl::setPosition>{}),
    row<SINGLE>("getPosition", M<&Twirl::getPosition>{}),
    row<SINGLE>("create", S<&Twirl::create>{}),
};

// getGrid has a row at each level of this chain: cc.GridAction, cc.Grid3DAction and here. A change
// to how one of them is bound does not reach the other two.
const MethodRow kPageTurn3DRows[] = {
    row<SINGLE>("getGrid", M<&PageTurn3D::getGrid>{}),
    row<SINGLE>("create", S<&PageTurn3D::create>{}),
};

// ---- effects on tiles ----

const MethodRow kShakyTiles3DRows[] = {row<SINGLE>("create", S<&ShakyTiles3D::create>{})};
const MethodRow kShatteredTiles3DRows[] = {row<SINGLE>("create", S<&ShatteredTiles3D::create>{})};

const MethodRow kShuffleTilesRows[] = {
    row<SINGLE>("getDelta", M<&ShuffleTiles::getDelta>{}),
    row<SINGLE>("create", S<&ShuffleTiles::create>{}),
};

// The tile calls write into the grid of the action's node, which is not
// retained: they act only while that node lives (the engine also leaves
// alone tiles of a grid the action does not work on, and tiles outside it).
void fadeTRTurnOnTile(FadeOutTRTiles* self, const Vec2& pos)
{
    // The node is tested on each call and the answer is not kept, since the node can go away
    // between two calls made from Lua. When the test fails the call does nothing and Lua gets no
    // error.
    if (targetIsLive(self->getTarget()))
        self->turnOnTile(pos);
}
void fadeTRTurnOffTile(FadeOutTRTiles* self, const Vec2& pos)
{
    if (targetIsLive(self->getTarget()))
        self->turnOffTile(pos);
}
void fadeTRTransformTile(FadeOutTRTiles* self, const Vec2& pos, float distance)
{
    if (targetIsLive(self->getTarget()))
        self->transformTile(pos, distance);
}
// FadeOutUpTiles has its own wrapper, taking its own type, because its table lists transformTile
// again instead of leaving it to the parent's row. The node check must be repeated here, as the
// parent's wrapper is not involved.
void fadeUpTransformTile(FadeOutUpTiles* self, const Vec2& pos, float distance)
{
    if (targetIsLive(self->getTarget()))
        self->transformTile(pos, distance);
}
void turnOffTilesTurnOnTile(TurnOffTiles* self, const Vec2& pos)
{
    if (targetIsLive(self->getTarget()))
        self->turnOnTile(pos);
}
void turnOffTilesTurnOffTile(TurnOffTiles* self, const Vec2& pos)
{
    if (targetIsLive(self->getTarget()))
        self->turnOffTile(pos);
}

// The three calls that write tiles go through the checked wrappers. Binding one of them straight
// to the method, as testFunc is, would drop the node check.
const MethodRow kFadeOutTRTilesRows[] = {
    row<SINGLE>("turnOnTile", F<fadeTRTurnOnTile>{}),
    row<SINGLE>("turnOffTile", F<fadeTRTurnOffTile>{}),
    row<SINGLE>("transformTile", F<fadeTRTransformTile>{}),
    row<SINGLE>("testFunc", M<&FadeOutTRTiles::testFunc>{}),
    row<SINGLE>("create", S<&FadeOutTRTiles::create>{}),
};

// Only create is listed. The tile calls come from the declared parent, cc.FadeOutTRTiles, whose
// wrappers take a FadeOutTRTiles pointer, so the node check covers this class too.
const MethodRow kFadeOutBLTilesRows[] = {row<SINGLE>("create", S<&FadeOutBLTiles::create>{})};

// turnOnTile and turnOffTile are left to the parent, cc.FadeOutTRTiles; cc.FadeOutDownTiles in
// turn is declared under this class and takes its transformTile from here.
const MethodRow kFadeOutUpTilesRows[] = {
    row<SINGLE>("transformTile", F<fadeUpTransformTile>{}),
    row<SINGLE>("create", S<&FadeOutUpTiles::create>{}),
};

const MethodRow kFadeOutDownTilesRows[] = {row<SINGLE>("create", S<&FadeOutDownTiles::create>{})};

// TurnOffTiles::create is overloaded, so its bare address would be ambiguous as a template
// argument. The declared pointer type picks one overload, and constexpr lets the pointer be used
// inside S<>.
constexpr TurnOffTiles* (*turnOffTilesSeeded)(float, const Size&, unsigned int) = &TurnOffTiles::create;
constexpr TurnOffTiles* (*turnOffTilesPlain)(float, const Size&) = &TurnOffTiles::create;

// The two creators differ in their number of arguments: size and duration alone, or those two and
// a seed. An added overload with two or three arguments could no longer be told from these by
// count.
const MethodRow kTurnOffTilesRows[] = {
    row<SINGLE>("turnOnTile", F<turnOffTilesTurnOnTile>{}),
    row<SINGLE>("turnOffTile", F<turnOffTilesTurnOffTile>{}),
    row<OVERLOADED_BARE, 2>("create", S<turnOffTilesSeeded>{}, S<turnOffTilesPlain>{}),
};

const MethodRow kWavesTiles3DRows[] = {
    row<SINGLE>("getAmplitudeRate", M<&WavesTiles3D::getAmplitudeRate>{}),
    row<SINGLE>("setAmplitude", M<&WavesTiles3D::setAmplitude>{}),
    row<SINGLE>("setAmplitudeRate", M<&WavesTiles3D::setAmplitudeRate>{}),
    row<SINGLE>("getAmplitude", M<&WavesTiles3D::getAmplitude>{}),
    row<SINGLE>("create", S<&WavesTiles3D::create>{}),
};

const MethodRow kJumpTiles3DRows[] = {
    row<SINGLE>("getAmplitudeRate", M<&JumpTiles3D::getAmplitudeRate>{}),
    row<SINGLE>("setAmplitude", M<&JumpTiles3D::setAmplitude>{}),
    row<SINGLE>("setAmplitudeRate", M<&JumpTiles3D::setAmplitudeRate>{}),
    row<SINGLE>("getAmplitude", M<&JumpTiles3D::getAmplitude>{}),
    row<SINGLE>("create", S<&JumpTiles3D::create>{}),
};

const MethodRow kSplitRowsRows[] = {row<SINGLE>("create", S<&SplitRows::create>{})};
const MethodRow kSplitColsRows[] = {row<SINGLE>("create", S<&SplitCols::create>{})};

// ---- progress and tween ----

const MethodRow kProgressToRows[] = {row<SINGLE>("create", S<&ProgressTo::create>{})};
const MethodRow kProgressFromToRows[] = {row<SINGLE>("create", S<&ProgressFromTo::create>{})};
const MethodRow kActionTweenRows[] = {row<SINGLE>("create", S<&ActionTween::create>{})};

// ---- splines ----

// Places the node only while the action's node lives (an action made by
// `new` and never started has none).
void splineUpdatePosition(CardinalSplineTo* self, const Vec2& pos)
{
    // The classes below cc.CardinalSplineTo, which are CardinalSplineBy, CatmullRomTo and
    // CatmullRomBy, list no updatePosition row, so this check serves them as well.
    if (targetIsLive(self->getTarget()))
        self->updatePosition(pos);
}

// The pointer types fix which initialiser is bound. The cardinal form takes a tension after the
// points; the two Catmull-Rom forms take the duration and the points only.
constexpr bool (CardinalSplineTo::*cardinalInit)(float, PointArray*, float) = &CardinalSplineTo::initWithDuration;
constexpr bool (CatmullRomTo::*catmullRomToInit)(float, PointArray*) = &CatmullRomTo::initWithDuration;
constexpr bool (CatmullRomBy::*catmullRomByInit)(float, PointArray*) = &CatmullRomBy::initWithDuration;

const MethodRow kCardinalSplineToRows[] = {
    constructorRow<CardinalSplineTo>("cc.CardinalSplineTo:CardinalSplineTo", "lua_cc_CardinalSplineTo_constructor"),
    row<SINGLE>("getPoints", M<&CardinalSplineTo::getPoints>{}),
    row<SINGLE>("updatePosition", F<splineUpdatePosition>{}),
    row<SINGLE>("initWithDuration", M<cardinalInit>{}),
};

// Only the constructor is listed here. create comes from the hand rows further down, and
// initWithDuration from the parent, with its tension argument.
const MethodRow kCardinalSplineByRows[] = {
    constructorRow<CardinalSplineBy>("cc.CardinalSplineBy:CardinalSplineBy", "lua_cc_CardinalSplineBy_constructor"),
};

// initWithDuration is listed again for the Catmull-Rom classes because the row they would
// otherwise inherit is the cardinal one, which expects a tension as well.
const MethodRow kCatmullRomToRows[] = {row<SINGLE>("initWithDuration", M<catmullRomToInit>{})};
const MethodRow kCatmullRomByRows[] = {row<SINGLE>("initWithDuration", M<catmullRomByInit>{})};

// A point of a spline creator: a table whose x and y are numbers or absent.
bool isPointTable(lua_State* L, int lo)
{
    // This test must come first, because lua_rawget may only be used on a table.
    if (!lua_istable(L, lo))
        return false;
    // A missing key passes, so an empty table counts as a point and is later read as (0, 0).
    // lua_isnumber also accepts a string that converts to a number, so {x = "5"} passes while {x =
    // true} fails.
    for (const char* key : {"x", "y"}) {
        lua_pushstring(L, key);
        // lo has to be an absolute index: the key has just been pushed, so a relative -1 would now
        // name the key and not the table. The raw read skips metamethods, so a coordinate supplied
        // through __index counts as absent.
        lua_rawget(L, lo);
        bool ok = lua_isnil(L, -1) || lua_isnumber(L, -1);
        // The value is popped before the result is looked at, so both ways out leave the stack as
        // it was found.
        lua_pop(L, 1);
        if (!ok)
            return false;
    }
    return true;
}


// A new autoreleased point list holding the points in order, or null.
PointArray* pointArrayOf(const std::vector<Vec2>& points)
{
    // The size is cast because the list takes a signed count. The list comes back autoreleased, so
    // callers that give up later have nothing to release.
    PointArray* array = PointArray::create(ssize_t(points.size()));
    if (array)
        for (const Vec2& p : points)
            array->addControlPoint(p);
    return array;
}

// cc.CardinalSplineBy:create(duration, points, tension),
// cc.CatmullRomBy:create(duration, points), cc.CatmullRomTo:create(duration,
// points). Arguments that do not read give nothing back and raise nothing;
// an empty point table, or an action the engine does not make, raises the
// count text.
template <class A, bool WithTension>
int splineCreate(lua_State* L, int)
{
    // With the colon call, index 1 is the class itself, so the duration is at 2, the points at 3
    // and the tension at 4.
    if (!lua_isnumber(L, 2))
        return 0;
    const float duration = toFloat(lua_tonumber(L, 2));
    float tension = 0.0f;
    std::vector<Vec2> points;
    {
        // The points are read before the tension is checked. So an empty table with a missing
        // tension returns nothing quietly, while an empty table with a valid tension goes on to
        // the count error.
        if (!readPointTable(L, 3, points))
            return 0;
        // For the Catmull-Rom creators this block is not compiled in: index 4 is not looked at,
        // and tension stays unused at 0.
        if constexpr (WithTension) {
            if (!lua_isnumber(L, 4))
                return 0;
            tension = toFloat(lua_tonumber(L, 4));
        }
    }
    // An empty table gets this far because readPointTable accepts it: with a length of 0 neither
    // of its loops runs. It has to be stopped here, before a spline is made without points.
    if (points.empty())
        return BAD_COUNT;
    PointArray* array = pointArrayOf(points);
    if (!array)
        return 0;
    A* action = nullptr;
    // The branch not chosen is discarded at compile time, so each action type needs only the form
    // of create that it really has.
    if constexpr (WithTension)
        action = A::create(duration, array, tension);
    else
        action = A::create(duration, array);
    if (!action)
        return BAD_COUNT;
    // The action is pushed under the name registered for A, for example cc.CatmullRomTo, and the 1
    // returned below tells Lua there is one result.
    object_to_luaval(L, LuaTypeOf<A>::name, action);
    return 1;
}

// The count of 3 matches the arguments after the class: duration, points and tension. The
// Catmull-Rom rows below say 2, as they take no tension; these numbers must change together with
// the arguments splineCreate reads.
const MethodRow kCardinalSplineByHandRows[] = {
    row<SINGLE, 3>("create", Raw<splineCreate<CardinalSplineBy, true>, 3>{}).withCount(text::COUNT_A),
};
const MethodRow kCatmullRomToHandRows[] = {
    row<SINGLE, 2>("create", Raw<splineCreate<CatmullRomTo, false>, 2>{}).withCount(text::COUNT_A),
};
const MethodRow kCatmullRomByHandRows[] = {
    row<SINGLE, 2>("create", Raw<splineCreate<CatmullRomBy, false>, 2>{}).withCount(text::COUNT_A),
};

} // namespace

// Works in two passes over the table, first checking and then reading. Points are appended to out,
// which is not cleared, and a false result leaves it untouched.
bool readPointTable(lua_State* L, int lo, std::vector<Vec2>& out)
{
    // Three slots are the most the function holds at once: in the second pass, the point table,
    // its x and its y.
    if (!lua_istable(L, lo) || !lua_checkstack(L, 3))
        return false;
    // Only elements 1 to n count; named keys on the outer table are ignored.
    const size_t n = lua_objlen(L, lo);
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, lo, int(i));
        // The element just pushed is passed by its absolute index, which isPointTable needs
        // because it pushes keys of its own.
        bool ok = isPointTable(L, lua_gettop(L));
        lua_pop(L, 1);
        if (!ok)
            return false;
    }
    out.reserve(n);
    // No type is checked again here. The reads are raw, so no script code runs between the passes
    // that could change the table.
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, lo, int(i));
        // The index is kept as an absolute one, since the pushes that follow move the top of the
        // stack.
        int point = lua_gettop(L);
        lua_pushstring(L, "x");
        lua_rawget(L, point);
        lua_pushstring(L, "y");
        lua_rawget(L, point);
        // x was pushed first, so it is at -2 and y at -1. lua_tonumber gives 0 for nil, so {x = 3}
        // becomes (3, 0).
        out.emplace_back(toFloat(lua_tonumber(L, -2)), toFloat(lua_tonumber(L, -1)));
        // Drops y, x and the point table together. Leaving one behind would make the stack grow
        // with each point, beyond the three slots reserved above.
        lua_pop(L, 3);
    }
    return true;
}

// Appends to out, parents first: where a parent is itself declared here, it is pushed before its
// children, as with cc.FadeOutTRTiles, cc.FadeOutUpTiles and cc.FadeOutDownTiles. Keep that order
// when adding a class. The parents cc.ActionInterval and cc.ActionInstant are not declared by this
// function.
void declareGridActionClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<GridAction>("cc.ActionInterval", kGridActionRows).withHandRows(kGridActionHandRows));
    out.push_back(declareClass<Grid3DAction>("cc.GridAction", kGrid3DActionRows));
    out.push_back(declareClass<TiledGrid3DAction>("cc.GridAction", kTiledGrid3DActionRows));
    out.push_back(declareClass<StopGrid>("cc.ActionInstant", kStopGridRows));
    out.push_back(declareClass<ReuseGrid>("cc.ActionInstant", kReuseGridRows));
    out.push_back(declareClass<Waves3D>("cc.Grid3DAction", kWaves3DRows));
    out.push_back(declareClass<FlipX3D>("cc.Grid3DAction", kFlipX3DRows));
    out.push_back(declareClass<FlipY3D>("cc.FlipX3D", kFlipY3DRows));
    out.push_back(declareClass<Lens3D>("cc.Grid3DAction", kLens3DRows));
    out.push_back(declareClass<Ripple3D>("cc.Grid3DAction", kRipple3DRows));
    out.push_back(declareClass<Shaky3D>("cc.Grid3DAction", kShaky3DRows));
    out.push_back(declareClass<Liquid>("cc.Grid3DAction", kLiquidRows));
    out.push_back(declareClass<Waves>("cc.Grid3DAction", kWavesRows));
    out.push_back(declareClass<Twirl>("cc.Grid3DAction", kTwirlRows));
    out.push_back(declareClass<PageTurn3D>("cc.Grid3DAction", kPageTurn3DRows));
    out.push_back(declareClass<ShakyTiles3D>("cc.TiledGrid3DAction", kShakyTiles3DRows));
    out.push_back(declareClass<ShatteredTiles3D>("cc.TiledGrid3DAction", kShatteredTiles3DRows));
    out.push_back(declareClass<ShuffleTiles>("cc.TiledGrid3DAction", kShuffleTilesRows));
    out.push_back(declareClass<FadeOutTRTiles>("cc.TiledGrid3DAction", kFadeOutTRTilesRows));
    out.push_back(declareClass<FadeOutBLTiles>("cc.FadeOutTRTiles", kFadeOutBLTilesRows));
    out.push_back(declareClass<FadeOutUpTiles>("cc.FadeOutTRTiles", kFadeOutUpTilesRows));
    out.push_back(declareClass<FadeOutDownTiles>("cc.FadeOutUpTiles", kFadeOutDownTilesRows));
    out.push_back(declareClass<TurnOffTiles>("cc.TiledGrid3DAction", kTurnOffTilesRows));
    out.push_back(declareClass<WavesTiles3D>("cc.TiledGrid3DAction", kWavesTiles3DRows));
    out.push_back(declareClass<JumpTiles3D>("cc.TiledGrid3DAction", kJumpTiles3DRows));
    out.push_back(declareClass<SplitRows>("cc.TiledGrid3DAction", kSplitRowsRows));
    out.push_back(declareClass<SplitCols>("cc.TiledGrid3DAction", kSplitColsRows));

    out.push_back(declareClass<ProgressTo>("cc.ActionInterval", kProgressToRows));
    out.push_back(declareClass<ProgressFromTo>("cc.ActionInterval", kProgressFromToRows));
    out.push_back(declareClass<ActionTween>("cc.ActionInterval", kActionTweenRows));
    out.push_back(declareClass<CardinalSplineTo>("cc.ActionInterval", kCardinalSplineToRows));
    out.push_back(declareClass<CardinalSplineBy>("cc.CardinalSplineTo", kCardinalSplineByRows)
                      .withHandRows(kCardinalSplineByHandRows));
    out.push_back(declareClass<CatmullRomTo>("cc.CardinalSplineTo", kCatmullRomToRows).withHandRows(kCatmullRomToHandRows));
    // The parent is cc.CardinalSplineBy, not cc.CatmullRomTo, so the chain runs through both
    // cardinal classes and shares nothing with the row tables of CatmullRomTo.
    out.push_back(declareClass<CatmullRomBy>("cc.CardinalSplineBy", kCatmullRomByRows).withHandRows(kCatmullRomByHandRows));
}

} // namespace lua
} // namespace cc
