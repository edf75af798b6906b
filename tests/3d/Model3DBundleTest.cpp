// Loading models from the packed and text forms: every version layout of the
// same model gives the same records, equal to the arrays they were written
// from; broken files fail cleanly.

#include "3d/Bundle3D.h"
#include "Model3DTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace cc;
using corvid::test::fixture;
using corvid::test::readFile;
using corvid::test::TempDir;
using corvid::test::writeFile;
using model3dtest::floats;
using model3dtest::Model3DLoaded;

namespace {
std::string model3dPath(const std::string& name) { return fixture("3d/" + name); }
std::string model3dDir() { return fixture("3d/"); }
} // namespace

TEST(Model3DBundle, CurrentLayoutsLoadToIdenticalRecords)
{
    // Each name is expanded into one text file and three packed ones: "cube" gives cube.c3t, then
    // cube_v03.c3b, cube_v04.c3b and cube_v05.c3b. The text form is the reference for the other
    // three.
    for (const char* model : {"cube", "strip", "pair"}) {
        SCOPED_TRACE(model);
        Model3DLoaded reference;
        ASSERT_TRUE(model3dtest::loadAll(model3dPath(std::string(model) + ".c3t"), &reference));
        // Two loads that both read nothing could still compare equal, so the reference must first
        // be shown to hold meshes, materials and nodes.
        EXPECT_TRUE(reference.meshOk);
        EXPECT_TRUE(reference.materialOk);
        EXPECT_TRUE(reference.nodeOk);
        for (const char* version : {"03", "04", "05"}) {
            SCOPED_TRACE(version);
            Model3DLoaded packed;
            ASSERT_TRUE(model3dtest::loadAll(model3dPath(std::string(model) + "_v" + version + ".c3b"), &packed));
            model3dtest::expectSameRecords(reference, packed);
        }
    }
}

TEST(Model3DBundle, OldLayoutsLoadToIdenticalRecords)
{
    for (const char* model : {"cube", "strip"}) {
        SCOPED_TRACE(model);
        Model3DLoaded reference;
        // The 0.1 packed file is the reference here, so the old layouts are compared with each
        // other and not with the current ones.
        ASSERT_TRUE(model3dtest::loadAll(model3dPath(std::string(model) + "_v01.c3b"), &reference));
        for (const char* file : {"_v02.c3b", "_v02.c3t", "_v12.c3t"}) {
            SCOPED_TRACE(file);
            Model3DLoaded other;
            ASSERT_TRUE(model3dtest::loadAll(model3dPath(std::string(model) + file), &other));
            model3dtest::expectSameRecords(reference, other);
        }
        // 1.2 packed: current mesh and material layouts, nodes from the skin.
        Model3DLoaded v12;
        ASSERT_TRUE(model3dtest::loadAll(model3dPath(std::string(model) + "_v12.c3b"), &v12));
        // This stops the test before element 0 is read from an empty list. The 1.2 packed file is
        // compared field by field, taking in vertices, indices and both node lists, instead of
        // through expectSameRecords.
        ASSERT_EQ(v12.meshes.meshDatas.size(), 1u);
        EXPECT_EQ(v12.meshes.meshDatas[0]->vertices, reference.meshes.meshDatas[0]->vertices);
        EXPECT_EQ(v12.meshes.meshDatas[0]->partIndices, reference.meshes.meshDatas[0]->partIndices);
        model3dtest::expectSameNodeList(v12.nodes.skeleton, reference.nodes.skeleton);
        model3dtest::expectSameNodeList(v12.nodes.nodes, reference.nodes.nodes);
    }
}

// Compares a built bone tree with the generator's, node by node in order.
static void expectBoneTree(const NodeData& node, const rapidjson::Value& expected)
{
    // The traces nest with the recursion, so a failure deep in the tree prints the ids from the
    // root down to the node concerned.
    SCOPED_TRACE(node.id);
    EXPECT_EQ(node.id, expected["id"].GetString());
    EXPECT_EQ(model3dtest::matFloats(node.transform), floats(expected["transform"]));
    // Bones in the skeleton list carry no drawable parts. Those belong to the separate node in
    // nodes.nodes, which the caller checks.
    EXPECT_TRUE(node.modelParts.empty());
    const auto& children = expected["children"];
    // The assertion keeps the loop from indexing past the shorter list. It returns from this call
    // alone, so sibling subtrees are still compared by the calling level.
    ASSERT_EQ(node.children.size(), children.Size());
    for (rapidjson::SizeType i = 0; i < children.Size(); ++i)
        expectBoneTree(*node.children[i], children[i]);
}

