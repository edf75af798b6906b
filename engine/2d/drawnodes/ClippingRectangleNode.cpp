#include "2d/drawnodes/ClippingRectangleNode.h"

#include "2d/SceneContext.h"
#include "renderer/Renderer.h"
#include "renderer/ScissorStack.h"

#include <algorithm>

namespace cc {

ClippingRectangleNode* ClippingRectangleNode::create()
{
    return createWith<ClippingRectangleNode>([](ClippingRectangleNode* n) { return n->init(); });
}

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion)
{
    return createWith<ClippingRectangleNode>([&](ClippingRectangleNode* n) {
        if (!n->init())
            return false;
        n->setClippingRegion(clippingRegion);
        return true;
    });
}

Rect ClippingRectangleNode::worldRegion() const
{
    const Vec2 a = convertToWorldSpace(_clippingRegion.origin);
    const Vec2 b = convertToWorldSpace(
        Vec2(_clippingRegion.origin.x + _clippingRegion.size.width, _clippingRegion.origin.y + _clippingRegion.size.height));
    const float x0 = std::min(a.x, b.x);
    const float y0 = std::min(a.y, b.y);
    return Rect(x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0);
}

Rect ClippingRectangleNode::getWorldClippingRect() const
{
    // The usual scissor multiplies the world origin and size by the gathered
    // scales again, counting them twice; both corners go through the whole
    // transform here, so the scales of the node and its ancestors count once.
    Rect region = worldRegion();
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        const auto* clipping = dynamic_cast<const ClippingRectangleNode*>(parent);
        if (!clipping || !clipping->isClippingEnabled())
            continue;
        const Rect outer = clipping->worldRegion();
        const float x = std::max(region.getMinX(), outer.getMinX());
        const float y = std::max(region.getMinY(), outer.getMinY());
        float w = std::min(region.getMaxX(), outer.getMaxX()) - x;
        float h = std::min(region.getMaxY(), outer.getMaxY()) - y;
        if (w < 0 || h < 0)
            w = h = 0;
        region = Rect(x, y, w, h);
    }
    return region;
}

void ClippingRectangleNode::onBeforeVisitScissor()
{
    _pushedScissor = false;
    if (!_clippingEnabled)
        return;
    SceneContext* director = SceneContext::getInstance();
    _scissorStack->push(getWorldClippingRect(), director->getOpenGLView(), director->getContentScaleFactor());
    _pushedScissor = true;
}

void ClippingRectangleNode::onAfterVisitScissor()
{
    // Usually the scissor test is just switched off here, which frees the rest
    // of an outer clipping rectangle's content; back to the enclosing state instead.
    if (_pushedScissor)
        _scissorStack->pop();
    _pushedScissor = false;
}

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    _scissorStack = &renderer->getScissorStack();
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this]() { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor);

    Node::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this]() { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

} // namespace cc
