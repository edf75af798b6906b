/*
 * Keeps a record of each alert and turns answers into clicks delivered later. Both show and click
 * queue deliver through postToNextFrame, passing the alert's id; deliver looks the record up
 * again, because it may have been dismissed or forgotten in between and because a growing vector
 * moves its elements.
 */
#include "linux/HostAlerts.h"

#include "linux/HostMainThread.h"

#include <algorithm>

namespace cc {

HostAlerts* HostAlerts::getInstance()
{
    static HostAlerts instance;
    return &instance;
}

// The id counter is deliberately not rewound here: a click queued before the reset then finds no
// alert, instead of hitting a new one with the same id.
void HostAlerts::reset()
{
    _alerts.clear();
    _handlers.clear();
    _answers.clear();
    _autoAnswer = true;
    _indicatorShown = false;
    _indicatorStyle = 0;
    _indicatorShows = 0;
}

HostAlerts::Alert* HostAlerts::find(int alertId)
{
    for (Alert& a : _alerts)
        if (a.id == alertId)
            return &a;
    return nullptr;
}

int HostAlerts::create(const std::string& title, const std::string& message, const char* cancelTitle)
{
    Alert a;
    a.id = _nextId++;
    a.title = title;
    a.message = message;
    if (cancelTitle) {
        a.hasCancel = true;
        a.buttons.push_back(cancelTitle);
    }
    _alerts.push_back(a);
    return a.id;
}

int HostAlerts::addButton(int alertId, const std::string& title)
{
    Alert* a = find(alertId);
    if (!a)
        return -1;
    a->buttons.push_back(title);
    // With a cancel button the first button added gets index 1, without one 0.
    return int(a->buttons.size()) - 1;
}

void HostAlerts::show(int alertId, ClickHandler onClick)
{
    Alert* a = find(alertId);
    if (!a || a->shown)
        return;
    a->shown = true;
    a->everShown = true;
    // An alert may be shown again after it closed; dropping the earlier handler keeps one per id.
    _handlers.erase(std::remove_if(_handlers.begin(), _handlers.end(), [&](const auto& h) { return h.first == alertId; }),
                    _handlers.end());
    _handlers.emplace_back(alertId, std::move(onClick));
    // A scripted answer wins even with automatic answers off. With answers {1, -1} and automatic
    // answers on, the first alert shown gets a click on button 1, the second stays open and the
    // third gets button 0.
    int answer = 0;
    if (!_answers.empty()) {
        answer = _answers.front();
        _answers.pop_front();
    } else if (!_autoAnswer) {
        return;
    }
    if (answer == LEAVE_OPEN)
        return;
    postToNextFrame([this, alertId, answer]() { deliver(alertId, answer); });
}

void HostAlerts::deliver(int alertId, int buttonIndex)
{
    Alert* a = find(alertId);
    // Gone, or taken away before the click arrived.
    if (!a || !a->shown)
        return;
    // Scripted answers are not range-checked when queued: answer 5 on a two-button alert becomes
    // 0.
    if (buttonIndex < 0 || buttonIndex >= int(a->buttons.size()))
        buttonIndex = 0;
    a->shown = false;
    a->clicked = buttonIndex;
    // The handler is moved out and its entry removed before the call, so it can show the same
    // alert again and have the new registration survive.
    ClickHandler handler;
    for (auto& h : _handlers)
        if (h.first == alertId)
            handler = std::move(h.second);
    release(alertId);
    if (handler)
        handler(alertId, buttonIndex);
}

void HostAlerts::dismiss(int alertId, int)
{
    Alert* a = find(alertId);
    if (!a || !a->shown)
        return;
    // Clearing this makes a click already queued for the alert come to nothing.
    a->shown = false;
    a->dismissed = true;
}

void HostAlerts::release(int alertId)
{
    _handlers.erase(std::remove_if(_handlers.begin(), _handlers.end(), [&](const auto& h) { return h.first == alertId; }),
                    _handlers.end());
}

void HostAlerts::showIndicator(int style)
{
    if (_indicatorShown)
        return;
    _indicatorShown = true;
    _indicatorStyle = style;
    ++_indicatorShows;
}

void HostAlerts::hideIndicator() { _indicatorShown = false; }

const HostAlerts::Alert* HostAlerts::shownAlert() const
{
    // Goes from the newest record back, so among several open alerts the one created last is
    // chosen.
    for (auto it = _alerts.rbegin(); it != _alerts.rend(); ++it)
        if (it->shown)
            return &*it;
    return nullptr;
}

bool HostAlerts::click(int buttonIndex)
{
    const Alert* a = shownAlert();
    if (!a || buttonIndex < 0 || buttonIndex >= int(a->buttons.size()))
        return false;
    int id = a->id;
    postToNextFrame([this, id, buttonIndex]() { deliver(id, buttonIndex); });
    return true;
}

bool HostAlerts::cancel()
{
    const Alert* a = shownAlert();
    return a && a->hasCancel && click(0);
}

void HostAlerts::setAnswers(const std::vector<int>& answers) { _answers.assign(answers.begin(), answers.end()); }

} // namespace cc
