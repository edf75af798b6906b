#pragma once
// Draws indexed triangles owned by the issuing node with one texture, program
// state and blend function. Consecutive triangles commands with the same
// non-zero material id are merged by the renderer into one draw call.

#include "base/Types.h"
#include "math/Mat4.h"
#include "renderer/RenderCommand.h"
#include "renderer/VertexTypes.h"

#include <cstdint>

namespace cc {

class GLProgramState;

class TrianglesCommand : public RenderCommand {
public:
    struct Triangles {
        V3F_C4B_T2F* verts = nullptr;
        uint16_t* indices = nullptr;
        int64_t vertCount = 0;
        int64_t indexCount = 0;
    };

    TrianglesCommand();
    ~TrianglesCommand() override = default;

    // Stores everything; recomputes the material id when the texture, blend
    // function or program state changed (as QuadCommand does).
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              const Triangles& triangles, const Mat4& modelView);

    // Binds the texture on unit 0, sets the blend function and applies the
    // program state with the command's matrix.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    uint32_t getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Triangles& getTriangles() const { return _triangles; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const uint16_t* getIndices() const { return _triangles.indices; }
    int64_t getVertexCount() const { return _triangles.vertCount; }
    int64_t getIndexCount() const { return _triangles.indexCount; }
    const Mat4& getModelView() const { return _mv; }

    void generateMaterialID();

protected:
    uint32_t _materialID = 0;
    uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    Triangles _triangles;
    Mat4 _mv;
};

} // namespace cc
