/*
 * Builds a slider from four sprites and turns touches into a float value. A touch goes through
 * locationFromTouch, which clamps it to the track, then valueForLocation, which scales it to the
 * range, and ends in setValue. There the value is clamped and stored, needsLayout moves the thumbs
 * and cuts the bar, and VALUE_CHANGED goes out last, so a handler finds the sprites already in
 * place. Both thumbs share one x, and dragging only swaps which of them is visible.
 */
#include "ui/extension/ControlSlider.h"

#include "2d/Sprite.h"
#include "base/Log.h"
#include "base/Touch.h"

#include <algorithm>

namespace cc::extension {

namespace {
const Color3B kGrey(166, 166, 166);
}

ControlSlider* ControlSlider::create(const std::string& bgFile, const std::string& progressFile,
                                     const std::string& thumbFile)
{
    // A file that gives no sprite is passed on as null and turned down by initWithSprites, so no
    // check is needed here.
    return create(Sprite::create(bgFile), Sprite::create(progressFile), Sprite::create(thumbFile));
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite)
{
    return createWith<ControlSlider>(
        [&](ControlSlider* s) { return s->initWithSprites(backgroundSprite, progressSprite, thumbSprite); });
}

ControlSlider* ControlSlider::create(const std::string& bgFile, const std::string& progressFile,
                                     const std::string& thumbFile, const std::string& selectedThumbSpriteFile)
{
    return create(Sprite::create(bgFile), Sprite::create(progressFile), Sprite::create(thumbFile),
                  Sprite::create(selectedThumbSpriteFile));
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                     Sprite* selectedThumbSprite)
{
    return createWith<ControlSlider>([&](ControlSlider* s) {
        return s->initWithSprites(backgroundSprite, progressSprite, thumbSprite, selectedThumbSprite);
    });
}

ControlSlider::ControlSlider() = default;

ControlSlider::~ControlSlider()
{
    swapRetained(_thumbSprite, static_cast<Sprite*>(nullptr));
    swapRetained(_selectedThumbSprite, static_cast<Sprite*>(nullptr));
    swapRetained(_progressSprite, static_cast<Sprite*>(nullptr));
    swapRetained(_backgroundSprite, static_cast<Sprite*>(nullptr));
}

// The thumb is checked here because its texture and rectangle are read at once; the other two
// sprites are left to the four-sprite overload, which also rejects a copy that could not be made.
bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite)
{
    if (!thumbSprite) {
        log("ControlSlider: a sprite is missing");
        return false;
    }
    Sprite* selected = Sprite::createWithTexture(thumbSprite->getTexture(), thumbSprite->getTextureRect(), false);
    if (selected)
        selected->setColor(kGrey);
    return initWithSprites(backgroundSprite, progressSprite, thumbSprite, selected);
}

// The setters keep the references and addChild puts the sprites in the tree. setValue has to come
// last, as its layout step needs all four sprites and a range that is already set.
bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                    Sprite* selectedThumbSprite)
{
    // Sizes, textures and rectangles of all four are read below.
    if (!backgroundSprite || !progressSprite || !thumbSprite || !selectedThumbSprite) {
        log("ControlSlider: a sprite is missing");
        return false;
    }
    if (!Control::init())
        return false;
    ignoreAnchorPointForPosition(false);
    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);
    setSelectedThumbSprite(selectedThumbSprite);

    // Both boxes are taken where the caller left the sprites, before they are moved below. A
    // 200x20 track and a 30x30 thumb centred on the same point give a content size of 200x30.
    const Rect maxRect = ControlMath::boundingUnion(backgroundSprite->getBoundingBox(), thumbSprite->getBoundingBox());
    setContentSize(maxRect.size);
    const Size size = getContentSize();

    backgroundSprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    backgroundSprite->setPosition(Vec2(size.width / 2, size.height / 2));
    addChild(backgroundSprite);

    // Anchored at its left edge, the bar keeps its start at x = 0 when its width is cut, and so
    // grows to the right.
    progressSprite->setAnchorPoint(Vec2(0.0f, 0.5f));
    progressSprite->setPosition(Vec2(0.0f, size.height / 2));
    addChild(progressSprite);

    thumbSprite->setPosition(Vec2(0.0f, size.height / 2));
    addChild(thumbSprite);
    selectedThumbSprite->setPosition(Vec2(0.0f, size.height / 2));
    selectedThumbSprite->setVisible(false);
    addChild(selectedThumbSprite);

    // Written directly rather than through the range setters, each of which would send its own
    // VALUE_CHANGED.
    _minimumValue = _minimumAllowedValue = 0.0f;
    _maximumValue = _maximumAllowedValue = 1.0f;
    setValue(_minimumValue);
    return true;
}

