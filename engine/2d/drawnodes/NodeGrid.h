#pragma once
// A node that hosts a grid effect: while its grid is active, the target
// node and the children are rendered into the grid's texture and the
// texture is drawn through the grid's mesh; otherwise they draw as under a
// plain node.

#include "2d/drawnodes/Grid.h"
#include "2d/Node.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"

namespace cc {

class NodeGrid : public Node {
public:
    static NodeGrid* create();
    // A node grid around a target; the grid takes the bounding rectangle
    // as a whole.
    static NodeGrid* create(const Rect& rect);

    NodeGrid() = default;
    ~NodeGrid() override;

    GridBase* getGrid() { return _nodeGrid; }
    const GridBase* getGrid() const { return _nodeGrid; }
    void setGrid(GridBase* grid);
    // Drawn inside the grid besides the children; not a child.
    void setTarget(Node* target);
    Node* getTarget() const { return _gridTarget; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    void onGridBeginDraw();
    void onGridEndDraw();

    Node* _gridTarget = nullptr;
    // Set while the node is visited: a target that leads back to the node
    // (itself, or an ancestor) is not followed round again.
    bool _visiting = false;
    GridBase* _nodeGrid = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _gridBeginCommand;
    CustomCommand _gridEndCommand;
};

} // namespace cc
