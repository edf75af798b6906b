#pragma once
// The older notification centre, kept for scripts: a list of observers in
// registration order, each a name and the script handler id that observes
// it. Posting a name hands it to the current script engine, which calls the
// handler of the first observer of that name (findObserverHandler).

#include "base/Ref.h"

#include <string>
#include <vector>

namespace cc {

class NotificationCentre : public Ref {
public:
    struct Observer {
        std::string name;
        int handler;
    };

    // The process's centre, made on first use.
    static NotificationCentre* getInstance();
    // The centre without making it; null when there is none.
    static NotificationCentre* peekInstance();
    // Drops the centre and its observers (their handlers are released).
    static void destroyInstance();

    // Appends an observer of `name`; the centre owns the handler id from
    // then on. An empty name or handler 0 is refused (false), and the
    // handler released.
    bool addScriptObserver(const std::string& name, int handler);
    // Removes every observer of `name` and releases their handlers; the
    // number removed.
    int removeScriptObservers(const std::string& name);
    // The handler id of the first observer, in registration order, whose
    // name is `name` (whole texts); 0 for an empty name or none.
    int findObserverHandler(const std::string& name) const;
    const std::vector<Observer>& getObservers() const { return _observers; }

    // Hands `name` to the current script engine; its result, 0 without an
    // engine or an observer of that name.
    int post(const std::string& name);

    // Forgets every observer without releasing its handler: for a script
    // engine whose state closed, so that its ids name nothing any more.
    void forgetScriptObservers() { _observers.clear(); }

    ~NotificationCentre() override;

private:
    NotificationCentre() = default;

    std::vector<Observer> _observers;
};

} // namespace cc