void ControlSlider::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_thumbSprite)
        _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlSlider::setValue(float value)
{
    value = std::max(value, _minimumValue);
    value = std::min(value, _maximumValue);
    _value = value;
    needsLayout();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

// Overwrites the allowed minimum too, so a narrower touch limit has to be set after this call. The
// range is never left empty: with a maximum of 1, a minimum of 5 moves the maximum to 6, and
// setValue then lifts a lower value to 5.
void ControlSlider::setMinimumValue(float minimumValue)
{
    _minimumValue = minimumValue;
    _minimumAllowedValue = minimumValue;
    if (_minimumValue >= _maximumValue)
        _maximumValue = _minimumValue + 1.0f;
    setValue(_value);
}

// Mirror of setMinimumValue: with a minimum of 0, a maximum of -2 moves the minimum to -3.
void ControlSlider::setMaximumValue(float maximumValue)
{
    _maximumValue = maximumValue;
    _maximumAllowedValue = maximumValue;
    if (_maximumValue <= _minimumValue)
        _minimumValue = _maximumValue - 1.0f;
    setValue(_value);
}

// Swaps the held reference only, like the three setters below: the child list and positions are
// untouched, which is why initWithSprites adds and places the sprites itself.
void ControlSlider::setThumbSprite(Sprite* sprite)
{
    swapRetained(_thumbSprite, sprite);
}

void ControlSlider::setSelectedThumbSprite(Sprite* sprite)
{
    swapRetained(_selectedThumbSprite, sprite);
}

void ControlSlider::setProgressSprite(Sprite* sprite)
{
    swapRetained(_progressSprite, sprite);
}

void ControlSlider::setBackgroundSprite(Sprite* sprite)
{
    swapRetained(_backgroundSprite, sprite);
}

bool ControlSlider::isTouchInside(Touch* touch)
{
    if (!_thumbSprite)
        return Control::isTouchInside(touch);
    // getBoundingBox is in the parent's space, so the touch has to be taken there as well.
    Vec2 location = touch->getLocation();
    if (Node* parent = getParent())
        location = parent->convertToNodeSpace(location);
    Rect box = getBoundingBox();
    const float thumbWidth = _thumbSprite->getContentSize().width;
    // The thumb's centre runs from one end of the track to the other, so half of it sticks out at
    // each end and must still be grabbable. A box from 0 to 200 with a 30 wide thumb accepts -15
    // to 215.
    box.origin.x -= thumbWidth / 2;
    box.size.width += thumbWidth;
    return box.containsPoint(location);
}

Vec2 ControlSlider::locationFromTouch(Touch* touch)
{
    Vec2 location = convertToNodeSpace(touch->getLocation());
    const float width = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0.0f;
    location.x = std::max(location.x, 0.0f);
    location.x = std::min(location.x, width);
    return location;
}

// Maps x linearly to the range: on a 200 wide track with values 10 to 30, x = 150 is a share of
// 0.75 and gives 25. The allowed limits are applied here and not in setValue, so they bind touches
// while code may still set values beyond them.
float ControlSlider::valueForLocation(const Vec2& location) const
{
    const float width = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0.0f;
    // A track without width stands at its left end (the plain step divides
    // by the width).
    const float share = width > 0 ? location.x / width : 0.0f;
    float value = _minimumValue + share * (_maximumValue - _minimumValue);
    value = std::min(value, _maximumAllowedValue);
    value = std::max(value, _minimumAllowedValue);
    return value;
}

// The inverse of valueForLocation: 25 in a range of 10 to 30 is a fraction of 0.75, which puts the
// thumbs at x = 150 on a 200 wide track.
void ControlSlider::needsLayout()
{
    if (!_thumbSprite || !_selectedThumbSprite || !_backgroundSprite || !_progressSprite)
        return;
    const float range = _maximumValue - _minimumValue;
    // An empty range puts the thumb at the left end instead of dividing by 0.
    float fraction = range != 0 ? (_value - _minimumValue) / range : 0.0f;
    // Only NaN differs from itself. A NaN value gets through both clamps in setValue, because its
    // comparisons are false, and would otherwise end up as a sprite position.
    if (!(fraction == fraction))
        fraction = 0;
    const float x = fraction * _backgroundSprite->getContentSize().width;

    _thumbSprite->setPosition(Vec2(x, _thumbSprite->getPosition().y));
    _selectedThumbSprite->setPosition(Vec2(x, _selectedThumbSprite->getPosition().y));

    // The bar shows the left part of its image, up to the thumb.
    Rect rect = _progressSprite->getTextureRect();
    // Only the width changes, so the image is cut off and not squeezed; at the minimum the width
    // is 0 and no bar shows.
    rect.size.width = x;
    _progressSprite->setTextureRect(rect, _progressSprite->isTextureRectRotated(), rect.size);
}

// The thumb jumps to the touch at once. Selection and thumbs are switched before setValue, so a
// handler of its event already sees the slider as selected.
bool ControlSlider::onTouchBegan(Touch* touch, Event*)
{
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    const Vec2 location = locationFromTouch(touch);
    setSelected(true);
    _thumbSprite->setVisible(false);
    _selectedThumbSprite->setVisible(true);
    setValue(valueForLocation(location));
    return true;
}

// There is no inside test: once begun, a drag goes on outside the slider, with x held to the
// track's ends.
void ControlSlider::onTouchMoved(Touch* touch, Event*)
{
    setValue(valueForLocation(locationFromTouch(touch)));
}

void ControlSlider::onTouchEnded(Touch*, Event*)
{
    // A VALUE_CHANGED target may drop the last other reference.
    RefHold hold(this);
    // The final value is read back from the thumb, where the last layout put it, and not from the
    // touch. The selection is cleared only afterwards, so the handler of this last event still
    // sees the slider as selected.
    if (isSelected() && _thumbSprite)
        setValue(valueForLocation(_thumbSprite->getPosition()));
    if (_thumbSprite)
        _thumbSprite->setVisible(true);
    if (_selectedThumbSprite)
        _selectedThumbSprite->setVisible(false);
    setSelected(false);
}

} // namespace cc::extension
