#pragma once
// Loader of "CCParticleSystemQuad": a particle system without file, given
// its emitter settings, colours, blend function and texture by the document.

#include "builder/NodeLoader.h"

namespace ccb {

class ParticleSystemQuadLoader : public NodeLoader {
public:
    static ParticleSystemQuadLoader* create();

protected:
    cc::Node* createNode(cc::Node* parent, CCBReader* reader) override;
    // "emitterMode": a number other than 0 (gravity) or 1 (radius) keeps
    // the current mode.
    void applyIntegerLabeledProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, int value,
                                     CCBReader* reader) override;
    // "posVar", "gravity"
    void applyPointProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                            const cc::Vec2& point, CCBReader* reader) override;
    // "emissionRate", "duration"
    void applyFloatProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, float value,
                            CCBReader* reader) override;
    // "totalParticles"
    void applyIntegerProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, int value,
                              CCBReader* reader) override;
    // "life", "startSize", "endSize", "startSpin", "endSpin", "angle",
    // "speed", "tangentialAccel", "radialAccel", "startRadius", "endRadius",
    // "rotatePerSecond": the value and its variance.
    void applyFloatVarProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                               const std::array<float, 2>& floatVar, CCBReader* reader) override;
    // "startColor", "endColor": the colour and its variance.
    void applyColor4FVarProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                 const std::array<cc::Color4F, 2>& colorVar, CCBReader* reader) override;
    // "blendFunc"
    void applyBlendModeProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                const cc::BlendFunc& blendFunc, CCBReader* reader) override;
    // "texture": a texture turns additive blending on; null changes nothing.
    void applyTextureProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                              cc::Texture2D* texture, CCBReader* reader) override;
};

} // namespace ccb
