// The hand-written part of the physics module, as extensions of its classes:
// functions taking or returning point lists, the body's joints, the world's
// scene, the world queries and ray cast that call a Lua function for each
// result, the Lua handlers of the contact listeners, and the debug-draw
// constants. Point-list functions and queries whose arguments do not convert
// return nothing and raise nothing.

#include "lua/bindings/physics/LuaPhysicsManual.h"
#include "lua/bindings/physics/LuaPhysicsRecords.h"
#include "lua/bindings/physics/LuaPhysicsTypes.h"

#include "2d/Scene.h"
#include "lua/LuaBinderKindsExtra.h"
#include "lua/LuaBinderKindsLists.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"

namespace cc {

using namespace lua;

namespace {

// Names of the bindings in the precondition log of an empty point list.
constexpr char kBodyPolygon[] = "lua_cc_physics_PhysicsBody_createPolygon";
constexpr char kBodyEdgeChain[] = "lua_cc_physics_PhysicsBody_createEdgeChain";
constexpr char kBodyEdgePolygon[] = "lua_cc_physics_PhysicsBody_createEdgePolygon";
constexpr char kRecenter[] = "lua_cc_physics_PhysicsShape_recenterPoints";
constexpr char kCenter[] = "lua_cc_physics_PhysicsShape_getPolyonCenter";
constexpr char kPolygonCreate[] = "lua_cc_physics_PhysicsShapePolygon_create";
constexpr char kPolygonArea[] = "lua_cc_physics_PhysicsShapePolygon_calculateArea";
constexpr char kPolygonMoment[] = "lua_cc_physics_PhysicsShapePolygon_calculateMoment";
constexpr char kEdgePolygonCreate[] = "lua_cc_physics_PhysicsShapeEdgePolygon_create";
constexpr char kEdgeChainCreate[] = "lua_cc_physics_PhysicsShapeEdgeChain_create";

// ---- bodies ----

template <const char* B, PhysicsBody* (*Create)(const Vec2*, int, const PhysicsMaterial&, float)>
PhysicsBody* bodyEdge1(const PointsArg<B>& p)
{
    return Create(p.data(), p.count(), PHYSICSBODY_MATERIAL_DEFAULT, 1.0f);
}
template <const char* B, PhysicsBody* (*Create)(const Vec2*, int, const PhysicsMaterial&, float)>
PhysicsBody* bodyEdge2(const PointsArg<B>& p, const PhysicsMaterial& m)
{
    return Create(p.data(), p.count(), m, 1.0f);
}
template <const char* B, PhysicsBody* (*Create)(const Vec2*, int, const PhysicsMaterial&, float)>
PhysicsBody* bodyEdge3(const PointsArg<B>& p, const PhysicsMaterial& m, float border)
{
    return Create(p.data(), p.count(), m, border);
}

PhysicsBody* bodyPolygon1(const PointsArg<kBodyPolygon>& p)
{
    return PhysicsBody::createPolygon(p.data(), p.count(), PHYSICSBODY_MATERIAL_DEFAULT, Vec2::ZERO);
}
PhysicsBody* bodyPolygon2(const PointsArg<kBodyPolygon>& p, const PhysicsMaterial& m)
{
    return PhysicsBody::createPolygon(p.data(), p.count(), m, Vec2::ZERO);
}
PhysicsBody* bodyPolygon3(const PointsArg<kBodyPolygon>& p, const PhysicsMaterial& m, const Vec2& offset)
{
    return PhysicsBody::createPolygon(p.data(), p.count(), m, offset);
}

const MethodRow kBodyRows[] = {
    row<SINGLE>("getJoints", M<&PhysicsBody::getJoints>{}),
    row<DEFAULTS, 2>("createPolygon", S<bodyPolygon1>{}, S<bodyPolygon2>{}, S<bodyPolygon3>{}).withArgs(text::SILENT),
    row<DEFAULTS, 2>("createEdgeChain", S<bodyEdge1<kBodyEdgeChain, &PhysicsBody::createEdgeChain>>{},
                     S<bodyEdge2<kBodyEdgeChain, &PhysicsBody::createEdgeChain>>{},
                     S<bodyEdge3<kBodyEdgeChain, &PhysicsBody::createEdgeChain>>{})
        .withArgs(text::SILENT),
    row<DEFAULTS, 2>("createEdgePolygon", S<bodyEdge1<kBodyEdgePolygon, &PhysicsBody::createEdgePolygon>>{},
                     S<bodyEdge2<kBodyEdgePolygon, &PhysicsBody::createEdgePolygon>>{},
                     S<bodyEdge3<kBodyEdgePolygon, &PhysicsBody::createEdgePolygon>>{})
        .withArgs(text::SILENT),
};

// ---- shapes ----

PointList recenter1(const PointsArg<kRecenter>& p)
{
    PointList r{p.points};
    PhysicsShape::recenterPoints(r.points.data(), r.count());
    return r;
}
PointList recenter2(const PointsArg<kRecenter>& p, const Vec2& center)
{
    PointList r{p.points};
    PhysicsShape::recenterPoints(r.points.data(), r.count(), center);
    return r;
}
Vec2 polygonCenter(const PointsArg<kCenter>& p) { return PhysicsShape::getPolyonCenter(p.data(), p.count()); }

const MethodRow kShapeRows[] = {
    row<DEFAULTS, 2>("recenterPoints", S<recenter1>{}, S<recenter2>{}).withArgs(text::SILENT),
    row<SINGLE, 2>("getPolyonCenter", S<polygonCenter>{}).withArgs(text::SILENT),
};

// The shape's points as its class counts them (four for a box).
template <class T>
PointList shapePoints(T* shape)
{
    PointList r;
    r.points.resize(size_t(shape->getPointsCount()));
    if (!r.points.empty())
        shape->getPoints(r.points.data());
    return r;
}

template <class T>
MethodRow pointsRow()
{
    return row<SINGLE, 1>("getPoints", F<&shapePoints<T>>{});
}

const MethodRow kShapeBoxRows[] = {pointsRow<PhysicsShapeBox>()};
const MethodRow kShapeEdgeBoxRows[] = {pointsRow<PhysicsShapeEdgeBox>()};

PhysicsShapePolygon* polygon1(const PointsArg<kPolygonCreate>& p)
{
    return PhysicsShapePolygon::create(p.data(), p.count(), PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2::ZERO);
}
PhysicsShapePolygon* polygon2(const PointsArg<kPolygonCreate>& p, const PhysicsMaterial& m)
{
    return PhysicsShapePolygon::create(p.data(), p.count(), m, Vec2::ZERO);
}
PhysicsShapePolygon* polygon3(const PointsArg<kPolygonCreate>& p, const PhysicsMaterial& m, const Vec2& offset)
{
    return PhysicsShapePolygon::create(p.data(), p.count(), m, offset);
}
float polygonArea(const PointsArg<kPolygonArea>& p) { return PhysicsShapePolygon::calculateArea(p.data(), p.count()); }
float polygonMoment(float mass, const PointsArg<kPolygonMoment>& p)
{
    return PhysicsShapePolygon::calculateMoment(mass, p.data(), p.count(), Vec2::ZERO);
}

const MethodRow kShapePolygonRows[] = {
    pointsRow<PhysicsShapePolygon>(),
    row<DEFAULTS, 2>("create", S<polygon1>{}, S<polygon2>{}, S<polygon3>{}).withArgs(text::SILENT),
    row<SINGLE, 2>("calculateArea", S<polygonArea>{}).withArgs(text::SILENT),
    row<SINGLE, 3>("calculateMoment", S<polygonMoment>{}).withArgs(text::SILENT),
};

template <class T, const char* B>
T* edgeShape1(const PointsArg<B>& p)
{
    return T::create(p.data(), p.count(), PHYSICSSHAPE_MATERIAL_DEFAULT, 1.0f);
}
template <class T, const char* B>
T* edgeShape2(const PointsArg<B>& p, const PhysicsMaterial& m)
{
    return T::create(p.data(), p.count(), m, 1.0f);
}
template <class T, const char* B>
T* edgeShape3(const PointsArg<B>& p, const PhysicsMaterial& m, float border)
{
    return T::create(p.data(), p.count(), m, border);
}

template <class T, const char* B>
MethodRow edgeCreateRow()
{
    return row<DEFAULTS, 2>("create", S<edgeShape1<T, B>>{}, S<edgeShape2<T, B>>{}, S<edgeShape3<T, B>>{}).withArgs(text::SILENT);
}

const MethodRow kShapeEdgePolygonRows[] = {
    pointsRow<PhysicsShapeEdgePolygon>(),
    edgeCreateRow<PhysicsShapeEdgePolygon, kEdgePolygonCreate>(),
};
const MethodRow kShapeEdgeChainRows[] = {
    pointsRow<PhysicsShapeEdgeChain>(),
    edgeCreateRow<PhysicsShapeEdgeChain, kEdgeChainCreate>(),
};

// ---- calls into Lua from the physics code ----

// Calls the function of `handler` with the values on the engine's stack and
// gives its first result as the engine's handlers read it (true, or a
// non-zero number). The stack is put back to where it was rather than
// emptied: a step or query may run under a Lua call whose values lie below.
template <class... A>
bool callHandler(int handler, const A&... args)
{
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack || handler <= 0)
        return false;
    lua_State* L = stack->getLuaState();
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, int(sizeof...(A)) + 4) || !stack->pushFunctionByHandler(handler)) {
        lua_settop(L, top);
        return false;
    }
    (PushOf<A>::push(L, args), ...);
    int result = stack->executeFunction(int(sizeof...(A)));
    lua_settop(L, top);
    return result != 0;
}

