/*
 * Keeps lights listed in their scene and describes them for mesh drawing. A light adds itself to
 * the scene's list on entering and takes itself out on leaving; the callback given to the mesh
 * command reads the running scene's list and converts each light to a plain record. Directions are
 * not stored but come from the node's rotation, so turning a light or its parent also turns its
 * beam.
 */
#include "3d/BaseLight.h"

#include "2d/Scene.h"
#include "director/Director.h"
#include "renderer/MeshCommand.h"

#include <algorithm>
#include <cmath>

namespace cc {

namespace {

Vec3 negatedZAxis(const Mat4& m)
{
    // Elements 8 to 10 are the matrix's z axis column; an identity matrix gives (0, 0, -1). The
    // result is not normalized, so a node scaled by 2 gives a vector of length 2.
    return Vec3(-m.m[8], -m.m[9], -m.m[10]);
}

// What the mesh command needs of one light.
MeshLight describe(const BaseLight* light)
{
    MeshLight out;
    out.type = static_cast<MeshLight::Type>(light->getLightType());
    out.enabled = light->isEnabled();
    out.lightFlag = static_cast<uint32_t>(light->getLightFlag());
    out.intensity = light->getIntensity();
    out.color = light->getDisplayedColor();
    const Mat4 world = light->getNodeToWorldTransform();
    out.positionInWorld.set(world.m[12], world.m[13], world.m[14]);
    out.directionInWorld = negatedZAxis(world);
    // The casts rely on getLightType() matching the real class. Other kinds leave range and cone
    // at the record's defaults.
    switch (light->getLightType()) {
    case LightType::POINT:
        out.range = static_cast<const PointLight*>(light)->getRange();
        break;
    case LightType::SPOT: {
        const auto* spot = static_cast<const SpotLight*>(light);
        out.range = spot->getRange();
        out.cosInnerAngle = spot->getCosInnerAngle();
        out.cosOuterAngle = spot->getCosOuterAngle();
        break;
    }
    default:
        break;
    }
    return out;
}

template <typename T>
T* finish(T* light)
{
    if (!light)
        return nullptr;
    light->autorelease();
    return light;
}

} // namespace

void BaseLight::installLightSource()
{
    // Captures nothing and looks up the running scene at each call, so it follows scene changes,
    // and installing it again for every entering light changes nothing.
    MeshCommand::setLightSource([](std::vector<MeshLight>& lights) {
        Scene* scene = Director::getInstance()->getRunningScene();
        if (!scene)
            return;
        for (const BaseLight* light : scene->getLights())
            lights.push_back(describe(light));
    });
}

BaseLight::~BaseLight() = default;

void BaseLight::onEnter()
{
    if (Scene* scene = getScene()) {
        auto& lights = scene->getLights();
        // The search keeps a light from being listed twice, which would make it count double.
        if (std::find(lights.begin(), lights.end(), this) == lights.end())
            lights.push_back(this);
        installLightSource();
    }
    Node::onEnter();
}

void BaseLight::onExit()
{
    if (Scene* scene = getScene()) {
        auto& lights = scene->getLights();
        auto it = std::find(lights.begin(), lights.end(), this);
        // The list holds plain pointers, so a light left in it would still be described after
        // leaving, even once destroyed.
        if (it != lights.end())
            lights.erase(it);
    }
    Node::onExit();
}

void BaseLight::setRotationFromDirection(const Vec3& d)
{
    // Degrees per radian, since atan2 returns radians.
    const float k = 57.29578f;
    // Pitch is measured against the horizontal length, then yaw around y. For (0, -1, -1) this
    // gives x = -45 and y = 0 degrees. Only ratios count, so d need not be normalized, and atan2
    // copes with a vertical d where a division would fail.
    const float x = -std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)) * k;
    const float y = std::atan2(-d.x, -d.z) * k;
    setRotation3D(Vec3(x, y, 0.0f));
}

// ---------------------------------------------------------------- kinds

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color)
{
    auto* light = new DirectionLight();
    light->setDirection(direction);
    light->setColor(color);
    return finish(light);
}

Vec3 DirectionLight::getDirection() const
{
    // Relative to the parent; the world variant also includes the rotation of the ancestors.
    return negatedZAxis(getNodeToParentTransform());
}

Vec3 DirectionLight::getDirectionInWorld() const
{
    return negatedZAxis(getNodeToWorldTransform());
}

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range)
{
    auto* light = new PointLight();
    light->setPosition3D(position);
    light->setColor(color);
    light->_range = range;
    return finish(light);
}

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range)
{
    auto* light = new SpotLight();
    light->setDirection(direction);
    light->setPosition3D(position);
    light->setColor(color);
    light->setInnerAngle(innerAngle);
    light->setOuterAngle(outerAngle);
    light->_range = range;
    return finish(light);
}

Vec3 SpotLight::getDirection() const
{
    return negatedZAxis(getNodeToParentTransform());
}

Vec3 SpotLight::getDirectionInWorld() const
{
    return negatedZAxis(getNodeToWorldTransform());
}

void SpotLight::setInnerAngle(float angle)
{
    _innerAngle = angle;
    // The angle is in radians, as std::cos expects. The cosine is kept beside it because
    // describe() passes on only cosines: 1.0472 gives about 0.5. Both must change together, so
    // create() goes through the setters.
    _cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float angle)
{
    _outerAngle = angle;
    _cosOuterAngle = std::cos(angle);
}

AmbientLight* AmbientLight::create(const Color3B& color)
{
    auto* light = new AmbientLight();
    light->setColor(color);
    return finish(light);
}

} // namespace cc
