#include "audio/CDConfig.h"

#include <mutex>
#include <vector>

const char* const kCDN_BadAlContext = "kCDN_BadAlContext";
const char* const kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";
const char* const kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

namespace {

struct Observation {
    std::string name;
    const void* owner;
    CDNotificationCenter::Handler handler;
};

// Never destroyed: the application's own static object ends the audio at
// process exit, after ordinary statics are gone.
std::mutex& observersMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

std::vector<Observation>& observers()
{
    static std::vector<Observation>* list = new std::vector<Observation>();
    return *list;
}

} // namespace

void CDNotificationCenter::addObserver(const std::string& name, const void* owner, Handler handler)
{
    std::lock_guard<std::mutex> lock(observersMutex());
    observers().push_back({name, owner, std::move(handler)});
}

void CDNotificationCenter::removeObserver(const void* owner)
{
    std::lock_guard<std::mutex> lock(observersMutex());
    auto& list = observers();
    for (auto it = list.begin(); it != list.end();)
        it = it->owner == owner ? list.erase(it) : it + 1;
}

void CDNotificationCenter::post(const std::string& name)
{
    std::vector<Handler> handlers;
    {
        std::lock_guard<std::mutex> lock(observersMutex());
        for (const Observation& o : observers())
            if (o.name == name)
                handlers.push_back(o.handler);
    }
    for (Handler& h : handlers)
        h();
}
