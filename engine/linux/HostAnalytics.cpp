/*
 * Records named calls with their arguments in the order they arrive, and answers parameter lookups
 * from a separate store; reset empties both.
 */
#include "linux/HostAnalytics.h"

namespace cc {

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

std::vector<HostAnalytics::Call> HostAnalytics::callsNamed(const std::string& name) const
{
    std::vector<Call> out;
    for (const Call& c : _calls)
        if (c.name == name)
            out.push_back(c);
    return out;
}

bool HostAnalytics::configParam(const std::string& key, std::string& value) const
{
    // For an unknown key the caller's value is left untouched, so a default placed there
    // beforehand survives.
    auto it = _config.find(key);
    if (it == _config.end())
        return false;
    value = it->second;
    return true;
}

} // namespace cc
