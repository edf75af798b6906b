/*
 * Builds sprites from model files and turns their meshes into draw commands. initWithFile tries
 * the process-wide cache first and parses the file otherwise; both routes store the vertex data,
 * then the skeleton, then walk the node tree, because the later steps look up what the earlier
 * ones stored. Skinned parts become meshes of the sprite itself, rigid parts become child sprites
 * unless the file has a single node, and parts on skeleton nodes hang from attach nodes. A freshly
 * parsed model goes into the cache afterwards. draw updates the bones, switches programs if
 * lighting changed, and submits the visible meshes.
 */
#include "3d/Sprite3D.h"

#include "2d/Camera.h"
#include "2d/Scene.h"
#include "3d/AttachNode.h"
#include "3d/BaseLight.h"
#include "3d/Bundle3D.h"
#include "3d/Bundle3DData.h"
#include "3d/Mesh.h"
#include "3d/MeshSkin.h"
#include "3d/MeshVertexIndexData.h"
#include "base/ScriptSupport.h"
#include "3d/Skeleton3D.h"
#include "director/Director.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexIndexBuffer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace cc {

namespace {

// Attribute names by vertex-attribute slot.
const char* attributeName(int slot)
{
    // The array is indexed by slot, so its order must follow the VERTEX_ATTRIB constants; a name
    // out of place would feed the wrong shader input.
    static const char* const names[GLProgram::VERTEX_ATTRIB_MAX] = {
        GLProgram::ATTRIBUTE_NAME_POSITION,  GLProgram::ATTRIBUTE_NAME_COLOR,     GLProgram::ATTRIBUTE_NAME_TEX_COORD,
        GLProgram::ATTRIBUTE_NAME_TEX_COORD1, GLProgram::ATTRIBUTE_NAME_TEX_COORD2, GLProgram::ATTRIBUTE_NAME_TEX_COORD3,
        GLProgram::ATTRIBUTE_NAME_NORMAL,    GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT, GLProgram::ATTRIBUTE_NAME_BLEND_INDEX,
    };
    // Null tells genGLProgramState that the slot has no shader input to bind.
    return slot >= 0 && slot < GLProgram::VERTEX_ATTRIB_MAX ? names[slot] : nullptr;
}

// Texture coordinates decide first: without them the plain position program is chosen whatever the
// other two flags say. With them, skinning and normals pick one of four programs.
const char* programNameFor(bool textured, bool skinned, bool litNormals)
{
    if (!textured)
        return GLProgram::SHADER_3D_POSITION;
    if (skinned)
        return litNormals ? GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE : GLProgram::SHADER_3D_SKINPOSITION_TEXTURE;
    return litNormals ? GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE : GLProgram::SHADER_3D_POSITION_TEXTURE;
}

// Takes the last four characters, dot included, so only three-letter extensions can match:
// "Hero.C3B" gives ".c3b". A path shorter than four characters gives an empty string, which
// matches no loader.
std::string lowerExtension(const std::string& path)
{
    if (path.size() < 4)
        return std::string();
    std::string ext = path.substr(path.size() - 4);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Compares bytes, not numbers. 0.0 and -0.0 count as different, which costs getAABB one extra
// recomputation, while a NaN equals itself and so does not force one on every call.
bool sameBits(const Mat4& a, const Mat4& b)
{
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

const int kDiffuse = static_cast<int>(TextureUsage::Diffuse);
const int kTransparency = static_cast<int>(TextureUsage::Transparency);

} // namespace

// ---------------------------------------------------------------- cache

Sprite3DData::~Sprite3DData()
{
    // The node tree and the materials are plain owned pointers, handed over by cacheModel, so they
    // are deleted by hand here.
    delete nodedatas;
    delete materialdatas;
}

Sprite3DCache* Sprite3DCache::getInstance()
{
    // Never destroyed: entries live for the process.
    static Sprite3DCache* instance = new Sprite3DCache();
    return instance;
}

Sprite3DData* Sprite3DCache::getSpriteData(const std::string& key) const
{
    auto it = _spriteDatas.find(key);
    return it == _spriteDatas.end() ? nullptr : it->second;
}

// The first entry for a key stays and is neither replaced nor removed, so a pointer obtained from
// getSpriteData remains valid for the whole process.
bool Sprite3DCache::addSprite3DData(const std::string& key, Sprite3DData* spritedata)
{
    if (_spriteDatas.count(key))
        return false;
    _spriteDatas.emplace(key, spritedata);
    return true;
}

// ---------------------------------------------------------------- creation

Sprite3D::Sprite3D()
{
    _attachments.max_load_factor(1.0f);
}

Sprite3D::~Sprite3D()
{
    // A script holding the sprite's box sees it destroyed.
    ScriptEngineManager::removeScriptObjectByPointer(&_aabb);
    releaseModel();
}

// Serves the destructor, a repeated initWithFile and a failed initFrom. Clearing _skeleton after
// the release makes a second call harmless.
void Sprite3D::releaseModel()
{
    _meshes.clear();
    _meshVertexDatas.clear();
    if (_skeleton) {
        _skeleton->release();
        _skeleton = nullptr;
    }
    removeAllAttachNode();
}

Sprite3D* Sprite3D::create(const std::string& modelPath)
{
    auto* sprite = new Sprite3D();
    // Until autorelease is called the sprite belongs to this function, so a failed load deletes it
    // directly.
    if (!sprite->initWithFile(modelPath)) {
        delete sprite;
        return nullptr;
    }
    // The sprite has no parent yet, so its world box is also the box in its own space. Only the
    // sprite's own meshes count towards it; meshes in child sprites are not merged by getAABB.
    const Rect box = sprite->getBoundingBox();
    sprite->_contentSize = box.size;
    sprite->autorelease();
    return sprite;
}

Sprite3D* Sprite3D::create(const std::string& modelPath, const std::string& texturePath)
{
    Sprite3D* sprite = create(modelPath);
    if (sprite)
        sprite->setTexture(texturePath);
    return sprite;
}

// A cached path returns before the extension is looked at. The key is the path as passed, not the
// resolved full path, so two spellings of one file are loaded and cached separately.
bool Sprite3D::initWithFile(const std::string& path)
{
    releaseModel();
    if (loadFromCache(path))
        return true;
    const std::string ext = lowerExtension(path);
    if (ext == ".obj")
        return loadFromObj(path);
    if (ext == ".c3b" || ext == ".c3t")
        return loadFromC3x(path);
    return false;
}

// Follows the same steps as initFrom, but takes the vertex data and program states from the cache
// entry instead of creating them.
bool Sprite3D::loadFromCache(const std::string& path)
{
    Sprite3DData* data = Sprite3DCache::getInstance()->getSpriteData(path);
    if (!data)
        return false;
    for (MeshVertexData* vertexData : data->meshVertexDatas)
        _meshVertexDatas.pushBack(vertexData);
    // Each sprite builds its own skeleton from the shared node data, so two sprites of one model
    // can hold different poses.
    _skeleton = Skeleton3D::create(data->nodedatas->skeleton);
    if (_skeleton)
        _skeleton->retain();
    // Must be derived as in initFrom. It decides which parts become own meshes, and so whether the
    // mesh order matches the cached program states.
    const bool single = data->nodedatas->nodes.size() == 1;
    for (NodeData* node : data->nodedatas->nodes)
        if (node)
            createNode(node, this, *data->materialdatas, single);
    for (NodeData* node : data->nodedatas->skeleton)
        if (node)
            createAttachSprite3DNode(node, *data->materialdatas);
    // States are matched by position: walking the same node tree creates the meshes in the same
    // order as in the sprite that filled the cache. Child sprites are not covered here, as
    // createSprite3DNode has already generated theirs.
    for (ssize_t i = 0; i < _meshes.size() && i < data->glProgramStates.size(); ++i)
        _meshes.at(i)->setGLProgramState(data->glProgramStates.at(i));
    return true;
}

// On success the nodes and materials pass to the cache through cacheModel; on failure they are
// deleted here. The parsed mesh data is reset either way, since initFrom has by then made its
// vertex data from it.
bool Sprite3D::loadFromObj(const std::string& path)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    auto* materials = new MaterialDatas();
    auto* nodes = new NodeDatas();
    MeshDatas meshes;
    if (!Bundle3D::loadObj(meshes, *materials, *nodes, fullPath) || !initFrom(*nodes, meshes, *materials)) {
        meshes.resetData();
        delete materials;
        delete nodes;
        return false;
    }
    meshes.resetData();
    cacheModel(path, nodes, materials);
    return true;
}

bool Sprite3D::loadFromC3x(const std::string& path)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    Bundle3D* bundle = Bundle3D::getInstance();
    if (!bundle->load(fullPath))
        return false;
    auto* materials = new MaterialDatas();
    auto* nodes = new NodeDatas();
    MeshDatas meshes;
    // The && chain stops at the first step that fails, so initFrom runs only once meshes,
    // materials and nodes have all been read.
    const bool ok = bundle->loadMeshDatas(meshes) && bundle->loadMaterials(*materials) && bundle->loadNodes(*nodes) &&
                    initFrom(*nodes, meshes, *materials);
    meshes.resetData();
    if (!ok) {
        delete materials;
        delete nodes;
        return false;
    }
    cacheModel(path, nodes, materials);
    return true;
}

