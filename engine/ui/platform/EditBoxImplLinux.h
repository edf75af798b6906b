#pragma once
// This host's edit-box implementation: a HostTextField of the host view
// stands for the phone's native field. While nothing is edited the field is
// hidden and two labels, children of the edit box, show the text (masked in
// password mode) or the placeholder. Opening the keyboard hides them, adds
// the field to the host view and makes it the first responder; as the field
// draws nothing, a third label shows its text in its place while editing.
// The field's frame follows the edit box on the screen. Script events go
// through a queue emptied on the next tick, so a handler may remove the box.

#include "linux/HostTextField.h"
#include "ui/platform/EditBoxImpl.h"

#include <memory>
#include <string>

namespace cc {
class GLView;
class HostView;
class Label;
} // namespace cc

namespace cc::ui {

class EditBoxImplLinux : public EditBoxImpl, public HostTextField::Delegate {
public:
    // The font of a new field and of the labels.
    static const char* const SYSTEM_FONT_NAME;

    explicit EditBoxImplLinux(EditBox* editBox);
    // Ends an edit in progress without reporting it.
    ~EditBoxImplLinux() override;

    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color3B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color3B& color) override;
    void setInputMode(int inputMode) override;
    void setInputFlag(int inputFlag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override { return _maxTextLength; }
    void setReturnType(int returnType) override;
    bool isEditing() override { return _editState; }
    void setText(const char* text) override;
    // Without U+FFFC characters.
    const char* getText() override;
    void setPlaceHolder(const char* placeHolder) override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const Vec2& pos) override;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void updatePosition(float dt) override;
    void visit() override;
    void onEnter() override;
    void refreshIdleLabels() override;
    void onEndEditing() override;

    // ---- test hooks ----
    HostTextField* getTextField() const { return _systemControl.get(); }
    Label* getLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _labelPlaceHolder; }
    Label* getEditingLabel() const { return _labelEditing; }

    // ---- the field's delegate ----
    bool textFieldShouldBeginEditing(HostTextField* field) override;
    bool textFieldShouldChangeCharacters(HostTextField* field, size_t location, size_t length,
                                         const std::u16string& replacement) override;
    void textFieldTextChanged(HostTextField* field) override;
    bool textFieldShouldReturn(HostTextField* field) override;
    bool textFieldShouldEndEditing(HostTextField* field) override;

private:
    void initInactiveLabels(const Size& size);
    // The label's text from `text`, masked in password mode and clipped to
    // the box's width less 10.
    void setInactiveText(const char* text);
    void showEditingText();
    // Puts the field's top-left corner on the box's top-left corner on the
    // screen.
    void adjustTextFieldPosition();
    // Sends the script event on the next tick when the box has a handler.
    void queueScriptEvent(const char* eventName);
    // The label text of `text`: one "●" per byte in password mode.
    std::string shownText(const std::string& text) const;
    static GLView* glView();
    static HostView* hostView();

    Label* _label = nullptr;
    Label* _labelPlaceHolder = nullptr;
    Label* _labelEditing = nullptr;
    Size _contentSize;
    Vec2 _position;
    Vec2 _anchorPoint = Vec2(0.5f, 0.5f);
    std::unique_ptr<HostTextField> _systemControl;
    int _maxTextLength = -1;
    bool _editState = false;
    std::string _text;
};

} // namespace cc::ui
