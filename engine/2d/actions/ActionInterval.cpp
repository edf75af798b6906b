/*
 * Drives actions that last for a span of time. step turns the accumulated time into a fraction
 * from 0 to 1 and hands it to update; actions on a node's properties note the start values in
 * startWithTarget and blend from them, while containers work out a fraction for the actions they
 * hold. So startWithTarget has to come before update, and a container starts and stops its members
 * itself. RepeatForever differs by stepping its member directly. Containers retain their members,
 * and clone and reverse build new objects through the factories.
 */
#include "2d/actions/ActionInterval.h"

#include "2d/actions/ActionInstant.h"
#include "2d/Animation.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SceneContext.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>

namespace cc {

// A zero duration is stored as FLT_EPSILON so that containers can divide by it. Such an action
// still takes two steps: the first shows fraction 0, and the second, with a normal dt, lands far
// past the end and gives 1.
bool ActionInterval::initWithDuration(float d)
{
    _duration = d == 0.0f ? FLT_EPSILON : d;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

bool ActionInterval::isDone() const
{
    return _elapsed >= _duration;
}

// With a duration of 2 and steps of 0.5, 0.5 and 1.5, update receives 0, 0.25 and 1: the first dt
// is dropped, then the elapsed time is 0.5 and 2.
void ActionInterval::step(float dt)
{
    if (_firstTick) {
        // The first step after a start shows the start state; its dt is
        // discarded.
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }

    // initWithDuration replaces only an exact zero, so the lower bound keeps the divisor positive
    // for a negative duration too. A not-a-number ratio would fail both range comparisons and
    // reach the node as it is, so it is treated as the end.
    float ratio = _elapsed / std::max(_duration, FLT_EPSILON);
    float fraction;
    if (ratio >= 1.0f || std::isnan(ratio))
        fraction = 1.0f;
    else if (ratio <= 0.0f)
        fraction = 0.0f;
    else
        fraction = ratio;
    update(fraction);
}

// Resets the clock along with the target, which lets the same object be run again from the
// beginning.
void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::setAmplitudeRate(float amp)
{
    (void)amp;
}

float ActionInterval::getAmplitudeRate()
{
    return 0.0f;
}

// ---------------------------------------------------------------- ExtraAction

ExtraAction* ExtraAction::create()
{
    // Has no effect in either step or update, so it can fill the second place of a pair without
    // touching the node.
    return createWith<ExtraAction>([](ExtraAction*) { return true; });
}

ExtraAction* ExtraAction::clone() const
{
    return create();
}

ExtraAction* ExtraAction::reverse() const
{
    return create();
}

void ExtraAction::update(float)
{
}

void ExtraAction::step(float)
{
}

// ---------------------------------------------------------------- Sequence

namespace {

// Folds a list into left-leaning pairs: (a, b, c) -> P(P(a, b), c); a single
// action is paired with an ExtraAction.
template <class Pair>
Pair* foldActions(const std::vector<FiniteTimeAction*>& list)
{
    // An empty list, or one that begins with null, gives no action at all, so callers of the
    // create overloads have to expect null.
    if (list.empty() || !list[0])
        return nullptr;
    if (list.size() == 1)
        return Pair::createWithTwoActions(list[0], ExtraAction::create());
    // Each new pair retains the one built before it, so holding the outermost pair is enough to
    // keep the whole chain alive.
    FiniteTimeAction* prev = list[0];
    for (size_t i = 1; i < list.size(); ++i) {
        if (!list[i])
            break;
        prev = Pair::createWithTwoActions(prev, list[i]);
        if (!prev)
            return nullptr;
    }
    return static_cast<Pair*>(prev);
}

std::vector<FiniteTimeAction*> collectArgs(FiniteTimeAction* first, va_list args)
{
    std::vector<FiniteTimeAction*> list;
    if (!first)
        return list;
    list.push_back(first);
    // No count is passed, so the argument list must end with a null action pointer; that
    // terminator is the only thing that stops this loop.
    while (FiniteTimeAction* next = va_arg(args, FiniteTimeAction*))
        list.push_back(next);
    return list;
}

} // namespace

Sequence::~Sequence()
{
    if (_actions[0])
        _actions[0]->release();
    if (_actions[1])
        _actions[1]->release();
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    return createWith<Sequence>([&](Sequence* s) { return s->initWithTwoActions(one, two); });
}

Sequence* Sequence::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    std::vector<FiniteTimeAction*> list = collectArgs(action1, args);
    va_end(args);
    return foldActions<Sequence>(list);
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions)
{
    std::vector<FiniteTimeAction*> list(actions.begin(), actions.end());
    return foldActions<Sequence>(list);
}

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions)
{
    return foldActions<Sequence>(std::vector<FiniteTimeAction*>(actions));
}

bool Sequence::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    // Both members are checked before anything is retained, so a refusal leaves no reference
    // behind. This is also where a null from a member's clone or reverse is caught.
    if (!one || !two)
        return false;
    // If both durations are 0 the sum is stored as FLT_EPSILON, which keeps the division in
    // startWithTarget defined.
    initWithDuration(one->getDuration() + two->getDuration());
    one->retain();
    two->retain();
    _actions[0] = one;
    _actions[1] = two;
    return true;
}

Sequence* Sequence::clone() const
{
    FiniteTimeAction* a = _actions[0]->clone();
    FiniteTimeAction* b = _actions[1]->clone();
    return createWithTwoActions(a, b);
}

// Swaps the order as well as reversing each member: (a, b) becomes (reverse of b, reverse of a). A
// member that has no reverse, such as a ScaleBy with a zero factor, makes initWithTwoActions
// refuse the pair.
Sequence* Sequence::reverse() const
{
    FiniteTimeAction* b = _actions[1]->reverse();
    FiniteTimeAction* a = _actions[0]->reverse();
    return createWithTwoActions(b, a);
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The first member's share of the whole. With durations 1 and 3 it is 0.25, so at t = 0.5 the
    // second member gets (0.5 - 0.25) / 0.75, about 0.33. A _last of -1 means that neither member
    // has been started.
    _split = _actions[0]->getDuration() / _duration;
    _last = -1;
}

Action* Sequence::innerActionAt(size_t index) const
{
    return index < 2 ? _actions[index] : nullptr;
}

