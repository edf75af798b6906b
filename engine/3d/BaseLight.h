#pragma once
// Light nodes of the 3-D layer: directional, point, spot and ambient. A
// light takes its colour from the node's displayed colour and its position
// and direction from the node transform, and lists itself in its scene
// while it is on stage. Mesh draws read the running scene's lights through
// the mesh command's light source, which lights install.

#include "2d/Node.h"

#include <cstdint>

namespace cc {

enum class LightType {
    DIRECTIONAL = 0,
    POINT = 1,
    SPOT = 2,
    AMBIENT = 3,
};

// Bits matched against a sprite's light mask.
enum class LightFlag : uint32_t {
    LIGHT0 = 1,
    LIGHT1 = 1u << 1,
    LIGHT2 = 1u << 2,
    LIGHT3 = 1u << 3,
    LIGHT4 = 1u << 4,
    LIGHT5 = 1u << 5,
    LIGHT6 = 1u << 6,
    LIGHT7 = 1u << 7,
    LIGHT8 = 1u << 8,
    LIGHT9 = 1u << 9,
    LIGHT10 = 1u << 10,
    LIGHT11 = 1u << 11,
    LIGHT12 = 1u << 12,
    LIGHT13 = 1u << 13,
    LIGHT14 = 1u << 14,
    LIGHT15 = 1u << 15,
};

class BaseLight : public Node {
public:
    virtual LightType getLightType() const = 0;

    void setIntensity(float intensity) { _intensity = intensity; }
    float getIntensity() const { return _intensity; }
    void setLightFlag(LightFlag flag) { _lightFlag = flag; }
    LightFlag getLightFlag() const { return _lightFlag; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    void onEnter() override;
    void onExit() override;

    // Points the mesh command's light source at the running scene's lights.
    // Lights do it when they enter a scene; callable again after a reset.
    static void installLightSource();

protected:
    BaseLight() = default;
    ~BaseLight() override;

    // Rotates the node so that its -z axis points along direction.
    void setRotationFromDirection(const Vec3& direction);

    float _intensity = 1.0f;
    LightFlag _lightFlag = LightFlag::LIGHT0;
    bool _enabled = true;
};

class DirectionLight : public BaseLight {
public:
    static DirectionLight* create(const Vec3& direction, const Color3B& color);
    LightType getLightType() const override { return LightType::DIRECTIONAL; }

    void setDirection(const Vec3& dir) { setRotationFromDirection(dir); }
    // Minus the node's z axis, in parent and in world space (not normalised).
    Vec3 getDirection() const;
    Vec3 getDirectionInWorld() const;

protected:
    DirectionLight() = default;
    ~DirectionLight() override = default;
};

class PointLight : public BaseLight {
public:
    static PointLight* create(const Vec3& position, const Color3B& color, float range);
    LightType getLightType() const override { return LightType::POINT; }

    float getRange() const { return _range; }
    void setRange(float range) { _range = range; }

protected:
    PointLight() = default;
    ~PointLight() override = default;

    float _range = 0.0f;
};

class SpotLight : public BaseLight {
public:
    // Angles in radians.
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range);
    LightType getLightType() const override { return LightType::SPOT; }

    void setDirection(const Vec3& dir) { setRotationFromDirection(dir); }
    Vec3 getDirection() const;
    Vec3 getDirectionInWorld() const;

    void setRange(float range) { _range = range; }
    float getRange() const { return _range; }
    void setInnerAngle(float angle);
    float getInnerAngle() const { return _innerAngle; }
    float getCosInnerAngle() const { return _cosInnerAngle; }
    void setOuterAngle(float angle);
    float getOuterAngle() const { return _outerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }

protected:
    SpotLight() = default;
    ~SpotLight() override = default;

    float _range = 0.0f;
    float _innerAngle = 0.0f;
    float _cosInnerAngle = 1.0f;
    float _outerAngle = 0.0f;
    float _cosOuterAngle = 1.0f;
};

class AmbientLight : public BaseLight {
public:
    static AmbientLight* create(const Color3B& color);
    LightType getLightType() const override { return LightType::AMBIENT; }

protected:
    AmbientLight() = default;
    ~AmbientLight() override = default;
};

} // namespace cc
