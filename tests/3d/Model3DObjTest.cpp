// Wavefront models through the tinyobjloader adapter.

#include "3d/Bundle3D.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

using namespace cc;
using corvid::test::fixture;
using corvid::test::TempDir;
using corvid::test::writeFile;

TEST(Model3DObj, HandWrittenCube)
{
    const std::string dir = fixture("3d/obj/");
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    ASSERT_TRUE(Bundle3D::loadObj(meshes, materials, nodes, dir + "cube.obj"));

    ASSERT_EQ(meshes.meshDatas.size(), 1u);
    const MeshData& mesh = *meshes.meshDatas[0];
    // Position, normal, texture coordinate: 8 floats a vertex.
    ASSERT_EQ(mesh.attribs.size(), 3u);
    EXPECT_EQ(mesh.attribs[0], (MeshVertexAttrib{3, 5126, 0, 12}));
    EXPECT_EQ(mesh.attribs[1], (MeshVertexAttrib{3, 5126, 6, 12}));
    EXPECT_EQ(mesh.attribs[2], (MeshVertexAttrib{2, 5126, 2, 8}));
    // Six faces of four distinct (position, uv, normal) corners each.
    EXPECT_EQ(mesh.getVertexCount(), 24u);
    EXPECT_EQ(mesh.vertices.size(), 24u * 8);

    ASSERT_EQ(mesh.partIndices.size(), 2u);
    EXPECT_EQ(mesh.partIds, std::vector<std::string>({"0", "1"}));
    EXPECT_EQ(mesh.partIndices[0].size(), 5u * 6); // five quads as triangle pairs
    EXPECT_EQ(mesh.partIndices[1].size(), 6u);

    // Every triangle's corners share the face normal, which points the way the
    // triangle winds (counter-clockwise seen from outside).
    for (const auto& part : mesh.partIndices) {
        for (size_t t = 0; t < part.size(); t += 3) {
            const float* a = &mesh.vertices[part[t] * 8u];
            const float* b = &mesh.vertices[part[t + 1] * 8u];
            const float* c = &mesh.vertices[part[t + 2] * 8u];
            const Vec3 ab(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
            const Vec3 ac(c[0] - a[0], c[1] - a[1], c[2] - a[2]);
            const Vec3 n(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
            for (const float* v : {a, b, c}) {
                EXPECT_EQ(Vec3(v[3], v[4], v[5]), Vec3(a[3], a[4], a[5]));
            }
            EXPECT_GT(n.x * a[3] + n.y * a[4] + n.z * a[5], 0.0f);
        }
    }
    // The lid, given with relative indices, is the top face with uv corners 0..1.
    std::set<std::pair<float, float>> lidUv;
    for (unsigned short i : mesh.partIndices[1]) {
        const float* v = &mesh.vertices[i * 8u];
        EXPECT_EQ(v[1], 1.0f);
        EXPECT_EQ(Vec3(v[3], v[4], v[5]), Vec3(0, 1, 0));
        lidUv.insert({v[6], v[7]});
    }
    EXPECT_EQ(lidUv, (std::set<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(mesh.partAABBs[1]._min, Vec3(-1, 1, -1));
    EXPECT_EQ(mesh.partAABBs[1]._max, Vec3(1, 1, 1));
    EXPECT_EQ(mesh.partAABBs[0]._min, Vec3(-1, -1, -1));

    // One material per shape, from its first face, texture beside the model.
    ASSERT_EQ(materials.materials.size(), 2u);
    EXPECT_EQ(materials.materials[0].id, "0");
    ASSERT_EQ(materials.materials[0].textures.size(), 1u);
    EXPECT_EQ(materials.materials[0].textures[0].filename, dir + "wood.png");
    EXPECT_EQ(materials.materials[0].textures[0].usage, int32_t(TextureUsage::Diffuse));
    EXPECT_EQ(materials.materials[0].textures[0].wrapS, 33071u);
    EXPECT_EQ(materials.materials[1].textures[0].filename, dir + "textures/metal.png");

    ASSERT_EQ(nodes.nodes.size(), 2u);
    EXPECT_EQ(nodes.nodes[0]->id, "body");
    EXPECT_EQ(nodes.nodes[1]->id, "lid");
    EXPECT_EQ(nodes.nodes[1]->modelParts[0]->meshPartId, "1");
    EXPECT_EQ(nodes.nodes[1]->modelParts[0]->materialId, "1");
    EXPECT_TRUE(nodes.skeleton.empty());
}

TEST(Model3DObj, RefusedFiles)
{
    TempDir dir;
    // 301 x 301 grid points welded: more than 16-bit indices can name.
    std::ostringstream grid;
    for (int y = 0; y <= 300; ++y)
        for (int x = 0; x <= 300; ++x)
            grid << "v " << x << " " << y << " 0\n";
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            const int a = y * 301 + x + 1;
            grid << "f " << a << " " << a + 1 << " " << a + 302 << " " << a + 301 << "\n";
        }
    writeFile(dir.file("grid.obj"), grid.str());
    // A smaller grid of the same kind loads.
    writeFile(dir.file("small.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    // Without texture coordinates a vertex is position and normal.
    writeFile(dir.file("nouv.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n");

    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    EXPECT_FALSE(Bundle3D::loadObj(meshes, materials, nodes, dir.file("grid.obj")));
    EXPECT_TRUE(meshes.meshDatas.empty());
    ASSERT_TRUE(Bundle3D::loadObj(meshes, materials, nodes, dir.file("small.obj")));
    EXPECT_EQ(meshes.meshDatas[0]->getVertexCount(), 4u);
    EXPECT_TRUE(materials.materials[0].textures.empty());
    ASSERT_TRUE(Bundle3D::loadObj(meshes, materials, nodes, dir.file("nouv.obj")));
    EXPECT_EQ(meshes.meshDatas[0]->getPerVertexSize(), 24);
    EXPECT_EQ(meshes.meshDatas[0]->vertices.size(), 18u);

    // Out-of-range indices (passed through by the library) fail the load.
    EXPECT_FALSE(Bundle3D::loadObj(meshes, materials, nodes, fixture("3d/obj/badindex.obj")));
    {
        // A texture named in another folder is the model's folder + its name.
        MeshDatas m;
        MaterialDatas mat;
        NodeDatas n;
        ASSERT_TRUE(Bundle3D::loadObj(m, mat, n, fixture("3d/obj/escape.obj")));
        ASSERT_EQ(mat.materials.size(), 1u);
        EXPECT_EQ(mat.materials[0].textures.at(0).filename, fixture("3d/obj/") + "../../secret.png");
        m.resetData();
        n.resetData();
    }
    EXPECT_FALSE(Bundle3D::loadObj(meshes, materials, nodes, dir.file("missing.obj")));
    EXPECT_TRUE(nodes.nodes.empty());
}