void Sequence::stop()
{
    // Only the member started last can still be running, because update stops the other one when
    // it crosses the split.
    if (_last != -1)
        _actions[_last]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t)
{
    int found;
    float newT;
    // The two comparisons guard the divisions. A second member without length gives a split of 1,
    // so it is reached only at t = 1 and gets 1 directly instead of 0 / 0.
    if (t < _split) {
        found = 0;
        newT = _split != 0.0f ? t / _split : 1.0f;
    } else {
        found = 1;
        newT = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
    }

    // The first member has to be brought to its end before the second starts, since the second
    // reads its start values from the node. One long step can jump over the first member
    // altogether, hence the case where it was not even started.
    if (found == 1) {
        if (_last == -1) {
            // The first member was never run: run it to its end now.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        } else if (_last == 0) {
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    } else if (_last == 1) {
        // Time ran backwards across the split.
        _actions[1]->update(0.0f);
        _actions[1]->stop();
    }

    // Keeps an instant member from firing again on later updates, as it reports done at all times.
    // Interval members are driven through update here, which does not advance their elapsed time,
    // so their own clock does not end them early.
    if (found == _last && _actions[found]->isDone())
        return;
    // A member is started at the moment it becomes current, not when the Sequence starts, so that
    // its start values include what the other member did to the node.
    if (found != _last)
        _actions[found]->startWithTarget(_target);
    _actions[found]->update(newT);
    _last = found;
}

// ---------------------------------------------------------------- Spawn

Spawn::~Spawn()
{
    if (_one)
        _one->release();
    if (_two)
        _two->release();
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    return createWith<Spawn>([&](Spawn* s) { return s->initWithTwoActions(one, two); });
}

Spawn* Spawn::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    std::vector<FiniteTimeAction*> list = collectArgs(action1, args);
    va_end(args);
    return foldActions<Spawn>(list);
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions)
{
    std::vector<FiniteTimeAction*> list(actions.begin(), actions.end());
    return foldActions<Spawn>(list);
}

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions)
{
    return foldActions<Spawn>(std::vector<FiniteTimeAction*>(actions));
}

bool Spawn::initWithTwoActions(FiniteTimeAction* a1, FiniteTimeAction* a2)
{
    if (!a1 || !a2)
        return false;
    const float d1 = a1->getDuration();
    const float d2 = a2->getDuration();
    initWithDuration(std::max(d1, d2));
    // The shorter action is padded with a delay so that both last equally long and can share one
    // fraction. With durations 3 and 1, the second becomes a Sequence of itself and a delay of 2.
    FiniteTimeAction* one = a1;
    FiniteTimeAction* two = a2;
    if (d1 > d2)
        two = Sequence::createWithTwoActions(a2, DelayTime::create(d1 - d2));
    else if (d1 < d2)
        one = Sequence::createWithTwoActions(a1, DelayTime::create(d2 - d1));
    if (!one || !two)
        return false;
    one->retain();
    two->retain();
    _one = one;
    _two = two;
    return true;
}

Spawn* Spawn::clone() const
{
    return createWithTwoActions(_one->clone(), _two->clone());
}

