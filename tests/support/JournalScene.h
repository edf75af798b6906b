#pragma once
// A scene that writes its life-cycle notifications to a log as
// "<name>.enter", ".enterDone", ".exitStart", ".exit" and ".cleanup": the
// scene-stack and transition tests compare these logs.

#include "2d/Scene.h"

#include <string>
#include <vector>

namespace corvid::test {

class JournalScene : public cc::Scene {
public:
    static JournalScene* make(std::vector<std::string>* log, const std::string& name)
    {
        auto* s = new JournalScene();
        s->init();
        s->_log = log;
        s->setName(name);
        s->autorelease();
        return s;
    }
    void onEnter() override
    {
        cc::Scene::onEnter();
        _log->push_back(getName() + ".enter");
    }
    void onEnterTransitionDidFinish() override
    {
        cc::Scene::onEnterTransitionDidFinish();
        _log->push_back(getName() + ".enterDone");
    }
    void onExitTransitionDidStart() override
    {
        cc::Scene::onExitTransitionDidStart();
        _log->push_back(getName() + ".exitStart");
    }
    void onExit() override
    {
        cc::Scene::onExit();
        _log->push_back(getName() + ".exit");
    }
    void cleanup() override
    {
        cc::Scene::cleanup();
        _log->push_back(getName() + ".cleanup");
    }

private:
    std::vector<std::string>* _log = nullptr;
};

} // namespace corvid::test
