// The instant actions and the ease actions of the core module: one row per
// Lua method.

#include "lua/bindings/cc/LuaCoreActionRows.h"

namespace cc {
namespace lua {

namespace {

// ---- instant actions ----

RemoveSelf* removeSelfCreate0() { return RemoveSelf::create(); }
RemoveSelf* removeSelfCreate1(bool cleanup) { return RemoveSelf::create(cleanup); }

const MethodRow kShowRows[] = {row<SINGLE>("create", S<&Show::create>{})};
const MethodRow kHideRows[] = {row<SINGLE>("create", S<&Hide::create>{})};
const MethodRow kToggleVisibilityRows[] = {row<SINGLE>("create", S<&ToggleVisibility::create>{})};
const MethodRow kRemoveSelfRows[] = {row<DEFAULTS>("create", S<removeSelfCreate0>{}, S<removeSelfCreate1>{})};
const MethodRow kFlipXRows[] = {row<SINGLE>("create", S<&FlipX::create>{})};
const MethodRow kFlipYRows[] = {row<SINGLE>("create", S<&FlipY::create>{})};
const MethodRow kPlaceRows[] = {row<SINGLE>("create", S<&Place::create>{})};

// nil releases the stored selector target and leaves none.
void callFuncSetTargetCallback(CallFunc* self, Opt<Ref*> target) { self->setTargetCallback(target); }

const MethodRow kCallFuncRows[] = {
    row<SINGLE>("execute", M<&CallFunc::execute>{}),
    row<SINGLE>("getTargetCallback", M<&CallFunc::getTargetCallback>{}),
    row<SINGLE>("setTargetCallback", F<callFuncSetTargetCallback>{}),
};

// ---- the ease layers ----

const MethodRow kActionEaseRows[] = {row<SINGLE>("getInnerAction", M<&ActionEase::getInnerAction>{})};

const MethodRow kEaseRateActionRows[] = {
    row<SINGLE>("setRate", M<&EaseRateAction::setRate>{}),
    row<SINGLE>("getRate", M<&EaseRateAction::getRate>{}),
};

const MethodRow kEaseElasticRows[] = {
    row<SINGLE>("setPeriod", M<&EaseElastic::setPeriod>{}),
    row<SINGLE>("getPeriod", M<&EaseElastic::getPeriod>{}),
};

const MethodRow kEaseBezierActionRows[] = {
    row<SINGLE>("setBezierParamer", M<&EaseBezierAction::setBezierParamer>{}),
    row<SINGLE>("create", S<&EaseBezierAction::create>{}),
};

// ---- concrete eases: one create each ----

template <class E>
struct EaseRows {
    static const MethodRow rows[1];
};
template <class E>
const MethodRow EaseRows<E>::rows[1] = {row<SINGLE>("create", S<&E::create>{})};

// The elastic eases: the action alone (the default period) or with a period.
template <class E>
struct ElasticRows {
    static constexpr E* (*create1)(ActionInterval*) = &E::create;
    static constexpr E* (*create2)(ActionInterval*, float) = &E::create;
    static const MethodRow rows[1];
};
template <class E>
const MethodRow ElasticRows<E>::rows[1] = {
    row<OVERLOADED_BARE, 2>("create", S<ElasticRows<E>::create1>{}, S<ElasticRows<E>::create2>{}),
};

template <class E>
void declareEase(std::vector<ClassDecl>& out, const char* base)
{
    out.push_back(declareClass<E>(base, EaseRows<E>::rows));
}

} // namespace

void declareActionEaseClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<Show>("cc.ActionInstant", kShowRows));
    out.push_back(declareClass<Hide>("cc.ActionInstant", kHideRows));
    out.push_back(declareClass<ToggleVisibility>("cc.ActionInstant", kToggleVisibilityRows));
    out.push_back(declareClass<RemoveSelf>("cc.ActionInstant", kRemoveSelfRows));
    out.push_back(declareClass<FlipX>("cc.ActionInstant", kFlipXRows));
    out.push_back(declareClass<FlipY>("cc.ActionInstant", kFlipYRows));
    out.push_back(declareClass<Place>("cc.ActionInstant", kPlaceRows));
    out.push_back(declareClass<CallFunc>("cc.ActionInstant", kCallFuncRows));

    out.push_back(declareClass<ActionEase>("cc.ActionInterval", kActionEaseRows));
    out.push_back(declareClass<EaseRateAction>("cc.ActionEase", kEaseRateActionRows));
    out.push_back(declareClass<EaseElastic>("cc.ActionEase", kEaseElasticRows));
    out.push_back(declareClass<EaseBounce>("cc.ActionEase"));
    out.push_back(declareClass<EaseBezierAction>("cc.ActionEase", kEaseBezierActionRows));
    declareEase<EaseIn>(out, "cc.EaseRateAction");
    declareEase<EaseOut>(out, "cc.EaseRateAction");
    declareEase<EaseInOut>(out, "cc.EaseRateAction");
    out.push_back(declareClass<EaseElasticIn>("cc.EaseElastic", ElasticRows<EaseElasticIn>::rows));
    out.push_back(declareClass<EaseElasticOut>("cc.EaseElastic", ElasticRows<EaseElasticOut>::rows));
    out.push_back(declareClass<EaseElasticInOut>("cc.EaseElastic", ElasticRows<EaseElasticInOut>::rows));
    declareEase<EaseBounceIn>(out, "cc.EaseBounce");
    declareEase<EaseBounceOut>(out, "cc.EaseBounce");
    declareEase<EaseBounceInOut>(out, "cc.EaseBounce");
    declareEase<EaseExponentialIn>(out, "cc.ActionEase");
    declareEase<EaseExponentialOut>(out, "cc.ActionEase");
    declareEase<EaseExponentialInOut>(out, "cc.ActionEase");
    declareEase<EaseSineIn>(out, "cc.ActionEase");
    declareEase<EaseSineOut>(out, "cc.ActionEase");
    declareEase<EaseSineInOut>(out, "cc.ActionEase");
    declareEase<EaseBackIn>(out, "cc.ActionEase");
    declareEase<EaseBackOut>(out, "cc.ActionEase");
    declareEase<EaseBackInOut>(out, "cc.ActionEase");
    declareEase<EaseQuadraticActionIn>(out, "cc.ActionEase");
    declareEase<EaseQuadraticActionOut>(out, "cc.ActionEase");
    declareEase<EaseQuadraticActionInOut>(out, "cc.ActionEase");
    declareEase<EaseQuarticActionIn>(out, "cc.ActionEase");
    declareEase<EaseQuarticActionOut>(out, "cc.ActionEase");
    declareEase<EaseQuarticActionInOut>(out, "cc.ActionEase");
    declareEase<EaseQuinticActionIn>(out, "cc.ActionEase");
    declareEase<EaseQuinticActionOut>(out, "cc.ActionEase");
    declareEase<EaseQuinticActionInOut>(out, "cc.ActionEase");
    declareEase<EaseCircleActionIn>(out, "cc.ActionEase");
    declareEase<EaseCircleActionOut>(out, "cc.ActionEase");
    declareEase<EaseCircleActionInOut>(out, "cc.ActionEase");
    declareEase<EaseCubicActionIn>(out, "cc.ActionEase");
    declareEase<EaseCubicActionOut>(out, "cc.ActionEase");
    declareEase<EaseCubicActionInOut>(out, "cc.ActionEase");
}

} // namespace lua
} // namespace cc
