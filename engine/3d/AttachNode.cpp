#include "3d/AttachNode.h"

#include "3d/Skeleton3D.h"

namespace cc {

AttachNode* AttachNode::create(Bone3D* attachBone)
{
    auto* node = new AttachNode();
    node->_attachBone = attachBone;
    node->autorelease();
    return node;
}

Mat4 AttachNode::getNodeToWorldTransform() const
{
    Mat4 bone = _attachBone ? _attachBone->getWorldMat() : Mat4::IDENTITY;
    Mat4 world = _parent ? _parent->getNodeToWorldTransform() * bone : bone;
    return world * getNodeToParentTransform();
}

// The inverse of the node-to-world matrix. Chaining the parent's world-to-node
// matrix with the bone and local matrices mixes the two directions and gives
// no inverse, so world points would land in the wrong place.
Mat4 AttachNode::getWorldToNodeTransform() const
{
    return getNodeToWorldTransform().getInversed();
}

void AttachNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t /*parentFlags*/)
{
    if (!_attachBone)
        return;
    Node::visit(renderer, parentTransform * _attachBone->getWorldMat(), VISIT_TRANSFORM_DIRTY | VISIT_CONTENT_SIZE_DIRTY);
}

} // namespace cc
