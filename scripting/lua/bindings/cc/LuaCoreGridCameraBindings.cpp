// Lua classes of the grids, the camera and the lights.
//
// A grid's draw target must be a live node (nil is refused); a texture given
// to a grid's creator or initialiser may be nil, which the engine answers
// with no grid (nil, false).

#include "lua/bindings/cc/LuaCoreGridCameraRows.h"

#include "2d/Camera.h"
#include "2d/drawnodes/Grid.h"
#include "2d/Node.h"
#include "3d/BaseLight.h"
#include "renderer/Texture2D.h"

namespace cc {
namespace lua {

namespace {

// ---- cc.GridBase, cc.Grid3D, cc.TiledGrid3D ----

template <class G>
G* gridCreate1(const Size& gridSize)
{
    // The overload is picked by this ordinary call, so one template serves GridBase, Grid3D and
    // TiledGrid3D without a typed pointer for each.
    return G::create(gridSize);
}
template <class G>
G* gridCreate3(const Size& gridSize, Opt<Texture2D*> texture, bool flipped)
{
    // The Opt parameter is what lets a nil texture through to the engine. With a plain pointer in
    // the signature the row would no longer state that nil is allowed.
    return G::create(gridSize, texture, flipped);
}

// initWithSize is overloaded, and this pointer type selects the form that takes the size alone.
// The three-argument form needs a function instead, so that its texture can be declared as Opt.
constexpr bool (GridBase::*gridInit1)(const Size&) = &GridBase::initWithSize;
bool gridInit3(GridBase* self, const Size& gridSize, Opt<Texture2D*> texture, bool flipped)
{
    return self->initWithSize(gridSize, texture, flipped);
}

// create and initWithSize each come in a form with one argument and a form with three, so the
// argument count tells them apart; there is no form with two. beforeDraw and the other drawing
// calls are bound straight to the engine's methods.
const MethodRow kGridBaseRows[] = {
    row<OVERLOADED_BARE, 3>("create", S<gridCreate1<GridBase>>{}, S<gridCreate3<GridBase>>{}),
    row<OVERLOADED, 3>("initWithSize", M<gridInit1>{}, F<gridInit3>{}),
    row<SINGLE>("getGridSize", M<&GridBase::getGridSize>{}),
    row<SINGLE>("setGridSize", M<&GridBase::setGridSize>{}),
    row<SINGLE>("getStep", M<&GridBase::getStep>{}),
    row<SINGLE>("setStep", M<&GridBase::setStep>{}),
    row<SINGLE>("isTextureFlipped", M<&GridBase::isTextureFlipped>{}),
    row<SINGLE>("setTextureFlipped", M<&GridBase::setTextureFlipped>{}),
    row<SINGLE>("isActive", M<&GridBase::isActive>{}),
    row<SINGLE>("setActive", M<&GridBase::setActive>{}),
    row<SINGLE>("getReuseGrid", M<&GridBase::getReuseGrid>{}),
    row<SINGLE>("setReuseGrid", M<&GridBase::setReuseGrid>{}),
    row<SINGLE>("beforeDraw", M<&GridBase::beforeDraw>{}),
    row<SINGLE>("afterDraw", M<&GridBase::afterDraw>{}),
    row<SINGLE>("beforeBlit", M<&GridBase::beforeBlit>{}),
    row<SINGLE>("afterBlit", M<&GridBase::afterBlit>{}),
    row<SINGLE>("blit", M<&GridBase::blit>{}),
    row<SINGLE>("reuse", M<&GridBase::reuse>{}),
    row<SINGLE>("calculateVertexPoints", M<&GridBase::calculateVertexPoints>{}),
    row<SINGLE>("set2DProjection", M<&GridBase::set2DProjection>{}),
};

// create is bound again for Grid3D, because the row of the parent, cc.GridBase, is bound to
// GridBase and would not make a Grid3D. initWithSize is left to the parent's row.
const MethodRow kGrid3DRows[] = {
    constructorRow<Grid3D>("cc.Grid3D:Grid3D", "lua_cc_Grid3D_constructor"),
    row<OVERLOADED_BARE, 3>("create", S<gridCreate1<Grid3D>>{}, S<gridCreate3<Grid3D>>{}),
    row<SINGLE>("getNeedDepthTestForBlit", M<&Grid3D::getNeedDepthTestForBlit>{}),
    row<SINGLE>("setNeedDepthTestForBlit", M<&Grid3D::setNeedDepthTestForBlit>{}),
};

// As with Grid3D, only the constructor and the creators are specific to this type; the size, step
// and drawing calls come from cc.GridBase.
const MethodRow kTiledGrid3DRows[] = {
    constructorRow<TiledGrid3D>("cc.TiledGrid3D:TiledGrid3D", "lua_cc_TiledGrid3D_constructor"),
    row<OVERLOADED_BARE, 3>("create", S<gridCreate1<TiledGrid3D>>{}, S<gridCreate3<TiledGrid3D>>{}),
};

// ---- cc.Camera ----

// The up vector is required from Lua (the engine's default is not offered).
void cameraLookAt(Camera* self, const Vec3& target, const Vec3& up) { self->lookAt(target, up); }

// The first four rows are static, so they are called on the class and need no camera. lookAt goes
// through the wrapper above, whose signature has no default for up.
const MethodRow kCameraRows[] = {
    row<SINGLE>("create", S<&Camera::create>{}),
    row<SINGLE>("createPerspective", S<&Camera::createPerspective>{}),
    row<SINGLE>("createOrthographic", S<&Camera::createOrthographic>{}),
    row<SINGLE>("getVisitingCamera", S<&Camera::getVisitingCamera>{}),
    row<SINGLE>("getProjectionMatrix", M<&Camera::getProjectionMatrix>{}),
    row<SINGLE>("getViewMatrix", M<&Camera::getViewMatrix>{}),
    row<SINGLE>("getViewProjectionMatrix", M<&Camera::getViewProjectionMatrix>{}),
    row<SINGLE>("getCameraFlag", M<&Camera::getCameraFlag>{}),
    row<SINGLE>("setCameraFlag", M<&Camera::setCameraFlag>{}),
    row<SINGLE>("getType", M<&Camera::getType>{}),
    row<SINGLE>("lookAt", F<cameraLookAt>{}),
};

// Returns a reference to an array, not a pointer, so that withHandRows receives the rows with
// their number, as it does from the plain tables. A second row means changing the 1 both here and
// in the array below.
const MethodRow (&cameraHandRows())[1]
{
    // The array is static, so the returned reference stays valid after the call. It is filled on
    // the first call, when cameraUnprojectRow runs, and reused on later ones.
    static const MethodRow rows[1] = {cameraUnprojectRow()};
    return rows;
}

// ---- the lights ----

const MethodRow kBaseLightRows[] = {
    row<SINGLE>("getIntensity", M<&BaseLight::getIntensity>{}),
    row<SINGLE>("setIntensity", M<&BaseLight::setIntensity>{}),
    row<SINGLE>("isEnabled", M<&BaseLight::isEnabled>{}),
    row<SINGLE>("setEnabled", M<&BaseLight::setEnabled>{}),
    row<SINGLE>("getLightType", M<&BaseLight::getLightType>{}),
    row<SINGLE>("getLightFlag", M<&BaseLight::getLightFlag>{}),
    row<SINGLE>("setLightFlag", M<&BaseLight::setLightFlag>{}),
};

// Direction has two getters but one setter: setDirection pairs with getDirection, and the world
// direction can only be read.
const MethodRow kDirectionLightRows[] = {
    row<SINGLE>("create", S<&DirectionLight::create>{}),
    row<SINGLE>("getDirection", M<&DirectionLight::getDirection>{}),
    row<SINGLE>("setDirection", M<&DirectionLight::setDirection>{}),
    row<SINGLE>("getDirectionInWorld", M<&DirectionLight::getDirectionInWorld>{}),
};

const MethodRow kPointLightRows[] = {
    row<SINGLE>("create", S<&PointLight::create>{}),
    row<SINGLE>("getRange", M<&PointLight::getRange>{}),
    row<SINGLE>("setRange", M<&PointLight::setRange>{}),
};

// Direction and range are listed again because the parent is cc.BaseLight, so nothing comes from
// the rows of DirectionLight or PointLight. The two cosine rows are read-only; scripts change the
// cone through the angle setters.
const MethodRow kSpotLightRows[] = {
    row<SINGLE>("create", S<&SpotLight::create>{}),
    row<SINGLE>("getDirection", M<&SpotLight::getDirection>{}),
    row<SINGLE>("setDirection", M<&SpotLight::setDirection>{}),
    row<SINGLE>("getDirectionInWorld", M<&SpotLight::getDirectionInWorld>{}),
    row<SINGLE>("getRange", M<&SpotLight::getRange>{}),
    row<SINGLE>("setRange", M<&SpotLight::setRange>{}),
    row<SINGLE>("getInnerAngle", M<&SpotLight::getInnerAngle>{}),
    row<SINGLE>("setInnerAngle", M<&SpotLight::setInnerAngle>{}),
    row<SINGLE>("getOuterAngle", M<&SpotLight::getOuterAngle>{}),
    row<SINGLE>("setOuterAngle", M<&SpotLight::setOuterAngle>{}),
    row<SINGLE>("getCosInnerAngle", M<&SpotLight::getCosInnerAngle>{}),
    row<SINGLE>("getCosOuterAngle", M<&SpotLight::getCosOuterAngle>{}),
};

// Nothing but create is specific to this light; intensity, the enabled state and the flag come
// from the cc.BaseLight rows.
const MethodRow kAmbientLightRows[] = {
    row<SINGLE>("create", S<&AmbientLight::create>{}),
};

} // namespace

// Pushes cc.GridBase and cc.BaseLight before the classes that name them as parents; keep that
// order when adding one. The other parents, cc.Ref and cc.Node, are not declared by this function.
void declareGridCameraClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<GridBase>("cc.Ref", kGridBaseRows));
    out.push_back(declareClass<Grid3D>("cc.GridBase", kGrid3DRows));
    out.push_back(declareClass<TiledGrid3D>("cc.GridBase", kTiledGrid3DRows));
    out.push_back(declareClass<Camera>("cc.Node", kCameraRows).withHandRows(cameraHandRows()));
    // The light base has no create row, so scripts make one of the four concrete lights below and
    // reach these shared rows through it.
    out.push_back(declareClass<BaseLight>("cc.Node", kBaseLightRows));
    out.push_back(declareClass<DirectionLight>("cc.BaseLight", kDirectionLightRows));
    out.push_back(declareClass<PointLight>("cc.BaseLight", kPointLightRows));
    out.push_back(declareClass<SpotLight>("cc.BaseLight", kSpotLightRows));
    out.push_back(declareClass<AmbientLight>("cc.BaseLight", kAmbientLightRows));
}

} // namespace lua
} // namespace cc
