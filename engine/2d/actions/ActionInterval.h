#pragma once
// Interval actions: progress driven by the time elapsed since the start,
// handed to update() as a fraction from 0 to 1. This file holds the base
// class and the interval family: ExtraAction, Sequence, Spawn, Repeat,
// RepeatForever, DelayTime, ReverseTime, TargetedAction, RotateTo, RotateBy,
// MoveBy, MoveTo, SkewTo, SkewBy, JumpBy, JumpTo, BezierBy, BezierTo,
// ScaleTo, ScaleBy, Blink, FadeTo, FadeIn, FadeOut, TintTo, TintBy, Animate.

#include "2d/actions/Action.h"
#include "base/Types.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

#include <initializer_list>
#include <vector>

namespace cc {

class ActionInterval : public FiniteTimeAction {
public:
    ActionInterval() = default;

    // A duration of exactly 0 is stored as FLT_EPSILON so that the fraction
    // never divides by zero.
    bool initWithDuration(float d);

    float getElapsed() const { return _elapsed; }

    // Done once the elapsed time reaches the duration.
    bool isDone() const override;
    // The first step after a start yields update(0) and discards its dt;
    // later steps add dt and yield the elapsed fraction clamped to 0..1.
    void step(float dt) override;
    void startWithTarget(Node* target) override;

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

    // Amplitude of grid and ease actions; none on this class.
    virtual void setAmplitudeRate(float amp);
    virtual float getAmplitudeRate();

protected:
    float _elapsed = 0.0f;
    bool _firstTick = true;
};

class Animation;
class EventCustom;
class SpriteFrame;

// The do-nothing partner of a single-action Sequence or Spawn; duration 0.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();
    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void update(float time) override;
    void step(float dt) override;
};

// Two actions one after the other; longer lists fold into left-leaning pairs.
class Sequence : public ActionInterval {
public:
    ~Sequence() override;
    // Null when either member is null.
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    // The list ends at the first null; null when it is empty.
    static Sequence* create(FiniteTimeAction* action1, ...);
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);

    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    Sequence* clone() const override;
    // Null when a member has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Action* innerActionAt(size_t index) const override;

protected:
    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    float _split = 0.0f;
    int _last = -1;
};

// Two actions side by side; the shorter one is padded with a DelayTime.
class Spawn : public ActionInterval {
public:
    ~Spawn() override;
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    static Spawn* create(FiniteTimeAction* action1, ...);
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);

    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Action* innerActionAt(size_t index) const override;

protected:
    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

// Runs an action a number of times. An instant action given n runs n - 1
// times (scripts rely on it).
class Repeat : public ActionInterval {
public:
    ~Repeat() override;
    // Null without an action.
    static Repeat* create(FiniteTimeAction* action, unsigned int times);
    bool initWithAction(FiniteTimeAction* action, unsigned int times);

    FiniteTimeAction* getInnerAction() { return _innerAction; }
    // Swaps the pointer only (duration and count stay).
    void setInnerAction(FiniteTimeAction* action);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;
    Action* innerActionAt(size_t index) const override;

protected:
    unsigned int _times = 0;
    unsigned int _total = 0;
    float _nextDt = 0.0f;
    bool _actionInstant = false;
    FiniteTimeAction* _innerAction = nullptr;
    // The count as given to create; clone and reverse pass it on unchanged.
    unsigned int _requestedTimes = 0;
};

// Restarts an interval action whenever it finishes; never done.
class RepeatForever : public ActionInterval {
public:
    ~RepeatForever() override;
    // Null without an action.
    static RepeatForever* create(ActionInterval* action);
    bool initWithAction(ActionInterval* action);

    ActionInterval* getInnerAction() { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    Action* innerActionAt(size_t index) const override;

protected:
    ActionInterval* _innerAction = nullptr;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float d);
    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float time) override;
};

// Plays a private copy of an action backwards.
class ReverseTime : public ActionInterval {
public:
    ~ReverseTime() override;
    // Null without an action.
    static ReverseTime* create(FiniteTimeAction* action);
    bool initWithAction(FiniteTimeAction* action);

    ReverseTime* clone() const override;
    // A copy of the wrapped action (an instant one inside a one-member
    // Sequence, so that the result stays an interval action).
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;
    Action* innerActionAt(size_t index) const override;

protected:
    FiniteTimeAction* _other = nullptr;
};

// Runs an action on a fixed node instead of its own target.
class TargetedAction : public ActionInterval {
public:
    ~TargetedAction() override;
    // Null without an action.
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    bool initWithTarget(Node* target, FiniteTimeAction* action);

    Node* getForcedTarget() { return _forcedTarget; }
    void setForcedTarget(Node* forcedTarget);

    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;
    Action* innerActionAt(size_t index) const override;

protected:
    FiniteTimeAction* _action = nullptr;
    Node* _forcedTarget = nullptr;
};

// ---- Transform actions ----

