#include "renderer/QuadCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

#include <xxhash.h>

namespace cc {

QuadCommand::QuadCommand()
{
    _type = Type::QUAD_COMMAND;
}

void QuadCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendFunc, V3F_C4B_T2F_Quad* quads, int64_t quadCount,
                       const Mat4& modelView)
{
    _globalOrder = globalOrder;
    _quads = quads;
    _quadsCount = quadCount;
    _mv = modelView;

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
    // A state with uniform values of its own can differ between commands in
    // ways the hash cannot see: never batch it.
    if (!_glProgramState || _glProgramState->getUniformCount() > 0) {
        _materialID = 0;
        return;
    }
    GLProgram* program = _glProgramState->getGLProgram();
    uint32_t key[4] = {program ? static_cast<uint32_t>(program->getProgram()) : 0u, _textureID,
                       _blendType.src, _blendType.dst};
    _materialID = XXH32(key, sizeof(key), 0);
}

void QuadCommand::useMaterial() const
{
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState)
        _glProgramState->apply(_mv);
}

} // namespace cc
