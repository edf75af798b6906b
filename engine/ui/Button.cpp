/*
 * Draws a button from three nine-slice renderers (normal, pressed, disabled) with a title label
 * over them. Loading an image or changing the size only marks a look dirty; adaptRenderers later
 * fits each dirty look to the content size and, for the normal and pressed looks, records the
 * scale it rests at. The press-state methods switch visibility and zoom relative to those rest
 * scales, so they depend on the adaptation having run. Title and normal image can both decide the
 * content size, depending on the unify, ignore-size and nine-slice flags.
 */
#include "ui/Button.h"

#include "2d/actions/ActionInterval.h"
#include "2d/text/Label.h"
#include "2d/Sprite.h"
#include "base/Log.h"
#include "math/NumberRange.h"
#include "platform/FileUtils.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetTextures.h"

#include <algorithm>
#include <cmath>

namespace cc::ui {

namespace {

// Seconds for the zoom in either direction, about three frames at 60 frames per second.
constexpr float kZoomActionTime = 0.05f;

// Loads `name` of `type` into `renderer` unless it is empty or the stored
// name and type; false when nothing was done. `loaded` becomes true only
// when the renderer holds an image afterwards: a file that cannot be read or
// a frame the cache lacks leaves whatever the renderer had. (The plain step
// sets it after any attempt, so a missing pressed image made the button
// vanish while held instead of giving the zoom feedback.)
bool loadLook(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type, std::string& storedName,
              Widget::TextureResType& storedType, Size& textureSize, bool& loaded)
{
    // An empty name therefore cannot clear an image that is already loaded; it leaves the look as
    // it is.
    if (name.empty() || (name == storedName && type == storedType))
        return false;
    // Name and type are stored before the outcome is known, so cloning copies the request itself,
    // and asking again for the same pair does nothing.
    storedName = name;
    storedType = type;
    loadWidgetTexture(renderer, name, type);
    textureSize = renderer->getContentSize();
    const Sprite* image = renderer->getSprite();
    // The press looks and the size choice branch on this flag, so it has to reflect the image
    // really held, not the attempt.
    loaded = image != nullptr && image->getTexture() != nullptr;
    return true;
}

// Cap insets for an image of `textureSize`: an axis whose inset is larger
// than the image is dropped.
Rect restrictedInsets(const Rect& insets, const Size& textureSize)
{
    // The axes are judged separately and an equal size is kept. Insets 40 wide and 10 high on a 32
    // by 32 image lose x and width but keep y and height.
    Rect r = insets;
    if (textureSize.width < insets.size.width) {
        r.origin.x = 0.0f;
        r.size.width = 0.0f;
    }
    if (textureSize.height < insets.size.height) {
        r.origin.y = 0.0f;
        r.size.height = 0.0f;
    }
    return r;
}

} // namespace

// The base class is constructed first, so its content size can already be read here. It stands in
// as each texture size until an image is loaded.
Button::Button() : _normalTextureSize(_contentSize), _pressedTextureSize(_contentSize), _disabledTextureSize(_contentSize)
{
    setTouchEnabled(true);
}

Button::~Button() = default;

Button* Button::create()
{
    return createWith<Button>([](Button* b) { return b->init(); });
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType)
{
    return createWith<Button>([&](Button* b) { return b->init(normalImage, selectedImage, disableImage, texType); });
}

Ref* Button::createInstance() { return create(); }

bool Button::init() { return Widget::init(); }

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType)
{
    // The loads below dereference the renderers, so they may only run once the base init has
    // succeeded.
    if (!Widget::init())
        return false;
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

std::string Button::getDescription() const { return "Button"; }

void Button::createRenderers()
{
    // The renderers start without nine-slicing, which has to match the button's own flag:
    // setScale9Enabled returns early when the flag does not change and would not correct them.
    _buttonNormalRenderer = Scale9Sprite::create();
    _buttonClickedRenderer = Scale9Sprite::create();
    _buttonDisableRenderer = Scale9Sprite::create();
    _buttonNormalRenderer->setScale9Enabled(false);
    _buttonClickedRenderer->setScale9Enabled(false);
    _buttonDisableRenderer->setScale9Enabled(false);
    _titleRenderer = Label::create();
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The title's order of -1 places it above the three images at -2.
    addProtectedChild(_buttonNormalRenderer, -2, -1);
    addProtectedChild(_buttonClickedRenderer, -2, -1);
    addProtectedChild(_buttonDisableRenderer, -2, -1);
    addProtectedChild(_titleRenderer, -1, -1);
}

// ---- images ----

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType)
{
    // The three looks load independently: an empty or unchanged name skips its own look and the
    // others still load.
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType)
{
    // When nothing was loaded the size and the dirty flag stay untouched, so repeating a load
    // costs no new layout.
    if (!loadLook(_buttonNormalRenderer, normal, texType, _normalFileName, _normalTexType, _normalTextureSize,
                  _normalTextureLoaded))
        return;
    refreshDisplayedColorAndOpacity();
    // Only the normal image influences the button's size. With a unified size the larger of title
    // and image counts, unless the button is nine-sliced, in which case its size is left alone.
    if (_unifySize) {
        if (!_scale9Enabled)
            updateContentSizeForRenderer(getUnifiedSize());
    } else {
        updateContentSizeForRenderer(_normalTextureSize);
    }
    // Set even when the size did not change, because a new image of another size needs a new scale
    // inside the same button.
    _normalTextureAdaptDirty = true;
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType)
{
    if (!loadLook(_buttonClickedRenderer, selected, texType, _clickedFileName, _pressedTexType, _pressedTextureSize,
                  _pressedTextureLoaded))
        return;
    refreshDisplayedColorAndOpacity();
    // The pressed image never resizes the button; it is only fitted into the existing size at the
    // next adaptation.
    _pressedTextureAdaptDirty = true;
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType)
{
    if (!loadLook(_buttonDisableRenderer, disabled, texType, _disabledFileName, _disabledTexType,
                  _disabledTextureSize, _disabledTextureLoaded))
        return;
    refreshDisplayedColorAndOpacity();
    _disabledTextureAdaptDirty = true;
}

