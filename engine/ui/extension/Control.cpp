/*
 * Keeps a list of target-action records for each event bit and runs them when a mask of events is
 * sent. addTargetAction splits a mask into one retained Invocation per bit,
 * sendActionsForControlEvents walks the lists, and removeTargetAction and the destructor give the
 * references back. init resets the flags through the virtual setters and registers a listener that
 * forwards to the virtual touch methods, which a subclass overrides to claim touches. The colour
 * and rectangle helpers at the end work on their arguments alone.
 */
#include "ui/extension/Control.h"

#include "2d/Sprite.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "director/Director.h"

#include <algorithm>
#include <cmath>

namespace cc::extension {

Control* Control::create()
{
    return createWith<Control>([](Control* c) { return c->init(); });
}

Control::Control() = default;

// Gives back the one reference that addTargetAction took for each entry.
Control::~Control()
{
    for (auto& entry : _dispatchTable)
        for (Invocation* invocation : entry.second)
            invocation->release();
    _dispatchTable.clear();
}

bool Control::init()
{
    if (!Layer::init())
        return false;
    _state = State::NORMAL;
    // The setters are virtual, so a subclass's overrides, and its needsLayout, already run here
    // before its own initialisation has finished. ControlButton guards its layout with
    // _parentInited for this reason.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);

    auto* listener = EventListenerTouchOneByOne::create();
    if (!listener)
        return false;
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

// The flag goes to the children present now; one added later has to be given it separately.
void Control::setOpacityModifyRGB(bool opacityModifyRGB)
{
    _isOpacityModifyRGB = opacityModifyRGB;
    for (Node* child : getChildren())
        child->setOpacityModifyRGB(opacityModifyRGB);
}

bool Control::onTouchBegan(Touch*, Event*)
{
    return false;
}

void Control::onTouchMoved(Touch*, Event*) {}
void Control::onTouchEnded(Touch*, Event*) {}
void Control::onTouchCancelled(Touch*, Event*) {}

void Control::setEnabled(bool enabled)
{
    _enabled = enabled;
    _state = enabled ? State::NORMAL : State::DISABLED;
    needsLayout();
}

void Control::setSelected(bool selected)
{
    _selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted)
{
    _highlighted = highlighted;
    needsLayout();
}

void Control::needsLayout() {}

// The key is the bit value, not its index: TOUCH_UP_INSIDE is found under 32, not 5. A bit asked
// for the first time gets an empty list, and adding other keys does not invalidate the returned
// reference.
std::vector<Invocation*>& Control::listFor(int bitValue)
{
    return _dispatchTable[bitValue];
}

// This is the live list, so a caller that runs code which adds or removes invocations must iterate
// over a copy.
const std::vector<Invocation*>& Control::getInvocationsForEvent(EventType controlEvent)
{
    return listFor(int(controlEvent));
}

// A mask of TOUCH_DOWN and VALUE_CHANGED is 257: the targets of bit 0 run with 1, those of bit 8
// with 256, and a Lua control sends two script events that both carry 257.
void Control::sendActionsForControlEvents(EventType controlEvents)
{
    // A target or a script may drop the last other reference to the control.
    RefHold hold(this);
    int mask = int(controlEvents);
    for (int i = 0; i < kEventBits; ++i) {
        const int bit = 1 << i;
        if (!(mask & bit))
            continue;
        // The targets run over a held copy of the list: one of them may add
        // or remove invocations of this bit, which reallocates the list.
        const std::vector<Invocation*> invocations = listFor(bit);
        // Holding each invocation keeps it alive even when an earlier target in this loop removes
        // it. One added meanwhile to the same bit waits for the next send.
        for (Invocation* invocation : invocations)
            invocation->retain();
        for (Invocation* invocation : invocations)
            invocation->invoke(this);
        for (Invocation* invocation : invocations)
            invocation->release();
        if (getScriptType() == kScriptTypeLua) {
            if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
                BasicScriptData data(this, &mask);
                ScriptEvent event(kControlEvent, &data);
                engine->sendEvent(&event);
            }
        }
    }
}

// The same target and action added twice make two records and are called twice per event.
void Control::addTargetAction(Ref* target, Handler action, EventType controlEvents)
{
    for (int i = 0; i < kEventBits; ++i) {
        const int bit = 1 << i;
        if (!(int(controlEvents) & bit))
            continue;
        Invocation* invocation = Invocation::create(target, action, EventType(bit));
        if (!invocation)
            continue;
        invocation->retain();
        listFor(bit).push_back(invocation);
    }
}

// Works bit by bit, so a pair registered for several events stays on those the mask leaves out. A
// target with a null action drops every action of that target on the bit.
void Control::removeTargetAction(Ref* target, Handler action, EventType controlEvents)
{
    for (int i = 0; i < kEventBits; ++i) {
        const int bit = 1 << i;
        if (!(int(controlEvents) & bit))
            continue;
        std::vector<Invocation*>& list = listFor(bit);
        if (!target && !action) {
            // The list is emptied by the swap before anything is released, so releasing never
            // works on entries still in the table.
            std::vector<Invocation*> dropped;
            dropped.swap(list);
            for (Invocation* invocation : dropped)
                invocation->release();
            continue;
        }
        // Matches are collected first because erasing while walking the list would invalidate the
        // iterator. Duplicates are separate records, so each one is found and released once.
        std::vector<Invocation*> matches;
        for (Invocation* invocation : list) {
            if ((!target || invocation->getTarget() == target) && (!action || invocation->getAction() == action))
                matches.push_back(invocation);
        }
        for (Invocation* invocation : matches) {
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (*it == invocation) {
                    list.erase(it);
                    invocation->release();
                    break;
                }
            }
        }
    }
}

