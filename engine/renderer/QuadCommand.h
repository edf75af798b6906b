#pragma once
// Draws an array of quads owned by the issuing node with one texture, program
// state and blend function. Consecutive quad commands with the same non-zero
// material id are drawn by the renderer with one draw call.

#include "base/Types.h"
#include "math/Mat4.h"
#include "renderer/RenderCommand.h"
#include "renderer/VertexTypes.h"

#include <cstdint>

namespace cc {

class GLProgramState;

class QuadCommand : public RenderCommand {
public:
    QuadCommand();
    ~QuadCommand() override = default;

    // Stores the order, the quads and the matrix; recomputes the material id
    // only when the texture, blend function or program state changed.
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
              const BlendFunc& blendFunc, V3F_C4B_T2F_Quad* quads, int64_t quadCount,
              const Mat4& modelView);

    // As init, without copying the matrix: the renderer reads *modelView
    // when it draws. For a node passing its own model-view matrix, which
    // lives as long as the node's command and changes only at its next
    // visit (a 64-byte copy and a cache line less per sprite and frame).
    void initReferencingModelView(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                                  const BlendFunc& blendFunc, V3F_C4B_T2F_Quad* quads, int64_t quadCount,
                                  const Mat4* modelView);

    // Binds the texture on unit 0, sets the blend function and applies the
    // program state with the command's matrix.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    uint32_t getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    int64_t getQuadCount() const { return _quadsCount; }
    const Mat4& getModelView() const { return _mvSource ? *_mvSource : _mv; }

    // Quads whose positions are in the renderer's space already (the
    // renderer's own runs of quads, moved when they were added): copied into
    // the batch as they are. The matrix still goes to the program state.
    void setPretransformed(bool value) { _pretransformed = value; }
    bool isPretransformed() const { return _pretransformed; }
    // For the owner of a run that grows (or moves) after the command was
    // added.
    void setQuads(V3F_C4B_T2F_Quad* quads, int64_t count)
    {
        _quads = quads;
        _quadsCount = count;
    }

    // 0 (never batched) when the program state carries uniform values of its
    // own; otherwise a hash of program, texture and blend factors.
    void generateMaterialID();

protected:
    uint32_t _materialID = 0;
    uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    V3F_C4B_T2F_Quad* _quads = nullptr;
    int64_t _quadsCount = 0;
    // The referenced matrix, or null when the copy in _mv counts.
    const Mat4* _mvSource = nullptr;
    bool _pretransformed = false;
    Mat4 _mv;
};

} // namespace cc
