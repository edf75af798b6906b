#pragma once
// A parent node for armatures: each run of consecutive armature children is
// drawn inside one group command, so their commands are sorted and batched
// in a render queue of their own placed at the batch node's global z-order.
// Other children are visited normally between the runs.

#include "2d/Node.h"

#include <memory>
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

    // Null until the first armature is added.
    cc::GroupCommand* getGroupCommand() const { return _groupCommand.get(); }

protected:
    // The armature's link to this node, and the group command on the first.
    void adoptArmature(cc::Node* child);
    // Re-initialises the group command at the node's global z-order, adds it
    // to the current queue and makes its queue current; false without one.
    bool generateGroupCommand(cc::Renderer* renderer);

    std::unique_ptr<cc::GroupCommand> _groupCommand;
};

} // namespace ccs
