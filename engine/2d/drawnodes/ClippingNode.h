#pragma once
// Clips its children with the stencil buffer: a stencil node (not a child)
// is drawn into one stencil bit, optionally only where its pixels are more
// opaque than an alpha threshold, and the children are drawn only where
// that bit and the bits of every enclosing clipping node are set (or, when
// inverted, where this node's bit is clear). Nested clipping nodes take
// successive bits; a node nested deeper than the stencil buffer has bits
// draws its children unclipped and says so in the log. The renderer's
// stencil layers do the GL work, from custom commands in render order, and
// put the stencil state back afterwards.

#include "2d/Node.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"

#include <GLES2/gl2.h>

namespace cc {

class StencilLayers;

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    ClippingNode() = default;
    ~ClippingNode() override;

    // ---- operations added by ClippingNode ----
    // True when the node has children (only then is anything drawn).
    virtual bool hasContent() const;
    virtual bool init(Node* stencil);

    bool init() override;

    Node* getStencil() const { return _stencil; }
    void setStencil(Node* stencil);
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float alphaThreshold) { _alphaThreshold = alphaThreshold; }
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // The stencil layer of the clipping node being drawn (-1 between
    // frames), kept by the renderer's stencil layers.
    static GLint getCurrentLayer();

protected:
    void onBeforeVisit();
    void onAfterDrawStencil();
    void onAfterVisit();

    Node* _stencil = nullptr;
    float _alphaThreshold = 0.0f;
    bool _inverted = false;
    bool _warnedTooDeep = false;

    // The stencil layers of the renderer that visited the node last, for
    // its commands.
    StencilLayers* _stencilLayers = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmd;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmd;
};

} // namespace cc
