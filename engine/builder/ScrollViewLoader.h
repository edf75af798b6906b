#pragma once
// Loader of "CCScrollView": the extension scroll view, given its view size,
// clipping, bouncing, scale, direction and its container (a nested
// document's root) by the document.

#include "builder/NodeLoader.h"

namespace ccb {

class ScrollViewLoader : public NodeLoader {
public:
    static ScrollViewLoader* create();

protected:
    cc::Node* createNode(cc::Node* parent, CCBReader* reader) override;
    // "contentSize" is the view size.
    void applySizeProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                           const cc::Size& size, CCBReader* reader) override;
    // "clipsToBounds", "bounces"
    void applyCheckProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, bool check,
                            CCBReader* reader) override;
    // "container": the nested root becomes the container (nothing without one).
    void applyCCBFileProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                              cc::Node* ccbFileNode, CCBReader* reader) override;
    // "scale"
    void applyFloatProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, float value,
                            CCBReader* reader) override;
    // "direction": a number outside the direction set keeps the current one.
    void applyIntegerLabeledProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, int value,
                                     CCBReader* reader) override;
};

} // namespace ccb
