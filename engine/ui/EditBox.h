#pragma once
// A single-line text input widget over a native text field. The widget
// draws its nine-slice background; the platform implementation (EditBoxImpl)
// keeps the field over the widget's screen rectangle, shows the text in two
// idle labels while nothing is edited, and reports the editing to the
// script handler as "began", "changed", "ended" and "return". The widget
// stores the settings a script gives it and forwards them, keeps the
// implementation told of its position, size, anchor point and visibility,
// opens the keyboard on a tap, and moves the view out of the keyboard's way.

#include "base/IMEDelegate.h"
#include "ui/Widget.h"

#include <cstdint>
#include <string>

namespace cc::ui {

class EditBoxImpl;
class Scale9Sprite;

class EditBox : public Widget, public IMEDelegate {
public:
    enum class InputMode : int32_t {
        ANY = 0,
        EMAIL_ADDRESS = 1,
        NUMERIC = 2,
        PHONE_NUMBER = 3,
        URL = 4,
        DECIMAL = 5,
        SINGLE_LINE = 6,
    };
    enum class InputFlag : int32_t {
        PASSWORD = 0,
        SENSITIVE = 1,
        INITIAL_CAPS_WORD = 2,
        INITIAL_CAPS_SENTENCE = 3,
        INITIAL_CAPS_ALL_CHARACTERS = 4,
    };
    enum class KeyboardReturnType : int32_t {
        DEFAULT = 0,
        DONE = 1,
        SEND = 2,
        SEARCH = 3,
        GO = 4,
    };

    // The background from an image file (kind LOCAL) or a sprite-frame name
    // (kind PLIST); a background that cannot be loaded leaves an empty
    // nine-slice. Null when the implementation cannot be made.
    static EditBox* create(const Size& size, const std::string& normal9SpriteBg,
                           TextureResType texType = TextureResType::LOCAL);
    // A null sprite is replaced by an empty nine-slice.
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite);
    // The object-factory creator: a zero-sized box over an empty nine-slice.
    static Ref* createInstance();

    EditBox();
    ~EditBox() override;

    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normal9SpriteBg);

    // ---- text ----
    // Null is ignored.
    void setText(const char* text);
    // The implementation's text, else "".
    const char* getText() const;
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const { return _placeHolder.c_str(); }

    // ---- fonts and colours ----
    void setFont(const char* fontName, int fontSize);
    // Forwarded only once the size is set.
    void setFontName(const char* fontName);
    // Forwarded only once the name is set.
    void setFontSize(int fontSize);
    void setFontColor(const Color3B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const Color3B& color);

    // ---- keyboard settings ----
    void setInputMode(InputMode inputMode);
    void setInputFlag(InputFlag inputFlag);
    void setReturnType(KeyboardReturnType returnType);
    // In UTF-16 units; 0 until set, while the field starts unlimited.
    void setMaxLength(int maxLength);
    int getMaxLength() const { return _maxLength; }

    // ---- script handler ----
    // Replaces (and removes from the script engine) the current handler.
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

    // The widget's touch callback: a touch ending on the box opens the
    // keyboard.
    void touchDownAction(Ref* sender, TouchEventType controlEvent);

    // ---- node overrides ----
    void setPosition(const Vec2& pos) override;
    using Widget::setPosition;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Widget::visit;
    void onEnter() override;
    void onExit() override;
    std::string getDescription() const override { return "EditBox"; }

    // ---- keyboard notifications (also callable from scripts) ----
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override;

    // ---- for the implementation and tests ----
    EditBoxImpl* getImpl() const { return _editBoxImpl; }
    Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    float getAdjustHeight() const { return _adjustHeight; }

protected:
    void adaptRenderers() override;
    // Every 0.1 s on stage: the implementation follows moves of ancestors.
    void updatePosition(float dt);

    EditBoxImpl* _editBoxImpl = nullptr;
    Scale9Sprite* _backgroundSprite = nullptr;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    int _maxLength = 0;
    float _adjustHeight = 0;
    int _scriptEditBoxHandler = 0;
    bool _backgroundSizeDirty = false;
};

} // namespace cc::ui
