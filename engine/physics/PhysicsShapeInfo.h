#pragma once
// The Chipmunk shapes behind one engine shape. Detached shapes sit on one
// process-wide static body that never enters a space; each Chipmunk shape
// points back at its record through its user data, so that collision
// callbacks and queries find the engine shape of anything Chipmunk reports.

#include <chipmunk/chipmunk.h>

#include <vector>

namespace cc {

class PhysicsShape;

class PhysicsShapeInfo {
public:
    explicit PhysicsShapeInfo(PhysicsShape* shape);
    ~PhysicsShapeInfo();
    PhysicsShapeInfo(const PhysicsShapeInfo&) = delete;
    PhysicsShapeInfo& operator=(const PhysicsShapeInfo&) = delete;

    // Takes ownership of a new Chipmunk shape (null is ignored).
    void add(cpShape* shape);
    // Moves every Chipmunk shape to `body` (the shared static body for null).
    // The shapes must be out of any space.
    void setBody(cpBody* body);
    cpBody* getBody() const { return _body; }
    // The Chipmunk group given to every shape (0: none).
    void setGroup(cpGroup group);
    cpGroup getGroup() const { return _group; }

    PhysicsShape* getShape() const { return _shape; }
    const std::vector<cpShape*>& getShapes() const { return _shapes; }

    // The record of a Chipmunk shape made by some PhysicsShapeInfo, or null.
    static PhysicsShapeInfo* lookup(const cpShape* shape);
    static cpBody* getSharedBody();

private:
    std::vector<cpShape*> _shapes;
    PhysicsShape* _shape;
    cpBody* _body;
    cpGroup _group = CP_NO_GROUP;
};

} // namespace cc
