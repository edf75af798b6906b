#pragma once
// Keyframes of the UI editor's action lists: move, scale, rotate, tint and
// fade. Each keyframe turns itself into an ordinary interval action toward
// its value over a given duration, wrapped in the ease its easing type names.

#include "2d/actions/ActionInterval.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "math/Vec2.h"

#include <vector>

namespace ccs {

// The five keyframe kinds; an action node keeps one list per kind.
enum FrameType {
    kKeyframeMove = 0,
    kKeyframeScale,
    kKeyframeRotate,
    kKeyframeTint,
    kKeyframeFade,
    kKeyframeMax
};

// Easing types: -1 a Bezier curve over the keyframe's four parameters, 0 no
// ease, then in, out and in-out of each tween curve family.
enum FrameEaseType {
    FrameEase_Custom = -1,
    FrameEase_Linear = 0,
    FrameEase_Sine_EaseIn,
    FrameEase_Sine_EaseOut,
    FrameEase_Sine_EaseInOut,
    FrameEase_Quad_EaseIn,
    FrameEase_Quad_EaseOut,
    FrameEase_Quad_EaseInOut,
    FrameEase_Cubic_EaseIn,
    FrameEase_Cubic_EaseOut,
    FrameEase_Cubic_EaseInOut,
    FrameEase_Quart_EaseIn,
    FrameEase_Quart_EaseOut,
    FrameEase_Quart_EaseInOut,
    FrameEase_Quint_EaseIn,
    FrameEase_Quint_EaseOut,
    FrameEase_Quint_EaseInOut,
    FrameEase_Expo_EaseIn,
    FrameEase_Expo_EaseOut,
    FrameEase_Expo_EaseInOut,
    FrameEase_Circ_EaseIn,
    FrameEase_Circ_EaseOut,
    FrameEase_Circ_EaseInOut,
    FrameEase_Elastic_EaseIn,
    FrameEase_Elastic_EaseOut,
    FrameEase_Elastic_EaseInOut,
    FrameEase_Back_EaseIn,
    FrameEase_Back_EaseOut,
    FrameEase_Back_EaseInOut,
    FrameEase_Bounce_EaseIn,
    FrameEase_Bounce_EaseOut,
    FrameEase_Bounce_EaseInOut,
    FrameEase_TWEEN_EASING_MAX = 10000
};

class ActionFrame : public cc::Ref {
public:
    ActionFrame();
    ~ActionFrame() override;

    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    // Kept for callers; the action lists work from the frame index.
    void setFrameTime(float time) { _time = time; }
    float getFrameTime() const { return _time; }
    void setFrameType(int type) { _frameType = type; }
    int getFrameType() const { return _frameType; }
    void setEasingType(int type) { _easingType = type; }
    int getEasingType() const { return _easingType; }

    // The keyframe's action over `duration`, eased, autoreleased. The bare
    // keyframe has none: a log line and null.
    virtual cc::ActionInterval* getAction(float duration);
    // The action from `srcFrame`'s state to this one; the plain one unless a
    // subclass knows better (rotations turn by the difference).
    virtual cc::ActionInterval* getAction(float duration, ActionFrame* srcFrame);
    // Replaces the Bezier parameters of easing type -1 with a copy.
    virtual void setEasingParameter(const std::vector<float>& parameter);
    const std::vector<float>& getEasingParameter() const { return _parameter; }

    // `action` wrapped in the ease of the easing type; null for null. Easing
    // type -1 needs four parameters: with fewer the action stays plain.
    virtual cc::ActionInterval* getEasingAction(cc::ActionInterval* action);

protected:
    int _frameType = kKeyframeMove;
    int _frameIndex = 0;
    float _time = 0.0f;
    int _easingType = FrameEase_Linear;
    std::vector<float> _parameter;
};

class ActionMoveFrame : public ActionFrame {
public:
    ActionMoveFrame();
    static ActionMoveFrame* create();

    void setPosition(const cc::Vec2& position) { _position = position; }
    const cc::Vec2& getPosition() const { return _position; }
    // A MoveTo to the position.
    cc::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    cc::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame {
public:
    ActionScaleFrame();
    static ActionScaleFrame* create();

    void setScaleX(float scale) { _scaleX = scale; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scale) { _scaleY = scale; }
    float getScaleY() const { return _scaleY; }
    // A ScaleTo to (scale x, scale y).
    cc::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

class ActionRotationFrame : public ActionFrame {
public:
    ActionRotationFrame();
    static ActionRotationFrame* create();

    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }
    // A RotateTo to the rotation (degrees).
    cc::ActionInterval* getAction(float duration) override;
    // From a source keyframe, a RotateBy by the difference of the two
    // rotations; without one, the RotateTo above.
    cc::ActionInterval* getAction(float duration, ActionFrame* srcFrame) override;

private:
    float _rotation = 0.0f;
};

class ActionTintFrame : public ActionFrame {
public:
    ActionTintFrame();
    static ActionTintFrame* create();

    void setColor(const cc::Color3B& color) { _color = color; }
    const cc::Color3B& getColor() const { return _color; }
    // A TintTo to the colour.
    cc::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    cc::Color3B _color{255, 255, 255};
};

class ActionFadeFrame : public ActionFrame {
public:
    ActionFadeFrame();
    static ActionFadeFrame* create();

    // Stored as given; the FadeTo takes its low 8 bits.
    void setOpacity(int opacity) { _opacity = opacity; }
    int getOpacity() const { return _opacity; }
    cc::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    int _opacity = 255;
};

} // namespace ccs
