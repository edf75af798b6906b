#pragma once
// A headless OpenGL ES 2.0 context for the benchmarks: the engine's own
// off-screen renderer (EGL on Mesa, a framebuffer object with RGBA8 colour
// and 24-bit depth with 8-bit stencil) of the asked size, current on the
// calling thread for the whole run.

#include "base/Configuration.h"
#include "linux/ES2Renderer.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"

#include <GLES2/gl2.h>

#include <memory>

namespace corvid::bench {

class HeadlessContext {
public:
    HeadlessContext(int width, int height)
        : _renderer(cc::ES2Renderer::createHeadless(cc::ES2Renderer::FORMAT_DEPTH24_STENCIL8,
                                                    cc::ES2Renderer::FORMAT_RGBA8, nullptr, false, 0))
    {
        _ok = _renderer && _renderer->resizeFromLayer(width, height);
        if (_ok)
            glViewport(0, 0, width, height);
    }

    bool ok() const { return _ok; }

    // What the engine reads of the context before it draws: the extension
    // list and GL limits, and a state cache that knows nothing yet.
    static void readGLInfo()
    {
        cc::GLExtensions::reload();
        cc::Configuration::GLReader reader;
        reader.getString = [](unsigned int name) { return glGetString(name); };
        reader.getIntegerv = [](unsigned int name, int* value) { glGetIntegerv(name, value); };
        cc::Configuration::getInstance()->gatherGPUInfo(reader);
        cc::GL::invalidateStateCache();
    }

private:
    std::unique_ptr<cc::ES2Renderer> _renderer;
    bool _ok = false;
};

} // namespace corvid::bench
