/*
 * Renders into a texture by attaching it to an owned framebuffer, which beginCapture pushes on the
 * render-target stack and endCapture takes off again, so grab has to come before a capture.
 */
#include "2d/drawnodes/Grabber.h"

#include "base/Log.h"
#include "renderer/RenderTargets.h"
#include "renderer/Texture2D.h"

namespace cc {

Grabber::Grabber()
{
    _FBO = RenderTargets::getInstance()->createFramebuffer();
}

Grabber::~Grabber()
{
    RenderTargets::getInstance()->deleteFramebuffer(_FBO);
}

bool Grabber::grab(Texture2D* texture)
{
    if (!texture)
        return false;
    // Just the texture's name is handed over and no reference is taken, so the caller keeps the
    // texture alive.
    const GLenum status = RenderTargets::getInstance()->attachColor(_FBO, texture->getName());
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("Grabber: could not attach the texture (framebuffer status 0x%04X)", unsigned(status));
        return false;
    }
    return true;
}

void Grabber::beginCapture(Texture2D*)
{
    if (_capturing) {
        log("Grabber: begin of a capture already open is ignored");
        return;
    }
    RenderTargets* targets = RenderTargets::getInstance();
    // Pushed before the clear, which would otherwise wipe the previous target.
    _level = targets->push(_FBO);
    _capturing = true;
    targets->clearWithColor(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0, 0, 0, 0);
}

void Grabber::endCapture(Texture2D*)
{
    if (!_capturing)
        return;
    _capturing = false;
    RenderTargets::getInstance()->popTo(_level);
}

} // namespace cc
