// The action classes of the core module: one row per Lua method. This file
// holds the root and composite actions and the property actions; the
// instant actions and the eases are in LuaCoreActionEaseBindings.cpp.

#include "lua/bindings/cc/LuaCoreActionRows.h"

#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"

#include "2d/Node.h"
#include "base/ScriptSupport.h"

#include <unordered_set>
#include <vector>

namespace cc {
namespace lua {

// Targets are held without a retain, so a script may reach an action whose
// node is gone. A target counts as present only while it is a live node that
// scripts have seen: the script-side box of its pointer still holds it (the
// box entry goes when the node dies). The calling state is the engine's.
bool targetIsLive(Node* target)
{
    if (!target)
        return false;
    auto* engine = dynamic_cast<LuaEngine*>(ScriptEngineManager::peekScriptEngine());
    lua_State* L = engine && engine->getLuaStack() ? engine->getLuaStack()->getLuaState() : nullptr;
    if (!L || !lua_checkstack(L, 4))
        return false;
    int top = lua_gettop(L);
    luaL_getmetatable(L, LuaTypeOf<Node>::name);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    bool live = false;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, target);
        lua_rawget(L, -2);
        void** box = lua_type(L, -1) == LUA_TUSERDATA ? static_cast<void**>(lua_touserdata(L, -1)) : nullptr;
        live = box && *box == target && isInstanceOf(L, lua_gettop(L), LuaTypeOf<Node>::name);
    }
    lua_settop(L, top);
    return live;
}

