/*
 * Connects menu items to their callbacks and images. The abstract base handles what items share,
 * the click handler and the enabled switch, and the image loader adds the three sprite frames.
 * Names that neither knows go on to NodeLoader.
 */
#include "builder/MenuItemLoader.h"

#include "2d/menus/MenuItem.h"
#include "2d/menus/MenuItemSprite.h"

using cc::Node;

namespace ccb {

void MenuItemLoader::applyBlockProperty(Node* node, Node* parent, const std::string& propertyName,
                                        BlockData* blockData, CCBReader* reader)
{
    auto* item = dynamic_cast<cc::MenuItem*>(node);
    if (item && propertyName == "block") {
        // NodeLoader passes a null record when no handler was found for the name, so this is a
        // normal case: the item keeps the callback it has, and nothing is logged.
        if (!blockData || !blockData->target || !blockData->selMenuHandler)
            return;
        // Target and handler are copied out because the record is destroyed soon after this call
        // returns. The callback keeps the target as a plain pointer, so the target has to outlive
        // the item's use of it.
        cc::Ref* target = blockData->target;
        SEL_MenuHandler handler = blockData->selMenuHandler;
        item->setCallback([target, handler](cc::Ref* sender) { (target->*handler)(sender); });
    } else {
        NodeLoader::applyBlockProperty(node, parent, propertyName, blockData, reader);
    }
}

void MenuItemLoader::applyCheckProperty(Node* node, Node* parent, const std::string& propertyName, bool check,
                                        CCBReader* reader)
{
    auto* item = dynamic_cast<cc::MenuItem*>(node);
    if (item && propertyName == "isEnabled")
        item->setEnabled(check);
    else
        NodeLoader::applyCheckProperty(node, parent, propertyName, check, reader);
}

MenuItemImageLoader* MenuItemImageLoader::create()
{
    return createNodeLoader<MenuItemImageLoader>();
}

Node* MenuItemImageLoader::createNode(Node*, CCBReader*)
{
    return cc::MenuItemImage::create();
}

void MenuItemImageLoader::applySpriteFrameProperty(Node* node, Node* parent, const std::string& propertyName,
                                                   cc::SpriteFrame* spriteFrame, CCBReader* reader)
{
    auto* item = dynamic_cast<cc::MenuItemImage*>(node);
    if (item && propertyName == "normalSpriteFrame") {
        // The null test sits inside the branch, so a known name without a frame is dropped quietly
        // and not passed on to be logged as unexpected.
        if (spriteFrame)
            item->setNormalSpriteFrame(spriteFrame);
    } else if (item && propertyName == "selectedSpriteFrame") {
        if (spriteFrame)
            item->setSelectedSpriteFrame(spriteFrame);
    } else if (item && propertyName == "disabledSpriteFrame") {
        if (spriteFrame)
            item->setDisabledSpriteFrame(spriteFrame);
    } else {
        MenuItemLoader::applySpriteFrameProperty(node, parent, propertyName, spriteFrame, reader);
    }
}

} // namespace ccb
