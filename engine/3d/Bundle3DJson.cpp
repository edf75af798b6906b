// The .c3t readers of Bundle3D. Every value's JSON type is checked before it
// is read; a value of the wrong type fails the section read.

#include "3d/Bundle3D.h"

#include "base/Log.h"
#include "base/RapidJson.h"
#include "platform/FileUtils.h"

#include <cstring>
#include <memory>
#include <vector>

namespace cc {

// The document is parsed in place, so its strings point into text. text must therefore live as
// long as document and must not be resized or edited after parsing; being declared first, it is
// destroyed last.
struct Bundle3D::JsonState {
    std::vector<char> text;
    rapidjson::Document document;
};

// Construction and release live here, where the document's type is complete.
Bundle3D::Bundle3D() = default;

Bundle3D::~Bundle3D()
{
    clear();
}

// _isBinary picks which form is released, so it must still describe the old contents when this
// runs; changed earlier, it would select the wrong branch and the old contents would be kept. The
// reader is re-initialised with null and size 0 so that it does not refer to the released buffer.
void Bundle3D::clear()
{
    if (_isBinary) {
        _binaryBuffer.clear();
        _binaryReader.init(nullptr, 0);
        _references.clear();
    } else {
        _json.reset();
    }
}

namespace {

using JsonValue = rapidjson::Value;

// Objects and arrays nested deeper than this are refused before parsing; it
// bounds every recursive walk of the document as well. A node level takes
// two (the node and its children array), so bone chains of 250 fit.
constexpr int kMaxJsonDepth = 512;

// Counts open brackets in one pass without building anything, so the text is measured before the
// parser sees it. An object holding one array of numbers reaches depth 2; the 513th open level
// ends the scan with false. Whether the brackets match is left to the parser.
bool nestingWithinLimit(const char* text, size_t size)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            // An escape takes the next character with it, so an escaped quote does not end the
            // string and let the brackets after it be counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                return false;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

// Returns null for a missing key and also when the value searched is not an object, so callers
// need no check of their own. A key holding JSON null is still found, which lets callers tell an
// absent optional value from one of the wrong type.
const JsonValue* member(const JsonValue& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

const JsonValue* arrayMember(const JsonValue& object, const char* key)
{
    const JsonValue* v = member(object, key);
    return v && v->IsArray() ? v : nullptr;
}

bool stringMember(const JsonValue& object, const char* key, std::string* out)
{
    const JsonValue* v = member(object, key);
    if (!v || !v->IsString())
        return false;
    out->assign(v->GetString(), v->GetStringLength());
    return true;
}

bool numberMember(const JsonValue& object, const char* key, float* out)
{
    const JsonValue* v = member(object, key);
    if (!v || !v->IsNumber())
        return false;
    *out = float(v->GetDouble());
    return true;
}

// Accepts whole numbers that fit a signed 32-bit int; 3.0 counts as a floating-point value in
// RapidJSON and is refused.
bool intMember(const JsonValue& object, const char* key, int* out)
{
    const JsonValue* v = member(object, key);
    if (!v || !v->IsInt())
        return false;
    *out = v->GetInt();
    return true;
}

// Exactly n numbers.
bool readFloats(const JsonValue* v, float* out, rapidjson::SizeType n)
{
    if (!v || !v->IsArray() || v->Size() != n)
        return false;
    for (rapidjson::SizeType i = 0; i < n; ++i) {
        if (!(*v)[i].IsNumber())
            return false;
        out[i] = float((*v)[i].GetDouble());
    }
    return true;
}

bool readFloatArray(const JsonValue* v, std::vector<float>* out)
{
    if (!v || !v->IsArray())
        return false;
    out->resize(v->Size());
    return v->Size() == 0 || readFloats(v, out->data(), v->Size());
}

// Integers of 0..65535.
bool readIndexArray(const JsonValue* v, MeshData::IndexArray* out)
{
    if (!v || !v->IsArray())
        return false;
    out->clear();
    out->reserve(v->Size());
    for (const JsonValue& item : v->GetArray()) {
        // Refusing the value here prevents wrapping in the cast: 65536 would become 0 and name a
        // real vertex. Whether an index exists in the mesh is checked afterwards by
        // indicesInRange.
        if (!item.IsInt() || item.GetInt() < 0 || item.GetInt() > 0xffff)
            return false;
        out->push_back(static_cast<unsigned short>(item.GetInt()));
    }
    return true;
}

// Sizes outside 1 to 4 fail the read, while an unknown type name is stored as 0 and an unknown
// attribute name as slot -1. Such an attribute still counts towards the stride.
bool readAttributes(const JsonValue& mesh, MeshData* data)
{
    const JsonValue* attributes = arrayMember(mesh, "attributes");
    if (!attributes || attributes->Empty())
        return false;
    for (const JsonValue& a : attributes->GetArray()) {
        int size = 0;
        std::string type;
        std::string name;
        if (!intMember(a, "size", &size) || size < 1 || size > 4 || !stringMember(a, "type", &type)
            || !stringMember(a, "attribute", &name))
            return false;
        MeshVertexAttrib attrib;
        attrib.size = size;
        attrib.type = parseGLTypeName(type);
        attrib.slot = parseGLProgramAttribute(name);
        // The vertices are stored as floats whatever the type name says, so a component takes 4
        // bytes: sizes 3 and 2 give 12 + 8 = 20 bytes a vertex.
        attrib.byteSize = size * 4;
        data->attribs.push_back(attrib);
    }
    return true;
}

// Requires at least one vertex and no partial one. At 5 floats a vertex, 15 floats pass and 16 do
// not. The test for a zero stride comes first because the remainder would divide by it.
bool vertexLayoutValid(const MeshData& mesh)
{
    const size_t floatsPerVertex = size_t(mesh.getPerVertexSize() / 4);
    return floatsPerVertex > 0 && !mesh.vertices.empty() && mesh.vertices.size() % floatsPerVertex == 0;
}

} // namespace

// Builds everything in a local state and stores it in _json as the last step, so a half-parsed
// document is never kept. The depth check has to come before the parse, and the version is read
// from the parsed result.
bool Bundle3D::loadJson(const Data& data)
{
    clear();
    if (data.isNull())
        return false;
    auto state = std::make_unique<JsonState>();
    // One byte more than the data, for the terminating zero that in-place parsing needs. The copy
    // is made because the parser writes into the text, and data is const.
    state->text.resize(size_t(data.getSize()) + 1);
    std::memcpy(state->text.data(), data.getBytes(), size_t(data.getSize()));
    state->text.back() = '\0';
    if (!nestingWithinLimit(state->text.data(), state->text.size() - 1))
        return false;
    state->document.ParseInsitu<rapidjson::kParseIterativeFlag>(state->text.data());
    if (state->document.HasParseError() || !state->document.IsObject())
        return false;
    const JsonValue* version = member(state->document, "version");
    if (!version)
        return false;
    if (version->IsArray())
        _version = "1.2";
    else if (version->IsString())
        _version.assign(version->GetString(), version->GetStringLength());
    else
        return false;
    _json = std::move(state);
    return true;
}

// Reads the attributes first, as the stride comes from them, then the vertices, then the parts. On
// failure the mesh being read is freed, while those already appended stay in meshdatas, which owns
// them.
bool Bundle3D::loadMeshDatasJson(MeshDatas& meshdatas)
{
    const JsonValue* meshes = arrayMember(_json->document, "meshes");
    if (!meshes)
        return false;
    for (const JsonValue& m : meshes->GetArray()) {
        auto mesh = std::make_unique<MeshData>();
        if (!readAttributes(m, mesh.get()) || !readFloatArray(member(m, "vertices"), &mesh->vertices)
            || !vertexLayoutValid(*mesh))
            return false;
        const JsonValue* parts = arrayMember(m, "parts");
        if (!parts)
            return false;
        const int stride = mesh->getPerVertexSize();
        for (const JsonValue& p : parts->GetArray()) {
            std::string id;
            MeshData::IndexArray indices;
            if (!stringMember(p, "id", &id) || !readIndexArray(member(p, "indices"), &indices))
                return false;
            mesh->partIds.push_back(id);
            // The box is computed before the move below empties indices. The index range is tested
            // only after the parts are read, which works here because calculateAABB skips indices
            // past the vertices.
            mesh->partAABBs.push_back(calculateAABB(mesh->vertices, stride, indices));
            mesh->partIndices.push_back(std::move(indices));
        }
        if (!mesh->indicesInRange())
            return false;
        meshdatas.meshDatas.push_back(mesh.release());
    }
    return true;
}

// Reads the first body of the first mesh and nothing further. partIds is left empty, which stands
// for an empty part id.
bool Bundle3D::loadMeshDataJson_0_1(MeshDatas& meshdatas)
{
    const JsonValue* meshes = arrayMember(_json->document, "mesh");
    if (!meshes || meshes->Empty())
        return false;
    const JsonValue& m = (*meshes)[0];
    auto mesh = std::make_unique<MeshData>();
    if (!readAttributes(m, mesh.get()))
        return false;
    const JsonValue* bodies = arrayMember(m, "body");
    if (!bodies || bodies->Empty())
        return false;
    const JsonValue& body = (*bodies)[0];
    int vertexSize = 0;
    int indexCount = 0;
    MeshData::IndexArray indices;
    // vertexsize counts floats, not bytes or vertices, and indexnum counts indices; both must
    // equal the array lengths. With 20 bytes a vertex, three vertices need a vertexsize of 15. A
    // negative count is compared as 0, since the cast to size_t would turn it into a huge number.
    if (!intMember(body, "vertexsize", &vertexSize) || !readFloatArray(member(body, "vertices"), &mesh->vertices)
        || mesh->vertices.size() != size_t(vertexSize < 0 ? 0 : vertexSize) || !vertexLayoutValid(*mesh)
        || !intMember(body, "indexnum", &indexCount) || !readIndexArray(member(body, "indices"), &indices)
        || indices.size() != size_t(indexCount < 0 ? 0 : indexCount))
        return false;
    mesh->partAABBs.push_back(calculateAABB(mesh->vertices, mesh->getPerVertexSize(), indices));
    mesh->partIndices.push_back(std::move(indices));
    if (!mesh->indicesInRange())
        return false;
    meshdatas.meshDatas.push_back(mesh.release());
    return true;
}

bool Bundle3D::loadMaterialsJson(MaterialDatas& materialdatas)
{
    const JsonValue* materials = arrayMember(_json->document, "materials");
    if (!materials)
        return false;
    for (const JsonValue& m : materials->GetArray()) {
        MaterialData material;
        if (!stringMember(m, "id", &material.id))
            return false;
        if (const JsonValue* textures = member(m, "textures")) {
            if (!textures->IsArray())
                return false;
            for (const JsonValue& t : textures->GetArray()) {
                MaterialTextureData texture;
                std::string filename;
                std::string usage;
                if (!stringMember(t, "filename", &filename) || !texturePath(filename, &texture.filename)
                    || !stringMember(t, "type", &usage))
                    return false;
                texture.usage = parseTextureUsage(usage);
                std::string wrap;
                // An absent wrap mode keeps the clamp default of MaterialTextureData. A present
                // one must be a string; REPEAT gives 10497, and an unlisted name gives 0, which
                // replaces the default.
                if (member(t, "wrapModeU")) {
                    if (!stringMember(t, "wrapModeU", &wrap))
                        return false;
                    texture.wrapS = parseGLTypeName(wrap);
                }
                if (member(t, "wrapModeV")) {
                    if (!stringMember(t, "wrapModeV", &wrap))
                        return false;
                    texture.wrapT = parseGLTypeName(wrap);
                }
                material.textures.push_back(texture);
            }
        }
        materialdatas.materials.push_back(std::move(material));
    }
    return true;
}

bool Bundle3D::loadMaterialDataJson_0_1(MaterialDatas& materialdatas)
{
    const JsonValue* materials = arrayMember(_json->document, "material");
    if (!materials)
        return false;
    // Nothing to read is a success with no material added. Once base is present it must be an
    // array that starts with a usable filename, or the read fails.
    if (materials->Empty() || !member((*materials)[0], "base"))
        return true;
    const JsonValue* base = arrayMember((*materials)[0], "base");
    std::string path;
    MaterialTextureData texture;
    if (!base || base->Empty() || !stringMember((*base)[0], "filename", &path)
        || !texturePath(path, &texture.filename))
        return false;
    texture.usage = int32_t(TextureUsage::Diffuse);
    MaterialData material;
    material.textures.push_back(texture);
    materialdatas.materials.push_back(std::move(material));
    return true;
}

// Gathers one diffuse texture from each entry into a single material without an id. textures is a
// plain path string in this form, not an array. An empty list still yields one material, with no
// textures.
bool Bundle3D::loadMaterialDataJson_0_2(MaterialDatas& materialdatas)
{
    const JsonValue* materials = arrayMember(_json->document, "material");
    if (!materials)
        return false;
    MaterialData material;
    for (const JsonValue& m : materials->GetArray()) {
        std::string path;
        MaterialTextureData texture;
        if (!stringMember(m, "textures", &path) || !texturePath(path, &texture.filename))
            return false;
        texture.usage = int32_t(TextureUsage::Diffuse);
        material.textures.push_back(texture);
    }
    materialdatas.materials.push_back(std::move(material));
    return true;
}

namespace {

enum class JsonNodeResult { Ok, Skip, Fail };

// Reads one node and its subtree. A part with an empty mesh part or
// material id makes the node (and its subtree) absent; a malformed value
// fails the whole read.
JsonNodeResult parseNodeJson(const JsonValue& value, std::unique_ptr<NodeData>* out)
{
    auto node = std::make_unique<NodeData>();
    if (!stringMember(value, "id", &node->id) || !readFloats(member(value, "transform"), node->transform.m, 16))
        return JsonNodeResult::Fail;
    bool skip = false;
    if (const JsonValue* parts = member(value, "parts")) {
        if (!parts->IsArray())
            return JsonNodeResult::Fail;
        for (const JsonValue& p : parts->GetArray()) {
            auto part = std::make_unique<ModelData>();
            if (!stringMember(p, "meshpartid", &part->meshPartId) || !stringMember(p, "materialid", &part->materialId))
                return JsonNodeResult::Fail;
            if (part->meshPartId.empty() || part->materialId.empty()) {
                log("Node %s part is missing meshPartId or materialId", node->id.c_str());
                // Reading goes on after this, so a malformed part or child further down still
                // turns the result into Fail. The bones of this part are not looked at.
                skip = true;
                continue;
            }
            if (const JsonValue* bones = member(p, "bones")) {
                if (!bones->IsArray())
                    return JsonNodeResult::Fail;
                for (const JsonValue& b : bones->GetArray()) {
                    std::string name;
                    Mat4 pose;
                    if (!stringMember(b, "node", &name) || !readFloats(member(b, "transform"), pose.m, 16))
                        return JsonNodeResult::Fail;
                    // The two lists run in parallel: the pose at a position belongs to the bone
                    // name at that position.
                    part->bones.push_back(name);
                    part->invBindPoses.push_back(pose);
                }
            }
            node->modelParts.push_back(part.release());
        }
    }
    if (const JsonValue* children = member(value, "children")) {
        if (!children->IsArray())
            return JsonNodeResult::Fail;
        for (const JsonValue& c : children->GetArray()) {
            std::unique_ptr<NodeData> child;
            // A skipped child is left out and its parent is kept; a failed one ends the read at
            // every level above it. The recursion is bounded because loadJson has limited the
            // nesting.
            switch (parseNodeJson(c, &child)) {
            case JsonNodeResult::Fail: return JsonNodeResult::Fail;
            case JsonNodeResult::Skip: break;
            case JsonNodeResult::Ok: node->children.push_back(child.release()); break;
            }
        }
    }
    if (skip)
        return JsonNodeResult::Skip;
    *out = std::move(node);
    return JsonNodeResult::Ok;
}

} // namespace

bool Bundle3D::loadNodesJson(NodeDatas& nodedatas)
{
    const JsonValue* nodes = arrayMember(_json->document, "nodes");
    if (!nodes)
        return true;
    for (const JsonValue& n : nodes->GetArray()) {
        std::unique_ptr<NodeData> node;
        switch (parseNodeJson(n, &node)) {
        case JsonNodeResult::Fail: return false;
        case JsonNodeResult::Skip: break;
        case JsonNodeResult::Ok: {
            const JsonValue* skeleton = member(n, "skeleton");
            // Only the literal true selects the skeleton list; a missing key, 1 or a quoted true
            // puts the tree among the drawable nodes. The flag is read on root nodes only.
            const bool isSkeleton = skeleton && skeleton->IsTrue();
            (isSkeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(node.release());
            break;
        }
        }
    }
    return true;
}

namespace {

// Stores the pose of one bone, links it to its children and descends. With 2 skin bones, index 3
// is the second node bone. loadSkinDataJson must have entered the skin bones and sized
// skinBoneRestPoses beforehand: a skin bone added during the walk would shift the node bone
// indices already recorded in boneChildren.
bool walkSkinHierarchy(const JsonValue& object, SkinData* skin, int depth)
{
    if (depth > kMaxJsonDepth)
        return false;
    std::string name;
    Mat4 pose;
    if (!stringMember(object, "id", &name) || !readFloats(member(object, "tansform"), pose.m, 16))
        return false;
    int index = skin->getSkinBoneNameIndex(name);
    if (index >= 0) {
        skin->skinBoneRestPoses[size_t(index)] = pose;
    } else {
        // Put in place rather than appended: a bone first named as a child
        // has a name and no pose yet, so appending would misalign the two.
        skin->addNodeBoneNames(name);
        index = skin->getBoneNameIndex(name);
        // Turns the combined index back into a position in nodeBoneNames: index 3 with 2 skin
        // bones gives 1, and a pose list of one entry then grows to two. A bone met twice keeps
        // the later pose.
        const size_t nodePos = size_t(index) - skin->skinBoneNames.size();
        if (skin->nodeBoneRestPoses.size() <= nodePos)
            skin->nodeBoneRestPoses.resize(nodePos + 1, Mat4::IDENTITY);
        skin->nodeBoneRestPoses[nodePos] = pose;
    }
    // A bone is handled before its children, so the first one to arrive here is the top of the
    // hierarchy.
    if (skin->rootBoneIndex == -1)
        skin->rootBoneIndex = index;

    const JsonValue* children = member(object, "children");
    if (!children)
        return true;
    if (!children->IsArray())
        return false;
    for (const JsonValue& child : children->GetArray()) {
        std::string childName;
        if (!stringMember(child, "id", &childName))
            return false;
        int childIndex = skin->getSkinBoneNameIndex(childName);
        if (childIndex < 0) {
            skin->addNodeBoneNames(childName);
            childIndex = skin->getBoneNameIndex(childName);
        }
        skin->boneChildren[index].push_back(childIndex);
        if (!walkSkinHierarchy(child, skin, depth + 1))
            return false;
    }
    return true;
}

} // namespace

bool Bundle3D::loadSkinDataJson(SkinData* skindata)
{
    const JsonValue* skin = arrayMember(_json->document, "skin");
    if (!skin || skin->Size() < 2)
        return false;
    const JsonValue* bones = arrayMember((*skin)[0], "bones");
    if (!bones)
        return false;
    for (const JsonValue& b : bones->GetArray()) {
        std::string name;
        Mat4 bindShape;
        if (!stringMember(b, "node", &name) || !readFloats(member(b, "bindshape"), bindShape.m, 16))
            return false;
        // A repeated name keeps its first palette slot; its pose is not added twice.
        if (skindata->getSkinBoneNameIndex(name) >= 0)
            continue;
        skindata->addSkinBoneNames(name);
        skindata->inverseBindPoses.push_back(bindShape);
    }
    // Gives walkSkinHierarchy a slot to write for each skin bone. Bones that the hierarchy does
    // not mention keep the identity.
    skindata->skinBoneRestPoses.assign(skindata->skinBoneNames.size(), Mat4::IDENTITY);
    return walkSkinHierarchy((*skin)[1], skindata, 0);
}

bool Bundle3D::loadAnimationDataJson(const std::string& id, Animation3DData* animationdata)
{
    // Version 1.2, which loadJson also sets for any version written as an array, and 0.2 keep
    // their clips under animation; other versions use animations.
    const char* key = (_version == "1.2" || _version == "0.2") ? "animation" : "animations";
    const JsonValue* clips = arrayMember(_json->document, key);
    if (!clips || clips->Empty())
        return false;

    const JsonValue* clip = nullptr;
    if (id.empty()) {
        clip = &(*clips)[0];
    } else {
        for (const JsonValue& c : clips->GetArray()) {
            std::string clipId;
            if (stringMember(c, "id", &clipId) && clipId == id)
                clip = &c; // the last clip of that id
        }
    }
    if (!clip)
        return false;

    const JsonValue* bones = arrayMember(*clip, "bones");
    // length may already be stored when bones turns out to be missing, so this reset, like those
    // below, leaves the caller an empty clip rather than a partial one. The earlier failures
    // return before anything is written.
    if (!numberMember(*clip, "length", &animationdata->totalTime) || !bones) {
        animationdata->resetData();
        return false;
    }
    for (const JsonValue& bone : bones->GetArray()) {
        std::string boneName;
        if (!stringMember(bone, "boneId", &boneName)) {
            animationdata->resetData();
            return false;
        }
        const JsonValue* keyframes = member(bone, "keyframes");
        if (!keyframes)
            continue;
        if (!keyframes->IsArray()) {
            animationdata->resetData();
            return false;
        }
        // Indexing creates the entries, so a bone with keyframes appears in the three maps even if
        // some of its lists stay empty, while one without the key was skipped above and adds
        // nothing. A bone listed twice adds to the same lists, hence the reserve on top of the
        // current size.
        auto& translations = animationdata->translationKeys[boneName];
        auto& rotations = animationdata->rotationKeys[boneName];
        auto& scales = animationdata->scaleKeys[boneName];
        translations.reserve(translations.size() + keyframes->Size());
        rotations.reserve(rotations.size() + keyframes->Size());
        scales.reserve(scales.size() + keyframes->Size());
        // A key needs a keytime and may carry rotation, scale and translation in any combination;
        // each goes to its own list with the same time, so the lists can differ in length. Keys
        // are stored in file order.
        for (const JsonValue& k : keyframes->GetArray()) {
            float time = 0.0f;
            float v[4];
            bool ok = numberMember(k, "keytime", &time);
            if (ok && member(k, "rotation")) {
                ok = readFloats(member(k, "rotation"), v, 4);
                if (ok)
                    rotations.emplace_back(time, Quaternion(v[0], v[1], v[2], v[3]));
            }
            if (ok && member(k, "scale")) {
                ok = readFloats(member(k, "scale"), v, 3);
                if (ok)
                    scales.emplace_back(time, Vec3(v[0], v[1], v[2]));
            }
            if (ok && member(k, "translation")) {
                ok = readFloats(member(k, "translation"), v, 3);
                if (ok)
                    translations.emplace_back(time, Vec3(v[0], v[1], v[2]));
            }
            if (!ok) {
                animationdata->resetData();
                return false;
            }
        }
    }
    return true;
}

} // namespace cc
