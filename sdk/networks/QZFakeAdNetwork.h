#pragma once
// Stand-ins for the outside ad services' client libraries, which this build
// does not link: one ad object per network and kind (a banner view, an
// interstitial, a rewarded video), made new or taken as the library's
// shared object. Every operation is recorded; the outcome of a load or a
// show is scripted per network and kind and delivered later, on the main
// thread through the director's scheduler, to the object's listener while
// that listener still exists. Without a script the library stays silent,
// unless answering by default is on (setAnswerByDefault, or the setting
// "sdk.fake_networks" set to "answer" for a game run without a test
// around it): then every load succeeds and every show plays to the end
// with its reward. Library classes can be marked absent; the adapter
// registry asks for them when it registers. Main thread only.

#include "sdk/QZError.h"
#include "sdk/QZView.h"

#include "base/Configuration.h"
#include "base/Scheduler.h"
#include "director/Director.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qz::fakenet {

// Library class names the adapters look up.
namespace cls {
inline constexpr const char* ADMOB_BANNER = "AdMob.BannerView";
inline constexpr const char* ADMOB_REQUEST = "AdMob.Request";
inline constexpr const char* ADMOB_INTERSTITIAL = "AdMob.Interstitial";
inline constexpr const char* ADMOB_REWARDED = "AdMob.RewardedVideo";
inline constexpr const char* GDT_BANNER = "GDT.BannerView";
inline constexpr const char* GDT_INTERSTITIAL = "GDT.Interstitial";
inline constexpr const char* INMOBI_SDK = "InMobi.Sdk";
inline constexpr const char* INMOBI_BANNER = "InMobi.Banner";
inline constexpr const char* INMOBI_INTERSTITIAL = "InMobi.Interstitial";
inline constexpr const char* UNITY_ADS = "Unity.Ads";
inline constexpr const char* CHANCE_INTERSTITIAL = "Chance.Interstitial";
} // namespace cls

// One callback of a library object: its name, an error for the failure
// callbacks, and a flag or code some callbacks carry (skipped, will-close,
// the query result's code).
struct Outcome {
    std::string callback;
    std::optional<QZError> error {};
    int value = 0;
};

// What an adapter implements to hear its library objects.
class Listener {
public:
    virtual ~Listener() = default;
    virtual void onAdCallback(const std::string& callback, const QZError* error, int value) = 0;
};

struct State {
    std::set<std::string> absentClasses;
    std::vector<std::string> calls;
    std::map<std::string, std::deque<std::vector<Outcome>>> loadScripts;
    std::map<std::string, std::deque<std::vector<Outcome>>> showScripts;
    std::map<std::string, std::weak_ptr<class AdObject>> latest;
    std::map<std::string, std::shared_ptr<class AdObject>> shared;
    unsigned epoch = 0; // bumped by reset: deliveries queued before it are dropped
    bool answerByDefault = false;
};

inline State& state()
{
    static State s;
    return s;
}

inline bool classExists(const std::string& name) { return state().absentClasses.count(name) == 0; }
inline void setClassPresent(const std::string& name, bool present)
{
    if (present)
        state().absentClasses.erase(name);
    else
        state().absentClasses.insert(name);
}

inline void record(const std::string& line) { state().calls.push_back(line); }
inline const std::vector<std::string>& calls() { return state().calls; }
inline void clearCalls() { state().calls.clear(); }

inline std::string slot(const std::string& network, const std::string& kind) { return network + "." + kind; }

inline void setAnswerByDefault(bool on) { state().answerByDefault = on; }
inline bool answersByDefault()
{
    if (state().answerByDefault)
        return true;
    const cc::Value& v = cc::Configuration::getInstance()->getValue("sdk.fake_networks");
    return v.getType() == cc::Value::Type::STRING && v.asString() == "answer";
}

// What a library that answers does for a load or a show of its kind.
inline std::vector<Outcome> defaultOutcomes(const std::string& network, const std::string& kind, bool show)
{
    if (!show)
        return { { network == "Chance" && kind == "video" ? "requestSuccess" : "loaded" } };
    if (kind != "video")
        return { { network == "AdMob" ? "willPresent" : "didPresent" }, { "didDismiss" } };
    if (network == "Unity")
        return { { "didPresent" }, { "completed", std::nullopt, 0 }, { "didDismiss" } };
    if (network == "Chance")
        return { { "didPresent" }, { "playFinished" }, { "closeButton", std::nullopt, 1 } };
    return { { "didPresent" }, { "rewarded" }, { "didDismiss" } };
}