TEST(Model3DBundle, OldLayoutsBuildWholeBoneTreesFromTheSkin)
{
    // A chain four bones deep and a tree of two branches, one of whose bones
    // only the hierarchy names (a node bone).
    for (const char* model : {"chain", "branch"}) {
        // The generator keeps one root object per model, which is why the loaded skeleton must
        // have exactly one entry before its root is handed to expectBoneTree.
        const auto& tree = model3dtest::expected()["skeletons"][model];
        for (const char* file : {"_v01.c3b", "_v02.c3b", "_v12.c3b", "_v02.c3t", "_v12.c3t"}) {
            SCOPED_TRACE(std::string(model) + file);
            Model3DLoaded loaded;
            ASSERT_TRUE(model3dtest::loadAll(model3dPath(std::string(model) + file), &loaded));
            ASSERT_TRUE(loaded.skinOk);
            ASSERT_EQ(loaded.nodes.skeleton.size(), 1u);
            expectBoneTree(*loaded.nodes.skeleton[0], tree);
            ASSERT_EQ(loaded.nodes.nodes.size(), 1u);
            // The drawable node's part must name the bones in the same order as the skin does,
            // since the vectors are compared element by element.
            EXPECT_EQ(loaded.nodes.nodes[0]->modelParts[0]->bones, loaded.skin.skinBoneNames);
        }
    }
}

TEST(Model3DBundle, RecordsEqualTheWrittenArrays)
{
    const auto& exp = model3dtest::expected();
    for (const char* model : {"cube", "strip", "pair"}) {
        SCOPED_TRACE(model);
        const auto& e = exp[model];
        Model3DLoaded loaded;
        ASSERT_TRUE(model3dtest::loadAll(model3dPath(std::string(model) + "_v05.c3b"), &loaded));
        ASSERT_EQ(loaded.meshes.meshDatas.size(), 1u);
        const MeshData& mesh = *loaded.meshes.meshDatas[0];
        EXPECT_EQ(mesh.vertices, floats(e["vertices"]));
        // getPerVertexSize counts bytes while the generator counts floats, hence the factor 4: 8
        // floats a vertex would be 32 bytes.
        EXPECT_EQ(mesh.getPerVertexSize(), e["floatsPerVertex"].GetInt() * 4);
        ASSERT_EQ(mesh.partIndices.size(), e["parts"].Size());
        const int fpv = e["floatsPerVertex"].GetInt();
        for (rapidjson::SizeType p = 0; p < e["parts"].Size(); ++p) {
            EXPECT_EQ(mesh.partIds[p], e["parts"][p]["id"].GetString());
            std::vector<unsigned short> indices;
            // The expected box is rebuilt from the vertices this part's indices name, so vertices
            // used by other parts do not widen it. A vertex named by several triangles is added
            // again without changing the result.
            AABB box;
            for (const auto& i : e["parts"][p]["indices"].GetArray()) {
                indices.push_back((unsigned short)i.GetInt());
                // Vertices are interleaved, so an index is multiplied by the floats per vertex to
                // find its first float, and the first three are the position. At 8 floats a
                // vertex, index 2 starts at float 16.
                const float* v = &mesh.vertices[size_t(i.GetInt() * fpv)];
                const Vec3 point(v[0], v[1], v[2]);
                box.updateMinMax(&point, 1);
            }
            EXPECT_EQ(mesh.partIndices[p], indices);
            EXPECT_EQ(mesh.partAABBs[p]._min, box._min);
            EXPECT_EQ(mesh.partAABBs[p]._max, box._max);
        }
        ASSERT_EQ(loaded.materials.materials.size(), e["materials"].Size());
        for (rapidjson::SizeType m = 0; m < e["materials"].Size(); ++m) {
            const auto& em = e["materials"][m];
            const MaterialData& material = loaded.materials.materials[m];
            EXPECT_EQ(material.id, em["id"].GetString());
            ASSERT_EQ(material.textures.size(), em["textures"].Size());
            for (rapidjson::SizeType t = 0; t < em["textures"].Size(); ++t) {
                const auto& et = em["textures"][t];
                EXPECT_EQ(material.textures[t].id, et["id"].GetString());
                // The generator records file names relative to the model, and the loader puts the
                // model's folder in front of them.
                EXPECT_EQ(material.textures[t].filename, model3dDir() + et["filename"].GetString());
                // The generator writes usage and wrap modes as names while the record holds
                // numbers, so the names go through the same parse functions before they are
                // compared.
                EXPECT_EQ(material.textures[t].usage, parseTextureUsage(et["usage"].GetString()));
                EXPECT_EQ(material.textures[t].wrapS, parseGLTypeName(et["wrapS"].GetString()));
                EXPECT_EQ(material.textures[t].wrapT, parseGLTypeName(et["wrapT"].GetString()));
            }
        }
    }

    // The skinned strip: skin from the old layout, clips from the packed file.
    const auto& strip = exp["strip"];
    Model3DLoaded old;
    ASSERT_TRUE(model3dtest::loadAll(model3dPath("strip_v01.c3b"), &old));
    ASSERT_TRUE(old.skinOk);
    ASSERT_EQ(old.skin.skinBoneNames.size(), 2u);
    // Bone names and inverse bind poses are matched by position, but rest poses are looked up by
    // bone name, because the generator stores them as an object keyed by name.
    for (rapidjson::SizeType b = 0; b < 2; ++b) {
        EXPECT_EQ(old.skin.skinBoneNames[b], strip["skin"]["bones"][b].GetString());
        EXPECT_EQ(model3dtest::matFloats(old.skin.inverseBindPoses[b]), floats(strip["skin"]["inverseBindPoses"][b]));
        EXPECT_EQ(model3dtest::matFloats(old.skin.skinBoneRestPoses[b]),
                  floats(strip["skin"]["rest"][old.skin.skinBoneNames[b].c_str()]));
    }
    EXPECT_EQ(old.skin.rootBoneIndex, 0);
    ASSERT_EQ(old.nodes.skeleton.size(), 1u);
    EXPECT_EQ(old.nodes.skeleton[0]->id, "root");
    ASSERT_EQ(old.nodes.skeleton[0]->children.size(), 1u);
    EXPECT_EQ(old.nodes.skeleton[0]->children[0]->id, "tip");
    ASSERT_EQ(old.nodes.nodes.size(), 1u);
    EXPECT_EQ(old.nodes.nodes[0]->modelParts[0]->bones, std::vector<std::string>({"root", "tip"}));

    Bundle3D bundle;
    ASSERT_TRUE(bundle.load(model3dPath("strip_v05.c3b")));
    for (const char* clip : {"take1", "take2"}) {
        SCOPED_TRACE(clip);
        Animation3DData data;
        ASSERT_TRUE(bundle.loadAnimationData(clip, &data));
        const auto& ec = strip["animations"][clip];
        // The JSON number is a double and is narrowed to float before the exact comparison.
        // Without the cast, a length such as 0.1 would differ from the stored float.
        EXPECT_EQ(data.totalTime, float(ec["length"].GetDouble()));
        for (auto it = ec["bones"].MemberBegin(); it != ec["bones"].MemberEnd(); ++it) {
            const std::string bone = it->name.GetString();
            const auto& keys = it->value;
            // Indexing by a bone the clip lacks inserts an empty key list, so such a bone shows up
            // here as a wrong size and the key loop is not entered.
            ASSERT_EQ(data.rotationKeys[bone].size(), keys.Size());
            for (rapidjson::SizeType k = 0; k < keys.Size(); ++k) {
                const float time = float(keys[k]["time"].GetDouble());
                // Each key in the generator's data has all three channels. The four rotation
                // values go to the Quaternion constructor in the order they are stored.
                const auto r = floats(keys[k]["rotation"]), s = floats(keys[k]["scale"]),
                           t = floats(keys[k]["translation"]);
                EXPECT_EQ(data.rotationKeys[bone][k].time, time);
                EXPECT_TRUE(data.rotationKeys[bone][k].value == Quaternion(r[0], r[1], r[2], r[3]));
                EXPECT_EQ(data.scaleKeys[bone][k].value, Vec3(s[0], s[1], s[2]));
                EXPECT_EQ(data.translationKeys[bone][k].value, Vec3(t[0], t[1], t[2]));
            }
        }
    }
}

