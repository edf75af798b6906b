/*
 * Draws an on/off switch as a strip of parts sliding behind a mask, and turns touches into its
 * state. One number, the slider position, drives the drawing: the sprite clamps it between its off
 * and on ends and places each part from it. The control holds the boolean state, converts a drag
 * into slider positions, and on release picks a state and slides the strip to the matching end
 * through a tween that calls back into the sprite. Initialisation has to succeed before the layout
 * may run, because the layout uses the sprites, stencil and mask texture unchecked.
 */
#include "ui/extension/ControlSwitch.h"

#include "2d/drawnodes/ClippingNode.h"
#include "2d/text/Label.h"
#include "base/Log.h"
#include "base/Touch.h"
#include "renderer/Texture2D.h"

namespace cc::extension {

namespace {
// Tints the thumb while a touch holds it; white brings back its own colours at the end of the
// touch.
const Color3B kGrey(166, 166, 166);
}

// ---- ControlSwitchSprite ----

ControlSwitchSprite* ControlSwitchSprite::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                                 Sprite* thumbSprite, Label* onLabel, Label* offLabel)
{
    return createWith<ControlSwitchSprite>([&](ControlSwitchSprite* s) {
        return s->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

ControlSwitchSprite::ControlSwitchSprite() = default;

// The clipper is absent from this list because it is held only as a child of the sprite.
ControlSwitchSprite::~ControlSwitchSprite()
{
    swapRetained(_onSprite, static_cast<Sprite*>(nullptr));
    swapRetained(_offSprite, static_cast<Sprite*>(nullptr));
    swapRetained(_thumbSprite, static_cast<Sprite*>(nullptr));
    swapRetained(_onLabel, static_cast<Label*>(nullptr));
    swapRetained(_offLabel, static_cast<Label*>(nullptr));
    swapRetained(_clipperStencil, static_cast<Sprite*>(nullptr));
    swapRetained(_maskTexture, static_cast<Texture2D*>(nullptr));
}

// Builds the strip in its on position. The labels may be null, and each is then left out of both
// the clipper and the layout.
bool ControlSwitchSprite::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                             Sprite* thumbSprite, Label* onLabel, Label* offLabel)
{
    // Sizes and the mask's texture are read below.
    if (!maskSprite || !maskSprite->getTexture() || !onSprite || !offSprite || !thumbSprite) {
        log("ControlSwitch: a sprite is missing");
        return false;
    }
    if (!Sprite::initWithTexture(maskSprite->getTexture()))
        return false;

    _onPosition = 0;
    // The off end lies left of the on end by the on part's width less half a thumb. With an on
    // part 100 wide and a thumb 40 wide it is 20 - 100 = -80, which brings the thumb's centre to
    // 20 and its left edge to 0.
    _offPosition = thumbSprite->getContentSize().width / 2 - onSprite->getContentSize().width;
    _sliderXPosition = _onPosition;

    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);

    _clipper = ClippingNode::create();
    Sprite* stencil = Sprite::createWithTexture(maskSprite->getTexture());
    if (!_clipper || !stencil)
        return false;
    // The stencil is kept in a field as well as given to the clipper, since each layout positions
    // it again.
    swapRetained(_clipperStencil, stencil);
    _clipper->setAlphaThreshold(0.1f);
    _clipper->setStencil(_clipperStencil);

    // The parts share one z order, so they draw in the order added: the thumb goes last to lie
    // over the others.
    _clipper->addChild(onSprite);
    _clipper->addChild(offSprite);
    if (onLabel)
        _clipper->addChild(onLabel);
    if (offLabel)
        _clipper->addChild(offLabel);
    _clipper->addChild(thumbSprite);
    addChild(_clipper);

    // The mask texture must be stored before the two calls below, which read its size.
    setMaskTexture(maskSprite->getTexture());
    setContentSize(_maskTexture->getContentSize());
    needsLayout();
    return true;
}

// Places the parts from the slider position. With on and off parts 100 wide and the slider at -80,
// the on centre is 50 - 80 = -30, the off centre 100 + 50 - 80 = 70, and the thumb sits on their
// seam at 100 - 80 = 20. The stencil stays centred, so the window stands still while the strip
// moves.
void ControlSwitchSprite::needsLayout()
{
    const Size onSize = _onSprite->getContentSize();
    const Size offSize = _offSprite->getContentSize();
    const Size thumbSize = _thumbSprite->getContentSize();
    const Size maskSize = _maskTexture->getContentSize();
    const float x = _sliderXPosition;

    _onSprite->setPosition(Vec2(onSize.width / 2 + x, onSize.height / 2));
    _offSprite->setPosition(Vec2(onSize.width + offSize.width / 2 + x, offSize.height / 2));
    _thumbSprite->setPosition(Vec2(onSize.width + x, maskSize.height / 2));
    _clipperStencil->setPosition(Vec2(maskSize.width / 2, maskSize.height / 2));
    if (_onLabel) {
        _onLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Each label is shifted a sixth of the thumb's width away from the seam that the thumb
        // covers: 10 points for a thumb 60 wide.
        _onLabel->setPosition(Vec2(_onSprite->getPosition().x - thumbSize.width / 6, onSize.height / 2));
    }
    if (_offLabel) {
        _offLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _offLabel->setPosition(Vec2(_offSprite->getPosition().x + thumbSize.width / 6, offSize.height / 2));
    }
    setFlippedY(true);
}

void ControlSwitchSprite::setSliderXPosition(float sliderXPosition)
{
    if (sliderXPosition <= _offPosition)
        sliderXPosition = _offPosition;
    else if (sliderXPosition >= _onPosition)
        sliderXPosition = _onPosition;
    _sliderXPosition = sliderXPosition;
    needsLayout();
}

void ControlSwitchSprite::updateTweenAction(float value, const std::string&)
{
    setSliderXPosition(value);
}

void ControlSwitchSprite::setMaskTexture(Texture2D* texture)
{
    swapRetained(_maskTexture, texture);
}

void ControlSwitchSprite::setOnSprite(Sprite* sprite)
{
    swapRetained(_onSprite, sprite);
}

void ControlSwitchSprite::setOffSprite(Sprite* sprite)
{
    swapRetained(_offSprite, sprite);
}

void ControlSwitchSprite::setThumbSprite(Sprite* sprite)
{
    swapRetained(_thumbSprite, sprite);
}

void ControlSwitchSprite::setOnLabel(Label* label)
{
    swapRetained(_onLabel, label);
}

void ControlSwitchSprite::setOffLabel(Label* label)
{
    swapRetained(_offLabel, label);
}

// ---- ControlSwitch ----

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite)
{
    return createWith<ControlSwitch>(
        [&](ControlSwitch* s) { return s->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite); });
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                     Label* onLabel, Label* offLabel)
{
    return createWith<ControlSwitch>([&](ControlSwitch* s) {
        return s->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

ControlSwitch::ControlSwitch() = default;

ControlSwitch::~ControlSwitch()
{
    swapRetained(_switchSprite, static_cast<ControlSwitchSprite*>(nullptr));
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite)
{
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel)
{
    if (!Control::init())
        return false;
    // Matches the slider's starting place at the on end; no event is sent for this first state.
    _on = true;
    ControlSwitchSprite* sprite =
        ControlSwitchSprite::create(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    if (!sprite)
        return false;
    swapRetained(_switchSprite, sprite);
    // Centring the sprite at half its size lets its lower left corner meet the control's origin,
    // so touch positions in the control's space can be compared with the sprite's width.
    _switchSprite->setPosition(
        Vec2(_switchSprite->getContentSize().width / 2, _switchSprite->getContentSize().height / 2));
    addChild(_switchSprite);
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(_switchSprite->getContentSize());
    return true;
}

void ControlSwitch::setOn(bool isOn)
{
    setOn(isOn, false);
}

// The state changes at once and the event goes out before an animated slide has finished, so a
// listener reading isOn() gets the new state while the parts are still moving. The tween starts
// from the current slider position, which lets a released drag continue from where it was.
void ControlSwitch::setOn(bool isOn, bool animated)
{
    _on = isOn;
    if (_switchSprite) {
        const float target = _on ? _switchSprite->getOnPosition() : _switchSprite->getOffPosition();
        if (animated)
            _switchSprite->runAction(
                ActionTween::create(0.2f, "sliderXPosition", _switchSprite->getSliderXPosition(), target));
        else
            _switchSprite->setSliderXPosition(target);
    }
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSwitch::setEnabled(bool enabled)
{
    _enabled = enabled;
    if (_switchSprite)
        _switchSprite->setOpacity(enabled ? 255 : 128);
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch)
{
    return convertToNodeSpace(touch->getLocation());
}

bool ControlSwitch::onTouchBegan(Touch* touch, Event*)
{
    // A switch made without its sprites (never initialised) takes no touch.
    if (!_switchSprite || !isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    _moved = false;
    const Vec2 location = locationFromTouch(touch);
    // Remembers the gap between finger and slider so that the strip does not jump on the first
    // move. A touch at 70 with the slider at 0 stores 70; moving to 40 then gives a slider
    // position of -30.
    _initialTouchXPosition = location.x - _switchSprite->getSliderXPosition();
    _switchSprite->getThumbSprite()->setColor(kGrey);
    _switchSprite->needsLayout();
    return true;
}

void ControlSwitch::onTouchMoved(Touch* touch, Event*)
{
    if (!_switchSprite)
        return;
    const Vec2 location = locationFromTouch(touch);
    _switchSprite->setSliderXPosition(location.x - _initialTouchXPosition);
    _moved = true;
}

// After a drag the finger's position decides, not the slider's: on a switch 120 wide, a release at
// 60 or beyond means on. Without a move the state flips.
void ControlSwitch::onTouchEnded(Touch* touch, Event*)
{
    if (!_switchSprite)
        return;
    const Vec2 location = locationFromTouch(touch);
    _switchSprite->getThumbSprite()->setColor(Color3B::WHITE);
    if (_moved)
        setOn(location.x >= _switchSprite->getContentSize().width / 2, true);
    else
        setOn(!_on, true);
}

// A cancelled touch settles the switch just as a lifted one does, including the event.
void ControlSwitch::onTouchCancelled(Touch* touch, Event* event)
{
    onTouchEnded(touch, event);
}

} // namespace cc::extension
