#pragma once
// The model loader: reads .c3b (packed) and .c3t (JSON) files and answers
// one section request at a time, and converts .obj files through
// tinyobjloader. Readers report failure by a false result and log nothing.

#include "3d/Bundle3DData.h"
#include "3d/BundleReader.h"
#include "base/Data.h"

#include <memory>
#include <string>
#include <vector>

namespace cc {

struct BundleReference {
    std::string id;
    uint32_t type = 0;
    uint32_t offset = 0;
};

// Section types of the packed format.
enum BundleSectionType : uint32_t {
    BUNDLE_TYPE_NODE = 2,
    BUNDLE_TYPE_ANIMATIONS = 3,
    BUNDLE_TYPE_MATERIAL = 16,
    BUNDLE_TYPE_MESH = 34,
    BUNDLE_TYPE_MESHSKIN = 36,
};

class Bundle3D {
public:
    // The process-wide loader; every model and animation load goes through it.
    static Bundle3D* getInstance();

    Bundle3D();
    virtual ~Bundle3D();
    Bundle3D(const Bundle3D&) = delete;
    Bundle3D& operator=(const Bundle3D&) = delete;

    // Releases the kept file contents.
    virtual void clear();
    // Loads a .c3t or .c3b file (extension compared lower-cased); loading the
    // path already loaded is free. On failure the path is forgotten.
    virtual bool load(const std::string& path);
    // As load, with the file's bytes given (the path still picks the form and
    // the model directory); used where the bytes do not come from a file.
    bool loadFromData(const std::string& path, const Data& data);
    virtual bool loadSkinData(const std::string& id, SkinData* skindata);
    // The clip named id (empty: the first clip).
    virtual bool loadAnimationData(const std::string& id, Animation3DData* animationdata);
    virtual bool loadMeshDatas(MeshDatas& meshdatas);
    // Appends to both lists; callers pass empty ones.
    virtual bool loadNodes(NodeDatas& nodedatas);
    virtual bool loadMaterials(MaterialDatas& materialdatas);

    // Converts a Wavefront .obj file (with its .mtl, looked up beside it):
    // one mesh of welded vertices, one part, material and node per shape.
    static bool loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                        const std::string& fullPath, const char* mtl_basepath = nullptr);

    // The box over the positions (first three floats of each vertex) of the
    // indexed vertices; the reset box for an empty list. Indices past the
    // vertices are skipped.
    static AABB calculateAABB(const std::vector<float>& vertices, int stride,
                              const std::vector<unsigned short>& index);

    const std::string& getPath() const { return _path; }
    const std::string& getVersion() const { return _version; }
    const std::string& getModelDirectory() const { return _modelPath; }

protected:
    bool loadJson(const Data& data);
    bool loadBinary(const Data& data);
    void setModelDirectory(const std::string& path);
    // Model directory + a texture path from the file; false when the path is
    // empty.
    bool texturePath(const std::string& relative, std::string* out) const;

    // Packed readers.
    bool loadMeshDatasBinary(MeshDatas& meshdatas);
    bool loadMeshDatasBinary_0_1(MeshDatas& meshdatas);
    bool loadMaterialsBinary(MaterialDatas& materialdatas);
    bool loadMaterialsBinary_0_1(MaterialDatas& materialdatas);
    bool loadMaterialsBinary_0_2(MaterialDatas& materialdatas);
    bool loadNodesBinary(NodeDatas& nodedatas);
    NodeData* parseNodesRecursivelyBinary(bool& skeleton, int depth);
    bool loadSkinDataBinary(SkinData* skindata);
    bool loadAnimationDataBinary(const std::string& id, Animation3DData* animationdata);
    BundleReference* seekToFirstType(uint32_t type, const std::string& id = "");

    // JSON readers.
    bool loadMeshDatasJson(MeshDatas& meshdatas);
    bool loadMeshDataJson_0_1(MeshDatas& meshdatas);
    bool loadMaterialsJson(MaterialDatas& materialdatas);
    bool loadMaterialDataJson_0_1(MaterialDatas& materialdatas);
    bool loadMaterialDataJson_0_2(MaterialDatas& materialdatas);
    bool loadNodesJson(NodeDatas& nodedatas);
    bool loadSkinDataJson(SkinData* skindata);
    bool loadAnimationDataJson(const std::string& id, Animation3DData* animationdata);

    // Node trees of the versions that have none, built from the skin.
    bool loadNodesFromSkin(NodeDatas& nodedatas);

    std::string _modelPath;
    std::string _path;
    std::string _version;

    // The parsed .c3t document (kept opaque here).
    struct JsonState;
    std::unique_ptr<JsonState> _json;

    Data _binaryBuffer;
    bool _hasBinary = false;
    BundleReader _binaryReader;
    uint32_t _referenceCount = 0;
    std::vector<BundleReference> _references;
    bool _isBinary = false;
};

} // namespace cc
