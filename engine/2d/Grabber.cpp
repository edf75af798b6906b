/*
 * Redirects rendering into a texture through a framebuffer object of its own. First grab attaches
 * the texture, then beginCapture and endCapture enclose the drawing. All three share _oldFBO, so
 * grab must not be called between the other two, or endCapture would bind the wrong framebuffer.
 */
#include "2d/Grabber.h"

#include "base/Log.h"
#include "renderer/Texture2D.h"

namespace cc {

Grabber::Grabber()
{
    glGenFramebuffers(1, &_FBO);
}

Grabber::~Grabber()
{
    if (_FBO)
        glDeleteFramebuffers(1, &_FBO);
}

bool Grabber::grab(Texture2D* texture)
{
    if (!texture)
        return false;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    // The check applies to the framebuffer bound now, so it has to come before the old one is
    // bound again.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(_oldFBO));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("Grabber: could not attach the texture (framebuffer status 0x%04X)", unsigned(status));
        return false;
    }
    return true;
}

void Grabber::beginCapture(Texture2D*)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    // Saved because the clear colour is global GL state; endCapture puts it back.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, _oldClearColor);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Grabber::endCapture(Texture2D*)
{
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(_oldFBO));
    glClearColor(_oldClearColor[0], _oldClearColor[1], _oldClearColor[2], _oldClearColor[3]);
}

} // namespace cc
