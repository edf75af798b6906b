#pragma once
// What a slot shows: a textured quad (region), a textured triangle mesh in
// its bone's space (mesh), a mesh whose vertices are weighted over several
// bones (skinned mesh), or a polygon for hit tests (bounding box).

#include <string>
#include <vector>

namespace spine {

class AtlasRegion;
class Bone;
class Slot;

// The numbering is part of the interface: 0 region, 1 bounding box, 2 mesh,
// 3 skinned mesh.
enum class AttachmentType { Region = 0, BoundingBox = 1, Mesh = 2, SkinnedMesh = 3 };

class Attachment {
public:
    Attachment(std::string name, AttachmentType type) : name(std::move(name)), type(type) {}
    virtual ~Attachment() = default;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    const std::string name;
    const AttachmentType type;
};

// Vertex order of a region's quad: bottom left, upper left, upper right,
// bottom right (x, y pairs); drawn as triangles (0, 1, 2, 2, 3, 0).
class RegionAttachment : public Attachment {
public:
    explicit RegionAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Region) {}

    // Corner offsets in bone space from the placement and the region's
    // stripped whitespace (call after changing either).
    void updateOffset();
    // Texture coordinates of the region's corners.
    void setRegion(const AtlasRegion* region);
    // Eight floats: the corners in world space.
    void computeWorldVertices(const Bone& bone, float* worldVertices) const;

    std::string path;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    float r = 1, g = 1, b = 1, a = 1;
    // The atlas region drawn (its page carries the texture).
    const AtlasRegion* rendererObject = nullptr;
    float offset[8] = {};
    float uvs[8] = {};
    static const unsigned short triangles[6];
};

class BoundingBoxAttachment : public Attachment {
public:
    explicit BoundingBoxAttachment(std::string name) : Attachment(std::move(name), AttachmentType::BoundingBox) {}
    // vertices.size() floats.
    void computeWorldVertices(const Bone& bone, float* worldVertices) const;

    std::vector<float> vertices;
};

// A mesh's vertices are in its slot's bone space.
class MeshAttachment : public Attachment {
public:
    explicit MeshAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Mesh) {}

    // Maps the region-relative uvs into the atlas region.
    void setRegion(const AtlasRegion* region);
    // verticesCount floats.
    void computeWorldVertices(const Slot& slot, float* worldVertices) const;

    std::string path;
    std::vector<float> vertices;
    int verticesCount = 0; // floats: two per point
    std::vector<float> regionUVs;
    std::vector<float> uvs;
    std::vector<unsigned short> triangles;
    int trianglesCount = 0;
    int hullLength = 0;
    std::vector<int> edges;
    float width = 0, height = 0;
    float r = 1, g = 1, b = 1, a = 1;
    const AtlasRegion* rendererObject = nullptr;
};

// Each point is a weighted sum of positions in several bones' spaces.
class SkinnedMeshAttachment : public Attachment {
public:
    explicit SkinnedMeshAttachment(std::string name) : Attachment(std::move(name), AttachmentType::SkinnedMesh) {}

    void setRegion(const AtlasRegion* region);
    // uvsCount floats.
    void computeWorldVertices(const Slot& slot, float* worldVertices) const;

    std::string path;
    // Per point: the number of bones n, then n skeleton bone indices.
    std::vector<int> bones;
    // Per point and bone: x, y, weight.
    std::vector<float> weights;
    std::vector<float> regionUVs;
    std::vector<float> uvs;
    int uvsCount = 0; // floats: two per point
    std::vector<unsigned short> triangles;
    int trianglesCount = 0;
    int hullLength = 0;
    std::vector<int> edges;
    float width = 0, height = 0;
    float r = 1, g = 1, b = 1, a = 1;
    const AtlasRegion* rendererObject = nullptr;
};

} // namespace spine
