/*
 * Holds the resources of one drawable mesh and derives two things from them: the material of its
 * draw command and its bounding box. Each resource setter returns early on an unchanged value,
 * swaps the reference, then refreshes what depends on it. Texture, program state and blend rebuild
 * the command, the skin recomputes the box, and the index data does both. The mesh owns one
 * reference to each shared object and gives it back in the destructor.
 */
#include "3d/Mesh.h"

#include "3d/MeshSkin.h"
#include "3d/MeshVertexIndexData.h"
#include "3d/Skeleton3D.h"
#include "director/Director.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexIndexBuffer.h"

namespace cc {

namespace {

// Retains the new object, releases the old one, stores the new one.
template <typename T>
void swapRetained(T*& slot, T* value)
{
    // Retaining first matters when the old object holds the last other reference to the new one:
    // releasing first could destroy the value about to be stored.
    if (value)
        value->retain();
    if (slot)
        slot->release();
    slot = value;
}

} // namespace

Mesh* Mesh::create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin)
{
    auto* mesh = new Mesh();
    mesh->autorelease();
    mesh->bindMeshCommand();
    mesh->_name = name;
    mesh->setMeshIndexData(indexData);
    mesh->setSkin(skin);
    return mesh;
}

Mesh::~Mesh()
{
    if (_texture)
        _texture->release();
    if (_skin)
        _skin->release();
    if (_meshIndexData)
        _meshIndexData->release();
    if (_glProgramState)
        _glProgramState->release();
}

void Mesh::setTexture(Texture2D* texture)
{
    if (texture == _texture)
        return;
    swapRetained(_texture, texture);
    bindMeshCommand();
}

void Mesh::setTexture(const std::string& texPath)
{
    setTexture(Director::getInstance()->getTextureCache()->addImage(texPath));
}

void Mesh::setVisible(bool visible)
{
    if (visible == _visible)
        return;
    _visible = visible;
    // Runs after the field is stored, so the callback already sees the new state through
    // isVisible.
    if (_visibleChanged)
        _visibleChanged();
}

void Mesh::setSkin(MeshSkin* skin)
{
    if (skin == _skin)
        return;
    swapRetained(_skin, skin);
    calculateAABB();
}

void Mesh::setMeshIndexData(MeshIndexData* indexdata)
{
    if (indexdata == _meshIndexData)
        return;
    swapRetained(_meshIndexData, indexdata);
    calculateAABB();
    bindMeshCommand();
}

void Mesh::setGLProgramState(GLProgramState* glProgramState)
{
    if (glProgramState == _glProgramState)
        return;
    swapRetained(_glProgramState, glProgramState);
    bindMeshCommand();
}

void Mesh::setBlendFunc(const BlendFunc& blendFunc)
{
    if (blendFunc.src == _blend.src && blendFunc.dst == _blend.dst)
        return;
    _blend = blendFunc;
    bindMeshCommand();
}

GLuint Mesh::getVertexBuffer() const
{
    if (!_meshIndexData || !_meshIndexData->getVertexBuffer())
        return 0;
    return _meshIndexData->getVertexBuffer()->getVBO();
}

GLuint Mesh::getIndexBuffer() const
{
    if (!_meshIndexData || !_meshIndexData->getIndexBuffer())
        return 0;
    return _meshIndexData->getIndexBuffer()->getVBO();
}

ssize_t Mesh::getIndexCount() const
{
    if (!_meshIndexData || !_meshIndexData->getIndexBuffer())
        return 0;
    return _meshIndexData->getIndexBuffer()->getIndexNumber();
}

GLenum Mesh::getPrimitiveType() const
{
    return _meshIndexData ? _meshIndexData->getPrimitiveType() : GL_TRIANGLES;
}

bool Mesh::hasVertexAttrib(int attrib) const
{
    return _meshIndexData && _meshIndexData->getMeshVertexData() &&
           _meshIndexData->getMeshVertexData()->hasVertexAttrib(attrib);
}

// Can be called at any stage of setup: until texture, program state and index data are all set it
// does nothing, so the setters may come in any order and the last one completes the command. The
// material id is built from the texture name, both buffers and the blend, so a change to one of
// them needs a new call.
void Mesh::bindMeshCommand()
{
    if (!_glProgramState || !_meshIndexData || !_texture)
        return;
    _meshCommand.genMaterialID(_texture->getName(), _glProgramState, getVertexBuffer(), getIndexBuffer(), _blend);
    _meshCommand.setCullFaceEnabled(true);
    _meshCommand.setDepthTestEnabled(true);
}

void Mesh::calculateAABB()
{
    if (!_meshIndexData)
        return;
    // Starts again from the index data's own box, so repeated calls do not pile one pose on
    // another.
    _aabb = _meshIndexData->getAABB();
    // An empty box stays empty (transformed it would span 200 000 units).
    if (!_skin || _skin->getBoneCount() == 0 || _aabb.isEmpty())
        return;
    // The root of the skin's bones: climb while the parent is a skin bone.
    Bone3D* root = _skin->getBoneByIndex(0);
    if (!root)
        return;
    // For a chain hips, spine, arm with the arm at index 0, this climbs to the hips and stops
    // there if the hips' parent is not in the skin.
    while (Bone3D* parent = root->getParentBone()) {
        if (_skin->getBoneIndex(parent) < 0)
            break;
        root = parent;
    }
    // The inverse bind pose takes the box from model space into the root bone's space, and the
    // world matrix brings it back out at the bone's present pose. The result is a snapshot: later
    // bone movement does not reach the box until this runs again.
    Mat4 pose = root->getWorldMat();
    pose.multiply(_skin->getInvBindPose(root));
    _aabb.transform(pose);
}

} // namespace cc
