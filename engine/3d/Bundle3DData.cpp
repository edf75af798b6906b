/*
 * Measures and checks mesh data, frees the owned trees of a model, numbers skin bones and turns
 * names from model files into numeric codes. The reset functions delete what the raw pointer lists
 * own before emptying them, so the records can be filled again. Name searches are linear and
 * exact, the first match wins, and a miss is reported as null, -1 or 0.
 */
#include "3d/Bundle3DData.h"

#include <algorithm>

namespace cc {

int MeshData::getPerVertexSize() const
{
    int size = 0;
    for (const MeshVertexAttrib& a : attribs)
        size += a.byteSize;
    return size;
}

// A trailing partial vertex is not counted. With a 3-component position and a 2-component texture
// coordinate the stride is 20 bytes, or 5 floats, so 17 floats give 3 vertices.
size_t MeshData::getVertexCount() const
{
    const int floatsPerVertex = getPerVertexSize() / 4;
    return floatsPerVertex > 0 ? vertices.size() / size_t(floatsPerVertex) : 0;
}

bool MeshData::indicesInRange() const
{
    const size_t count = getVertexCount();
    for (const IndexArray& part : partIndices)
        for (unsigned short index : part)
            if (index >= count)
                return false;
    return true;
}

void MeshData::resetData()
{
    vertices.clear();
    attribs.clear();
    partIndices.clear();
    partIds.clear();
    partAABBs.clear();
}

void MeshDatas::resetData()
{
    for (MeshData* mesh : meshDatas)
        delete mesh;
    meshDatas.clear();
}

const MaterialTextureData* MaterialData::getTextureData(TextureUsage usage) const
{
    for (const MaterialTextureData& texture : textures)
        if (texture.usage == int32_t(usage))
            return &texture;
    return nullptr;
}

const MaterialData* MaterialDatas::getMaterialData(const std::string& id) const
{
    for (const MaterialData& material : materials)
        if (material.id == id)
            return &material;
    return nullptr;
}

void NodeData::resetData()
{
    id.clear();
    transform.setIdentity();
    // Deleting a child runs its destructor, which calls resetData again, so the whole subtree goes
    // with it. The child must have no other owner.
    for (NodeData* child : children)
        delete child;
    children.clear();
    for (ModelData* part : modelParts)
        delete part;
    modelParts.clear();
}

void NodeDatas::resetData()
{
    for (NodeData* node : skeleton)
        delete node;
    skeleton.clear();
    for (NodeData* node : nodes)
        delete node;
    nodes.clear();
}

void SkinData::resetData()
{
    skinBoneNames.clear();
    nodeBoneNames.clear();
    inverseBindPoses.clear();
    skinBoneRestPoses.clear();
    nodeBoneRestPoses.clear();
    boneChildren.clear();
    // -1 marks that no root is known; walkSkinHierarchy sets the root only while this holds, so a
    // reused record needs the reset.
    rootBoneIndex = -1;
}

int SkinData::getSkinBoneNameIndex(const std::string& name) const
{
    auto it = std::find(skinBoneNames.begin(), skinBoneNames.end(), name);
    return it == skinBoneNames.end() ? -1 : int(it - skinBoneNames.begin());
}

void SkinData::addSkinBoneNames(const std::string& name)
{
    if (std::find(skinBoneNames.begin(), skinBoneNames.end(), name) == skinBoneNames.end())
        skinBoneNames.push_back(name);
}

void SkinData::addNodeBoneNames(const std::string& name)
{
    if (std::find(nodeBoneNames.begin(), nodeBoneNames.end(), name) == nodeBoneNames.end())
        nodeBoneNames.push_back(name);
}

// Skin bones are searched first, so a name in both lists gives its skin index. With 3 skin bones,
// the second node bone gets index 3 + 1 = 4; adding a skin bone later would shift the node bone
// indices already handed out.
int SkinData::getBoneNameIndex(const std::string& name) const
{
    const int skin = getSkinBoneNameIndex(name);
    if (skin >= 0)
        return skin;
    auto it = std::find(nodeBoneNames.begin(), nodeBoneNames.end(), name);
    if (it == nodeBoneNames.end())
        return -1;
    return int(skinBoneNames.size()) + int(it - nodeBoneNames.begin());
}

uint32_t parseGLTypeName(const std::string& name)
{
    static const struct {
        const char* name;
        uint32_t value;
    } table[] = {
        {"GL_BYTE", 5120},  {"GL_UNSIGNED_BYTE", 5121}, {"GL_SHORT", 5122}, {"GL_UNSIGNED_SHORT", 5123},
        {"GL_INT", 5124},   {"GL_UNSIGNED_INT", 5125},  {"GL_FLOAT", 5126}, {"REPEAT", 10497},
        {"CLAMP", 33071},
    };
    for (const auto& entry : table)
        if (name == entry.name)
            return entry.value;
    return 0;
}

int32_t parseGLProgramAttribute(const std::string& name)
{
    // The position in this table is the slot number, so the order matters: VERTEX_ATTRIB_NORMAL is
    // found at 6.
    static const char* const names[] = {
        "VERTEX_ATTRIB_POSITION",   "VERTEX_ATTRIB_COLOR",     "VERTEX_ATTRIB_TEX_COORD",
        "VERTEX_ATTRIB_TEX_COORD1", "VERTEX_ATTRIB_TEX_COORD2", "VERTEX_ATTRIB_TEX_COORD3",
        "VERTEX_ATTRIB_NORMAL",     "VERTEX_ATTRIB_BLEND_WEIGHT", "VERTEX_ATTRIB_BLEND_INDEX",
    };
    for (int32_t i = 0; i < int32_t(sizeof(names) / sizeof(names[0])); ++i)
        if (name == names[i])
            return i;
    return -1;
}

int32_t parseTextureUsage(const std::string& name)
{
    // Codes start at 1, since 0 stands for an unknown name: DIFFUSE at position 1 gives 2. The
    // order must match TextureUsage.
    static const char* const names[] = {"NONE",      "DIFFUSE", "EMISSIVE", "AMBIENT",      "SPECULAR",
                                        "SHININESS", "NORMAL",  "BUMP",     "TRANSPARENCY", "REFLECTION"};
    for (int32_t i = 0; i < int32_t(sizeof(names) / sizeof(names[0])); ++i)
        if (name == names[i])
            return i + 1;
    return 0;
}

} // namespace cc
