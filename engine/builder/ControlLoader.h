#pragma once
// Loaders of the builder's controls: the abstract base of every control
// ("enabled", "selected", "ccControl" callbacks) and "CCControlButton".

#include "builder/NodeLoader.h"

namespace ccb {

class ControlLoader : public NodeLoader {
protected:
    cc::Node* createNode(cc::Node* parent, CCBReader* reader) override = 0;
    // "enabled", "selected"
    void applyCheckProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, bool check,
                            CCBReader* reader) override;
    // "ccControl": registers the record's target and handler for its events.
    void applyBlockControlProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                   BlockControlData* blockControlData, CCBReader* reader) override;
};

class ControlButtonLoader : public ControlLoader {
public:
    static ControlButtonLoader* create();

    // The control state a "|1", "|2" or "|3" suffix selects (1, 2, 4), when
    // the name is the base followed by one of them; 0 otherwise.
    static int stateForName(const std::string& propertyName, const char* base);

protected:
    cc::Node* createNode(cc::Node* parent, CCBReader* reader) override;
    // "zoomOnTouchDown"
    void applyCheckProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, bool check,
                            CCBReader* reader) override;
    // "title|N"
    void applyStringProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                             const std::string& value, CCBReader* reader) override;
    // "titleTTF|N"
    void applyFontTTFProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                              const std::string& fontTTF, CCBReader* reader) override;
    // "titleTTFSize|N"
    void applyFloatScaleProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, float value,
                                 CCBReader* reader) override;
    // "labelAnchorPoint"
    void applyPointProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                            const cc::Vec2& point, CCBReader* reader) override;
    // "preferedSize"
    void applySizeProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                           const cc::Size& size, CCBReader* reader) override;
    // "backgroundSpriteFrame|N" (a null frame changes nothing)
    void applySpriteFrameProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                  cc::SpriteFrame* spriteFrame, CCBReader* reader) override;
    // "titleColor|N"
    void applyColor3Property(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                             const cc::Color3B& color, CCBReader* reader) override;
};

} // namespace ccb