// Reversing a padded member puts its delay in front. With durations 3 and 1, the short action ran
// in the first second and its reverse runs in the last one, which mirrors the whole in time.
Spawn* Spawn::reverse() const
{
    return createWithTwoActions(_one->reverse(), _two->reverse());
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

Action* Spawn::innerActionAt(size_t index) const
{
    return index == 0 ? _one : index == 1 ? _two : nullptr;
}

void Spawn::stop()
{
    _one->stop();
    _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    // The order matters when both members set the same property: the value written by the second
    // one stays.
    _one->update(t);
    _two->update(t);
}

// ---------------------------------------------------------------- Repeat

Repeat::~Repeat()
{
    if (_innerAction)
        _innerAction->release();
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times)
{
    return createWith<Repeat>([&](Repeat* r) { return r->initWithAction(action, times); });
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times)
{
    if (!action)
        return false;
    // An action of 2 seconds run 3 times gives 6 seconds. A count of 0 gives a zero product, which
    // is stored as FLT_EPSILON.
    initWithDuration(action->getDuration() * float(times));
    _requestedTimes = times;
    _times = times;
    // Retained before the release below, because the action passed in may be the one already held.
    action->retain();
    if (_innerAction)
        _innerAction->release();
    _innerAction = action;
    _actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    // An instant action runs once per boundary crossed, which makes n - 1
    // runs; a count of 0 stays 0 (done at once) instead of wrapping around.
    if (_actionInstant && _times > 0)
        _times -= 1;
    _total = 0;
    return true;
}

void Repeat::setInnerAction(FiniteTimeAction* action)
{
    if (_innerAction == action)
        return;
    if (action)
        action->retain();
    if (_innerAction)
        _innerAction->release();
    _innerAction = action;
}

Repeat* Repeat::clone() const
{
    // Passes the count as given, not the stored one (one less for an instant
    // action), so a copy does not lose a repetition each time it is made.
    return create(_innerAction->clone(), _requestedTimes);
}

Repeat* Repeat::reverse() const
{
    // The count as given, for the same reason as in clone.
    return create(_innerAction->reverse(), _requestedTimes);
}

void Repeat::startWithTarget(Node* target)
{
    _total = 0;
    // The first boundary is the share of one repetition: for 3 runs of 2 seconds it is 2 / 6,
    // about 0.33. An instant action without length has its boundary at 0.
    _nextDt = _innerAction->getDuration() / _duration;
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Repeat::stop()
{
    _innerAction->stop();
    ActionInterval::stop();
}

void Repeat::update(float t)
{
    // The boundaries are float sums of the inner action's share; crossing
    // them alone would decide the end, but float sums miss it. At the end
    // every repetition is complete, even where the shares sum to a little
    // more than 1 (the last boundary then lies past the end). The last
    // repetition of an interval action ends with the Repeat (below), never
    // by crossing its boundary: where the shares sum to a little less than 1
    // it would otherwise be finished here, restarted, and finished again.
    const bool atEnd = t >= 1.0f;
    if (t >= _nextDt || atEnd) {
        // One update may cross several boundaries, and each repetition passed is brought to its
        // end in turn. With three runs of an interval action and t = 0.7, the boundaries 0.33 and
        // 0.67 are both behind, so two runs are completed and _total becomes 2.
        while ((t > _nextDt || atEnd) && _total < _times && (_actionInstant || _total + 1 < _times)) {
            _innerAction->update(1.0f);
            _total++;
            _innerAction->stop();
            // Started again only after the previous run was finished and stopped, so the new run
            // takes its start values from where the node is now. That is how a MoveBy of 10 run
            // three times moves the node by 30.
            _innerAction->startWithTarget(_target);
            // Calculated from the count and not by adding to the old boundary, so rounding errors
            // do not build up over many repetitions.
            _nextDt = _innerAction->getDuration() / _duration * float(_total + 1);
        }
        // The last repetition counts as complete at the end.
        if (t >= 1.0f && _total < _times)
            _total++;
        if (!_actionInstant) {
            if (_total == _times) {
                _innerAction->update(1.0f);
                _innerAction->stop();
            } else {
                // Maps t into the repetition that has just begun. In the example of three runs at
                // t = 0.7, the next boundary is 1 and the share 0.33, so the inner action gets
                // (0.7 - 0.67) / 0.33, about 0.1.
                const float share = _innerAction->getDuration() / _duration;
                _innerAction->update((t - (_nextDt - share)) / share);
            }
        }
    } else {
        // No boundary was reached in this update, so the position within the current run is the
        // fraction part of t times the count: with three runs, t = 0.5 gives 1.5 and the inner
        // action gets 0.5.
        _innerAction->update(std::fmod(t * float(_times), 1.0f));
    }
}

Action* Repeat::innerActionAt(size_t index) const
{
    return index == 0 ? _innerAction : nullptr;
}

// Goes by completed repetitions and not by elapsed time, so the action cannot end before update
// has counted the last run. A count of 0 is done before any step.
bool Repeat::isDone() const
{
    return _total == _times;
}

// ---------------------------------------------------------------- RepeatForever

RepeatForever::~RepeatForever()
{
    if (_innerAction)
        _innerAction->release();
}

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    return createWith<RepeatForever>([&](RepeatForever* r) { return r->initWithAction(action); });
}

bool RepeatForever::initWithAction(ActionInterval* action)
{
    if (!action)
        return false;
    // Retaining first matters when the same action is passed again: releasing it first could
    // destroy it.
    action->retain();
    if (_innerAction)
        _innerAction->release();
    _innerAction = action;
    return true;
}

void RepeatForever::setInnerAction(ActionInterval* action)
{
    if (_innerAction == action)
        return;
    if (action)
        action->retain();
    if (_innerAction)
        _innerAction->release();
    _innerAction = action;
}

RepeatForever* RepeatForever::clone() const
{
    return create(_innerAction->clone());
}

RepeatForever* RepeatForever::reverse() const
{
    return create(_innerAction->reverse());
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

// Replaces the usual route through a fraction: dt goes straight to the inner action, which keeps
// its own clock and decides when a cycle is over.
void RepeatForever::step(float dt)
{
    _innerAction->step(dt);
    if (_innerAction->isDone()) {
        // Carry the time that ran past the end into the next cycle.
        const float d = _innerAction->getDuration();
        // With a cycle of 2 seconds and an inner clock of 2.3, 0.3 is carried over. After a long
        // stall with the clock at 7, the excess of 5 is reduced to 1, so whole missed cycles are
        // skipped and not played one after another.
        float diff = _innerAction->getElapsed() - d;
        if (diff > d)
            diff = std::fmod(diff, d);
        _innerAction->startWithTarget(_target);
        // The first step after a start discards its dt, so an empty step is spent on it. Without
        // this line the carried time would be lost and each cycle would start late.
        _innerAction->step(0.0f);
        _innerAction->step(diff);
    }
}

Action* RepeatForever::innerActionAt(size_t index) const
{
    return index == 0 ? _innerAction : nullptr;
}

bool RepeatForever::isDone() const
{
    return false;
}

// ---------------------------------------------------------------- DelayTime

DelayTime* DelayTime::create(float d)
{
    return createWith<DelayTime>([&](DelayTime* a) { return a->initWithDuration(d); });
}

DelayTime* DelayTime::clone() const
{
    return create(_duration);
}

DelayTime* DelayTime::reverse() const
{
    return create(_duration);
}

// Only the duration counts: it takes up time in a Sequence, and Spawn uses it to pad its shorter
// member.
void DelayTime::update(float)
{
}

// ---------------------------------------------------------------- ReverseTime

ReverseTime::~ReverseTime()
{
    if (_other)
        _other->release();
}

ReverseTime* ReverseTime::create(FiniteTimeAction* action)
{
    return createWith<ReverseTime>([&](ReverseTime* r) { return r->initWithAction(action); });
}

bool ReverseTime::initWithAction(FiniteTimeAction* action)
{
    if (!action)
        return false;
    // Works on a copy, so the caller can still run the action it passed in without the two sharing
    // a target or start values.
    FiniteTimeAction* copy = action->clone();
    if (!copy)
        return false;
    initWithDuration(copy->getDuration());
    copy->retain();
    if (_other)
        _other->release();
    _other = copy;
    return true;
}

ReverseTime* ReverseTime::clone() const
{
    return create(_other);
}

// Playing a time reversal backwards is the plain action again, so no second ReverseTime is wrapped
// around it.
ActionInterval* ReverseTime::reverse() const
{
    FiniteTimeAction* copy = _other->clone();
    // The reverse is a clone of the held action; an instant one is paired
    // with an ExtraAction so the result is still an interval action.
    if (auto* interval = dynamic_cast<ActionInterval*>(copy))
        return interval;
    return Sequence::createWithTwoActions(copy, ExtraAction::create());
}

void ReverseTime::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The inner action is started in the normal way and reads the node as it is now. Since the
    // first update then passes it 1, a MoveBy of 10 puts the node at +10 at once and brings it
    // back to where it was.
    _other->startWithTarget(target);
}

Action* ReverseTime::innerActionAt(size_t index) const
{
    return index == 0 ? _other : nullptr;
}

void ReverseTime::stop()
{
    _other->stop();
    ActionInterval::stop();
}

void ReverseTime::update(float time)
{
    if (_other)
        _other->update(1.0f - time);
}

// ---------------------------------------------------------------- TargetedAction

TargetedAction::~TargetedAction()
{
    if (_forcedTarget)
        _forcedTarget->release();
    if (_action)
        _action->release();
}

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action)
{
    return createWith<TargetedAction>([&](TargetedAction* a) { return a->initWithTarget(target, action); });
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action)
{
    if (!action)
        return false;
    // Takes the duration of the inner action, so the fraction received in update can be passed on
    // unchanged.
    initWithDuration(action->getDuration());
    setForcedTarget(target);
    action->retain();
    if (_action)
        _action->release();
    _action = action;
    return true;
}

