#pragma once
// A single-line text field laid over the host view, as a phone's native text
// field is laid over its GL view. It draws nothing: it keeps its text (in
// UTF-16 units, as the phone's string counts them), its placeholder, its
// keyboard settings, its font and colour, and its frame in points of the
// view (y downwards). While it is the first responder it is the IME
// dispatcher's attached delegate, so typed text reaches it on the host's
// input path (input scripts headless, GLFW in a window), and it asks its
// delegate before each change, as the phone's text-field delegate is asked.
// Main thread only.

#include "base/IMEDelegate.h"
#include "base/Types.h"
#include "math/Geometry.h"
#include "linux/HostView.h"

#include <string>

namespace cc {

class HostTextField : public HostView::NativeTextField, public IMEDelegate {
public:
    // The questions and reports of the field; each may destroy nothing but
    // may resign or change the field.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Asked before the field becomes the first responder.
        virtual bool textFieldShouldBeginEditing(HostTextField* field) = 0;
        // Asked before the UTF-16 range (location, length) of the text is
        // replaced by `replacement` (UTF-16).
        virtual bool textFieldShouldChangeCharacters(HostTextField* field, size_t location, size_t length,
                                                     const std::u16string& replacement) = 0;
        // After the text changed by typing or deleting.
        virtual void textFieldTextChanged(HostTextField* field) = 0;
        // The return key was typed; the answer is ignored by this field.
        virtual bool textFieldShouldReturn(HostTextField* field) = 0;
        // Asked when the field resigns; the field resigns whatever the answer.
        virtual bool textFieldShouldEndEditing(HostTextField* field) = 0;
    };

    // Keyboard types of the field (the phone's numbering).
    static constexpr int KEYBOARD_DEFAULT = 0;
    static constexpr int KEYBOARD_URL = 3;
    static constexpr int KEYBOARD_PHONE_PAD = 5;
    static constexpr int KEYBOARD_EMAIL = 7;
    static constexpr int KEYBOARD_DECIMAL_PAD = 8;
    // Return key types.
    static constexpr int RETURN_DEFAULT = 0;
    static constexpr int RETURN_GO = 1;
    static constexpr int RETURN_SEARCH = 6;
    static constexpr int RETURN_SEND = 7;
    static constexpr int RETURN_DONE = 9;
    // Autocorrection and autocapitalisation types.
    static constexpr int AUTOCORRECTION_DEFAULT = 0;
    static constexpr int AUTOCORRECTION_NO = 1;
    static constexpr int AUTOCAPITALIZATION_NONE = 0;
    static constexpr int AUTOCAPITALIZATION_WORDS = 1;
    static constexpr int AUTOCAPITALIZATION_SENTENCES = 2;
    static constexpr int AUTOCAPITALIZATION_ALL = 3;

    // Hidden, not in a view, not editing.
    explicit HostTextField(const Rect& frame);
    // Resigns (telling the delegate, when one is still set) and leaves the view.
    ~HostTextField() override;
    HostTextField(const HostTextField&) = delete;
    HostTextField& operator=(const HostTextField&) = delete;

    void setDelegate(Delegate* delegate) { _delegate = delegate; }
    Delegate* getDelegate() const { return _delegate; }

    // ---- geometry (points of the view, y downwards) ----
    Rect getFrame() const override { return _frame; }
    void setFrame(const Rect& frame) { _frame = frame; }
    void setOrigin(const Vec2& origin) { _frame.origin = origin; }
    void setSize(const Size& size) { _frame.size = size; }
    // The frame inset by `inset` points on every side: where the text sits.
    Rect getTextRect() const;
    void setTextInset(float inset) { _textInset = inset; }

    // ---- content ----
    // Replaced without asking the delegate; invalid UTF-8 clears the text.
    void setText(const std::string& utf8);
    // The text as UTF-8, every character kept.
    std::string getText() const;
    const std::u16string& getText16() const { return _text; }
    void setPlaceholder(const std::string& utf8) { _placeholder = utf8; }
    const std::string& getPlaceholder() const { return _placeholder; }

    // ---- settings ----
    void setHidden(bool hidden) { _hidden = hidden; }
    bool isHidden() const { return _hidden; }
    void setKeyboardType(int type) { _keyboardType = type; }
    int getKeyboardType() const { return _keyboardType; }
    void setReturnKeyType(int type) { _returnKeyType = type; }
    int getReturnKeyType() const { return _returnKeyType; }
    void setSecureTextEntry(bool secure) { _secure = secure; }
    bool isSecureTextEntry() const { return _secure; }
    void setAutocorrectionType(int type) { _autocorrection = type; }
    int getAutocorrectionType() const { return _autocorrection; }
    void setAutocapitalizationType(int type) { _autocapitalization = type; }
    int getAutocapitalizationType() const { return _autocapitalization; }
    void setFont(const std::string& name, float size)
    {
        _fontName = name;
        _fontSize = size;
    }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }
    void setTextColor(const Color4F& color) { _textColor = color; }
    const Color4F& getTextColor() const { return _textColor; }

    // ---- the view ----
    // Added on top of the view's fields (again: nothing changes).
    void addToView(HostView* view);
    // Resigns first, then leaves the view.
    void removeFromSuperview();
    HostView* getSuperview() const { return _superview; }

    // ---- first responder ----
    // Only in a view: asks the delegate, takes the IME dispatcher's
    // attachment and opens the host's keyboard. True when it holds the
    // keyboard afterwards.
    bool becomeFirstResponder();
    // Asks the delegate to end, gives up the attachment and closes the
    // keyboard; nothing when not the first responder.
    void resignFirstResponder() override;
    bool isFirstResponder() const override { return _firstResponder; }

protected:
    // ---- IME delegate ----
    bool canAttachWithIME() override { return _attaching; }
    bool canDetachWithIME() override { return true; }
    void didDetachWithIME() override;
    // "\n" is the return key; other text replaces nothing and is appended
    // when the delegate agrees.
    void insertText(const char* text, size_t len) override;
    // Removes the last code point when the delegate agrees.
    void deleteBackward() override;
    const std::string& getContentText() override;

private:
    Delegate* _delegate = nullptr;
    HostView* _superview = nullptr;
    Rect _frame;
    float _textInset = 0;
    std::u16string _text;
    std::string _placeholder;
    std::string _contentText;
    bool _hidden = true;
    bool _firstResponder = false;
    bool _attaching = false;
    bool _resigning = false;
    int _keyboardType = KEYBOARD_DEFAULT;
    int _returnKeyType = RETURN_DEFAULT;
    bool _secure = false;
    int _autocorrection = AUTOCORRECTION_DEFAULT;
    int _autocapitalization = AUTOCAPITALIZATION_NONE;
    std::string _fontName;
    float _fontSize = 0;
    Color4F _textColor = Color4F(0, 0, 0, 1);
};

} // namespace cc