TEST(Model3DBundle, ClipsMatchAcrossLayouts)
{
    Animation3DData reference;
    Bundle3D text;
    ASSERT_TRUE(text.load(model3dPath("strip.c3t")));
    for (const char* clip : {"", "take1", "take2"}) {
        SCOPED_TRACE(clip);
        // An empty clip id asks for the first clip in the file. The same reference object is
        // filled again on each pass, while every packed file is read into a fresh one.
        ASSERT_TRUE(text.loadAnimationData(clip, &reference));
        for (const char* version : {"03", "04", "05"}) {
            Bundle3D packed;
            Animation3DData data;
            ASSERT_TRUE(packed.load(model3dPath(std::string("strip_v") + version + ".c3b")));
            ASSERT_TRUE(packed.loadAnimationData(clip, &data)) << version;
            model3dtest::expectSameClip(reference, data);
        }
    }
    Animation3DData missing;
    // An unknown clip id is a failure and not a fallback to the first clip, and the output keeps
    // no rotation keys.
    EXPECT_FALSE(text.loadAnimationData("take3", &missing));
    EXPECT_TRUE(missing.rotationKeys.empty());

    // Old layouts hold one clip.
    Animation3DData first;
    // With a single clip in an old file, the empty id is the request that suits all of them, and
    // the text file's first clip is what they must equal.
    ASSERT_TRUE(text.loadAnimationData("", &first));
    for (const char* file : {"strip_v01.c3b", "strip_v02.c3b", "strip_v12.c3b", "strip_v02.c3t", "strip_v12.c3t"}) {
        SCOPED_TRACE(file);
        Bundle3D bundle;
        Animation3DData data;
        ASSERT_TRUE(bundle.load(model3dPath(file)));
        ASSERT_TRUE(bundle.loadAnimationData("", &data));
        model3dtest::expectSameClip(first, data);
    }
}