void TargetedAction::setForcedTarget(Node* forcedTarget)
{
    if (_forcedTarget == forcedTarget)
        return;
    // The new node is retained before the old one is released, because the old node may be what
    // keeps the new one alive.
    if (forcedTarget)
        forcedTarget->retain();
    if (_forcedTarget)
        _forcedTarget->release();
    _forcedTarget = forcedTarget;
}

TargetedAction* TargetedAction::clone() const
{
    // The copy acts on the same node but gets its own clone of the action, so both can run without
    // sharing progress.
    return create(_forcedTarget, _action->clone());
}

TargetedAction* TargetedAction::reverse() const
{
    return create(_forcedTarget, _action->reverse());
}

void TargetedAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The node passed in is only recorded by the base class; the inner action runs on the forced
    // one. This lets a Sequence running on one node include a step that affects another.
    _action->startWithTarget(_forcedTarget);
}

Action* TargetedAction::innerActionAt(size_t index) const
{
    return index == 0 ? _action : nullptr;
}

void TargetedAction::stop()
{
    _action->stop();
}

void TargetedAction::update(float time)
{
    _action->update(time);
}

// ---------------------------------------------------------------- Rotation

namespace {

// Reduces the start angle and takes the shorter way to the destination.
void computeTurn(float& start, float& diff, float dst)
{
    // fmod keeps the sign, so 725 becomes 5 and -370 becomes -10. For a start of 350 and a
    // destination of 10 the raw change is -340, which is corrected to 20: the node turns forward
    // through 360 instead of almost all the way back.
    start = start > 0.0f ? std::fmod(start, 360.0f) : std::fmod(start, -360.0f);
    diff = dst - start;
    if (diff > 180.0f)
        diff -= 360.0f;
    if (diff < -180.0f)
        diff += 360.0f;
}

void applyRotation(Node* target, bool is3D, const Vec3& start, const Vec3& change, float t)
{
    // setRotation takes a single angle, so it is used only if both axes agree in start and in
    // change. Otherwise x and y are written separately, and the z part is used in the 3D case
    // alone.
    if (is3D) {
        target->setRotation3D(Vec3(start.x + change.x * t, start.y + change.y * t, start.z + change.z * t));
    } else if (start.x == start.y && change.x == change.y) {
        target->setRotation(start.x + change.x * t);
    } else {
        target->setRotationSkewX(start.x + change.x * t);
        target->setRotationSkewY(start.y + change.y * t);
    }
}

Vec3 readRotation(Node* target, bool is3D)
{
    if (is3D)
        return target->getRotation3D();
    return Vec3(target->getRotationSkewX(), target->getRotationSkewY(), 0.0f);
}

} // namespace

RotateTo* RotateTo::create(float duration, float dstAngle)
{
    // One angle is stored for both axes, which lets applyRotation use the plain rotation when the
    // node starts with equal axes too.
    return create(duration, dstAngle, dstAngle);
}

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY)
{
    return createWith<RotateTo>([&](RotateTo* a) {
        a->initWithDuration(duration);
        a->_dstAngle = Vec3(dstAngleX, dstAngleY, 0.0f);
        a->_is3D = false;
        return true;
    });
}

RotateTo* RotateTo::create(float duration, const Vec3& dstAngle3D)
{
    return createWith<RotateTo>([&](RotateTo* a) {
        a->initWithDuration(duration);
        a->_dstAngle = dstAngle3D;
        a->_is3D = true;
        return true;
    });
}

RotateTo* RotateTo::clone() const
{
    // The 3D flag decides which setters are used, so the copy has to go through the matching
    // overload; the two-angle one would drop z and clear the flag.
    return _is3D ? create(_duration, _dstAngle) : create(_duration, _dstAngle.x, _dstAngle.y);
}

void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // Read with the same flag that update writes with. In the 2D case z is 0 in both start and
    // destination, so its turn comes out as 0.
    _startAngle = readRotation(target, _is3D);
    computeTurn(_startAngle.x, _diffAngle.x, _dstAngle.x);
    computeTurn(_startAngle.y, _diffAngle.y, _dstAngle.y);
    computeTurn(_startAngle.z, _diffAngle.z, _dstAngle.z);
}

void RotateTo::update(float time)
{
    if (_target)
        applyRotation(_target, _is3D, _startAngle, _diffAngle, time);
}

RotateBy* RotateBy::create(float duration, float deltaAngle)
{
    return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY)
{
    return createWith<RotateBy>([&](RotateBy* a) {
        a->initWithDuration(duration);
        a->_deltaAngle = Vec3(deltaAngleX, deltaAngleY, 0.0f);
        a->_is3D = false;
        return true;
    });
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D)
{
    return createWith<RotateBy>([&](RotateBy* a) {
        a->initWithDuration(duration);
        a->_deltaAngle = deltaAngle3D;
        a->_is3D = true;
        return true;
    });
}

RotateBy* RotateBy::clone() const
{
    return _is3D ? create(_duration, _deltaAngle) : create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const
{
    if (_is3D)
        return create(_duration, Vec3(-_deltaAngle.x, -_deltaAngle.y, -_deltaAngle.z));
    return create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

// The start angle is not reduced and the change is used as given, so a RotateBy of 720 makes two
// full turns, where RotateTo would look for the shorter way.
void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _startAngle = readRotation(target, _is3D);
}

void RotateBy::update(float time)
{
    if (_target)
        applyRotation(_target, _is3D, _startAngle, _deltaAngle, time);
}

// ---------------------------------------------------------------- Moves

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition)
{
    return createWith<MoveBy>([&](MoveBy* a) {
        a->initWithDuration(duration);
        a->_positionDelta = deltaPosition;
        return true;
    });
}