// Called straight after initFrom, so the stored program states are the unlit ones, which agrees
// with _shaderUsingLight starting as false in a sprite built from the cache.
void Sprite3D::cacheModel(const std::string& path, NodeDatas* nodedatas, MaterialDatas* materialdatas)
{
    auto* data = new Sprite3DData();
    for (MeshVertexData* vertexData : _meshVertexDatas)
        data->meshVertexDatas.pushBack(vertexData);
    for (Mesh* mesh : _meshes)
        data->glProgramStates.pushBack(mesh->getGLProgramState());
    data->nodedatas = nodedatas;
    data->materialdatas = materialdatas;
    // If the key is already taken, deleting the entry also frees nodedatas and materialdatas
    // through its destructor, so the callers must not touch them after this call.
    if (!Sprite3DCache::getInstance()->addSprite3DData(path, data))
        delete data;
}

// The vertex data comes first because createNode finds index data in it by part id, and the
// skeleton comes before the nodes because skins and attach nodes need its bones. The only failure
// occurs before any node is created, so releaseModel is enough to undo the work.
bool Sprite3D::initFrom(const NodeDatas& nodedatas, MeshDatas& meshdatas, const MaterialDatas& materialdatas)
{
    for (MeshData* meshData : meshdatas.meshDatas) {
        if (!meshData)
            continue;
        MeshVertexData* vertexData = MeshVertexData::create(*meshData);
        // A mesh whose vertices or indices do not hold together fails the
        // model, rather than making buffers from it.
        if (!vertexData) {
            releaseModel();
            return false;
        }
        _meshVertexDatas.pushBack(vertexData);
    }
    _skeleton = Skeleton3D::create(nodedatas.skeleton);
    // _skeleton is a plain pointer, so the reference is taken by hand and given back in
    // releaseModel.
    if (_skeleton)
        _skeleton->retain();
    const bool single = nodedatas.nodes.size() == 1;
    for (NodeData* node : nodedatas.nodes)
        if (node)
            createNode(node, this, materialdatas, single);
    for (NodeData* node : nodedatas.skeleton)
        if (node)
            createAttachSprite3DNode(node, materialdatas);
    // Comes last because it hands states to the meshes that the node walk has just added. Models
    // start unlit, and draw switches to lit programs when a matching light appears.
    genGLProgramState(false);
    return true;
}

