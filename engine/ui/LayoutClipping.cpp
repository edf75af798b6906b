// Layout clipping: the stencil shape and the stencil-clipped visit, the
// scissor-clipped visit and the clipping rectangle. The GL work is the
// renderer's (its stencil layers and scissor stack), run by custom commands
// in render order.

#include "ui/Layout.h"

#include "2d/drawnodes/DrawNode.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "math/MathUtil.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"
#include "renderer/ScissorStack.h"
#include "renderer/StencilLayers.h"

namespace cc::ui {

void Layout::setClippingEnabled(bool enabled)
{
    if (enabled == _clippingEnabled)
        return;
    _clippingEnabled = enabled;
    if (_clippingType != ClippingType::STENCIL)
        return;
    if (enabled) {
        _clippingStencil = DrawNode::create();
        if (_running)
            _clippingStencil->onEnter();
        _clippingStencil->retain();
        setStencilClippingSize();
    } else if (_clippingStencil) {
        if (_running)
            _clippingStencil->onExit();
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

void Layout::setClippingType(ClippingType type)
{
    if (type == _clippingType)
        return;
    const bool enabled = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize()
{
    if (!_clippingStencil)
        return;
    const Vec2 rect[] = {Vec2::ZERO, Vec2(_contentSize.width, 0.0f), Vec2(_contentSize.width, _contentSize.height),
                         Vec2(0.0f, _contentSize.height)};
    const Color4F green(0.0f, 1.0f, 0.0f, 1.0f);
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(rect, 4, green, 0.0f, green);
}

const Rect& Layout::getClippingRect()
{
    if (!_clippingRectDirty)
        return _clippingRect;

    // The layout's own rectangle through its whole transform: anchor,
    // scales and rotations of the layout and its ancestors all count. The
    // plain step moves the world origin back by the anchor a second time and
    // takes only the diagonal scales, which misplaces an anchored layout.
    Rect rect = RectApplyAffineTransform(Rect(0.0f, 0.0f, _contentSize.width, _contentSize.height), getNodeToWorldAffineTransform());

    _clippingParent = nullptr;
    for (Node* parent = getParent(); parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout)
            break;
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
    }
    if (_clippingParent)
        rect = ScissorStack::intersect(rect, _clippingParent->getClippingRect());

    _clippingRect = rect;
    _clippingRectDirty = false;
    return _clippingRect;
}

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisitableByVisitingCamera())
        return;

    // One stencil bit per nesting level: deeper than the buffer has bits,
    // the content is drawn without clipping (the plain step would shift the
    // mask past the buffer's bits and clip nothing correctly).
    // Clipping nodes and stencil layouts nest in one count, so that together
    // they never ask for more bits than the buffer has.
    StencilLayers* layers = &renderer->getStencilLayers();
    if (!layers->enterVisit()) {
        if (!_warnedTooDeep) {
            log("Layout: nested %d deep with %d stencil bits: drawn without clipping", layers->getVisitDepth() + 1,
                StencilLayers::getStencilBits());
            _warnedTooDeep = true;
        }
        ProtectedNode::visit(renderer, parentTransform, parentFlags);
        return;
    }

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    SceneContext* director = SceneContext::getInstance();
    director->pushModelView(_modelViewTransform);

    // The commands below point at this layout until the renderer has run
    // them, which may be after a script removed it.
    renderer->retainUntilRendered(this);

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmdStencil.init(_globalZOrder);
    _beforeVisitCmdStencil.func = [layers]() { layers->beginLayer(false); };
    renderer->addCommand(&_beforeVisitCmdStencil);

    if (_clippingStencil)
        _clippingStencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [layers]() { layers->endStencil(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    sortAllChildren();
    sortAllProtectedChildren();
    const bool planar = MathUtil::isPlanarAffine(_modelViewTransform.m);
    const ssize_t i = visitChildList(_children, 0, true, renderer, flags, planar);
    const ssize_t j = visitChildList(_protectedChildren, 0, true, renderer, flags, planar);
    draw(renderer, _modelViewTransform, flags);
    visitChildList(_protectedChildren, j, false, renderer, flags, planar);
    visitChildList(_children, i, false, renderer, flags, planar);

    _afterVisitCmdStencil.init(_globalZOrder);
    _afterVisitCmdStencil.func = [layers]() { layers->endLayer(); };
    renderer->addCommand(&_afterVisitCmdStencil);

    layers->leaveVisit();
    renderer->popGroup();
    director->popModelView();
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    renderer->retainUntilRendered(this);
    ScissorStack* stack = &renderer->getScissorStack();
    const Rect rect = getClippingRect();

    // The stack cuts the box by the one in force and puts that one back
    // (with the test's on or off state) after the content, where the plain
    // step just switches the test off, so an outer clipping layout's children
    // drawn after this one would go unclipped.
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [stack, rect]() {
        RenderContext* context = RenderContext::getInstance();
        stack->push(rect, context->getOpenGLView(), context->getContentScaleFactor());
    };
    renderer->addCommand(&_beforeVisitCmdScissor);

    ProtectedNode::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [stack]() { stack->pop(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

} // namespace cc::ui
