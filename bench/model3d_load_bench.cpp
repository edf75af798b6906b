// Loading a 50 000-vertex skinned model (position, normal, texture
// coordinate, blend weights and indices: 16 floats a vertex; 40 bones; a
// 30-key clip per bone) from the packed and the JSON form: the file read,
// the parse, and every section request a 3-D sprite and its animation make.
//
//   BM_LoadModel/0   .c3b
//   BM_LoadModel/1   .c3t

#include "BenchFiles.h"

#include "3d/Bundle3D.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Must stay at or below 65536, since indices are stored as unsigned short. The largest index here
// is 49999.
constexpr int kVertices = 50000;
constexpr int kBones = 40;
// Must be at least 2, because key times are divided by kKeys - 1.
constexpr int kKeys = 30;

// Writes both forms of the model on construction and deletes them on destruction. The files go
// before the folder, as rmdir removes only an empty one.
struct Model3DBenchFiles {
    std::string dir;
    std::string c3b;
    std::string c3t;

    Model3DBenchFiles()
    {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/corvid-model3d-bench-XXXXXX";
        dir = mkdtemp(pattern);
        c3b = dir + "/model.c3b";
        c3t = dir + "/model.c3t";
        bench::writeBenchFile(c3b, packed());
        bench::writeBenchFile(c3t, text());
    }
    ~Model3DBenchFiles()
    {
        std::remove(c3b.c_str());
        std::remove(c3t.c_str());
        rmdir(dir.c_str());
    }

    // A fixed formula gives both files the same vertices, with values from 0 to 0.999. For example
    // v = 1, k = 2 gives 31 + 14 = 45, so 0.045.
    static float vertexValue(int v, int k) { return float((v * 31 + k * 7) % 1000) * 0.001f; }
    // Each vertex starts a triangle with the next two: (0,1,2), (1,2,3) and so on. That makes
    // 49998 triangles and 149994 indices.
    static std::vector<unsigned short> indices()
    {
        std::vector<unsigned short> out;
        for (int i = 0; i + 2 < kVertices; ++i)
            out.insert(out.end(), {(unsigned short)i, (unsigned short)(i + 1), (unsigned short)(i + 2)});
        return out;
    }
    static const char* const* attribs()
    {
        static const char* const names[] = {"VERTEX_ATTRIB_POSITION", "VERTEX_ATTRIB_NORMAL", "VERTEX_ATTRIB_TEX_COORD",
                                            "VERTEX_ATTRIB_BLEND_WEIGHT", "VERTEX_ATTRIB_BLEND_INDEX"};
        return names;
    }
    // Runs parallel to the names in attribs(). The sizes add up to 16, the vertex stride written
    // as a literal in packed() and text(), so a change here must be made there too.
    static constexpr int kSizes[5] = {3, 3, 2, 4, 4};

