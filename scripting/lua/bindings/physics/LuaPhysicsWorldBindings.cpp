// cc.PhysicsWorld and cc.PhysicsDebugDraw. A world is not reference counted:
// it reaches Lua through the native-object registry and reads as destroyed
// once its scene has dropped it.

#include "lua/bindings/physics/LuaPhysicsTypes.h"

namespace cc {

using namespace lua;

namespace {

// removeBody is overloaded in C++, by tag and by body, so each overload gets a function of its own
// that a row can name without ambiguity.
void removeBodyByTag(PhysicsWorld* w, int tag) { w->removeBody(tag); }
void removeBodyObject(PhysicsWorld* w, PhysicsBody* body) { w->removeBody(body); }
// With the joint alone, the choice whether to destroy it is left to the native default;
// removeJoint2 passes the script's choice on. removeAllJoints0 and removeAllJoints1 split the same
// way.
void removeJoint1(PhysicsWorld* w, PhysicsJoint* joint) { w->removeJoint(joint); }
void removeJoint2(PhysicsWorld* w, PhysicsJoint* joint, bool destroy) { w->removeJoint(joint, destroy); }
void removeAllJoints0(PhysicsWorld* w) { w->removeAllJoints(); }
void removeAllJoints1(PhysicsWorld* w, bool destroy) { w->removeAllJoints(destroy); }
// Returns nothing, so a result of the native call would not be passed on to the script.
void addJoint(PhysicsWorld* w, PhysicsJoint* joint) { w->addJoint(joint); }
void removeAllBodies(PhysicsWorld* w) { w->removeAllBodies(); }

const MethodRow kPhysicsWorldRows[] = {
    row<SINGLE>("setGravity", M<&PhysicsWorld::setGravity>{}),
    row<SINGLE>("getAllBodies", M<&PhysicsWorld::getAllBodies>{}),
    row<SINGLE>("getDebugDrawMask", M<&PhysicsWorld::getDebugDrawMask>{}),
    row<SINGLE>("setSubsteps", M<&PhysicsWorld::setSubsteps>{}),
    row<SINGLE>("setAutoStep", M<&PhysicsWorld::setAutoStep>{}),
    row<SINGLE>("addJoint", F<addJoint>{}),
    row<DEFAULTS>("removeAllJoints", F<removeAllJoints0>{}, F<removeAllJoints1>{}),
    row<SINGLE>("isAutoStep", M<&PhysicsWorld::isAutoStep>{}),
    // A number (or numeric text) is a tag, else a body; neither is the
    // count text.
    row<OVERLOADED, 1>("removeBody", F<removeBodyByTag>{}, F<removeBodyObject>{}),
    row<DEFAULTS>("removeJoint", F<removeJoint1>{}, F<removeJoint2>{}),
    row<SINGLE>("getShapes", M<&PhysicsWorld::getShapes>{}),
    row<SINGLE>("step", M<&PhysicsWorld::step>{}),
    row<SINGLE>("setDebugDrawMask", M<&PhysicsWorld::setDebugDrawMask>{}),
    row<SINGLE>("getGravity", M<&PhysicsWorld::getGravity>{}),
    row<SINGLE>("setUpdateRate", M<&PhysicsWorld::setUpdateRate>{}),
    row<SINGLE>("getSubsteps", M<&PhysicsWorld::getSubsteps>{}),
    row<SINGLE>("getSpeed", M<&PhysicsWorld::getSpeed>{}),
    row<SINGLE>("getUpdateRate", M<&PhysicsWorld::getUpdateRate>{}),
    row<SINGLE>("removeAllBodies", F<removeAllBodies>{}),
    row<SINGLE>("setSpeed", M<&PhysicsWorld::setSpeed>{}),
    row<SINGLE>("getShape", M<&PhysicsWorld::getShape>{}),
    row<SINGLE>("getBody", M<&PhysicsWorld::getBody>{}),
};

} // namespace

// Unlike the shape family, these declarations set no word, so registerPhysicsBindings adds
// "physics" to both. PhysicsDebugDraw is declared without rows: it gets a type in cc but no
// methods from here. The world's rows live in a namespace-scope table, so they outlast the
// returned list.
std::vector<ClassDecl> physicsWorldClasses()
{
    return {
        declareClass<PhysicsWorld>("", kPhysicsWorldRows),
        declareClass<PhysicsDebugDraw>(""),
    };
}

} // namespace cc