MoveBy* MoveBy::clone() const
{
    return create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const
{
    return create(_duration, Vec2(-_positionDelta.x, -_positionDelta.y));
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Both fields get the same value, so the first update finds no outside movement.
    if (target)
        _previousPosition = _startPosition = target->getPosition();
}

void MoveBy::update(float t)
{
    if (!_target)
        return;
    // Movement made by others since the last update is added to the start. With a delta of 100
    // from 0, t = 0.5 sets 50; if something else then moves the node to 60, the start becomes 10
    // and the action ends at 110. Two moves on one node therefore add up instead of overwriting
    // each other.
    const Vec2& current = _target->getPosition();
    _startPosition.x += current.x - _previousPosition.x;
    _startPosition.y += current.y - _previousPosition.y;
    Vec2 newPos(_startPosition.x + _positionDelta.x * t, _startPosition.y + _positionDelta.y * t);
    _target->setPosition(newPos);
    _previousPosition = newPos;
}

MoveTo* MoveTo::create(float duration, const Vec2& position)
{
    return createWith<MoveTo>([&](MoveTo* a) {
        a->initWithDuration(duration);
        a->_endPosition = position;
        return true;
    });
}

MoveTo* MoveTo::clone() const
{
    return create(_duration, _endPosition);
}

// The way back is given as an offset, since the position the node came from is not a fixed target.
// The offset is measured in startWithTarget, so the reverse has to be taken after this action has
// started.
MoveBy* MoveTo::reverse() const
{
    return MoveBy::create(_duration, Vec2(-_positionDelta.x, -_positionDelta.y));
}

void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    if (target) {
        const Vec2& p = target->getPosition();
        // Turns the absolute destination into an offset, and the inherited update does the rest:
        // from x = 10 to x = 100 the offset is 90. The destination itself is kept, so a restart
        // from elsewhere measures it anew.
        _positionDelta = Vec2(_endPosition.x - p.x, _endPosition.y - p.y);
    }
}

// ---------------------------------------------------------------- Skew

SkewTo* SkewTo::create(float t, float sx, float sy)
{
    return createWith<SkewTo>([&](SkewTo* a) {
        a->initWithDuration(t);
        a->_endSkewX = sx;
        a->_endSkewY = sy;
        return true;
    });
}

SkewTo* SkewTo::clone() const
{
    return create(_duration, _endSkewX, _endSkewY);
}

void SkewTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    _startSkewX = target->getSkewX();
    _startSkewX = _startSkewX > 0.0f ? std::fmod(_startSkewX, 180.0f) : std::fmod(_startSkewX, -180.0f);
    _deltaX = _endSkewX - _startSkewX;
    if (_deltaX > 180.0f)
        _deltaX -= 360.0f;
    if (_deltaX < -180.0f)
        _deltaX += 360.0f;

    _startSkewY = target->getSkewY();
    _startSkewY = _startSkewY > 0.0f ? std::fmod(_startSkewY, 360.0f) : std::fmod(_startSkewY, -360.0f);
    _deltaY = _endSkewY - _startSkewY;
    // A change of more than half a turn goes the other way round: from 350 to 10 the raw change is
    // -340 and becomes 20.
    if (_deltaY > 180.0f)
        _deltaY -= 360.0f;
    if (_deltaY < -180.0f)
        _deltaY += 360.0f;
}

void SkewTo::update(float t)
{
    if (!_target)
        return;
    _target->setSkewX(_startSkewX + _deltaX * t);
    _target->setSkewY(_startSkewY + _deltaY * t);
}

SkewBy* SkewBy::create(float t, float deltaSkewX, float deltaSkewY)
{
    return createWith<SkewBy>([&](SkewBy* a) {
        a->initWithDuration(t);
        // The change is stored twice on purpose: startWithTarget overwrites the end fields with
        // absolute angles, while _skewX and _skewY stay as given for clone and reverse.
        a->_skewX = a->_endSkewX = deltaSkewX;
        a->_skewY = a->_endSkewY = deltaSkewY;
        return true;
    });
}

SkewBy* SkewBy::clone() const
{
    return create(_duration, _skewX, _skewY);
}

SkewBy* SkewBy::reverse() const
{
    return create(_duration, -_skewX, -_skewY);
}

void SkewBy::startWithTarget(Node* target)
{
    SkewTo::startWithTarget(target);
    // The base class has just worked out deltas for an absolute end and a shorter way. They are
    // replaced by the requested change; only the start angles it read are kept.
    _deltaX = _skewX;
    _deltaY = _skewY;
    _endSkewX = _startSkewX + _deltaX;
    _endSkewY = _startSkewY + _deltaY;
}

// ---------------------------------------------------------------- Jumps

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps)
{
    return createWith<JumpBy>([&](JumpBy* a) { return a->initWithDuration(duration, position, height, jumps); });
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    ActionInterval::initWithDuration(duration);
    _delta = position;
    _height = height;
    // A negative count is treated as 0, which leaves a straight move without any arc.
    _jumps = std::max(jumps, 0);
    return true;
}

JumpBy* JumpBy::clone() const
{
    return create(_duration, _delta, _height, _jumps);
}

// The height keeps its sign, so the way back also arcs upward; only the offset is turned round.
JumpBy* JumpBy::reverse() const
{
    return create(_duration, Vec2(-_delta.x, -_delta.y), _height, _jumps);
}

void JumpBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _previousPos = _startPosition = target->getPosition();
}

void JumpBy::update(float t)
{
    if (!_target)
        return;
    // frac is the progress within the current jump, and 4 * frac * (1 - frac) is a parabola that
    // is 0 at both ends and 1 in the middle. With 2 jumps, t = 0.25 gives frac 0.5 and the full
    // height, while t = 1 gives frac 0, so the node lands exactly on the offset.
    const float frac = std::fmod(t * float(_jumps), 1.0f);
    const float y = _height * 4.0f * frac * (1.0f - frac) + _delta.y * t;
    const float x = _delta.x * t;
    // As in MoveBy, movement made by others since the last update shifts the start, so this jump
    // can be combined with another move on the same node.
    const Vec2& current = _target->getPosition();
    _startPosition.x += current.x - _previousPos.x;
    _startPosition.y += current.y - _previousPos.y;
    Vec2 newPos(_startPosition.x + x, _startPosition.y + y);
    _target->setPosition(newPos);
    _previousPos = newPos;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps)
{
    return createWith<JumpTo>([&](JumpTo* a) {
        // The offset is left at zero here, because it depends on where the node is when the action
        // starts.
        a->JumpBy::initWithDuration(duration, Vec2(), height, jumps);
        a->_endPosition = position;
        return true;
    });
}