    // Builds each section in its own string first, because the table at the head of the file needs
    // every section's position before any section is written.
    static std::string packed()
    {
        std::string mesh, nodes, anim;
        // Copies the value's bytes as they lie in memory, so the file has the byte order of the
        // machine that runs the benchmark.
        auto u32 = [](std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
        auto f32 = [](std::string& s, float v) { s.append(reinterpret_cast<const char*>(&v), 4); };
        // Strings are stored as a length and then the characters, with no terminator.
        auto str = [&](std::string& s, const std::string& t) { u32(s, uint32_t(t.size())); s += t; };
        auto mat = [&](std::string& s) {
            // The indices divisible by 5 are 0, 5, 10 and 15, the diagonal, so this writes an
            // identity matrix.
            for (int i = 0; i < 16; ++i)
                f32(s, i % 5 == 0 ? 1.0f : 0.0f);
        };
        u32(mesh, 1);
        u32(mesh, 5);
        for (int a = 0; a < 5; ++a) {
            u32(mesh, uint32_t(kSizes[a]));
            str(mesh, "GL_FLOAT");
            str(mesh, attribs()[a]);
        }
        // Counts floats, not vertices or bytes: 50000 * 16 = 800000.
        u32(mesh, kVertices * 16);
        for (int v = 0; v < kVertices; ++v)
            for (int k = 0; k < 16; ++k)
                f32(mesh, vertexValue(v, k));
        u32(mesh, 1);
        str(mesh, "part");
        const auto idx = indices();
        // Counts indices, while the append below needs bytes, two for each index.
        u32(mesh, uint32_t(idx.size()));
        mesh.append(reinterpret_cast<const char*>(idx.data()), idx.size() * 2);

        // A chain of bones, then the drawable node skinned by all of them.
        u32(nodes, 2);
        // Each bone writes its own data, then a child count of 1 and the child itself, so the
        // bones nest. The last one, bone39, writes 0 and ends the recursion. A std::function is
        // used because the lambda has to call itself by name.
        std::function<void(int)> bone = [&](int b) {
            str(nodes, "bone" + std::to_string(b));
            nodes += char(1);
            mat(nodes);
            u32(nodes, 0);
            u32(nodes, b + 1 < kBones ? 1 : 0);
            if (b + 1 < kBones)
                bone(b + 1);
        };
        bone(0);
        str(nodes, "body");
        nodes += char(0);
        mat(nodes);
        u32(nodes, 1);
        str(nodes, "part");
        str(nodes, "mat");
        u32(nodes, kBones);
        // These names must match the ones written by the bone chain above, as they are what ties
        // the skin to its nodes.
        for (int b = 0; b < kBones; ++b) {
            str(nodes, "bone" + std::to_string(b));
            mat(nodes);
        }
        u32(nodes, 0);
        u32(nodes, 0);

        str(anim, "take");
        f32(anim, 2.0f);
        u32(anim, kBones);
        for (int b = 0; b < kBones; ++b) {
            str(anim, "bone" + std::to_string(b));
            u32(anim, kKeys);
            for (int k = 0; k < kKeys; ++k) {
                // Key times are fractions running from 0 for the first key to 29 / 29 = 1 for the
                // last.
                f32(anim, float(k) / (kKeys - 1));
                anim += char(7);
                // In order these are a rotation of four values, a scale of three and a translation
                // of three, the same values as text() writes by name.
                for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, float(k), 0.0f, 0.0f})
                    f32(anim, f);
            }
        }
        std::string material;
        u32(material, 1);
        str(material, "mat");
        for (int i = 0; i < 14; ++i)
            f32(material, 0.0f);
        u32(material, 1);
        str(material, "t");
        str(material, "skin.png");
        for (int i = 0; i < 4; ++i)
            f32(material, 0.0f);
        str(material, "DIFFUSE");
        str(material, "CLAMP");
        str(material, "CLAMP");

