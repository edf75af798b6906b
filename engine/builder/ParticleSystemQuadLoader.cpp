/*
 * Creates an empty particle system and then fills it one property at a time. Each apply method
 * serves one kind of value: it checks that the node is a ParticleSystemQuad, compares the property
 * name, and calls the matching setter. A name it doesn't know, or a node of another type, goes on
 * to the same method of NodeLoader with the arguments unchanged. Float pairs go through a table of
 * setter pointers instead of a chain of comparisons. The methods keep no state in the loader, so
 * everything they change is in the node passed in.
 */
#include "builder/ParticleSystemQuadLoader.h"

#include "2d/particles/ParticleSystemQuad.h"
#include "base/Log.h"

using cc::Node;
using cc::ParticleSystem;
using cc::ParticleSystemQuad;

namespace ccb {

namespace {

// A value setter and its variance setter.
struct FloatVarSetters {
    // Compared exactly with the property name, so case matters.
    const char* name;
    // Pointers to members of the base class. They can be called with ->* on a ParticleSystemQuad,
    // and a setter that is virtual would still dispatch to its override.
    void (ParticleSystem::*value)(float);
    void (ParticleSystem::*variance)(float);
};

// applyFloatVarProperty stops at the first matching row, so names must stay unique. Another float
// with a variance needs only a new row here, as long as both of its setters take a single float.
const FloatVarSetters kFloatVarSetters[] = {
    {"life", &ParticleSystem::setLife, &ParticleSystem::setLifeVar},
    {"startSize", &ParticleSystem::setStartSize, &ParticleSystem::setStartSizeVar},
    {"endSize", &ParticleSystem::setEndSize, &ParticleSystem::setEndSizeVar},
    {"startSpin", &ParticleSystem::setStartSpin, &ParticleSystem::setStartSpinVar},
    {"endSpin", &ParticleSystem::setEndSpin, &ParticleSystem::setEndSpinVar},
    {"angle", &ParticleSystem::setAngle, &ParticleSystem::setAngleVar},
    {"speed", &ParticleSystem::setSpeed, &ParticleSystem::setSpeedVar},
    {"tangentialAccel", &ParticleSystem::setTangentialAccel, &ParticleSystem::setTangentialAccelVar},
    {"radialAccel", &ParticleSystem::setRadialAccel, &ParticleSystem::setRadialAccelVar},
    {"startRadius", &ParticleSystem::setStartRadius, &ParticleSystem::setStartRadiusVar},
    {"endRadius", &ParticleSystem::setEndRadius, &ParticleSystem::setEndRadiusVar},
    {"rotatePerSecond", &ParticleSystem::setRotatePerSecond, &ParticleSystem::setRotatePerSecondVar},
};

} // namespace

ParticleSystemQuadLoader* ParticleSystemQuadLoader::create()
{
    return createNodeLoader<ParticleSystemQuadLoader>();
}

// Neither the parent nor the reader is used; the new system isn't attached to anything here.
Node* ParticleSystemQuadLoader::createNode(Node*, CCBReader*)
{
    return ParticleSystemQuad::create();
}

void ParticleSystemQuadLoader::applyIntegerLabeledProperty(Node* node, Node* parent,
                                                           const std::string& propertyName, int value,
                                                           CCBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    if (particles && propertyName == "emitterMode") {
        // Checked before the cast, since static_cast would turn a number such as 2 into a Mode
        // that has no enumerator. A refused value ends here and isn't offered to NodeLoader,
        // because the name itself was recognised.
        if (value != static_cast<int>(ParticleSystem::Mode::GRAVITY) &&
            value != static_cast<int>(ParticleSystem::Mode::RADIUS)) {
            cc::log("CCParticleSystemQuad: emitter mode %d is not 0 or 1; kept", value);
            return;
        }
        particles->setEmitterMode(static_cast<ParticleSystem::Mode>(value));
    } else {
        NodeLoader::applyIntegerLabeledProperty(node, parent, propertyName, value, reader);
    }
}

void ParticleSystemQuadLoader::applyPointProperty(Node* node, Node* parent, const std::string& propertyName,
                                                  const cc::Vec2& point, CCBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    // The cast result is tested in each branch, so a node of another type fails both comparisons
    // and reaches the NodeLoader call even when the name matches.
    if (particles && propertyName == "posVar")
        particles->setPosVar(point);
    else if (particles && propertyName == "gravity")
        particles->setGravity(point);
    else
        NodeLoader::applyPointProperty(node, parent, propertyName, point, reader);
}

void ParticleSystemQuadLoader::applyFloatProperty(Node* node, Node* parent, const std::string& propertyName,
                                                  float value, CCBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    // Only plain floats arrive here; "life", "speed" and the other values that carry a variance
    // come as pairs through applyFloatVarProperty.
    if (particles && propertyName == "emissionRate")
        particles->setEmissionRate(value);
    else if (particles && propertyName == "duration")
        particles->setDuration(value);
    else
        NodeLoader::applyFloatProperty(node, parent, propertyName, value, reader);
}

void ParticleSystemQuadLoader::applyIntegerProperty(Node* node, Node* parent, const std::string& propertyName,
                                                    int value, CCBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    if (particles && propertyName == "totalParticles")
        particles->setTotalParticles(value);
    else
        NodeLoader::applyIntegerProperty(node, parent, propertyName, value, reader);
}

void ParticleSystemQuadLoader::applyFloatVarProperty(Node* node, Node* parent, const std::string& propertyName,
                                                     const std::array<float, 2>& floatVar, CCBReader* reader)
{
    if (auto* particles = dynamic_cast<ParticleSystemQuad*>(node)) {
        // A linear search over the table. For "life" with {2.0, 0.5} the first row matches, and
        // setLife(2.0) and setLifeVar(0.5) are called.
        for (const auto& setters : kFloatVarSetters) {
            if (propertyName == setters.name) {
                (particles->*setters.value)(floatVar[0]);
                (particles->*setters.variance)(floatVar[1]);
                // Without this return a handled property would also reach NodeLoader below.
                return;
            }
        }
    }
    // Reached in two cases: the node isn't a ParticleSystemQuad, or no row has the name.
    NodeLoader::applyFloatVarProperty(node, parent, propertyName, floatVar, reader);
}

void ParticleSystemQuadLoader::applyColor4FVarProperty(Node* node, Node* parent, const std::string& propertyName,
                                                       const std::array<cc::Color4F, 2>& colorVar,
                                                       CCBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    // Element 0 is the colour and element 1 its variance, the same order as in the float pairs.
    if (particles && propertyName == "startColor") {
        particles->setStartColor(colorVar[0]);
        particles->setStartColorVar(colorVar[1]);
    } else if (particles && propertyName == "endColor") {
        particles->setEndColor(colorVar[0]);
        particles->setEndColorVar(colorVar[1]);
    } else {
        NodeLoader::applyColor4FVarProperty(node, parent, propertyName, colorVar, reader);
    }
}

void ParticleSystemQuadLoader::applyBlendModeProperty(Node* node, Node* parent, const std::string& propertyName,
                                                      const cc::BlendFunc& blendFunc, CCBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    if (particles && propertyName == "blendFunc")
        particles->setBlendFunc(blendFunc);
    else
        NodeLoader::applyBlendModeProperty(node, parent, propertyName, blendFunc, reader);
}

void ParticleSystemQuadLoader::applyTextureProperty(Node* node, Node* parent, const std::string& propertyName,
                                                    cc::Texture2D* texture, CCBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    if (particles && propertyName == "texture") {
        // A missing texture leaves both the texture and the blending as they are, and the property
        // still counts as handled.
        if (!texture)
            return;
        particles->setTexture(texture);
        // This call and the "blendFunc" property both set the blending, so whichever is applied
        // later decides it.
        particles->setBlendAdditive(true);
    } else {
        NodeLoader::applyTextureProperty(node, parent, propertyName, texture, reader);
    }
}

} // namespace ccb
