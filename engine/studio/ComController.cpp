/*
 * Asks the owning node for per-frame updates when the component enters. Its own update and onExit
 * are empty, so per-frame work has to come from an override, and leaving does not unschedule the
 * node. The enabled flag is only stored here.
 */
#include "studio/ComController.h"

#include "2d/Node.h"

#include <new>

namespace ccs {

ComController::ComController()
{
    _name = "CCComController";
}

ComController::~ComController() = default;

ComController* ComController::create()
{
    auto* controller = new (std::nothrow) ComController();
    if (controller && controller->init()) {
        controller->autorelease();
        return controller;
    }
    delete controller;
    return nullptr;
}

cc::Ref* ComController::createInstance()
{
    return create();
}

bool ComController::init()
{
    return true;
}

void ComController::onEnter()
{
    if (_owner)
        _owner->scheduleUpdate();
}

void ComController::onExit() {}

void ComController::update(float) {}

bool ComController::isEnabled() const
{
    return _enabled;
}

void ComController::setEnabled(bool b)
{
    _enabled = b;
}

} // namespace ccs
