/*
 * Creates a sprite with no image and applies its frame, flips, colour, opacity and blend function
 * as the properties arrive. Each method handles one kind of value and passes names it doesn't know
 * to NodeLoader. Frame, flip and blending need a Sprite and are guarded by a cast, whereas colour
 * and opacity use setters of Node.
 */
#include "builder/SpriteLoader.h"

#include "2d/Sprite.h"

using cc::Node;

namespace ccb {

SpriteLoader* SpriteLoader::create()
{
    return createNodeLoader<SpriteLoader>();
}

Node* SpriteLoader::createNode(Node*, CCBReader*)
{
    return cc::Sprite::create();
}

void SpriteLoader::applySpriteFrameProperty(Node* node, Node* parent, const std::string& propertyName,
                                            cc::SpriteFrame* spriteFrame, CCBReader* reader)
{
    auto* sprite = dynamic_cast<cc::Sprite*>(node);
    // The frame's key is "displayFrame" here but "spriteFrame" in Scale9SpriteLoader, so the two
    // aren't interchangeable.
    if (sprite && propertyName == "displayFrame") {
        // A null frame stops here: the sprite stays as it is and NodeLoader isn't asked.
        if (spriteFrame)
            sprite->setSpriteFrame(spriteFrame);
    } else {
        NodeLoader::applySpriteFrameProperty(node, parent, propertyName, spriteFrame, reader);
    }
}

void SpriteLoader::applyFlipProperty(Node* node, Node* parent, const std::string& propertyName,
                                     const std::array<bool, 2>& flip, CCBReader* reader)
{
    auto* sprite = dynamic_cast<cc::Sprite*>(node);
    if (sprite && propertyName == "flip") {
        // Element 0 is the horizontal flip and element 1 the vertical one, so {true, false}
        // mirrors left to right only.
        sprite->setFlippedX(flip[0]);
        sprite->setFlippedY(flip[1]);
    } else {
        NodeLoader::applyFlipProperty(node, parent, propertyName, flip, reader);
    }
}

void SpriteLoader::applyColor3Property(Node* node, Node* parent, const std::string& propertyName,
                                       const cc::Color3B& color, CCBReader* reader)
{
    // No cast guards this branch, so the node must not be null.
    if (propertyName == "color")
        node->setColor(color);
    else
        NodeLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

void SpriteLoader::applyByteProperty(Node* node, Node* parent, const std::string& propertyName,
                                     unsigned char byte, CCBReader* reader)
{
    if (propertyName == "opacity")
        node->setOpacity(byte);
    else
        NodeLoader::applyByteProperty(node, parent, propertyName, byte, reader);
}

void SpriteLoader::applyBlendModeProperty(Node* node, Node* parent, const std::string& propertyName,
                                          const cc::BlendFunc& blendFunc, CCBReader* reader)
{
    auto* sprite = dynamic_cast<cc::Sprite*>(node);
    if (sprite && propertyName == "blendFunc")
        sprite->setBlendFunc(blendFunc);
    else
        NodeLoader::applyBlendModeProperty(node, parent, propertyName, blendFunc, reader);
}

} // namespace ccb
