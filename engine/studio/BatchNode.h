#pragma once
// A parent node for armatures: each run of consecutive armature children is
// drawn inside one group command, so their commands are sorted and batched
// in a render queue of their own placed at the batch node's global z-order.
// Other children are visited normally between the runs.

#include "2d/Node.h"

#include <memory>
#include <vector>
#include <string>

namespace cc {
class GroupCommand;
}

namespace ccs {

class BatchNode : public cc::Node {
public:
    static BatchNode* create();

    BatchNode();
    ~BatchNode() override;

    bool init() override;
    using cc::Node::addChild;
    void addChild(cc::Node* child, int zOrder, int tag) override;
    void addChild(cc::Node* child, int zOrder, const std::string& name) override;
    void removeChild(cc::Node* child, bool cleanup = true) override;
    void visit(cc::Renderer* renderer, const cc::Mat4& parentTransform, uint32_t parentFlags) override;
    using cc::Node::visit;
    void draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t flags) override;
    using cc::Node::draw;

    // The group command of run `run` (0: the first run of armatures); null
    // until an armature is added, and for runs not drawn yet.
    cc::GroupCommand* getGroupCommand(size_t run = 0) const
    {
        return run < _groupCommands.size() ? _groupCommands[run].get() : nullptr;
    }

protected:
    // The armature's link to this node, and the first group command.
    void adoptArmature(cc::Node* child);
    // Re-initialises run `run`'s group command at the node's global z-order,
    // adds it to the current queue and makes its queue current; false
    // without one. Each run has a command (and so a queue) of its own: one
    // command added for two runs would draw its queue, both runs, twice.
    bool generateGroupCommand(cc::Renderer* renderer, size_t run);

    std::vector<std::unique_ptr<cc::GroupCommand>> _groupCommands;
};

} // namespace ccs
