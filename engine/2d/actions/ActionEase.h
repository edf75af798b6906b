/*
 * Declares a family of time-remapping actions in three layers. ActionEase holds the inner action
 * and forwards start and stop to it; the rate and elastic bases add one parameter each; the
 * concrete classes supply create, clone, reverse and a curve in update. Most concrete classes
 * differ only in name and base, so macros declare them, and each macro needs a matching
 * implementation macro use in the .cpp. Eases are meant to be made through create, which sets the
 * inner action that the other methods rely on.
 */
#pragma once
// Ease actions: wrap one interval action and replay it with its time remapped
// by one of the tween curves, over the inner action's duration.

#include "2d/actions/ActionInterval.h"

namespace cc {

// Base of all the eases. It can be instantiated, but it has no copy or reverse of its own, so a
// usable ease has to override both.
class ActionEase : public ActionInterval {
public:
    // Releases the inner action, if there is one.
    ~ActionEase() override;

    // Takes the inner action's duration and retains it; false without one.
    bool initWithAction(ActionInterval* action);

    // Null means that this class cannot be copied; the concrete eases override it with their own
    // type.
    ActionEase* clone() const override { return nullptr; }
    // Null stands for no reverse, which callers have to check; concrete eases also return it when
    // their inner action has none.
    ActionEase* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void stop() override;
    // Passes t unchanged; the concrete eases pass curve(t).
    void update(float time) override;
    // Null until initWithAction has succeeded.
    virtual ActionInterval* getInnerAction();
    Action* innerActionAt(size_t index) const override;

protected:
    // An owned reference: retained in initWithAction and released when replaced or on destruction.
    ActionInterval* _inner = nullptr;
};

// Eases with an exponent.
class EaseRateAction : public ActionEase {
public:
    // update reads the rate on each call, so a change applies from the next update, even in the
    // middle of a run.
    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }

protected:
    // Hides the one-argument overload of ActionEase, so a rate ease cannot be set up by accident
    // without its rate. Being protected, it is reached through the static create of the concrete
    // class.
    bool initWithAction(ActionInterval* action, float rate);
    // Stays zero only until initWithAction stores the rate given to create.
    float _rate = 0.0f;
};

// clone and reverse can both return NAME because a rate ease reverses into its own class; only the
// rate may differ.
#define CC_EASE_RATE_CLASS(NAME)                                                                              \
    class NAME : public EaseRateAction {                                                                      \
    public:                                                                                                   \
        static NAME* create(ActionInterval* action, float rate);                                              \
        NAME* clone() const override;                                                                         \
        NAME* reverse() const override;                                                                       \
        void update(float time) override;                                                                     \
    };

// t^rate; reverses to EaseIn with rate 1/rate.
CC_EASE_RATE_CLASS(EaseIn)
// t^(1/rate); reverses to EaseOut with rate 1/rate.
CC_EASE_RATE_CLASS(EaseOut)
// Power in-out; reverses into itself with the same rate.
CC_EASE_RATE_CLASS(EaseInOut)

// Elastic eases: a period (0.3 when none is given).
class EaseElastic : public ActionEase {
public:
    // Like the rate, the period is read on each update and is handed on to clones and reverses.
    void setPeriod(float period) { _period = period; }
    float getPeriod() const { return _period; }

protected:
    // Hides the one-argument overload of ActionEase; the create without a period passes 0.3 here
    // explicitly.
    bool initWithAction(ActionInterval* action, float period);
    float _period = 0.3f;
};

// reverse returns EaseElastic rather than NAME because In reverses to Out and the other way round,
// and those siblings share only this base.
#define CC_EASE_ELASTIC_CLASS(NAME)                                                                           \
    class NAME : public EaseElastic {                                                                         \
    public:                                                                                                   \
        static NAME* create(ActionInterval* action);                                                          \
        static NAME* create(ActionInterval* action, float period);                                            \
        NAME* clone() const override;                                                                         \
        EaseElastic* reverse() const override;                                                                \
        void update(float time) override;                                                                     \
    };

