#pragma once
// The single-line text input widget drawn by the engine. Its renderer is an
// editable label fed by the IME dispatcher, extended with a length limit in
// code points, a password mask and four event flags. The renderer only
// raises the flags; the widget polls them once a frame and turns them into
// events, so listeners never run inside the keyboard callbacks. A touch on
// the widget opens the keyboard, a touch elsewhere closes it.

#include "2d/text/TextFieldTTF.h"
#include "ui/Widget.h"

#include <cstdint>
#include <functional>
#include <string>

namespace cc::ui {

class UICCTextField : public TextFieldTTF, public TextFieldDelegate {
public:
    UICCTextField() = default;
    ~UICCTextField() override = default;

    // Null when the label cannot be made.
    static UICCTextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    // Makes the field its own delegate: it raises flags from then on.
    void onEnter() override;

    // Limited to the max length (in code points) when the limit is on; a
    // newline never counts against it.
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;

    void setMaxLengthEnabled(bool enable) { _maxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }
    void setPasswordEnabled(bool enable) { _passwordEnabled = enable; }
    bool isPasswordEnabled() const { return _passwordEnabled; }
    // Only one printable ASCII character (33 to 126) is taken.
    void setPasswordStyleText(const std::string& styleText);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }
    // Shows the mask character once per code point of the text (at most the
    // max length while the limit is on), leaving the input untouched.
    void showMaskedText(const std::string& text);

    void setAttachWithIME(bool attach) { _attachWithIME = attach; }
    bool getAttachWithIME() const { return _attachWithIME; }
    void setDetachWithIME(bool detach) { _detachWithIME = detach; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setInsertText(bool insert) { _insertText = insert; }
    bool getInsertText() const { return _insertText; }
    void setDeleteBackward(bool deleteBackward) { _deleteBackward = deleteBackward; }
    bool getDeleteBackward() const { return _deleteBackward; }

    // ---- delegate callbacks: raise the flags ----
    bool onTextFieldAttachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t nLen) override;
    bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t nLen) override;
    bool onVisit(TextFieldTTF* sender, Renderer* renderer, const Mat4& transform, uint32_t flags) override;

private:
    bool _maxLengthEnabled = false;
    int _maxLength = 0;
    bool _passwordEnabled = false;
    std::string _passwordStyleText = "*";
    bool _attachWithIME = false;
    bool _detachWithIME = false;
    bool _insertText = false;
    bool _deleteBackward = false;
};

class TextField : public Widget {
public:
    enum class EventType : int32_t {
        ATTACH_WITH_IME = 0,
        DETACH_WITH_IME = 1,
        INSERT_TEXT = 2,
        DELETE_BACKWARD = 3,
    };
    typedef std::function<void(Ref*, EventType)> ccTextFieldCallback;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    // The object-factory creator.
    static Ref* createInstance();

    TextField() = default;
    ~TextField() override = default;

    std::string getDescription() const override;
    void onEnter() override;
    // Turns the renderer's raised flags into events, at most one of each
    // kind a frame, in the order attach, detach, insert, delete.
    void update(float dt) override;
    bool init() override;
    // With the touch area on: the rectangle of the touch size around the
    // anchor point, edges included.
    bool hitTest(const Vec2& pt) override;
    // Opens the keyboard when the touch hit the widget, else closes it.
    bool onTouchBegan(Touch* touch, Event* unusedEvent) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    void setTouchSize(const Size& size);
    Size getTouchSize() const { return Size(_touchWidth, _touchHeight); }
    void setTouchAreaEnabled(bool enable) { _useTouchArea = enable; }

    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const;
    const Color4B& getPlaceHolderColor() const;
    void setPlaceHolderColor(const Color3B& color);
    void setPlaceHolderColor(const Color4B& color);
    void setTextColor(const Color4B& textColor);

    // A name of an existing file is a font file, any other a system font.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }

    void setString(const std::string& text);
    const std::string& getString() const;
    // What the label shows, in UTF-16 units (the place holder or the mask
    // included).
    int getStringLength() const;

    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled() const;
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const;
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const { return _passwordStyleText.c_str(); }

    void setTextAreaSize(const Size& size) { setContentSize(size); }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setTextVerticalAlignment(TextVAlignment alignment);

    void attachWithIME();
    // Closes the keyboard.
    virtual void didNotSelectSelf();

    void setAttachWithIME(bool attach);
    bool getAttachWithIME() const;
    void setDetachWithIME(bool detach);
    bool getDetachWithIME() const;
    void setInsertText(bool insert);
    bool getInsertText() const;
    void setDeleteBackward(bool deleteBackward);
    bool getDeleteBackward() const;

    void addEventListener(const ccTextFieldCallback& callback) { _eventCallback = callback; }

    UICCTextField* getTextFieldRenderer() const { return _textFieldRenderer; }

protected:
    void onSizeChanged() override;
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

private:
    void fireEvent(EventType type);
    void updateSizeFromRenderer();

    UICCTextField* _textFieldRenderer = nullptr;
    float _touchWidth = 0.0f;
    float _touchHeight = 0.0f;
    bool _useTouchArea = false;
    ccTextFieldCallback _eventCallback;
    std::string _passwordStyleText;
    bool _textFieldRendererAdaptDirty = true;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    int _fontType = 0; // 0 system font, 1 font file
};

} // namespace cc::ui
