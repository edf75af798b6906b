#pragma once
// The stand-in for the phone's alert dialogs and activity indicator. Alerts
// are recorded, never drawn. A shown alert is answered by a click on one of
// its buttons: by a test (click, cancel), by the platform script's list of
// answers, or, when neither says otherwise, by a click on button 0 a frame
// after it is shown. Clicks reach the alert's handler a frame later, on the
// main thread. Main thread only.

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace cc {

class HostAlerts {
public:
    // A button's 0-based index; the cancel button, when there is one, is 0.
    using ClickHandler = std::function<void(int alertId, int buttonIndex)>;

    struct Alert {
        int id = 0;
        std::string title;
        std::string message;
        bool hasCancel = false;
        std::vector<std::string> buttons; // the cancel button first when there is one
        bool shown = false;               // on screen now
        bool everShown = false;
        int clicked = -1;   // the button whose click was reported, -1 for none
        bool dismissed = false; // taken away without a click report
    };

    // Kept answer meaning "leave the alert open".
    static constexpr int LEAVE_OPEN = -1;

    static HostAlerts* getInstance();
    // Forgets every alert, the indicator and the scripted answers; answers
    // become automatic again.
    void reset();

    // ---- the platform side ----
    // A new alert (not shown) with its cancel button when `cancelTitle` is
    // not null; its id (> 0).
    int create(const std::string& title, const std::string& message, const char* cancelTitle);
    // Adds a button; its index, or -1 for an unknown alert.
    int addButton(int alertId, const std::string& title);
    // Shows the alert; its click goes to `onClick`.
    void show(int alertId, ClickHandler onClick);
    // Takes the alert away without reporting a click (as if `buttonIndex`
    // had been chosen by the program).
    void dismiss(int alertId, int buttonIndex);
    // Forgets the alert's handler; the record stays for tests.
    void release(int alertId);

    void showIndicator(int style);
    void hideIndicator();

    // ---- the test side ----
    // The alert on screen (the last one shown), or null.
    const Alert* shownAlert() const;
    const std::vector<Alert>& alerts() const { return _alerts; }
    // Clicks a button of the shown alert: reported a frame later. False when
    // no alert is shown or the index is out of range.
    bool click(int buttonIndex);
    // The cancel button (index 0) of the shown alert, when it has one.
    bool cancel();
    // Answers for the next alerts shown, in order (LEAVE_OPEN for one left
    // open); once they are used up answering is automatic again.
    void setAnswers(const std::vector<int>& answers);
    // Whether an alert without a scripted answer gets a click on button 0.
    void setAutoAnswer(bool on) { _autoAnswer = on; }

    bool indicatorShown() const { return _indicatorShown; }
    int indicatorStyle() const { return _indicatorStyle; }
    // How many times an indicator was put on screen.
    int indicatorShows() const { return _indicatorShows; }

private:
    Alert* find(int alertId);
    void deliver(int alertId, int buttonIndex);

    std::vector<Alert> _alerts;
    std::vector<std::pair<int, ClickHandler>> _handlers;
    std::deque<int> _answers;
    bool _autoAnswer = true;
    int _nextId = 1;
    bool _indicatorShown = false;
    int _indicatorStyle = 0;
    int _indicatorShows = 0;
};

} // namespace cc