// The ray-cast record handed to the Lua function: {shape, start, ended,
// contact, normal, fraction}.
struct RayCastInfo {
    const PhysicsRayCastInfo* info;
};

} // namespace

namespace lua {
template <>
struct Push<RayCastInfo> {
    static void push(lua_State* L, const RayCastInfo& v)
    {
        lua_createtable(L, 0, 6);
        PushOf<PhysicsShape*>::push(L, v.info->shape);
        lua_setfield(L, -2, "shape");
        vec2_to_luaval(L, v.info->start);
        lua_setfield(L, -2, "start");
        vec2_to_luaval(L, v.info->end);
        lua_setfield(L, -2, "ended");
        vec2_to_luaval(L, v.info->contact);
        lua_setfield(L, -2, "contact");
        vec2_to_luaval(L, v.info->normal);
        lua_setfield(L, -2, "normal");
        lua_pushnumber(L, v.info->fraction);
        lua_setfield(L, -2, "fraction");
    }
};

// The world's scene, as its most-derived registered class ("cc.Scene"
// when it has none).
template <>
struct Push<Scene*> {
    static void push(lua_State* L, Scene* scene) { object_to_luaval(L, "cc.Scene", scene); }
};
} // namespace lua

namespace {

// ---- the world ----

Scene* worldScene(PhysicsWorld* world) { return &world->getScene(); }

// The function is held for the query only: released when it returns.
void queryPoint(PhysicsWorld* world, ScriptFunction fn, const Vec2& point)
{
    world->queryPoint([&fn](PhysicsWorld& w, PhysicsShape& shape, void*) { return callHandler(fn.id(), &w, &shape); },
                      point, nullptr);
}

void queryRect(PhysicsWorld* world, ScriptFunction fn, const Rect& rect)
{
    world->queryRect([&fn](PhysicsWorld& w, PhysicsShape& shape, void*) { return callHandler(fn.id(), &w, &shape); },
                     rect, nullptr);
}

void rayCast(PhysicsWorld* world, ScriptFunction fn, const Vec2& start, const Vec2& end)
{
    world->rayCast([&fn](PhysicsWorld& w, const PhysicsRayCastInfo& info,
                         void*) { return callHandler(fn.id(), &w, RayCastInfo{&info}); },
                   start, end, nullptr);
}

const MethodRow kWorldRows[] = {
    row<SINGLE, 0>("getScene", F<worldScene>{}),
    row<SINGLE, 3>("queryPoint", F<queryPoint>{}).withArgs(text::SILENT),
    row<SINGLE, 3>("queryRect", F<queryRect>{}).withArgs(text::SILENT),
    row<SINGLE, 4>("rayCast", F<rayCast>{}).withArgs(text::SILENT),
};

// ---- contact listeners ----

using HandlerType = ScriptHandlerMgr::HandlerType;

// Kinds 53 to 56 make the function the listener's handler of that phase
// (replacing, and releasing, the one before); other kinds change nothing and
// the function is released. The callback holds an id of its own for the
// function, so a copy of the listener (cc.EventListener:clone) takes a new
// id with it and keeps its handlers after the source and its ids are gone.
void registerContactHandler(EventListenerPhysicsContact* listener, ScriptFunction fn, OrZero<int32_t> kind)
{
    const int k = kind;
    if (k < int(HandlerType::LISTENER_CONTACT_BEGIN) || k > int(HandlerType::LISTENER_CONTACT_SEPARATE))
        return;
    ScriptFunction own = fn;
    const int handler = fn.release();
    ScriptHandlerMgr::getInstance()->registerScriptHandler(listener, handler, HandlerType(k));
    switch (HandlerType(k)) {
    case HandlerType::LISTENER_CONTACT_BEGIN:
        listener->onContactBegin = [own](PhysicsContact& contact) { return callHandler(own.id(), &contact); };
        break;
    case HandlerType::LISTENER_CONTACT_PRESOLVE:
        listener->onContactPreSolve = [own](PhysicsContact& contact, PhysicsContactPreSolve& solve) {
            return callHandler(own.id(), &contact, &solve);
        };
        break;
    case HandlerType::LISTENER_CONTACT_POSTSOLVE:
        listener->onContactPostSolve = [own](PhysicsContact& contact, const PhysicsContactPostSolve& solve) {
            callHandler(own.id(), &contact, const_cast<PhysicsContactPostSolve*>(&solve));
        };
        break;
    default:
        listener->onContactSeparate = [own](PhysicsContact& contact) { callHandler(own.id(), &contact); };
        break;
    }
}

const MethodRow kContactListenerRows[] = {
    row<SINGLE, 2>("registerScriptHandler", F<registerContactHandler>{})
        .withCount(customText("'registerScriptHandler' has wrong number of arguments: %d, was expecting %d\n")),
};

} // namespace