class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float dstAngle);
    static RotateTo* create(float duration, float dstAngleX, float dstAngleY);
    static RotateTo* create(float duration, const Vec3& dstAngle3D);

    RotateTo* clone() const override;
    RotateTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    bool _is3D = false;
    Vec3 _dstAngle;
    Vec3 _startAngle;
    Vec3 _diffAngle;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    bool _is3D = false;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

// Additive: movements made by others during the run are kept.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    Vec2 _positionDelta;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);

    MoveTo* clone() const override;
    // A MoveBy of the change computed at the last start (zero before it).
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    Vec2 _endPosition;
};

// X is reduced mod 180 and Y mod 360 at start (scripts rely on it).
class SkewTo : public ActionInterval {
public:
    static SkewTo* create(float t, float sx, float sy);

    SkewTo* clone() const override;
    SkewTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    float _skewX = 0.0f, _skewY = 0.0f;
    float _startSkewX = 0.0f, _startSkewY = 0.0f;
    float _endSkewX = 0.0f, _endSkewY = 0.0f;
    float _deltaX = 0.0f, _deltaY = 0.0f;
};

class SkewBy : public SkewTo {
public:
    static SkewBy* create(float t, float deltaSkewX, float deltaSkewY);

    SkewBy* clone() const override;
    SkewBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

// A negative jump count is taken as 0.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& position, float height, int jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);
    Vec2 _startPosition;
    Vec2 _delta;
    float _height = 0.0f;
    int _jumps = 0;
    Vec2 _previousPos;
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    Vec2 _endPosition;
};

// End point and two control points of a cubic Bezier path.
struct BezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
};

class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float t, const BezierConfig& c);

    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    BezierConfig _config;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

class BezierTo : public BezierBy {
public:
    static BezierTo* create(float t, const BezierConfig& c);

    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    BezierConfig _toConfig;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float s);
    static ScaleTo* create(float duration, float sx, float sy);
    static ScaleTo* create(float duration, float sx, float sy, float sz);

    ScaleTo* clone() const override;
    ScaleTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    bool initWithDuration(float duration, float sx, float sy, float sz);
    float _startScaleX = 0.0f, _startScaleY = 0.0f, _startScaleZ = 0.0f;
    float _endScaleX = 0.0f, _endScaleY = 0.0f, _endScaleZ = 0.0f;
    float _deltaX = 0.0f, _deltaY = 0.0f, _deltaZ = 0.0f;
};

class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float s);
    static ScaleBy* create(float duration, float sx, float sy);
    static ScaleBy* create(float duration, float sx, float sy, float sz);

    ScaleBy* clone() const override;
    // Null when a factor is 0 (nothing scales back from 0).
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

// ---- Blink, fade and tint ----

// A negative count is taken as 0. The node gets its visibility back at stop.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int blinks);

    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

protected:
    int _times = 0;
    bool _originalState = false;
};

// Opacity results are clamped to 0..255 (an overshooting ease never wraps).
class FadeTo : public ActionInterval {
public:
    ~FadeTo() override;
    static FadeTo* create(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    FadeTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    bool initWithDuration(float duration, uint8_t opacity);
    // FadeIn and FadeOut: the retained link to the action this one reverses,
    // and a start that fades back to where that action started (else to
    // `unlinkedOpacity`).
    void setReverseAction(FadeTo* ac);
    void startFadeBack(Node* target, uint8_t unlinkedOpacity);

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;
    FadeTo* _reverseAction = nullptr;
};

// Fades to 255, or back to where the linked FadeOut started. The link is
// retained, so a reverse may outlive the action it came from.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float d);

    FadeIn* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override { startFadeBack(target, 255); }
    using FadeTo::setReverseAction;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float d);

    FadeOut* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override { startFadeBack(target, 0); }
    using FadeTo::setReverseAction;
};

// Colour results are clamped to 0..255 per channel.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    static TintTo* create(float duration, const Color3B& color);

    TintTo* clone() const override;
    TintTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    Color3B _to;
    Color3B _from;
};

class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    int16_t _deltaR = 0, _deltaG = 0, _deltaB = 0;
    int16_t _fromR = 0, _fromG = 0, _fromB = 0;
};

// ---- Frame animation ----

// Plays an animation's sprite frames on a sprite; does nothing on a node
// that is not a sprite.
class Animate : public ActionInterval {
public:
    // What the "CCAnimationFrameDisplayedNotification" event carries.
    struct AnimationFrameDisplayedInfo {
        Node* target;
        const ValueMap* userInfo;
    };

    ~Animate() override;
    // Null without an animation.
    static Animate* create(Animation* animation);
    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() { return _animation; }
    const Animation* getAnimation() const { return _animation; }
    // The split times follow the new animation.
    void setAnimation(Animation* animation);

    Animate* clone() const override;
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    // Frame i is shown from _splitTimes[i] (a share of one loop) onward.
    void rebuildSplitTimes();

    std::vector<float> _splitTimes;
    int _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameDisplayedEvent = nullptr;
    AnimationFrameDisplayedInfo _frameDisplayedEventInfo{nullptr, nullptr};
    bool _targetIsSprite = false;
};

} // namespace cc
