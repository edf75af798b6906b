#pragma once
// Loader of "CCLabelBMFont": an empty label given a bitmap font file, text,
// colour, opacity and blend function by the document.

#include "builder/NodeLoader.h"

namespace ccb {

class LabelBMFontLoader : public NodeLoader {
public:
    static LabelBMFontLoader* create();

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
    // "fntFile" (the path arrives with the root path in front)
    void applyFntFileProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                              const std::string& fntFile, CCBReader* reader) override;
    // "string"
    void applyTextProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                           const std::string& text, CCBReader* reader) override;
};

} // namespace ccb
