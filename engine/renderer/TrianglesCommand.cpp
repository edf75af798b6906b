/*
 * Fills a reusable triangles command and caches its material id, so repeating init with an
 * unchanged material costs only comparisons.
 */
#include "renderer/TrianglesCommand.h"

#include "renderer/RenderMaterial.h"

namespace cc {

TrianglesCommand::TrianglesCommand()
{
    _type = Type::TRIANGLES_COMMAND;
}

void TrianglesCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, const Triangles& triangles, const Mat4& modelView)
{
    _globalOrder = globalOrder;
    // Copies the pointers, not the arrays: vertices and indices must outlive the draw.
    _triangles = triangles;
    _mv = modelView;
    // A first init with texture 0, null state and BlendFunc::DISABLE matches the member defaults,
    // so the id stays 0.
    if (_textureID != textureID || _blendType != blendType || _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void TrianglesCommand::generateMaterialID()
{
    // The matrix is left out, so commands with equal ids may differ in it.
    _materialID = computeMaterialID(_glProgramState, _textureID, _blendType);
}

void TrianglesCommand::useMaterial() const
{
    applyMaterial(_glProgramState, _textureID, _blendType, _mv);
}

} // namespace cc
