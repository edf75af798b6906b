/*
 * Declares the text field and the delegate it consults. The delegate hooks return false by
 * default, so a delegate overrides just the ones it cares about. Typed characters and deletions
 * arrive through the IMEDelegate overrides insertText and deleteBackward, while getString,
 * getInputText and getContentText all return _inputText, so callers and the input method read the
 * typed text rather than what the label displays. The place holder, the two colours and the secure
 * flag are held beside it as display state.
 */
#pragma once
// An editable label fed by the input-method dispatcher. It keeps the typed
// text apart from what it shows: the text in the text colour, a place
// holder in the place-holder colour while nothing is typed, or one bullet
// per byte with secure entry. A delegate can veto attaching, detaching,
// inserting, deleting and drawing.

#include "2d/text/Label.h"
#include "base/IMEDelegate.h"

namespace cc {

class TextFieldTTF;

class TextFieldDelegate {
public:
    // Virtual so that a delegate destroyed through a TextFieldDelegate pointer runs its own
    // destructor.
    virtual ~TextFieldDelegate() {}
    // Each answers true to stop the text field's own behaviour.
    virtual bool onTextFieldAttachWithIME(TextFieldTTF* sender) { (void)sender; return false; }
    virtual bool onTextFieldDetachWithIME(TextFieldTTF* sender) { (void)sender; return false; }
    // The default lets the insertion go on; the void casts only keep the unused parameters from
    // raising warnings.
    virtual bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t nLen)
    {
        (void)sender, (void)text, (void)nLen;
        return false;
    }
    virtual bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t nLen)
    {
        (void)sender, (void)delText, (void)nLen;
        return false;
    }
    virtual bool onVisit(TextFieldTTF* sender, Renderer* renderer, const Mat4& transform, uint32_t flags)
    {
        (void)sender, (void)renderer, (void)transform, (void)flags;
        return false;
    }
};

class TextFieldTTF : public Label, public IMEDelegate {
public:
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                  float fontSize);
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                  TextHAlignment alignment, const std::string& fontName,
                                                  float fontSize);

    TextFieldTTF();
    ~TextFieldTTF() override;

    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);
    bool initWithPlaceHolder(const std::string& placeholder, const Size& dimensions, TextHAlignment alignment,
                             const std::string& fontName, float fontSize);

    TextFieldDelegate* getDelegate() const { return _delegate; }
    // Stores the bare pointer and takes no reference, so a delegate must stay alive for as long as
    // it is set. Null, the initial value, means there is no delegate.
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    int getCharCount() const { return _charCount; }

    bool attachWithIME() override;
    bool detachWithIME() override;
    virtual const Color4B& getColorSpaceHolder() const { return _colorSpaceHolder; }
    virtual void setColorSpaceHolder(const Color3B& color);
    virtual void setColorSpaceHolder(const Color4B& color);
    const Color4B& getPlaceHolderColor() const { return _colorSpaceHolder; }
    // Both overloads go through the virtual setColorSpaceHolder, so a subclass that overrides it
    // is reached under either name. setSecureEntry forwards to setSecureTextEntry in the same way.
    void setPlaceHolderColor(const Color3B& color) { setColorSpaceHolder(color); }
    void setPlaceHolderColor(const Color4B& color) { setColorSpaceHolder(color); }
    void setTextColor(const Color4B& textColor) override;
    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const { return _placeHolder; }
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() const { return _secureTextEntry; }
    void setSecureEntry(bool value) { setSecureTextEntry(value); }
    bool isSecureEntry() const { return _secureTextEntry; }

    void setString(const std::string& text) override;
    const std::string& getString() const override { return _inputText; }
    const std::string& getInputText() const { return _inputText; }
    using Label::visit;
    // Overriding this one signature would hide Label's other visit overloads; the
    // using-declaration above keeps them callable on a text field.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;
    const std::string& getContentText() override { return _inputText; }

private:
    void showPlaceHolder();

    TextFieldDelegate* _delegate = nullptr;
    int _charCount = 0;
    std::string _inputText;
    std::string _placeHolder;
    // Opaque mid grey until set, against the opaque white of _colorText, so that by default a
    // place holder can be told from typed text.
    Color4B _colorSpaceHolder = Color4B(127, 127, 127, 255);
    Color4B _colorText = Color4B(255, 255, 255, 255);
    bool _secureTextEntry = false;
};

} // namespace cc