Vec2 Control::getTouchLocation(Touch* touch)
{
    return convertToNodeSpace(touch->getLocation());
}

bool Control::isTouchInside(Touch* touch)
{
    Vec2 location = touch->getLocation();
    // Without a parent the bounding box is already in world space.
    if (Node* parent = getParent())
        location = parent->convertToNodeSpace(location);
    return getBoundingBox().containsPoint(location);
}

bool Control::hasVisibleParents() const
{
    for (const Node* node = getParent(); node; node = node->getParent()) {
        if (!node->isVisible())
            return false;
    }
    return true;
}

// The result is autoreleased; whoever stores it must retain it.
Invocation* Invocation::create(Ref* target, Control::Handler action, Control::EventType controlEvent)
{
    auto* invocation = new (std::nothrow) Invocation(target, action, controlEvent);
    if (invocation)
        invocation->autorelease();
    return invocation;
}

Invocation::Invocation(Ref* target, Control::Handler action, Control::EventType controlEvent)
    : _action(action)
    , _target(target)
    , _controlEvent(controlEvent)
{
}

// Control::handler casts a subclass method down to a Ref method, so the target must really be an
// object of that subclass for this call to be valid.
void Invocation::invoke(Ref* sender)
{
    if (_target && _action)
        (_target->*_action)(sender, _controlEvent);
}

// The target node owns the sprite through addChild; the returned pointer is borrowed.
Sprite* ControlMath::addSpriteAt(const std::string& spriteFrameName, Node* target, const Vec2& position,
                                 const Vec2& anchor)
{
    Sprite* sprite = Sprite::createWithSpriteFrameName(spriteFrameName);
    if (!sprite)
        return nullptr;
    sprite->setPosition(position);
    sprite->setAnchorPoint(anchor);
    target->addChild(sprite);
    return sprite;
}

// Hue is found as a sector from 0 to 6 and scaled by 60. For (0.4, 0.6, 0.8) the largest channel
// is blue and delta is 0.4, so h = (4 + (0.4 - 0.6) / 0.4) * 60 = 210, s = 0.5 and v = 0.8.
HSV ControlMath::rgbToHsv(const RGBA& in)
{
    HSV out;
    double min = in.r < in.g ? in.r : in.g;
    min = min < in.b ? min : in.b;
    double max = in.r > in.g ? in.r : in.g;
    max = max > in.b ? max : in.b;
    out.v = max;
    if (!(max > 0.0)) {
        out.h = -1;
        out.s = 0;
        return out;
    }
    // Zero for a grey, which makes the hue below 0 / 0 and so NaN; hsvToRgb relies on that to
    // recognise greys.
    const double delta = max - min;
    out.s = delta / max;
    if (in.r >= max)
        out.h = (in.g - in.b) / delta;
    else if (in.g >= max)
        out.h = 2.0 + (in.b - in.r) / delta;
    else
        out.h = 4.0 + (in.r - in.g) / delta;
    out.h *= 60.0;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -30, stored as 330.
    if (out.h < 0.0)
        out.h += 360.0;
    return out;
}

// Splits the hue into a 60 degree sector i and the fraction f within it. For h = 210, s = 0.5, v =
// 0.8 that is i = 3 and f = 0.5, so p = 0.4, q = 0.6 and the result is (0.4, 0.6, 0.8).
RGBA ControlMath::hsvToRgb(const HSV& in)
{
    RGBA out;
    out.a = 1;
    if (!(in.s > 0.0)) {
        // A grey of 0.5 from rgbToHsv arrives with a NaN hue and v = 0.5, and so comes back as 0.5
        // in each channel.
        const double grey = std::isnan(in.h) ? in.v : 0.0;
        out.r = out.g = out.b = grey;
        return out;
    }
    const double hh = in.h >= 360.0 ? 0.0 : (std::isnan(in.h) ? 0.0 : in.h / 60.0);
    // Negative hues fall to the last sector, whatever their size.
    const double whole = std::trunc(hh);
    const double f = hh - whole;
    const int i = whole < 0 ? -1 : int(whole);
    // p is the lowest channel, q falls and t rises as the hue moves through the sector.
    const double p = in.v * (1.0 - in.s);
    const double q = in.v * (1.0 - in.s * f);
    const double t = in.v * (1.0 - in.s * (1.0 - f));
    switch (i) {
    case 0: out.r = in.v; out.g = t; out.b = p; break;
    case 1: out.r = q; out.g = in.v; out.b = p; break;
    case 2: out.r = p; out.g = in.v; out.b = t; break;
    case 3: out.r = p; out.g = q; out.b = in.v; break;
    case 4: out.r = t; out.g = p; out.b = in.v; break;
    default: out.r = in.v; out.g = p; out.b = q; break;
    }
    return out;
}

// Covers the gap between the two as well: (0, 0, 10, 10) and (20, 5, 10, 10) give (0, 0, 30, 15).
// An empty rectangle still counts with its position.
Rect ControlMath::boundingUnion(const Rect& a, const Rect& b)
{
    const float minX = std::min(a.getMinX(), b.getMinX());
    const float minY = std::min(a.getMinY(), b.getMinY());
    const float maxX = std::max(a.getMaxX(), b.getMaxX());
    const float maxY = std::max(a.getMaxY(), b.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace cc::extension
