#pragma once
// The platform part of an edit box: the native text field behind the widget.
// The edit box forwards its settings, its geometry and its life cycle to it;
// the implementation reports the editing back to the edit box's script
// handler.

#include "base/Types.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

#include <string>

namespace cc::ui {

class EditBox;

class EditBoxImpl {
public:
    explicit EditBoxImpl(EditBox* editBox)
        : _editBox(editBox)
    {
    }
    virtual ~EditBoxImpl() = default;
    EditBoxImpl(const EditBoxImpl&) = delete;
    EditBoxImpl& operator=(const EditBoxImpl&) = delete;

    // False when the native field cannot be made.
    virtual bool initWithSize(const Size& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const Color3B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color3B& color) = 0;
    virtual void setInputMode(int inputMode) = 0;
    virtual void setInputFlag(int inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(int returnType) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    // Null when the field has no text object.
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* placeHolder) = 0;
    // Duration in seconds, distance in design units.
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& pos) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    virtual void updatePosition(float dt) = 0;
    virtual void visit() = 0;
    virtual void onEnter() = 0;
    virtual void refreshIdleLabels() = 0;
    virtual void onEndEditing() = 0;

    EditBox* getEditBox() const { return _editBox; }

protected:
    EditBox* _editBox;
};

// The implementation for a new edit box: this host's, or what the factory
// set by a test makes. The edit box owns it.
EditBoxImpl* createEditBoxImpl(EditBox* editBox);
using EditBoxImplFactory = EditBoxImpl* (*)(EditBox* editBox);
// Null restores this host's implementation.
void setEditBoxImplFactory(EditBoxImplFactory factory);

} // namespace cc::ui
