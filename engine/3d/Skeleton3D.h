#pragma once
// A bone hierarchy built from a model's skeleton node trees. Animations hand
// each bone weighted contributions; the skeleton blends them into local
// matrices and composes world matrices down the hierarchy.

#include "3d/Bundle3DData.h"
#include "base/Ref.h"
#include "base/Vector.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"

#include <string>
#include <vector>

namespace cc {

class Bone3D : public Ref {
    friend class Skeleton3D;

public:
    static Bone3D* create(const std::string& id);

    const std::string& getName() const { return _name; }
    Bone3D* getParentBone() const { return _parent; }
    ssize_t getChildBoneCount() const { return _children.size(); }
    Bone3D* getChildBoneByIndex(int index) const
    {
        return index >= 0 && index < _children.size() ? _children.at(index) : nullptr;
    }
    // Appends the child (retained) unless it is already one.
    void addChildBone(Bone3D* bone);
    void removeChildBoneByIndex(int index);
    void removeChildBone(Bone3D* bone);
    void removeAllChildBone();

    // Sets the flag on this bone and every descendant.
    void setWorldMatDirty(bool dirty = true);
    // Recomputes this bone's world matrix and then its children's.
    void updateWorldMat();
    // The world matrix, first recomputed when dirty.
    const Mat4& getWorldMat();

    // The local matrix becomes the rest pose on this bone and every descendant.
    void resetPose();
    const Mat4& getRestPose() const { return _oriPose; }
    const Mat4& getLocalMat() const { return _local; }

    // Adds or, for a tag already seen since the last update, replaces a
    // weighted contribution. Null values keep the defaults.
    void setAnimationValue(const float* trans, const float* rot, const float* scale, void* tag = nullptr,
                           float weight = 1.0f);
    void clearBoneContribution() { _contributions.clear(); }

    struct BoneContribution {
        Vec3 translation;
        Quaternion rotation;
        Vec3 scale{1.0f, 1.0f, 1.0f};
        float weight = 1.0f;
        void* tag = nullptr;
    };
    const std::vector<BoneContribution>& getContributions() const { return _contributions; }

    ~Bone3D() override;

protected:
    explicit Bone3D(const std::string& id);
    // Blends the gathered contributions into the local matrix.
    void updateLocalMat();

    std::string _name;
    Mat4 _oriPose;
    Bone3D* _parent = nullptr;
    Vector<Bone3D*> _children;
    bool _worldDirty = true;
    Mat4 _world;
    Mat4 _local;
    std::vector<BoneContribution> _contributions;
};

class Skeleton3D : public Ref {
public:
    // One bone tree per root node, each reset to its rest pose.
    static Skeleton3D* create(const std::vector<NodeData*>& skeletondata);

    ssize_t getBoneCount() const { return _bones.size(); }
    // Null unless 0 <= index < count.
    Bone3D* getBoneByIndex(unsigned int index) const;
    Bone3D* getBoneByName(const std::string& id) const;
    ssize_t getRootCount() const { return _rootBones.size(); }
    // Null when the index is out of range.
    Bone3D* getRootBone(int index) const;
    // Position in the bone list, or -1.
    int getBoneIndex(Bone3D* bone) const;

    // Marks every tree dirty and recomputes it.
    void updateBoneMatrix();

    ~Skeleton3D() override;

protected:
    Skeleton3D() = default;
    void removeAllBones();
    void addBone(Bone3D* bone);
    Bone3D* createBone3D(const NodeData& nodedata, int depth);

    Vector<Bone3D*> _bones;
    Vector<Bone3D*> _rootBones;
};

} // namespace cc
