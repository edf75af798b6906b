#pragma once
// A script engine for tests: it records the node events the engine sends to
// scripts as "<name>:<event>" and runs the handler a test gave for a node
// and an event (once), as a Lua handler registered with
// registerScriptHandler would run. Nodes made while it is installed belong
// to it. lifeOrderFault checks one node's events against the order every
// node keeps: enter, [enterTransitionFinish], [exitTransitionStart], exit,
// then any number of cleanups (one per separate removal with cleanup) before
// a new enter; a node that never entered may be cleaned up too.

#include "2d/Node.h"
#include "base/ScriptSupport.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvid::test {

class NodeEventScript : public cc::ScriptEngineProtocol {
public:
    // Installs a new engine with the script engine manager (which owns it).
    static NodeEventScript* install()
    {
        auto* engine = new NodeEventScript();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }
    static void uninstall() { cc::ScriptEngineManager::getInstance()->removeScriptEngine(); }

    static const char* eventName(int action)
    {
        static const char* const names[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart",
                                            "cleanup"};
        return action >= 0 && action < 5 ? names[action] : "?";
    }

    // Runs fn the next time `node` sends `event` (after it is recorded).
    void on(cc::Node* node, const std::string& event, std::function<void()> fn)
    {
        _handlers[{node, event}] = std::move(fn);
    }

    // The events of the node named `name`, in order.
    std::vector<std::string> of(const std::string& name) const
    {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.compare(0, name.size() + 1, name + ":") == 0)
                out.push_back(e.substr(name.size() + 1));
        return out;
    }

    // The events, space-separated, for failure messages.
    static std::string joined(const std::vector<std::string>& events)
    {
        std::string out;
        for (const auto& e : events)
            out += (out.empty() ? "" : " ") + e;
        return out;
    }

    // Empty when the node's events keep the order; otherwise what broke it.
    static std::string lifeOrderFault(const std::vector<std::string>& steps)
    {
        // out: may be cleaned up; clean: cleaned up (again by a later
        // removal, or entered); in0..in2: entered, finished, exit started.
        enum { OUT, CLEAN, IN0, IN1, IN2 } state = OUT;
        for (size_t i = 0; i < steps.size(); ++i) {
            const std::string& s = steps[i];
            const bool in = state == IN0 || state == IN1 || state == IN2;
            bool ok = false;
            if (s == "enter") {
                ok = !in;
                state = IN0;
            } else if (s == "enterTransitionFinish") {
                ok = state == IN0;
                state = IN1;
            } else if (s == "exitTransitionStart") {
                ok = state == IN0 || state == IN1;
                state = IN2;
            } else if (s == "exit") {
                ok = in;
                state = OUT;
            } else if (s == "cleanup") {
                ok = state == OUT || state == CLEAN;
                state = CLEAN;
            }
            if (!ok)
                return "event " + std::to_string(i) + " (" + s + ") out of order";
        }
        return std::string();
    }

    std::vector<std::string> events;

    cc::ccScriptType getScriptType() override { return cc::kScriptTypeLua; }
    void removeScriptObjectByObject(cc::Ref*) override {}
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(cc::ScriptEvent* evt) override
    {
        if (evt->type != cc::kNodeEvent)
            return 0;
        auto* data = static_cast<cc::BasicScriptData*>(evt->data);
        auto* node = static_cast<cc::Node*>(data->nativeObject);
        const std::string event = eventName(*static_cast<int*>(data->value));
        events.push_back(node->getName() + ":" + event);
        auto it = _handlers.find({node, event});
        if (it != _handlers.end()) {
            auto fn = std::move(it->second);
            _handlers.erase(it);
            fn();
        }
        return 0;
    }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }

private:
    std::map<std::pair<cc::Node*, std::string>, std::function<void()>> _handlers;
};

} // namespace corvid::test
