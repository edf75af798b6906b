// The model records: name tables, skin bone indexing and tree ownership.

#include "3d/Animate3D.h"
#include "3d/Bundle3D.h"
#include "3d/Bundle3DData.h"
#include "3d/BundleReader.h"
#include "3d/MeshSkin.h"
#include "3d/MeshVertexIndexData.h"
#include "3d/Skeleton3D.h"

#include <gtest/gtest.h>

using namespace cc;

// Checks the plain records that model loading fills and the small helpers around them, using
// hand-written input in place of model files. Name lookups, bone index tables, node trees, mesh
// ranges, bounding boxes and the byte cursor each get their own test. The tests stand alone,
// except that the ownership test and its two counting subclasses share one global count of live
// objects, which has to start and end at zero.
TEST(Model3DRecords, NameTables)
{
    // One table serves type and wrap names, so either spelling works in either field.
    EXPECT_EQ(parseGLTypeName("GL_FLOAT"), 5126u);
    EXPECT_EQ(parseGLTypeName("GL_UNSIGNED_BYTE"), 5121u);
    EXPECT_EQ(parseGLTypeName("REPEAT"), 10497u);
    EXPECT_EQ(parseGLTypeName("CLAMP"), 33071u);
    // Lookup is case sensitive. The value for an unknown name differs by table: 0 for types and
    // texture usages, -1 for attributes, where 0 is a real location.
    EXPECT_EQ(parseGLTypeName("gl_float"), 0u);
    EXPECT_EQ(parseGLProgramAttribute("VERTEX_ATTRIB_POSITION"), 0);
    EXPECT_EQ(parseGLProgramAttribute("VERTEX_ATTRIB_NORMAL"), 6);
    EXPECT_EQ(parseGLProgramAttribute("VERTEX_ATTRIB_BLEND_INDEX"), 8);
    EXPECT_EQ(parseGLProgramAttribute("VERTEX_ATTRIB_TANGENT"), -1);
    EXPECT_EQ(parseTextureUsage("NONE"), 1);
    EXPECT_EQ(parseTextureUsage("DIFFUSE"), 2);
    EXPECT_EQ(parseTextureUsage("REFLECTION"), 10);
    EXPECT_EQ(parseTextureUsage("diffuse"), 0);
}

TEST(Model3DRecords, SkinBoneIndices)
{
    SkinData skin;
    for (const char* name : {"a", "b", "c", "a"})
        skin.addSkinBoneNames(name);
    for (const char* name : {"n0", "n1", "n1"})
        skin.addNodeBoneNames(name);
    // Repeated names are dropped, so four adds leave a, b, c and three adds leave n0, n1.
    EXPECT_EQ(skin.skinBoneNames.size(), 3u);
    EXPECT_EQ(skin.nodeBoneNames.size(), 2u);
    EXPECT_EQ(skin.getSkinBoneNameIndex("c"), 2);
    EXPECT_EQ(skin.getSkinBoneNameIndex("n0"), -1);
    EXPECT_EQ(skin.getBoneNameIndex("b"), 1);
    // The combined index counts skin bones first, then node bones: n1 is at 1 in its own list, so
    // 3 + 1 = 4.
    EXPECT_EQ(skin.getBoneNameIndex("n1"), 4);
    EXPECT_EQ(skin.getBoneNameIndex("zz"), -1);
    skin.rootBoneIndex = 3;
    skin.resetData();
    EXPECT_EQ(skin.rootBoneIndex, -1);
    EXPECT_TRUE(skin.skinBoneNames.empty());
}

namespace {
// Raised by the constructors and lowered by the destructors below. The trees delete through base
// pointers, so the count is right only while the base destructors are virtual.
int model3dRecordsAlive = 0;
struct Model3DCountedPart : ModelData {
    Model3DCountedPart() { ++model3dRecordsAlive; }
    ~Model3DCountedPart() override { --model3dRecordsAlive; }
};
struct Model3DCountedNode : NodeData {
    Model3DCountedNode() { ++model3dRecordsAlive; }
    ~Model3DCountedNode() override { --model3dRecordsAlive; }
};
} // namespace

