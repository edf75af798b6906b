/*
 * Builds bone trees from node data and turns weighted animation contributions into local and world
 * matrices. Between updates, setAnimationValue gathers contributions on the bones;
 * Skeleton3D::updateBoneMatrix then marks each tree dirty and walks it from the root, where each
 * bone blends its contributions and multiplies the result by its parent's world matrix.
 * Contributions are used up by that blend, and a bone that received none keeps its last local
 * matrix. Since gathering a contribution does not mark the bone dirty, the world matrices follow
 * only after the flag is set.
 */
#include "3d/Skeleton3D.h"

#include <new>

namespace cc {

namespace {
// Bone trees deeper than this are cut (the node readers refuse them already).
constexpr int kMaxBoneDepth = 256;
} // namespace

Bone3D::Bone3D(const std::string& id) : _name(id) {}

Bone3D::~Bone3D()
{
    // A child kept alive elsewhere must not point at a freed parent.
    for (Bone3D* child : _children)
        if (child->_parent == this)
            child->_parent = nullptr;
    removeAllChildBone();
}

Bone3D* Bone3D::create(const std::string& id)
{
    auto* bone = new (std::nothrow) Bone3D(id);
    if (bone)
        bone->autorelease();
    return bone;
}

void Bone3D::addChildBone(Bone3D* bone)
{
    if (bone && !_children.contains(bone))
        _children.pushBack(bone);
}

void Bone3D::removeChildBoneByIndex(int index)
{
    if (index >= 0 && index < _children.size())
        _children.erase(index);
}

void Bone3D::removeChildBone(Bone3D* bone)
{
    _children.eraseObject(bone);
}

void Bone3D::removeAllChildBone()
{
    _children.clear();
}

void Bone3D::setWorldMatDirty(bool dirty)
{
    _worldDirty = dirty;
    for (Bone3D* child : _children)
        child->setWorldMatDirty(dirty);
}

void Bone3D::updateWorldMat()
{
    // The bone comes before its children, so each child finds its parent's world matrix already up
    // to date.
    getWorldMat();
    for (Bone3D* child : _children)
        child->updateWorldMat();
}

const Mat4& Bone3D::getWorldMat()
{
    if (_worldDirty) {
        updateLocalMat();
        // The parent is asked through getWorldMat, so dirty ancestors are recomputed first and the
        // call is valid on any bone, not just from the root down.
        if (_parent)
            _world = _parent->getWorldMat() * _local;
        else
            _world = _local;
        _worldDirty = false;
    }
    return _world;
}

void Bone3D::resetPose()
{
    // Only the local matrix changes here; the world matrix follows at the next update with the
    // dirty flag set.
    _local = _oriPose;
    for (Bone3D* child : _children)
        child->resetPose();
}

void Bone3D::setAnimationValue(const float* trans, const float* rot, const float* scale, void* tag, float weight)
{
    // The tag is the key of a contribution, and null is a key like any other, so callers that pass
    // no tag share one entry. On an entry found again, a null array keeps the value of the earlier
    // call.
    BoneContribution* state = nullptr;
    for (BoneContribution& c : _contributions)
        if (c.tag == tag) {
            state = &c;
            break;
        }
    if (!state) {
        _contributions.emplace_back();
        state = &_contributions.back();
        state->tag = tag;
    }
    if (trans)
        state->translation.set(trans[0], trans[1], trans[2]);
    if (rot)
        state->rotation.set(rot[0], rot[1], rot[2], rot[3]);
    if (scale)
        state->scale.set(scale[0], scale[1], scale[2]);
    state->weight = weight;
}

void Bone3D::updateLocalMat()
{
    if (_contributions.empty())
        return;
    float total = 0.0f;
    for (const BoneContribution& c : _contributions)
        total += c.weight;
    // Contributions that weigh nothing in sum leave the pose as it was.
    if (total == 0.0f) {
        _contributions.clear();
        return;
    }

    Vec3 translate;
    Vec3 scale;
    Quaternion quat(0.0f, 0.0f, 0.0f, 0.0f);
    // A single contribution is taken whole whatever its weight: 0.5 alone still gives the full
    // pose.
    if (_contributions.size() == 1) {
        const BoneContribution& c = _contributions.front();
        translate = c.translation;
        scale = c.scale;
        quat = c.rotation;
    } else {
        for (const BoneContribution& c : _contributions) {
            // Weights are relative: 1 and 3 become 0.25 and 0.75, so translations of 4 and 8 blend
            // to 7. The sign flip of d comes after translation and scale are added, so it affects
            // the rotation only.
            float d = c.weight / total;
            translate.x += c.translation.x * d;
            translate.y += c.translation.y * d;
            translate.z += c.translation.z * d;
            scale.x += c.scale.x * d;
            scale.y += c.scale.y * d;
            scale.z += c.scale.z * d;
            // Each contribution's own quaternion is aligned with the running
            // sum, so q and -q (the same rotation) add instead of cancelling;
            // testing the first contribution's instead never flips, as the sum
            // already leans its way.
            const bool started = quat.x != 0.0f || quat.y != 0.0f || quat.z != 0.0f || quat.w != 0.0f;
            const float dot = c.rotation.x * quat.x + c.rotation.y * quat.y + c.rotation.z * quat.z
                              + c.rotation.w * quat.w;
            if (started && dot < 0.0f)
                d = -d;
            quat.set(quat.x + d * c.rotation.x, quat.y + d * c.rotation.y, quat.z + d * c.rotation.z,
                     quat.w + d * c.rotation.w);
        }
        // A weighted sum of differing unit quaternions is shorter than 1, and must be unit length
        // again to be a pure rotation.
        quat.normalize();
    }

    Mat4::createTranslation(translate, &_local);
    _local.rotate(quat);
    _local.scale(scale);
    _contributions.clear();
}

Skeleton3D* Skeleton3D::create(const std::vector<NodeData*>& skeletondata)
{
    auto* skeleton = new (std::nothrow) Skeleton3D();
    if (!skeleton)
        return nullptr;
    for (const NodeData* node : skeletondata) {
        if (!node)
            continue;
        Bone3D* root = skeleton->createBone3D(*node, 0);
        // createBone3D fills in only the rest poses; this copies them into the local matrices of
        // the whole tree.
        root->resetPose();
        skeleton->_rootBones.pushBack(root);
    }
    skeleton->autorelease();
    return skeleton;
}

Bone3D* Skeleton3D::createBone3D(const NodeData& nodedata, int depth)
{
    Bone3D* bone = Bone3D::create(nodedata.id);
    // The root has depth 0. A bone at depth 256 is still made, but its children are dropped.
    if (depth < kMaxBoneDepth) {
        for (const NodeData* child : nodedata.children) {
            if (!child)
                continue;
            Bone3D* childBone = createBone3D(*child, depth + 1);
            bone->addChildBone(childBone);
            // addChildBone fills only the child list, so the link that getWorldMat multiplies
            // through is set here. It is not retained, which avoids a cycle between parent and
            // child.
            childBone->_parent = bone;
        }
    }
    // Added after its children, so a root with children A and B gets index 2, after A at 0 and B
    // at 1.
    _bones.pushBack(bone);
    bone->_oriPose = nodedata.transform;
    return bone;
}

Bone3D* Skeleton3D::getBoneByIndex(unsigned int index) const
{
    return index < size_t(_bones.size()) ? _bones.at(ssize_t(index)) : nullptr;
}

Bone3D* Skeleton3D::getBoneByName(const std::string& id) const
{
    // When names repeat, the first in the list wins, and a child is listed before its parent.
    for (Bone3D* bone : _bones)
        if (bone->getName() == id)
            return bone;
    return nullptr;
}

Bone3D* Skeleton3D::getRootBone(int index) const
{
    return index >= 0 && index < _rootBones.size() ? _rootBones.at(index) : nullptr;
}

int Skeleton3D::getBoneIndex(Bone3D* bone) const
{
    return int(_bones.getIndex(bone));
}

void Skeleton3D::updateBoneMatrix()
{
    for (Bone3D* root : _rootBones) {
        // The whole tree is marked before any matrix is computed, since a bone with a clear flag
        // would return its cached matrix and leave its contributions waiting.
        root->setWorldMatDirty(true);
        root->updateWorldMat();
    }
}

void Skeleton3D::removeAllBones()
{
    // Child bones are also retained by their parents, so they stay until the roots are released
    // below and the release passes down the trees.
    _bones.clear();
    _rootBones.clear();
}

void Skeleton3D::addBone(Bone3D* bone)
{
    _bones.pushBack(bone);
}

Skeleton3D::~Skeleton3D()
{
    removeAllBones();
}

} // namespace cc
