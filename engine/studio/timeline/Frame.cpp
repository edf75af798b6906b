/*
 * Implements the keyframe classes that change a node while a timeline plays. Entering a keyframe
 * writes its own value to the node and, for the tweening classes, stores the difference to the
 * next keyframe; apply then adds a fraction of that difference. onEnter therefore has to run
 * before apply, and again whenever the value or the neighbour changes. Visibility, texture, anchor
 * point and z-order switch at once on entering, and event keyframes notify the action through
 * their timeline. Clones copy the values but start without a node, a timeline or stored
 * differences.
 */
#include "studio/timeline/Frame.h"

#include "math/NumberRange.h"

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "studio/timeline/ActionTimeline.h"
#include "studio/timeline/Timeline.h"

#include <new>

namespace ccs {
namespace timeline {

// createTimeLineFrame compares against the same spellings in literals of its own, so a changed
// name has to be changed in both places.
const char* const kFrameTypeNames[12] = {
    "VisibleFrame",  "PositionFrame",    "ScaleFrame", "RotationFrame", "SkewFrame",  "RotationSkewFrame",
    "AnchorPointFrame", "InnerActionFrame", "ColorFrame", "TextureFrame",  "EventFrame", "ZOrderFrame",
};

namespace {

// Allocates a keyframe with its initial values, autoreleased; null when
// allocation fails.
template <class T>
T* createFrame()
{
    T* frame = new (std::nothrow) T();
    // The caller does not own the result and must retain it to keep it past the current
    // autorelease pool.
    if (frame)
        frame->autorelease();
    return frame;
}

// The next keyframe as this keyframe's class. A script may put keyframes of
// another class in a timeline: such a neighbour counts as this keyframe
// itself (no difference to tween over).
template <class T>
T* sameClass(Frame* next, T* self)
{
    // A null neighbour also fails the cast, so a keyframe with nothing after it tweens towards
    // itself and holds its value.
    T* cast = dynamic_cast<T*>(next);
    return cast ? cast : self;
}

} // namespace

// ---- Frame ----

Frame::~Frame()
{
    // The timeline is a plain back pointer that this class neither retains nor releases, so the
    // timeline is told when the keyframe goes away.
    if (_timeline)
        _timeline->forgetFrame(this);
    // Balances the retain taken in setNode.
    if (_node)
        _node->release();
}

void Frame::setTimeline(Timeline* timeline)
{
    if (timeline == _timeline)
        return;
    // The old timeline is told before the pointer is overwritten, since afterwards it could no
    // longer be reached.
    if (_timeline)
        _timeline->forgetFrame(this);
    _timeline = timeline;
    if (timeline)
        timeline->rememberFrame(this);
}

void Frame::setNode(cc::Node* node)
{
    if (node == _node)
        return;
    // The new node is retained before the old one is released, because releasing the old one may
    // drop the last other reference to the new one, for instance when it is a child of the old
    // node.
    if (node)
        node->retain();
    if (_node)
        _node->release();
    _node = node;
}

// The default for classes that have no values in between; the tweening classes override it.
void Frame::apply(float) {}

void Frame::emitEvent()
{
    // A keyframe outside a timeline, or in a timeline without an action, drops the event silently.
    if (!_timeline)
        return;
    ActionTimeline* action = _timeline->getActionTimeline();
    if (action)
        action->emitFrameEvent(this);
}

// Copies just the index and the tween flag. The clone methods call it after setting their own
// values; node and timeline are left for whoever places the clone.
void Frame::cloneProperty(Frame* source)
{
    _frameIndex = source->getFrameIndex();
    _tween = source->isTween();
}

// ---- VisibleFrame ----

VisibleFrame* VisibleFrame::create()
{
    return createFrame<VisibleFrame>();
}

// The next keyframe is ignored, since visibility has no steps in between.
void VisibleFrame::onEnter(Frame*, unsigned int)
{
    if (_node)
        _node->setVisible(_visible);
}

Frame* VisibleFrame::clone()
{
    VisibleFrame* frame = VisibleFrame::create();
    if (!frame)
        return nullptr;
    frame->setVisible(_visible);
    frame->cloneProperty(this);
    return frame;
}

// ---- TextureFrame ----

TextureFrame* TextureFrame::create()
{
    return createFrame<TextureFrame>();
}

void TextureFrame::setNode(cc::Node* node)
{
    Frame::setNode(node);
    // Null for a missing node or one that is not a sprite, which turns onEnter into a no-op. The
    // pointer is not retained separately: the base class holds the same object through _node, so
    // both must be set together.
    _sprite = dynamic_cast<cc::Sprite*>(node);
}

void TextureFrame::onEnter(Frame*, unsigned int)
{
    if (!_sprite)
        return;
    // The name is tried as a cached sprite frame first; if there is none, it is handed to the
    // sprite as a texture name. A sprite frame therefore wins when both exist under one name.
    cc::SpriteFrame* spriteFrame = cc::SpriteFrameCache::getInstance()->getSpriteFrameByName(_textureName);
    if (spriteFrame)
        _sprite->setSpriteFrame(spriteFrame);
    else
        _sprite->setTexture(_textureName);
}

Frame* TextureFrame::clone()
{
    TextureFrame* frame = TextureFrame::create();
    if (!frame)
        return nullptr;
    frame->setTextureName(_textureName);
    frame->cloneProperty(this);
    return frame;
}

// ---- RotationFrame ----

RotationFrame* RotationFrame::create()
{
    return createFrame<RotationFrame>();
}

void RotationFrame::onEnter(Frame* nextFrame, unsigned int)
{
    if (!_node)
        return;
    // Written even without tweening, so that the value holds until another keyframe is entered.
    _node->setRotation(_rotation);
    // Without tweening the stored difference is left as it was, which does no harm because apply
    // checks the flag before using it.
    if (_tween) {
        auto* next = sameClass<RotationFrame>(nextFrame, this);
        _betweenRotation = next->_rotation - _rotation;
    }
}

void RotationFrame::apply(float percent)
{
    // From 10 to 50 the difference is 40, so a percent of 0.25 gives 20: percent is a fraction,
    // not a number out of 100. With no difference the call is skipped, because onEnter has already
    // set the value.
    if (_node && _tween && _betweenRotation != 0.0f)
        _node->setRotation(_rotation + percent * _betweenRotation);
}

Frame* RotationFrame::clone()
{
    RotationFrame* frame = RotationFrame::create();
    if (!frame)
        return nullptr;
    frame->setRotation(_rotation);
    frame->cloneProperty(this);
    return frame;
}

// ---- SkewFrame ----

SkewFrame* SkewFrame::create()
{
    return createFrame<SkewFrame>();
}

void SkewFrame::onEnter(Frame* nextFrame, unsigned int)
{
    if (!_node)
        return;
    _node->setSkewX(_skewX);
    _node->setSkewY(_skewY);
    // Each axis has its own difference, taken from the same neighbour.
    if (_tween) {
        auto* next = sameClass<SkewFrame>(nextFrame, this);
        _betweenSkewX = next->_skewX - _skewX;
        _betweenSkewY = next->_skewY - _skewY;
    }
}

void SkewFrame::apply(float percent)
{
    // If one axis differs, both are written; the other has a difference of 0 and gets its own
    // value again.
    if (_node && _tween && (_betweenSkewX != 0.0f || _betweenSkewY != 0.0f)) {
        _node->setSkewX(_skewX + percent * _betweenSkewX);
        _node->setSkewY(_skewY + percent * _betweenSkewY);
    }
}

Frame* SkewFrame::clone()
{
    SkewFrame* frame = SkewFrame::create();
    if (!frame)
        return nullptr;
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->cloneProperty(this);
    return frame;
}

// ---- RotationSkewFrame ----

RotationSkewFrame* RotationSkewFrame::create()
{
    return createFrame<RotationSkewFrame>();
}

// The fields are named as in SkewFrame, but they go to the node's rotation skew setters, here and
// in apply, not to its plain skew.
void RotationSkewFrame::onEnter(Frame* nextFrame, unsigned int)
{
    if (!_node)
        return;
    _node->setRotationSkewX(_skewX);
    _node->setRotationSkewY(_skewY);
    if (_tween) {
        auto* next = sameClass<RotationSkewFrame>(nextFrame, this);
        _betweenSkewX = next->_skewX - _skewX;
        _betweenSkewY = next->_skewY - _skewY;
    }
}

void RotationSkewFrame::apply(float percent)
{
    if (_node && _tween && (_betweenSkewX != 0.0f || _betweenSkewY != 0.0f)) {
        _node->setRotationSkewX(_skewX + percent * _betweenSkewX);
        _node->setRotationSkewY(_skewY + percent * _betweenSkewY);
    }
}

Frame* RotationSkewFrame::clone()
{
    RotationSkewFrame* frame = RotationSkewFrame::create();
    if (!frame)
        return nullptr;
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->cloneProperty(this);
    return frame;
}

// ---- PositionFrame ----

PositionFrame* PositionFrame::create()
{
    return createFrame<PositionFrame>();
}

void PositionFrame::onEnter(Frame* nextFrame, unsigned int)
{
    if (!_node)
        return;
    _node->setPosition(_position);
    // A neighbour of another class leaves both differences at 0, so apply then does not touch the
    // node.
    if (_tween) {
        auto* next = sameClass<PositionFrame>(nextFrame, this);
        _betweenX = next->_position.x - _position.x;
        _betweenY = next->_position.y - _position.y;
    }
}

void PositionFrame::apply(float percent)
{
    // From (0, 10) to (100, 10) the differences are 100 and 0, and a percent of 0.5 places the
    // node at (50, 10).
    if (_node && _tween && (_betweenX != 0.0f || _betweenY != 0.0f))
        _node->setPosition(_position.x + _betweenX * percent, _position.y + _betweenY * percent);
}

Frame* PositionFrame::clone()
{
    PositionFrame* frame = PositionFrame::create();
    if (!frame)
        return nullptr;
    frame->setPosition(_position);
    frame->cloneProperty(this);
    return frame;
}

// ---- ScaleFrame ----

ScaleFrame* ScaleFrame::create()
{
    return createFrame<ScaleFrame>();
}

void ScaleFrame::onEnter(Frame* nextFrame, unsigned int)
{
    if (!_node)
        return;
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    if (_tween) {
        auto* next = sameClass<ScaleFrame>(nextFrame, this);
        _betweenScaleX = next->_scaleX - _scaleX;
        _betweenScaleY = next->_scaleY - _scaleY;
    }
}

void ScaleFrame::apply(float percent)
{
    // The scale changes by equal steps, not by ratio: from 1 to 3, a percent of 0.5 gives 2.
    if (_node && _tween && (_betweenScaleX != 0.0f || _betweenScaleY != 0.0f)) {
        _node->setScaleX(_scaleX + _betweenScaleX * percent);
        _node->setScaleY(_scaleY + _betweenScaleY * percent);
    }
}

Frame* ScaleFrame::clone()
{
    ScaleFrame* frame = ScaleFrame::create();
    if (!frame)
        return nullptr;
    frame->setScaleX(_scaleX);
    frame->setScaleY(_scaleY);
    frame->cloneProperty(this);
    return frame;
}

// ---- AnchorPointFrame ----

AnchorPointFrame* AnchorPointFrame::create()
{
    return createFrame<AnchorPointFrame>();
}

// The anchor point jumps to its value on entering, even when the tween flag is set.
void AnchorPointFrame::onEnter(Frame*, unsigned int)
{
    if (_node)
        _node->setAnchorPoint(_anchorPoint);
}

Frame* AnchorPointFrame::clone()
{
    AnchorPointFrame* frame = AnchorPointFrame::create();
    if (!frame)
        return nullptr;
    frame->setAnchorPoint(_anchorPoint);
    frame->cloneProperty(this);
    return frame;
}

// ---- InnerActionFrame ----

InnerActionFrame* InnerActionFrame::create()
{
    return createFrame<InnerActionFrame>();
}

void InnerActionFrame::onEnter(Frame*, unsigned int) {}

Frame* InnerActionFrame::clone()
{
    InnerActionFrame* frame = InnerActionFrame::create();
    if (!frame)
        return nullptr;
    frame->setInnerActionType(_innerActionType);
    frame->setStartFrameIndex(_startFrameIndex);
    frame->cloneProperty(this);
    return frame;
}

// ---- ColorFrame ----

ColorFrame* ColorFrame::create()
{
    return createFrame<ColorFrame>();
}

void ColorFrame::onEnter(Frame* nextFrame, unsigned int)
{
    if (!_node)
        return;
    _node->setOpacity(_alpha);
    _node->setColor(_color);
    if (_tween) {
        auto* next = sameClass<ColorFrame>(nextFrame, this);
        // The channels are bytes, but their differences need a sign: fading from 255 to 0 gives
        // -255.
        _betweenAlpha = int(next->_alpha) - int(_alpha);
        _betweenRed = int(next->_color.r) - int(_color.r);
        _betweenGreen = int(next->_color.g) - int(_color.g);
        _betweenBlue = int(next->_color.b) - int(_color.b);
    }
}

void ColorFrame::apply(float percent)
{
    if (!_node || !_tween)
        return;
    // Skipped only when all four channels stay the same; otherwise opacity and colour are both
    // written.
    if (_betweenAlpha == 0 && _betweenRed == 0 && _betweenGreen == 0 && _betweenBlue == 0)
        return;
    // Each channel in float, truncated toward zero; the colour keeps the low
    // eight bits of its channels.
    int alpha = cc::truncateSaturated<int>(float(_alpha) + float(_betweenAlpha) * percent);
    // Red going from 200 to 101 has a difference of -99; a percent of 0.5 gives 150.5, stored as
    // 150.
    cc::Color3B color;
    color.r = uint8_t(cc::truncateSaturated<int>(float(_color.r) + float(_betweenRed) * percent));
    color.g = uint8_t(cc::truncateSaturated<int>(float(_color.g) + float(_betweenGreen) * percent));
    color.b = uint8_t(cc::truncateSaturated<int>(float(_color.b) + float(_betweenBlue) * percent));
    _node->setOpacity(uint8_t(alpha));
    _node->setColor(color);
}

Frame* ColorFrame::clone()
{
    ColorFrame* frame = ColorFrame::create();
    if (!frame)
        return nullptr;
    frame->setAlpha(_alpha);
    frame->setColor(_color);
    frame->cloneProperty(this);
    return frame;
}

// ---- EventFrame ----

EventFrame* EventFrame::create()
{
    // Unlike the other classes this one needs init after allocation. clone goes through here too,
    // which is how a copy gets the flag that cloneProperty does not carry.
    EventFrame* frame = createFrame<EventFrame>();
    if (frame)
        frame->init();
    return frame;
}

void EventFrame::init()
{
    _enterWhenPassed = true;
}

void EventFrame::onEnter(Frame*, unsigned int currentFrameIndex)
{
    // The event is sent when the current index has reached or passed the keyframe. For a keyframe
    // at 30, entering with 30 or 35 sends it and entering with 28 does not. No node is needed.
    if (_frameIndex <= currentFrameIndex)
        emitEvent();
}

Frame* EventFrame::clone()
{
    EventFrame* frame = EventFrame::create();
    if (!frame)
        return nullptr;
    frame->setEvent(_event);
    frame->cloneProperty(this);
    return frame;
}

// ---- ZOrderFrame ----

ZOrderFrame* ZOrderFrame::create()
{
    return createFrame<ZOrderFrame>();
}

void ZOrderFrame::onEnter(Frame*, unsigned int)
{
    // The order is a whole number that switches on entering; the tween flag has no effect on it.
    if (_node)
        _node->setLocalZOrder(_zorder);
}

Frame* ZOrderFrame::clone()
{
    ZOrderFrame* frame = ZOrderFrame::create();
    if (!frame)
        return nullptr;
    frame->setZOrder(_zorder);
    frame->cloneProperty(this);
    return frame;
}

} // namespace timeline
} // namespace ccs