std::vector<ClassDecl> physicsManualDecls()
{
    return {
        extendClass("cc.PhysicsBody", kBodyRows).withWord("physics"),
        extendClass("cc.PhysicsShape", kShapeRows).withWord("physics"),
        extendClass("cc.PhysicsShapeBox", kShapeBoxRows).withWord("physics"),
        extendClass("cc.PhysicsShapeEdgeBox", kShapeEdgeBoxRows).withWord("physics"),
        extendClass("cc.PhysicsShapePolygon", kShapePolygonRows).withWord("physics"),
        extendClass("cc.PhysicsShapeEdgePolygon", kShapeEdgePolygonRows).withWord("physics"),
        extendClass("cc.PhysicsShapeEdgeChain", kShapeEdgeChainRows).withWord("physics"),
        extendClass("cc.PhysicsWorld", kWorldRows).withWord("physics"),
        extendClass("cc.EventListenerPhysicsContact", kContactListenerRows).withWord("physics"),
    };
}

void addPhysicsWorldConstants(lua_State* L)
{
    lua_pushstring(L, "cc.PhysicsWorld");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        tolua_add_constant(L, "DEBUGDRAW_NONE", PhysicsWorld::DEBUGDRAW_NONE);
        tolua_add_constant(L, "DEBUGDRAW_SHAPE", PhysicsWorld::DEBUGDRAW_SHAPE);
        tolua_add_constant(L, "DEBUGDRAW_JOINT", PhysicsWorld::DEBUGDRAW_JOINT);
        tolua_add_constant(L, "DEBUGDRAW_CONTACT", PhysicsWorld::DEBUGDRAW_CONTACT);
        tolua_add_constant(L, "DEBUGDRAW_ALL", PhysicsWorld::DEBUGDRAW_ALL);
    }
    lua_pop(L, 1);
}

} // namespace cc
