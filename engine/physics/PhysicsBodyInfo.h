#pragma once
// The Chipmunk body behind one engine body, with what Chipmunk 7 no longer
// keeps for us: forces that persist across steps, velocity limits and the
// switch that takes gravity away. Our velocity function applies them.

#include <chipmunk/chipmunk.h>

namespace cc {

class PhysicsBodyInfo {
public:
    PhysicsBodyInfo() = default;
    ~PhysicsBodyInfo();
    PhysicsBodyInfo(const PhysicsBodyInfo&) = delete;
    PhysicsBodyInfo& operator=(const PhysicsBodyInfo&) = delete;

    cpBody* getBody() const { return _body; }
    // Takes ownership and installs the velocity function.
    void setBody(cpBody* body);
    // Gives up ownership (the Chipmunk body is no longer freed here).
    cpBody* releaseBody();

    cpVect force = cpvzero;     // persists until resetForces
    cpFloat torque = 0;
    cpFloat velocityLimit = INFINITY;
    cpFloat angularVelocityLimit = INFINITY;
    bool gravityEnabled = true;

private:
    static void velocityFunc(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt);

    cpBody* _body = nullptr;
};

} // namespace cc
