/*
 * Creates a nine-slice sprite with its anchor at the origin and applies frame, colour, opacity,
 * size and insets to it. Names that aren't handled go on to NodeLoader. Two known names are
 * swallowed on purpose: they return early instead of being forwarded, so that NodeLoader doesn't
 * act on them.
 */
#include "builder/Scale9SpriteLoader.h"

#include "ui/Scale9Sprite.h"

using cc::Node;
using cc::ui::Scale9Sprite;

namespace ccb {

Scale9SpriteLoader* Scale9SpriteLoader::create()
{
    return createNodeLoader<Scale9SpriteLoader>();
}

Node* Scale9SpriteLoader::createNode(Node*, CCBReader*)
{
    Scale9Sprite* sprite = Scale9Sprite::create();
    // The anchor is set at creation, before the apply methods receive the node, so it acts as a
    // default for them.
    if (sprite)
        sprite->setAnchorPoint(cc::Vec2::ZERO);
    return sprite;
}

void Scale9SpriteLoader::applySpriteFrameProperty(Node* node, Node* parent, const std::string& propertyName,
                                                  cc::SpriteFrame* spriteFrame, CCBReader* reader)
{
    auto* sprite = dynamic_cast<Scale9Sprite*>(node);
    if (sprite && propertyName == "spriteFrame") {
        // A null frame is dropped here and not forwarded. The cap insets passed along are an empty
        // rectangle; the document's insets arrive separately, one side at a time, through
        // applyFloatProperty.
        if (spriteFrame)
            sprite->setSpriteFrame(spriteFrame, cc::Rect::ZERO);
    } else {
        NodeLoader::applySpriteFrameProperty(node, parent, propertyName, spriteFrame, reader);
    }
}

void Scale9SpriteLoader::applyColor3Property(Node* node, Node* parent, const std::string& propertyName,
                                             const cc::Color3B& color, CCBReader* reader)
{
    // setColor is called on Node itself, so no cast is needed, but the node must not be null.
    if (propertyName == "color")
        node->setColor(color);
    else
        NodeLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

void Scale9SpriteLoader::applyByteProperty(Node* node, Node* parent, const std::string& propertyName,
                                           unsigned char byte, CCBReader* reader)
{
    if (propertyName == "opacity")
        node->setOpacity(byte);
    else
        NodeLoader::applyByteProperty(node, parent, propertyName, byte, reader);
}

void Scale9SpriteLoader::applyBlendModeProperty(Node* node, Node* parent, const std::string& propertyName,
                                                const cc::BlendFunc& blendFunc, CCBReader* reader)
{
    if (propertyName == "blendFunc")
        return; // the nine slices keep their own blending
    NodeLoader::applyBlendModeProperty(node, parent, propertyName, blendFunc, reader);
}

void Scale9SpriteLoader::applySizeProperty(Node* node, Node* parent, const std::string& propertyName,
                                           const cc::Size& size, CCBReader* reader)
{
    auto* sprite = dynamic_cast<Scale9Sprite*>(node);
    // With "contentSize" 100 x 50 and "preferedSize" 200 x 80, only setPreferredSize(200, 80) is
    // called, in whichever order the two arrive.
    if (sprite && propertyName == "contentSize")
        return; // the preferred size sizes the sprite
    // The key is matched exactly as written, with a single r before the e; changing the spelling
    // here would stop it matching.
    if (sprite && propertyName == "preferedSize")
        sprite->setPreferredSize(size);
    else
        NodeLoader::applySizeProperty(node, parent, propertyName, size, reader);
}

void Scale9SpriteLoader::applyFloatProperty(Node* node, Node* parent, const std::string& propertyName, float value,
                                            CCBReader* reader)
{
    auto* sprite = dynamic_cast<Scale9Sprite*>(node);
    // Each side is set on its own, so a side without a property keeps the value the sprite already
    // has.
    if (sprite && propertyName == "insetLeft")
        sprite->setInsetLeft(value);
    else if (sprite && propertyName == "insetTop")
        sprite->setInsetTop(value);
    else if (sprite && propertyName == "insetRight")
        sprite->setInsetRight(value);
    else if (sprite && propertyName == "insetBottom")
        sprite->setInsetBottom(value);
    else
        NodeLoader::applyFloatProperty(node, parent, propertyName, value, reader);
}

} // namespace ccb
