#pragma once
// The scene graph's calls into the physics integration. Physics is a library
// above the core: it fills this table when it is registered, and until then
// no scene can be made with physics and no node can carry a body.

#include "math/Vec2.h"

namespace cc {

class Node;
class PhysicsBody;
class PhysicsWorld;
class Scene;

struct PhysicsHooks {
    // The world of a physics scene: made for the scene (null on failure),
    // deleted with it, and advanced by the scene's update when it auto-steps.
    PhysicsWorld* (*createWorld)(Scene* scene) = nullptr;
    void (*destroyWorld)(PhysicsWorld* world) = nullptr;
    void (*sceneUpdate)(PhysicsWorld* world, float delta) = nullptr;
    void (*addBody)(PhysicsWorld* world, PhysicsBody* body) = nullptr;

    // The body side of Node::setPhysicsBody. attachBody retains the body,
    // takes it from the node holding it before and makes `node` its node;
    // detachBody takes it out of its world, clears its node, releases it and
    // returns the world it was in. A detach of the same body from inside that
    // one (a contact handler the removal runs) does nothing and returns null.
    void (*attachBody)(PhysicsBody* body, Node* node) = nullptr;
    PhysicsWorld* (*detachBody)(PhysicsBody* body) = nullptr;
    void (*removeBodyFromWorld)(PhysicsBody* body) = nullptr;

    // A node's place in its scene, pushed into its body; each is skipped
    // while the body itself writes that value into the node.
    void (*setBodyPosition)(PhysicsBody* body, const Vec2& position) = nullptr;
    void (*setBodyRotation)(PhysicsBody* body, float degrees) = nullptr;
    void (*setBodyScale)(PhysicsBody* body, float scaleX, float scaleY) = nullptr;
};

// The installed table, or null while physics is not registered.
const PhysicsHooks* getPhysicsHooks();
void setPhysicsHooks(const PhysicsHooks* hooks);

} // namespace cc
