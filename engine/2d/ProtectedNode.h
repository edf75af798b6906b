#pragma once
// A node with a second, protected list of children: the parts that make up
// the node itself (the inner pieces of a widget). Protected children enter,
// exit, clean up, take colour and draw with the node like ordinary children,
// but the ordinary child operations never see them.

#include "2d/Node.h"

namespace cc {

class ProtectedNode : public Node {
public:
    static ProtectedNode* create();

    // The one- and two-argument forms take the child's own local z-order and
    // tag. A null child, a child that already has a parent, or this node or
    // an ancestor of it is refused with a log line.
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    virtual Node* getProtectedChildByTag(int tag);
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    virtual void sortAllProtectedChildren();

    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    void cleanup() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;

    // Protected children always receive this node's displayed opacity and
    // colour, whether or not the cascade is on.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    ProtectedNode();
    ~ProtectedNode() override;

protected:
    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

} // namespace cc
