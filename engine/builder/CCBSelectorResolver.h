#pragma once
// Implemented by objects that turn callback names of a builder document into
// member functions. The reader asks the target object first, then its own
// fallback resolver.

#include "2d/actions/ActionInstant.h"
#include "ui/extension/Control.h"

namespace ccb {

// A menu-item handler: a member function of the target taking the sender.
using SEL_MenuHandler = void (cc::Ref::*)(cc::Ref*);
// A node callback: a member function of the target taking the node.
using SEL_CallFuncN = cc::CallFuncN::SEL_CallFuncN;
// A control-event handler: a member function taking the sender and the event.
using SEL_ControlHandler = cc::extension::Control::Handler;

class CCBSelectorResolver {
public:
    virtual ~CCBSelectorResolver() = default;

    // The handler named by the selector for a menu item, or null.
    virtual SEL_MenuHandler resolveMenuItemSelector(cc::Ref* target, const char* selectorName) = 0;
    // The node callback for a callback keyframe, or null.
    virtual SEL_CallFuncN resolveCallFuncSelector(cc::Ref* target, const char* selectorName)
    {
        (void)target;
        (void)selectorName;
        return nullptr;
    }
    // The handler named by the selector for a control event, or null.
    virtual SEL_ControlHandler resolveControlSelector(cc::Ref* target, const char* selectorName) = 0;
};

} // namespace ccb
