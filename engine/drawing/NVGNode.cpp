// Vector drawing nodes.
#include "drawing/NVGNode.h"

#include "base/MainLoop.h"
#include "renderer/VectorPathRenderer.h"

#include <new>

namespace cc::extension {

namespace {
VectorPathRenderer* s_context = nullptr;
} // namespace

// ---- NVGNode ----

VectorPathRenderer* NVGNode::getNVGContext()
{
    if (!s_context) {
        s_context = VectorPathRenderer::create(VectorPathRenderer::ANTIALIAS | VectorPathRenderer::STENCIL_STROKES);
        // Its GL objects belong to the director's context: freed at its end.
        if (s_context)
            MainLoop::addPurgeHook(MainLoop::Purge::END, &NVGNode::destroyNVGContext);
    }
    return s_context;
}

void NVGNode::destroyNVGContext()
{
    delete s_context;
    s_context = nullptr;
}

void NVGNode::draw(Renderer*, const Mat4&, uint32_t) {}

} // namespace cc::extension