TEST(Model3DRecords, ResettingATreeDeletesEverythingInIt)
{
    {
        NodeDatas datas;
        auto* root = new Model3DCountedNode;
        auto* child = new Model3DCountedNode;
        child->modelParts.push_back(new Model3DCountedPart);
        child->children.push_back(new Model3DCountedNode);
        root->children.push_back(child);
        root->modelParts.push_back(new Model3DCountedPart);
        root->id = "root";
        root->transform.m[12] = 5;
        datas.nodes.push_back(root);
        datas.skeleton.push_back(new Model3DCountedNode);
        // Root, child, grandchild, two parts and the separate skeleton node make six.
        EXPECT_EQ(model3dRecordsAlive, 6);

        root->resetData();
        // The reset deletes what the root holds but not the root itself; it and the skeleton node
        // remain until datas leaves scope.
        EXPECT_EQ(model3dRecordsAlive, 2);
        EXPECT_TRUE(root->id.empty());
        EXPECT_EQ(root->transform, Mat4::IDENTITY);
    }
    EXPECT_EQ(model3dRecordsAlive, 0);
}

TEST(Model3DRecords, MeshIndexRangeAndBoxes)
{
    MeshData mesh;
    mesh.attribs.push_back({3, 5126, 0, 12});
    mesh.attribs.push_back({2, 5126, 2, 8});
    mesh.vertices = {0, 0, 0, 0, 0, /**/ 1, 2, 3, 0, 0, /**/ -1, 5, 0.5f, 0, 0};
    mesh.partIndices = {{0, 1, 2}};
    // 12 + 8 bytes make a 20-byte vertex, or 5 floats, so 15 floats are 3 vertices.
    EXPECT_EQ(mesh.getPerVertexSize(), 20);
    EXPECT_EQ(mesh.getVertexCount(), 3u);
    EXPECT_TRUE(mesh.indicesInRange());
    mesh.partIndices.push_back({2, 3});
    EXPECT_FALSE(mesh.indicesInRange());

    // The stride is in bytes. Vertex 0 is not indexed; if it were counted, the minimum y would be
    // 0 instead of 2.
    AABB box = Bundle3D::calculateAABB(mesh.vertices, 20, {1, 2});
    EXPECT_EQ(box._min, Vec3(-1, 2, 0.5f));
    EXPECT_EQ(box._max, Vec3(1, 5, 3));
    EXPECT_TRUE(Bundle3D::calculateAABB(mesh.vertices, 20, {}).isEmpty());
}

TEST(Model3DRecords, BundleReaderCursor)
{
    // The first four bytes are a little-endian length of 9, with six bytes after them.
    const char bytes[] = {9, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f'};
    BundleReader reader;
    reader.init(bytes, sizeof bytes);
    // A length larger than the rest: empty, the 4 length bytes consumed.
    EXPECT_EQ(reader.readString(), "");
    EXPECT_EQ(reader.tell(), 4);
    // Origin 2 counts from the end: 10 - 2 = 8, leaving 'e' and 'f'.
    EXPECT_TRUE(reader.seek(-2, 2));
    // A partial element is copied and counted by read, refused by readExact.
    uint32_t value = 0x11111111;
    EXPECT_FALSE(reader.readExact(&value, 4, 1));
    EXPECT_EQ(value, 0x11111111u);
    // The refused readExact left the cursor in place, so 0x65 and 0x66 now replace the two low
    // bytes and the upper 0x1111 stays.
    EXPECT_EQ(reader.read(&value, 4, 1), 1);
    EXPECT_EQ(value, 0x11116665u);
    EXPECT_TRUE(reader.eof());
    EXPECT_EQ(reader.read(&value, 4, 1), 0);
    EXPECT_FALSE(reader.seek(0, 3));
    std::vector<uint16_t> list;
    reader.init(bytes, sizeof bytes);
    EXPECT_FALSE(reader.readArray(&list)); // 9 elements promised, 6 bytes left
    EXPECT_TRUE(list.empty());
}