// ---- cap insets and nine-slicing ----

void Button::setCapInsets(const Rect& capInsets)
{
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets)
{
    // Insets are checked against the texture size known now, so load the image before setting
    // them. They are stored even while nine-slicing is off, and setScale9Enabled hands them to the
    // renderer when it is turned on.
    _capInsetsNormal = restrictedInsets(capInsets, _normalTextureSize);
    if (_scale9Enabled)
        _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets)
{
    _capInsetsPressed = restrictedInsets(capInsets, _pressedTextureSize);
    if (_scale9Enabled)
        _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets)
{
    _capInsetsDisabled = restrictedInsets(capInsets, _disabledTextureSize);
    if (_scale9Enabled)
        _buttonDisableRenderer->setCapInsets(_capInsetsDisabled);
}

void Button::setScale9Enabled(bool enable)
{
    if (_scale9Enabled == enable)
        return;
    _scale9Enabled = enable;
    _buttonNormalRenderer->setScale9Enabled(enable);
    _buttonClickedRenderer->setScale9Enabled(enable);
    _buttonDisableRenderer->setScale9Enabled(enable);
    if (enable) {
        // ignoreContentAdaptWithSize overwrites _prevIgnoreSize with false, so the earlier choice
        // is saved around the call. A button that ignored its size before, for instance, has true
        // put back here and returns to it when nine-slicing is turned off.
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        // _scale9Enabled is already false at this point; otherwise the guard in
        // ignoreContentAdaptWithSize would reject a remembered true.
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    // Insets stored while nine-slicing was off reach the renderers through these calls.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);
    // Shows the normal or the disabled look again.
    _brightStyle = BrightStyle::NONE;
    setBright(_bright);
}

void Button::ignoreContentAdaptWithSize(bool ignore)
{
    // With a unified size the flag is not stored at all; the request only recomputes the size.
    if (_unifySize) {
        updateContentSize();
        return;
    }
    // A nine-sliced button always follows its size.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    // Remembers the last accepted choice so that setScale9Enabled can return to it.
    _prevIgnoreSize = ignore;
}

// ---- press looks ----

void Button::showNormalState()
{
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisableRenderer->setVisible(false);
    // Undoes whichever feedback showPressedState gave: a swapped image with optional zoom, a grey
    // tint, or an immediate enlargement. The conditions here must match the ones there, or a
    // button would keep its pressed look.
    if (_pressedTextureLoaded) {
        if (!_pressedActionEnabled)
            return;
        // A zoom from a quick earlier press may still be running, and two scale actions on one
        // node would fight over its scale.
        _buttonNormalRenderer->stopAllActions();
        _buttonClickedRenderer->stopAllActions();
        // The target is the rest scale found by the adaptation, not 1: an image stretched to twice
        // its width has to return to 2.
        Action* zoom = ScaleTo::create(kZoomActionTime, _normalTextureScaleXInSize, _normalTextureScaleYInSize);
        _buttonNormalRenderer->runAction(zoom);
        // This renderer is hidden now, so it can jump to its rest scale without being seen, ready
        // for the next press.
        _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
        _titleRenderer->stopAllActions();
        // A unified title rests at scale 1, while otherwise it shares the normal image's scale.
        // The action is cloned because one action instance can drive only one node.
        if (_unifySize)
            _titleRenderer->runAction(ScaleTo::create(kZoomActionTime, 1.0f, 1.0f));
        else
            _titleRenderer->runAction(zoom->clone());
    } else if (_scale9Enabled) {
        // Takes back the grey tint; the nine-sliced press without its own image changed no scale.
        _buttonNormalRenderer->setColor(Color3B::WHITE);
    } else {
        _buttonNormalRenderer->stopAllActions();
        // No pressed image means no animation: image and title snap straight back to rest.
        _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
        _titleRenderer->stopAllActions();
        if (_unifySize) {
            _titleRenderer->setScaleX(1.0f);
            _titleRenderer->setScaleY(1.0f);
        } else {
            _titleRenderer->setScaleX(_normalTextureScaleXInSize);
            _titleRenderer->setScaleY(_normalTextureScaleYInSize);
        }
    }
}

void Button::showPressedState()
{
    _buttonDisableRenderer->setVisible(false);
    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        // With the zoom action off, swapping the images is the whole feedback.
        if (!_pressedActionEnabled)
            return;
        // The zoom is added to the rest scale, not multiplied: a rest scale of 2 and a zoom of 0.1
        // give 2.1.
        const float sx = _pressedTextureScaleXInSize + _zoomScale;
        const float sy = _pressedTextureScaleYInSize + _zoomScale;
        _buttonNormalRenderer->stopAllActions();
        _buttonClickedRenderer->stopAllActions();
        Action* zoom = ScaleTo::create(kZoomActionTime, sx, sy);
        _buttonClickedRenderer->runAction(zoom);
        // The hidden normal renderer takes the enlarged scale at once, so that on release
        // showNormalState can shrink it from there and the zoom looks continuous across the image
        // swap.
        _buttonNormalRenderer->setScale(sx, sy);
        _titleRenderer->stopAllActions();
        if (_unifySize)
            _titleRenderer->runAction(ScaleTo::create(kZoomActionTime, 1.0f + _zoomScale, 1.0f + _zoomScale));
        else
            _titleRenderer->runAction(zoom->clone());
        return;
    }
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(true);
    if (_scale9Enabled) {
        // A nine-sliced button without a pressed image is tinted instead of scaled, and its title
        // stays unchanged.
        _buttonNormalRenderer->setColor(Color3B::GRAY);
        return;
    }
    // Without a pressed image the normal one stays visible and is enlarged directly, with the
    // title following.
    _buttonNormalRenderer->stopAllActions();
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize + _zoomScale, _normalTextureScaleYInSize + _zoomScale);
    _titleRenderer->stopAllActions();
    if (_unifySize) {
        _titleRenderer->setScaleX(1.0f + _zoomScale);
        _titleRenderer->setScaleY(1.0f + _zoomScale);
    } else {
        _titleRenderer->setScaleX(_normalTextureScaleXInSize + _zoomScale);
        _titleRenderer->setScaleY(_normalTextureScaleYInSize + _zoomScale);
    }
}

