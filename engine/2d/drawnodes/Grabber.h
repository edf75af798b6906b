#pragma once
// Redirects rendering into a texture through a framebuffer of its own: the
// capture step of the grid effects.

#include "base/Ref.h"

#include <GLES2/gl2.h>

#include <cstddef>

namespace cc {

class Texture2D;

class Grabber : public Ref {
public:
    // Generates the framebuffer.
    Grabber();
    ~Grabber() override;

    // Attaches the texture as the framebuffer's colour target; false when the
    // framebuffer is then not complete. The bound framebuffer is kept.
    bool grab(Texture2D* texture);
    // Binds the framebuffer on the render-target stack and clears it to
    // transparent black, colour and depth (the clear values in force are
    // kept); endCapture puts back the framebuffer bound before.
    void beginCapture(Texture2D* texture);
    void endCapture(Texture2D* texture);

    GLuint getFramebuffer() const { return _FBO; }

protected:
    GLuint _FBO = 0;
    // The render-target stack's level of the open capture.
    size_t _level = 0;
    bool _capturing = false;
};

} // namespace cc
