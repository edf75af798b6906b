/*
 * Creates off-screen framebuffers, switches between them through a stack of saved bindings, and
 * clears, reads or draws on whichever is bound. A push asks GL for the binding in force, saves it
 * as an entry and returns that entry's index, which popTo takes to get back. Pushes and pops must
 * therefore nest, while the drawing calls act on the current binding without checking it. The
 * create and attach calls bind a framebuffer for a moment and leave the stack alone.
 */
#include "renderer/RenderTargets.h"

#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2ext.h>

namespace cc {

RenderTargets* RenderTargets::getInstance()
{
    // The object belongs to the renderer, so the context and its renderer must exist before this
    // is called.
    return &RenderContext::getInstance()->getRenderer()->getRenderTargets();
}

// Deep enough for every nesting met in practice: pushes never allocate
// during a frame.
RenderTargets::RenderTargets()
{
    _stack.reserve(16);
}

GLuint RenderTargets::createFramebuffer()
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    return framebuffer;
}

void RenderTargets::deleteFramebuffer(GLuint framebuffer)
{
    if (framebuffer)
        glDeleteFramebuffers(1, &framebuffer);
}

void RenderTargets::deleteRenderbuffer(GLuint renderbuffer)
{
    if (renderbuffer)
        glDeleteRenderbuffers(1, &renderbuffer);
}

GLenum RenderTargets::createTextureTarget(GLuint texture, GLenum depthStencilFormat, int w, int h,
                                          GLuint* framebuffer, GLuint* depthRenderbuffer)
{
    // Saved so that a target can be made in the middle of a capture without redirecting its
    // drawing.
    GLint oldFBO = 0;
    GLint oldRBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);

    *framebuffer = 0;
    *depthRenderbuffer = 0;
    glGenFramebuffers(1, framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, depthRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, *depthRenderbuffer);
        // OpenGL ES 2 needs attachments of equal size, so w and h have to match the texture or the
        // status comes back incomplete.
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *depthRenderbuffer);
        // A packed format holds both depth and stencil, and ES 2 has no combined attachment point,
        // so the same renderbuffer is attached twice.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, *depthRenderbuffer);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(oldRBO));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO));
    return status;
}

GLenum RenderTargets::attachColor(GLuint framebuffer, GLuint texture)
{
    GLint oldFBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO));
    return status;
}

void RenderTargets::attachColorToBound(GLuint texture)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

void RenderTargets::discardErrors()
{
    // GL can hold several error flags and returns one per call, hence the loop.
    while (glGetError() != GL_NO_ERROR) {
    }
}

size_t RenderTargets::pushEntry(GLuint framebuffer, bool saveViewport)
{
    Entry entry{};
    entry.restoresViewport = saveViewport;
    if (saveViewport)
        glGetIntegerv(GL_VIEWPORT, entry.previousViewport);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    entry.previousFramebuffer = GLuint(previous);
    // The size before the push is the index of the new entry, which is what popTo expects.
    const size_t level = _stack.size();
    _stack.push_back(entry);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return level;
}

size_t RenderTargets::push(GLuint framebuffer)
{
    return pushEntry(framebuffer, false);
}

size_t RenderTargets::pushRestoringViewport(GLuint framebuffer)
{
    return pushEntry(framebuffer, true);
}

size_t RenderTargets::push(GLuint framebuffer, GLint x, GLint y, GLsizei w, GLsizei h)
{
    const size_t level = pushEntry(framebuffer, true);
    glViewport(x, y, w, h);
    return level;
}

void RenderTargets::restore(const Entry& entry)
{
    glBindFramebuffer(GL_FRAMEBUFFER, entry.previousFramebuffer);
    if (entry.restoresViewport)
        glViewport(entry.previousViewport[0], entry.previousViewport[1], entry.previousViewport[2],
                   entry.previousViewport[3]);
}

// Only the entry at level is restored, because the ones above it describe states inside that
// capture. After pushes that returned 0, 1 and 2, popTo(1) drops entries 1 and 2 and binds what
// was in force before push 1.
void RenderTargets::popTo(size_t level)
{
    if (level >= _stack.size()) {
        log("RenderTargets: pop of a level not on the stack is ignored");
        return;
    }
    // Copied because the resize destroys the entry.
    const Entry entry = _stack[level];
    _stack.resize(level);
    restore(entry);
}

void RenderTargets::pop()
{
    if (_stack.empty()) {
        log("RenderTargets: pop of an empty stack is ignored");
        return;
    }
    popTo(_stack.size() - 1);
}

GLuint RenderTargets::boundFramebuffer() const
{
    // Asks GL and not the stack, so a framebuffer bound by other code is reported too.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return GLuint(bound);
}

void RenderTargets::setViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    glViewport(x, y, w, h);
}

void RenderTargets::clear(GLbitfield flags, float r, float g, float b, float a, float depth, int stencil)
{
    GLfloat oldClearColor[4] = {0, 0, 0, 0};
    GLfloat oldDepthClearValue = 0;
    GLint oldStencilClearValue = 0;
    // For a buffer not named in flags, nothing is queried or changed and its arguments are
    // ignored.
    if (flags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldClearColor);
        glClearColor(r, g, b, a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepthClearValue);
        glClearDepthf(depth);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencilClearValue);
        glClearStencil(stencil);
    }
    glClear(flags);
    if (flags & GL_COLOR_BUFFER_BIT)
        glClearColor(oldClearColor[0], oldClearColor[1], oldClearColor[2], oldClearColor[3]);
    if (flags & GL_DEPTH_BUFFER_BIT)
        glClearDepthf(oldDepthClearValue);
    if (flags & GL_STENCIL_BUFFER_BIT)
        glClearStencil(oldStencilClearValue);
}

void RenderTargets::clear(GLbitfield flags)
{
    glClear(flags);
}

void RenderTargets::clearWithColor(GLbitfield flags, float r, float g, float b, float a)
{
    GLfloat oldClearColor[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, oldClearColor);
    glClearColor(r, g, b, a);
    glClear(flags);
    glClearColor(oldClearColor[0], oldClearColor[1], oldClearColor[2], oldClearColor[3]);
}

// out must hold w * h * 4 bytes.
void RenderTargets::readPixels(int w, int h, unsigned char* out)
{
    GLint oldPack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldPack);
    // With an alignment of 8, a row of 3 pixels (12 bytes) would be padded to 16 and overrun a
    // tightly sized buffer; 1 rules out padding for every width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ALIGNMENT, oldPack);
}

bool RenderTargets::setDepthTest(bool enabled)
{
    const bool was = glIsEnabled(GL_DEPTH_TEST) != GL_FALSE;
    if (enabled)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    return was;
}

void RenderTargets::unbindBuffers()
{
    // The vertex array object goes first: the index buffer binding is part of it, so clearing that
    // binding while one is bound would strip the object of its indices.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void RenderTargets::drawClientMesh(const GLfloat* positions, const GLfloat* texCoords, const GLushort* indices,
                                   int indexCount)
{
    // With no buffers bound, GL takes these pointers as client memory and reads them during
    // glDrawElements, so the arrays must stay valid until then. Both attributes must already be
    // enabled, and indexCount counts indices, three per triangle.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawElements(GL_TRIANGLES, GLsizei(indexCount), GL_UNSIGNED_SHORT, indices);
}

} // namespace cc
