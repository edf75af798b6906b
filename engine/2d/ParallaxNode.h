#pragma once
// A node that moves each child by its own fraction of the node's absolute
// movement, plus a fixed offset: layered backgrounds with parallax depth.
// Each child's ratio and offset live in a PointObject record of the parallax
// array; the children are repositioned during visit whenever the node's
// absolute position changed since the last visit, and at the first visit.
//
// Children join only through the four-argument addChild (with ratio and
// offset); the plain forms add nothing.

#include "2d/Node.h"
#include "base/CArray.h"
#include "math/Vec2.h"

namespace cc {

// One child of a parallax node with its ratio and offset. The child is not
// retained: the parallax node's children list holds it, and the record goes
// when the child is removed.
class PointObject : public Ref {
public:
    static PointObject* create(const Vec2& ratio, const Vec2& offset);
    bool initWithPoint(const Vec2& ratio, const Vec2& offset);

    const Vec2& getRatio() const { return _ratio; }
    void setRatio(const Vec2& ratio) { _ratio = ratio; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    Node* getChild() const { return _child; }
    void setChild(Node* child) { _child = child; }

private:
    Vec2 _ratio;
    Vec2 _offset;
    Node* _child = nullptr;
};

class ParallaxNode : public Node {
public:
    static ParallaxNode* create();

    // Adds child at z with its ratio and offset and places it at once.
    // A null child, one that already has a parent, and this node or one of
    // its ancestors are refused with a log line.
    void addChild(Node* child, int z, const Vec2& parallaxRatio, const Vec2& positionOffset);
    // Children are added only with a ratio and an offset: these do nothing.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using Node::addChild;

    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // The records, in the order the children were added.
    const ccArray* getParallaxArray() const { return _parallaxArray; }

    ParallaxNode();
    ~ParallaxNode() override;

protected:
    // This node's position plus the positions of all its ancestors.
    Vec2 absolutePosition() const;
    // Places the record's child for the absolute position p.
    void placeChild(const PointObject* point, const Vec2& p);

    Vec2 _lastPosition;
    ccArray* _parallaxArray = nullptr;
    // False until the first visit, which always places the children: the
    // usual test against the starting last position alone would skip a node
    // that stands exactly there and leave its children unplaced.
    bool _placedOnce = false;
};

} // namespace cc
