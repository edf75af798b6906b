/*
 * Turns a touch's x position into a percent and draws the ball and the progress bar to match.
 * onTouchBegan and onTouchMoved share one path: getPercentWithBallPos converts x, setPercent
 * stores and shows the result, and percentChangedEvent reports it. The bar and progress loaders
 * and size changes mark renderers dirty; adaptRenderers then fits them to the content size and
 * calls setPercent again with the stored percent. _barLength ties both directions together, since
 * it maps x to percent and percent to ball position, so the bar has to be fitted before the
 * progress.
 */
#include "ui/Slider.h"

#include "2d/Sprite.h"
#include "base/Touch.h"
#include "math/NumberRange.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetTextures.h"

namespace cc::ui {

Slider::Slider() { setTouchEnabled(true); }

Slider::~Slider() = default;

Slider* Slider::create()
{
    return createWith<Slider>([](Slider* w) { return w->init(); });
}

Ref* Slider::createInstance() { return create(); }

bool Slider::init() { return Widget::init(); }

void Slider::createRenderers()
{
    _barRenderer = Scale9Sprite::create();
    _progressBarRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    _progressBarRenderer->setScale9Enabled(false);
    // Anchored at the middle of its left edge, so the progress grows rightwards from x = 0 as its
    // width changes.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    // Both bars share a z-order, so the order of these two calls puts the progress over the bar.
    // The ball's higher z-order of -1 keeps it above both.
    addProtectedChild(_barRenderer, -2, -1);
    addProtectedChild(_progressBarRenderer, -2, -1);

    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallDisabledRenderer->setVisible(false);
    _slidBallRenderer = Node::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    // The three sprites sit under a plain node; without cascading, a colour or opacity set on that
    // node would not reach them.
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    addProtectedChild(_slidBallRenderer, -1, -1);
}

// ---- loading ----

void Slider::loadBarTexture(const std::string& fileName, TextureResType texType)
{
    if (fileName.empty())
        return;
    // Name and type are kept because copyClassProperties loads the clone's textures from them.
    _textureFile = fileName;
    _barTexType = texType;
    loadWidgetTexture(_barRenderer, fileName, texType);
    refreshDisplayedColorAndOpacity();
    // Marked here directly, so a new texture is fitted even if the content size stays the same.
    // The progress is marked too because its fitted size and length follow the bar's.
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
    updateContentSizeForRenderer(_barRenderer->getContentSize());
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType texType)
{
    if (fileName.empty())
        return;
    _progressBarTextureFile = fileName;
    _progressBarTexType = texType;
    loadWidgetTexture(_progressBarRenderer, fileName, texType);
    refreshDisplayedColorAndOpacity();
    // Set again after loading because the fitting code places this renderer at x = 0 and relies on
    // the left anchor.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    // The full, uncut size. Fitting divides by it and setPercent takes the nine-slice height or
    // the cut width from it. The slider's own size is not updated here: that follows the bar
    // texture alone.
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _progressBarRendererDirty = true;
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                                  TextureResType texType)
{
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType texType)
{
    if (normal.empty())
        return;
    _slidBallNormalTextureFile = normal;
    _ballNTexType = texType;
    loadWidgetTexture(_slidBallNormalRenderer, normal, texType);
    refreshDisplayedColorAndOpacity();
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType texType)
{
    if (pressed.empty())
        return;
    _slidBallPressedTextureFile = pressed;
    _ballPTexType = texType;
    loadWidgetTexture(_slidBallPressedRenderer, pressed, texType);
    refreshDisplayedColorAndOpacity();
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType texType)
{
    if (disabled.empty())
        return;
    _slidBallDisabledTextureFile = disabled;
    _ballDTexType = texType;
    loadWidgetTexture(_slidBallDisabledRenderer, disabled, texType);
    refreshDisplayedColorAndOpacity();
}

// ---- percent ----

void Slider::setPercent(int percent)
{
    // Clamping first keeps the ball between the bar's ends, whatever the caller passes.
    if (percent > 100)
        percent = 100;
    if (percent < 0)
        percent = 0;
    _percent = percent;
    const float share = static_cast<float>(percent) / 100.0f;
    // With a bar length of 200, percent 25 gives a share of 0.25 and a distance of 50: the ball's
    // position is x = 50 and a nine-slice progress becomes 50 wide.
    const float dis = share * _barLength;
    _slidBallRenderer->setPosition(dis, _contentSize.height * 0.5f);
    // A nine-slice progress is resized to the distance, so its caps keep their shape. A plain one
    // is cut to the share of its texture width instead, and the scale set while fitting stretches
    // what remains.
    if (_scale9Enabled)
        _progressBarRenderer->setPreferredSize(Size(dis, _progressBarTextureSize.height));
    else
        _progressCut.apply(_progressBarRenderer, share, _progressBarTextureSize.width);
}

int Slider::getPercentWithBallPos(float x) const
{
    // x = 51 on a bar of length 200 gives 25.5, truncated to 25. While the bar length is still 0,
    // a positive x divides to infinity and ends at 100, a negative one ends at 0, and x = 0 gives
    // NaN and so 0.
    const int percent = truncateSaturated<int>(x / _barLength * 100.0f);
    return percent > 100 ? 100 : (percent < 0 ? 0 : percent);
}

void Slider::addEventListener(const ccSliderCallback& callback) { _eventCallback = callback; }

void Slider::percentChangedEvent()
{
    // The first callback may drop the last outside reference to the slider, yet _ccEventCallback
    // is read after it returns.
    RefHold keep(this);
    // Copies: a callback may replace or clear itself.
    if (ccSliderCallback callback = _eventCallback)
        callback(this, EventType::ON_PERCENTAGE_CHANGED);
    // Read only after the first callback has run, so a change that callback makes to
    // _ccEventCallback already counts for this event.
    if (ccWidgetEventCallback callback = _ccEventCallback)
        callback(this, static_cast<int>(EventType::ON_PERCENTAGE_CHANGED));
}

// ---- touch ----

bool Slider::hitTest(const Vec2& pt)
{
    // Measured against the normal sprite even while the pressed or disabled one is showing, so the
    // grab area does not change with the state. Working in the sprite's own space takes its
    // position and scale into account.
    const Vec2 p = _slidBallNormalRenderer->convertToNodeSpace(pt);
    const Size& ball = _slidBallNormalRenderer->getContentSize();
    return Rect(0, 0, ball.width, ball.height).containsPoint(p);
}

bool Slider::onTouchBegan(Touch* touch, Event* unusedEvent)
{
    // The began callback may remove the slider; the percent and report
    // after it still run on a live object.
    RefHold keep(this);
    const bool pass = Widget::onTouchBegan(touch, unusedEvent);
    // A touch that missed the ball changes no percent and sends no event. The base call comes
    // first because _hit and _touchBeganPosition are read after it.
    if (_hit) {
        const Vec2 nsp = convertToNodeSpace(_touchBeganPosition);
        setPercent(getPercentWithBallPos(nsp.x));
        percentChangedEvent();
    }
    return pass;
}

void Slider::onTouchMoved(Touch* touch, Event* /*unusedEvent*/)
{
    // No hit test, highlight change, callback or forwarding while dragging.
    _touchMovePosition = touch->getLocation();
    // x is not limited to the bar: dragging past either end gives 0 or 100 through the clamp. An
    // event goes out for each move, even when the percent stays the same.
    const Vec2 nsp = convertToNodeSpace(_touchMovePosition);
    setPercent(getPercentWithBallPos(nsp.x));
    percentChangedEvent();
}

void Slider::onTouchEnded(Touch* touch, Event* unusedEvent) { Widget::onTouchEnded(touch, unusedEvent); }

void Slider::onTouchCancelled(Touch* touch, Event* unusedEvent) { Widget::onTouchCancelled(touch, unusedEvent); }

// ---- looks ----

void Slider::showNormalState()
{
    _slidBallNormalRenderer->setVisible(true);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
}

void Slider::showPressedState()
{
    _slidBallNormalRenderer->setVisible(false);
    _slidBallPressedRenderer->setVisible(true);
    _slidBallDisabledRenderer->setVisible(false);
}

void Slider::showDisabledState()
{
    _slidBallNormalRenderer->setVisible(false);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(true);
}

// ---- sizes ----

std::string Slider::getDescription() const { return "Slider"; }

Node* Slider::getVirtualRenderer() { return _barRenderer; }

Size Slider::getVirtualRendererSize() const { return _barRenderer->getContentSize(); }

void Slider::onSizeChanged()
{
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::adaptRenderers()
{
    // The bar goes first: it sets _barLength, which the progress step uses through setPercent. In
    // the other order the progress would be drawn with the length from before the resize.
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        progressBarRendererScaleChangedWithSize();
        _progressBarRendererDirty = false;
    }
}

// Fits the bar to the content size in one of three ways: a preferred size, scale 1 when the widget
// takes its size from the texture, or a stretch of the plain texture. Each branch sets _barLength
// to the content width, even the one that returns early, so touches are converted with the current
// width.
void Slider::barRendererScaleChangedWithSize()
{
    const Size& size = _contentSize;
    if (isUnifySizeEnabled()) {
        _barLength = size.width;
        _barRenderer->setPreferredSize(size);
    } else if (isIgnoreContentAdaptWithSize()) {
        _barRenderer->setScale(1.0f);
        _barLength = size.width;
    } else {
        _barLength = size.width;
        if (_scale9Enabled) {
            _barRenderer->setPreferredSize(size);
        } else {
            const Size textureSize = _barRenderer->getContentSize();
            // Nothing to stretch yet, and the divisions below would be by zero.
            if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
                _barRenderer->setScale(1.0f);
                return;
            }
            // A 100 x 20 texture in a 200 x 40 slider gets scales of 2 and 2.
            _barRenderer->setScaleX(size.width / textureSize.width);
            _barRenderer->setScaleY(size.height / textureSize.height);
        }
    }
    _barRenderer->setPosition(size.width / 2.0f, size.height / 2.0f);
    // The ball's place depends on the length and height just changed, so the stored percent is
    // applied again, without an event.
    setPercent(_percent);
}

