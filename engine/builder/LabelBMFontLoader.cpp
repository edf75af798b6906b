/*
 * Turns the property records of a bitmap font label into calls on a Label. The label is made
 * empty, and each handler then compares the property name with the one it knows and passes other
 * names on to the NodeLoader handler of the same kind. Values arrive already read from the
 * document, so nothing here moves the reader's position.
 */
#include "builder/LabelBMFontLoader.h"

#include "2d/text/Label.h"

using cc::Node;

namespace ccb {

LabelBMFontLoader* LabelBMFontLoader::create()
{
    return createNodeLoader<LabelBMFontLoader>();
}

Node* LabelBMFontLoader::createNode(Node*, CCBReader*)
{
    return cc::Label::create();
}

void LabelBMFontLoader::applyColor3Property(Node* node, Node* parent, const std::string& propertyName,
                                            const cc::Color3B& color, CCBReader* reader)
{
    // Colour goes through a setter that Node itself offers, so this handler needs no cast to
    // Label.
    if (propertyName == "color")
        node->setColor(color);
    else
        NodeLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

void LabelBMFontLoader::applyByteProperty(Node* node, Node* parent, const std::string& propertyName,
                                          unsigned char byte, CCBReader* reader)
{
    if (propertyName == "opacity")
        node->setOpacity(byte);
    else
        NodeLoader::applyByteProperty(node, parent, propertyName, byte, reader);
}

void LabelBMFontLoader::applyBlendModeProperty(Node* node, Node* parent, const std::string& propertyName,
                                               const cc::BlendFunc& blendFunc, CCBReader* reader)
{
    // The cast gives null for a node that is no Label; the record then goes the way of an unknown
    // name, which NodeLoader logs without changing the node.
    auto* label = dynamic_cast<cc::Label*>(node);
    if (label && propertyName == "blendFunc")
        label->setBlendFunc(blendFunc);
    else
        NodeLoader::applyBlendModeProperty(node, parent, propertyName, blendFunc, reader);
}

void LabelBMFontLoader::applyFntFileProperty(Node* node, Node* parent, const std::string& propertyName,
                                             const std::string& fntFile, CCBReader* reader)
{
    auto* label = dynamic_cast<cc::Label*>(node);
    // NodeLoader::parseProperties has already put the root path in front of this value, so adding
    // it here would double it.
    if (label && propertyName == "fntFile")
        label->setBMFontFilePath(fntFile, cc::Vec2::ZERO);
    else
        NodeLoader::applyFntFileProperty(node, parent, propertyName, fntFile, reader);
}

void LabelBMFontLoader::applyTextProperty(Node* node, Node* parent, const std::string& propertyName,
                                          const std::string& text, CCBReader* reader)
{
    auto* label = dynamic_cast<cc::Label*>(node);
    if (label && propertyName == "string")
        label->setString(text);
    else
        NodeLoader::applyTextProperty(node, parent, propertyName, text, reader);
}

} // namespace ccb
