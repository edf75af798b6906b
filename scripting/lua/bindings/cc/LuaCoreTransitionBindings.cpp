// The scene-transition classes of the core module. Every creator takes a
// live scene (nil or a destroyed scene is an argument error: each
// transition retains its in scene), and the eases that wrap their action
// take a live action; the eases that give the action back as it came also
// give nil back for nil.

#include "lua/bindings/cc/LuaCoreActionRows.h"
#include "lua/bindings/cc/LuaCoreTransitionRows.h"

#include <vector>

namespace cc {
namespace lua {

namespace {

// ---- cc.TransitionEaseScene ----

// Whether the transition's ease gives its action back unchanged (and so
// takes nil).
bool easeReturnsItsAction(TransitionScene* transition)
{
    // dynamic_cast also matches classes derived from these two, so a subclass whose ease wraps its
    // action would be treated as accepting nil as well; such a class needs its own test here.
    return dynamic_cast<TransitionTurnOffTiles*>(transition) || dynamic_cast<TransitionFadeTR*>(transition);
}

// The ease part is a second base of the transitions that have one, so it is
// reached through the object's dynamic class; a transition without one is
// an argument error.
Checked<ActionInterval*> easeSceneEaseAction(TransitionScene* self, Opt<ActionInterval*> action)
{
    // TransitionScene and TransitionEaseScene are separate bases of the same object, so this is a
    // cross-cast: it needs the run-time type and also adjusts the pointer to the ease subobject. A
    // static_cast between the two would not compile.
    auto* ease = dynamic_cast<TransitionEaseScene*>(self);
    // Argument positions count self as 1, so this refusal names the transition and the one below
    // names the action.
    if (!ease)
        return refuseWith<ActionInterval*>(1, "a transition that eases its actions");
    // This test has to come before the call, because a wrapping ease would receive the null. For
    // example, nil given to a TransitionFadeTR passes through and comes back as nil, while nil
    // given to a TransitionMoveInL is refused as argument 2.
    if (!action && !easeReturnsItsAction(self))
        return refuseWith<ActionInterval*>(2, "cc.ActionInterval");
    // Only the value is filled in on success; the refusals above return early with what refuseWith
    // builds.
    Checked<ActionInterval*> result;
    result.value = ease->easeActionWithAction(action);
    return result;
}

// The row goes through the free function rather than the member itself, since self arrives as a
// TransitionScene and the two refusals have to run before the ease.
const MethodRow kTransitionEaseSceneRows[] = {
    row<SINGLE>("easeActionWithAction", F<easeSceneEaseAction>{}),
};

// ---- the base classes ----

const MethodRow kTransitionSceneRows[] = {
    row<SINGLE>("finish", M<&TransitionScene::finish>{}),
    row<SINGLE>("hideOutShowIn", M<&TransitionScene::hideOutShowIn>{}),
    row<SINGLE>("create", S<&TransitionScene::create>{}),
};

const MethodRow kTransitionSceneOrientedRows[] = {
    row<SINGLE>("create", S<&TransitionSceneOriented::create>{}),
};

// ---- creators ----

// create(duration, scene) alone.
template <class T>
struct CreateRows {
    // A static member gives each T one array that lives as long as the program. Its size is part
    // of the declaration, so a further row means changing the bound here and in the definition.
    static const MethodRow rows[1];
};
template <class T>
const MethodRow CreateRows<T>::rows[1] = {row<SINGLE>("create", S<&T::create>{})};

// The base is the parent's Lua name, not a C++ type, so the compiler cannot notice a misspelt or
// wrong parent.
template <class T>
void declareCreateOnly(std::vector<ClassDecl>& out, const char* base)
{
    out.push_back(declareClass<T>(base, CreateRows<T>::rows));
}

// The flips: create(duration, scene) with the engine's orientation, or
// create(duration, scene, orientation).
template <class T>
struct FlipRows {
    // The typed pointers pick one overload each, as &T::create alone is ambiguous when used as a
    // template argument. They also demand a T* result: a flip that merely inherited its parent's
    // create would fail to compile here.
    static constexpr T* (*create2)(float, Scene*) = &T::create;
    static constexpr T* (*create3)(float, Scene*, TransitionScene::Orientation) = &T::create;
    static const MethodRow rows[1];
};
template <class T>
const MethodRow FlipRows<T>::rows[1] = {
    row<OVERLOADED_BARE, 3>("create", S<FlipRows<T>::create2>{}, S<FlipRows<T>::create3>{}),
};

template <class T>
void declareFlip(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<T>("cc.TransitionSceneOriented", FlipRows<T>::rows));
}

// Calling with two arguments leaves the fade colour to the engine, so no default colour is
// repeated in the binding.
TransitionFade* fadeCreate2(float duration, Scene* scene) { return TransitionFade::create(duration, scene); }
TransitionFade* fadeCreate3(float duration, Scene* scene, const Color3B& color)
{
    return TransitionFade::create(duration, scene, color);
}

const MethodRow kTransitionFadeRows[] = {
    row<OVERLOADED_BARE, 3>("create", S<fadeCreate2>{}, S<fadeCreate3>{}),
};

// ---- transitions with their own actions ----

const MethodRow kTransitionMoveInLRows[] = {
    row<SINGLE>("action", M<&TransitionMoveInL::action>{}),
    row<SINGLE>("easeActionWithAction", M<&TransitionMoveInL::easeActionWithAction>{}),
    row<SINGLE>("create", S<&TransitionMoveInL::create>{}),
};

const MethodRow kTransitionSlideInLRows[] = {
    row<SINGLE>("action", M<&TransitionSlideInL::action>{}),
    row<SINGLE>("easeActionWithAction", M<&TransitionSlideInL::easeActionWithAction>{}),
    row<SINGLE>("create", S<&TransitionSlideInL::create>{}),
};

// The slides that register their own action.
template <class T>
struct SlideRows {
    // There are two rows only: easeActionWithAction is left to cc.TransitionSlideInL, which the
    // classes using this template name as their base.
    static const MethodRow rows[2];
};
template <class T>
const MethodRow SlideRows<T>::rows[2] = {
    row<SINGLE>("action", M<&T::action>{}),
    row<SINGLE>("create", S<&T::create>{}),
};

const MethodRow kTransitionShrinkGrowRows[] = {
    row<SINGLE>("easeActionWithAction", M<&TransitionShrinkGrow::easeActionWithAction>{}),
    row<SINGLE>("create", S<&TransitionShrinkGrow::create>{}),
};

// These eases return the action itself: nil comes back as nil.
ActionInterval* turnOffTilesEase(TransitionTurnOffTiles* self, Opt<ActionInterval*> action)
{
    // The classes whose own ease row takes an Opt action must stay the same as those in
    // easeReturnsItsAction. Otherwise nil would be accepted through the class's own row and
    // refused through cc.TransitionEaseScene, or the reverse.
    return self->easeActionWithAction(action);
}
ActionInterval* fadeTREase(TransitionFadeTR* self, Opt<ActionInterval*> action)
{
    return self->easeActionWithAction(action);
}

const MethodRow kTransitionTurnOffTilesRows[] = {
    row<SINGLE>("easeActionWithAction", F<turnOffTilesEase>{}),
    row<SINGLE>("create", S<&TransitionTurnOffTiles::create>{}),
};

const MethodRow kTransitionSplitColsRows[] = {
    row<SINGLE>("action", M<&TransitionSplitCols::action>{}),
    row<SINGLE>("easeActionWithAction", M<&TransitionSplitCols::easeActionWithAction>{}),
    row<SINGLE>("create", S<&TransitionSplitCols::create>{}),
};

const MethodRow kTransitionFadeTRRows[] = {
    row<SINGLE>("easeActionWithAction", F<fadeTREase>{}),
    row<SINGLE>("actionWithSize", M<&TransitionFadeTR::actionWithSize>{}),
    row<SINGLE>("create", S<&TransitionFadeTR::create>{}),
};

const MethodRow kTransitionPageTurnRows[] = {
    row<SINGLE>("actionWithSize", M<&TransitionPageTurn::actionWithSize>{}),
    row<SINGLE>("initWithDuration", M<&TransitionPageTurn::initWithDuration>{}),
    row<SINGLE>("create", S<&TransitionPageTurn::create>{}),
};

} // namespace

// Parents from this family are appended before the classes that name them, for example
// cc.TransitionSceneOriented before the flips and cc.TransitionProgress before its variants. Keep
// that order when adding a class.
void declareTransitionClasses(std::vector<ClassDecl>& out)
{
    // The ease part has no Lua base, and the transitions below name only their scene-side parent.
    // That is why those with an ease carry an easeActionWithAction row of their own or take it
    // from that parent.
    out.push_back(declareClass<TransitionEaseScene>("", kTransitionEaseSceneRows));
    out.push_back(declareClass<TransitionScene>("cc.Scene", kTransitionSceneRows));
    out.push_back(declareClass<TransitionSceneOriented>("cc.TransitionScene", kTransitionSceneOrientedRows));
    declareCreateOnly<TransitionRotoZoom>(out, "cc.TransitionScene");
    declareCreateOnly<TransitionJumpZoom>(out, "cc.TransitionScene");
    out.push_back(declareClass<TransitionMoveInL>("cc.TransitionScene", kTransitionMoveInLRows));
    // The variants share their parent's action and ease rows but still need their own create. It
    // is a static function, so a lookup that fell through to the parent's row would build a
    // TransitionMoveInL instead.
    declareCreateOnly<TransitionMoveInR>(out, "cc.TransitionMoveInL");
    declareCreateOnly<TransitionMoveInT>(out, "cc.TransitionMoveInL");
    declareCreateOnly<TransitionMoveInB>(out, "cc.TransitionMoveInL");
    out.push_back(declareClass<TransitionSlideInL>("cc.TransitionScene", kTransitionSlideInLRows));
    out.push_back(declareClass<TransitionSlideInR>("cc.TransitionSlideInL", SlideRows<TransitionSlideInR>::rows));
    out.push_back(declareClass<TransitionSlideInB>("cc.TransitionSlideInL", SlideRows<TransitionSlideInB>::rows));
    out.push_back(declareClass<TransitionSlideInT>("cc.TransitionSlideInL", SlideRows<TransitionSlideInT>::rows));
    out.push_back(declareClass<TransitionShrinkGrow>("cc.TransitionScene", kTransitionShrinkGrowRows));
    declareFlip<TransitionFlipX>(out);
    declareFlip<TransitionFlipY>(out);
    declareFlip<TransitionFlipAngular>(out);
    declareFlip<TransitionZoomFlipX>(out);
    declareFlip<TransitionZoomFlipY>(out);
    declareFlip<TransitionZoomFlipAngular>(out);
    out.push_back(declareClass<TransitionFade>("cc.TransitionScene", kTransitionFadeRows));
    declareCreateOnly<TransitionCrossFade>(out, "cc.TransitionScene");
    out.push_back(declareClass<TransitionTurnOffTiles>("cc.TransitionScene", kTransitionTurnOffTilesRows));
    out.push_back(declareClass<TransitionSplitCols>("cc.TransitionScene", kTransitionSplitColsRows));
    // The action and ease rows come from cc.TransitionSplitCols; only the creator differs.
    declareCreateOnly<TransitionSplitRows>(out, "cc.TransitionSplitCols");
    out.push_back(declareClass<TransitionFadeTR>("cc.TransitionScene", kTransitionFadeTRRows));
    // These three take actionWithSize and the nil-accepting ease from cc.TransitionFadeTR, so a
    // change to that table reaches them too.
    declareCreateOnly<TransitionFadeBL>(out, "cc.TransitionFadeTR");
    declareCreateOnly<TransitionFadeUp>(out, "cc.TransitionFadeTR");
    declareCreateOnly<TransitionFadeDown>(out, "cc.TransitionFadeTR");
    out.push_back(declareClass<TransitionPageTurn>("cc.TransitionScene", kTransitionPageTurnRows));
    declareCreateOnly<TransitionProgress>(out, "cc.TransitionScene");
    declareCreateOnly<TransitionProgressRadialCCW>(out, "cc.TransitionProgress");
    declareCreateOnly<TransitionProgressRadialCW>(out, "cc.TransitionProgress");
    declareCreateOnly<TransitionProgressHorizontal>(out, "cc.TransitionProgress");
    declareCreateOnly<TransitionProgressVertical>(out, "cc.TransitionProgress");
    declareCreateOnly<TransitionProgressInOut>(out, "cc.TransitionProgress");
    declareCreateOnly<TransitionProgressOutIn>(out, "cc.TransitionProgress");
}

} // namespace lua
} // namespace cc
