/*
 * Fills a quad command and recomputes its material id when the texture, blend function or program
 * state differs from the previous init. Both init forms share one path and differ in whether the
 * matrix is copied or read through a pointer at draw time.
 */
#include "renderer/QuadCommand.h"

#include "renderer/RenderMaterial.h"

namespace cc {

QuadCommand::QuadCommand()
{
    _type = Type::QUAD_COMMAND;
}

void QuadCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendFunc, V3F_C4B_T2F_Quad* quads, int64_t quadCount,
                       const Mat4& modelView)
{
    _mv = modelView;
    // The null matrix pointer makes getModelView use _mv and drops any pointer left by an earlier
    // initReferencingModelView.
    initReferencingModelView(globalOrder, textureID, glProgramState, blendFunc, quads, quadCount, nullptr);
}

void QuadCommand::initReferencingModelView(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                                           const BlendFunc& blendFunc, V3F_C4B_T2F_Quad* quads, int64_t quadCount,
                                           const Mat4* modelView)
{
    _globalOrder = globalOrder;
    _quads = quads;
    _quadsCount = quadCount;
    _mvSource = modelView;

    // A new command's id of 0 already fits its defaults, because a null program state yields 0.
    if (_textureID != textureID || _blendType.src != blendFunc.src || _blendType.dst != blendFunc.dst ||
        _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendFunc;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void QuadCommand::generateMaterialID()
{
    _materialID = computeMaterialID(_glProgramState, _textureID, _blendType);
}

void QuadCommand::useMaterial() const
{
    applyMaterial(_glProgramState, _textureID, _blendType, getModelView());
}

} // namespace cc
