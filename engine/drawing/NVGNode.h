#pragma once
// The base of the vector drawing nodes, and the one path renderer the
// process draws them with. A plain vector node draws nothing itself.

#include "2d/Node.h"

namespace cc {
class VectorPathRenderer;
}

namespace cc::extension {

class NVGNode : public Node {
public:
    // The shared path renderer (anti-aliased, stencil strokes), made on
    // first use; null when it cannot be made (tried again on the next
    // call). The director's end frees it, with its GL objects.
    static VectorPathRenderer* getNVGContext();
    // Frees the shared renderer now, if there is one (the context it was
    // made in must be current).
    static void destroyNVGContext();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
};

} // namespace cc::extension