// A mesh without a material id falls back to the first material. With an id, an unknown material,
// a missing diffuse entry or an image that cannot be loaded leaves the mesh without a new texture
// and its transparency flag untouched.
void Sprite3D::applyMaterial(Mesh* mesh, const ModelData& modeldata, const MaterialDatas& materialdatas)
{
    if (modeldata.materialId.empty() && !materialdatas.materials.empty()) {
        // No material named: the first diffuse texture of the first material.
        for (const MaterialTextureData& tex : materialdatas.materials[0].textures) {
            if (tex.usage == kDiffuse) {
                mesh->setTexture(tex.filename);
                break;
            }
        }
        return;
    }
    const MaterialData* material = materialdatas.getMaterialData(modeldata.materialId);
    if (!material)
        return;
    const MaterialTextureData* diffuse = material->getTextureData(TextureUsage::Diffuse);
    if (!diffuse)
        return;
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(diffuse->filename);
    if (!texture)
        return;
    // Filtering is fixed to linear, while the wrap modes come from the material.
    texture->setTexParameters({GL_LINEAR, GL_LINEAR, diffuse->wrapS, diffuse->wrapT});
    mesh->setTexture(texture);
    bool transparent = false;
    // One transparency texture among the material's entries is enough to mark the mesh, which
    // makes draw sort it by depth.
    for (const MaterialTextureData& tex : material->textures)
        transparent = transparent || tex.usage == kTransparency;
    mesh->setTransparent(transparent);
}

