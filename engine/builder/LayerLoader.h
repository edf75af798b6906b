/*
 * Declares a small family of loaders in which the common layer switches live in one base and each
 * subclass adds the node it makes and the properties it knows. Overrides hand names they don't
 * know to the base class, so a subclass keeps the behaviour of LayerLoader and NodeLoader without
 * repeating it.
 */
#pragma once
// Loaders of the builder's layer classes: "CCLayer", "CCLayerColor",
// "CCLayerGradient" and "CCMenu".

#include "builder/NodeLoader.h"

namespace ccb {

// Serves both as the loader of plain layers and as the base of the three others, which inherit its
// boolean switches and replace createNode.
class LayerLoader : public NodeLoader {
public:
    static LayerLoader* create();

protected:
    cc::Node* createNode(cc::Node* parent, CCBReader* reader) override;
    // "isTouchEnabled", "isAccelerometerEnabled"; "isMouseEnabled" and
    // "isKeyboardEnabled" are taken and ignored.
    void applyCheckProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, bool check,
                            CCBReader* reader) override;
};

// Treats colour and opacity as one value for the whole layer, unlike the gradient loader.
class LayerColorLoader : public LayerLoader {
public:
    static LayerColorLoader* create();

protected:
    cc::Node* createNode(cc::Node* parent, CCBReader* reader) override;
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

// Derives from LayerLoader and not from LayerColorLoader, so the names "color" and "opacity" are
// not handled for a gradient; it has a start and an end value for each.
class LayerGradientLoader : public LayerLoader {
public:
    static LayerGradientLoader* create();

protected:
    cc::Node* createNode(cc::Node* parent, CCBReader* reader) override;
    // "startColor", "endColor"
    void applyColor3Property(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                             const cc::Color3B& color, CCBReader* reader) override;
    // "startOpacity", "endOpacity"
    void applyByteProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, unsigned char byte,
                           CCBReader* reader) override;
    // "blendFunc"
    void applyBlendModeProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                const cc::BlendFunc& blendFunc, CCBReader* reader) override;
    // "vector"
    void applyPointProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                            const cc::Vec2& point, CCBReader* reader) override;
};

// Adds no property of its own; what a menu record can set comes from LayerLoader and NodeLoader.
class MenuLoader : public LayerLoader {
public:
    static MenuLoader* create();

protected:
    // A menu with content size 0 x 0.
    cc::Node* createNode(cc::Node* parent, CCBReader* reader) override;
};

} // namespace ccb
