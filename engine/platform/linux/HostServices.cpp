// The stand-ins of the phone's small services: the next-frame hand-back,
// alerts and indicator, reachability, device and analytics records.
#include "platform/linux/HostAlerts.h"
#include "platform/linux/HostAnalytics.h"
#include "platform/linux/HostDevice.h"
#include "platform/linux/HostMainThread.h"
#include "platform/linux/HostReachability.h"

#include "director/Director.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>

namespace cc {

// Alert clicks go through here so that a handler is not called from inside show or click.
void postToNextFrame(std::function<void()> fn)
{
    Director::getInstance()->getScheduler()->performFunctionInMainThread(fn);
}

// ---- alerts and indicator ----

HostAlerts* HostAlerts::getInstance()
{
    static HostAlerts instance;
    return &instance;
}

// _nextId is left alone, so ids are not reused and a click posted before the reset finds no alert
// in deliver.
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

// A cancel title takes button index 0, which cancel() relies on; null creates the alert without
// one.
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

// The returned index is the one clicks and answers use: the first button added gets 1 after a
// cancel button, otherwise 0.
int HostAlerts::addButton(int alertId, const std::string& title)
{
    Alert* a = find(alertId);
    if (!a)
        return -1;
    a->buttons.push_back(title);
    return int(a->buttons.size()) - 1;
}

// Showing an alert that is already up is ignored, and its earlier handler stays. Otherwise the new
// handler replaces any old one for the id.
void HostAlerts::show(int alertId, ClickHandler onClick)
{
    Alert* a = find(alertId);
    if (!a || a->shown)
        return;
    a->shown = true;
    a->everShown = true;
    _handlers.erase(std::remove_if(_handlers.begin(), _handlers.end(), [&](const auto& h) { return h.first == alertId; }),
                    _handlers.end());
    _handlers.emplace_back(alertId, std::move(onClick));
    int answer = 0;
    // Queued answers win over automatic ones: with answers {2} and _autoAnswer set, the first
    // alert gets button 2 and the next gets 0. With neither, the alert waits for click().
    if (!_answers.empty()) {
        answer = _answers.front();
        _answers.pop_front();
    } else if (!_autoAnswer) {
        return;
    }
    // LEAVE_OPEN still uses up its queue entry.
    if (answer == LEAVE_OPEN)
        return;
    // Captures the id, not the pointer, because the alert may be gone by the time this runs;
    // deliver looks it up again.
    postToNextFrame([this, alertId, answer]() { deliver(alertId, answer); });
}

void HostAlerts::deliver(int alertId, int buttonIndex)
{
    Alert* a = find(alertId);
    // Gone, or taken away before the click arrived.
    if (!a || !a->shown)
        return;
    // An index outside the buttons falls back to 0, such as answer 5 on a two-button alert.
    if (buttonIndex < 0 || buttonIndex >= int(a->buttons.size()))
        buttonIndex = 0;
    a->shown = false;
    a->clicked = buttonIndex;
    // The handler is moved out and its entry released before the call, so it can show the same
    // alert again without the new handler being erased afterwards.
    ClickHandler handler;
    for (auto& h : _handlers)
        if (h.first == alertId)
            handler = std::move(h.second);
    release(alertId);
    if (handler)
        handler(alertId, buttonIndex);
}

// Closes the alert without calling its handler; a click still on its way is dropped by deliver
// while the alert stays closed.
void HostAlerts::dismiss(int alertId, int)
{
    Alert* a = find(alertId);
    if (!a || !a->shown)
        return;
    a->shown = false;
    a->dismissed = true;
}

// Drops the handler but keeps the alert's record, which stays in _alerts until reset.
void HostAlerts::release(int alertId)
{
    _handlers.erase(std::remove_if(_handlers.begin(), _handlers.end(), [&](const auto& h) { return h.first == alertId; }),
                    _handlers.end());
}

// Calls do not nest: a repeat while shown keeps the first style and is not counted, and one hide
// ends it.
void HostAlerts::showIndicator(int style)
{
    if (_indicatorShown)
        return;
    _indicatorShown = true;
    _indicatorStyle = style;
    ++_indicatorShows;
}

void HostAlerts::hideIndicator() { _indicatorShown = false; }

// Searches from the newest created alert, which need not be the one shown last.
const HostAlerts::Alert* HostAlerts::shownAlert() const
{
    for (auto it = _alerts.rbegin(); it != _alerts.rend(); ++it)
        if (it->shown)
            return &*it;
    return nullptr;
}

// Unlike deliver, refuses an index out of range. True means the click was posted; the alert stays
// shown until it is delivered.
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

// Replaces answers left over from an earlier call.
void HostAlerts::setAnswers(const std::vector<int>& answers) { _answers.assign(answers.begin(), answers.end()); }

// ---- reachability ----

HostReachability* HostReachability::getInstance()
{
    static HostReachability instance;
    return &instance;
}

void HostReachability::reset()
{
    _localWiFi = REACHABLE_VIA_WIFI;
    _internet = REACHABLE_VIA_WIFI;
    _hosts.clear();
}

// A host without its own entry follows the general internet status.
HostReachability::Status HostReachability::host(const std::string& name) const
{
    auto it = _hosts.find(name);
    return it == _hosts.end() ? _internet : it->second;
}

// Leaves out untouched when the text is unknown.
bool HostReachability::parseStatus(const std::string& text, Status& out)
{
    if (text == "none")
        out = NOT_REACHABLE;
    else if (text == "wifi")
        out = REACHABLE_VIA_WIFI;
    else if (text == "wwan")
        out = REACHABLE_VIA_WWAN;
    else
        return false;
    return true;
}

// ---- device ----

HostDevice* HostDevice::getInstance()
{
    static HostDevice instance;
    return &instance;
}

// Clears the cached identifier but not its file, so the next identifier() call reads the kept one
// back.
void HostDevice::reset()
{
    _identifier.clear();
    _name = "Corvid";
    _vibrations = 0;
    _openedURLs.clear();
}

std::string HostDevice::identifierPath() { return FileUtils::getInstance()->getWritablePath() + "device-identifier"; }

namespace {
// 40 digits are the 20 bytes identifier() makes, two digits to a byte; upper case passes too.
bool isIdentifier(const std::string& s)
{
    return s.size() == 40 && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}
} // namespace

// Looks in the cache, then the file, and makes a new identifier if neither holds a valid one.
std::string HostDevice::identifier()
{
    if (!_identifier.empty())
        return _identifier;
    std::string path = identifierPath();
    std::string kept = FileUtils::getInstance()->getStringFromFile(path);
    // Trims trailing whitespace so that a final newline does not fail the 40-character test.
    while (!kept.empty() && std::isspace(static_cast<unsigned char>(kept.back())))
        kept.pop_back();
    if (isIdentifier(kept)) {
        _identifier = kept;
        return _identifier;
    }
    std::random_device random;
    static const char hex[] = "0123456789abcdef";
    std::string made;
    for (int i = 0; i < 20; ++i) {
        unsigned byte = random() & 0xffu;
        made += hex[byte >> 4];
        made += hex[byte & 15];
    }
    FileUtils::getInstance()->createDirectory(FileUtils::getInstance()->getWritablePath());
    // A failed write is just logged: the identifier holds until reset, after which another may be
    // made.
    if (!FileUtils::writeFileAtomically(path, made.data(), made.size()))
        log("device: the identifier could not be kept in %s", path.c_str());
    _identifier = made;
    return _identifier;
}

// ---- analytics ----

HostAnalytics* HostAnalytics::getInstance()
{
    static HostAnalytics instance;
    return &instance;
}

void HostAnalytics::reset()
{
    _calls.clear();
    _config.clear();
    _updates = 0;
}

void HostAnalytics::record(const std::string& name, std::vector<std::string> args) { _calls.push_back(Call{name, std::move(args)}); }

// Returns copies in the order recorded, so a later reset does not affect them.
std::vector<HostAnalytics::Call> HostAnalytics::callsNamed(const std::string& name) const
{
    std::vector<Call> out;
    for (const Call& c : _calls)
        if (c.name == name)
            out.push_back(c);
    return out;
}

// Leaves value untouched when the key is missing, so a caller can preset a default.
bool HostAnalytics::configParam(const std::string& key, std::string& value) const
{
    auto it = _config.find(key);
    if (it == _config.end())
        return false;
    value = it->second;
    return true;
}

} // namespace cc