void Button::showDisabledState()
{
    _buttonNormalRenderer->setVisible(false);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisableRenderer->setVisible(true);
    // A press may have left these two enlarged, so they are given their rest scales while hidden.
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
    _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
}

// ---- sizes ----

void Button::onSizeChanged()
{
    // The title is centred right away, but the images wait for adaptRenderers, so several size
    // changes in a row cost one fitting per look.
    Widget::onSizeChanged();
    _titleRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::adaptRenderers()
{
    // Each flag is cleared after its own fitting, so a button with no changes costs three tests.
    if (_normalTextureAdaptDirty) {
        normalTextureScaleChangedWithSize();
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        pressedTextureScaleChangedWithSize();
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        disabledTextureScaleChangedWithSize();
        _disabledTextureAdaptDirty = false;
    }
}

void Button::normalTextureScaleChangedWithSize()
{
    const Size& size = _contentSize;
    // The size follows the content here, so the image is shown at its own size and rests at scale
    // 1.
    if (_ignoreSize && !_unifySize) {
        if (!_scale9Enabled) {
            _buttonNormalRenderer->setScale(1.0f);
            _normalTextureScaleXInSize = _normalTextureScaleYInSize = 1.0f;
        }
    } else if (_scale9Enabled) {
        // Nine-slicing stretches the image through its preferred size, which leaves the node scale
        // at 1 and the rest scale with it.
        _buttonNormalRenderer->setPreferredSize(size);
        _normalTextureScaleXInSize = _normalTextureScaleYInSize = 1.0f;
        _buttonNormalRenderer->setScale(1.0f, 1.0f);
    } else {
        const Size& textureSize = _normalTextureSize;
        // Keeps an empty texture from causing a division by zero; the recorded rest scale and the
        // position stay as they were.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            _buttonNormalRenderer->setScale(1.0f);
            return;
        }
        // A 100 by 100 image in a 200 by 50 button gets scales 2 and 0.5. The press looks use
        // these as the resting scale.
        const float sx = size.width / textureSize.width;
        const float sy = size.height / textureSize.height;
        _buttonNormalRenderer->setScaleX(sx);
        _buttonNormalRenderer->setScaleY(sy);
        _normalTextureScaleXInSize = sx;
        _normalTextureScaleYInSize = sy;
    }
    _buttonNormalRenderer->setPosition(size.width / 2.0f, size.height / 2.0f);
}

