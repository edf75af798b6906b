/*
 * Edits one line of UTF-16 text at its end and holds the keyboard while doing so. Editing rests on
 * two links: the IME dispatcher's attachment, which brings the typed text, and the host view's
 * first responder state, which opens the keyboard. becomeFirstResponder takes the attachment
 * before the view, and resignFirstResponder gives them up in that order. Typing and deleting ask
 * the delegate, change the text, then report the change; setText skips all of that.
 */
#include "linux/HostTextField.h"

#include "base/IMEDispatcher.h"
#include "base/StringUtils.h"

namespace cc {

HostTextField::HostTextField(const Rect& frame)
    : _frame(frame)
{
}

HostTextField::~HostTextField()
{
    removeFromSuperview();
    // The IME delegate's destructor drops an attachment that is left.
}

Rect HostTextField::getTextRect() const
{
    float w = _frame.size.width - 2 * _textInset;
    float h = _frame.size.height - 2 * _textInset;
    return Rect(_frame.origin.x + _textInset, _frame.origin.y + _textInset, w > 0 ? w : 0, h > 0 ? h : 0);
}

void HostTextField::setText(const std::string& utf8)
{
    std::u16string text;
    if (!StringUtils::UTF8ToUTF16(utf8, text))
        text.clear();
    _text = std::move(text);
}

std::string HostTextField::getText() const
{
    std::string utf8;
    StringUtils::UTF16ToUTF8(_text, utf8);
    return utf8;
}

void HostTextField::addToView(HostView* view)
{
    if (!view || view == _superview)
        return;
    // Leaving the old view resigns and releases it first, so the field holds one retained view at
    // a time.
    removeFromSuperview();
    _superview = view;
    // The view outlives its fields only while it is retained.
    _superview->retain();
    _superview->addSubview(this);
}

void HostTextField::removeFromSuperview()
{
    resignFirstResponder();
    if (!_superview)
        return;
    // The member is cleared before the calls below, and release comes last because it may destroy
    // the view.
    HostView* view = _superview;
    _superview = nullptr;
    view->removeSubview(this);
    view->release();
}

bool HostTextField::becomeFirstResponder()
{
    if (_firstResponder)
        return true;
    if (!_superview)
        return false;
    if (_delegate && !_delegate->textFieldShouldBeginEditing(this))
        return false;
    // canAttachWithIME answers with this flag, so the dispatcher can attach the field only while
    // this call runs.
    _attaching = true;
    bool attached = attachWithIME();
    _attaching = false;
    if (!attached)
        return false;
    _firstResponder = true;
    // Opens the keyboard (posting its show notifications) unless it is open.
    _superview->becomeFirstResponder();
    return true;
}

void HostTextField::resignFirstResponder()
{
    if (!_firstResponder || _resigning)
        return;
    // Guards against re-entry: the delegate may call resign again, and detachWithIME can come back
    // through didDetachWithIME.
    _resigning = true;
    if (_delegate)
        _delegate->textFieldShouldEndEditing(this);
    _firstResponder = false;
    if (IMEDispatcher::sharedDispatcher()->getAttachedDelegate() == this)
        detachWithIME();
    if (_superview)
        _superview->resignFirstResponder();
    _resigning = false;
}

void HostTextField::didDetachWithIME()
{
    // Another delegate took the keyboard's text: this field no longer edits.
    if (_firstResponder && !_resigning)
        resignFirstResponder();
}

void HostTextField::insertText(const char* text, size_t len)
{
    if (!_firstResponder || !text || len == 0)
        return;
    std::string typed(text, len);
    if (typed == "\n") {
        if (_delegate)
            _delegate->textFieldShouldReturn(this);
        return;
    }
    // A single line: line breaks inside longer text are dropped.
    std::string line;
    line.reserve(typed.size());
    for (char c : typed) {
        if (c != '\n' && c != '\r')
            line += c;
    }
    std::u16string replacement;
    if (line.empty() || !StringUtils::UTF8ToUTF16(line, replacement) || replacement.empty())
        return;
    // The range is empty and sits at the end, as typing appends: after "abc" it is location 3,
    // length 0.
    if (_delegate && !_delegate->textFieldShouldChangeCharacters(this, _text.size(), 0, replacement))
        return;
    _text += replacement;
    if (_delegate)
        _delegate->textFieldTextChanged(this);
}

void HostTextField::deleteBackward()
{
    if (!_firstResponder || _text.empty())
        return;
    // Counts UTF-16 units. U+1F600 is stored as D83D DE00, a low surrogate after a high one, so
    // both units go; cutting one would leave half a character.
    size_t length = 1;
    const size_t n = _text.size();
    if (n >= 2 && _text[n - 1] >= 0xDC00 && _text[n - 1] <= 0xDFFF && _text[n - 2] >= 0xD800 && _text[n - 2] <= 0xDBFF)
        length = 2;
    if (_delegate && !_delegate->textFieldShouldChangeCharacters(this, n - length, length, std::u16string()))
        return;
    _text.erase(n - length);
    if (_delegate)
        _delegate->textFieldTextChanged(this);
}

const std::string& HostTextField::getContentText()
{
    _contentText = getText();
    return _contentText;
}

} // namespace cc
