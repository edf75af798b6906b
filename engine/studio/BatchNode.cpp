#include "studio/BatchNode.h"

#include "renderer/GroupCommand.h"

namespace ccs {

BatchNode* BatchNode::create() { return cc::createWith<BatchNode>([](BatchNode* b) { return b->init(); }); }
BatchNode::BatchNode() = default;
BatchNode::~BatchNode() = default;
bool BatchNode::init() { return cc::Node::init(); }
void BatchNode::addChild(cc::Node* child, int zOrder, int tag) { cc::Node::addChild(child, zOrder, tag); }
void BatchNode::addChild(cc::Node* child, int zOrder, const std::string& name) { cc::Node::addChild(child, zOrder, name); }
void BatchNode::adoptArmature(cc::Node*) {}
void BatchNode::removeChild(cc::Node* child, bool cleanup) { cc::Node::removeChild(child, cleanup); }
void BatchNode::visit(cc::Renderer* renderer, const cc::Mat4& parentTransform, uint32_t parentFlags)
{
    cc::Node::visit(renderer, parentTransform, parentFlags);
}
void BatchNode::draw(cc::Renderer*, const cc::Mat4&, uint32_t) {}
bool BatchNode::generateGroupCommand(cc::Renderer*) { return false; }

} // namespace ccs