void Button::pressedTextureScaleChangedWithSize()
{
    const Size& size = _contentSize;
    if (_ignoreSize && !_unifySize) {
        if (!_scale9Enabled) {
            _buttonClickedRenderer->setScale(1.0f);
            _pressedTextureScaleXInSize = _pressedTextureScaleYInSize = 1.0f;
        }
    } else if (_scale9Enabled) {
        _buttonClickedRenderer->setPreferredSize(size);
        _pressedTextureScaleXInSize = _pressedTextureScaleYInSize = 1.0f;
        _buttonClickedRenderer->setScale(1.0f, 1.0f);
    } else {
        // The pressed image is measured by its own texture, so it fills the button even when its
        // size differs from the normal one. At 50 by 50 in a 200 by 50 button it gets 4 and 1.
        const Size& textureSize = _pressedTextureSize;
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            _buttonClickedRenderer->setScale(1.0f);
            return;
        }
        const float sx = size.width / textureSize.width;
        const float sy = size.height / textureSize.height;
        _buttonClickedRenderer->setScaleX(sx);
        _buttonClickedRenderer->setScaleY(sy);
        _pressedTextureScaleXInSize = sx;
        _pressedTextureScaleYInSize = sy;
    }
    _buttonClickedRenderer->setPosition(size.width / 2.0f, size.height / 2.0f);
}

void Button::disabledTextureScaleChangedWithSize()
{
    const Size& size = _contentSize;
    if (_ignoreSize && !_unifySize) {
        // No rest scale is recorded for the disabled look, since no press state zooms it.
        if (!_scale9Enabled)
            _buttonDisableRenderer->setScale(1.0f);
    } else if (_scale9Enabled) {
        _buttonDisableRenderer->setScale(1.0f);
        _buttonDisableRenderer->setPreferredSize(size);
    } else {
        const Size& textureSize = _disabledTextureSize;
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            _buttonDisableRenderer->setScale(1.0f);
            return;
        }
        _buttonDisableRenderer->setScaleX(size.width / textureSize.width);
        _buttonDisableRenderer->setScaleY(size.height / textureSize.height);
    }
    _buttonDisableRenderer->setPosition(size.width / 2.0f, size.height / 2.0f);
}

Size Button::getUnifiedSize() const
{
    // Each axis takes the larger value on its own: a 120 by 20 title over a 100 by 40 image gives
    // 120 by 40. A renderer that is null adds nothing.
    Size title;
    if (_titleRenderer)
        title = _titleRenderer->getContentSize();
    Size image;
    if (_buttonNormalRenderer)
        image = _buttonNormalRenderer->getContentSize();
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

Size Button::getVirtualRendererSize() const
{
    if (_unifySize)
        return getUnifiedSize();
    // A button without a normal image is sized by its title, provided there is text; otherwise the
    // texture size decides.
    if (!_normalTextureLoaded && _titleRenderer && !_titleRenderer->getString().empty())
        return _titleRenderer->getContentSize();
    return _normalTextureSize;
}

Node* Button::getVirtualRenderer()
{
    // Being disabled takes precedence over the press style. Callers must expect null for a style
    // that is neither normal nor highlighted.
    if (!_bright)
        return _buttonDisableRenderer;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT:
        return _buttonClickedRenderer;
    default:
        return nullptr;
    }
}

