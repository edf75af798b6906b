/*
 * Builds interval actions from keyframes and wraps them in eases. A subclass's getAction creates
 * the plain action toward its stored value and passes it through getEasingAction, which picks the
 * wrapper from _easingType and, for the custom curve, reads _parameter. Both must therefore be set
 * before getAction is called, as later changes don't reach an action already built. The
 * two-argument getAction falls back to the one-argument form except in rotation keyframes, which
 * use the source keyframe's value.
 */
#include "studio/ActionFrame.h"

#include "2d/actions/ActionEase.h"
#include "base/Log.h"

namespace ccs {

using cc::ActionInterval;

ActionFrame::ActionFrame() = default;
ActionFrame::~ActionFrame() = default;

ActionInterval* ActionFrame::getAction(float /*duration*/)
{
    cc::log("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

ActionInterval* ActionFrame::getAction(float duration, ActionFrame* /*srcFrame*/)
{
    // The call is virtual, so a subclass that overrides only the one-argument form still gets its
    // own action here, and the source is ignored.
    return getAction(duration);
}

void ActionFrame::setEasingParameter(const std::vector<float>& parameter)
{
    // The length isn't checked here but when the ease is built; values after the fourth are stored
    // and not used.
    _parameter = parameter;
}

ActionInterval* ActionFrame::getEasingAction(ActionInterval* action)
{
    // Lets the subclasses pass on the result of create() without testing it first.
    if (!action)
        return nullptr;

    switch (_easingType) {
    case FrameEase_Custom: {
        // A Bezier curve needs its four control values; a keyframe read with
        // fewer keeps the plain action rather than reading past them.
        if (_parameter.size() < 4)
            return action;
        cc::EaseBezierAction* ease = cc::EaseBezierAction::create(action);
        if (ease)
            ease->setBezierParamer(_parameter[0], _parameter[1], _parameter[2], _parameter[3]);
        return ease;
    }
    case FrameEase_Sine_EaseIn: return cc::EaseSineIn::create(action);
    case FrameEase_Sine_EaseOut: return cc::EaseSineOut::create(action);
    case FrameEase_Sine_EaseInOut: return cc::EaseSineInOut::create(action);
    case FrameEase_Quad_EaseIn: return cc::EaseQuadraticActionIn::create(action);
    case FrameEase_Quad_EaseOut: return cc::EaseQuadraticActionOut::create(action);
    case FrameEase_Quad_EaseInOut: return cc::EaseQuadraticActionInOut::create(action);
    case FrameEase_Cubic_EaseIn: return cc::EaseCubicActionIn::create(action);
    case FrameEase_Cubic_EaseOut: return cc::EaseCubicActionOut::create(action);
    case FrameEase_Cubic_EaseInOut: return cc::EaseCubicActionInOut::create(action);
    case FrameEase_Quart_EaseIn: return cc::EaseQuarticActionIn::create(action);
    case FrameEase_Quart_EaseOut: return cc::EaseQuarticActionOut::create(action);
    case FrameEase_Quart_EaseInOut: return cc::EaseQuarticActionInOut::create(action);
    case FrameEase_Quint_EaseIn: return cc::EaseQuinticActionIn::create(action);
    case FrameEase_Quint_EaseOut: return cc::EaseQuinticActionOut::create(action);
    case FrameEase_Quint_EaseInOut: return cc::EaseQuinticActionInOut::create(action);
    case FrameEase_Expo_EaseIn: return cc::EaseExponentialIn::create(action);
    case FrameEase_Expo_EaseOut: return cc::EaseExponentialOut::create(action);
    case FrameEase_Expo_EaseInOut: return cc::EaseExponentialInOut::create(action);
    case FrameEase_Circ_EaseIn: return cc::EaseCircleActionIn::create(action);
    case FrameEase_Circ_EaseOut: return cc::EaseCircleActionOut::create(action);
    case FrameEase_Circ_EaseInOut: return cc::EaseCircleActionInOut::create(action);
    case FrameEase_Elastic_EaseIn: return cc::EaseElasticIn::create(action);
    case FrameEase_Elastic_EaseOut: return cc::EaseElasticOut::create(action);
    case FrameEase_Elastic_EaseInOut: return cc::EaseElasticInOut::create(action);
    case FrameEase_Back_EaseIn: return cc::EaseBackIn::create(action);
    case FrameEase_Back_EaseOut: return cc::EaseBackOut::create(action);
    case FrameEase_Back_EaseInOut: return cc::EaseBackInOut::create(action);
    case FrameEase_Bounce_EaseIn: return cc::EaseBounceIn::create(action);
    case FrameEase_Bounce_EaseOut: return cc::EaseBounceOut::create(action);
    case FrameEase_Bounce_EaseInOut: return cc::EaseBounceInOut::create(action);
    // FrameEase_Linear lands here, as does any number without a case, since setEasingType accepts
    // every int; the action then runs without an ease.
    default: return action;
    }
}

template <class Frame>
static Frame* createFrame()
{
    // The callback has nothing left to set up and just reports success, because each constructor
    // has already set its type.
    return cc::createWith<Frame>([](Frame*) { return true; });
}

ActionMoveFrame::ActionMoveFrame()
{
    _frameType = kKeyframeMove;
}

ActionMoveFrame* ActionMoveFrame::create()
{
    return createFrame<ActionMoveFrame>();
}

ActionInterval* ActionMoveFrame::getAction(float duration)
{
    return getEasingAction(cc::MoveTo::create(duration, _position));
}

ActionScaleFrame::ActionScaleFrame()
{
    // The base class starts every keyframe as kKeyframeMove, so the other kinds must set their own
    // value. It is only a label: the virtual getAction, not _frameType, decides which action is
    // built.
    _frameType = kKeyframeScale;
}

ActionScaleFrame* ActionScaleFrame::create()
{
    return createFrame<ActionScaleFrame>();
}

ActionInterval* ActionScaleFrame::getAction(float duration)
{
    return getEasingAction(cc::ScaleTo::create(duration, _scaleX, _scaleY));
}

ActionRotationFrame::ActionRotationFrame()
{
    _frameType = kKeyframeRotate;
}

ActionRotationFrame* ActionRotationFrame::create()
{
    return createFrame<ActionRotationFrame>();
}

ActionInterval* ActionRotationFrame::getAction(float duration)
{
    return getEasingAction(cc::RotateTo::create(duration, _rotation));
}

ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* srcFrame)
{
    // The cast gives null both for a null source and for a keyframe of another kind, and either
    // case ends in the absolute RotateTo.
    auto* src = dynamic_cast<ActionRotationFrame*>(srcFrame);
    if (!src)
        return getAction(duration);
    // The difference is signed and not wrapped: from 350 to 10 it is -340, nearly a full turn
    // backwards, not 20 forwards. As the turn is relative, the node ends on this keyframe's
    // rotation only if it starts at the source's; from 30 to 90, a node at 0 ends at 60.
    return getEasingAction(cc::RotateBy::create(duration, _rotation - src->_rotation));
}

ActionTintFrame::ActionTintFrame()
{
    _frameType = kKeyframeTint;
}

ActionTintFrame* ActionTintFrame::create()
{
    return createFrame<ActionTintFrame>();
}

ActionInterval* ActionTintFrame::getAction(float duration)
{
    return getEasingAction(cc::TintTo::create(duration, _color.r, _color.g, _color.b));
}

ActionFadeFrame::ActionFadeFrame()
{
    _frameType = kKeyframeFade;
}

ActionFadeFrame* ActionFadeFrame::create()
{
    return createFrame<ActionFadeFrame>();
}

ActionInterval* ActionFadeFrame::getAction(float duration)
{
    // Masking wraps out-of-range values, it doesn't clamp them: 255 stays 255, but 256 becomes 0,
    // 300 becomes 44 and -1 becomes 255.
    return getEasingAction(cc::FadeTo::create(duration, static_cast<uint8_t>(_opacity & 0xff)));
}

} // namespace ccs