// Makes a child sprite holding one mesh for one rigid part. The caller has to add it to a parent,
// since it is returned autoreleased.
Sprite3D* Sprite3D::createSprite3DNode(NodeData* nodedata, ModelData* modeldata, const MaterialDatas& materialdatas)
{
    MeshIndexData* indexData = getMeshIndexData(modeldata->meshPartId);
    if (!indexData) {
        log("Sprite3D: model part '%s' of node '%s' has no index data; skipped", modeldata->meshPartId.c_str(),
            nodedata->id.c_str());
        return nullptr;
    }
    auto* sprite = new Sprite3D();
    sprite->setName(nodedata->id);
    Mesh* mesh = Mesh::create(nodedata->id, indexData, nullptr);
    applyMaterial(mesh, *modeldata, materialdatas);
    sprite->setAdditionalTransform(&nodedata->transform);
    // The child shares the parent's vertex data but needs it in its own list: genGLProgramState
    // builds states from that list and would otherwise find none for the mesh.
    sprite->_meshVertexDatas.pushBack(indexData->getMeshVertexData());
    sprite->_meshes.pushBack(mesh);
    sprite->autorelease();
    sprite->genGLProgramState(false);
    return sprite;
}

// The node id doubles as the bone name. Parts on a node that matches no bone are dropped, and an
// attach node is requested only where there is a part to hang on it.
void Sprite3D::createAttachSprite3DNode(NodeData* nodedata, const MaterialDatas& materialdatas)
{
    for (ModelData* part : nodedata->modelParts) {
        if (!part)
            continue;
        if (AttachNode* attach = getAttachNode(nodedata->id)) {
            if (Sprite3D* sprite = createSprite3DNode(nodedata, part, materialdatas))
                attach->addChild(sprite);
        }
    }
    for (NodeData* child : nodedata->children)
        if (child)
            createAttachSprite3DNode(child, materialdatas);
}

