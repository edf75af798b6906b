// The hand-written part of the 3-D module: cc.Sprite3D's setBlendFunc and
// getAABB, the value classes cc.AABB, cc.OBB and cc.Ray, and the module
// glue. Values made by `new` belong to Lua and are freed with their
// userdata. A sprite's box belongs to the sprite: it reads as destroyed
// once the sprite is gone. Apart from the count texts these functions
// raise nothing: an argument that does not convert makes the call do
// nothing (and return nothing).

#include "lua/bindings/3d/Lua3DModule.h"
#include "lua/bindings/3d/Lua3DTypes.h"

#include "3d/AABB.h"
#include "3d/OBB.h"
#include "3d/Ray.h"
#include "3d/Sprite3D.h"
#include "lua/LuaBinderRecords.h"
#include "lua/LuaNativeObjects.h"

#include <algorithm>
#include <new>

namespace cc {

using namespace lua;

namespace {

// ---- cc.Sprite3D additions ----

void spriteSetBlendFunc(Sprite3D* self, int src, int dst)
{
    self->setBlendFunc(BlendFunc{uint32_t(src), uint32_t(dst)});
}
// The sprite's own box: one userdata while the sprite lives, showing its
// later recomputations, cleared when the sprite dies.
const AABB* spriteGetAABB(Sprite3D* self) { return &self->getAABB(); }

const MethodRow kSprite3DManualRows[] = {
    row<SINGLE>("setBlendFunc", F<spriteSetBlendFunc>{}).withArgs(text::SILENT),
    row<SINGLE>("getAABB", F<spriteGetAABB>{}),
};

// ---- cc.AABB ----

Adopt<AABB> aabbNew() { return Adopt<AABB>{new (std::nothrow) AABB()}; }
Adopt<AABB> aabbNewMinMax(const Vec3& min, const Vec3& max) { return Adopt<AABB>{new (std::nothrow) AABB(min, max)}; }
// The point list can only be nil (no Lua type reads as one), so there is
// nothing to write to or read from: these calls do nothing.
void aabbGetCorners(AABB*, NilOnly<Vec3>) {}
void aabbUpdateMinMax(AABB*, NilOnly<Vec3>, double) {}

const MethodRow kAABBRows[] = {
    row<OVERLOADED, 0>("new", Ctor<aabbNew>{}, Ctor<aabbNewMinMax>{}).named("cc.AABB:AABB", "lua_cc_3d_AABB_constructor"),
    row<SINGLE>("reset", M<&AABB::reset>{}),
    row<SINGLE>("set", M<&AABB::set>{}).withArgs(text::SILENT),
    row<SINGLE>("transform", M<&AABB::transform>{}).withArgs(text::SILENT),
    row<SINGLE>("getCenter", M<&AABB::getCenter>{}),
    row<SINGLE>("isEmpty", M<&AABB::isEmpty>{}),
    row<SINGLE>("getCorners", F<aabbGetCorners>{}).withArgs(text::SILENT),
    row<SINGLE>("updateMinMax", F<aabbUpdateMinMax>{}).withArgs(text::SILENT),
    row<SINGLE>("containPoint", M<&AABB::containPoint>{}).withArgs(text::SILENT),
};

const VarRow kAABBVars[] = {
    quietVar<&AABB::_min>("_min"),
    quietVar<&AABB::_max>("_max"),
};

// ---- cc.OBB ----

Adopt<OBB> obbNew() { return Adopt<OBB>{new (std::nothrow) OBB()}; }
// nil (or a box whose sprite is gone) gives the zero box.
Adopt<OBB> obbNewFromBox(Opt<AABB*> box)
{
    return Adopt<OBB>{box ? new (std::nothrow) OBB(*box.p) : new (std::nothrow) OBB()};
}
// The point list can only be nil: the zero box, as for no points.
Adopt<OBB> obbNewFromPoints(NilOnly<Vec3>, int) { return Adopt<OBB>{new (std::nothrow) OBB()}; }
// Only a live box converts; nil and anything else return nothing.
bool obbIntersects(OBB* self, OBB* other) { return self->intersects(*other); }

// Lengths beyond this are refused: the scratch array and the result would
// be built for a table whose length merely reads huge.
constexpr size_t kMaxCornerTable = size_t(1) << 24;

// The eight corners written over the first entries of a copy of the table
// (its entries read as points), as a new array of {x, y, z} of the table's
// length.
int obbGetCorners(lua_State* L, OBB* self, int)
{
    const size_t n = lua_istable(L, 2) ? lua_objlen(L, 2) : 0;
    if (n == 0)
        return luaL_error(L, "Table's len equal 0");
    if (n > kMaxCornerTable)
        return luaL_error(L, "Table's len too large: %d", int(std::min<size_t>(n, INT32_MAX)));
    // Scratch held by Lua: an error while reading the entries frees it.
    const size_t count = std::max<size_t>(8, n);
    auto* points = static_cast<Vec3*>(lua_newuserdata(L, count * sizeof(Vec3)));
    for (size_t i = 0; i < count; ++i)
        new (&points[i]) Vec3();
    for (size_t i = 1; i <= n; ++i) {
        lua_pushinteger(L, lua_Integer(i));
        lua_gettable(L, 2);
        if (!lua_isnil(L, -1))
            luaval_to_vec3(L, lua_gettop(L), &points[i - 1]);
        lua_pop(L, 1);
    }
    self->getCorners(points);
    lua_createtable(L, int(n), 0);
    for (size_t i = 1; i <= n; ++i) {
        vec3_to_luaval(L, points[i - 1]);
        lua_rawseti(L, -2, int(i));
    }
    return 1;
}

const MethodRow kOBBRows[] = {
    row<OVERLOADED, 2>("new", Ctor<obbNew>{}, Ctor<obbNewFromBox>{}, Ctor<obbNewFromPoints>{})
        .named("cc.OBB:OBB", "lua_cc_3d_OBB_constructor"),
    row<SINGLE>("reset", M<&OBB::reset>{}),
    row<SINGLE>("set", M<&OBB::set>{}).withArgs(text::SILENT),
    row<SINGLE>("transform", M<&OBB::transform>{}).withArgs(text::SILENT),
    row<SINGLE>("containPoint", M<&OBB::containPoint>{}).withArgs(text::SILENT),
    row<SINGLE>("intersects", F<obbIntersects>{}).withArgs(text::SILENT),
    row<SINGLE, 1>("getCorners", Raw<obbGetCorners, 1>{}),
};

const VarRow kOBBVars[] = {
    quietVar<&OBB::_center>("_center"), quietVar<&OBB::_xAxis>("_xAxis"),     quietVar<&OBB::_yAxis>("_yAxis"),
    quietVar<&OBB::_zAxis>("_zAxis"),   quietVar<&OBB::_extents>("_extents"),
};

// ---- cc.Ray ----

Adopt<Ray> rayNew() { return Adopt<Ray>{new (std::nothrow) Ray()}; }
Adopt<Ray> rayNewWith(const Vec3& origin, const Vec3& direction)
{
    return Adopt<Ray>{new (std::nothrow) Ray(origin, direction)};
}
void raySet(Ray* self, const Vec3& origin, const Vec3& direction) { self->set(origin, direction); }
bool rayIntersects(Ray* self, OBB* box) { return self->intersects(*box); }

const MethodRow kRayRows[] = {
    row<OVERLOADED, 0>("new", Ctor<rayNew>{}, Ctor<rayNewWith>{}).named("cc.Ray:Ray", "lua_cc_3d_Ray_constructor"),
    row<SINGLE>("set", F<raySet>{}).withArgs(text::SILENT),
    row<SINGLE>("transform", M<&Ray::transform>{}).withArgs(text::SILENT),
    row<SINGLE>("intersects", F<rayIntersects>{}).withArgs(text::SILENT),
};

const VarRow kRayVars[] = {
    quietVar<&Ray::_origin>("_origin"),
    quietVar<&Ray::_direction>("_direction"),
};

} // namespace


int register3dManualBindings(lua_State* L)
{
    if (!isClassRegistered(L, "cc.Sprite3D"))
        return 0;
    registerModule(L, "cc", {extendClass("cc.Sprite3D", kSprite3DManualRows)});
    registerModule(L, "cc",
                   {declareClass<AABB>("", kAABBRows).withWord("3d").withVars(kAABBVars).withCollector(collectOwned<AABB>),
                    declareClass<OBB>("", kOBBRows).withWord("3d").withVars(kOBBVars).withCollector(collectOwned<OBB>),
                    declareClass<Ray>("", kRayRows).withWord("3d").withVars(kRayVars).withCollector(collectOwned<Ray>)},
                   {"cc.AABB", "cc.OBB", "cc.Ray"});
    return 1;
}

} // namespace cc
