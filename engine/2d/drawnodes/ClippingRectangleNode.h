#pragma once
// Clips its children to an axis-aligned rectangle (in its own space) with
// the scissor test; inside another enabled one, to the intersection of
// both. The renderer's scissor stack does the GL work, from custom commands
// in render order, and puts back the scissor state in force before the node.

#include "2d/Node.h"
#include "renderer/CustomCommand.h"

namespace cc {

class ScissorStack;

class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    ClippingRectangleNode() = default;

    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }

    // The clipping rectangle in world points: the region's corners taken
    // through the node's transform, cut by every enabled clipping rectangle
    // above it; zero-sized when they do not meet.
    Rect getWorldClippingRect() const;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    Rect worldRegion() const;

    Rect _clippingRegion;
    bool _clippingEnabled = true;
    // The scissor stack of the renderer that visited the node last, and
    // whether the node's begin command pushed on it (so that its end pops
    // only then, should clipping be switched in between).
    ScissorStack* _scissorStack = nullptr;
    bool _pushedScissor = false;

    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;
};

} // namespace cc
