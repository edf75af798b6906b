// Wavefront .obj models through tinyobjloader. The adapter welds each
// distinct (position, texture coordinate, normal) triple into one vertex
// (rather than pairing the k-th entries of the three arrays, which holds only
// when a file's faces use the same index for all three),
// checks every index the library hands back, and reads the .mtl file beside
// the .obj (through the engine's file lookup, never the working directory).

#include "3d/Bundle3D.h"

#include "base/Log.h"
#include "platform/FileUtils.h"

#include <tiny_obj_loader.h>

#include <map>
#include <sstream>
#include <tuple>

namespace cc {

namespace {

class Model3DMaterialReader : public tinyobj::MaterialReader {
public:
    explicit Model3DMaterialReader(std::string directory) : _directory(std::move(directory)) {}

    bool operator()(const std::string& matId, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* matMap, std::string* warn, std::string* err) override
    {
        if (matId.empty())
            return false;
        // A library named by an absolute path is read from there; any other
        // beside the .obj, ".." steps included (it is only read).
        Data data = FileUtils::getInstance()->getDataFromFile(matId[0] == '/' ? matId : _directory + matId);
        if (data.isNull()) {
            if (warn)
                *warn += "material library not found: " + matId + "\n";
            return false;
        }
        std::istringstream stream(std::string(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize())));
        tinyobj::LoadMtl(matMap, materials, &stream, warn, err);
        return true;
    }

private:
    std::string _directory;
};

} // namespace

namespace {
bool loadObjInto(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                 const std::string& fullPath, const char* mtl_basepath)
{

    const size_t slash = fullPath.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
    std::string mtlDirectory = directory;
    if (mtl_basepath && *mtl_basepath) {
        mtlDirectory = mtl_basepath;
        if (mtlDirectory.back() != '/')
            mtlDirectory += '/';
    }

    Data data = FileUtils::getInstance()->getDataFromFile(fullPath);
    if (data.isNull())
        return false;
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize())));

    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn;
    std::string err;
    Model3DMaterialReader materialReader(mtlDirectory);
    const bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream, &materialReader, true);
    if (!ok) {
        log("Bundle3D: cannot load %s: %s", fullPath.c_str(), err.c_str());
        return false;
    }

    const size_t positionCount = attrib.vertices.size() / 3;
    const size_t normalCount = attrib.normals.size() / 3;
    const size_t texcoordCount = attrib.texcoords.size() / 2;
    const bool hasNormals = normalCount > 0;
    const bool hasTexcoords = texcoordCount > 0;

    auto mesh = std::make_unique<MeshData>();
    mesh->attribs.push_back({3, 5126, 0, 12});
    if (hasNormals)
        mesh->attribs.push_back({3, 5126, 6, 12});
    if (hasTexcoords)
        mesh->attribs.push_back({2, 5126, 2, 8});
    const int stride = mesh->getPerVertexSize();

    // Welding: one vertex per distinct index triple, over the whole file.
    std::map<std::tuple<int, int, int>, unsigned short> welded;
    size_t vertexCount = 0;

    for (size_t s = 0; s < shapes.size(); ++s) {
        const tinyobj::shape_t& shape = shapes[s];
        const std::string n = std::to_string(s);
        MeshData::IndexArray indices;

        size_t offset = 0;
        for (size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
            const size_t faceSize = shape.mesh.num_face_vertices[f];
            if (offset + faceSize > shape.mesh.indices.size())
                return false;
            if (faceSize != 3) {
                offset += faceSize; // points and lines are not drawn
                continue;
            }
            for (size_t k = 0; k < 3; ++k) {
                const tinyobj::index_t& idx = shape.mesh.indices[offset + k];
                // The library passes out-of-range and unresolved negative indices through.
                if (idx.vertex_index < 0 || size_t(idx.vertex_index) >= positionCount
                    || idx.normal_index < -1 || (idx.normal_index >= 0 && size_t(idx.normal_index) >= normalCount)
                    || idx.texcoord_index < -1
                    || (idx.texcoord_index >= 0 && size_t(idx.texcoord_index) >= texcoordCount)) {
                    log("Bundle3D: %s has an index outside its vertex arrays", fullPath.c_str());
                    return false;
                }
                const auto key = std::make_tuple(idx.vertex_index, idx.texcoord_index, idx.normal_index);
                auto it = welded.find(key);
                if (it == welded.end()) {
                    if (vertexCount >= 65535) {
                        log("Bundle3D: %s has more than 65535 distinct vertices", fullPath.c_str());
                        return false;
                    }
                    it = welded.emplace(key, static_cast<unsigned short>(vertexCount++)).first;
                    const size_t v = size_t(idx.vertex_index) * 3;
                    mesh->vertices.insert(mesh->vertices.end(), {attrib.vertices[v], attrib.vertices[v + 1],
                                                                  attrib.vertices[v + 2]});
                    if (hasNormals) {
                        if (idx.normal_index >= 0) {
                            const size_t nn = size_t(idx.normal_index) * 3;
                            mesh->vertices.insert(mesh->vertices.end(), {attrib.normals[nn], attrib.normals[nn + 1],
                                                                          attrib.normals[nn + 2]});
                        } else {
                            mesh->vertices.insert(mesh->vertices.end(), {0.0f, 0.0f, 0.0f});
                        }
                    }
                    if (hasTexcoords) {
                        if (idx.texcoord_index >= 0) {
                            const size_t t = size_t(idx.texcoord_index) * 2;
                            mesh->vertices.insert(mesh->vertices.end(), {attrib.texcoords[t], attrib.texcoords[t + 1]});
                        } else {
                            mesh->vertices.insert(mesh->vertices.end(), {0.0f, 0.0f});
                        }
                    }
                }
                indices.push_back(it->second);
            }
            offset += faceSize;
        }

        // The shape's material is its first face's. Without a diffuse texture
        // name it gets no texture, rather than one naming the folder itself.
        MaterialData material;
        material.id = n;
        const int materialId = shape.mesh.material_ids.empty() ? -1 : shape.mesh.material_ids[0];
        if (materialId >= 0 && size_t(materialId) < materials.size()
            && !materials[size_t(materialId)].diffuse_texname.empty()) {
            // The model's folder + the name, whatever folder it names: a
            // texture that cannot be found leaves the mesh untextured.
            const std::string& texname = materials[size_t(materialId)].diffuse_texname;
            MaterialTextureData texture;
            texture.filename = directory + texname;
            texture.usage = int32_t(TextureUsage::Diffuse);
            material.textures.push_back(texture);
        }
        materialdatas.materials.push_back(std::move(material));

        mesh->partIds.push_back(n);
        mesh->partIndices.push_back(std::move(indices));

        auto* node = new NodeData();
        node->id = shape.name;
        auto* part = new ModelData();
        part->meshPartId = n;
        part->materialId = n;
        node->modelParts.push_back(part);
        nodedatas.nodes.push_back(node);
    }

    for (const MeshData::IndexArray& indices : mesh->partIndices)
        mesh->partAABBs.push_back(Bundle3D::calculateAABB(mesh->vertices, stride, indices));
    meshdatas.meshDatas.push_back(mesh.release());
    return true;
}
} // namespace

bool Bundle3D::loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                       const std::string& fullPath, const char* mtl_basepath)
{
    meshdatas.resetData();
    materialdatas.resetData();
    nodedatas.resetData();
    if (loadObjInto(meshdatas, materialdatas, nodedatas, fullPath, mtl_basepath))
        return true;
    // A failed load leaves no half-filled records behind.
    meshdatas.resetData();
    materialdatas.resetData();
    nodedatas.resetData();
    return false;
}

} // namespace cc