// A part becomes a mesh of this sprite if it has bones or if the file has one node, and a child
// sprite otherwise. A node without parts becomes an empty Node, so that its transform still
// reaches its children.
void Sprite3D::createNode(NodeData* nodedata, Node* root, const MaterialDatas& materialdatas, bool singleSprite)
{
    Node* current = nullptr;
    for (ModelData* part : nodedata->modelParts) {
        if (!part)
            continue;
        if (part->bones.empty() && !singleSprite) {
            // current ends up as the sprite of the last rigid part and becomes the parent for the
            // child nodes. With rigid parts A and B, both go under root and the children go under
            // B.
            current = createSprite3DNode(nodedata, part, materialdatas);
            if (root && current)
                root->addChild(current);
            continue;
        }
        MeshIndexData* indexData = getMeshIndexData(part->meshPartId);
        if (!indexData) {
            log("Sprite3D: model part '%s' of node '%s' has no index data; skipped", part->meshPartId.c_str(),
                nodedata->id.c_str());
            continue;
        }
        Mesh* mesh = Mesh::create(nodedata->id, indexData, nullptr);
        _meshes.pushBack(mesh);
        // A part that names bones in a model without a skeleton is still added as a mesh, just
        // without a skin.
        if (_skeleton && !part->bones.empty())
            mesh->setSkin(MeshSkin::create(_skeleton, part->bones, part->invBindPoses));
        // Showing or hiding a mesh does not change the sprite's transform, so getAABB could not
        // notice it by comparing matrices; the callback marks the box stale instead.
        mesh->setVisibleChangedCallback([this] { onAABBDirty(); });
        applyMaterial(mesh, *part, materialdatas);
    }
    if (nodedata->modelParts.empty()) {
        auto* node = new Node();
        node->autorelease();
        node->setName(nodedata->id);
        node->setAdditionalTransform(&nodedata->transform);
        current = node;
        if (root)
            root->addChild(node);
    }
    for (NodeData* child : nodedata->children)
        if (child)
            createNode(child, current, materialdatas, singleSprite);
}

// If two vertex data objects contain the same id, the one loaded first wins.
MeshIndexData* Sprite3D::getMeshIndexData(const std::string& indexId) const
{
    for (MeshVertexData* vertexData : _meshVertexDatas)
        if (MeshIndexData* found = vertexData->getMeshIndexDataById(indexId))
            return found;
    return nullptr;
}

// ---------------------------------------------------------------- programs

void Sprite3D::genGLProgramState(bool useLight)
{
    _shaderUsingLight = useLight;
    // Keyed by vertex data because the attribute layout belongs to it: meshes that index the same
    // vertices share one state.
    std::unordered_map<const MeshVertexData*, GLProgramState*> states;
    for (MeshVertexData* vertexData : _meshVertexDatas) {
        const bool textured = vertexData->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        // Skinning needs both bone indices and weights; with only one of them the unskinned
        // program is used.
        const bool skinned = vertexData->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BLEND_INDEX) &&
                             vertexData->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BLEND_WEIGHT);
        const bool lit = useLight && vertexData->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_NORMAL);
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(programNameFor(textured, skinned, lit));
        GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
        if (!state)
            continue;
        const GLsizei stride = vertexData->getVertexBuffer() ? vertexData->getVertexBuffer()->getSizePerVertex() : 0;
        // Attributes are interleaved in list order, so each offset is the sum of the sizes before
        // it. A position of 12 bytes, a normal of 12 and a texture coordinate of 8 start at 0, 12
        // and 24.
        size_t offset = 0;
        for (ssize_t i = 0; i < vertexData->getMeshVertexAttribCount(); ++i) {
            const MeshVertexAttrib& attrib = vertexData->getMeshVertexAttrib(i);
            // Slots outside the known nine have no attribute to feed.
            if (const char* name = attributeName(attrib.slot))
                state->setVertexAttribPointer(name, attrib.size, attrib.type, GL_FALSE, stride,
                                              reinterpret_cast<GLvoid*>(offset));
            // Advances for a skipped slot too, since its bytes still lie in the vertex and the
            // following attributes come after them.
            offset += size_t(attrib.byteSize);
        }
        states[vertexData] = state;
    }
    for (Mesh* mesh : _meshes) {
        MeshIndexData* indexData = mesh->getMeshIndexData();
        auto it = indexData ? states.find(indexData->getMeshVertexData()) : states.end();
        // A mesh whose vertex data got no state, because its program was not available, keeps the
        // state it had.
        if (it != states.end())
            mesh->setGLProgramState(it->second);
    }
}