// The period survives reversal: an EaseElasticIn with period 0.5 reverses to an EaseElasticOut
// with period 0.5.
CC_EASE_ELASTIC_CLASS(EaseElasticIn)
CC_EASE_ELASTIC_CLASS(EaseElasticOut)
CC_EASE_ELASTIC_CLASS(EaseElasticInOut)

class EaseBounce : public ActionEase {};

// For eases without a parameter. reverse returns ActionEase because the implementation may name a
// different class, such as EaseBounceOut for EaseBounceIn.
#define CC_EASE_CLASS(NAME, BASE)                                                                             \
    class NAME : public BASE {                                                                                \
    public:                                                                                                   \
        static NAME* create(ActionInterval* action);                                                          \
        NAME* clone() const override;                                                                         \
        ActionEase* reverse() const override;                                                                 \
        void update(float time) override;                                                                     \
    };

// BASE only places the class in the hierarchy: the bounce eases can be recognised through
// EaseBounce, which adds no members, while the others derive from ActionEase directly.
CC_EASE_CLASS(EaseBounceIn, EaseBounce)
CC_EASE_CLASS(EaseBounceOut, EaseBounce)
CC_EASE_CLASS(EaseBounceInOut, EaseBounce)
CC_EASE_CLASS(EaseExponentialIn, ActionEase)
CC_EASE_CLASS(EaseExponentialOut, ActionEase)
CC_EASE_CLASS(EaseExponentialInOut, ActionEase)
CC_EASE_CLASS(EaseSineIn, ActionEase)
CC_EASE_CLASS(EaseSineOut, ActionEase)
CC_EASE_CLASS(EaseSineInOut, ActionEase)
CC_EASE_CLASS(EaseBackIn, ActionEase)
CC_EASE_CLASS(EaseBackOut, ActionEase)
CC_EASE_CLASS(EaseBackInOut, ActionEase)
CC_EASE_CLASS(EaseQuadraticActionIn, ActionEase)
CC_EASE_CLASS(EaseQuadraticActionOut, ActionEase)
CC_EASE_CLASS(EaseQuadraticActionInOut, ActionEase)
CC_EASE_CLASS(EaseQuarticActionIn, ActionEase)
CC_EASE_CLASS(EaseQuarticActionOut, ActionEase)
CC_EASE_CLASS(EaseQuarticActionInOut, ActionEase)
CC_EASE_CLASS(EaseQuinticActionIn, ActionEase)
CC_EASE_CLASS(EaseQuinticActionOut, ActionEase)
CC_EASE_CLASS(EaseQuinticActionInOut, ActionEase)
CC_EASE_CLASS(EaseCircleActionIn, ActionEase)
CC_EASE_CLASS(EaseCircleActionOut, ActionEase)
CC_EASE_CLASS(EaseCircleActionInOut, ActionEase)
CC_EASE_CLASS(EaseCubicActionIn, ActionEase)
CC_EASE_CLASS(EaseCubicActionOut, ActionEase)
CC_EASE_CLASS(EaseCubicActionInOut, ActionEase)

#undef CC_EASE_RATE_CLASS
#undef CC_EASE_ELASTIC_CLASS
#undef CC_EASE_CLASS

// A cubic Bezier curve over four values (zero until setBezierParamer).
class EaseBezierAction : public ActionEase {
public:
    // Takes no curve values, so setBezierParamer should follow before the action runs.
    static EaseBezierAction* create(ActionInterval* action);
    // Carries the four curve values over to the copy.
    EaseBezierAction* clone() const override;
    // The mirrored curve (1-p3, 1-p2, 1-p1, 1-p0), so the reversed motion
    // retraces the original one backwards in time.
    EaseBezierAction* reverse() const override;
    void update(float time) override;
    // The four values are points of the remapped time, not positions of the node.
    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

private:
    // In curve order from start to end; reverse reads them from last to first.
    float _p0 = 0.0f, _p1 = 0.0f, _p2 = 0.0f, _p3 = 0.0f;
};

} // namespace cc
