/*
 * Draws a bar whose visible part follows a percentage, either by cutting the source sprite's
 * texture rectangle or, with nine-slicing, by setting a shorter preferred width. Loading an image
 * records its natural size and fits it to the widget, while a size change only marks the renderer
 * dirty and leaves the fitting to adaptRenderers. Fitting sets _totalLength, which the percent
 * update and the right-hand placement both read, so updateProgressBar does nothing while it is
 * zero.
 */
#include "ui/LoadingBar.h"

#include "2d/Sprite.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetTextures.h"

#include <algorithm>
#include <cmath>

namespace cc::ui {

// ---- the cut ----

BarImageCut::~BarImageCut()
{
    if (_source)
        _source->release();
}

void BarImageCut::apply(Scale9Sprite* renderer, float share, float naturalWidth)
{
    Sprite* sprite = renderer->getSprite();
    if (!sprite)
        return;
    // Comparing pointers is enough because _source is retained: its address cannot be reused by a
    // new sprite while it is held here.
    if (sprite != _source) {
        // A sprite not seen before has not been cut yet: its rectangle is
        // its whole frame.
        sprite->retain();
        if (_source)
            _source->release();
        _source = sprite;
        _frame = sprite->getTextureRect();
    }
    Rect rect = sprite->getTextureRect();
    // The bound comes from the stored full frame, not the current rectangle, so a bar cut short
    // can grow again. With a frame from x = 10 to 160 and a natural width of 200, a share of 0.5
    // gives 100, while 0.9 gives 180 and is held to 150.
    const float room = std::max(0.0f, _frame.getMaxX() - rect.origin.x);
    rect.size.width = std::clamp(share * naturalWidth, 0.0f, room);
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

// ---- the bar ----

LoadingBar::LoadingBar() = default;

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create()
{
    return createWith<LoadingBar>([](LoadingBar* w) { return w->init(); });
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage)
{
    return createWith<LoadingBar>([&](LoadingBar* w) {
        // init has to succeed first, since loadTexture uses _barRenderer, which is null until
        // createRenderers has run.
        if (!w->init())
            return false;
        w->loadTexture(textureName);
        w->setPercent(percentage);
        return true;
    });
}

Ref* LoadingBar::createInstance() { return create(); }

void LoadingBar::createRenderers()
{
    _barRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer, -1, -1);
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType)
{
    if (texture.empty())
        return;
    _renderBarTexType = texType;
    _textureFile = texture;
    loadWidgetTexture(_barRenderer, texture, texType);
    _barRendererTextureSize = _barRenderer->getContentSize();

    // A nine-sliced bar has no source here, so it is anchored by direction but not flipped.
    Sprite* source = _scale9Enabled ? nullptr : _barRenderer->getSprite();
    switch (_direction) {
    case Direction::LEFT:
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        if (source)
            source->setFlippedX(false);
        break;
    case Direction::RIGHT:
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        // Mirrored, the image's left part sits at the bar's right edge. The cut keeps that part,
        // so the bar fills from right to left.
        if (source)
            source->setFlippedX(true);
        break;
    default:
        break;
    }
    _barRenderer->setCapInsets(_capInsets);
    refreshDisplayedColorAndOpacity();
    barRendererScaleChangedWithSize();
    updateContentSizeForRenderer(_barRendererTextureSize);
    // The content size may just have changed, so the next adaptRenderers fits the bar once more.
    _barRendererAdaptDirty = true;
}

void LoadingBar::setDirection(Direction direction)
{
    if (_direction == direction)
        return;
    _direction = direction;
    Sprite* source = _scale9Enabled ? nullptr : _barRenderer->getSprite();
    switch (_direction) {
    case Direction::LEFT:
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        _barRenderer->setPosition(0.0f, _contentSize.height * 0.5f);
        if (source)
            source->setFlippedX(false);
        break;
    case Direction::RIGHT:
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        _barRenderer->setPosition(_totalLength, _contentSize.height * 0.5f);
        if (source)
            source->setFlippedX(true);
        break;
    default:
        break;
    }
}

void LoadingBar::setPercent(float percent)
{
    // NaN passes both bounds of the plain clamp: it would be stored and never
    // equal itself, so it counts as 0.
    if (std::isnan(percent))
        percent = 0.0f;
    if (percent > 100.0f)
        percent = 100.0f;
    if (percent < 0.0f)
        percent = 0.0f;
    if (_percent == percent)
        return;
    _percent = percent;
    updateProgressBar();
}

void LoadingBar::updateProgressBar()
{
    if (_totalLength <= 0.0f)
        return;
    // At 25 percent of a length of 200, a nine-sliced bar becomes 50 wide. A plain image 120 wide
    // is cut to 30, which a fitted scale of 200/120 also shows as 50.
    const float share = _percent / 100.0f;
    if (_scale9Enabled)
        _barRenderer->setPreferredSize(Size(share * _totalLength, _contentSize.height));
    else
        _cut.apply(_barRenderer, share, _barRendererTextureSize.width);
}

void LoadingBar::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    if (enabled) {
        // Read beforehand and stored afterwards, because ignoreContentAdaptWithSize(false)
        // overwrites _prevIgnoreSize with false.
        const bool ignoreBefore = isIgnoreContentAdaptWithSize();
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        // _scale9Enabled is already false here, so a stored true is not turned away by the guard
        // in ignoreContentAdaptWithSize.
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    setCapInsets(_capInsets);
    updateProgressBar();
}

void LoadingBar::setCapInsets(const Rect& capInsets)
{
    _capInsets = capInsets;
    if (_scale9Enabled)
        _barRenderer->setCapInsets(capInsets);
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore)
{
    // A nine-sliced bar takes its size from the widget, so following the image's size is refused
    // in that mode.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

std::string LoadingBar::getDescription() const { return "LoadingBar"; }

Node* LoadingBar::getVirtualRenderer() { return _barRenderer; }

// The size of the whole image as loaded, so the percent shown does not affect it.
Size LoadingBar::getVirtualRendererSize() const { return _barRendererTextureSize; }

void LoadingBar::onSizeChanged()
{
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers()
{
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
}

// Sets the full length and the scale for one of three cases: unified size, size taken from the
// image, or size set on the widget.
void LoadingBar::barRendererScaleChangedWithSize()
{
    const Size& size = _contentSize;
    if (isUnifySizeEnabled()) {
        _totalLength = size.width;
        updateProgressBar();
    } else if (isIgnoreContentAdaptWithSize()) {
        if (!_scale9Enabled) {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
    } else {
        _totalLength = size.width;
        if (_scale9Enabled) {
            _barRenderer->setPreferredSize(Size(_percent / 100.0f * _totalLength, size.height));
        } else {
            const Size& textureSize = _barRendererTextureSize;
            // An image without width or height would make the scale divisions below divide by
            // zero.
            if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
                _barRenderer->setScale(1.0f);
                return;
            }
            _barRenderer->setScaleX(size.width / textureSize.width);
            _barRenderer->setScaleY(size.height / textureSize.height);
        }
    }
    placeBar();
}

void LoadingBar::placeBar()
{
    switch (_direction) {
    case Direction::LEFT:
        _barRenderer->setPosition(0.0f, _contentSize.height * 0.5f);
        break;
    case Direction::RIGHT:
        // The anchor is the bar's right edge, so it stays at the full length while the left edge
        // moves.
        _barRenderer->setPosition(_totalLength, _contentSize.height * 0.5f);
        break;
    default:
        break;
    }
}

Widget* LoadingBar::createCloneInstance() { return LoadingBar::create(); }

void LoadingBar::copyClassProperties(Widget* widget)
{
    auto* model = dynamic_cast<LoadingBar*>(widget);
    if (!model)
        return;
    _prevIgnoreSize = model->_prevIgnoreSize;
    // Nine-slicing is set before loading, which checks it when choosing a sprite to flip. The
    // percent follows the image because the cut needs its natural width, and the direction then
    // flips the sprite already loaded.
    setScale9Enabled(model->_scale9Enabled);
    loadTexture(model->_textureFile, model->_renderBarTexType);
    setCapInsets(model->_capInsets);
    setPercent(model->_percent);
    setDirection(model->_direction);
}

} // namespace cc::ui
