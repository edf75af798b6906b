/*
 * Shows text by passing each setting on to one label, which also holds the text, alignment and
 * colour, so those getters read the label back. Setters that change how much room the text takes
 * refresh the widget's content size at once and mark the label as dirty. The costlier fitting
 * waits for adaptRenderers, which sets the label's dimensions, scale and position once, however
 * many setters ran before it. The scale found there is remembered, because the pressed and normal
 * looks are computed from it.
 */
#include "ui/UIText.h"

#include "2d/text/Label.h"
#include "math/NumberRange.h"
#include "platform/FileUtils.h"

#include <limits>

namespace cc::ui {

namespace {

// A label side from a float size: negative and NaN sides give 0, sides past
// the unsigned range its largest value.
unsigned int labelSide(float side)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // up here.
    if (!(side > 0.0f))
        return 0;
    // As a float this constant rounds up to 4294967296. The next float below it is 4294967040, so
    // whatever passes this test fits the conversion that follows.
    if (side >= 4294967295.0f)
        return std::numeric_limits<unsigned int>::max();
    return static_cast<unsigned int>(side);
}

} // namespace

Text::Text() = default;

Text::~Text() = default;

Text* Text::create()
{
    return createWith<Text>([](Text* t) { return t->init(); });
}

Text* Text::create(const std::string& textContent, const std::string& fontName, float fontSize)
{
    return createWith<Text>([&](Text* t) { return t->init(textContent, fontName, fontSize); });
}

Ref* Text::createInstance() { return create(); }

bool Text::init() { return Widget::init(); }

bool Text::init(const std::string& textContent, const std::string& fontName, float fontSize)
{
    // Must come first: the setters below use the label without a null check.
    if (!Widget::init())
        return false;
    setString(textContent);
    setFontName(fontName);
    // A size no int holds (NaN, an infinity, beyond the range) keeps the
    // default size instead of an undefined conversion.
    int size = 0;
    // The size follows the font name because setFontSize picks the TrueType or the system path by
    // the type that setFontName has just settled.
    if (truncateToInt(double(fontSize), &size))
        setFontSize(size);
    return true;
}

std::string Text::getDescription() const { return "Label"; }

void Text::createRenderers()
{
    _labelRenderer = Label::create();
    // As a protected child the label stays out of the ordinary child list, so tree searches such
    // as those of Helper do not meet it.
    addProtectedChild(_labelRenderer, -1, -1);
}