TEST(Model3DBundle, LoadingRules)
{
    TempDir dir;
    const std::string upper = dir.file("CUBE.C3B");
    // The bytes are those of the ordinary cube. The copy differs in having its name and extension
    // in capitals, which load must accept.
    writeFile(upper, readFile(model3dPath("cube_v05.c3b")));
    Bundle3D bundle;
    MeshDatas meshes;
    NodeDatas nodes;
    SkinData skin;
    Animation3DData clip;
    MaterialDatas materials;
    // Requests before any successful load fail.
    EXPECT_FALSE(bundle.loadMeshDatas(meshes));
    EXPECT_FALSE(bundle.loadNodes(nodes));
    EXPECT_FALSE(bundle.loadSkinData("", &skin));
    EXPECT_FALSE(bundle.loadAnimationData("", &clip));
    EXPECT_FALSE(bundle.loadMaterials(materials));

    ASSERT_TRUE(bundle.load(upper));
    // The directory is returned with its closing slash, so texture names can be appended to it
    // directly.
    EXPECT_EQ(bundle.getModelDirectory(), dir.path() + "/");
    EXPECT_EQ(bundle.getVersion(), "0.5");
    // Loading the same path again does not read the file.
    std::remove(upper.c_str());
    EXPECT_TRUE(bundle.load(upper));
    // The file is gone by now, so the meshes must come from data the bundle still holds.
    EXPECT_TRUE(bundle.loadMeshDatas(meshes));

    EXPECT_FALSE(bundle.load(dir.file("model.obj")));
    // A bare "c3b" has no dot and so does not count as having the packed extension.
    EXPECT_FALSE(bundle.load("c3b"));
    // A refused load also drops the model loaded before it: the path is cleared and the mesh
    // request that succeeded a few lines earlier now fails.
    EXPECT_TRUE(bundle.getPath().empty());
    EXPECT_FALSE(bundle.loadMeshDatas(meshes));
    EXPECT_FALSE(bundle.load(dir.file("missing.c3b")));

    // A text file whose "version" is an array reads as 1.2.
    writeFile(dir.file("v.c3t"), R"({"version": [], "mesh": []})");
    ASSERT_TRUE(bundle.load(dir.file("v.c3t")));
    EXPECT_EQ(bundle.getVersion(), "1.2");
}

