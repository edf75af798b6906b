/*
 * Builds plain, coloured and gradient layers and menus, and applies the properties particular to
 * them. A record is offered first to the handler of the concrete loader, then to LayerLoader, and
 * at last to NodeLoader, which sets the common node properties and stores or logs the rest. The
 * handlers that need a layer's own setters cast the node first and pass the record on when the
 * cast fails.
 */
#include "builder/LayerLoader.h"

#include "2d/Layer.h"
#include "2d/menus/Menu.h"

using cc::Node;

namespace ccb {

LayerLoader* LayerLoader::create()
{
    return createNodeLoader<LayerLoader>();
}

Node* LayerLoader::createNode(Node*, CCBReader*)
{
    return cc::Layer::create();
}

void LayerLoader::applyCheckProperty(Node* node, Node* parent, const std::string& propertyName, bool check,
                                     CCBReader* reader)
{
    auto* layer = dynamic_cast<cc::Layer*>(node);
    if (layer && propertyName == "isTouchEnabled") {
        layer->setTouchEnabled(check);
    } else if (layer && propertyName == "isAccelerometerEnabled") {
        // Touch and accelerometer switches are applied at once, in the order their records stand
        // in the document.
        layer->setAccelerometerEnabled(check);
    } else if (layer && (propertyName == "isMouseEnabled" || propertyName == "isKeyboardEnabled")) {
        // Not used on touch screens.
    } else {
        // NodeLoader sets the visibility and anchor switches and stores other names as custom
        // properties. The empty branch above keeps the mouse and keyboard switches out of that
        // map.
        NodeLoader::applyCheckProperty(node, parent, propertyName, check, reader);
    }
}

LayerColorLoader* LayerColorLoader::create()
{
    return createNodeLoader<LayerColorLoader>();
}

Node* LayerColorLoader::createNode(Node*, CCBReader*)
{
    return cc::LayerColor::create();
}

void LayerColorLoader::applyColor3Property(Node* node, Node* parent, const std::string& propertyName,
                                           const cc::Color3B& color, CCBReader* reader)
{
    // The setter belongs to Node, so no cast to LayerColor is needed; the blend function below
    // does need one.
    if (propertyName == "color")
        node->setColor(color);
    else
        LayerLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

void LayerColorLoader::applyByteProperty(Node* node, Node* parent, const std::string& propertyName,
                                         unsigned char byte, CCBReader* reader)
{
    if (propertyName == "opacity")
        node->setOpacity(byte);
    else
        LayerLoader::applyByteProperty(node, parent, propertyName, byte, reader);
}

void LayerColorLoader::applyBlendModeProperty(Node* node, Node* parent, const std::string& propertyName,
                                              const cc::BlendFunc& blendFunc, CCBReader* reader)
{
    auto* layer = dynamic_cast<cc::LayerColor*>(node);
    if (layer && propertyName == "blendFunc")
        layer->setBlendFunc(blendFunc);
    else
        LayerLoader::applyBlendModeProperty(node, parent, propertyName, blendFunc, reader);
}

LayerGradientLoader* LayerGradientLoader::create()
{
    return createNodeLoader<LayerGradientLoader>();
}

Node* LayerGradientLoader::createNode(Node*, CCBReader*)
{
    return cc::LayerGradient::create();
}

void LayerGradientLoader::applyColor3Property(Node* node, Node* parent, const std::string& propertyName,
                                              const cc::Color3B& color, CCBReader* reader)
{
    auto* layer = dynamic_cast<cc::LayerGradient*>(node);
    // The two ends of the gradient are separate properties, so a document may set one and leave
    // the other as the new layer has it. A plain "color" is not known here and ends up logged.
    if (layer && propertyName == "startColor")
        layer->setStartColor(color);
    else if (layer && propertyName == "endColor")
        layer->setEndColor(color);
    else
        LayerLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

void LayerGradientLoader::applyByteProperty(Node* node, Node* parent, const std::string& propertyName,
                                            unsigned char byte, CCBReader* reader)
{
    auto* layer = dynamic_cast<cc::LayerGradient*>(node);
    // Opacity follows the same split as colour: each end has its own record, and "opacity" alone
    // falls through to NodeLoader.
    if (layer && propertyName == "startOpacity")
        layer->setStartOpacity(byte);
    else if (layer && propertyName == "endOpacity")
        layer->setEndOpacity(byte);
    else
        LayerLoader::applyByteProperty(node, parent, propertyName, byte, reader);
}

void LayerGradientLoader::applyBlendModeProperty(Node* node, Node* parent, const std::string& propertyName,
                                                 const cc::BlendFunc& blendFunc, CCBReader* reader)
{
    auto* layer = dynamic_cast<cc::LayerGradient*>(node);
    if (layer && propertyName == "blendFunc")
        layer->setBlendFunc(blendFunc);
    else
        LayerLoader::applyBlendModeProperty(node, parent, propertyName, blendFunc, reader);
}

void LayerGradientLoader::applyPointProperty(Node* node, Node* parent, const std::string& propertyName,
                                             const cc::Vec2& point, CCBReader* reader)
{
    auto* layer = dynamic_cast<cc::LayerGradient*>(node);
    // The point is handed over as read, without scaling it to length 1 here. "anchorPoint" arrives
    // in this same handler and reaches NodeLoader through the else branch.
    if (layer && propertyName == "vector")
        layer->setVector(point);
    else
        LayerLoader::applyPointProperty(node, parent, propertyName, point, reader);
}

MenuLoader* MenuLoader::create()
{
    return createNodeLoader<MenuLoader>();
}

Node* MenuLoader::createNode(Node*, CCBReader*)
{
    cc::Menu* menu = cc::Menu::create();
    // Whatever size create() gave the menu is replaced by 0 x 0 before any property is read. A
    // later "contentSize" record can still set another size through NodeLoader.
    if (menu)
        menu->setContentSize(cc::Size::ZERO);
    return menu;
}

} // namespace ccb
