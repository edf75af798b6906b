#include "2d/ProtectedNode.h"

#include "2d/Camera.h"
#include "2d/Scene.h"
#include "2d/SceneContext.h"

namespace cc {

ProtectedNode::ProtectedNode() = default;

ProtectedNode::~ProtectedNode()
{
    // A protected child that someone else keeps alive must not point back at
    // this node once it is gone.
    for (Node* child : _protectedChildren)
        child->setParent(nullptr);
    _protectedChildren.clear();
}

ProtectedNode* ProtectedNode::create()
{
    return createWith<ProtectedNode>([](ProtectedNode* n) { return n->init(); });
}

void ProtectedNode::addProtectedChild(Node* child)
{
    if (!checkNewChild(child, "addProtectedChild"))
        return;
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder)
{
    if (!checkNewChild(child, "addProtectedChild"))
        return;
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag)
{
    if (!checkNewChild(child, "addProtectedChild"))
        return;
    // Unlike an ordinary child's, the z-order goes through the public
    // setter (which tells the event dispatcher).
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    appendChild(_protectedChildren, _reorderProtectedChildDirty, child);

    // Unlike an ordinary child's, the bodies join the world of the nearest
    // physics scene at or above this node, as they are: the child's
    // transform is not pushed into them first.
    if (Scene::getPhysicsSceneCount() > 0) {
        for (Node* n = this; n != nullptr; n = n->getParent()) {
            auto* scene = dynamic_cast<Scene*>(n);
            if (scene && scene->getPhysicsWorld()) {
                scene->addChildToPhysicsWorld(child);
                break;
            }
        }
    }

    // The child's enter runs scripts, which may remove and release the
    // child, or this node: both live until it returns.
    RefHold holdSelf(this);
    RefHold holdChild(child);
    enterAddedChild(child);
}

Node* ProtectedNode::getProtectedChildByTag(int tag)
{
    return findChildByTag(_protectedChildren, tag);
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup)
{
    if (child == nullptr)
        return;
    removeChildFromList(_protectedChildren, child, cleanup);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup)
{
    if (Node* child = getProtectedChildByTag(tag))
        removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren()
{
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup)
{
    removeAllFromList(_protectedChildren, cleanup);
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder)
{
    // Unlike reorderChild: a null child is ignored without a log line, and
    // the z-order goes through the public setter.
    if (child == nullptr)
        return;
    stampReorderedChild(_reorderProtectedChildDirty, child);
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren()
{
    sortChildList(_protectedChildren, _reorderProtectedChildDirty);
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Unlike a plain node, a protected node outside the camera's mask skips
    // its whole subtree.
    if (!_visible || !isVisitableByVisitingCamera())
        return;

    uint32_t flags = processParentFlags(parentTransform, parentFlags);

    SceneContext* director = SceneContext::getInstance();
    director->pushModelView(_modelViewTransform);

    sortAllChildren();
    sortAllProtectedChildren();

    // The ordinary, then the protected children of negative z-order; this
    // node; then the rest of the protected, then of the ordinary children.
    const bool planar = MathUtil::isPlanarAffine(_modelViewTransform.m);
    const ssize_t i = visitChildList(_children, 0, true, renderer, flags, planar);
    const ssize_t j = visitChildList(_protectedChildren, 0, true, renderer, flags, planar);
    draw(renderer, _modelViewTransform, flags);
    visitChildList(_protectedChildren, j, false, renderer, flags, planar);
    visitChildList(_children, i, false, renderer, flags, planar);

    director->popModelView();
}

// The life cycle and the colour reach the protected children after the
// node and its ordinary children.

void ProtectedNode::cleanup()
{
    Node::cleanup();
    forEachChild(_protectedChildren, &Node::cleanup);
}

void ProtectedNode::onEnter()
{
    Node::onEnter();
    // The node's own enter handler may have taken it out of the scene again.
    if (_running)
        forEachChild(_protectedChildren, &Node::onEnter);
}

void ProtectedNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    forEachChild(_protectedChildren, &Node::onEnterTransitionDidFinish);
}

void ProtectedNode::onExit()
{
    Node::onExit();
    forEachChild(_protectedChildren, &Node::onExit);
}

void ProtectedNode::onExitTransitionDidStart()
{
    Node::onExitTransitionDidStart();
    forEachChild(_protectedChildren, &Node::onExitTransitionDidStart);
}

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Node::updateDisplayedOpacity(parentOpacity);
    passDisplayedOpacity(_protectedChildren, _displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor)
{
    Node::updateDisplayedColor(parentColor);
    passDisplayedColor(_protectedChildren, _displayedColor);
}

void ProtectedNode::disableCascadeOpacity()
{
    Node::disableCascadeOpacity();
    passDisplayedOpacity(_protectedChildren, 255);
}

void ProtectedNode::disableCascadeColor()
{
    Node::disableCascadeColor();
    passDisplayedColor(_protectedChildren, Color3B::WHITE);
}

} // namespace cc
