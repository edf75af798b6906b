/*
 * Connects the on-screen keyboard to the engine's text objects. Each delegate adds itself to a
 * process-wide list when constructed and leaves it when destroyed; from that list one may become
 * attached, once the permission answers allow it. Typed text and deletions go to the attached
 * delegate alone, while keyboard show and hide notices go to the whole list.
 */
#include "base/IMEDispatcher.h"

#include "base/Types.h"

#include <algorithm>
#include <vector>

namespace cc {

// ---- IMEDelegate ----

IMEDelegate::IMEDelegate()
{
    // Only the pointer is stored, as the derived part is not yet constructed.
    IMEDispatcher::sharedDispatcher()->addDelegate(this);
}

IMEDelegate::~IMEDelegate()
{
    // The derived part is already destroyed here, so a virtual call would reach only the base
    // version; removeDelegate makes none.
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool IMEDelegate::attachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool IMEDelegate::detachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

const std::string& IMEDelegate::getContentText()
{
    return STD_STRING_EMPTY;
}

// ---- IMEDispatcher ----

IMEDispatcher::IMEDispatcher() = default;
IMEDispatcher::~IMEDispatcher() = default;

IMEDispatcher* IMEDispatcher::sharedDispatcher()
{
    // Never destroyed: delegates that are static objects unregister from
    // their destructors, possibly after every other static is gone.
    static IMEDispatcher* const instance = new IMEDispatcher();
    return instance;
}

bool IMEDispatcher::hasDelegate(IMEDelegate* delegate) const
{
    return delegate && std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end();
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate)
{
    if (!delegate || hasDelegate(delegate))
        return;
    _delegates.push_front(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate)
{
    if (!delegate)
        return;
    auto it = std::find(_delegates.begin(), _delegates.end(), delegate);
    if (it == _delegates.end())
        return;
    // Without this, typed text would still be sent to an object that is being destroyed.
    if (_attached == delegate)
        _attached = nullptr;
    _delegates.erase(it);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate)
{
    // Null is rejected here too, since hasDelegate answers false for it.
    if (!hasDelegate(delegate))
        return false;
    if (_attached) {
        // The attached delegate is asked first; the new one only when the
        // old one agreed.
        if (!_attached->canDetachWithIME() || !delegate->canAttachWithIME())
            return false;
        // The slot is emptied before the callback, so didDetachWithIME sees no attached delegate.
        // Attaching the delegate that is already attached takes this path too: it gets a detach
        // notice and then an attach notice.
        IMEDelegate* old = _attached;
        _attached = nullptr;
        old->didDetachWithIME();
    } else if (!delegate->canAttachWithIME()) {
        return false;
    }
    _attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate)
{
    if (!delegate || delegate != _attached || !delegate->canDetachWithIME())
        return false;
    _attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t len)
{
    if (!text || len == 0 || !_attached)
        return;
    _attached->insertText(text, len);
}

void IMEDispatcher::dispatchDeleteBackward()
{
    if (_attached)
        _attached->deleteBackward();
}

const std::string& IMEDispatcher::getContentText()
{
    if (_attached)
        return _attached->getContentText();
    return STD_STRING_EMPTY;
}

template <class Fn>
void IMEDispatcher::forEachDelegate(Fn fn)
{
    // A notification may create or destroy delegates: walk a snapshot and
    // skip those that are gone by the time their turn comes.
    std::vector<IMEDelegate*> snapshot(_delegates.begin(), _delegates.end());
    for (IMEDelegate* delegate : snapshot) {
        // The test compares addresses without following the pointer, so it works for a destroyed
        // delegate. One added during the walk is not in the snapshot and misses this notice.
        if (hasDelegate(delegate))
            fn(delegate);
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    // The delegates share one info object, so a change made by one is seen by the next.
    forEachDelegate([&](IMEDelegate* d) { d->keyboardWillShow(info); });
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info)
{
    forEachDelegate([&](IMEDelegate* d) { d->keyboardDidShow(info); });
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    forEachDelegate([&](IMEDelegate* d) { d->keyboardWillHide(info); });
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info)
{
    forEachDelegate([&](IMEDelegate* d) { d->keyboardDidHide(info); });
}

} // namespace cc
