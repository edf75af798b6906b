#pragma once
// Binds a skinned mesh part's bone names to a skeleton and produces the
// matrix palette of the skinning program: three rows of
// world x inverse-bind-pose per bone.

#include "base/Ref.h"
#include "math/Mat4.h"
#include "math/Vec4.h"

#include <string>
#include <vector>

namespace cc {

class Bone3D;
class Skeleton3D;

class MeshSkin : public Ref {
public:
    // Bones the built-in skinning program's palette holds.
    static constexpr int SKINNING_JOINT_COUNT = 60;

    // A name that is not a bone of the skeleton, or a bone without an inverse
    // bind pose, gives an identity palette entry; palette entry i stays paired
    // with inverse bind pose i.
    static MeshSkin* create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                            const std::vector<Mat4>& invBindPose);

    ssize_t getBoneCount() const { return ssize_t(_skinBones.size()); }
    // Null for an out-of-range index or a name missing from the skeleton.
    Bone3D* getBoneByIndex(unsigned int index) const;
    Bone3D* getBoneByName(const std::string& id) const;
    int getBoneIndex(Bone3D* bone) const;

    // The inverse bind pose of that very bone; identity when it is not in the skin.
    const Mat4& getInvBindPose(const Bone3D* bone);

    // Rebuilt in place on every call; the bones' world matrices must be current.
    const Vec4* getMatrixPalette();
    // 3 x the bone count.
    ssize_t getMatrixPaletteSize() const { return ssize_t(_skinBones.size()) * 3; }
    // False when the palette has more bones than the program holds: the mesh
    // then draws unskinned (create logs it once).
    bool fitsSkinningProgram() const { return _skinBones.size() <= size_t(SKINNING_JOINT_COUNT); }

    Skeleton3D* getSkeleton() const { return _skeleton; }
    void removeAllBones();

    ~MeshSkin() override;

protected:
    MeshSkin() = default;

    std::vector<Bone3D*> _skinBones; // retained; null for a missing bone
    std::vector<Mat4> _invBindPoses;
    Skeleton3D* _skeleton = nullptr;
    std::vector<Vec4> _matrixPalette;
};

} // namespace cc
