#pragma once
// The scripts' device services: an activity indicator, one alert dialog at
// a time whose click is reported to a native delegate or a Lua function,
// URLs, the device identifier and name, vibration.

#include <string>

namespace cc {
namespace extra {

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    // The 0-based index of the clicked button.
    virtual void alertViewClickedButtonAtIndex(int buttonIndex) = 0;
};

// The process-wide keeper of the dialog and the indicator, over the host's
// alerts. An alert lives from create through show to its click or cancel;
// then nothing of it remains and the next can be created.
class NativeIOS {
public:
    static NativeIOS* sharedInstance();
    // Tests: takes the alert and indicator away (as the object's end did).
    static void purgeSharedInstance();

    void showActivityIndicator(int style);
    void hideActivityIndicator();
    // Nothing when an alert exists already (it stays as it is). A null
    // cancel title means no cancel button.
    void createAlertView(const char* title, const char* message, const char* cancelButtonTitle);
    // The new button's index; 0 without an alert.
    int addAlertButton(const char* buttonTitle);
    void showAlertViewWithDelegate(AlertViewDelegate* delegate);
    // The id is kept while the alert is shown; it is released when the
    // alert ends, or at once when there is no alert to show.
    void showAlertViewWithLuaListener(int listener);
    void cancelAlertView();
    void removeAlertView();
    void removeAlertViewLuaListener();
    // The host's report of a click on the shown alert.
    void alertViewClickedButtonAtIndex(int alertId, int buttonIndex);

    bool hasAlertView() const { return _alertView != 0; }
    int alertViewLuaListener() const { return _alertViewLuaListener; }

private:
    NativeIOS() = default;
    ~NativeIOS();

    bool _activityIndicatorView = false;
    int _alertView = 0; // the host alert's id, 0 for none
    AlertViewDelegate* _alertViewDelegates = nullptr;
    int _alertViewLuaListener = 0;
};

class Native {
public:
    static void showActivityIndicator();
    static void hideActivityIndicator();
    static void createAlert(const char* title, const char* message, const char* cancelButtonTitle);
    static int addAlertButton(const char* buttonTitle);
    static void showAlert(int listener);
    static void showAlert(AlertViewDelegate* delegate);
    static void cancelAlert();
    static void openURL(const char* url);
    static std::string getOpenUDID();
    static std::string getDeviceName();
    static std::string getInputText(const char* title, const char* message, const char* defaultValue);
    static void vibrate();
};

} // namespace extra
} // namespace cc