TEST(Model3DBundle, PackedEdgeLayouts)
{
    // Hand-assembled sections: key flags, clip reference ids, old material lists.
    auto str = [](const std::string& s) {
        uint32_t n = uint32_t(s.size());
        // A string is stored as a 32-bit byte count followed by its characters with no terminator,
        // so str("X") takes five bytes. The count is copied in the host's byte order, as are the
        // numbers written by u32 and f32.
        return std::string(reinterpret_cast<const char*>(&n), 4) + s;
    };
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto f32 = [](std::initializer_list<float> v) {
        std::string out;
        for (float f : v)
            out.append(reinterpret_cast<const char*>(&f), 4);
        return out;
    };
    // Assembles a whole packed file from sections given as id, type number and body. The result is
    // the header, then the table of sections, then the bodies in the same order.
    auto file = [&](int major, int minor, const std::vector<std::tuple<std::string, uint32_t, std::string>>& sections) {
        // The explicit length 4 keeps the zero byte, which a plain C string would lose. The
        // version is two raw bytes, not digits, so the header is 4 + 2 + 4 = 10 bytes long.
        std::string head = std::string("C3B\0", 4) + char(major) + char(minor) + u32(uint32_t(sections.size()));
        // The table's full size is needed before any entry is written, because the entries hold
        // positions that lie beyond the table. An entry is 12 bytes plus its id: the id's length,
        // the type and the offset.
        size_t tableSize = 0;
        for (const auto& s : sections)
            tableSize += 12 + std::get<0>(s).size();
        std::string table, body;
        for (const auto& s : sections) {
            // Offsets count from the start of the file, and body.size() is read before this
            // section is appended. For a single section with the id "m", the offset is 10 + 13 + 0
            // = 23.
            table += str(std::get<0>(s)) + u32(std::get<1>(s)) + u32(uint32_t(head.size() + tableSize + body.size()));
            body += std::get<2>(s);
        }
        return head + table + body;
    };
    TempDir dir;
    // Flags byte 5: rotation and translation, no scale.
    const std::string clipX = str("X") + f32({1.5f}) + u32(1) + str("b") + u32(1) + f32({0.5f}) + std::string(1, '\x05')
                              + f32({0, 0, 0, 1}) + f32({7, 8, 9});
    // Clip Y has a length and a bone count of zero, the smallest clip that can still be told
    // apart, by its time of 2.0.
    const std::string clipY = str("Y") + f32({2.0f}) + u32(0);
    // A section's id is the clip id followed by "animation". Y is placed ahead of X so that the
    // empty request below can be seen to follow the order of the table.
    writeFile(dir.file("anim.c3b"), file(0, 5, {{"Yanimation", 3, clipY}, {"Xanimation", 3, clipX}}));
    Bundle3D bundle;
    ASSERT_TRUE(bundle.load(dir.file("anim.c3b")));
    Animation3DData data;
    ASSERT_TRUE(bundle.loadAnimationData("X", &data));
    EXPECT_EQ(data.totalTime, 1.5f);
    EXPECT_EQ(data.rotationKeys["b"].size(), 1u);
    // A channel whose flag is unset takes up no bytes. The translation 7, 8, 9 comes out right
    // only if the reader goes straight from the four rotation floats to it without skipping room
    // for a scale.
    EXPECT_TRUE(data.scaleKeys["b"].empty());
    ASSERT_EQ(data.translationKeys["b"].size(), 1u);
    EXPECT_EQ(data.translationKeys["b"][0].value, Vec3(7, 8, 9));
    ASSERT_TRUE(bundle.loadAnimationData("", &data));
    EXPECT_EQ(data.totalTime, 2.0f);
    EXPECT_FALSE(bundle.loadAnimationData("Z", &data));

    // A 0.2 material list ends at an empty path; a full section fails on an empty texture id.
    writeFile(dir.file("mat02.c3b"), file(0, 2, {{"m", 16, u32(3) + str("a.png") + str("b.png") + u32(0)}}));
    ASSERT_TRUE(bundle.load(dir.file("mat02.c3b")));
    MaterialDatas materials;
    ASSERT_TRUE(bundle.loadMaterials(materials));
    // The list announces three materials, but its third path has length zero, so the two read
    // before it are kept and the request succeeds.
    ASSERT_EQ(materials.materials.size(), 2u);
    EXPECT_EQ(materials.materials[1].textures[0].filename, dir.path() + "/b.png");
    // Fourteen floats lie between a material's id and its texture count. Their values do not
    // matter here, but their number does, because the reader has to arrive exactly at the empty
    // texture id behind them.
    const std::string floats14(14 * 4, '\0');
    writeFile(dir.file("mat05.c3b"), file(0, 5, {{"m", 16, u32(1) + str("mat") + floats14 + u32(1) + u32(0) + str("a.png")}}));
    ASSERT_TRUE(bundle.load(dir.file("mat05.c3b")));
    EXPECT_FALSE(bundle.loadMaterials(materials));
    // Any texture path is joined to the model's folder, one naming another
    // folder included; only an empty one fails.
    writeFile(dir.file("esc01.c3b"), file(0, 1, {{"m", 16, str("../outside.png")}}));
    // In version 0.1 the material section is a single path with no count in front, unlike the 0.2
    // list above.
    ASSERT_TRUE(bundle.load(dir.file("esc01.c3b")));
    MaterialDatas outside;
    ASSERT_TRUE(bundle.loadMaterials(outside));
    EXPECT_EQ(outside.materials.at(0).textures.at(0).filename, dir.path() + "/../outside.png");
    writeFile(dir.file("esc02.c3b"), file(0, 1, {{"m", 16, str("/etc/outside.png")}}));
    ASSERT_TRUE(bundle.load(dir.file("esc02.c3b")));
    MaterialDatas absolute;
    ASSERT_TRUE(bundle.loadMaterials(absolute));
    // The join is plain concatenation, so an absolute path keeps its own leading slash after the
    // folder's and the result contains two in a row.
    EXPECT_EQ(absolute.materials.at(0).textures.at(0).filename, dir.path() + "//etc/outside.png");
    writeFile(dir.file("empty01.c3b"), file(0, 1, {{"m", 16, str("")}}));
    ASSERT_TRUE(bundle.load(dir.file("empty01.c3b")));
    EXPECT_FALSE(bundle.loadMaterials(materials));

    // A 0.2 file without a skin section: one drawable node, no skeleton.
    writeFile(dir.file("noskin.c3b"), file(0, 2, {{"m", 16, u32(1) + str("a.png")}}));
    ASSERT_TRUE(bundle.load(dir.file("noskin.c3b")));
    NodeDatas nodes;
    // The drawable node is made for the old layout even though the file has no node data, so a
    // model without bones can still be drawn.
    EXPECT_TRUE(bundle.loadNodes(nodes));
    EXPECT_EQ(nodes.nodes.size(), 1u);
    EXPECT_TRUE(nodes.skeleton.empty());

    // The node request succeeds without a node section, and keeps the root
    // nodes read before a broken one.
    writeFile(dir.file("nonodes.c3b"), file(0, 5, {{"m", 16, u32(0)}}));
    ASSERT_TRUE(bundle.load(dir.file("nonodes.c3b")));
    NodeDatas none;
    EXPECT_TRUE(bundle.loadNodes(none));
    EXPECT_TRUE(none.nodes.empty());
    EXPECT_TRUE(none.skeleton.empty());
    const std::string identity = f32({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // A root node is its id, one byte, the 16 floats of its matrix and two counts, both zero here.
    // The zero byte puts it in the nodes list and not in the skeleton.
    const std::string root = str("a") + std::string(1, '\0') + identity + u32(0) + u32(0);
    // The section announces two roots, but the second stops after its byte, before any matrix. The
    // first is complete and must survive.
    writeFile(dir.file("brokennode.c3b"), file(0, 5, {{"n", 2, u32(2) + root + str("b") + std::string(1, '\0')}}));
    ASSERT_TRUE(bundle.load(dir.file("brokennode.c3b")));
    NodeDatas broken;
    EXPECT_TRUE(bundle.loadNodes(broken));
    ASSERT_EQ(broken.nodes.size(), 1u);
    EXPECT_EQ(broken.nodes[0]->id, "a");
}

TEST(Model3DBundle, MalformedSectionsFail)
{
    auto str = [](const std::string& s) {
        uint32_t n = uint32_t(s.size());
        return std::string(reinterpret_cast<const char*>(&n), 4) + s;
    };
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16s = [](std::initializer_list<uint16_t> v) {
        std::string out;
        for (uint16_t i : v)
            out.append(reinterpret_cast<const char*>(&i), 2);
        return out;
    };
    // Vertex values play no part in these cases, so zeros are enough and only the number of floats
    // matters.
    auto f32n = [](int n) { return std::string(size_t(n) * 4, '\0'); };
    auto meshFile = [&](const std::string& section) {
        const std::string head = std::string("C3B\0", 4) + char(0) + char(5) + u32(1);
        // The one table entry takes 12 bytes plus the four letters of "mesh", so the section
        // starts at 10 + 16 = 26.
        const std::string table = str("mesh") + u32(34) + u32(uint32_t(head.size() + 16));
        return head + table + section;
    };
    const std::string pos = u32(3) + str("GL_FLOAT") + str("VERTEX_ATTRIB_POSITION");
    struct Case {
        const char* name;
        std::string section;
        bool ok;
    };
    // A section is the mesh count, attributes, float count and floats, then parts with their
    // indices. Nine floats at three a vertex give vertices 0 to 2, so index 3 is the first one
    // refused, and eight floats leave two over. 0x40000000 floats are 2^32 bytes, a product that
    // wraps to 0 in 32 bits and would pass a careless size check. Four indices need eight bytes
    // where seven remain.
    const Case cases[] = {
        {"valid", u32(1) + u32(1) + pos + u32(9) + f32n(9) + u32(1) + str("p") + u32(3) + u16s({0, 1, 2}), true},
        {"index past the vertices", u32(1) + u32(1) + pos + u32(9) + f32n(9) + u32(1) + str("p") + u32(3) + u16s({0, 1, 3}), false},
        {"partial vertex", u32(1) + u32(1) + pos + u32(8) + f32n(8) + u32(1) + str("p") + u32(0), false},
        {"attribute size 5", u32(1) + u32(1) + u32(5) + str("GL_FLOAT") + str("VERTEX_ATTRIB_POSITION") + u32(10) + f32n(10) + u32(0), false},
        {"attribute size 0", u32(1) + u32(1) + u32(0) + str("GL_FLOAT") + str("VERTEX_ATTRIB_POSITION") + u32(0), false},
        {"float count past the end", u32(1) + u32(1) + pos + u32(0x40000000) + f32n(9), false},
        {"index count past the end", u32(1) + u32(1) + pos + u32(9) + f32n(9) + u32(1) + str("p") + u32(4) + u16s({0, 1, 2}) + "\x01", false},
        {"no attributes", u32(1) + u32(0), false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("m.c3b"), meshFile(c.section));
        Bundle3D bundle;
        // Loading must succeed even for the broken cases, because the header and table are sound.
        // The fault is found when the mesh section itself is read.
        ASSERT_TRUE(bundle.load(dir.file("m.c3b")));
        MeshDatas meshes;
        EXPECT_EQ(bundle.loadMeshDatas(meshes), c.ok);
    }
}

namespace {
// Counts the listed nodes and all their descendants, so a root with one child counts as 2 and an
// empty list as 0.
size_t countNodes(const std::vector<NodeData*>& list)
{
    size_t n = 0;
    for (const NodeData* node : list)
        n += 1 + countNodes(node->children);
    return n;
}

// Which section requests succeed on a model file (one bit each); a load
// failure is 0. The node request reports success whatever it read, so its bit
// means "read *nodeCount nodes" (SIZE_MAX there: any count, which is stored).
unsigned model3dSectionMask(const std::string& path, const std::string& bytes, size_t* nodeCount)
{
    Bundle3D bundle;
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), ssize_t(bytes.size()));
    if (!bundle.loadFromData(path, data))
        return 0;
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    SkinData skin;
    // Bits 1, 2, 4 and 8 stand for meshes, materials, nodes and skin, and 16, 32 and 64 for the
    // three clip requests, so a file that answers everything gives 127.
    unsigned mask = 0;
    if (bundle.loadMeshDatas(meshes)) {
        mask |= 1;
        for (const MeshData* mesh : meshes.meshDatas)
            EXPECT_TRUE(mesh->indicesInRange());
    }
    mask |= bundle.loadMaterials(materials) ? 2 : 0;
    if (bundle.loadNodes(nodes)) {
        // Both lists are counted with their descendants, so losing a nested bone clears the node
        // bit just as losing a root does.
        const size_t count = countNodes(nodes.nodes) + countNodes(nodes.skeleton);
        if (*nodeCount == SIZE_MAX)
            *nodeCount = count;
        mask |= count == *nodeCount ? 4 : 0;
    }
    mask |= bundle.loadSkinData("", &skin) ? 8 : 0;
    unsigned bit = 16;
    for (const char* clip : {"", "take1", "take2"}) {
        Animation3DData data;
        mask |= bundle.loadAnimationData(clip, &data) ? bit : 0;
        bit <<= 1;
    }
    return mask;
}
} // namespace

