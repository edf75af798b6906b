#include "studio/BatchNode.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GroupCommand.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"
#include "studio/Armature.h"

namespace ccs {

BatchNode* BatchNode::create()
{
    return cc::createWith<BatchNode>([](BatchNode* b) { return b->init(); });
}

BatchNode::BatchNode() = default;

BatchNode::~BatchNode() = default;

bool BatchNode::init()
{
    const bool ok = cc::Node::init();
    setGLProgramState(cc::GLProgramState::getOrCreateWithGLProgramName(cc::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return ok;
}

void BatchNode::addChild(cc::Node* child, int zOrder, int tag)
{
    // The child's enter may run a script that removes and releases it.
    cc::RefHold holdChild(child);
    cc::Node::addChild(child, zOrder, tag);
    adoptArmature(child);
}

void BatchNode::addChild(cc::Node* child, int zOrder, const std::string& name)
{
    // The child's enter may run a script that removes and releases it.
    cc::RefHold holdChild(child);
    cc::Node::addChild(child, zOrder, name);
    adoptArmature(child);
}

void BatchNode::adoptArmature(cc::Node* child)
{
    // Only a child the node took (a refused one keeps its own parent).
    auto* armature = dynamic_cast<Armature*>(child);
    if (!armature || armature->getParent() != this)
        return;
    armature->setBatchNode(this);
    if (_groupCommands.empty())
        _groupCommands.emplace_back(new (std::nothrow) cc::GroupCommand());
}

void BatchNode::removeChild(cc::Node* child, bool cleanup)
{
    if (auto* armature = dynamic_cast<Armature*>(child)) {
        if (armature->getParent() == this)
            armature->setBatchNode(nullptr);
    }
    cc::Node::removeChild(child, cleanup);
}

void BatchNode::visit(cc::Renderer* renderer, const cc::Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    cc::RenderContext* context = cc::RenderContext::getInstance();
    context->pushMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    context->loadMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    context->popMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void BatchNode::draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t flags)
{
    bool pushed = false;
    size_t runs = 0;
    // By index, each child held through its visit: a visit may take
    // children out of the list.
    for (ssize_t i = 0; i < _children.size(); ++i) {
        cc::Node* child = _children.at(i);
        cc::RefHold hold(child);
        if (dynamic_cast<Armature*>(child)) {
            if (!pushed && generateGroupCommand(renderer, runs++))
                pushed = true;
            child->visit(renderer, transform, flags);
        } else {
            if (pushed) {
                renderer->popGroup();
                pushed = false;
            }
            child->visit(renderer, transform, flags);
        }
    }
    if (pushed)
        renderer->popGroup();
}

// One group command per run of armatures, where one shared command is the
// usual: re-initialising a command already added this frame would point both
// of its adds at the last run's queue, drawing that run twice and the first never.
bool BatchNode::generateGroupCommand(cc::Renderer* renderer, size_t run)
{
    while (_groupCommands.size() <= run)
        _groupCommands.emplace_back(new (std::nothrow) cc::GroupCommand());
    cc::GroupCommand* group = _groupCommands[run].get();
    if (!group)
        return false;
    group->init(_globalZOrder);
    renderer->addCommand(group);
    renderer->pushGroup(group->getRenderQueueID());
    return true;
}

} // namespace ccs