void Button::updateContentSize()
{
    if (_unifySize) {
        // The plain node size: the custom size stays as it was.
        if (_scale9Enabled)
            ProtectedNode::setContentSize(_customSize);
        else
            ProtectedNode::setContentSize(getUnifiedSize());
        // The qualified calls above go past the widget's own setContentSize, so the title position
        // and the dirty flags are refreshed explicitly.
        onSizeChanged();
        return;
    }
    // A button with an explicit size keeps it when its title or font changes.
    if (_ignoreSize)
        setContentSize(getVirtualRendererSize());
}

// ---- title ----

void Button::setTitleText(const std::string& text)
{
    // Setting the same text again skips the size update.
    if (text == _titleRenderer->getString())
        return;
    _titleRenderer->setString(text);
    updateContentSize();
}

const std::string& Button::getTitleText() const { return _titleRenderer->getString(); }

void Button::setTitleColor(const Color3B& color) { _titleRenderer->setColor(color); }

const Color3B& Button::getTitleColor() const { return _titleRenderer->getColor(); }

void Button::setTitleFontSize(float size)
{
    // Sizes come from files: a NaN, an infinity or a size beyond int has no
    // integer size, and converting it would be undefined; the title keeps its
    // size.
    int truncated = 0;
    // For example, 24.7 is stored as 24. A TTF title is drawn at 24, whereas a system font
    // receives the full 24.7.
    if (!truncateToInt(double(size), &truncated)) {
        log("Button: title font size %g is not usable", double(size));
        return;
    }
    if (_type == FontType::TTF) {
        // The label's current configuration is changed and set back, so its other font settings
        // survive.
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontSize = truncated;
        _titleRenderer->setTTFConfig(config);
    } else {
        _titleRenderer->setSystemFontSize(size);
    }
    // A new font size changes the label's extent, which may decide the button's size.
    updateContentSize();
    _fontSize = truncated;
}

void Button::setTitleFontName(const std::string& fontName)
{
    // A name that exists as a file is used as a TTF font path; any other name is taken as a system
    // font name.
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontFilePath = fontName;
        // The stored size is carried across, so changing the font does not reset the size chosen
        // earlier.
        config.fontSize = _fontSize;
        _titleRenderer->setTTFConfig(config);
        _type = FontType::TTF;
    } else {
        _titleRenderer->setSystemFontName(fontName);
        // _type still describes the previous font here, and the refresh is requested only when
        // leaving a TTF font. The new type must therefore be assigned after this test.
        if (_type == FontType::TTF)
            _titleRenderer->requestSystemFontRefresh();
        _titleRenderer->setSystemFontSize(float(_fontSize));
        _type = FontType::SYSTEM;
    }
    _fontName = fontName;
    updateContentSize();
}

// ---- clone ----

Widget* Button::createCloneInstance() { return Button::create(); }

void Button::copyClassProperties(Widget* widget)
{
    // A widget that is not a button leaves this one unchanged.
    auto* model = dynamic_cast<Button*>(widget);
    if (!model)
        return;
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    // Images come before the insets, because the insets are cut against the loaded texture sizes;
    // against a texture size of zero, every positive inset size would be dropped.
    loadTextureNormal(model->_normalFileName, model->_normalTexType);
    loadTexturePressed(model->_clickedFileName, model->_pressedTexType);
    loadTextureDisabled(model->_disabledFileName, model->_disabledTexType);
    setCapInsetsNormalRenderer(model->_capInsetsNormal);
    setCapInsetsPressedRenderer(model->_capInsetsPressed);
    setCapInsetsDisabledRenderer(model->_capInsetsDisabled);
    setTitleText(model->getTitleText());
    // The name goes first because it settles the font type, and setTitleFontSize picks its TTF or
    // system branch by that type.
    setTitleFontName(model->_fontName);
    setTitleFontSize(float(model->_fontSize));
    setTitleColor(model->getTitleColor());
    // Plain values that the press looks read on the next state change, so nothing needs refreshing
    // here.
    _pressedActionEnabled = model->_pressedActionEnabled;
    _zoomScale = model->_zoomScale;
}

} // namespace cc::ui
