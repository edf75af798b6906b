#pragma once
// Loader of "CCSprite": a sprite without image, given its frame, flips,
// colour, opacity and blend function by the document.

#include "builder/NodeLoader.h"

namespace ccb {

class SpriteLoader : public NodeLoader {
public:
    static SpriteLoader* create();

protected:
    cc::Node* createNode(cc::Node* parent, CCBReader* reader) override;
    // "displayFrame" (a null frame changes nothing)
    void applySpriteFrameProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                  cc::SpriteFrame* spriteFrame, CCBReader* reader) override;
    // "flip"
    void applyFlipProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                           const std::array<bool, 2>& flip, CCBReader* reader) override;
    // "color"
    void applyColor3Property(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                             const cc::Color3B& color, CCBReader* reader) override;
    // "opacity"
    void applyByteProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, unsigned char byte,
                           CCBReader* reader) override;
    // "blendFunc"
    void applyBlendModeProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                const cc::BlendFunc& blendFunc, CCBReader* reader) override;
};

} // namespace ccb