TEST(Model3DBundle, TruncatedAndFlippedFilesFailCleanly)
{
    // Every prefix of a file fails at least one of the requests that succeed
    // on the whole file, or reads fewer nodes; flipped bytes may load or not,
    // but nothing reads outside the file (the sanitizer build checks) and no
    // index escapes.
    for (const char* name : {"strip_v05.c3b", "strip_v01.c3b", "pair_v04.c3b", "strip.c3t"}) {
        SCOPED_TRACE(name);
        const std::string bytes = readFile(model3dPath(name));
        const bool packed = std::strstr(name, ".c3b") != nullptr;
        // The bytes come from memory. The path supplies a name whose extension matches the form of
        // the data.
        const std::string path = model3dPath(packed ? "t.c3b" : "t.c3t");
        // SIZE_MAX makes the run on the whole file store its node count. That run has to come
        // first, because the prefix runs then compare their own counts with the stored one.
        size_t wholeNodes = SIZE_MAX;
        const unsigned full = model3dSectionMask(path, bytes, &wholeNodes);
        ASSERT_NE(full, 0u);
        // Packed files are cut at every byte, text files at every seventh.
        const size_t step = packed ? 1 : 7;
        for (size_t len = 0; len < bytes.size(); len += step) {
            // Masking with full looks just at the requests the whole file satisfies. The loop
            // stops short of bytes.size(), since the complete file would give full itself.
            EXPECT_NE(model3dSectionMask(path, bytes.substr(0, len), &wholeNodes) & full, full) << "prefix " << len;
        }
        for (size_t i = 0; packed && i < bytes.size(); ++i) {
            std::string flipped = bytes;
            flipped[i] = char(flipped[i] ^ 0xff);
            // A fresh SIZE_MAX on each pass accepts whatever node count a damaged file yields. The
            // returned mask is ignored, and what is checked is the index range test inside the
            // helper.
            size_t anyCount = SIZE_MAX;
            model3dSectionMask(path, flipped, &anyCount);
        }
    }
}

