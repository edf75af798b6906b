/*
 * Creates an extension scroll view and maps document properties onto its setters. Some names take
 * a meaning of their own here: "contentSize" sets the visible window, and a nested document's root
 * node becomes the scrolled container. Names that aren't handled, and nodes that aren't a
 * ScrollView, go on to NodeLoader.
 */
#include "builder/ScrollViewLoader.h"

#include "base/Log.h"
#include "ui/extension/ScrollView.h"

using cc::Node;
using cc::extension::ScrollView;

namespace ccb {

ScrollViewLoader* ScrollViewLoader::create()
{
    return createNodeLoader<ScrollViewLoader>();
}

Node* ScrollViewLoader::createNode(Node*, CCBReader*)
{
    return ScrollView::create();
}

void ScrollViewLoader::applySizeProperty(Node* node, Node* parent, const std::string& propertyName,
                                         const cc::Size& size, CCBReader* reader)
{
    auto* view = dynamic_cast<ScrollView*>(node);
    // Taken here so that NodeLoader doesn't get the size as an ordinary content size; the view
    // size is a separate setting of the scroll view.
    if (view && propertyName == "contentSize")
        view->setViewSize(size);
    else
        NodeLoader::applySizeProperty(node, parent, propertyName, size, reader);
}

void ScrollViewLoader::applyCheckProperty(Node* node, Node* parent, const std::string& propertyName, bool check,
                                          CCBReader* reader)
{
    auto* view = dynamic_cast<ScrollView*>(node);
    if (view && propertyName == "clipsToBounds")
        view->setClippingToBounds(check);
    else if (view && propertyName == "bounces")
        view->setBounceable(check);
    else
        NodeLoader::applyCheckProperty(node, parent, propertyName, check, reader);
}

void ScrollViewLoader::applyCCBFileProperty(Node* node, Node* parent, const std::string& propertyName,
                                            Node* ccbFileNode, CCBReader* reader)
{
    auto* view = dynamic_cast<ScrollView*>(node);
    if (view && propertyName == "container") {
        // Without a nested root the view keeps the container it has, and the inset isn't
        // recomputed.
        if (!ccbFileNode)
            return;
        view->setContainer(ccbFileNode);
        // Must follow setContainer, so that the inset is updated with the new container in place.
        view->updateInset();
    } else {
        NodeLoader::applyCCBFileProperty(node, parent, propertyName, ccbFileNode, reader);
    }
}

void ScrollViewLoader::applyFloatProperty(Node* node, Node* parent, const std::string& propertyName, float value,
                                          CCBReader* reader)
{
    auto* view = dynamic_cast<ScrollView*>(node);
    if (view && propertyName == "scale")
        view->setScale(value);
    else
        NodeLoader::applyFloatProperty(node, parent, propertyName, value, reader);
}

void ScrollViewLoader::applyIntegerLabeledProperty(Node* node, Node* parent, const std::string& propertyName,
                                                   int value, CCBReader* reader)
{
    auto* view = dynamic_cast<ScrollView*>(node);
    if (view && propertyName == "direction") {
        // Both ends are checked before the cast: -1 and 3 are logged and leave the direction
        // alone, while 0, 1 and 2 pass. The test relies on HORIZONTAL being the lowest enumerator
        // and BOTH the highest, with no gaps between them.
        if (value < static_cast<int>(ScrollView::Direction::HORIZONTAL) ||
            value > static_cast<int>(ScrollView::Direction::BOTH)) {
            cc::log("CCScrollView: direction %d is not one of 0 to 2; kept", value);
            return;
        }
        view->setDirection(static_cast<ScrollView::Direction>(value));
    } else {
        NodeLoader::applyIntegerLabeledProperty(node, parent, propertyName, value, reader);
    }
}

} // namespace ccb