void Sprite3D::setGLProgramState(GLProgramState* glProgramState)
{
    Node::setGLProgramState(glProgramState);
    for (Mesh* mesh : _meshes)
        mesh->setGLProgramState(glProgramState);
}

void Sprite3D::setGLProgram(GLProgram* glprogram)
{
    Node::setGLProgram(glprogram);
    // Meshes draw with their own states, so the node's state is read back and passed on to them.
    setGLProgramState(getGLProgramState());
}

// ---------------------------------------------------------------- accessors

void Sprite3D::setTexture(const std::string& texFile)
{
    setTexture(Director::getInstance()->getTextureCache()->addImage(texFile));
}

void Sprite3D::setTexture(Texture2D* texture)
{
    for (Mesh* mesh : _meshes)
        mesh->setTexture(texture);
}

Mesh* Sprite3D::getMeshByIndex(int index) const
{
    return index >= 0 && index < _meshes.size() ? _meshes.at(index) : nullptr;
}

Mesh* Sprite3D::getMeshByName(const std::string& name) const
{
    for (Mesh* mesh : _meshes)
        if (mesh->getName() == name)
            return mesh;
    return nullptr;
}

Mesh* Sprite3D::getMesh() const
{
    return getMeshByIndex(0);
}

// A found node is remembered by bone name, so repeated calls return the same one. A failed lookup
// is not remembered and is tried again on the next call.
AttachNode* Sprite3D::getAttachNode(const std::string& boneName)
{
    auto it = _attachments.find(boneName);
    if (it != _attachments.end())
        return it->second;
    if (!_skeleton)
        return nullptr;
    Bone3D* bone = _skeleton->getBoneByName(boneName);
    if (!bone)
        return nullptr;
    AttachNode* attach = AttachNode::create(bone);
    addChild(attach);
    // The map takes no reference of its own. Remove attach nodes through removeAttachNode or
    // removeAllAttachNode, which drop the child and the map entry together.
    _attachments[boneName] = attach;
    return attach;
}

void Sprite3D::removeAttachNode(const std::string& boneName)
{
    auto it = _attachments.find(boneName);
    if (it == _attachments.end())
        return;
    removeChild(it->second, true);
    _attachments.erase(it);
}

void Sprite3D::removeAllAttachNode()
{
    // The entries are only read during the loop and cleared afterwards, so the iteration is not
    // disturbed.
    for (auto& entry : _attachments)
        removeChild(entry.second, true);
    _attachments.clear();
}

void Sprite3D::setBlendFunc(const BlendFunc& blendFunc)
{
    if (_blend.src == blendFunc.src && _blend.dst == blendFunc.dst)
        return;
    _blend = blendFunc;
    for (Mesh* mesh : _meshes)
        mesh->setBlendFunc(blendFunc);
}

// The setting is stored in the command of each mesh present now; meshes added by a later load do
// not receive it.
void Sprite3D::setCullFace(GLenum cullFace)
{
    for (Mesh* mesh : _meshes)
        mesh->getMeshCommand().setCullFace(cullFace);
}

void Sprite3D::setCullFaceEnabled(bool enable)
{
    for (Mesh* mesh : _meshes)
        mesh->getMeshCommand().setCullFaceEnabled(enable);
}

