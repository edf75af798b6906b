/*
 * Implements a label that takes typed text, keeping the real input in _inputText apart from what
 * Label draws, which may be the placeholder, the text or bullets. Typing and deleting first ask
 * the delegate, which can refuse by returning true, and otherwise end in setString, or in
 * showPlaceHolder once nothing is left. Calls written with Label:: change only the display and
 * leave the input as it is.
 */
#include "2d/text/TextFieldTTF.h"

#include "2d/SceneContext.h"
#include "math/NumberRange.h"
#include "platform/GLView.h"

namespace cc {

namespace {

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. The bytes C3
// A9 therefore count as one.
int countChars(const std::string& text)
{
    int n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++n;
    }
    return n;
}

const char kBullet[] = "\xe2\x80\xa2";

} // namespace

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                     float fontSize)
{
    return createWith<TextFieldTTF>(
        [&](TextFieldTTF* field) { return field->initWithPlaceHolder(placeholder, fontName, fontSize); });
}

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                     TextHAlignment alignment, const std::string& fontName,
                                                     float fontSize)
{
    return createWith<TextFieldTTF>([&](TextFieldTTF* field) {
        return field->initWithPlaceHolder(placeholder, dimensions, alignment, fontName, fontSize);
    });
}

TextFieldTTF::TextFieldTTF() = default;

TextFieldTTF::~TextFieldTTF() = default;

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize)
{
    _placeHolder = placeholder;
    Label::setSystemFontName(fontName);
    Label::setSystemFontSize(fontSize);
    Label::setTextColor(_colorSpaceHolder);
    // The plain setString would store the placeholder as typed input, so the base version is
    // called.
    Label::setString(_placeHolder);
    return true;
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                       TextHAlignment alignment, const std::string& fontName, float fontSize)
{
    // Sides judged as floats: negative and NaN give 0, huge ones the largest side.
    setDimensions(truncateSaturated<unsigned>(double(dimensions.width)),
                  truncateSaturated<unsigned>(double(dimensions.height)));
    // A field with a fixed box centres its text vertically; only the horizontal alignment is the
    // caller's choice.
    setAlignment(alignment, TextVAlignment::CENTER);
    return initWithPlaceHolder(placeholder, fontName, fontSize);
}

bool TextFieldTTF::attachWithIME()
{
    const bool ok = IMEDelegate::attachWithIME();
    // The keyboard is opened only after a successful attach. A missing view does not change the
    // result.
    if (ok) {
        if (GLView* view = SceneContext::getInstance()->getOpenGLView())
            view->setIMEKeyboardState(true);
    }
    return ok;
}

bool TextFieldTTF::detachWithIME()
{
    const bool ok = IMEDelegate::detachWithIME();
    if (ok) {
        if (GLView* view = SceneContext::getInstance()->getOpenGLView())
            view->setIMEKeyboardState(false);
    }
    return ok;
}

bool TextFieldTTF::canAttachWithIME()
{
    // The delegate answers true to refuse, hence the negation; without a delegate, attaching is
    // allowed.
    return _delegate ? !_delegate->onTextFieldAttachWithIME(this) : true;
}

bool TextFieldTTF::canDetachWithIME()
{
    return _delegate ? !_delegate->onTextFieldDetachWithIME(this) : true;
}

// Inserts the text up to the first newline and treats the newline as the end of input. For "ab",
// newline, "cd", "ab" is inserted, the field detaches and "cd" is dropped. A delegate that refuses
// the text also ends the call before the newline is handled; one that refuses the newline keeps
// the field attached.
void TextFieldTTF::insertText(const char* text, size_t len)
{
    if (!text)
        return;
    std::string insert(text, len);
    const size_t newline = insert.find('\n');
    if (newline != std::string::npos) {
        insert.resize(newline);
        len = newline;
    }
    if (len > 0) {
        if (_delegate && _delegate->onTextFieldInsertText(this, insert.c_str(), len))
            return;
        _charCount += countChars(insert);
        setString(_inputText + insert);
    }
    if (newline == std::string::npos)
        return;
    if (_delegate && _delegate->onTextFieldInsertText(this, "\n", 1))
        return;
    detachWithIME();
}

void TextFieldTTF::deleteBackward()
{
    const size_t len = _inputText.size();
    if (len == 0)
        return;
    // Steps back over continuation bytes so that a whole character goes at once. For the bytes 61
    // E2 82 AC it grows from 1 to 3 and stops at E2, leaving 61.
    size_t deleteLen = 1;
    while (deleteLen < len && (uint8_t(_inputText[len - deleteLen]) & 0xC0) == 0x80)
        ++deleteLen;
    // Asked before the change, because the pointer refers to bytes still held in _inputText.
    if (_delegate && _delegate->onTextFieldDeleteBackward(this, _inputText.c_str() + len - deleteLen, deleteLen))
        return;
    if (deleteLen >= len) {
        _inputText.clear();
        _charCount = 0;
        showPlaceHolder();
        return;
    }
    setString(_inputText.substr(0, len - deleteLen));
}

void TextFieldTTF::showPlaceHolder()
{
    Label::setTextColor(_colorSpaceHolder);
    Label::setString(_placeHolder);
}

void TextFieldTTF::setTextColor(const Color4B& textColor)
{
    _colorText = textColor;
    // The colour is stored in any case but applied only while typed text is showing; otherwise
    // setString applies it later.
    if (!_inputText.empty())
        Label::setTextColor(_colorText);
}

void TextFieldTTF::setColorSpaceHolder(const Color3B& color)
{
    setColorSpaceHolder(Color4B(color.r, color.g, color.b, 255));
}

void TextFieldTTF::setColorSpaceHolder(const Color4B& color)
{
    _colorSpaceHolder = color;
    if (_inputText.empty())
        Label::setTextColor(_colorSpaceHolder);
}

void TextFieldTTF::setPlaceHolder(const std::string& text)
{
    _placeHolder = text;
    if (_inputText.empty())
        showPlaceHolder();
}

void TextFieldTTF::setSecureTextEntry(bool value)
{
    if (_secureTextEntry != value) {
        _secureTextEntry = value;
        // Runs the unchanged input through setString again to switch between text and bullets. The
        // argument is the member itself, so the assignment there is a harmless self-assignment.
        setString(_inputText);
    }
}

// The one place where input, display, colour and count are brought into line. An empty text clears
// the input and brings back the placeholder in its own colour.
void TextFieldTTF::setString(const std::string& text)
{
    std::string displayText;
    if (!text.empty()) {
        _inputText = text;
        if (_secureTextEntry) {
            // One bullet per byte.
            displayText.reserve(text.size() * 3);
            for (size_t i = 0; i < text.size(); ++i)
                displayText += kBullet;
        } else {
            displayText = text;
        }
    } else {
        _inputText.clear();
    }
    if (_inputText.empty()) {
        showPlaceHolder();
    } else {
        Label::setTextColor(_colorText);
        Label::setString(displayText);
    }
    // Counts the stored input and not the displayed string, so a field showing its placeholder has
    // a count of 0.
    _charCount = countChars(_inputText);
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A delegate that returns true takes over the drawing, and the label's own visit is skipped.
    if (_delegate && _delegate->onVisit(this, renderer, parentTransform, parentFlags))
        return;
    Label::visit(renderer, parentTransform, parentFlags);
}

} // namespace cc
