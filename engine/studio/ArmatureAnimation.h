#pragma once
// The player of an armature: holds its animation data, starts a movement on
// every bone's tween, runs its own clock over the movement as a whole, turns
// the movement's phases into movement events, queues the frame events the
// tweens raise, and delivers both to the listeners at the end of each
// update (frame events first). Also plays lists of movements in turn.

#include "base/Vector.h"
#include "studio/ProcessBase.h"
#include "studio/Tween.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ccs {

class AnimationData;
class Armature;
class Bone;
class MovementData;

enum MovementEventType {
    START = 0,         // the blend-in has ended and the movement proper begins
    COMPLETE = 1,      // a one-pass movement has reached its end
    LOOP_COMPLETE = 2, // a looping movement has finished one pass
};

// A queued frame event. The bone is retained while the record is queued.
struct FrameEvent {
    Bone* bone = nullptr;
    std::string frameEventName;
    int originFrameIndex = 0;
    int currentFrameIndex = 0;
};

struct MovementEvent {
    Armature* armature = nullptr;
    MovementEventType movementType = START;
    std::string movementID;
};

class ArmatureAnimation : public ProcessBase {
public:
    using MovementListener = std::function<void(Armature*, MovementEventType, const std::string&)>;
    using FrameListener = std::function<void(Bone*, const std::string&, int, int)>;

    // Null for a null armature.
    static ArmatureAnimation* create(Armature* armature);

    ArmatureAnimation();
    ~ArmatureAnimation() override;

    // Plays on the armature's bones; false for null (the animation is then
    // on no armature). An animation that is not the armature's own holds a
    // reference to it, so that it never outlives it.
    virtual bool init(Armature* armature);

    // Empties when the animation goes (a tween's link to it may outlive it).
    const LiveCell& liveCell() const { return _liveCell; }

    virtual void setAnimationScale(float animationScale) { setSpeedScale(animationScale); }
    virtual float getAnimationScale() const { return getSpeedScale(); }
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const { return _speedScale; }
    virtual void setAnimationInternal(float) {}

    // Plays the named movement. durationTo -1 takes the movement's blend-in,
    // a negative loop the movement's loop flag. An unknown name, or no
    // animation data, is logged and ignored.
    using ProcessBase::play;
    virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
    virtual void playByIndex(int animationIndex, int durationTo = -1, int loop = -1)
    {
        playWithIndex(animationIndex, durationTo, loop);
    }
    // By position in the animation data's movement names; an index out of
    // range is logged and ignored.
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    // Plays the movements in turn, once each; a looping list starts over.
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1,
                               bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1, bool loop = true);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;

    ssize_t getMovementCount() const;
    // Empty while the process is complete.
    std::string getCurrentMovementID() const;

    void setMovementEventCallFunc(MovementListener listener) { _movementEventListener = std::move(listener); }
    void setFrameEventCallFunc(FrameListener listener) { _frameEventListener = std::move(listener); }

    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return _animationData; }

    virtual cc::Ref* getUserObject() { return _userObject; }
    virtual const cc::Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(cc::Ref* userObject);

    // Queue an event for delivery at the end of the update; only while the
    // matching listener is set.
    void frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex, int currentFrameIndex);
    void movementEvent(Armature* armature, MovementEventType movementType, const std::string& movementID);
    // Starts the next movement of the list being played.
    void updateMovementList();
    // Takes a tween out of the current movement (its bone leaves the
    // armature).
    void removeTween(Tween* tween) { _tweenList.eraseObject(tween); }

    bool isIgnoreFrameEvent() const { return _ignoreFrameEvent; }
    MovementData* getMovementData() const { return _movementData; }
    const cc::Vector<Tween*>& getTweenList() const { return _tweenList; }

protected:
    void updateHandler() override;

    AnimationData* _animationData = nullptr; // retained
    float _speedScale = 1.0f;
    MovementData* _movementData = nullptr;
    Armature* _armature = nullptr;
    bool _armatureHeld = false; // a reference to _armature is held (not its own animation)
    LiveCell _liveCell = makeLiveCell(this);
    std::string _movementID;
    cc::Vector<Tween*> _tweenList;
    bool _ignoreFrameEvent = false;
    std::deque<FrameEvent> _frameEventQueue;
    std::deque<MovementEvent> _movementEventQueue;
    std::vector<std::string> _movementList;
    bool _onMovementList = false;
    bool _movementListLoop = false;
    unsigned int _movementIndex = 0;
    int _movementListDurationTo = -1;
    cc::Ref* _userObject = nullptr; // retained
    MovementListener _movementEventListener;
    FrameListener _frameEventListener;
};

} // namespace ccs
