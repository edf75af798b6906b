/*
 * Clips a node's children to the shape of a separate stencil node. visit() draws nothing at once:
 * it queues a group holding a begin command, the stencil's drawing, a switch-over command, the
 * children's drawing and an end command. The renderer later runs the three callbacks in that
 * order, and they reach the stencil state through _stencilLayers, which visit() stores. Queue
 * order is therefore what makes the clipping work.
 */
#include "2d/drawnodes/ClippingNode.h"

#include "2d/SceneContext.h"
#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "renderer/StencilLayers.h"

#include <functional>

namespace cc {


namespace {

// Covers the whole subtree, since each node holds a program of its own and the stencil may have
// children.
void setProgram(Node* n, GLProgram* p)
{
    n->setGLProgram(p);
    for (Node* child : n->getChildren())
        setProgram(child, p);
}

} // namespace

ClippingNode* ClippingNode::create()
{
    return createWith<ClippingNode>([](ClippingNode* n) { return n->init(); });
}

ClippingNode* ClippingNode::create(Node* stencil)
{
    return createWith<ClippingNode>([&](ClippingNode* n) { return n->init(stencil); });
}

ClippingNode::~ClippingNode()
{
    // Others may still hold the stencil after this release, so its actions are stopped first.
    if (_stencil) {
        _stencil->stopAllActions();
        _stencil->release();
    }
}

bool ClippingNode::init()
{
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil)
{
    if (!Node::init())
        return false;
    setStencil(stencil);
    _alphaThreshold = 1.0f;
    _inverted = false;
    return true;
}

void ClippingNode::setStencil(Node* stencil)
{
    // The new stencil is retained before the old one is released, so setting the same node again
    // cannot destroy it. Null removes the stencil.
    if (stencil)
        stencil->retain();
    if (_stencil)
        _stencil->release();
    _stencil = stencil;
}

// Only children count: without them visit() skips the stencil and the node's own draw() too.
bool ClippingNode::hasContent() const
{
    return !_children.empty();
}

// The stencil is held apart from the children, so this handler and the three after it pass the
// scene events on to it. Entering goes node first, leaving goes stencil first.
void ClippingNode::onEnter()
{
    Node::onEnter();
    // Unless the node's own enter handler took it out of the scene again,
    // or moved it and so entered the stencil already.
    if (_running && _stencil && !_stencil->isRunning())
        _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    if (_stencil)
        _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart()
{
    if (_stencil)
        _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit()
{
    if (_stencil && _stencil->isRunning())
        _stencil->onExit();
    Node::onExit();
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !hasContent())
        return;

    // Each nesting level takes one stencil bit: deeper than the buffer has
    // bits, the children are drawn without clipping.
    StencilLayers* layers = &renderer->getStencilLayers();
    // A failed enterVisit() returns before the matrix and group are pushed, so this path has
    // nothing to undo and does not call leaveVisit().
    if (!layers->enterVisit()) {
        // Warns once per node rather than on every frame.
        if (!_warnedTooDeep) {
            log("ClippingNode: nested %d deep with %d stencil bits: drawn without clipping",
                layers->getVisitDepth() + 1, StencilLayers::getStencilBits());
            _warnedTooDeep = true;
        }
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    SceneContext* director = SceneContext::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // The commands below point at this node until the renderer has run
    // them, which may be after a script removed it.
    renderer->retainUntilRendered(this);
    // Kept in a member because the callbacks run after this method has returned.
    _stencilLayers = layers;
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    // Everything queued from here to popGroup() goes into this group's own queue, keeping the
    // stencil and the content it clips together.
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmd.init(_globalZOrder);
    _beforeVisitCmd.func = [this]() { onBeforeVisit(); };
    renderer->addCommand(&_beforeVisitCmd);

    // Without a stencil the three callbacks are still queued, so the layer is opened and closed as
    // usual.
    if (_stencil) {
        if (_alphaThreshold < 1.0f) {
            // The threshold is usually set here, at visit time, where the last
            // clipping node of the frame would win for all that share the
            // program; it is set in the begin command instead, so each keeps its own.
            GLProgram* program =
                GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
            if (program)
                setProgram(_stencil, program);
        }
        _stencil->retain();
        _stencil->visit(renderer, _modelViewTransform, flags);
        _stencil->release();
    }

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this]() { onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    // The camera check affects only this node's own draw(); the children are visited either way.
    const bool visibleByCamera = isVisitableByVisitingCamera();
    sortAllChildren();
    // The extra reference keeps a child alive if its own visit removes it from this node.
    auto visitChild = [&](Node* child) {
        child->retain();
        child->visit(renderer, _modelViewTransform, flags);
        child->release();
    };
    // Sorting lets the first loop stop at the first child that is not negative. With local orders
    // -2, -1, 0 and 3, two children are visited, then the node draws, then the index carries on
    // with the other two.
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

    _afterVisitCmd.init(_globalZOrder);
    _afterVisitCmd.func = [this]() { onAfterVisit(); };
    renderer->addCommand(&_afterVisitCmd);

    // These three calls close what was opened above: the nesting level, the command group and the
    // matrix.
    layers->leaveVisit();
    renderer->popGroup();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

GLint ClippingNode::getCurrentLayer()
{
    // Gives -1 when there is no counting renderer.
    Renderer* renderer = Renderer::getCountingRenderer();
    return renderer ? renderer->getStencilLayers().getCurrentLayer() : -1;
}

// Runs at render time, before the stencil's own commands. The threshold is read again here, so the
// value used is the one current at rendering.
void ClippingNode::onBeforeVisit()
{
    _stencilLayers->beginLayer(_inverted);
    if (_alphaThreshold < 1.0f) {
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
        if (program) {
            // The program must be in use first, because a GL uniform call writes to the current
            // program.
            program->use();
            program->setUniformLocationWith1f(program->getUniformLocationForName("CC_alpha_value"), _alphaThreshold);
        }
    }
}

// Runs after the stencil's commands and before those of the children, so it marks the change from
// shape to content.
void ClippingNode::onAfterDrawStencil()
{
    _stencilLayers->endStencil();
}

void ClippingNode::onAfterVisit()
{
    // Pairs with beginLayer() once the children's commands have run.
    _stencilLayers->endLayer();
}

} // namespace cc
