/*
 * Hashes program, texture and blend function into a batching id, and sets the same material in GL
 * before a draw.
 */
#include "renderer/RenderMaterial.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

#include <xxhash.h>

namespace cc {

uint32_t computeMaterialID(const GLProgramState* state, uint32_t textureID, const BlendFunc& blend)
{
    if (!state || state->getUniformCount() > 0)
        return 0;
    GLProgram* program = state->getGLProgram();
    uint32_t key[4] = {program ? static_cast<uint32_t>(program->getProgram()) : 0u, textureID, blend.src, blend.dst};
    // The GL program name is hashed, not the state's address, so two states without uniforms
    // around one program can batch.
    return XXH32(key, sizeof(key), 0);
}

void applyMaterial(GLProgramState* state, uint32_t textureID, const BlendFunc& blend, const Mat4& modelView)
{
    GL::bindTexture2D(textureID);
    GL::blendFunc(blend.src, blend.dst);
    if (state)
        state->apply(modelView);
}

} // namespace cc
