#pragma once
// The scene-graph node that shows a 3-D model read from a .c3b, .c3t or
// .obj file: its meshes, the vertex data they index, an optional skeleton
// with skins, child sprites for rigid parts and attach nodes that follow
// bones. Each frame every visible mesh becomes one mesh draw. What a file
// yields is cached process-wide under the path as given, so further sprites
// of it are built without reading the file again.

#include "3d/AABB.h"
#include "2d/Node.h"
#include "2d/Protocols.h"
#include "base/Vector.h"

#include <GLES2/gl2.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace cc {

class AttachNode;
class GLProgramState;
class Mesh;
class MeshIndexData;
class MeshVertexData;
class Skeleton3D;
class Texture2D;
struct MaterialDatas;
struct MeshDatas;
struct ModelData;
struct NodeData;
struct NodeDatas;

class Sprite3D : public Node, public BlendProtocol {
public:
    // Null for an unknown extension or a model that fails to load.
    static Sprite3D* create(const std::string& modelPath);
    static Sprite3D* create(const std::string& modelPath, const std::string& texturePath);

    virtual bool initWithFile(const std::string& path);

    // Every mesh gets the texture.
    void setTexture(const std::string& texFile);
    void setTexture(Texture2D* texture);

    // Null outside the mesh list.
    Mesh* getMeshByIndex(int index) const;
    Mesh* getMeshByName(const std::string& name) const;
    // The first mesh, or null.
    Mesh* getMesh() const;
    ssize_t getMeshCount() const { return _meshes.size(); }

    Skeleton3D* getSkeleton() const { return _skeleton; }

    // The attach node following the named bone (made on first request and
    // added as a child); null without a skeleton or for a name that is not
    // one of its bones.
    AttachNode* getAttachNode(const std::string& boneName);
    void removeAttachNode(const std::string& boneName);
    void removeAllAttachNode();

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blend; }

    // The box of the visible meshes in world space; the reset (empty) box
    // when no mesh is visible.
    const AABB& getAABB() const;
    Rect getBoundingBox() const override;

    void setCullFace(GLenum cullFace);
    void setCullFaceEnabled(bool enable);

    // Which light flags count for this sprite.
    void setLightMask(unsigned int mask) { _lightMask = mask; }
    unsigned int getLightMask() const { return _lightMask; }

    // Program states set from outside are shared by every mesh; the sprite
    // regenerates its own when light usage changes.
    void setGLProgramState(GLProgramState* glProgramState) override;
    void setGLProgram(GLProgram* glprogram) override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The mesh part of that id among the sprite's vertex data, or null.
    MeshIndexData* getMeshIndexData(const std::string& indexId) const;

    // Whether the current program states were made for lighting.
    bool isUsingLightPrograms() const { return _shaderUsingLight; }

    // Builds the program state of each vertex data for the given light
    // usage and hands it to that data's meshes.
    void genGLProgramState(bool useLight = false);

    // Marks the world box stale (a mesh's visibility changed).
    void onAABBDirty() { _aabbDirty = true; }

    Sprite3D();
    ~Sprite3D() override;

protected:
    bool loadFromCache(const std::string& path);
    bool loadFromObj(const std::string& path);
    bool loadFromC3x(const std::string& path);
    bool initFrom(const NodeDatas& nodedatas, MeshDatas& meshdatas, const MaterialDatas& materialdatas);
    void cacheModel(const std::string& path, NodeDatas* nodedatas, MaterialDatas* materialdatas);
    void createNode(NodeData* nodedata, Node* root, const MaterialDatas& materialdatas, bool singleSprite);
    Sprite3D* createSprite3DNode(NodeData* nodedata, ModelData* modeldata, const MaterialDatas& materialdatas);
    void createAttachSprite3DNode(NodeData* nodedata, const MaterialDatas& materialdatas);
    // Gives the mesh the texture its material names.
    void applyMaterial(Mesh* mesh, const ModelData& modeldata, const MaterialDatas& materialdatas);
    void releaseModel();

    Skeleton3D* _skeleton = nullptr;
    Vector<MeshVertexData*> _meshVertexDatas;
    std::unordered_map<std::string, AttachNode*> _attachments;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vector<Mesh*> _meshes;
    mutable AABB _aabb;
    mutable Mat4 _nodeToWorldTransform;
    mutable bool _aabbDirty = true;
    unsigned int _lightMask = 0xFFFFFFFFu;
    bool _shaderUsingLight = false;
};

// One cached model: the first sprite's vertex data and program states, and
// the file's node tree and materials.
struct Sprite3DData {
    Vector<MeshVertexData*> meshVertexDatas;
    Vector<GLProgramState*> glProgramStates;
    NodeDatas* nodedatas = nullptr;
    MaterialDatas* materialdatas = nullptr;

    Sprite3DData() = default;
    Sprite3DData(const Sprite3DData&) = delete;
    Sprite3DData& operator=(const Sprite3DData&) = delete;
    ~Sprite3DData();
};

// The process-wide loaded-model cache, keyed by the path exactly as passed
// to Sprite3D::create. Entries are only ever added.
class Sprite3DCache {
public:
    static Sprite3DCache* getInstance();

    Sprite3DData* getSpriteData(const std::string& key) const;
    // Takes ownership and returns true when the key is new; otherwise
    // changes nothing and returns false (the caller keeps the data).
    bool addSprite3DData(const std::string& key, Sprite3DData* spritedata);

private:
    Sprite3DCache() = default;
    std::unordered_map<std::string, Sprite3DData*> _spriteDatas;
};

} // namespace cc
