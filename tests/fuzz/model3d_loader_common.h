#pragma once
// Shared by the packed and text model fuzz targets: loads the bytes as a
// model and asks for every section; whatever loads must hold indices inside
// its vertices and whole vertices.

#include "3d/Bundle3D.h"

#include <cstdint>
#include <cstdlib>

namespace corvid {
namespace fuzz {

inline void model3dCheckMeshes(const cc::MeshDatas& meshes)
{
    for (const cc::MeshData* mesh : meshes.meshDatas) {
        if (!mesh->indicesInRange() || mesh->partAABBs.size() != mesh->partIndices.size())
            std::abort();
        const int stride = mesh->getPerVertexSize() / 4;
        if (stride <= 0 || mesh->vertices.size() % size_t(stride) != 0)
            std::abort();
    }
}

inline void model3dLoadAll(const char* path, const uint8_t* data, size_t size)
{
    cc::Data bytes;
    bytes.copy(data, ssize_t(size));
    cc::Bundle3D bundle;
    if (!bundle.loadFromData(path, bytes))
        return;
    cc::MeshDatas meshes;
    if (bundle.loadMeshDatas(meshes))
        model3dCheckMeshes(meshes);
    cc::MaterialDatas materials;
    bundle.loadMaterials(materials);
    cc::NodeDatas nodes;
    bundle.loadNodes(nodes);
    cc::SkinData skin;
    if (bundle.loadSkinData("", &skin) && skin.skinBoneRestPoses.size() != skin.skinBoneNames.size())
        std::abort();
    for (const char* clip : {"", "take1", "take2"}) {
        cc::Animation3DData animation;
        bundle.loadAnimationData(clip, &animation);
    }
}

} // namespace fuzz
} // namespace corvid