const AABB& Sprite3D::getAABB() const
{
    const Mat4 world = getNodeToWorldTransform();
    // Recomputes when the sprite or one of its ancestors has moved, or when the dirty flag is set.
    // The flag starts as true, so the first call does not depend on the initial matrix.
    if (!sameBits(world, _nodeToWorldTransform) || _aabbDirty) {
        _aabb.reset();
        for (Mesh* mesh : _meshes)
            if (mesh->isVisible())
                _aabb.merge(mesh->getAABB());
        // An empty box stays empty: transformed, the reset box would become
        // a box 200 000 units wide.
        if (!_aabb.isEmpty())
            _aabb.transform(world);
        _nodeToWorldTransform = world;
        _aabbDirty = false;
    }
    return _aabb;
}

Rect Sprite3D::getBoundingBox() const
{
    const AABB& box = getAABB();
    if (box.isEmpty())
        return Rect();
    // Drops the depth of the box: a minimum of (-1, 0, -2) and a maximum of (3, 5, 2) give a
    // rectangle at (-1, 0), 4 wide and 5 high.
    return Rect(box._min.x, box._min.y, box._max.x - box._min.x, box._max.y - box._min.y);
}

// ---------------------------------------------------------------- drawing

void Sprite3D::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    // Must precede the loop below, which passes the skins' matrix palettes to the commands.
    if (_skeleton)
        _skeleton->updateBoneMatrix();

    const Color3B& color3 = getDisplayedColor();
    // Scales 0 to 255 down to 0 to 1. An opacity of 128 becomes about 0.5, and anything below 255
    // makes all meshes count as transparent.
    const Vec4 color(color3.r / 255.0f, color3.g / 255.0f, color3.b / 255.0f, getDisplayedOpacity() / 255.0f);

    // One shared bit with one light is enough. A light flag of 2 matches a mask of 3 but not a
    // mask of 1.
    bool useLight = false;
    if (Scene* scene = Director::getInstance()->getRunningScene())
        for (const BaseLight* light : scene->getLights())
            if ((static_cast<unsigned int>(light->getLightFlag()) & _lightMask) != 0)
                useLight = true;
    // New states are built only when the answer changes, not on every frame.
    if (useLight != _shaderUsingLight)
        genGLProgramState(useLight);

    const Camera* camera = Camera::getVisitingCamera();
    for (Mesh* mesh : _meshes) {
        if (!mesh->isVisible())
            continue;
        const bool transparent = mesh->isTransparent() || color.w < 1.0f;
        float order = _globalZOrder;
        if (transparent && camera) {
            const Mat4& v = camera->getViewMatrix();
            // The negated view-space z of the sprite's origin, which grows with distance in front
            // of the camera. With an identity view matrix and the sprite at z = -10 the order is
            // 10. All transparent meshes of the sprite get the same value; opaque ones, or a draw
            // without a camera, use the global z order.
            order = -(v.m[2] * transform.m[12] + v.m[6] * transform.m[13] + v.m[10] * transform.m[14] + v.m[14]);
        }
        // The command belongs to the mesh, so its address stays valid after draw has handed it to
        // the renderer.
        MeshCommand& command = mesh->getMeshCommand();
        Texture2D* texture = mesh->getTexture();
        command.init(order, texture ? texture->getName() : 0, mesh->getGLProgramState(), _blend,
                     mesh->getVertexBuffer(), mesh->getIndexBuffer(), mesh->getPrimitiveType(),
                     mesh->getIndexFormat(), mesh->getIndexCount(), transform);
        command.setLightMask(_lightMask);
        MeshSkin* skin = mesh->getSkin();
        if (skin && skin->fitsSkinningProgram()) {
            command.setMatrixPalette(skin->getMatrixPalette());
            command.setMatrixPaletteSize(int(skin->getMatrixPaletteSize()));
        } else {
            // The command is reused from frame to frame, so a palette set earlier has to be
            // cleared explicitly.
            command.setMatrixPalette(nullptr);
            command.setMatrixPaletteSize(0);
        }
        command.setDisplayColor(color);
        command.set3D(transparent);
        renderer->addCommand(&command);
    }
}

} // namespace cc
