#pragma once
// Loader of "CCScale9Sprite": a nine-slice sprite anchored at (0, 0), sized
// by its "preferedSize" (its "contentSize" record is ignored).

#include "builder/NodeLoader.h"

namespace ccb {

class Scale9SpriteLoader : public NodeLoader {
public:
    static Scale9SpriteLoader* create();

protected:
    cc::Node* createNode(cc::Node* parent, CCBReader* reader) override;
    // "spriteFrame" (a null frame changes nothing)
    void applySpriteFrameProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                  cc::SpriteFrame* spriteFrame, CCBReader* reader) override;
    // "color"
    void applyColor3Property(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                             const cc::Color3B& color, CCBReader* reader) override;
    // "opacity"
    void applyByteProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, unsigned char byte,
                           CCBReader* reader) override;
    // "blendFunc" is ignored.
    void applyBlendModeProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                const cc::BlendFunc& blendFunc, CCBReader* reader) override;
    // "contentSize" is ignored; "preferedSize" sizes the sprite.
    void applySizeProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                           const cc::Size& size, CCBReader* reader) override;
    // "insetLeft", "insetTop", "insetRight", "insetBottom"
    void applyFloatProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, float value,
                            CCBReader* reader) override;
};

} // namespace ccb