namespace {

// ---- cc.Action ----


// Stepping or updating an action without a live target does nothing
// (containers would otherwise start their inner actions on no node).
void actionUpdate(Action* self, float time)
{
    if (targetIsLive(self->getTarget()))
        self->update(time);
}
void actionStep(Action* self, float dt)
{
    if (targetIsLive(self->getTarget()))
        self->step(dt);
}
// Stopping an action whose node is gone only drops the target: the stop
// of an animation or a composite would write into the freed node.
void actionStop(Action* self)
{
    Node* target = self->getTarget();
    if (target && !targetIsLive(target))
        self->setTarget(nullptr);
    else
        self->stop();
}
// nil clears the target.
void actionSetTarget(Action* self, Opt<Node*> target) { self->setTarget(target); }

const MethodRow kActionRows[] = {
    row<SINGLE>("startWithTarget", M<&Action::startWithTarget>{}),
    row<SINGLE>("setOriginalTarget", M<&Action::setOriginalTarget>{}),
    row<SINGLE>("clone", M<&Action::clone>{}),
    row<SINGLE>("getOriginalTarget", M<&Action::getOriginalTarget>{}),
    row<SINGLE>("stop", F<actionStop>{}),
    row<SINGLE>("update", F<actionUpdate>{}),
    row<SINGLE>("getTarget", M<&Action::getTarget>{}),
    row<SINGLE>("step", F<actionStep>{}),
    row<SINGLE>("setTag", M<&Action::setTag>{}),
    row<SINGLE>("getTag", M<&Action::getTag>{}),
    row<SINGLE>("setTarget", F<actionSetTarget>{}),
    row<SINGLE>("isDone", M<&Action::isDone>{}),
    row<SINGLE>("reverse", M<&Action::reverse>{}),
};

const MethodRow kFiniteTimeActionRows[] = {
    row<SINGLE>("setDuration", M<&FiniteTimeAction::setDuration>{}),
    row<SINGLE>("getDuration", M<&FiniteTimeAction::getDuration>{}),
};

// The interval's own amplitude operations, not an override.
float intervalGetAmplitudeRate(ActionInterval* self) { return self->ActionInterval::getAmplitudeRate(); }
void intervalSetAmplitudeRate(ActionInterval* self, float rate) { self->ActionInterval::setAmplitudeRate(rate); }

const MethodRow kActionIntervalRows[] = {
    row<SINGLE>("getAmplitudeRate", F<intervalGetAmplitudeRate>{}),
    row<SINGLE>("setAmplitudeRate", F<intervalSetAmplitudeRate>{}),
    row<SINGLE>("getElapsed", M<&ActionInterval::getElapsed>{}),
};

// ---- wrapping actions ----

const MethodRow kSpeedRows[] = {
    row<SINGLE>("setInnerAction", M<&Speed::setInnerAction>{}),
    row<SINGLE>("setSpeed", M<&Speed::setSpeed>{}),
    row<SINGLE>("getInnerAction", M<&Speed::getInnerAction>{}),
    row<SINGLE>("getSpeed", M<&Speed::getSpeed>{}),
    row<SINGLE>("create", S<&Speed::create>{}),
};

Follow* followCreate1(Node* followed) { return Follow::create(followed); }
Follow* followCreate2(Node* followed, const Rect& rect) { return Follow::create(followed, rect); }

const MethodRow kFollowRows[] = {
    row<SINGLE>("setBoundarySet", M<&Follow::setBoundarySet>{}),
    row<SINGLE>("isBoundarySet", M<&Follow::isBoundarySet>{}),
    row<DEFAULTS>("create", S<followCreate1>{}, S<followCreate2>{}),
};

// The actions that a composite action holds, read through member pointers
// named from derived classes (the members are protected).
struct SequenceParts : Sequence {
    static constexpr auto actions = &SequenceParts::_actions;
};
struct SpawnParts : Spawn {
    static constexpr auto one = &SpawnParts::_one;
    static constexpr auto two = &SpawnParts::_two;
};
struct TargetedParts : TargetedAction {
    static constexpr auto action = &TargetedParts::_action;
};

void pushParts(Action* a, std::vector<Action*>& out)
{
    if (auto* r = dynamic_cast<Repeat*>(a))
        out.push_back(r->getInnerAction());
    else if (auto* f = dynamic_cast<RepeatForever*>(a))
        out.push_back(f->getInnerAction());
    else if (auto* e = dynamic_cast<ActionEase*>(a))
        out.push_back(e->getInnerAction());
    else if (auto* q = dynamic_cast<Sequence*>(a)) {
        out.push_back((q->*SequenceParts::actions)[0]);
        out.push_back((q->*SequenceParts::actions)[1]);
    } else if (auto* p = dynamic_cast<Spawn*>(a)) {
        out.push_back(p->*SpawnParts::one);
        out.push_back(p->*SpawnParts::two);
    } else if (auto* t = dynamic_cast<TargetedAction*>(a))
        out.push_back(t->*TargetedParts::action);
}

// Whether `action` is `container` or holds it at any depth.
bool holds(Action* action, Action* container)
{
    std::vector<Action*> pending{action};
    std::unordered_set<Action*> seen;
    while (!pending.empty()) {
        Action* a = pending.back();
        pending.pop_back();
        if (!a || !seen.insert(a).second)
            continue;
        if (a == container)
            return true;
        pushParts(a, pending);
    }
    return false;
}

// An inner action that is the repeat itself, or holds it, would make the
// repeat run itself without end: that call is ignored.
void repeatSetInnerAction(Repeat* self, FiniteTimeAction* action)
{
    if (!holds(action, self))
        self->setInnerAction(action);
}
void repeatForeverSetInnerAction(RepeatForever* self, ActionInterval* action)
{
    if (!holds(action, self))
        self->setInnerAction(action);
}

const MethodRow kRepeatRows[] = {
    row<SINGLE>("setInnerAction", F<repeatSetInnerAction>{}),
    row<SINGLE>("getInnerAction", M<&Repeat::getInnerAction>{}),
    row<SINGLE>("create", S<&Repeat::create>{}),
};

const MethodRow kRepeatForeverRows[] = {
    row<SINGLE>("setInnerAction", F<repeatForeverSetInnerAction>{}),
    row<SINGLE>("getInnerAction", M<&RepeatForever::getInnerAction>{}),
    row<SINGLE>("create", S<&RepeatForever::create>{}),
};

const MethodRow kTargetedActionRows[] = {
    row<SINGLE>("getForcedTarget", M<&TargetedAction::getForcedTarget>{}),
    row<SINGLE>("setForcedTarget", M<&TargetedAction::setForcedTarget>{}),
    row<SINGLE>("create", S<&TargetedAction::create>{}),
};

const MethodRow kDelayTimeRows[] = {
    row<SINGLE>("create", S<&DelayTime::create>{}),
};

// ---- creators of any number of actions ----

// One array table of actions, or the actions as arguments: nil, destroyed
// actions and values that hold no object (numbers, booleans, strings, plain
// tables: `cond and action` may stand in the list) are skipped. Any other object is
// usually taken as an action; it would be run as one, so it is refused. No action gives nil.
Sequence* sequenceFromTable(const Vector<FiniteTimeAction*>& actions) { return Sequence::create(actions); }
Spawn* spawnFromTable(const Vector<FiniteTimeAction*>& actions) { return Spawn::create(actions); }

using Actions = Rest<Opt<FiniteTimeAction*>, 1>;
Vector<FiniteTimeAction*> actionsOf(const Actions& given)
{
    Vector<FiniteTimeAction*> actions;
    for (FiniteTimeAction* a : given.values)
        if (a)
            actions.pushBack(a);
    return actions;
}
Sequence* sequenceFromArguments(Actions actions) { return Sequence::create(actionsOf(actions)); }
Spawn* spawnFromArguments(Actions actions) { return Spawn::create(actionsOf(actions)); }

const MethodRow kSequenceHandRows[] = {
    row<SINGLE, 1>("create", S<sequenceFromTable>{}, S<sequenceFromArguments>{}).withCount(text::COUNT_A),
};
const MethodRow kSpawnHandRows[] = {
    row<SINGLE, 1>("create", S<spawnFromTable>{}, S<spawnFromArguments>{}).withCount(text::COUNT_A),
};

// The Bezier creators: a duration and an array of points, the first two
// the control points and the third the end (more are ignored). Points that
// do not read, or fewer than three, give nothing back and raise nothing.
template <class B>
int bezierCreate(lua_State* L, int)
{
    if (!lua_isnumber(L, 2))
        return 0;
    float duration = toFloat(lua_tonumber(L, 2));
    Vec2* points = nullptr;
    int count = 0;
    if (!luaval_to_array_of_vec2(L, 3, &points, &count))
        return 0;
    if (count < 3) {
        delete[] points;
        return 0;
    }
    BezierConfig config;
    config.controlPoint_1 = points[0];
    config.controlPoint_2 = points[1];
    config.endPosition = points[2];
    delete[] points;
    B* action = B::create(duration, config);
    if (!action)
        return BAD_COUNT;
    object_to_luaval(L, LuaTypeOf<B>::name, action);
    return 1;
}

const MethodRow kBezierByHandRows[] = {
    row<SINGLE, 2>("create", Raw<bezierCreate<BezierBy>, 2>{}).withCount(text::COUNT_A),
};
const MethodRow kBezierToHandRows[] = {
    row<SINGLE, 2>("create", Raw<bezierCreate<BezierTo>, 2>{}).withCount(text::COUNT_A),
};

// ---- property actions ----

constexpr RotateTo* (*rotateTo1)(float, float) = &RotateTo::create;
constexpr RotateTo* (*rotateTo2)(float, float, float) = &RotateTo::create;
constexpr RotateTo* (*rotateTo3D)(float, const Vec3&) = &RotateTo::create;
const MethodRow kRotateToRows[] = {
    row<OVERLOADED_BARE, 2>("create", S<rotateTo1>{}, S<rotateTo2>{}, S<rotateTo3D>{}),
};

constexpr RotateBy* (*rotateBy1)(float, float) = &RotateBy::create;
constexpr RotateBy* (*rotateBy2)(float, float, float) = &RotateBy::create;
constexpr RotateBy* (*rotateBy3D)(float, const Vec3&) = &RotateBy::create;
const MethodRow kRotateByRows[] = {
    row<OVERLOADED_BARE, 2>("create", S<rotateBy1>{}, S<rotateBy2>{}, S<rotateBy3D>{}),
};

const MethodRow kMoveByRows[] = {row<SINGLE>("create", S<&MoveBy::create>{})};
const MethodRow kMoveToRows[] = {row<SINGLE>("create", S<&MoveTo::create>{})};
const MethodRow kSkewToRows[] = {row<SINGLE>("create", S<&SkewTo::create>{})};
const MethodRow kSkewByRows[] = {row<SINGLE>("create", S<&SkewBy::create>{})};
const MethodRow kJumpByRows[] = {row<SINGLE>("create", S<&JumpBy::create>{})};
const MethodRow kJumpToRows[] = {row<SINGLE>("create", S<&JumpTo::create>{})};

constexpr ScaleTo* (*scaleTo1)(float, float) = &ScaleTo::create;
constexpr ScaleTo* (*scaleTo2)(float, float, float) = &ScaleTo::create;
constexpr ScaleTo* (*scaleTo3)(float, float, float, float) = &ScaleTo::create;
const MethodRow kScaleToRows[] = {
    row<OVERLOADED_BARE, 4>("create", S<scaleTo1>{}, S<scaleTo2>{}, S<scaleTo3>{}),
};

constexpr ScaleBy* (*scaleBy1)(float, float) = &ScaleBy::create;
constexpr ScaleBy* (*scaleBy2)(float, float, float) = &ScaleBy::create;
constexpr ScaleBy* (*scaleBy3)(float, float, float, float) = &ScaleBy::create;
const MethodRow kScaleByRows[] = {
    row<OVERLOADED_BARE, 4>("create", S<scaleBy1>{}, S<scaleBy2>{}, S<scaleBy3>{}),
};

const MethodRow kBlinkRows[] = {row<SINGLE>("create", S<&Blink::create>{})};
const MethodRow kFadeToRows[] = {row<SINGLE>("create", S<&FadeTo::create>{})};

void fadeInSetReverseAction(FadeIn* self, FadeTo* action) { self->setReverseAction(action); }
void fadeOutSetReverseAction(FadeOut* self, FadeTo* action) { self->setReverseAction(action); }

const MethodRow kFadeInRows[] = {
    row<SINGLE>("setReverseAction", F<fadeInSetReverseAction>{}),
    row<SINGLE>("create", S<&FadeIn::create>{}),
};
const MethodRow kFadeOutRows[] = {
    row<SINGLE>("setReverseAction", F<fadeOutSetReverseAction>{}),
    row<SINGLE>("create", S<&FadeOut::create>{}),
};

constexpr TintTo* (*tintToBytes)(float, uint8_t, uint8_t, uint8_t) = &TintTo::create;
const MethodRow kTintToRows[] = {row<SINGLE>("create", S<tintToBytes>{})};
const MethodRow kTintByRows[] = {row<SINGLE>("create", S<&TintBy::create>{})};

} // namespace

void declareActionBaseClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<Action>("cc.Ref", kActionRows));
    out.push_back(declareClass<FiniteTimeAction>("cc.Action", kFiniteTimeActionRows));
    out.push_back(declareClass<ActionInstant>("cc.FiniteTimeAction"));
    out.push_back(declareClass<ActionInterval>("cc.FiniteTimeAction", kActionIntervalRows));
    out.push_back(declareClass<Speed>("cc.Action", kSpeedRows));
    out.push_back(declareClass<Follow>("cc.Action", kFollowRows));
    out.push_back(declareClass<Sequence>("cc.ActionInterval").withHandRows(kSequenceHandRows));
    out.push_back(declareClass<Spawn>("cc.ActionInterval").withHandRows(kSpawnHandRows));
    out.push_back(declareClass<Repeat>("cc.ActionInterval", kRepeatRows));
    out.push_back(declareClass<RepeatForever>("cc.ActionInterval", kRepeatForeverRows));
    out.push_back(declareClass<TargetedAction>("cc.ActionInterval", kTargetedActionRows));
    out.push_back(declareClass<DelayTime>("cc.ActionInterval", kDelayTimeRows));

    out.push_back(declareClass<RotateTo>("cc.ActionInterval", kRotateToRows));
    out.push_back(declareClass<RotateBy>("cc.ActionInterval", kRotateByRows));
    out.push_back(declareClass<MoveBy>("cc.ActionInterval", kMoveByRows));
    out.push_back(declareClass<MoveTo>("cc.MoveBy", kMoveToRows));
    out.push_back(declareClass<SkewTo>("cc.ActionInterval", kSkewToRows));
    out.push_back(declareClass<SkewBy>("cc.SkewTo", kSkewByRows));
    out.push_back(declareClass<JumpBy>("cc.ActionInterval", kJumpByRows));
    out.push_back(declareClass<JumpTo>("cc.JumpBy", kJumpToRows));
    out.push_back(declareClass<BezierBy>("cc.ActionInterval").withHandRows(kBezierByHandRows));
    out.push_back(declareClass<BezierTo>("cc.BezierBy").withHandRows(kBezierToHandRows));
    out.push_back(declareClass<ScaleTo>("cc.ActionInterval", kScaleToRows));
    out.push_back(declareClass<ScaleBy>("cc.ScaleTo", kScaleByRows));
    out.push_back(declareClass<Blink>("cc.ActionInterval", kBlinkRows));
    out.push_back(declareClass<FadeTo>("cc.ActionInterval", kFadeToRows));
    out.push_back(declareClass<FadeIn>("cc.FadeTo", kFadeInRows));
    out.push_back(declareClass<FadeOut>("cc.FadeTo", kFadeOutRows));
    out.push_back(declareClass<TintTo>("cc.ActionInterval", kTintToRows));
    out.push_back(declareClass<TintBy>("cc.ActionInterval", kTintByRows));
}

void declareActionClasses(std::vector<ClassDecl>& out)
{
    declareActionBaseClasses(out);
    declareActionEaseClasses(out);
}

} // namespace lua
} // namespace cc
