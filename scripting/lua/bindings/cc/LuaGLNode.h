#pragma once
// A node whose drawing is a Lua handler's raw GL calls. It draws nothing
// itself: its custom command runs, in the command's place in the render
// order, the Lua handler recorded for it (handler kind GLNODE_DRAW), which
// receives the node's model-view matrix as a 16-entry array and the draw
// flags.

#include "2d/Node.h"
#include "renderer/CustomCommand.h"

namespace cc {

class GLNode : public Node {
public:
    // A new node, autoreleased; null when allocation fails.
    static GLNode* create();

    // Queues the command. The renderer keeps the node alive until its pass
    // has ended, so a handler may remove this or any other GL node.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Calls the node's handler, if any, with the director's model-view set
    // to `transform`; afterwards the GL state cache is told that the
    // handler may have changed the program, blending, textures and
    // attributes, and no buffer is left bound for the engine's client-side
    // arrays.
    void onDraw(const Mat4& transform, uint32_t flags);

protected:
    CustomCommand _customCommand;
};

} // namespace cc
