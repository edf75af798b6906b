/*
 * Visits its content between two queued commands, so that an active grid can capture what lies
 * between them and draw it back through its mesh. visit records the begin command, the target, the
 * children around the node's own draw, and the end command into one render group; the two commands
 * call the grid's beforeDraw and afterDraw when they run. The grid and the target are retained and
 * may both be null.
 */
#include "2d/drawnodes/NodeGrid.h"

#include "2d/SceneContext.h"
#include "base/Log.h"
#include "renderer/Renderer.h"

namespace cc {

NodeGrid* NodeGrid::create()
{
    return createWith<NodeGrid>([](NodeGrid* n) { return n->init(); });
}

NodeGrid* NodeGrid::create(const Rect& rect)
{
    return createWith<NodeGrid>([&](NodeGrid* n) {
        if (!n->init())
            return false;
        n->setContentSize(rect.size);
        n->setPosition(rect.origin);
        return true;
    });
}

NodeGrid::~NodeGrid()
{
    if (_nodeGrid)
        _nodeGrid->release();
    if (_gridTarget)
        _gridTarget->release();
}

void NodeGrid::setGrid(GridBase* grid)
{
    // Retaining first keeps the object alive when the current grid is set again; null clears it.
    if (grid)
        grid->retain();
    if (_nodeGrid)
        _nodeGrid->release();
    _nodeGrid = grid;
}

void NodeGrid::setTarget(Node* target)
{
    if (target)
        target->retain();
    if (_gridTarget)
        _gridTarget->release();
    _gridTarget = target;
}

void NodeGrid::onGridBeginDraw()
{
    // Checked again here, as the grid may have been swapped or switched off since visit queued the
    // command.
    if (_nodeGrid && _nodeGrid->isActive())
        _nodeGrid->beforeDraw();
}

void NodeGrid::onGridEndDraw()
{
    if (_nodeGrid && _nodeGrid->isActive())
        _nodeGrid->afterDraw(this);
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    if (_visiting) {
        log("NodeGrid: reached again through its own target; drawn once");
        return;
    }
    // Nothing may return between here and the reset at the end, or the node would not be drawn
    // again.
    _visiting = true;

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    const bool dirty = (parentFlags & VISIT_TRANSFORM_DIRTY) || _transformUpdated;
    if (dirty)
        _modelViewTransform = transform(parentTransform);
    _transformUpdated = false;
    const uint32_t flags = dirty ? VISIT_TRANSFORM_DIRTY : 0;

    SceneContext* director = SceneContext::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    SceneContext::Projection beforeProjectionType = SceneContext::Projection::DEFAULT;
    // Read once, so that setting the projection and restoring it below stay paired even if a
    // visited node changes the grid's state.
    const bool gridActive = _nodeGrid && _nodeGrid->isActive();
    if (gridActive) {
        beforeProjectionType = director->getProjection();
        _nodeGrid->set2DProjection();
    }

    _gridBeginCommand.init(_globalZOrder);
    _gridBeginCommand.func = [this]() { onGridBeginDraw(); };
    renderer->addCommand(&_gridBeginCommand);

    if (_gridTarget) {
        // The extra reference keeps the target alive should its visit lead to setTarget.
        _gridTarget->retain();
        _gridTarget->visit(renderer, _modelViewTransform, flags);
        _gridTarget->release();
    }

    const bool visibleByCamera = isVisitableByVisitingCamera();
    auto visitChild = [&](Node* child) {
        child->retain();
        child->visit(renderer, _modelViewTransform, flags);
        child->release();
    };
    if (!_children.empty()) {
        sortAllChildren();
        // Children with a negative local order come before the node's own draw, the rest after;
        // stopping at the first other child relies on the sort.
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child && child->getLocalZOrder() < 0)
                visitChild(child);
            else
                break;
        }
        if (visibleByCamera)
            draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i)
            visitChild(_children.at(i));
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }

    if (gridActive)
        director->setProjection(beforeProjectionType);

    _gridEndCommand.init(_globalZOrder);
    _gridEndCommand.func = [this]() { onGridEndDraw(); };
    renderer->addCommand(&_gridEndCommand);

    renderer->popGroup();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _visiting = false;
}

} // namespace cc
