/*
 * Ties the physics classes of C++ to their names in Lua and declares five functions, one for each
 * family, that describe those classes. A family function only returns its declarations by value;
 * registerPhysicsBindings calls all five, joins the lists, gives "physics" to a declaration that
 * has no word yet and registers the result in the order of physicsClassOrder. The names are
 * repeated as plain strings in that order list and as bases in the families' declarations, so a
 * renamed class has to be changed in each of those places.
 */
#pragma once
// The Lua types of the physics classes (module `cc`) and the declarations of
// each family's classes; the module registers them together in its order.

#include "lua/LuaBinder.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsDebugDraw.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"

#include <vector>

// declareClass is given a base and rows but not the class's own name, which comes from these
// lines, so a class needs its line here before a family can declare it. They stand at global scope
// and therefore spell out cc:: in full. Their sequence mirrors physicsClassOrder.
CORVID_LUA_TYPE(cc::PhysicsBody, "cc.PhysicsBody")
CORVID_LUA_TYPE(cc::PhysicsWorld, "cc.PhysicsWorld")
CORVID_LUA_TYPE(cc::PhysicsJoint, "cc.PhysicsJoint")
CORVID_LUA_TYPE(cc::PhysicsJointLimit, "cc.PhysicsJointLimit")
CORVID_LUA_TYPE(cc::PhysicsJointFixed, "cc.PhysicsJointFixed")
CORVID_LUA_TYPE(cc::EventListenerPhysicsContact, "cc.EventListenerPhysicsContact")
CORVID_LUA_TYPE(cc::EventListenerPhysicsContactWithGroup, "cc.EventListenerPhysicsContactWithGroup")
CORVID_LUA_TYPE(cc::PhysicsShape, "cc.PhysicsShape")
CORVID_LUA_TYPE(cc::PhysicsShapePolygon, "cc.PhysicsShapePolygon")
CORVID_LUA_TYPE(cc::PhysicsShapeBox, "cc.PhysicsShapeBox")
CORVID_LUA_TYPE(cc::PhysicsJointMotor, "cc.PhysicsJointMotor")
CORVID_LUA_TYPE(cc::PhysicsJointRatchet, "cc.PhysicsJointRatchet")
CORVID_LUA_TYPE(cc::PhysicsJointDistance, "cc.PhysicsJointDistance")
CORVID_LUA_TYPE(cc::PhysicsShapeCircle, "cc.PhysicsShapeCircle")
CORVID_LUA_TYPE(cc::PhysicsShapeEdgePolygon, "cc.PhysicsShapeEdgePolygon")
CORVID_LUA_TYPE(cc::PhysicsJointPin, "cc.PhysicsJointPin")
CORVID_LUA_TYPE(cc::PhysicsContactPreSolve, "cc.PhysicsContactPreSolve")
CORVID_LUA_TYPE(cc::PhysicsDebugDraw, "cc.PhysicsDebugDraw")
CORVID_LUA_TYPE(cc::PhysicsShapeEdgeChain, "cc.PhysicsShapeEdgeChain")
CORVID_LUA_TYPE(cc::PhysicsShapeEdgeSegment, "cc.PhysicsShapeEdgeSegment")
CORVID_LUA_TYPE(cc::PhysicsJointGear, "cc.PhysicsJointGear")
CORVID_LUA_TYPE(cc::PhysicsContact, "cc.PhysicsContact")
CORVID_LUA_TYPE(cc::EventListenerPhysicsContactWithBodies, "cc.EventListenerPhysicsContactWithBodies")
CORVID_LUA_TYPE(cc::PhysicsJointRotarySpring, "cc.PhysicsJointRotarySpring")
CORVID_LUA_TYPE(cc::PhysicsContactPostSolve, "cc.PhysicsContactPostSolve")
CORVID_LUA_TYPE(cc::PhysicsJointGroove, "cc.PhysicsJointGroove")
CORVID_LUA_TYPE(cc::PhysicsShapeEdgeBox, "cc.PhysicsShapeEdgeBox")
CORVID_LUA_TYPE(cc::PhysicsJointRotaryLimit, "cc.PhysicsJointRotaryLimit")
CORVID_LUA_TYPE(cc::PhysicsJointSpring, "cc.PhysicsJointSpring")
CORVID_LUA_TYPE(cc::EventListenerPhysicsContactWithShapes, "cc.EventListenerPhysicsContactWithShapes")

namespace cc {

// The shape classes (cc.PhysicsShape and its subclasses).
std::vector<lua::ClassDecl> physicsShapeClasses();
// cc.PhysicsBody.
std::vector<lua::ClassDecl> physicsBodyClasses();
// The contact, its solve records and the contact listeners.
std::vector<lua::ClassDecl> physicsContactClasses();
// The joint classes.
std::vector<lua::ClassDecl> physicsJointClasses();
// cc.PhysicsWorld and cc.PhysicsDebugDraw.
std::vector<lua::ClassDecl> physicsWorldClasses();

} // namespace cc
