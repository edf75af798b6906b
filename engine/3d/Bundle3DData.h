#pragma once
// Plain records that the model readers fill and the 3-D classes are built
// from: meshes, materials, node trees, the skin of old files and animation
// clips. Only NodeData and ModelData are polymorphic (virtual resetData).

#include "3d/AABB.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cc {

// One vertex attribute of a mesh.
struct MeshVertexAttrib {
    // Number of components (3 for a position, 2 for a texture coordinate).
    int32_t size = 0;
    // GL component type (GL_FLOAT when the file names none).
    uint32_t type = 0;
    // Program attribute slot (0 position ... 7 blend weight, 8 blend index);
    // -1 for an unknown attribute name.
    int32_t slot = -1;
    // Always size x 4, whatever the type.
    int32_t byteSize = 0;

    bool operator==(const MeshVertexAttrib& o) const
    {
        return size == o.size && type == o.type && slot == o.slot && byteSize == o.byteSize;
    }
};

// One mesh: interleaved vertex floats and the index lists of its parts.
struct MeshData {
    using IndexArray = std::vector<unsigned short>;

    std::vector<float> vertices;
    std::vector<MeshVertexAttrib> attribs;
    std::vector<IndexArray> partIndices;
    // May be shorter than partIndices: a missing id is the empty string.
    std::vector<std::string> partIds;
    std::vector<AABB> partAABBs;

    // Vertex stride in bytes: the sum of the attributes' byte sizes.
    int getPerVertexSize() const;
    // Number of whole vertices in `vertices`; 0 when the stride is 0.
    size_t getVertexCount() const;
    // True when every index of every part names a vertex of `vertices`.
    bool indicesInRange() const;
    void resetData();
};

// The meshes of one model, owning them.
struct MeshDatas {
    std::vector<MeshData*> meshDatas;

    MeshDatas() = default;
    MeshDatas(const MeshDatas&) = delete;
    MeshDatas& operator=(const MeshDatas&) = delete;
    ~MeshDatas() { resetData(); }
    void resetData();
};

// Texture usage codes as the model files spell them ("DIFFUSE" is 2).
enum class TextureUsage : int32_t {
    Unknown = 0,
    None = 1,
    Diffuse = 2,
    Emissive = 3,
    Ambient = 4,
    Specular = 5,
    Shininess = 6,
    Normal = 7,
    Bump = 8,
    Transparency = 9,
    Reflection = 10,
};

// One texture reference of a material.
struct MaterialTextureData {
    std::string id;
    // Model directory followed by the file's texture path.
    std::string filename;
    int32_t usage = 0;
    uint32_t wrapS = 33071; // GL_CLAMP_TO_EDGE
    uint32_t wrapT = 33071;
};

struct MaterialData {
    std::vector<MaterialTextureData> textures;
    std::string id;

    // The first texture of that usage, or null.
    const MaterialTextureData* getTextureData(TextureUsage usage) const;
};

struct MaterialDatas {
    std::vector<MaterialData> materials;

    void resetData() { materials.clear(); }
    // The material with that id, or null.
    const MaterialData* getMaterialData(const std::string& id) const;
};

// One drawable part of a model node: a mesh part, a material and the bones
// that skin it.
struct ModelData {
    std::string meshPartId;
    std::string materialId;
    std::vector<std::string> bones;
    std::vector<Mat4> invBindPoses;

    virtual ~ModelData() = default;
    virtual void resetData()
    {
        bones.clear();
        invBindPoses.clear();
    }
};

// One node of a node tree; owns its model parts and children.
struct NodeData {
    std::string id;
    Mat4 transform;
    std::vector<ModelData*> modelParts;
    std::vector<NodeData*> children;

    NodeData() = default;
    NodeData(const NodeData&) = delete;
    NodeData& operator=(const NodeData&) = delete;
    virtual ~NodeData() { resetData(); }
    virtual void resetData();
};

struct NodeDatas {
    // Roots of bone hierarchies.
    std::vector<NodeData*> skeleton;
    // Roots of drawable node trees.
    std::vector<NodeData*> nodes;

    NodeDatas() = default;
    NodeDatas(const NodeDatas&) = delete;
    NodeDatas& operator=(const NodeDatas&) = delete;
    ~NodeDatas() { resetData(); }
    void resetData();
};

// The skin of the oldest file versions, from which their node trees are built.
// A bone index is a position in skinBoneNames, or the skin bone count plus a
// position in nodeBoneNames.
struct SkinData {
    std::vector<std::string> skinBoneNames;
    std::vector<std::string> nodeBoneNames;
    std::vector<Mat4> inverseBindPoses;
    std::vector<Mat4> skinBoneRestPoses;
    std::vector<Mat4> nodeBoneRestPoses;
    std::map<int, std::vector<int>> boneChildren;
    int32_t rootBoneIndex = -1;

    void resetData();
    int getSkinBoneNameIndex(const std::string& name) const;
    void addSkinBoneNames(const std::string& name);
    void addNodeBoneNames(const std::string& name);
    int getBoneNameIndex(const std::string& name) const;
};

// One animation clip. Key times are fractions of the clip (0 start, 1 end).
struct Animation3DData {
    struct Vec3Key {
        float time = 0.0f;
        Vec3 value;
        Vec3Key() = default;
        Vec3Key(float t, const Vec3& v) : time(t), value(v) {}
    };
    struct QuatKey {
        float time = 0.0f;
        Quaternion value;
        QuatKey() = default;
        QuatKey(float t, const Quaternion& q) : time(t), value(q) {}
    };

    std::map<std::string, std::vector<Vec3Key>> translationKeys;
    std::map<std::string, std::vector<QuatKey>> rotationKeys;
    std::map<std::string, std::vector<Vec3Key>> scaleKeys;
    float totalTime = 0.0f;

    void resetData()
    {
        translationKeys.clear();
        rotationKeys.clear();
        scaleKeys.clear();
        totalTime = 0.0f;
    }
};

// One name table for the GL type names and the wrap names: "GL_FLOAT" 5126,
// "REPEAT" 10497, "CLAMP" 33071, ...; anything else 0.
uint32_t parseGLTypeName(const std::string& name);
// Attribute names to program slots ("VERTEX_ATTRIB_POSITION" 0 ...); -1 otherwise.
int32_t parseGLProgramAttribute(const std::string& name);
// "DIFFUSE" 2 and the others; 0 otherwise.
int32_t parseTextureUsage(const std::string& name);

} // namespace cc
