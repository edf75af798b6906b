#pragma once
// Loader of "CCLabelTTF": an empty label given a system font, size, text,
// alignments, dimensions, colour, opacity and blend function by the document.

#include "builder/NodeLoader.h"

namespace ccb {

class LabelTTFLoader : public NodeLoader {
public:
    static LabelTTFLoader* create();

    // A float dimension as an unsigned integer: truncated, saturating at 0
    // and at the largest unsigned value (NaN gives 0).
    static unsigned int toDimension(float value);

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
    // "fontName"
    void applyFontTTFProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                              const std::string& fontTTF, CCBReader* reader) override;
    // "string"
    void applyTextProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                           const std::string& text, CCBReader* reader) override;
    // "fontSize"
    void applyFloatScaleProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, float value,
                                 CCBReader* reader) override;
    // "horizontalAlignment", "verticalAlignment": a number outside the
    // alignment set keeps the current alignment.
    void applyIntegerLabeledProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, int value,
                                     CCBReader* reader) override;
    // "dimensions"
    void applySizeProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                           const cc::Size& size, CCBReader* reader) override;
};

} // namespace ccb
