#pragma once
// Loaders of the builder's menu items: the abstract base of every item
// ("block" callback, "isEnabled") and "CCMenuItemImage".

#include "builder/NodeLoader.h"

namespace ccb {

class MenuItemLoader : public NodeLoader {
protected:
    cc::Node* createNode(cc::Node* parent, CCBReader* reader) override = 0;
    // "block": the item calls the record's handler on its target.
    void applyBlockProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                            BlockData* blockData, CCBReader* reader) override;
    // "isEnabled"
    void applyCheckProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName, bool check,
                            CCBReader* reader) override;
};

class MenuItemImageLoader : public MenuItemLoader {
public:
    static MenuItemImageLoader* create();

protected:
    cc::Node* createNode(cc::Node* parent, CCBReader* reader) override;
    // "normalSpriteFrame", "selectedSpriteFrame", "disabledSpriteFrame"
    // (a null frame changes nothing)
    void applySpriteFrameProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                  cc::SpriteFrame* spriteFrame, CCBReader* reader) override;
};

} // namespace ccb
