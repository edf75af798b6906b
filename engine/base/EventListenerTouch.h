#pragma once
// The two touch listener kinds: one touch at a time (with claiming and
// swallowing) and all touches of an event together.

#include "base/EventListener.h"

#include <vector>

namespace cc {

class Touch;

// Sees each touch separately. A touch whose onTouchBegan answers true is
// claimed: its moves, end and cancellation then reach this listener. A
// swallowing listener keeps the touches it claimed from every listener after it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static const std::string LISTENER_ID;

    typedef std::function<bool(Touch*, Event*)> ccTouchBeganCallback;
    typedef std::function<void(Touch*, Event*)> ccTouchCallback;

    static EventListenerTouchOneByOne* create();

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    bool checkAvailable() override;
    EventListenerTouchOneByOne* clone() override;

    // The touches claimed and not yet ended or cancelled (not retained).
    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    EventListenerTouchOneByOne();
    bool init();

    ccTouchBeganCallback onTouchBegan;
    ccTouchCallback onTouchMoved;
    ccTouchCallback onTouchEnded;
    ccTouchCallback onTouchCancelled;

private:
    std::vector<Touch*> _claimedTouches;
    bool _needSwallow;

    friend class EventDispatcher;
};

// Sees, per event, every touch that no one-by-one listener swallowed.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const std::string LISTENER_ID;

    typedef std::function<void(const std::vector<Touch*>&, Event*)> ccTouchesCallback;

    static EventListenerTouchAllAtOnce* create();

    bool checkAvailable() override;
    EventListenerTouchAllAtOnce* clone() override;

    EventListenerTouchAllAtOnce();
    bool init();

    ccTouchesCallback onTouchesBegan;
    ccTouchesCallback onTouchesMoved;
    ccTouchesCallback onTouchesEnded;
    ccTouchesCallback onTouchesCancelled;
};

} // namespace cc
