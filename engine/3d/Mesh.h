#pragma once
// One drawable part of a 3-D sprite: an index list over a shared vertex
// buffer, with its texture, program state, blend, optional skin, visibility
// and model-space box. The owning sprite turns each visible mesh into one
// draw of the mesh's own command.

#include "3d/AABB.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "renderer/MeshCommand.h"

#include <functional>
#include <string>

namespace cc {

class GLProgramState;
class MeshIndexData;
class MeshSkin;
class Texture2D;

class Mesh : public Ref {
public:
    static Mesh* create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin = nullptr);

    // Each setter is a no-op when the value is unchanged.
    void setTexture(Texture2D* texture);
    // Through the director's texture cache.
    void setTexture(const std::string& texPath);
    Texture2D* getTexture() const { return _texture; }

    void setVisible(bool visible);
    bool isVisible() const { return _visible; }

    void setSkin(MeshSkin* skin);
    MeshSkin* getSkin() const { return _skin; }

    void setMeshIndexData(MeshIndexData* indexdata);
    MeshIndexData* getMeshIndexData() const { return _meshIndexData; }

    void setGLProgramState(GLProgramState* glProgramState);
    GLProgramState* getGLProgramState() const { return _glProgramState; }

    void setBlendFunc(const BlendFunc& blendFunc);
    const BlendFunc& getBlendFunc() const { return _blend; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    MeshCommand& getMeshCommand() { return _meshCommand; }
    // GL names and counts of the index data's buffers (0 without it).
    GLuint getVertexBuffer() const;
    GLuint getIndexBuffer() const;
    ssize_t getIndexCount() const;
    GLenum getIndexFormat() const { return GL_UNSIGNED_SHORT; }
    GLenum getPrimitiveType() const;
    bool hasVertexAttrib(int attrib) const;

    // In model space; a skinned mesh's box is posed by its root bone when
    // the skin is set.
    const AABB& getAABB() const { return _aabb; }

    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }

    // Called when the visibility changes (the owning sprite's box goes stale).
    void setVisibleChangedCallback(const std::function<void()>& callback) { _visibleChanged = callback; }

    // Material id, culling and depth test, once texture, state and index
    // data are all present.
    void bindMeshCommand();
    void calculateAABB();

    ~Mesh() override;

protected:
    Mesh() = default;

    Texture2D* _texture = nullptr;
    MeshSkin* _skin = nullptr;
    bool _visible = true;
    bool _isTransparent = false;
    std::string _name;
    MeshIndexData* _meshIndexData = nullptr;
    GLProgramState* _glProgramState = nullptr;
    MeshCommand _meshCommand;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    AABB _aabb;
    std::function<void()> _visibleChanged;
};

} // namespace cc
