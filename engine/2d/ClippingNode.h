#pragma once
// Clips its children with the stencil buffer: a stencil node (not a child)
// is drawn into one stencil bit, optionally only where its pixels are more
// opaque than an alpha threshold, and the children are drawn only where
// that bit and the bits of every enclosing clipping node are set (or, when
// inverted, where this node's bit is clear). Nested clipping nodes take
// successive bits; a node nested deeper than the stencil buffer has bits
// draws its children unclipped and says so in the log. All GL state changes
// run in custom commands in render order and are put back afterwards.

#include "2d/Node.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"

#include <GLES2/gl2.h>

namespace cc {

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
    // frames); process-wide.
    static GLint getCurrentLayer() { return s_layer; }

protected:
    void onBeforeVisit();
    void onAfterDrawStencil();
    void onAfterVisit();
    void drawFullScreenQuadClearStencil();

    Node* _stencil = nullptr;
    float _alphaThreshold = 0.0f;
    bool _inverted = false;

    bool _currentStencilEnabled = false;
    GLuint _currentStencilWriteMask = ~0u;
    GLenum _currentStencilFunc = GL_ALWAYS;
    GLint _currentStencilRef = 0;
    GLuint _currentStencilValueMask = ~0u;
    GLenum _currentStencilFail = GL_KEEP;
    GLenum _currentStencilPassDepthFail = GL_KEEP;
    GLenum _currentStencilPassDepthPass = GL_KEEP;
    GLboolean _currentDepthWriteMask = GL_TRUE;
    GLint _mask_layer_le = 0;
    GLint _maskLayer = 0;
    bool _warnedTooDeep = false;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmd;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmd;

    static GLint s_layer;
    // Clipping nodes being visited right now (visit time), to find nodes
    // nested deeper than the stencil bits.
    static int s_visitDepth;
};

} // namespace cc
