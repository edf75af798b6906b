#pragma once
// The base of the extension controls: a layer with enabled, selected and
// highlighted flags, a state derived from them, target-action lists per
// event bit and a swallowing one-by-one touch listener of its own. Every
// event it sends is also handed to the script engine when the control
// belongs to Lua. Invocation is one target-action record; ControlMath holds
// the helpers the controls share (sprite placement, HSV/RGB conversion and
// the union of two rectangles).

#include "2d/Layer.h"
#include "math/Geometry.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace cc {
class Sprite;
class Touch;
class Event;
} // namespace cc

namespace cc::extension {

class Invocation;

// Hue in degrees (normally 0 to 360), saturation and value 0 to 1.
struct HSV {
    double h = 0;
    double s = 0;
    double v = 0;
};

// Channels 0 to 1.
struct RGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;
};

class Control : public Layer {
public:
    // Event bits; a mask may combine them. Only bits 0 to 8 are looked at.
    enum class EventType : int {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };
    static constexpr int kEventBits = 9;

    // Also the keys of the button's per-state tables (any integer is a key).
    enum class State : int {
        NORMAL = 1,
        HIGHLIGHTED = 2,
        DISABLED = 4,
    };

    // A target-action callback: a member function of the target taking
    // (sender, the bit it was registered for).
    using Handler = void (Ref::*)(Ref*, EventType);
    // A member function of a Ref subclass as a Handler.
    template <class T>
    static Handler handler(void (T::*method)(Ref*, EventType))
    {
        return static_cast<Handler>(method);
    }

    static Control* create();

    Control();
    ~Control() override;

    // Layer::init, state NORMAL, enabled, not selected, not highlighted
    // (through the virtual setters), then the touch listener.
    bool init() override;

    // Stores the flag and passes it to every direct child.
    void setOpacityModifyRGB(bool opacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    // The plain control claims no touch and does nothing with one.
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // Each stores its flag and ends with needsLayout; setEnabled also sets
    // the state to NORMAL or DISABLED.
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }

    // Lays out the children; nothing here.
    virtual void needsLayout();

    // For each of bits 0 to 8 set in the mask, in ascending order: the
    // bit's targets with that bit, then (for a Lua control) one control
    // script event carrying the whole mask. The control is kept alive
    // until the last bit is handled.
    virtual void sendActionsForControlEvents(EventType controlEvents);
    virtual void addTargetAction(Ref* target, Handler action, EventType controlEvents);
    // A null target or action matches any; both null empty the bit's list.
    virtual void removeTargetAction(Ref* target, Handler action, EventType controlEvents);

    // The touch in the control's node space.
    virtual Vec2 getTouchLocation(Touch* touch);
    // The touch lies in the bounding box (edges included), in the parent's
    // space; a control without a parent compares in world space.
    virtual bool isTouchInside(Touch* touch);

    virtual State getState() const { return _state; }

    // False when an ancestor is hidden; the control's own visibility is
    // not looked at.
    bool hasVisibleParents() const;

    // The invocations of one bit (an empty list when none were added).
    const std::vector<Invocation*>& getInvocationsForEvent(EventType controlEvent);

protected:
    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    // Bit value -> invocations in insertion order, each retained.
    std::unordered_map<int, std::vector<Invocation*>> _dispatchTable;
    bool _isOpacityModifyRGB = false;
    State _state = State::NORMAL;

private:
    std::vector<Invocation*>& listFor(int bitValue);
};

inline Control::EventType operator|(Control::EventType a, Control::EventType b)
{
    return Control::EventType(int(a) | int(b));
}

// One target-action record. The target is not retained: an object that
// registered itself must remove itself (or outlive the control).
class Invocation : public Ref {
public:
    static Invocation* create(Ref* target, Control::Handler action, Control::EventType controlEvent);
    Invocation(Ref* target, Control::Handler action, Control::EventType controlEvent);

    virtual Control::Handler getAction() const { return _action; }
    virtual Ref* getTarget() const { return _target; }
    virtual Control::EventType getControlEvent() const { return _controlEvent; }

    // Calls the action on the target with (sender, the invocation's bit);
    // nothing when either is missing.
    void invoke(Ref* sender);

private:
    Control::Handler _action = nullptr;
    Ref* _target = nullptr;
    Control::EventType _controlEvent = Control::EventType::TOUCH_DOWN;
};

// Helpers shared by the controls and the colour pickers.
class ControlMath {
public:
    // A sprite of the cached frame at the position and anchor, added to the
    // target; null (and nothing added) when the frame is not cached.
    static Sprite* addSpriteAt(const std::string& spriteFrameName, Node* target, const Vec2& position,
                               const Vec2& anchor);
    // Alpha is ignored. Black gives hue -1; a grey gives hue NaN.
    static HSV rgbToHsv(const RGBA& value);
    // Alpha is 1. Zero saturation gives grey only for a NaN hue, else black.
    static RGBA hsvToRgb(const HSV& value);
    static Rect boundingUnion(const Rect& a, const Rect& b);
};
using ControlUtils = ControlMath;

// Replaces a retained reference: retains the new object, releases the old.
template <class T>
inline void swapRetained(T*& slot, T* value)
{
    if (slot == value)
        return;
    if (value)
        value->retain();
    if (slot)
        slot->release();
    slot = value;
}

} // namespace cc::extension