JumpTo* JumpTo::clone() const
{
    return create(_duration, _endPosition, _height, _jumps);
}

void JumpTo::startWithTarget(Node* target)
{
    JumpBy::startWithTarget(target);
    // Has to follow the base call, which reads the start position used here.
    _delta = Vec2(_endPosition.x - _startPosition.x, _endPosition.y - _startPosition.y);
}

// ---------------------------------------------------------------- Bezier

namespace {
float bezierAt(float a, float b, float c, float d, float t)
{
    // The cubic Bernstein weights. They sum to 1, so t = 0 gives a and t = 1 gives d; at t = 0.5
    // they are 1/8, 3/8, 3/8 and 1/8.
    return std::pow(1.0f - t, 3.0f) * a + 3.0f * t * std::pow(1.0f - t, 2.0f) * b +
           3.0f * std::pow(t, 2.0f) * (1.0f - t) * c + std::pow(t, 3.0f) * d;
}
} // namespace

BezierBy* BezierBy::create(float t, const BezierConfig& c)
{
    return createWith<BezierBy>([&](BezierBy* a) {
        a->initWithDuration(t);
        a->_config = c;
        return true;
    });
}

BezierBy* BezierBy::clone() const
{
    return create(_duration, _config);
}

// The points are relative to the start of the curve, so the reverse measures them from the old end
// and swaps the control points. On one axis, control points 20 and 70 with an end of 100 become
// -30 and -80 with an end of -100, which traces the same path backwards.
BezierBy* BezierBy::reverse() const
{
    const Vec2& e = _config.endPosition;
    BezierConfig r;
    r.endPosition = Vec2(-e.x, -e.y);
    r.controlPoint_1 = Vec2(_config.controlPoint_2.x - e.x, _config.controlPoint_2.y - e.y);
    r.controlPoint_2 = Vec2(_config.controlPoint_1.x - e.x, _config.controlPoint_1.y - e.y);
    return create(_duration, r);
}

void BezierBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _previousPosition = _startPosition = target->getPosition();
}

void BezierBy::update(float time)
{
    if (!_target)
        return;
    // The first point is 0 because the configuration is relative to the start; the start position
    // is added further down, after it was corrected for outside movement.
    const float x = bezierAt(0.0f, _config.controlPoint_1.x, _config.controlPoint_2.x, _config.endPosition.x, time);
    const float y = bezierAt(0.0f, _config.controlPoint_1.y, _config.controlPoint_2.y, _config.endPosition.y, time);
    const Vec2& current = _target->getPosition();
    _startPosition.x += current.x - _previousPosition.x;
    _startPosition.y += current.y - _previousPosition.y;
    Vec2 newPos(_startPosition.x + x, _startPosition.y + y);
    _target->setPosition(newPos);
    _previousPosition = newPos;
}

BezierTo* BezierTo::create(float t, const BezierConfig& c)
{
    return createWith<BezierTo>([&](BezierTo* a) {
        a->initWithDuration(t);
        a->_toConfig = c;
        return true;
    });
}

BezierTo* BezierTo::clone() const
{
    return create(_duration, _toConfig);
}

void BezierTo::startWithTarget(Node* target)
{
    BezierBy::startWithTarget(target);
    // The absolute points stay untouched in _toConfig and only the relative copy is rebuilt, so
    // the action can be started again from another place. It relies on the start position just
    // read by the base class.
    auto rel = [this](const Vec2& p) { return Vec2(p.x - _startPosition.x, p.y - _startPosition.y); };
    _config.controlPoint_1 = rel(_toConfig.controlPoint_1);
    _config.controlPoint_2 = rel(_toConfig.controlPoint_2);
    _config.endPosition = rel(_toConfig.endPosition);
}

// ---------------------------------------------------------------- Scale