TEST(Model3DBundle, TextFilesAreCheckedValueByValue)
{
    // The text form's mesh and node requests succeed whatever their readers
    // found: a malformed mesh or node is left out, the rest is kept.
    struct Case {
        const char* name;
        std::string json;
        bool loads;
        size_t meshes;
        // Counts root nodes in the nodes and skeleton lists together, without their children.
        size_t nodes;
    };
    const std::string attr = R"("attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}])";
    const std::string mesh = "{" + attr + R"(,"vertices":[0,0,0,1,0,0,0,1,0],"parts":[{"id":"p","indices":[0,1,2]}]})";
    const std::string id16 = "[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]";
    // The index 65536 would become 0 if it were narrowed to 16 bits before the range check, and
    // the mesh would wrongly pass. Files of version 0.2 expect one node even when the mesh is
    // absent or refused, because the old layouts get a drawable node made for them. The last four
    // cases fail while the text is parsed or its top level is checked, so their counts are not
    // used.
    const Case cases[] = {
        {"valid", R"({"version":"0.5","meshes":[)" + mesh + "]}", true, 1, 0},
        {"index past the vertices", R"({"version":"0.5","meshes":[{)" + attr + R"(,"vertices":[0,0,0,1,0,0,0,1,0],"parts":[{"id":"p","indices":[0,1,3]}]}]})", true, 0, 0},
        {"index above 16 bits", R"({"version":"0.5","meshes":[{)" + attr + R"(,"vertices":[0,0,0,1,0,0,0,1,0],"parts":[{"id":"p","indices":[0,1,65536]}]}]})", true, 0, 0},
        {"vertices not numbers", R"({"version":"0.5","meshes":[{)" + attr + R"(,"vertices":"0 0 0","parts":[]}]})", true, 0, 0},
        {"size a string", R"({"version":"0.5","meshes":[{"attributes":[{"size":"3","type":"GL_FLOAT","attribute":"A"}],"vertices":[0,0,0],"parts":[]}]})", true, 0, 0},
        {"a bad mesh after a good one", R"({"version":"0.5","meshes":[)" + mesh + R"(,{"vertices":[]}]})", true, 1, 0},
        {"meshes absent", R"({"version":"0.3"})", true, 0, 0},
        {"meshes empty", R"({"version":"0.3","meshes":[]})", true, 0, 0},
        {"old mesh absent", R"({"version":"0.2"})", true, 0, 1},
        {"old body longer than vertexsize", R"({"version":"0.2","mesh":[{)" + attr + R"(,"body":[{"vertexsize":3,"vertices":[0,0,0,1,1,1],"indexnum":1,"indices":[0]}]}]})", true, 0, 1},
        {"a node without a transform after a good one", R"({"version":"0.5","nodes":[{"id":"a","transform":)" + id16 + R"(},{"id":"b"}]})", true, 0, 1},
        {"a node's parts not an array", R"({"version":"0.5","nodes":[{"id":"a","transform":)" + id16 + R"(,"parts":7}]})", true, 0, 0},
        {"version a number", R"({"version":5})", false, 0, 0},
        {"not an object", R"([1,2])", false, 0, 0},
        {"deep nesting", R"({"version":"0.5","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}", false, 0, 0},
        {"parse error", R"({"version":"0.5",)", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bundle3D bundle;
        Data data;
        data.copy(reinterpret_cast<const unsigned char*>(c.json.data()), ssize_t(c.json.size()));
        ASSERT_EQ(bundle.loadFromData("/m/model.c3t", data), c.loads);
        // After a failed load every request returns false, so the expectations below apply to
        // loaded files alone.
        if (!c.loads)
            continue;
        MeshDatas meshes;
        EXPECT_TRUE(bundle.loadMeshDatas(meshes));
        EXPECT_EQ(meshes.meshDatas.size(), c.meshes);
        for (const MeshData* m : meshes.meshDatas)
            EXPECT_TRUE(m->indicesInRange());
        NodeDatas nodes;
        EXPECT_TRUE(bundle.loadNodes(nodes));
        EXPECT_EQ(nodes.nodes.size() + nodes.skeleton.size(), c.nodes);
    }
}

