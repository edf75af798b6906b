#include "renderer/StencilLayers.h"

#include "math/Mat4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2.h>

namespace cc {

int StencilLayers::getStencilBits()
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    return bits;
}

void StencilLayers::clearLayerBit(uint32_t bit, bool inverted)
{
    glStencilFunc(GL_NEVER, GLint(bit), bit);
    glStencilOp(!inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);

    // A quad over the whole clip space, whose fragments all fail the
    // stencil test and so only write the bit.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (!program)
        return;
    const GLfloat color[4] = {1, 1, 1, 1};
    program->use();
    program->setUniformLocationWith4fv(program->getUniformLocationForName("u_color"), color, 1);
    program->setUniformLocationWithMatrix4fv(program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX),
                                             Mat4::IDENTITY.m, 1);
    GL::bindVAO(0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    // Drawn from a buffer object made for the draw, not from client memory:
    // no attribute is left naming this call's stack, and a driver that takes
    // a client array for a buffer object (Mesa's no-op driver under its
    // threaded context writes flags past the array's start) never writes
    // into our memory.
    static const GLfloat vertices[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STREAM_DRAW);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    if (Renderer* renderer = Renderer::getCountingRenderer())
        renderer->addDrawnBatches(1, 4);
}

void StencilLayers::beginLayer(bool inverted)
{
    ++_layer;
    if (_layer >= MAX_LAYERS)
        return;
    const uint32_t bit = 1u << _layer;

    Saved& saved = _saved[_layer];
    saved.stencilEnabled = glIsEnabled(GL_STENCIL_TEST) != GL_FALSE;
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    saved.writeMask = uint32_t(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    saved.func = uint32_t(value);
    glGetIntegerv(GL_STENCIL_REF, &value);
    saved.ref = value;
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    saved.valueMask = uint32_t(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    saved.fail = uint32_t(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    saved.passDepthFail = uint32_t(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    saved.passDepthPass = uint32_t(value);

    glEnable(GL_STENCIL_TEST);
    glStencilMask(bit);
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    saved.depthWriteMask = depthWrite != GL_FALSE;
    glDepthMask(GL_FALSE);

    // Clear this layer's bit everywhere (set it everywhere when inverted).
    clearLayerBit(bit, inverted);

    // The shape's own fragments then set (clear) the bit, writing no colour.
    glStencilFunc(GL_NEVER, GLint(bit), bit);
    glStencilOp(!inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
}

void StencilLayers::endStencil()
{
    if (_layer < 0 || _layer >= MAX_LAYERS)
        return;
    const uint32_t bit = 1u << _layer;
    const uint32_t bitAndBelow = bit | (bit - 1);
    glDepthMask(_saved[_layer].depthWriteMask ? GL_TRUE : GL_FALSE);
    glStencilFunc(GL_EQUAL, GLint(bitAndBelow), bitAndBelow);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilLayers::endLayer()
{
    if (_layer < 0)
        return;
    if (_layer < MAX_LAYERS) {
        const Saved& saved = _saved[_layer];
        glStencilFunc(saved.func, saved.ref, saved.valueMask);
        glStencilOp(saved.fail, saved.passDepthFail, saved.passDepthPass);
        glStencilMask(saved.writeMask);
        if (!saved.stencilEnabled)
            glDisable(GL_STENCIL_TEST);
    }
    --_layer;
}

} // namespace cc
