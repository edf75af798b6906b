#pragma once
// The interface of every engine object that edits text typed on the
// on-screen keyboard.

#include "math/Geometry.h"

#include <cstddef>
#include <string>

namespace cc {

// What the platform reports about a keyboard show or hide animation, both
// frames in the view's coordinates.
struct IMEKeyboardNotificationInfo {
    Rect begin;     // the keyboard's frame before the animation
    Rect end;       // its frame after
    float duration; // seconds
};

// Used as a second base by the text classes. Constructing one registers it
// with the IME dispatcher and destroying it unregisters it. Both permission
// answers default to false, so a delegate that does not override them can
// never be attached.
class IMEDelegate {
public:
    virtual ~IMEDelegate();

    // Asks the dispatcher to make this delegate the one receiving text.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class IMEDispatcher;

    IMEDelegate();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    // UTF-8 bytes; never called with an empty text.
    virtual void insertText(const char* text, size_t len) { (void)text, (void)len; }
    virtual void deleteBackward() {}
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info) { (void)info; }
};

} // namespace cc
