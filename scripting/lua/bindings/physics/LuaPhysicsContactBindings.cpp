// Rows of the contact (cc.PhysicsContact), its solve records
// (cc.PhysicsContactPreSolve, cc.PhysicsContactPostSolve) and the four
// contact listeners. The solve records live only while the physics code
// calls a listener; once it returns they read as destroyed, so a record a
// script kept is the receiver error of every row. Object arguments must be
// live (nil is the row's error). The Lua contact handlers are attached by
// the module's hand-written registerScriptHandler.

#include "lua/bindings/physics/LuaPhysicsTypes.h"

#include <algorithm>

namespace cc {
namespace lua {

// A contact's data record as {points = {{x, y}, ...}, normal = {x, y},
// POINT_MAX = 4}, nil when there is none. The points are as many as the
// record counts, never more than it stores.
struct ContactDataTable {
    const PhysicsContactData* data;
};
template <>
struct Push<ContactDataTable> {
    static void push(lua_State* L, const ContactDataTable& v)
    {
        if (!v.data) {
            lua_pushnil(L);
            return;
        }
        const int count = std::clamp(v.data->count, 0, int(PhysicsContactData::POINT_MAX));
        lua_createtable(L, 0, 3);
        lua_createtable(L, count, 0);
        for (int i = 0; i < count; ++i) {
            vec2_to_luaval(L, v.data->points[i]);
            lua_rawseti(L, -2, i + 1);
        }
        lua_setfield(L, -2, "points");
        vec2_to_luaval(L, v.data->normal);
        lua_setfield(L, -2, "normal");
        lua_pushnumber(L, PhysicsContactData::POINT_MAX);
        lua_setfield(L, -2, "POINT_MAX");
    }
};

} // namespace lua

using namespace lua;

namespace {

ContactDataTable contactGetData(PhysicsContact* self) { return ContactDataTable{self->getContactData()}; }
ContactDataTable contactGetPreData(PhysicsContact* self) { return ContactDataTable{self->getPreContactData()}; }

// The contact does not hold its shapes: once its pair parted (its arbiter is
// gone) a contact a script retained may outlive them, and gives nil.
PhysicsShape* contactGetShapeA(PhysicsContact* self) { return self->getContactInfo() ? self->getShapeA() : nullptr; }
PhysicsShape* contactGetShapeB(PhysicsContact* self) { return self->getContactInfo() ? self->getShapeB() : nullptr; }

const MethodRow kPhysicsContactRows[] = {
    row<SINGLE>("getContactData", F<contactGetData>{}),
    row<SINGLE>("getEventCode", M<&PhysicsContact::getEventCode>{}),
    row<SINGLE>("getPreContactData", F<contactGetPreData>{}),
    row<SINGLE>("getShapeA", F<contactGetShapeA>{}),
    row<SINGLE>("getShapeB", F<contactGetShapeB>{}),
};

const MethodRow kPhysicsContactPreSolveRows[] = {
    row<SINGLE>("getFriction", M<&PhysicsContactPreSolve::getFriction>{}),
    row<SINGLE>("getRestitution", M<&PhysicsContactPreSolve::getRestitution>{}),
    row<SINGLE>("setFriction", M<&PhysicsContactPreSolve::setFriction>{}),
    row<SINGLE>("ignore", M<&PhysicsContactPreSolve::ignore>{}),
    row<SINGLE>("getSurfaceVelocity", M<&PhysicsContactPreSolve::getSurfaceVelocity>{}),
    row<SINGLE>("setSurfaceVelocity", M<&PhysicsContactPreSolve::setSurfaceVelocity>{}),
    row<SINGLE>("setRestitution", M<&PhysicsContactPreSolve::setRestitution>{}),
};

const MethodRow kPhysicsContactPostSolveRows[] = {
    row<SINGLE>("getFriction", M<&PhysicsContactPostSolve::getFriction>{}),
    row<SINGLE>("getSurfaceVelocity", M<&PhysicsContactPostSolve::getSurfaceVelocity>{}),
    row<SINGLE>("getRestitution", M<&PhysicsContactPostSolve::getRestitution>{}),
};

const MethodRow kContactListenerRows[] = {
    row<SINGLE>("create", S<&EventListenerPhysicsContact::create>{}),
};

const MethodRow kContactListenerWithBodiesRows[] = {
    row<SINGLE>("hitTest", M<&EventListenerPhysicsContactWithBodies::hitTest>{}),
    row<SINGLE>("create", S<&EventListenerPhysicsContactWithBodies::create>{}),
};

const MethodRow kContactListenerWithShapesRows[] = {
    row<SINGLE>("hitTest", M<&EventListenerPhysicsContactWithShapes::hitTest>{}),
    row<SINGLE>("create", S<&EventListenerPhysicsContactWithShapes::create>{}),
};

const MethodRow kContactListenerWithGroupRows[] = {
    row<SINGLE>("hitTest", M<&EventListenerPhysicsContactWithGroup::hitTest>{}),
    row<SINGLE>("create", S<&EventListenerPhysicsContactWithGroup::create>{}),
};

} // namespace

std::vector<lua::ClassDecl> physicsContactClasses()
{
    return {
        declareClass<PhysicsContact>("cc.EventCustom", kPhysicsContactRows).withWord("physics"),
        declareClass<PhysicsContactPreSolve>("", kPhysicsContactPreSolveRows).withWord("physics"),
        declareClass<PhysicsContactPostSolve>("", kPhysicsContactPostSolveRows).withWord("physics"),
        declareClass<EventListenerPhysicsContact>("cc.EventListenerCustom", kContactListenerRows).withWord("physics"),
        declareClass<EventListenerPhysicsContactWithBodies>("cc.EventListenerPhysicsContact",
                                                            kContactListenerWithBodiesRows)
            .withWord("physics"),
        declareClass<EventListenerPhysicsContactWithShapes>("cc.EventListenerPhysicsContact",
                                                            kContactListenerWithShapesRows)
            .withWord("physics"),
        declareClass<EventListenerPhysicsContactWithGroup>("cc.EventListenerPhysicsContact",
                                                           kContactListenerWithGroupRows)
            .withWord("physics"),
    };
}

} // namespace cc