ScaleTo* ScaleTo::create(float duration, float s)
{
    return create(duration, s, s, s);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy)
{
    // Without a z factor the node's z scale is brought to 1, whatever it was before.
    return create(duration, sx, sy, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz)
{
    return createWith<ScaleTo>([&](ScaleTo* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz)
{
    ActionInterval::initWithDuration(duration);
    _endScaleX = sx;
    _endScaleY = sy;
    _endScaleZ = sz;
    return true;
}

ScaleTo* ScaleTo::clone() const
{
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // The start values are read when the action starts, not when it is created, so earlier actions
    // in a Sequence are taken into account.
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float time)
{
    if (!_target)
        return;
    _target->setScaleX(_startScaleX + _deltaX * time);
    _target->setScaleY(_startScaleY + _deltaY * time);
    _target->setScaleZ(_startScaleZ + _deltaZ * time);
}

ScaleBy* ScaleBy::create(float duration, float s)
{
    return create(duration, s, s, s);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy)
{
    // Here 1 is a factor, so the node's z scale stays as it is.
    return create(duration, sx, sy, 1.0f);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz)
{
    return createWith<ScaleBy>([&](ScaleBy* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

ScaleBy* ScaleBy::clone() const
{
    // In this class the inherited end fields hold factors and not final scales. startWithTarget
    // leaves them alone, so clone and reverse give the same result before and after a start.
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleBy* ScaleBy::reverse() const
{
    // The reverse scales by the reciprocals; a zero factor has none, so no
    // reverse is made rather than one that scales to infinity.
    if (_endScaleX == 0.0f || _endScaleY == 0.0f || _endScaleZ == 0.0f)
        return nullptr;
    return create(_duration, 1.0f / _endScaleX, 1.0f / _endScaleY, 1.0f / _endScaleZ);
}

void ScaleBy::startWithTarget(Node* target)
{
    ScaleTo::startWithTarget(target);
    // Replaces the base class's deltas, which took the factors for final scales. A factor of 3 on
    // a scale of 2 gives a delta of 4 and ends at 6; the reverse factor of 1/3 leads from 6 back
    // to 2.
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

// ---------------------------------------------------------------- Blink

Blink* Blink::create(float duration, int blinks)
{
    return createWith<Blink>([&](Blink* a) {
        a->initWithDuration(duration);
        a->_times = std::max(blinks, 0);
        return true;
    });
}

Blink* Blink::clone() const
{
    return create(_duration, _times);
}

// Blinking has no direction, and stop restores the visibility in either case, so the reverse is a
// plain copy.
Blink* Blink::reverse() const
{
    return create(_duration, _times);
}

void Blink::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _originalState = target->isVisible();
}

// An update can leave the node hidden, so the visibility noted at the start is put back here,
// whether the action ran to its end or was cut short.
void Blink::stop()
{
    if (_target)
        _target->setVisible(_originalState);
    ActionInterval::stop();
}

void Blink::update(float time)
{
    if (_target && !isDone()) {
        // Each blink takes one slice, hidden in its first half and visible in its second. With 4
        // blinks a slice is 0.25: t = 0.3 leaves 0.05, which hides the node, and t = 0.4 leaves
        // 0.15, which shows it.
        const float slice = 1.0f / float(_times);
        const float m = std::fmod(time, slice);
        _target->setVisible(m > slice / 2.0f);
    }
}

// ---------------------------------------------------------------- Fades

namespace {
// Truncated toward zero and clamped to a byte. Keeping only the low 8 bits
// would wrap: an overshooting ease or a large tint would flash to the far end.
uint8_t clampByte(float v)
{
    // Written as a negated comparison so that a not-a-number value also ends up as 0 and does not
    // reach the integer cast, where it would be undefined.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return uint8_t(int(v));
}
} // namespace

FadeTo* FadeTo::create(float duration, uint8_t opacity)
{
    return createWith<FadeTo>([&](FadeTo* a) { return a->initWithDuration(duration, opacity); });
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity)
{
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const
{
    return create(_duration, _toOpacity);
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _fromOpacity = target->getOpacity();
}

void FadeTo::update(float time)
{
    // The difference is taken as a signed number, so fading down works too: from 200 to 50 at 0.5
    // gives 200 - 75 = 125.
    if (_target)
        _target->setOpacity(clampByte(float(_fromOpacity) + float(int(_toOpacity) - int(_fromOpacity)) * time));
}

FadeTo::~FadeTo()
{
    if (_reverseAction)
        _reverseAction->release();
}

// The linked fade is held (a plain pointer would do) so that a reverse
// outliving the fade it came from never reads a freed action.
void FadeTo::setReverseAction(FadeTo* ac)
{
    if (ac == _reverseAction)
        return;
    // The new link is retained first, because the old fade may hold the last reference to it
    // through its own link.
    if (ac)
        ac->retain();
    if (_reverseAction)
        _reverseAction->release();
    _reverseAction = ac;
}

void FadeTo::startFadeBack(Node* target, uint8_t unlinkedOpacity)
{
    ActionInterval::startWithTarget(target);
    // The linked fade's start opacity is read now and not when the link was made, as it is only
    // known once that fade has started. If the linked fade began at 80, this one ends at 80;
    // without a link it ends at the given value.
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : unlinkedOpacity;
    if (target)
        _fromOpacity = target->getOpacity();
}

FadeIn* FadeIn::create(float d)
{
    return createWith<FadeIn>([&](FadeIn* a) { return a->initWithDuration(d, 255); });
}

FadeIn* FadeIn::clone() const
{
    return create(_duration);
}

FadeTo* FadeIn::reverse() const
{
    FadeOut* r = FadeOut::create(_duration);
    // The link goes from the reverse to this action and not back, so the two do not keep each
    // other alive. The cast is needed because setReverseAction retains its argument, which a const
    // object would not allow.
    if (r)
        r->setReverseAction(const_cast<FadeIn*>(this));
    return r;
}

FadeOut* FadeOut::create(float d)
{
    return createWith<FadeOut>([&](FadeOut* a) { return a->initWithDuration(d, 0); });
}

FadeOut* FadeOut::clone() const
{
    return create(_duration);
}

FadeTo* FadeOut::reverse() const
{
    FadeIn* r = FadeIn::create(_duration);
    if (r)
        r->setReverseAction(const_cast<FadeOut*>(this));
    return r;
}

// ---------------------------------------------------------------- Tints

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    return createWith<TintTo>([&](TintTo* a) {
        a->initWithDuration(duration);
        a->_to = Color3B(red, green, blue);
        return true;
    });
}

TintTo* TintTo::create(float duration, const Color3B& color)
{
    return create(duration, color.r, color.g, color.b);
}

TintTo* TintTo::clone() const
{
    return create(_duration, _to);
}

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _from = target->getColor();
}

void TintTo::update(float time)
{
    if (!_target)
        return;
    // The channels are blended separately and clamped, so a time outside 0 to 1, as an
    // overshooting ease may pass, stops at the limit of a channel.
    auto channel = [time](uint8_t from, uint8_t to) { return clampByte(float(from) + float(int(to) - int(from)) * time); };
    _target->setColor(Color3B(channel(_from.r, _to.r), channel(_from.g, _to.g), channel(_from.b, _to.b)));
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    return createWith<TintBy>([&](TintBy* a) {
        a->initWithDuration(duration);
        a->_deltaR = deltaRed;
        a->_deltaG = deltaGreen;
        a->_deltaB = deltaBlue;
        return true;
    });
}

TintBy* TintBy::clone() const
{
    return create(_duration, _deltaR, _deltaG, _deltaB);
}

TintBy* TintBy::reverse() const
{
    // Negation promotes the values to int, hence the casts back. The reverse subtracts from the
    // colour it finds: if adding 100 to 200 was clamped to 255, the way back ends at 155 and not
    // at 200.
    return create(_duration, int16_t(-_deltaR), int16_t(-_deltaG), int16_t(-_deltaB));
}

void TintBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    const Color3B& c = target->getColor();
    // The start colour is kept and each update adds to it afresh, so truncation does not build up
    // from one frame to the next.
    _fromR = c.r;
    _fromG = c.g;
    _fromB = c.b;
}

void TintBy::update(float time)
{
    if (!_target)
        return;
    _target->setColor(Color3B(clampByte(float(_fromR) + float(_deltaR) * time),
                              clampByte(float(_fromG) + float(_deltaG) * time),
                              clampByte(float(_fromB) + float(_deltaB) * time)));
}

// ---------------------------------------------------------------- Animate

Animate::~Animate()
{
    if (_animation)
        _animation->release();
    if (_origFrame)
        _origFrame->release();
    // The event object belongs to this action: update creates it for the first frame that carries
    // user info and then uses it again.
    delete _frameDisplayedEvent;
}

Animate* Animate::create(Animation* animation)
{
    return createWith<Animate>([&](Animate* a) { return a->initWithAnimation(animation); });
}

bool Animate::initWithAnimation(Animation* animation)
{
    if (!animation)
        return false;
    const float single = animation->getDuration();
    // The duration covers all loops: a pass of 0.5 seconds played 3 times makes 1.5. update
    // divides it into loops again.
    initWithDuration(single * float(animation->getLoops()));
    _nextFrame = 0;
    setAnimation(animation);
    if (_origFrame) {
        _origFrame->release();
        _origFrame = nullptr;
    }
    _executedLoops = 0;
    return true;
}

void Animate::rebuildSplitTimes()
{
    _splitTimes.clear();
    if (!_animation)
        return;
    const auto& frames = _animation->getFrames();
    _splitTimes.reserve(frames.size());
    const float single = _animation->getDuration();
    const float total = _animation->getTotalDelayUnits();
    // Guarded divisions: an animation without delay units or time puts every
    // frame at 0 rather than at a not-a-number share.
    const float unit = total != 0.0f ? single / total : 0.0f;
    float accumulated = 0.0f;
    // The share at which each frame begins, taken before the frame's own delay is added, so the
    // first is at 0. With delay units 1, 2 and 1 in a pass of 2 seconds, the shares are 0, 0.25
    // and 0.75.
    for (AnimationFrame* frame : frames) {
        const float value = single != 0.0f ? (accumulated * unit) / single : 0.0f;
        accumulated += frame->getDelayUnits();
        _splitTimes.push_back(value);
    }
}

void Animate::setAnimation(Animation* animation)
{
    if (_animation != animation) {
        // Retained before the old animation is released, in case that one holds the last reference
        // to it.
        if (animation)
            animation->retain();
        if (_animation)
            _animation->release();
        _animation = animation;
    }
    // Rebuilt here rather than kept from the old animation, whose shares (and
    // frame count) need not fit the new one.
    rebuildSplitTimes();
}

Animate* Animate::clone() const
{
    return create(_animation->clone());
}

Animate* Animate::reverse() const
{
    const auto& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        // The frames are cloned, so later changes to the reversed animation's frames do not reach
        // the ones played here.
        AnimationFrame* copy = (*it)->clone();
        if (!copy)
            return nullptr;
        reversed.pushBack(copy);
    }
    Animation* newAnim = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (!newAnim)
        return nullptr;
    // Animation::create is not given this flag, so it has to be carried over separately, or the
    // reversed action might not restore the sprite's frame in stop.
    newAnim->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(newAnim);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    Sprite* sprite = dynamic_cast<Sprite*>(target);
    // Remembered so that update and stop can cast the target statically without testing its class
    // again. On a node that is not a sprite both leave the picture alone.
    _targetIsSprite = sprite != nullptr;
    if (_origFrame) {
        _origFrame->release();
        _origFrame = nullptr;
    }
    if (sprite && _animation->getRestoreOriginalFrame()) {
        // Held with its own reference because the sprite is about to be given other frames and may
        // drop this one before stop puts it back.
        _origFrame = sprite->getSpriteFrame();
        if (_origFrame)
            _origFrame->retain();
    }
    _nextFrame = 0;
    _executedLoops = 0;
    // Frames may have been added since the split times were built.
    if (_splitTimes.size() != size_t(_animation->getFrames().size()))
        rebuildSplitTimes();
}

void Animate::stop()
{
    // A frame is there only if the flag was already set at the start, so turning it on during the
    // run restores nothing.
    if (_animation->getRestoreOriginalFrame() && _target && _targetIsSprite && _origFrame)
        static_cast<Sprite*>(_target)->setSpriteFrame(_origFrame);
    ActionInterval::stop();
}

void Animate::update(float t)
{
    if (!_target || !_targetIsSprite)
        return;
    if (t < 1.0f) {
        // Splits the overall fraction into a loop number and a position within that loop: with 3
        // loops, t = 0.5 becomes 1.5, which is loop 1 at 0.5. The value 1 is left out of this,
        // since it would fold back to 0 and the last frames would not be shown.
        t *= float(_animation->getLoops());
        const unsigned int loopNumber = (unsigned int)t;
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            _executedLoops++;
        }
        t = std::fmod(t, 1.0f);
    }

    if (_splitTimes.size() != size_t(_animation->getFrames().size()))
        rebuildSplitTimes();
    // A listener of the frame event may give this action another animation,
    // change the frames or let the sprite go: the animation, the frame and
    // the sprite are held while it runs, and the frames of this update stop
    // at such a change.
    Animation* animation = _animation;
    Sprite* sprite = static_cast<Sprite*>(_target);
    animation->retain();
    sprite->retain();
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // Runs through the frames whose share has been reached, not just the newest, so the events of
    // frames passed over in a long step are still sent in order. With shares 0, 0.25 and 0.75 and
    // frame 1 next, t = 0.8 shows frames 1 and 2.
    for (int i = _nextFrame;; i++) {
        if (_animation != animation || _target != sprite || size_t(i) >= size_t(frames.size()) ||
            size_t(i) >= _splitTimes.size() || _splitTimes[size_t(i)] > t)
            break;
        AnimationFrame* frame = frames.at(size_t(i));
        // Also keeps the user info valid, which is passed to the listeners by address and belongs
        // to the frame.
        frame->retain();
        sprite->setSpriteFrame(frame->getSpriteFrame());
        // Advanced before the event rather than after it, so a listener that
        // restarts this action is not overridden.
        _nextFrame = i + 1;
        const ValueMap& info = frame->getUserInfo();
        if (!info.empty()) {
            if (!_frameDisplayedEvent)
                _frameDisplayedEvent = new EventCustom("CCAnimationFrameDisplayedNotification");
            _frameDisplayedEventInfo.target = _target;
            _frameDisplayedEventInfo.userInfo = &info;
            _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
            SceneContext::getInstance()->getEventDispatcher()->dispatchEvent(_frameDisplayedEvent);
        }
        frame->release();
    }
    sprite->release();
    animation->release();
}

} // namespace cc
