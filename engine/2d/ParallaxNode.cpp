/*
 * Moves each child by its own fraction of this node's position. Every child added with a ratio
 * gets a PointObject record in _parallaxArray, and the record and the child are added and removed
 * together. On a visit, the summed position of this node and its ancestors is compared with the
 * last one used, and the children are placed again only when it changed.
 */
#include "2d/ParallaxNode.h"

#include "base/Log.h"

namespace cc {

// ---- PointObject ----

PointObject* PointObject::create(const Vec2& ratio, const Vec2& offset)
{
    return createWith<PointObject>([&](PointObject* point) { return point->initWithPoint(ratio, offset); });
}

bool PointObject::initWithPoint(const Vec2& ratio, const Vec2& offset)
{
    _ratio = ratio;
    _offset = offset;
    _child = nullptr;
    return true;
}

// ---- ParallaxNode ----

ParallaxNode::ParallaxNode()
    : _lastPosition(-100.0f, -100.0f)
{
    _parallaxArray = ccArrayNew(5);
}

ParallaxNode::~ParallaxNode()
{
    ccArrayFree(_parallaxArray);
}

ParallaxNode* ParallaxNode::create()
{
    return createWith<ParallaxNode>([](ParallaxNode*) { return true; });
}

// Adds nothing: without a ratio and an offset no record could be made for the child.
void ParallaxNode::addChild(Node*, int, int)
{
    log("ParallaxNode: add children with a parallax ratio and a position offset");
}

void ParallaxNode::addChild(Node*, int, const std::string&)
{
    log("ParallaxNode: add children with a parallax ratio and a position offset");
}

void ParallaxNode::addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset)
{
    // Checked before the record is made: a record for a child that Node then
    // refuses (null, already in a tree, an ancestor) would outlive it.
    if (!checkNewChild(child, "ParallaxNode::addChild"))
        return;

    PointObject* point = PointObject::create(ratio, offset);
    point->setChild(child);
    ccArrayAppendObjectWithResize(_parallaxArray, point);

    // Placed at once, because visit skips placing while this node stands still. The record must
    // already have its child, which placeChild dereferences.
    placeChild(point, absolutePosition());
    Node::addChild(child, z, child->getName());
}

// A child without a record is still passed on to Node.
void ParallaxNode::removeChild(Node* child, bool cleanup)
{
    for (ssize_t i = 0; i < _parallaxArray->num; ++i) {
        auto* point = static_cast<PointObject*>(_parallaxArray->arr[i]);
        if (point->getChild() == child) {
            ccArrayRemoveObjectAtIndex(_parallaxArray, i, true);
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup)
{
    ccArrayRemoveAllObjects(_parallaxArray);
    Node::removeAllChildrenWithCleanup(cleanup);
}

// Adds up positions only; the scale and rotation of ancestors are not taken into account.
Vec2 ParallaxNode::absolutePosition() const
{
    Vec2 position = _position;
    for (const Node* node = _parent; node; node = node->getParent())
        position = position + node->getPosition();
    return position;
}

void ParallaxNode::placeChild(const PointObject* point, const Vec2& p)
{
    const Vec2& ratio = point->getRatio();
    const Vec2& offset = point->getOffset();
    // Cancels the node's own shift, then adds back the scaled part. With p.x 100, ratio 0.5 and
    // offset 10 this gives -40, so the child appears at 60, which is 100 * 0.5 + 10.
    const float x = -p.x + p.x * ratio.x + offset.x;
    const float y = -p.y + p.y * ratio.y + offset.y;
    point->getChild()->setPosition(x, y);
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    const Vec2 p = absolutePosition();
    // The flag forces the first placement even when the node really is at the initial (-100,
    // -100).
    if (!_placedOnce || !p.equals(_lastPosition)) {
        for (ssize_t i = 0; i < _parallaxArray->num; ++i)
            placeChild(static_cast<PointObject*>(_parallaxArray->arr[i]), p);
        _lastPosition = p;
        _placedOnce = true;
    }
    // Runs after the placing, so that the children are visited at their new positions.
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace cc
