/*
 * Loads a model file, JSON (.c3t) or binary (.c3b), and hands out its meshes, materials, nodes,
 * skin and animations on request. A file must be loaded first: a binary one leaves its bytes,
 * version and a table of section references in the object, and each binary section reader seeks
 * through that table before reading from the shared cursor. An empty _path means no file is
 * loaded, and the loaders that choose a format then return false. The version string selects the
 * older layouts, whose node tree is built from the skin data instead of a node section.
 */
#include "3d/Bundle3D.h"

#include "base/Log.h"
#include "platform/FileUtils.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>

namespace cc {

namespace {

// Node trees deeper than this are refused (they would only serve to exhaust
// the stack of the recursive node readers).
constexpr int kMaxNodeDepth = 256;

bool isOldBinaryMeshVersion(const std::string& v) { return v == "0.1" || v == "0.2"; }

// Vertex floats must hold whole vertices, and every attribute 1..4 components:
// stricter than a readable count, since the stride is built from the sizes.
bool attribsValid(const MeshData& mesh)
{
    if (mesh.attribs.empty())
        return false;
    for (const MeshVertexAttrib& a : mesh.attribs)
        if (a.size < 1 || a.size > 4)
            return false;
    // The size check above keeps this divisor above zero. Attributes of 3 and 2 floats make 5
    // floats a vertex, so 40 floats pass as 8 vertices and 41 are refused.
    const size_t floatsPerVertex = size_t(mesh.getPerVertexSize() / 4);
    return !mesh.vertices.empty() && mesh.vertices.size() % floatsPerVertex == 0;
}

} // namespace

Bundle3D* Bundle3D::getInstance()
{
    static Bundle3D* instance = new (std::nothrow) Bundle3D();
    return instance;
}

void Bundle3D::setModelDirectory(const std::string& path)
{
    // The slash stays in the prefix: "models/hero.c3b" gives "models/", and a bare "hero.c3b"
    // gives an empty prefix.
    const size_t slash = path.find_last_of('/');
    _modelPath = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file's text joined to the model directory. Paths with ".." steps or
// a leading "/" are joined too: the texture is only read, and one that
// cannot be found leaves its mesh untextured. An empty path fails.
bool Bundle3D::texturePath(const std::string& relative, std::string* out) const
{
    if (relative.empty())
        return false;
    *out = _modelPath + relative;
    return true;
}

bool Bundle3D::load(const std::string& path)
{
    if (path.empty())
        return false;
    // Asking again for the loaded file skips the read and keeps the parsed state. A failed load
    // empties _path, so the same path is then tried afresh; loadFromData has no such shortcut and
    // parses each time.
    if (path == _path)
        return true;
    return loadFromData(path, FileUtils::getInstance()->getDataFromFile(path));
}

bool Bundle3D::loadFromData(const std::string& path, const Data& data)
{
    if (path.empty())
        return false;

    setModelDirectory(path);
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    // Lowercasing makes "HERO.C3B" load too. The unsigned parameter matters because std::tolower
    // is undefined for negative char values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });

    bool ok = false;
    if (ext == ".c3t") {
        clear();
        _isBinary = false;
        ok = loadJson(data);
    } else if (ext == ".c3b") {
        clear();
        _isBinary = true;
        ok = loadBinary(data);
    }
    // Set last and just on success, since the section loaders take a non-empty _path as proof of a
    // loaded file; an unknown extension ends here with it empty.
    _path = ok ? path : std::string();
    return ok;
}

// An empty id accepts the first reference of the type. The offset counts from the start of the
// data, and a match whose seek fails ends the search with null. The pointer refers into
// _references, so it must not be kept across another load.
BundleReference* Bundle3D::seekToFirstType(uint32_t type, const std::string& id)
{
    for (BundleReference& ref : _references) {
        if (ref.type != type || (!id.empty() && ref.id != id))
            continue;
        if (!_binaryReader.seek(long(ref.offset), 0))
            return nullptr;
        return &ref;
    }
    return nullptr;
}

bool Bundle3D::loadBinary(const Data& data)
{
    clear();
    // The reader works on this member's bytes, not on the argument, so the buffer has to stay
    // unchanged as long as sections are read from it.
    _binaryBuffer = data;
    if (_binaryBuffer.isNull()) {
        clear();
        return false;
    }
    _binaryReader.init(reinterpret_cast<const char*>(_binaryBuffer.getBytes()), _binaryBuffer.getSize());

    char identifier[4];
    if (!_binaryReader.readExact(identifier, 1, 4) || identifier[0] != 'C' || identifier[1] != '3'
        || identifier[2] != 'B' || identifier[3] != '\0') {
        clear();
        return false;
    }
    unsigned char ver[2];
    if (!_binaryReader.readExact(ver, 1, 2)) {
        clear();
        return false;
    }
    // Bytes 0 and 5 become "0.5". Later choices compare this string exactly, so an unlisted
    // version gets the current layout.
    _version = std::to_string(int(ver[0])) + "." + std::to_string(int(ver[1]));

    // The count is weighed against the remaining bytes before it sizes the table. The product is
    // taken in 64 bits: 400,000,000 times 13 would wrap around in 32.
    uint32_t count = 0;
    // A reference takes at least 13 bytes: a non-empty id, its type and offset.
    if (!_binaryReader.read(&count) || uint64_t(count) * 13 > uint64_t(_binaryReader.remaining())) {
        clear();
        return false;
    }
    _references.assign(count, BundleReference());
    _referenceCount = count;
    for (BundleReference& ref : _references) {
        ref.id = _binaryReader.readString();
        if (ref.id.empty() || !_binaryReader.read(&ref.type) || !_binaryReader.read(&ref.offset)) {
            clear();
            return false;
        }
    }
    return true;
}

// The output is reset before any check, so a refused call leaves no old meshes behind. A binary
// reader that fails on a later mesh returns false with the earlier ones still in place.
bool Bundle3D::loadMeshDatas(MeshDatas& meshdatas)
{
    meshdatas.resetData();
    if (_path.empty())
        return false;
    if (_isBinary)
        return isOldBinaryMeshVersion(_version) ? loadMeshDatasBinary_0_1(meshdatas) : loadMeshDatasBinary(meshdatas);
    // The text form reports success with whatever meshes its reader found
    // (none when the mesh key is absent or malformed).
    if (_version == "1.2" || _version == "0.2")
        loadMeshDataJson_0_1(meshdatas);
    else
        loadMeshDatasJson(meshdatas);
    return true;
}

bool Bundle3D::loadMeshDatasBinary(MeshDatas& meshdatas)
{
    if (!seekToFirstType(BUNDLE_TYPE_MESH))
        return false;
    uint32_t meshCount = 0;
    if (!_binaryReader.read(&meshCount))
        return false;
    for (uint32_t m = 0; m < meshCount; ++m) {
        // Held by a unique pointer until its indices pass, so that each early return frees the
        // unfinished mesh; release then hands it to the raw list.
        auto mesh = std::make_unique<MeshData>();
        uint32_t attribCount = 0;
        if (!_binaryReader.read(&attribCount) || attribCount == 0)
            return false;
        for (uint32_t a = 0; a < attribCount; ++a) {
            uint32_t size = 0;
            if (!_binaryReader.read(&size) || size < 1 || size > 4)
                return false;
            MeshVertexAttrib attrib;
            attrib.size = int32_t(size);
            attrib.type = parseGLTypeName(_binaryReader.readString());
            attrib.slot = parseGLProgramAttribute(_binaryReader.readString());
            attrib.byteSize = attrib.size * 4;
            mesh->attribs.push_back(attrib);
        }
        if (!_binaryReader.readArray(&mesh->vertices) || !attribsValid(*mesh))
            return false;

        uint32_t partCount = 1;
        if (!_binaryReader.read(&partCount))
            partCount = 1;
        const int stride = mesh->getPerVertexSize();
        for (uint32_t p = 0; p < partCount; ++p) {
            mesh->partIds.push_back(_binaryReader.readString());
            MeshData::IndexArray indices;
            if (!_binaryReader.readArray(&indices))
                return false;
            // This runs before the index check, which is possible because calculateAABB skips an
            // index that points past the vertices. It also has to precede the move below, which
            // empties indices.
            mesh->partAABBs.push_back(calculateAABB(mesh->vertices, stride, indices));
            mesh->partIndices.push_back(std::move(indices));
        }
        if (!mesh->indicesInRange())
            return false;
        meshdatas.meshDatas.push_back(mesh.release());
    }
    return true;
}

// The early layout holds a single mesh with one index array. Attributes name their slot by a usage
// number instead of strings, and no part id is stored, so partIds stays empty.
bool Bundle3D::loadMeshDatasBinary_0_1(MeshDatas& meshdatas)
{
    if (!seekToFirstType(BUNDLE_TYPE_MESH))
        return false;
    auto mesh = std::make_unique<MeshData>();
    uint32_t attribCount = 0;
    if (!_binaryReader.read(&attribCount) || attribCount == 0)
        return false;
    for (uint32_t a = 0; a < attribCount; ++a) {
        uint32_t usage = 0;
        uint32_t size = 0;
        if (!_binaryReader.read(&usage) || !_binaryReader.read(&size) || size < 1 || size > 4)
            return false;
        MeshVertexAttrib attrib;
        attrib.size = int32_t(size);
        attrib.type = 5126; // GL_FLOAT
        // Usages 3, 4 and 5 become slots 6, 7 and 8; other numbers are used as the slot itself.
        // One above the int32_t range becomes -1 instead of wrapping to an arbitrary negative
        // slot.
        switch (usage) {
        case 3: attrib.slot = 6; break;
        case 4: attrib.slot = 7; break;
        case 5: attrib.slot = 8; break;
        default: attrib.slot = usage > 0x7fffffffu ? -1 : int32_t(usage); break;
        }
        attrib.byteSize = attrib.size * 4;
        mesh->attribs.push_back(attrib);
    }
    if (!_binaryReader.readArray(&mesh->vertices) || !attribsValid(*mesh))
        return false;
    MeshData::IndexArray indices;
    if (!_binaryReader.readArray(&indices))
        return false;
    mesh->partAABBs.push_back(calculateAABB(mesh->vertices, mesh->getPerVertexSize(), indices));
    mesh->partIndices.push_back(std::move(indices));
    if (!mesh->indicesInRange())
        return false;
    meshdatas.meshDatas.push_back(mesh.release());
    return true;
}

bool Bundle3D::loadMaterials(MaterialDatas& materialdatas)
{
    materialdatas.resetData();
    if (_path.empty())
        return false;
    if (_isBinary) {
        if (_version == "0.1")
            return loadMaterialsBinary_0_1(materialdatas);
        if (_version == "0.2")
            return loadMaterialsBinary_0_2(materialdatas);
        return loadMaterialsBinary(materialdatas);
    }
    if (_version == "1.2")
        return loadMaterialDataJson_0_1(materialdatas);
    if (_version == "0.2")
        return loadMaterialDataJson_0_2(materialdatas);
    return loadMaterialsJson(materialdatas);
}

namespace {
MaterialData diffuseMaterial(const std::string& filename)
{
    MaterialTextureData texture;
    texture.filename = filename;
    texture.usage = int32_t(TextureUsage::Diffuse);
    MaterialData material;
    material.textures.push_back(texture);
    return material;
}
} // namespace

bool Bundle3D::loadMaterialsBinary_0_1(MaterialDatas& materialdatas)
{
    if (!seekToFirstType(BUNDLE_TYPE_MATERIAL))
        return false;
    // This layout has exactly one material, so an empty path fails the call, whereas in version
    // 0.2 an empty path ends the list with success.
    std::string filename;
    if (!texturePath(_binaryReader.readString(), &filename))
        return false;
    materialdatas.materials.push_back(diffuseMaterial(filename));
    return true;
}

bool Bundle3D::loadMaterialsBinary_0_2(MaterialDatas& materialdatas)
{
    if (!seekToFirstType(BUNDLE_TYPE_MATERIAL))
        return false;
    uint32_t count = 1;
    if (!_binaryReader.read(&count))
        count = 1;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string path = _binaryReader.readString();
        if (path.empty())
            break; // the list ends at an empty path
        std::string filename;
        if (!texturePath(path, &filename))
            return false;
        materialdatas.materials.push_back(diffuseMaterial(filename));
    }
    return true;
}

bool Bundle3D::loadMaterialsBinary(MaterialDatas& materialdatas)
{
    if (!seekToFirstType(BUNDLE_TYPE_MATERIAL))
        return false;
    uint32_t count = 1;
    if (!_binaryReader.read(&count))
        count = 1;
    for (uint32_t i = 0; i < count; ++i) {
        // The record's order is id, fourteen floats, texture count, textures. The skipped values
        // must still be read to bring the cursor to the next field.
        MaterialData material;
        material.id = _binaryReader.readString();
        float skipped[14];
        _binaryReader.read(skipped, 4, 14); // colours and shininess: not used
        uint32_t textureCount = 1;
        if (!_binaryReader.read(&textureCount))
            textureCount = 1;
        for (uint32_t t = 0; t < textureCount; ++t) {
            MaterialTextureData texture;
            texture.id = _binaryReader.readString();
            // A material may lack an id or have no textures, but a texture without an id or path
            // fails the whole call, leaving the materials finished before it in the output.
            if (texture.id.empty())
                return false;
            if (!texturePath(_binaryReader.readString(), &texture.filename))
                return false;
            float uv[4];
            _binaryReader.read(uv, 4, 4); // offset and scale: not used
            texture.usage = parseTextureUsage(_binaryReader.readString());
            texture.wrapS = parseGLTypeName(_binaryReader.readString());
            texture.wrapT = parseGLTypeName(_binaryReader.readString());
            material.textures.push_back(texture);
        }
        materialdatas.materials.push_back(std::move(material));
    }
    return true;
}

// The version is tested before the format, so early text files take the skin route as well.
// Nothing is reset here: the skin and binary readers append to the lists the caller passes in.
bool Bundle3D::loadNodes(NodeDatas& nodedatas)
{
    if (_path.empty())
        return false;
    // Success whatever the readers found: a missing node section gives no
    // nodes, a broken one the root nodes read before it.
    if (_version == "0.1" || _version == "0.2" || _version == "1.2")
        loadNodesFromSkin(nodedatas);
    else if (_isBinary)
        loadNodesBinary(nodedatas);
    else
        loadNodesJson(nodedatas);
    return true;
}

bool Bundle3D::loadNodesFromSkin(NodeDatas& nodedatas)
{
    SkinData skin;
    if (!loadSkinData("", &skin)) {
        auto* node = new NodeData();
        node->modelParts.push_back(new ModelData());
        nodedatas.nodes.push_back(node);
        return true;
    }

    const size_t skinCount = skin.skinBoneNames.size();
    // Indices run through skin bones first, then node bones, as in the skin's child lists: with 3
    // skin bones, index 4 is node bone 1. Each skin bone must have a rest pose; a node bone
    // without one keeps its default transform.
    const size_t total = skinCount + skin.nodeBoneNames.size();
    std::vector<std::unique_ptr<NodeData>> bones(total);
    for (size_t i = 0; i < total; ++i) {
        bones[i] = std::make_unique<NodeData>();
        if (i < skinCount) {
            bones[i]->id = skin.skinBoneNames[i];
            bones[i]->transform = skin.skinBoneRestPoses[i];
        } else {
            const size_t j = i - skinCount;
            bones[i]->id = skin.nodeBoneNames[j];
            if (j < skin.nodeBoneRestPoses.size())
                bones[i]->transform = skin.nodeBoneRestPoses[j];
        }
    }

    // Each bone gets at most one parent, never itself or one of its own
    // descendants, and the root none: a link breaking that is dropped, so
    // that every node is owned exactly once and the tree has no cycle.
    std::vector<int> parentOf(total, -1);
    // Climbs from bone to its root. With links 0 to 1 and 1 to 2 accepted, a link from 2 to 0
    // climbs 2, 1, 0, meets the candidate and is dropped. The climb ends because accepted links
    // never form a cycle.
    auto isAncestorOrSelf = [&](int candidate, int bone) {
        for (int b = bone; b >= 0; b = parentOf[size_t(b)])
            if (b == candidate)
                return true;
        return false;
    };
    for (const auto& entry : skin.boneChildren) {
        const int parent = entry.first;
        if (parent < 0 || size_t(parent) >= total)
            continue;
        for (int child : entry.second) {
            if (child < 0 || size_t(child) >= total || child == skin.rootBoneIndex || parentOf[size_t(child)] >= 0
                || isAncestorOrSelf(child, parent))
                continue;
            parentOf[size_t(child)] = parent;
        }
    }
    // Attach in ascending parent order, children in list order. A bone
    // handed to its parent is still reached through `boneAt` when its own
    // children come later.
    std::vector<NodeData*> boneAt(total);
    for (size_t i = 0; i < total; ++i)
        boneAt[i] = bones[i].get();
    for (const auto& entry : skin.boneChildren) {
        const int parent = entry.first;
        if (parent < 0 || size_t(parent) >= total)
            continue;
        for (int child : entry.second) {
            // A child listed twice under one parent passes the parent test both times; its emptied
            // unique pointer stops the second attachment.
            if (child >= 0 && size_t(child) < total && parentOf[size_t(child)] == parent && bones[size_t(child)])
                boneAt[size_t(parent)]->children.push_back(bones[size_t(child)].release());
        }
    }
    // The root never gets a parent above, so its pointer is still held here and releasing it hands
    // over the whole attached tree. An index out of range adds nothing to the skeleton list.
    if (skin.rootBoneIndex >= 0 && size_t(skin.rootBoneIndex) < total && bones[size_t(skin.rootBoneIndex)])
        nodedatas.skeleton.push_back(bones[size_t(skin.rootBoneIndex)].release());
    // Bones outside the root's tree are dropped with the unique pointers.

    auto* node = new NodeData();
    auto* part = new ModelData();
    part->bones = skin.skinBoneNames;
    part->invBindPoses = skin.inverseBindPoses;
    node->modelParts.push_back(part);
    nodedatas.nodes.push_back(node);
    return true;
}

bool Bundle3D::loadNodesBinary(NodeDatas& nodedatas)
{
    if (!seekToFirstType(BUNDLE_TYPE_NODE))
        return false;
    uint32_t rootCount = 0;
    if (!_binaryReader.read(&rootCount))
        return false;
    for (uint32_t i = 0; i < rootCount; ++i) {
        bool skeleton = false;
        // The flag starts false for each root and is set by a marked node at any depth, so one
        // marked descendant sends the entire tree to the skeleton list.
        NodeData* node = parseNodesRecursivelyBinary(skeleton, 0);
        if (!node)
            return false; // the cursor is lost inside a broken record
        (skeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(node);
    }
    return true;
}

NodeData* Bundle3D::parseNodesRecursivelyBinary(bool& skeleton, int depth)
{
    // Roots have depth 0, so a chain of 257 nodes is accepted and the next level is refused. The
    // null travels up through the callers and ends the section.
    if (depth > kMaxNodeDepth)
        return nullptr;
    auto node = std::make_unique<NodeData>();
    node->id = _binaryReader.readString();
    uint8_t flag = 0;
    if (!_binaryReader.read(&flag))
        return nullptr;
    if (flag)
        skeleton = true;
    if (!_binaryReader.readMatrix(node->transform.m))
        return nullptr;
    uint32_t partCount = 0;
    if (!_binaryReader.read(&partCount))
        return nullptr;
    for (uint32_t p = 0; p < partCount; ++p) {
        auto part = std::make_unique<ModelData>();
        part->meshPartId = _binaryReader.readString();
        part->materialId = _binaryReader.readString();
        if (part->meshPartId.empty() || part->materialId.empty()) {
            log("Node %s part is missing meshPartId or materialId", node->id.c_str());
            return nullptr;
        }
        uint32_t boneCount = 0;
        if (!_binaryReader.read(&boneCount))
            return nullptr;
        for (uint32_t b = 0; b < boneCount; ++b) {
            part->bones.push_back(_binaryReader.readString());
            Mat4 pose;
            if (!_binaryReader.readMatrix(pose.m))
                return nullptr;
            part->invBindPoses.push_back(pose);
        }
        uint32_t listCount = 0;
        if (!_binaryReader.read(&listCount))
            return nullptr;
        for (uint32_t l = 0; l < listCount; ++l) {
            uint32_t n = 0;
            // Each list's items are stepped over, not stored: n = 3 moves the cursor 12 bytes.
            // Checking the size first in 64 bits keeps a damaged count from sending the seek past
            // the data.
            if (!_binaryReader.read(&n) || uint64_t(n) * 4 > uint64_t(_binaryReader.remaining()))
                return nullptr;
            _binaryReader.seek(long(n) * 4, 1);
        }
        node->modelParts.push_back(part.release());
    }
    uint32_t childCount = 0;
    if (!_binaryReader.read(&childCount))
        return nullptr;
    for (uint32_t c = 0; c < childCount; ++c) {
        NodeData* child = parseNodesRecursivelyBinary(skeleton, depth + 1);
        if (!child)
            return nullptr;
        node->children.push_back(child);
    }
    return node.release();
}

bool Bundle3D::loadSkinData(const std::string& /*id*/, SkinData* skindata)
{
    // skindata is dereferenced at once, so it must not be null. The id is ignored: the binary
    // reader takes the first skin section.
    skindata->resetData();
    if (_path.empty())
        return false;
    return _isBinary ? loadSkinDataBinary(skindata) : loadSkinDataJson(skindata);
}

namespace {
// Stores a bone's rest pose at its own index (skin bones) or at its node-bone
// position (adding the name when new); returns the bone index. Poses are put
// in place rather than appended, which would pair them with the wrong names
// once a parent had been named before its own link.
int storeRestPose(SkinData* skin, const std::string& name, const Mat4& pose)
{
    const int skinIndex = skin->getSkinBoneNameIndex(name);
    if (skinIndex >= 0) {
        skin->skinBoneRestPoses[size_t(skinIndex)] = pose;
        return skinIndex;
    }
    // With 2 skin bones, the first node bone has index 2 and pose position 0. The resize fills the
    // positions of bones so far known only as parents with identity.
    skin->addNodeBoneNames(name);
    const int index = skin->getBoneNameIndex(name);
    const size_t nodePos = size_t(index) - skin->skinBoneNames.size();
    if (skin->nodeBoneRestPoses.size() <= nodePos)
        skin->nodeBoneRestPoses.resize(nodePos + 1, Mat4::IDENTITY);
    skin->nodeBoneRestPoses[nodePos] = pose;
    return index;
}

// Gives a parent an index before its own link is read. No pose is stored, so nodeBoneRestPoses may
// end up shorter than nodeBoneNames; loadNodesFromSkin checks for that.
int boneIndexAdding(SkinData* skin, const std::string& name)
{
    const int skinIndex = skin->getSkinBoneNameIndex(name);
    if (skinIndex >= 0)
        return skinIndex;
    skin->addNodeBoneNames(name);
    return skin->getBoneNameIndex(name);
}
} // namespace

bool Bundle3D::loadSkinDataBinary(SkinData* skindata)
{
    if (!seekToFirstType(BUNDLE_TYPE_MESHSKIN))
        return false;
    _binaryReader.readString();
    Mat4 bindShape;
    if (!_binaryReader.readMatrix(bindShape.m))
        return false;
    uint32_t boneCount = 0;
    if (!_binaryReader.read(&boneCount) || uint64_t(boneCount) * 68 > uint64_t(_binaryReader.remaining()))
        return false;
    for (uint32_t i = 0; i < boneCount; ++i) {
        skindata->skinBoneNames.push_back(_binaryReader.readString());
        Mat4 inverse;
        if (!_binaryReader.readMatrix(inverse.m))
            return false;
        skindata->inverseBindPoses.push_back(inverse);
    }
    // Sized before any rest pose is stored, because storeRestPose writes skin bones by index
    // without growing the list. From here on skin bones are no longer added, so indices already
    // handed out, node bones included, stay valid.
    skindata->skinBoneRestPoses.assign(skindata->skinBoneNames.size(), Mat4::IDENTITY);

    const std::string rootName = _binaryReader.readString();
    Mat4 rootPose;
    if (!_binaryReader.readMatrix(rootPose.m))
        rootPose = Mat4::IDENTITY;
    skindata->rootBoneIndex = storeRestPose(skindata, rootName, rootPose);

    uint32_t linkCount = 0;
    if (!_binaryReader.read(&linkCount))
        return true; // the file ends after the root: no links
    for (uint32_t i = 0; i < linkCount; ++i) {
        const std::string name = _binaryReader.readString();
        const std::string parentName = _binaryReader.readString();
        Mat4 pose;
        if (!_binaryReader.readMatrix(pose.m))
            return false;
        const int index = storeRestPose(skindata, name, pose);
        const int parent = boneIndexAdding(skindata, parentName);
        skindata->boneChildren[parent].push_back(index);
    }
    return true;
}

bool Bundle3D::loadAnimationData(const std::string& id, Animation3DData* animationdata)
{
    animationdata->resetData();
    if (_path.empty())
        return false;
    return _isBinary ? loadAnimationDataBinary(id, animationdata) : loadAnimationDataJson(id, animationdata);
}

bool Bundle3D::loadAnimationDataBinary(const std::string& id, Animation3DData* animationdata)
{
    // Versions 0.1 to 0.4 are read from the first animation section and matched by the name inside
    // it. Later ones are looked up by section id: "walk" seeks "walkanimation". An empty id takes
    // the first section and its first clip.
    const bool firstOfType = _version == "0.1" || _version == "0.2" || _version == "0.3" || _version == "0.4";
    if (!seekToFirstType(BUNDLE_TYPE_ANIMATIONS, firstOfType || id.empty() ? std::string() : id + "animation"))
        return false;
    uint32_t animCount = 1;
    if ((_version == "0.3" || _version == "0.4") && !_binaryReader.read(&animCount))
        return false;
    const bool hasFlags = !(_version == "0.1" || _version == "0.2" || _version == "0.3");

    for (uint32_t a = 0; a < animCount; ++a) {
        // A clip that did not match has been read in full, since its record gives no length to
        // skip by, and its keys are discarded here before the next.
        animationdata->resetData();
        const std::string animId = _binaryReader.readString();
        uint32_t boneCount = 0;
        if (!_binaryReader.read(&animationdata->totalTime) || !_binaryReader.read(&boneCount))
            return false;
        for (uint32_t b = 0; b < boneCount; ++b) {
            const std::string boneName = _binaryReader.readString();
            uint32_t keyCount = 0;
            // A key takes at least its time (and flags byte).
            if (!_binaryReader.read(&keyCount)
                || uint64_t(keyCount) * (hasFlags ? 5 : 4) > uint64_t(_binaryReader.remaining()))
                return false;
            auto& translations = animationdata->translationKeys[boneName];
            auto& rotations = animationdata->rotationKeys[boneName];
            auto& scales = animationdata->scaleKeys[boneName];
            // Added to the current size because a bone name may recur within a clip and its keys
            // then extend the same lists.
            translations.reserve(translations.size() + keyCount);
            rotations.reserve(rotations.size() + keyCount);
            scales.reserve(scales.size() + keyCount);
            for (uint32_t k = 0; k < keyCount; ++k) {
                float time = 0.0f;
                if (!_binaryReader.read(&time))
                    return false;
                // Without a flags byte a key carries rotation, scale and translation, in that
                // order. With flags 0x05 it has just rotation and translation: 4 + 1 + 16 + 12 =
                // 33 bytes.
                uint8_t flags = 0x07;
                if (hasFlags && !_binaryReader.read(&flags))
                    return false;
                if (flags & 0x01) {
                    float q[4];
                    if (!_binaryReader.readExact(q, 4, 4))
                        return false;
                    rotations.emplace_back(time, Quaternion(q[0], q[1], q[2], q[3]));
                }
                if (flags & 0x02) {
                    float s[3];
                    if (!_binaryReader.readExact(s, 4, 3))
                        return false;
                    scales.emplace_back(time, Vec3(s[0], s[1], s[2]));
                }
                if (flags & 0x04) {
                    float t[3];
                    if (!_binaryReader.readExact(t, 4, 3))
                        return false;
                    translations.emplace_back(time, Vec3(t[0], t[1], t[2]));
                }
            }
        }
        if (id.empty() || animId == id)
            return true;
    }
    animationdata->resetData();
    return false;
}

AABB Bundle3D::calculateAABB(const std::vector<float>& vertices, int stride, const std::vector<unsigned short>& index)
{
    AABB aabb;
    // Stride is in bytes: 32 gives 8 floats, so index 2 starts at float 16. The position is taken
    // from the first three floats of a vertex, and a shorter vertex yields the default box.
    const size_t floatsPerVertex = stride > 0 ? size_t(stride) / 4 : 0;
    if (floatsPerVertex < 3)
        return aabb;
    for (unsigned short i : index) {
        const size_t at = size_t(i) * floatsPerVertex;
        if (at + 3 > vertices.size())
            continue;
        const Vec3 point(vertices[at], vertices[at + 1], vertices[at + 2]);
        aabb.updateMinMax(&point, 1);
    }
    return aabb;
}

} // namespace cc
