#pragma once
// Routes text typed on the on-screen keyboard to the attached IME delegate
// and keyboard notifications to every delegate.

#include "base/IMEDelegate.h"

#include <cstddef>
#include <list>

namespace cc {

// One per process, main thread only. Knows every living delegate (newest
// first) and at most one attached delegate, the one receiving typed text.
class IMEDispatcher {
public:
    static IMEDispatcher* sharedDispatcher();

    // Delivered to the attached delegate; null or empty text is ignored.
    void dispatchInsertText(const char* text, size_t len);
    void dispatchDeleteBackward();
    // The attached delegate's text, or the empty string when none is attached.
    const std::string& getContentText();

    // Delivered to every listed delegate, newest first.
    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

    // Test hooks.
    bool hasDelegate(IMEDelegate* delegate) const;
    IMEDelegate* getAttachedDelegate() const { return _attached; }

    // Called by IMEDelegate's constructor, destructor, attach and detach.
    void addDelegate(IMEDelegate* delegate);
    // The old delegate must agree to detach before the new one is asked.
    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);
    // Drops an attachment silently (no didDetachWithIME).
    void removeDelegate(IMEDelegate* delegate);

private:
    IMEDispatcher();
    ~IMEDispatcher();
    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

    template <class Fn>
    void forEachDelegate(Fn fn);

    std::list<IMEDelegate*> _delegates;
    IMEDelegate* _attached = nullptr;
};

} // namespace cc
