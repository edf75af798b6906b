/*
 * Holds the single shared pointer to the physics table, which it neither copies nor frees.
 */
#include "2d/PhysicsHooks.h"

namespace cc {

namespace {
const PhysicsHooks* s_hooks = nullptr;
}

const PhysicsHooks* getPhysicsHooks()
{
    return s_hooks;
}

void setPhysicsHooks(const PhysicsHooks* hooks)
{
    s_hooks = hooks;
}

} // namespace cc
