// The physics module: the classes of the five families registered into `cc`
// in the module's fixed order (every base before the classes derived from
// it), then the hand-written additions and the global PHYSICS_INFINITY.

#include "lua/bindings/physics/LuaPhysicsModule.h"

#include "lua/LuaStack.h"
#include "lua/bindings/physics/LuaPhysicsManual.h"
#include "lua/bindings/physics/LuaPhysicsTypes.h"

namespace cc {

using namespace lua;

const std::vector<const char*>& physicsClassOrder()
{
    static const std::vector<const char*> order = {
        "cc.PhysicsBody",
        "cc.PhysicsWorld",
        "cc.PhysicsJoint",
        "cc.PhysicsJointLimit",
        "cc.PhysicsJointFixed",
        "cc.EventListenerPhysicsContact",
        "cc.EventListenerPhysicsContactWithGroup",
        "cc.PhysicsShape",
        "cc.PhysicsShapePolygon",
        "cc.PhysicsShapeBox",
        "cc.PhysicsJointMotor",
        "cc.PhysicsJointRatchet",
        "cc.PhysicsJointDistance",
        "cc.PhysicsShapeCircle",
        "cc.PhysicsShapeEdgePolygon",
        "cc.PhysicsJointPin",
        "cc.PhysicsContactPreSolve",
        "cc.PhysicsDebugDraw",
        "cc.PhysicsShapeEdgeChain",
        "cc.PhysicsShapeEdgeSegment",
        "cc.PhysicsJointGear",
        "cc.PhysicsContact",
        "cc.EventListenerPhysicsContactWithBodies",
        "cc.PhysicsJointRotarySpring",
        "cc.PhysicsContactPostSolve",
        "cc.PhysicsJointGroove",
        "cc.PhysicsShapeEdgeBox",
        "cc.PhysicsJointRotaryLimit",
        "cc.PhysicsJointSpring",
        "cc.EventListenerPhysicsContactWithShapes",
    };
    return order;
}

int registerPhysicsBindings(lua_State* L)
{
    std::vector<ClassDecl> decls;
    for (auto family : {physicsBodyClasses, physicsWorldClasses, physicsJointClasses, physicsContactClasses, physicsShapeClasses})
        for (ClassDecl& d : family())
            decls.push_back(d.word ? d : d.withWord("physics"));
    registerModule(L, "cc", decls, physicsClassOrder());
    return 1;
}

int registerPhysicsManualBindings(lua_State* L)
{
    // Additions to a class that is not registered are skipped.
    std::vector<ClassDecl> decls;
    for (const ClassDecl& d : physicsManualDecls())
        if (isClassRegistered(L, d.luaType))
            decls.push_back(d);
    registerModule(L, "cc", decls);
    addPhysicsWorldConstants(L);
    // Outside every module block: a global.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_add_constant(L, "PHYSICS_INFINITY", lua_Number(INFINITY));
    lua_pop(L, 1);
    return 0;
}

void addLuaPhysicsModule()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    // A node's body reaches Lua as the reference-counted object it is.
    setPhysicsBodyPusher([](lua_State* L, PhysicsBody* body) { lua::Push<PhysicsBody*>::push(L, body); });
    LuaStack::addModule(LuaStack::SLOT_PHYSICS, "physics", registerPhysicsBindings);
    LuaStack::addModule(LuaStack::SLOT_PHYSICS_MANUAL, "physics manual", registerPhysicsManualBindings);
}

} // namespace cc