void Slider::progressBarRendererScaleChangedWithSize()
{
    const Size& size = _contentSize;
    if (isUnifySizeEnabled()) {
        _progressBarRenderer->setPreferredSize(size);
    } else if (isIgnoreContentAdaptWithSize()) {
        if (!_scale9Enabled) {
            const Size& ptextureSize = _progressBarTextureSize;
            // Scaled from the progress texture's own size, not the bar's, so the two images may
            // differ in size and still cover the same area at 100 percent.
            if (ptextureSize.width > 0.0f && ptextureSize.height > 0.0f) {
                _progressBarRenderer->setScaleX(size.width / ptextureSize.width);
                _progressBarRenderer->setScaleY(size.height / ptextureSize.height);
            } else {
                _progressBarRenderer->setScale(1.0f);
            }
        }
    } else if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(size);
        // Read back after resizing so that setPercent below takes the new height; it then narrows
        // the width from full to the percent's share.
        _progressBarTextureSize = _progressBarRenderer->getContentSize();
    } else {
        const Size& ptextureSize = _progressBarTextureSize;
        if (ptextureSize.width <= 0.0f || ptextureSize.height <= 0.0f) {
            _progressBarRenderer->setScale(1.0f);
            return;
        }
        _progressBarRenderer->setScaleX(size.width / ptextureSize.width);
        _progressBarRenderer->setScaleY(size.height / ptextureSize.height);
    }
    _progressBarRenderer->setPosition(0.0f, size.height / 2.0f);
    setPercent(_percent);
}

