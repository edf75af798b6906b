#pragma once
// The nesting of stencil clipping layers in the frame being drawn. Each
// layer owns one bit of the stencil buffer (layer n the bit 1 << n): opening
// it saves the stencil state in force, clears the bit over the whole target
// (sets it when inverted) and leaves GL so that what is drawn next, the
// stencil shape, sets the bit (clears it) without writing colour; then
// drawing passes only where this bit and the bits of every layer below are
// set; closing puts back the saved state. Called from custom commands in
// render order. Owned by the renderer; main (GL) thread only.

#include <cstdint>

namespace cc {

class StencilLayers {
public:
    // Layers with a bit of their own, at most (a 32-bit stencil mask).
    static constexpr int MAX_LAYERS = 32;

    // Stencil bits of the framebuffer now bound: how deep layers may nest.
    static int getStencilBits();

    // The innermost open layer, -1 when none is open.
    int getCurrentLayer() const { return _layer; }

    // Opens the next layer and prepares it for its stencil shape (see above;
    // the depth write mask is off while the shape is drawn). A layer past
    // MAX_LAYERS is counted but changes nothing in GL.
    void beginLayer(bool inverted);
    // The shape is drawn: depth writes as before the layer, and what is
    // drawn now passes only inside this layer and all below it.
    void endStencil();
    // Closes the innermost layer, putting back the stencil state it saved.
    // Nothing when no layer is open.
    void endLayer();

    // Visit time: the stencil clippers (clipping nodes and clipping layouts)
    // being visited now, nested. Each takes one bit, so a clipper nested
    // deeper than the buffer has bits draws unclipped: enterVisit() is then
    // false and counts nothing; otherwise leaveVisit() ends the visit.
    bool enterVisit()
    {
        if (_visitDepth >= getStencilBits())
            return false;
        ++_visitDepth;
        return true;
    }
    void leaveVisit() { --_visitDepth; }
    int getVisitDepth() const { return _visitDepth; }

private:
    struct Saved {
        bool stencilEnabled = false;
        uint32_t writeMask = ~0u;
        uint32_t func = 0;
        int32_t ref = 0;
        uint32_t valueMask = ~0u;
        uint32_t fail = 0;
        uint32_t passDepthFail = 0;
        uint32_t passDepthPass = 0;
        bool depthWriteMask = true;
    };

    void clearLayerBit(uint32_t bit, bool inverted);

    int _layer = -1;
    int _visitDepth = 0;
    Saved _saved[MAX_LAYERS];
};

} // namespace cc