TEST(Model3DBundle, TextNodesAndSkins)
{
    // Every call passes the same path with different text, so this relies on loadFromData taking
    // the new bytes, where load with a repeated path would keep the old ones.
    auto load = [](Bundle3D& bundle, const std::string& json) {
        Data data;
        data.copy(reinterpret_cast<const unsigned char*>(json.data()), ssize_t(json.size()));
        return bundle.loadFromData("dir/m.c3t", data);
    };
    const std::string id16 = "[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]";
    // A node whose part lacks a material id is absent, with the diagnostic.
    Bundle3D bundle;
    ASSERT_TRUE(load(bundle, R"({"version":"0.5","nodes":[{"id":"a","transform":)" + id16
                                 + R"(,"parts":[{"meshpartid":"p","materialid":""}]},{"id":"b","skeleton":true,"transform":)"
                                 + id16 + "}]}"));
    // The capture starts after the load and before the node request, because the message is
    // written while the nodes are read.
    corvid::test::LogCapture log;
    NodeDatas nodes;
    EXPECT_TRUE(bundle.loadNodes(nodes));
    EXPECT_TRUE(log.contains("Node a part is missing meshPartId or materialId"));
    EXPECT_TRUE(nodes.nodes.empty());
    // Node "a" is dropped for its empty material id without affecting its sibling, and "b" is
    // listed here because of its "skeleton" flag.
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    EXPECT_EQ(nodes.skeleton[0]->id, "b");

    // A skin hierarchy spelt with "transform" is malformed.
    ASSERT_TRUE(load(bundle, R"({"version":"1.2","skin":[{"bones":[{"node":"r","bindshape":)" + id16
                                 + R"(}]},{"id":"r","transform":)" + id16 + "}]}"));
    SkinData skin;
    EXPECT_FALSE(bundle.loadSkinData("", &skin));

    // Skin links that would give a bone two parents, make it its own parent,
    // or close a cycle are dropped: every node is owned exactly once.
    auto bone = [&](const std::string& name, const std::string& children) {
        // The key is spelt "tansform" on purpose: that is the spelling the skin reader accepts, as
        // the failure just above with "transform" shows.
        return R"({"id":")" + name + R"(","tansform":)" + id16 + (children.empty() ? "" : R"(,"children":[)" + children + "]") + "}";
    };
    // The tree is r with children a and b, where a holds b, and that b lists r, b and a again. The
    // inner three would close a cycle or make b its own parent, and the outer b would gain a
    // second parent, so r, a, b in one line is what remains.
    const std::string hierarchy = bone("r", bone("a", bone("b", bone("r", "") + "," + bone("b", "") + "," + bone("a", ""))) + "," + bone("b", ""));
    // The skin's bone list names a alone. The nodes r and b are known from the hierarchy and must
    // still appear in the tree.
    ASSERT_TRUE(load(bundle, R"({"version":"1.2","skin":[{"bones":[{"node":"a","bindshape":)" + id16 + R"(}]},)" + hierarchy + "]}"));
    NodeDatas tree;
    ASSERT_TRUE(bundle.loadNodes(tree));
    ASSERT_EQ(tree.skeleton.size(), 1u);
    const NodeData* r = tree.skeleton[0];
    EXPECT_EQ(r->id, "r");
    ASSERT_EQ(r->children.size(), 1u);
    EXPECT_EQ(r->children[0]->id, "a");
    ASSERT_EQ(r->children[0]->children.size(), 1u);
    EXPECT_EQ(r->children[0]->children[0]->id, "b");
    EXPECT_TRUE(r->children[0]->children[0]->children.empty());

    // A long bone chain is not mistaken for hostile nesting.
    std::string chain;
    // The text is built from the inside out: b199 comes first, without children, and each pass
    // wraps what exists in a new parent, which leaves b0 as the root.
    for (int b = 199; b >= 0; --b)
        chain = R"({"id":"b)" + std::to_string(b) + R"(","transform":)" + id16
                + (chain.empty() ? "" : R"(,"children":[)" + chain + "]") + "}";
    ASSERT_TRUE(load(bundle, R"({"version":"0.5","nodes":[)" + chain + "]}"));
    NodeDatas deep;
    ASSERT_TRUE(bundle.loadNodes(deep));
    int depth = 0;
    for (const NodeData* n = deep.nodes[0]; n; n = n->children.empty() ? nullptr : n->children[0])
        ++depth;
    // Each bone adds an object and a children array, so 200 bones nest about 400 levels deep. That
    // must load, while the 100000 nested arrays in the previous test are refused.
    EXPECT_EQ(depth, 200);
}
