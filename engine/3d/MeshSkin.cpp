/*
 * Ties a list of bone names to a skeleton and turns the bones' current poses into the matrix
 * palette for skinning. Bones, inverse bind poses and palette share one index, the position of the
 * name passed to create. The skin retains the skeleton and each bone it finds. The palette is
 * recomputed on each request, so bone world matrices should be up to date before it is asked for.
 */
#include "3d/MeshSkin.h"

#include "3d/Skeleton3D.h"
#include "base/Log.h"

#include <new>

namespace cc {

MeshSkin* MeshSkin::create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                           const std::vector<Mat4>& invBindPose)
{
    auto* skin = new (std::nothrow) MeshSkin();
    if (!skin)
        return nullptr;
    skin->_skeleton = skeleton;
    if (skeleton)
        skeleton->retain();
    skin->_skinBones.reserve(boneNames.size());
    skin->_invBindPoses.reserve(boneNames.size());
    for (size_t i = 0; i < boneNames.size(); ++i) {
        Bone3D* bone = skeleton ? skeleton->getBoneByName(boneNames[i]) : nullptr;
        if (bone)
            bone->retain();
        // A missing bone is stored as null rather than skipped, so later bones keep the index of
        // their name.
        skin->_skinBones.push_back(bone);
        // A bone without a pose, or missing from the skeleton, is an identity entry.
        skin->_invBindPoses.push_back(bone && i < invBindPose.size() ? invBindPose[i] : Mat4::IDENTITY);
    }
    // Only logs: the skin is still returned with its full bone list.
    if (!skin->fitsSkinningProgram())
        log("MeshSkin: %zu bones exceed the skinning palette of %d; the mesh draws unskinned",
            skin->_skinBones.size(), SKINNING_JOINT_COUNT);
    skin->autorelease();
    return skin;
}

Bone3D* MeshSkin::getBoneByIndex(unsigned int index) const
{
    return index < _skinBones.size() ? _skinBones[index] : nullptr;
}

Bone3D* MeshSkin::getBoneByName(const std::string& id) const
{
    for (Bone3D* bone : _skinBones)
        if (bone && bone->getName() == id)
            return bone;
    return nullptr;
}

int MeshSkin::getBoneIndex(Bone3D* bone) const
{
    // Without this test a null argument would match the null entry of a missing bone. Mesh relies
    // on the -1 to find where the skin's bones end.
    if (!bone)
        return -1;
    for (size_t i = 0; i < _skinBones.size(); ++i)
        if (_skinBones[i] == bone)
            return int(i);
    return -1;
}

const Mat4& MeshSkin::getInvBindPose(const Bone3D* bone)
{
    if (bone)
        for (size_t i = 0; i < _skinBones.size(); ++i)
            if (_skinBones[i] == bone)
                return _invBindPoses[i];
    return Mat4::IDENTITY;
}

const Vec4* MeshSkin::getMatrixPalette()
{
    if (_matrixPalette.size() != _skinBones.size() * 3)
        _matrixPalette.assign(_skinBones.size() * 3, Vec4());
    static Mat4 t;
    for (size_t i = 0; i < _skinBones.size(); ++i) {
        if (_skinBones[i])
            Mat4::multiply(_skinBones[i]->getWorldMat(), _invBindPoses[i], &t);
        else
            t = Mat4::IDENTITY;
        // Mat4 is column-major, so elements 0, 4, 8 and 12 form the first row, with the
        // translation in w. The fourth row is left out, being 0, 0, 0, 1 for an affine matrix.
        // Bone 2 fills entries 6, 7 and 8.
        _matrixPalette[i * 3] = Vec4(t.m[0], t.m[4], t.m[8], t.m[12]);
        _matrixPalette[i * 3 + 1] = Vec4(t.m[1], t.m[5], t.m[9], t.m[13]);
        _matrixPalette[i * 3 + 2] = Vec4(t.m[2], t.m[6], t.m[10], t.m[14]);
    }
    // The pointer refers to the skin's own storage: the next call overwrites the values, and
    // removeAllBones empties it.
    return _matrixPalette.empty() ? nullptr : _matrixPalette.data();
}

void MeshSkin::removeAllBones()
{
    for (Bone3D* bone : _skinBones)
        if (bone)
            bone->release();
    // The three lists are cleared together because they share an index; the skeleton stays
    // retained until the destructor.
    _skinBones.clear();
    _invBindPoses.clear();
    _matrixPalette.clear();
}

MeshSkin::~MeshSkin()
{
    removeAllBones();
    if (_skeleton)
        _skeleton->release();
}

} // namespace cc
