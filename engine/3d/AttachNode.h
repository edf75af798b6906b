#pragma once
// A node whose children follow one bone of a 3-D sprite's skeleton: they are
// drawn in the bone's current pose, on top of the attach node's own
// position, rotation and scale.

#include "2d/Node.h"

namespace cc {

class Bone3D;

class AttachNode : public Node {
public:
    // The bone is not retained: the sprite that owns the skeleton keeps it
    // alive. A null bone makes a node that draws nothing.
    static AttachNode* create(Bone3D* attachBone);

    Bone3D* getBone() const { return _attachBone; }

    // The inverse of the full node-to-world product (parents, bone, node).
    Mat4 getWorldToNodeTransform() const override;
    // Visits with the bone's world matrix after the parent transform, and
    // always recomputes the transform, since the bone moves on its own.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // Parents' node-to-world times the bone's world matrix times this
    // node's own transform.
    Mat4 getNodeToWorldTransform() const override;

protected:
    AttachNode() = default;
    ~AttachNode() override = default;

    Bone3D* _attachBone = nullptr;
};

} // namespace cc
