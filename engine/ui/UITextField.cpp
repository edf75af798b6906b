/*
 * Implements text entry in two layers. The renderer takes keyboard input, cuts it to the length
 * limit and, in password mode, overwrites only what the label displays, so the real text stays
 * available through getString. Its delegate callbacks merely set flags, which the widget's update
 * clears and reports to the listeners on a later frame. The widget keeps no copy of the text: its
 * setters go through the renderer, then mark it for adaptRenderers and refresh the content size.
 * Changes of limit or mask character run the text through setString again so that they apply to
 * what is already there.
 */
#include "ui/UITextField.h"

#include "base/StringUtils.h"
#include "platform/FileUtils.h"
#include "ui/UIHelper.h"

#include <climits>
#include <cstring>

namespace cc::ui {

namespace {

long codePoints(const std::string& text)
{
    return StringUtils::getCharacterCountInUTF8String(text);
}

// The first `count` code points of the text; none for a count below 1.
std::string leadingCodePoints(const std::string& text, long count)
{
    // Without this test a negative count would turn into a huge size_t and return the whole text
    // instead of none.
    if (count < 1)
        return std::string();
    return Helper::getSubStringOfUTF8String(text, 0, size_t(count));
}

// A size truncated to an unsigned pixel count: negative and NaN sizes give 0,
// sizes beyond the range its largest value.
unsigned truncatedSize(float size)
{
    if (!(size > 0.0f))
        return 0;
    // UINT_MAX rounds up to 4294967296 as a float, so the comparison must include equality: that
    // value itself no longer fits an unsigned.
    if (size >= float(UINT_MAX))
        return UINT_MAX;
    return unsigned(size);
}

} // namespace

// ---- renderer ----

UICCTextField* UICCTextField::create(const std::string& placeholder, const std::string& fontName, float fontSize)
{
    UICCTextField* field = createWith<UICCTextField>(
        [&](UICCTextField* f) { return f->initWithPlaceHolder("", fontName, fontSize); });
    if (field && !placeholder.empty())
        field->setPlaceHolder(placeholder);
    return field;
}

void UICCTextField::onEnter()
{
    TextFieldTTF::onEnter();
    setDelegate(this);
}

void UICCTextField::setPasswordStyleText(const std::string& styleText)
{
    // Refused input keeps the previous mask character. The size test also turns away characters of
    // several bytes, which UTF-8 uses for everything beyond ASCII.
    if (styleText.size() != 1)
        return;
    // As a signed char, bytes from 128 up are negative and fail the test below, whatever the
    // platform's plain char is. Space (32) and delete (127) are refused as well.
    const auto c = static_cast<signed char>(styleText[0]);
    if (c > 32 && c != 127)
        _passwordStyleText = styleText;
}

void UICCTextField::showMaskedText(const std::string& text)
{
    long n = codePoints(text);
    // With a limit of 3, "hello" shows as three mask characters. A negative limit makes the loop
    // below run zero times and gives an empty mask.
    if (_maxLengthEnabled && n > _maxLength)
        n = _maxLength;
    std::string mask;
    for (long i = 0; i < n; ++i)
        mask += _passwordStyleText;
    // The qualified call changes the displayed string only. An unqualified setString would replace
    // the input itself with the mask.
    Label::setString(mask);
}

void UICCTextField::insertText(const char* text, size_t len)
{
    if (!text)
        return;
    // Stops at the first zero byte or at len, whichever comes first, so the text need not be
    // terminated.
    std::string input(text, strnlen(text, len));
    if (input != "\n" && _maxLengthEnabled) {
        const long present = codePoints(getString());
        // A full field drops the input before the base class sees it, and only draws the mask
        // again in password mode.
        if (present >= _maxLength) {
            if (_passwordEnabled)
                showMaskedText(getString());
            return;
        }
        // Input that fits partly is cut, not refused: with a limit of 5 and 3 characters present,
        // "abcd" goes in as "ab".
        if (present + codePoints(input) > _maxLength)
            input = leadingCodePoints(input, _maxLength - present);
    }
    TextFieldTTF::insertText(input.c_str(), input.size());
    // The mask goes on after the base class has updated the text. An empty field is left out,
    // since an empty mask would blank the label where the place holder belongs.
    if (_passwordEnabled && getCharCount() > 0)
        showMaskedText(getString());
}

void UICCTextField::deleteBackward()
{
    TextFieldTTF::deleteBackward();
    // Deleting the last character leaves the count at 0, so the label is not overwritten and can
    // show the place holder.
    if (_passwordEnabled && getCharCount() > 0)
        showMaskedText(getString());
}

bool UICCTextField::onTextFieldAttachWithIME(TextFieldTTF*)
{
    _attachWithIME = true;
    return false;
}

bool UICCTextField::onTextFieldDetachWithIME(TextFieldTTF*)
{
    _detachWithIME = true;
    return false;
}

bool UICCTextField::onTextFieldInsertText(TextFieldTTF*, const char* text, size_t nLen)
{
    // A newline is not reported as inserted text and is let through even when the field is full.
    if (nLen == 1 && std::strncmp(text, "\n", 1) == 0)
        return false;
    _insertText = true;
    // Returning true tells the base class to refuse the text. This backs up the check in
    // insertText for input that arrives once the limit is reached.
    return _maxLengthEnabled && getCharCount() >= _maxLength;
}

bool UICCTextField::onTextFieldDeleteBackward(TextFieldTTF*, const char*, size_t)
{
    _deleteBackward = true;
    return false;
}

bool UICCTextField::onVisit(TextFieldTTF*, Renderer*, const Mat4&, uint32_t)
{
    return false;
}

// ---- widget ----

TextField* TextField::create()
{
    return createWith<TextField>([](TextField* w) { return w->init(); });
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize)
{
    TextField* field = create();
    if (!field)
        return nullptr;
    field->_textFieldRenderer->setPlaceHolder(placeholder);
    field->_textFieldRendererAdaptDirty = true;
    field->updateSizeFromRenderer();
    // The name goes first here: setFontSize then sends the size to whichever kind of font the name
    // selected.
    field->setFontName(fontName);
    field->setFontSize(fontSize);
    return field;
}

Ref* TextField::createInstance() { return create(); }

std::string TextField::getDescription() const { return "TextField"; }

bool TextField::init()
{
    if (!Widget::init())
        return false;
    setTouchEnabled(true);
    return true;
}

void TextField::createRenderers()
{
    _textFieldRenderer = UICCTextField::create("input words here", "Thonburi", 20);
    // Most methods of the widget use this renderer without a null check, so it has to exist before
    // any of them is called.
    addProtectedChild(_textFieldRenderer, -1, -1);
}

void TextField::onEnter()
{
    // Scripts here are Lua, which has no extended enter event to consult.
    Widget::onEnter();
    // Without the per-frame update the renderer's flags would stay set and no listener would hear
    // of them.
    scheduleUpdate();
}

void TextField::updateSizeFromRenderer()
{
    updateContentSizeForRenderer(_textFieldRenderer->getContentSize());
}

void TextField::fireEvent(EventType type)
{
    RefHold hold(this);
    // Calls a copy, because a listener may replace or clear the stored callback while it runs,
    // which would destroy the function being executed.
    if (ccTextFieldCallback callback = _eventCallback)
        callback(this, type);
    if (ccWidgetEventCallback callback = _ccEventCallback)
        callback(this, int(type));
}

void TextField::update(float)
{
    // The listeners may remove the widget: it stays alive until every flag
    // of this frame is handled.
    RefHold hold(this);
    if (getAttachWithIME()) {
        // Cleared before the listeners run, so a flag raised again by a listener survives until
        // the next frame. Several raises between two frames merge: three letters typed in that
        // time give one INSERT_TEXT.
        setAttachWithIME(false);
        fireEvent(EventType::ATTACH_WITH_IME);
    }
    if (getDetachWithIME()) {
        setDetachWithIME(false);
        fireEvent(EventType::DETACH_WITH_IME);
    }
    if (getInsertText()) {
        setInsertText(false);
        fireEvent(EventType::INSERT_TEXT);
        // The fitting follows the event so that it also covers text the listener changed in
        // response.
        _textFieldRendererAdaptDirty = true;
        updateSizeFromRenderer();
    }
    if (getDeleteBackward()) {
        setDeleteBackward(false);
        fireEvent(EventType::DELETE_BACKWARD);
        _textFieldRendererAdaptDirty = true;
        updateSizeFromRenderer();
    }
}

bool TextField::hitTest(const Vec2& pt)
{
    if (!_useTouchArea)
        return Widget::hitTest(pt);
    // The bounds are in node space too: a touch size of 200 x 40 with an anchor of (0.5, 0.5)
    // accepts x from -100 to 100 and y from -20 to 20.
    const Vec2 p = convertToNodeSpace(pt);
    const float left = -_touchWidth * _anchorPoint.x;
    const float bottom = -_touchHeight * _anchorPoint.y;
    return p.x >= left && p.x <= left + _touchWidth && p.y >= bottom && p.y <= bottom + _touchHeight;
}

bool TextField::onTouchBegan(Touch* touch, Event* unusedEvent)
{
    // The began callback may remove the widget; the keyboard step after it
    // still needs the renderer.
    RefHold hold(this);
    const bool pass = Widget::onTouchBegan(touch, unusedEvent);
    // Read after the base call, which handles the touch first. Its result is returned unchanged,
    // whichever way the keyboard goes.
    if (_hit)
        attachWithIME();
    else
        didNotSelectSelf();
    return pass;
}

Node* TextField::getVirtualRenderer() { return _textFieldRenderer; }

Size TextField::getVirtualRendererSize() const { return _textFieldRenderer->getContentSize(); }

void TextField::onSizeChanged()
{
    Widget::onSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers()
{
    if (!_textFieldRendererAdaptDirty)
        return;
    // The label gets fixed dimensions only when the widget has a size of its own. Unlike Text, the
    // field is never scaled to fit; it is only centred.
    if (!_ignoreSize)
        _textFieldRenderer->setDimensions(truncatedSize(_contentSize.width), truncatedSize(_contentSize.height));
    _textFieldRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    _textFieldRendererAdaptDirty = false;
}

void TextField::setTouchSize(const Size& size)
{
    _touchWidth = size.width;
    _touchHeight = size.height;
}

void TextField::setPlaceHolder(const std::string& value)
{
    _textFieldRenderer->setPlaceHolder(value);
    _textFieldRendererAdaptDirty = true;
    updateSizeFromRenderer();
}

const std::string& TextField::getPlaceHolder() const { return _textFieldRenderer->getPlaceHolder(); }

const Color4B& TextField::getPlaceHolderColor() const { return _textFieldRenderer->getPlaceHolderColor(); }

void TextField::setPlaceHolderColor(const Color3B& color) { _textFieldRenderer->setPlaceHolderColor(color); }

void TextField::setPlaceHolderColor(const Color4B& color) { _textFieldRenderer->setPlaceHolderColor(color); }

void TextField::setTextColor(const Color4B& textColor) { _textFieldRenderer->setTextColor(textColor); }

void TextField::setFontName(const std::string& name)
{
    if (FileUtils::getInstance()->isFileExist(name)) {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        _textFieldRenderer->setTTFConfig(config);
        _fontType = 1;
    } else {
        _textFieldRenderer->setSystemFontName(name);
        // Tests the previous font kind, so it has to run before _fontType is reset.
        if (_fontType == 1)
            _textFieldRenderer->requestSystemFontRefresh();
        _fontType = 0;
    }
    _fontName = name;
    _textFieldRendererAdaptDirty = true;
    updateSizeFromRenderer();
}

void TextField::setFontSize(int size)
{
    if (_fontType == 1) {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontSize = size;
        _textFieldRenderer->setTTFConfig(config);
    } else {
        _textFieldRenderer->setSystemFontSize(float(size));
    }
    _fontSize = size;
    _textFieldRendererAdaptDirty = true;
    updateSizeFromRenderer();
}

void TextField::setString(const std::string& text)
{
    // The copy is needed: setMaxLength and setPasswordStyleText pass in the renderer's own string
    // by reference, and the calls below overwrite it.
    std::string shown = text;
    if (isMaxLengthEnabled())
        shown = leadingCodePoints(text, getMaxLength());
    if (isPasswordEnabled()) {
        _textFieldRenderer->showMaskedText(shown);
        // Emptied first because insertText appends. It also brings the present count to 0, so text
        // already cut to the limit goes in whole.
        _textFieldRenderer->setString("");
        _textFieldRenderer->insertText(shown.c_str(), shown.size());
    } else {
        _textFieldRenderer->setString(shown);
    }
    _textFieldRendererAdaptDirty = true;
    updateSizeFromRenderer();
}

const std::string& TextField::getString() const { return _textFieldRenderer->getString(); }

int TextField::getStringLength() const { return _textFieldRenderer->getStringLength(); }

// Only flips the switch. Text already present is cut at the next setString, which setMaxLength and
// setPasswordStyleText also call.
void TextField::setMaxLengthEnabled(bool enable) { _textFieldRenderer->setMaxLengthEnabled(enable); }

bool TextField::isMaxLengthEnabled() const { return _textFieldRenderer->isMaxLengthEnabled(); }

void TextField::setMaxLength(int length)
{
    _textFieldRenderer->setMaxLength(length);
    // Setting the text again applies the new limit: with the limit on, "hello" becomes "hel" for a
    // length of 3.
    setString(getString());
}

int TextField::getMaxLength() const { return _textFieldRenderer->getMaxLength(); }

void TextField::setPasswordEnabled(bool enable) { _textFieldRenderer->setPasswordEnabled(enable); }

bool TextField::isPasswordEnabled() const { return _textFieldRenderer->isPasswordEnabled(); }

void TextField::setPasswordStyleText(const char* styleText)
{
    const std::string style = styleText ? styleText : "";
    _textFieldRenderer->setPasswordStyleText(style);
    _passwordStyleText = style;
    // Draws the present text again with the new mask character if password mode is on.
    setString(getString());
}

void TextField::setTextHorizontalAlignment(TextHAlignment alignment)
{
    _textFieldRenderer->setAlignment(alignment, _textFieldRenderer->getVerticalAlignment());
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment)
{
    _textFieldRenderer->setAlignment(_textFieldRenderer->getHorizontalAlignment(), alignment);
}

void TextField::attachWithIME() { _textFieldRenderer->attachWithIME(); }

void TextField::didNotSelectSelf() { _textFieldRenderer->detachWithIME(); }

void TextField::setAttachWithIME(bool attach) { _textFieldRenderer->setAttachWithIME(attach); }
bool TextField::getAttachWithIME() const { return _textFieldRenderer->getAttachWithIME(); }
void TextField::setDetachWithIME(bool detach) { _textFieldRenderer->setDetachWithIME(detach); }
bool TextField::getDetachWithIME() const { return _textFieldRenderer->getDetachWithIME(); }
void TextField::setInsertText(bool insert) { _textFieldRenderer->setInsertText(insert); }
bool TextField::getInsertText() const { return _textFieldRenderer->getInsertText(); }
void TextField::setDeleteBackward(bool deleteBackward) { _textFieldRenderer->setDeleteBackward(deleteBackward); }
bool TextField::getDeleteBackward() const { return _textFieldRenderer->getDeleteBackward(); }

Widget* TextField::createCloneInstance() { return TextField::create(); }

void TextField::copyClassProperties(Widget* widget)
{
    auto* model = dynamic_cast<TextField*>(widget);
    if (!model)
        return;
    UICCTextField* from = model->_textFieldRenderer;
    setString(from->getString());
    _textFieldRenderer->setPlaceHolder(from->getPlaceHolder());
    _textFieldRendererAdaptDirty = true;
    updateSizeFromRenderer();
    // Size before name also works: setFontName puts the stored _fontSize into the configuration of
    // a font file, while a system font has already received it.
    setFontSize(model->_fontSize);
    setFontName(model->_fontName);
    _textFieldRenderer->setMaxLengthEnabled(from->isMaxLengthEnabled());
    _textFieldRenderer->setMaxLength(from->getMaxLength());
    // The first setString ran under this widget's own limit settings, so the text is set once more
    // under the copied ones.
    setString(getString());
    _textFieldRenderer->setPasswordEnabled(from->isPasswordEnabled());
    // Comes after the password switch because it sets the text again, which is what puts the mask
    // on the copied text.
    setPasswordStyleText(model->_passwordStyleText.c_str());
    // The flags are copied after the last text change, so they overwrite whatever the setters
    // above left in them, and the copy reports the events still pending in the model.
    setAttachWithIME(from->getAttachWithIME());
    setDetachWithIME(from->getDetachWithIME());
    setInsertText(from->getInsertText());
    setDeleteBackward(from->getDeleteBackward());
    _eventCallback = model->_eventCallback;
    _ccEventCallback = model->_ccEventCallback;
}

} // namespace cc::ui