// ---- nine-slicing and insets ----

void Slider::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    _progressBarRenderer->setScale9Enabled(enabled);
    if (enabled) {
        // Saved before the call below, which overwrites _prevIgnoreSize with false. Without it,
        // turning nine-slicing off could not bring back the earlier setting.
        const bool ignoreBefore = isIgnoreContentAdaptWithSize();
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        // _scale9Enabled is already false here, so ignoreContentAdaptWithSize accepts a true
        // value.
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    // The setters pass insets on only while nine-slicing is on; calling them again hands over
    // values stored while it was off.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRebderer(_capInsetsProgressBarRenderer);
}

void Slider::ignoreContentAdaptWithSize(bool ignore)
{
    // A nine-slice slider keeps the size it is given, so a request to follow the texture size is
    // dropped, and _prevIgnoreSize stays as it was.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void Slider::setCapInsets(const Rect& capInsets)
{
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRebderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets)
{
    // Stored even when not applied, so setScale9Enabled can apply it later.
    _capInsetsBarRenderer = capInsets;
    if (_scale9Enabled)
        _barRenderer->setCapInsets(capInsets);
}

void Slider::setCapInsetProgressBarRebderer(const Rect& capInsets)
{
    _capInsetsProgressBarRenderer = capInsets;
    if (_scale9Enabled)
        _progressBarRenderer->setCapInsets(capInsets);
}

// ---- cloning ----

Widget* Slider::createCloneInstance() { return Slider::create(); }

void Slider::copyClassProperties(Widget* widget)
{
    auto* model = dynamic_cast<Slider*>(widget);
    if (!model)
        return;
    _prevIgnoreSize = model->_prevIgnoreSize;
    // Set before the textures load, so both bars are already in the right mode when their sizes
    // are measured.
    setScale9Enabled(model->_scale9Enabled);
    loadBarTexture(model->_textureFile, model->_barTexType);
    loadProgressBarTexture(model->_progressBarTextureFile, model->_progressBarTexType);
    loadSlidBallTextureNormal(model->_slidBallNormalTextureFile, model->_ballNTexType);
    loadSlidBallTexturePressed(model->_slidBallPressedTextureFile, model->_ballPTexType);
    loadSlidBallTextureDisabled(model->_slidBallDisabledTextureFile, model->_ballDTexType);
    // Silent, so cloning reports no change. If the bar length is not known yet, the percent is
    // still stored and adaptRenderers places the ball later.
    setPercent(model->getPercent());
    _eventCallback = model->_eventCallback;
    _ccEventCallback = model->_ccEventCallback;
}

} // namespace cc::ui