void Text::setString(const std::string& text)
{
    // Unchanged text costs nothing: no new measuring and no new fitting.
    if (text == _labelRenderer->getString())
        return;
    _labelRenderer->setString(text);
    updateContentSizeForRenderer(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

const std::string& Text::getString() const { return _labelRenderer->getString(); }

int Text::getStringLength() const { return _labelRenderer->getStringLength(); }

void Text::setFontName(const std::string& name)
{
    if (FileUtils::getInstance()->isFileExist(name)) {
        // The configuration is read, changed and written back, so that its other settings survive
        // the change of font.
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        _labelRenderer->setTTFConfig(config);
        _type = Type::TTF;
    } else {
        _labelRenderer->setSystemFontName(name);
        // The refresh is requested only when leaving a TrueType font, so _type must still hold the
        // old kind here and is updated afterwards.
        if (_type == Type::TTF)
            _labelRenderer->requestSystemFontRefresh();
        _type = Type::SYSTEM;
    }
    _fontName = name;
    _labelRendererAdaptDirty = true;
    updateContentSizeForRenderer(_labelRenderer->getContentSize());
}

void Text::setFontSize(int size)
{
    // Only the active kind of font receives the size. Storing it in _fontSize lets a later
    // setFontName with a font file start from it.
    if (_type == Type::TTF) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        _labelRenderer->setTTFConfig(config);
    } else {
        _labelRenderer->setSystemFontSize(static_cast<float>(size));
    }
    _fontSize = size;
    updateContentSizeForRenderer(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

void Text::setTextAreaSize(const Size& size)
{
    _labelRenderer->setDimensions(labelSide(size.width), labelSide(size.height));
    // A custom-sized widget keeps the exact request while the label gets whole numbers: a width of
    // 120.8 is stored as 120.8 but reaches the label as 120.
    if (!_ignoreSize)
        _customSize = size;
    updateContentSizeForRenderer(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

const Size& Text::getTextAreaSize() const { return _labelRenderer->getDimensions(); }

void Text::setTextHorizontalAlignment(TextHAlignment alignment)
{
    _labelRenderer->setAlignment(alignment, _labelRenderer->getVerticalAlignment());
}

TextHAlignment Text::getTextHorizontalAlignment() const { return _labelRenderer->getHorizontalAlignment(); }

void Text::setTextVerticalAlignment(TextVAlignment alignment)
{
    _labelRenderer->setAlignment(_labelRenderer->getHorizontalAlignment(), alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const { return _labelRenderer->getVerticalAlignment(); }

void Text::setTextColor(const Color4B& color) { _labelRenderer->setTextColor(color); }

const Color4B& Text::getTextColor() const { return _labelRenderer->getTextColor(); }

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius)
{
    _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    _labelRenderer->enableOutline(outlineColor, outlineSize);
}

void Text::enableGlow(const Color4B& glowColor)
{
    if (_type == Type::TTF)
        _labelRenderer->enableGlow(glowColor);
}

void Text::disableEffect() { _labelRenderer->disableEffect(); }

Node* Text::getVirtualRenderer() { return _labelRenderer; }

Size Text::getVirtualRendererSize() const { return _labelRenderer->getContentSize(); }

void Text::onSizeChanged()
{
    Widget::onSizeChanged();
    // Both the scale and the centre of the label derive from the content size, so a new size calls
    // for a new fitting.
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers()
{
    if (_labelRendererAdaptDirty) {
        labelScaleChangedWithSize();
        _labelRendererAdaptDirty = false;
    }
}

void Text::labelScaleChangedWithSize()
{
    // When the size follows the text, the label is freed of fixed dimensions and drawn unscaled.
    if (_ignoreSize) {
        _labelRenderer->setDimensions(0, 0);
        _labelRenderer->setScale(1.0f);
        _normalScaleValueX = _normalScaleValueY = 1.0f;
    } else {
        _labelRenderer->setDimensions(labelSide(_contentSize.width), labelSide(_contentSize.height));
        // Measured only after the dimensions are set, since they can change the label's size. A
        // content size of 200 x 50 with a label measuring 100 x 25 gives a scale of 2 on both
        // axes.
        const Size textureSize = _labelRenderer->getContentSize();
        // A side of 0 would mean a division by zero below, so the label stays unscaled.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            _labelRenderer->setScale(1.0f);
            return;
        }
        const float scaleX = _contentSize.width / textureSize.width;
        const float scaleY = _contentSize.height / textureSize.height;
        _labelRenderer->setScaleX(scaleX);
        _labelRenderer->setScaleY(scaleY);
        _normalScaleValueX = scaleX;
        _normalScaleValueY = scaleY;
    }
    _labelRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

void Text::showNormalState()
{
    if (!_touchScaleChangeEnabled)
        return;
    _labelRenderer->setScaleX(_normalScaleValueX);
    _labelRenderer->setScaleY(_normalScaleValueY);
}

void Text::showPressedState()
{
    if (!_touchScaleChangeEnabled)
        return;
    // The offset is added, not multiplied: with the default 0.5, a fitted scale of 1 becomes 1.5
    // and one of 2 becomes 2.5. Starting from the remembered scale keeps repeated presses from
    // adding up.
    _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
    _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
}

void Text::showDisabledState() {}

Widget* Text::createCloneInstance() { return Text::create(); }

void Text::copyClassProperties(Widget* widget)
{
    // A null or a widget of another class copies nothing.
    auto* model = dynamic_cast<Text*>(widget);
    if (!model)
        return;
    setFontName(model->_fontName);
    setFontSize(model->_fontSize);
    setString(model->getString());
    setTouchScaleChangeEnabled(model->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(model->_labelRenderer->getHorizontalAlignment());
    setTextVerticalAlignment(model->_labelRenderer->getVerticalAlignment());
    setTextAreaSize(model->_labelRenderer->getDimensions());
    // Comes last because the setters above each refresh the content size from the label.
    setContentSize(model->getContentSize());
}

} // namespace cc::ui
