// A clipping rectangle switched on or off while its frame is drawn (by a
// command of its own content, as a script's draw handler may): the scissor
// state after the frame is the one before it, and the renderer's scissor
// stack is empty.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/drawnodes/ClippingRectangleNode.h"
#include "renderer/CustomCommand.h"
#include "renderer/ScissorStack.h"

using namespace cc;
using namespace corvid::test;

namespace {

// Switches a clipping rectangle's clipping from a command in its draw.
class ClipSwitchNode : public Node {
public:
    static ClipSwitchNode* create(ClippingRectangleNode* target, bool enable)
    {
        auto* n = new ClipSwitchNode();
        n->init();
        n->autorelease();
        n->_target = target;
        n->_enable = enable;
        return n;
    }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        _command.init(_globalZOrder);
        _command.func = [this]() { _target->setClippingEnabled(_enable); };
        renderer->addCommand(&_command);
    }

private:
    ClippingRectangleNode* _target = nullptr;
    bool _enable = false;
    CustomCommand _command;
};

class ClippingRectangleSwitchTest : public DrawNodeRenderTest {};

TEST_F(ClippingRectangleSwitchTest, SwitchedDuringTheFrameLeavesTheScissorAsBefore)
{
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "switched off" : "switched on");
        ClippingRectangleNode* clip = keep(ClippingRectangleNode::create(Rect(8, 8, 20, 20)));
        clip->setClippingEnabled(before);
        clip->addChild(ClipSwitchNode::create(clip, !before));
        glEnable(GL_SCISSOR_TEST);
        glScissor(1, 2, 3, 4);
        glDisable(GL_SCISSOR_TEST);
        frame(clip);
        EXPECT_EQ(!before, clip->isClippingEnabled());
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        GLint box[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(1, box[0]);
        EXPECT_EQ(2, box[1]);
        EXPECT_EQ(3, box[2]);
        EXPECT_EQ(4, box[3]);
        EXPECT_TRUE(renderer->getScissorStack().empty());
    }
}

} // namespace
