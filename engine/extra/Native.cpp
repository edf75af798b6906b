/*
 * Runs one alert dialog and one activity indicator through the host, with Native's static calls
 * forwarding to a single shared object. Creating an alert stores the host's id, and that id being
 * nonzero is what permits adding buttons, showing and cancelling. Showing registers a callback and
 * either a delegate or a script handler, each replacing the other. A click or a cancel clears the
 * id and the receivers, and the script handler's id is released when it is no longer needed.
 */
#include "extra/Native.h"

#include "extra/NativeScriptCalls.h"
#include "linux/HostAlerts.h"
#include "linux/HostDevice.h"

namespace cc {
namespace extra {

namespace {
// Returns a reference to the pointer, so that purging can reset it and the next sharedInstance
// call builds a fresh object.
NativeIOS*& instanceSlot()
{
    static NativeIOS* instance = nullptr;
    return instance;
}
} // namespace

NativeIOS* NativeIOS::sharedInstance()
{
    if (!instanceSlot())
        instanceSlot() = new NativeIOS();
    return instanceSlot();
}

void NativeIOS::purgeSharedInstance()
{
    delete instanceSlot();
    instanceSlot() = nullptr;
}

// Ends the host's alert before the object goes, because the callback given to show captures this.
NativeIOS::~NativeIOS()
{
    hideActivityIndicator();
    removeAlertView();
    removeAlertViewLuaListener();
}

void NativeIOS::showActivityIndicator(int style)
{
    // The indicator is a flag, not a count: after two shows a single hide removes it, and the
    // second show's style is ignored.
    if (_activityIndicatorView)
        return;
    _activityIndicatorView = true;
    HostAlerts::getInstance()->showIndicator(style);
}

void NativeIOS::hideActivityIndicator()
{
    if (!_activityIndicatorView)
        return;
    _activityIndicatorView = false;
    HostAlerts::getInstance()->hideIndicator();
}

void NativeIOS::createAlertView(const char* title, const char* message, const char* cancelButtonTitle)
{
    if (_alertView)
        return;
    // Null title and message become empty text, but a null cancel title is passed on as null
    // because it has a meaning of its own.
    _alertView = HostAlerts::getInstance()->create(title ? title : "", message ? message : "", cancelButtonTitle);
}

int NativeIOS::addAlertButton(const char* buttonTitle)
{
    if (!_alertView)
        return 0;
    int index = HostAlerts::getInstance()->addButton(_alertView, buttonTitle ? buttonTitle : "Button");
    // A negative index from the host is returned as 0, the same value as without an alert.
    return index < 0 ? 0 : index;
}

void NativeIOS::showAlertViewWithDelegate(AlertViewDelegate* delegate)
{
    if (!_alertView)
        return;
    // The delegate is kept as a plain pointer and not owned, so it must stay alive until the alert
    // ends or another receiver replaces it.
    _alertViewDelegates = delegate;
    removeAlertViewLuaListener();
    HostAlerts::getInstance()->show(_alertView, [this](int id, int index) { alertViewClickedButtonAtIndex(id, index); });
}

void NativeIOS::showAlertViewWithLuaListener(int listener)
{
    if (!_alertView) {
        // Showing without an alert usually just does nothing; the handler is
        // released here as nobody will ever call it, so it does not leak.
        releaseScriptHandler(listener);
        return;
    }
    // Showing again with the same handler must not release it, or the id stored next would refer
    // to a released handler.
    if (_alertViewLuaListener != listener)
        removeAlertViewLuaListener();
    _alertViewLuaListener = listener;
    _alertViewDelegates = nullptr;
    HostAlerts::getInstance()->show(_alertView, [this](int id, int index) { alertViewClickedButtonAtIndex(id, index); });
}

void NativeIOS::alertViewClickedButtonAtIndex(int alertId, int buttonIndex)
{
    // The id check drops a late click from an earlier alert: with alert 4 current, a report for
    // alert 3 does nothing.
    if (!_alertView || alertId != _alertView)
        return;
    // The alert usually ends after the delegate and listener hear of the
    // click; it ends first here so that a listener may create and show the
    // next one instead of finding the old alert still in place.
    AlertViewDelegate* delegate = _alertViewDelegates;
    int listener = _alertViewLuaListener;
    // Zeroed before removeAlertView, which would otherwise release the handler before it is called
    // below.
    _alertViewLuaListener = 0;
    removeAlertView();
    if (delegate)
        delegate->alertViewClickedButtonAtIndex(buttonIndex);
    if (listener) {
        ValueMap event;
        event["action"] = Value("clicked");
        // Scripts count buttons from 1, so index 0 arrives as 1; the delegate gets the index
        // unchanged.
        event["buttonIndex"] = Value(buttonIndex + 1);
        callScriptHandler(listener, event);
        // Uses the local copy, since the member may by now hold the handler of a new alert shown
        // during the call.
        releaseScriptHandler(listener);
    }
}

void NativeIOS::cancelAlertView()
{
    if (!_alertView)
        return;
    // Must come before removeAlertView, which sets the id to 0.
    HostAlerts::getInstance()->dismiss(_alertView, 0);
    removeAlertView();
}

void NativeIOS::removeAlertView()
{
    if (!_alertView)
        return;
    HostAlerts::getInstance()->release(_alertView);
    _alertView = 0;
    removeAlertViewLuaListener();
    _alertViewDelegates = nullptr;
}

void NativeIOS::removeAlertViewLuaListener()
{
    if (!_alertViewLuaListener)
        return;
    int listener = _alertViewLuaListener;
    // Cleared before the release, so a nested call finds 0 and cannot release the same id twice.
    _alertViewLuaListener = 0;
    releaseScriptHandler(listener);
}

// ---- Native ----

void Native::showActivityIndicator() { NativeIOS::sharedInstance()->showActivityIndicator(0); }
void Native::hideActivityIndicator() { NativeIOS::sharedInstance()->hideActivityIndicator(); }

void Native::createAlert(const char* title, const char* message, const char* cancelButtonTitle)
{
    NativeIOS::sharedInstance()->createAlertView(title, message, cancelButtonTitle);
}

int Native::addAlertButton(const char* buttonTitle) { return NativeIOS::sharedInstance()->addAlertButton(buttonTitle); }
void Native::showAlert(int listener) { NativeIOS::sharedInstance()->showAlertViewWithLuaListener(listener); }
void Native::showAlert(AlertViewDelegate* delegate) { NativeIOS::sharedInstance()->showAlertViewWithDelegate(delegate); }
void Native::cancelAlert() { NativeIOS::sharedInstance()->cancelAlertView(); }

void Native::openURL(const char* url)
{
    if (!url)
        return;
    HostDevice::getInstance()->openURL(url);
}

std::string Native::getOpenUDID() { return HostDevice::getInstance()->identifier(); }
std::string Native::getDeviceName() { return HostDevice::getInstance()->name(); }
std::string Native::getInputText(const char*, const char*, const char*) { return ""; }
void Native::vibrate() { HostDevice::getInstance()->vibrate(); }

} // namespace extra
} // namespace cc
