// Wavefront models through the tinyobjloader adapter: the input is written as
// model.obj beside a fixed material library; whatever loads must index only
// its own vertices, at most 65535 of them.

#include "FuzzSupport.h"
#include "3d/Bundle3D.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    const std::string& dir = corvid::fuzz::scratchDir();
    static const bool mtl = [&dir] {
        static const char text[] = "newmtl a\nmap_Kd a.png\nnewmtl b\nmap_Kd sub/b.png\n";
        corvid::fuzz::writeFile(dir + "/lib.mtl", reinterpret_cast<const uint8_t*>(text), sizeof(text) - 1);
        return true;
    }();
    (void)mtl;
    const std::string path = dir + "/model.obj";
    corvid::fuzz::writeFile(path, data, size);
    cc::MeshDatas meshes;
    cc::MaterialDatas materials;
    cc::NodeDatas nodes;
    if (!cc::Bundle3D::loadObj(meshes, materials, nodes, path))
        return 0;
    if (meshes.meshDatas.size() != 1 || meshes.meshDatas[0]->getVertexCount() > 65535
        || !meshes.meshDatas[0]->indicesInRange() || materials.materials.size() != nodes.nodes.size())
        std::abort();
    return 0;
}
