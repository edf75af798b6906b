#pragma once
// The debug view of a world: its shapes and joints drawn into a node of the
// world's scene, redrawn after every update while the world's debug mask is
// not 0. The node leaves the scene when the drawer is deleted.

#include "2d/Node.h"
#include "base/Types.h"
#include "renderer/CustomCommand.h"

#include <vector>

namespace cc {

class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;

// Filled polygons, thick segments and dots in scene coordinates, drawn with
// the position-colour program in one call.
class PhysicsDebugNode : public Node {
public:
    static PhysicsDebugNode* create();

    void clear();
    void drawDot(const Vec2& center, float radius, const Color4F& color);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // A convex polygon with a border of the given width.
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    // Triangles queued so far (three vertices each).
    size_t getTriangleCount() const { return _vertices.size() / 3; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
    };
    void addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4F& color);
    void onDraw(const Mat4& transform);

    std::vector<Vertex> _vertices;
    CustomCommand _command;
};

class PhysicsDebugDraw {
public:
    explicit PhysicsDebugDraw(PhysicsWorld& world);
    virtual ~PhysicsDebugDraw();

    virtual bool begin();
    virtual void end() {}
    virtual void drawShape(PhysicsShape& shape);
    virtual void drawJoint(PhysicsJoint& joint);
    virtual void drawContact() {}

    PhysicsDebugNode* getDrawNode() const { return _drawNode; }

protected:
    PhysicsDebugNode* _drawNode = nullptr;
    PhysicsWorld& _world;
};

} // namespace cc