        const std::vector<std::pair<std::string, std::pair<uint32_t, std::string*>>> sections = {
            {"mesh", {34, &mesh}}, {"material", {16, &material}}, {"nodes", {2, &nodes}}, {"takeanimation", {3, &anim}}};
        // The explicit length keeps the zero byte. Built from the literal alone, the string would
        // stop after three characters.
        std::string head("C3B\0", 4);
        head += char(0);
        head += char(5);
        u32(head, uint32_t(sections.size()));
        size_t table = 0;
        // An entry is a 4-byte name length, the name and two 4-byte numbers, so 12 bytes plus the
        // name. The four names have 30 characters together, giving 48 + 30 = 78.
        for (const auto& s : sections)
            table += 12 + s.first.size();
        std::string body;
        for (const auto& s : sections) {
            str(head, s.first);
            u32(head, s.second.first);
            // Positions count from the start of the file: 10 bytes of fixed header, the table,
            // then the sections so far. The first section lands at 10 + 78 = 88. This must be
            // computed before the section is added to body.
            u32(head, uint32_t(10 + table + body.size()));
            body += *s.second.second;
        }
        return head + body;
    }

    static std::string text()
    {
        std::string out = "{\"version\":\"0.5\",\"meshes\":[{\"attributes\":[";
        char buf[64];
        for (int a = 0; a < 5; ++a) {
            std::snprintf(buf, sizeof buf, "%s{\"size\":%d,\"type\":\"GL_FLOAT\",\"attribute\":\"", a ? "," : "", kSizes[a]);
            out += buf;
            out += attribs()[a];
            out += "\"}";
        }
        out += "],\"vertices\":[";
        for (int v = 0; v < kVertices; ++v)
            for (int k = 0; k < 16; ++k) {
                // Nine significant digits are enough to read back exactly the same float, so the
                // text form loses nothing against the packed one.
                std::snprintf(buf, sizeof buf, "%s%.9g", v || k ? "," : "", double(vertexValue(v, k)));
                out += buf;
            }
        out += "],\"parts\":[{\"id\":\"part\",\"indices\":[";
        const auto idx = indices();
        for (size_t i = 0; i < idx.size(); ++i)
            out += (i ? "," : "") + std::to_string(idx[i]);
        out += "]}]}],\"materials\":[{\"id\":\"mat\",\"textures\":[{\"filename\":\"skin.png\",\"type\":\"DIFFUSE\"}]}],";
        const std::string ident = "[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]";
        out += "\"nodes\":[";
        std::string chain;
        // Works from the last bone to the first, wrapping the chain so far as the children of the
        // next bone. bone0 ends up outermost and is the one marked as the skeleton.
        for (int b = kBones - 1; b >= 0; --b) {
            std::string node = "{\"id\":\"bone" + std::to_string(b) + "\",\"transform\":" + ident;
            if (!chain.empty())
                node += ",\"children\":[" + chain + "]";
            chain = node + (b == 0 ? ",\"skeleton\":true}" : "}");
        }
        out += chain + ",{\"id\":\"body\",\"transform\":" + ident
               + ",\"parts\":[{\"meshpartid\":\"part\",\"materialid\":\"mat\",\"bones\":[";
        for (int b = 0; b < kBones; ++b)
            out += (b ? "," : "") + std::string("{\"node\":\"bone") + std::to_string(b) + "\",\"transform\":" + ident + "}";
        out += "]}]}],\"animations\":[{\"id\":\"take\",\"length\":2,\"bones\":[";
        for (int b = 0; b < kBones; ++b) {
            out += (b ? "," : "") + std::string("{\"boneId\":\"bone") + std::to_string(b) + "\",\"keyframes\":[";
            for (int k = 0; k < kKeys; ++k) {
                std::snprintf(buf, sizeof buf, "%s{\"keytime\":%.9g,", k ? "," : "", double(float(k) / (kKeys - 1)));
                out += buf;
                out += "\"rotation\":[0,0,0,1],\"scale\":[1,1,1],\"translation\":[" + std::to_string(k) + ",0,0]}";
            }
            out += "]}";
        }
        out += "]}]}";
        return out;
    }
};

const Model3DBenchFiles& model3dBenchFiles()
{
    // The files are built on the first call, shared by both benchmark arguments and deleted when
    // the program exits.
    static Model3DBenchFiles files;
    return files;
}

void BM_LoadModel(benchmark::State& state)
{
    const std::string& path = state.range(0) == 0 ? model3dBenchFiles().c3b : model3dBenchFiles().c3t;
    for (auto _ : state) {
        // Fresh objects in each iteration keep results from piling up in them. Their construction
        // and destruction are part of the measured time.
        cc::Bundle3D bundle;
        cc::MeshDatas meshes;
        cc::MaterialDatas materials;
        cc::NodeDatas nodes;
        cc::Animation3DData clip;
        // The calls stop at the first failure. The counts are checked as well, so that a load that
        // returns true with an incomplete model is not timed as a fast one.
        if (!bundle.load(path) || !bundle.loadMeshDatas(meshes) || !bundle.loadMaterials(materials)
            || !bundle.loadNodes(nodes) || !bundle.loadAnimationData("take", &clip) || meshes.meshDatas.size() != 1
            || meshes.meshDatas[0]->getVertexCount() != size_t(kVertices) || nodes.skeleton.size() != 1) {
            state.SkipWithError("model did not load");
            break;
        }
        benchmark::DoNotOptimize(meshes.meshDatas[0]->vertices.data());
    }
    state.SetLabel(state.range(0) == 0 ? "c3b" : "c3t");
}
BENCHMARK(BM_LoadModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