// The next load (or show) of an object of that network and kind delivers
// these callbacks, in order. Without a script the library stays silent.
inline void scriptLoad(const std::string& network, const std::string& kind, std::vector<Outcome> outcomes)
{
    state().loadScripts[slot(network, kind)].push_back(std::move(outcomes));
}
inline void scriptShow(const std::string& network, const std::string& kind, std::vector<Outcome> outcomes)
{
    state().showScripts[slot(network, kind)].push_back(std::move(outcomes));
}

class AdObject : public std::enable_shared_from_this<AdObject> {
public:
    AdObject(std::string network, std::string kind)
        : network(std::move(network))
        , kind(std::move(kind))
    {
    }

    // Recorded as "<network>.<kind> <what>".
    void note(const std::string& what) const { record(slot(network, kind) + " " + what); }

    void setListener(const std::weak_ptr<Listener>& l)
    {
        listener = l;
        note(l.expired() ? "listener none" : "listener set");
    }

    void load()
    {
        note("load unit=" + unit);
        play(state().loadScripts, false);
    }

    void present()
    {
        note("present");
        ready = false;
        play(state().showScripts, true);
    }

    // Every queued delivery of this object is dropped (the library's stop).
    void stopAll()
    {
        note("stopAll");
        ready = false;
        ++_generation;
    }

    // Delivers one callback later through the scheduler. A "loaded" callback
    // makes the object ready, a "failed" one not ready.
    void deliver(Outcome outcome)
    {
        std::weak_ptr<AdObject> self = weak_from_this();
        unsigned generation = _generation, epoch = state().epoch;
        cc::Director::getInstance()->getScheduler()->performFunctionInMainThread([self, generation, epoch, outcome] {
            std::shared_ptr<AdObject> obj = self.lock();
            if (!obj || obj->_generation != generation || state().epoch != epoch)
                return;
            obj->fire(outcome);
        });
    }

    // Delivers one callback at once (the listener is held for the call).
    void fire(const Outcome& outcome)
    {
        if (outcome.callback == "loaded")
            ready = true;
        else if (outcome.callback == "failed")
            ready = false;
        std::shared_ptr<Listener> l = listener.lock();
        if (!l)
            return;
        l->onAdCallback(outcome.callback, outcome.error ? &*outcome.error : nullptr, outcome.value);
    }

    std::string network;
    std::string kind;
    std::string unit;
    std::string key;
    bool ready = false;
    std::weak_ptr<Listener> listener;
    std::shared_ptr<QZView> view; // banners: the network's view
    std::weak_ptr<QZViewController> presentedFrom; // the controller of the last present
    std::map<std::string, std::string> settings;

private:
    void play(std::map<std::string, std::deque<std::vector<Outcome>>>& scripts, bool show)
    {
        std::vector<Outcome> outcomes;
        auto it = scripts.find(slot(network, kind));
        if (it != scripts.end() && !it->second.empty()) {
            outcomes = std::move(it->second.front());
            it->second.pop_front();
        } else if (answersByDefault()) {
            outcomes = defaultOutcomes(network, kind, show);
        }
        for (Outcome& o : outcomes)
            deliver(std::move(o));
    }

    unsigned _generation = 0;
};

// A new object of the library (recorded as "<network>.<kind> new").
inline std::shared_ptr<AdObject> make(const std::string& network, const std::string& kind)
{
    auto obj = std::make_shared<AdObject>(network, kind);
    state().latest[slot(network, kind)] = obj;
    obj->note("new");
    return obj;
}

// The library's shared object of that kind, made on first use.
inline std::shared_ptr<AdObject> sharedObject(const std::string& network, const std::string& kind)
{
    std::shared_ptr<AdObject>& obj = state().shared[slot(network, kind)];
    if (!obj) {
        obj = std::make_shared<AdObject>(network, kind);
        state().latest[slot(network, kind)] = obj;
    }
    return obj;
}

// The object of that network and kind made or taken last, while it lives.
inline std::shared_ptr<AdObject> latest(const std::string& network, const std::string& kind)
{
    auto it = state().latest.find(slot(network, kind));
    return it == state().latest.end() ? nullptr : it->second.lock();
}

// Starts a library with its key (recorded).
inline void startLibrary(const std::string& network, const std::string& key) { record(network + " start key=" + key); }

// Forgets everything: every class present, no calls, scripts, objects or
// pending deliveries.
inline void reset()
{
    unsigned epoch = state().epoch + 1;
    state() = State();
    state().epoch = epoch;
}

} // namespace qz::fakenet
