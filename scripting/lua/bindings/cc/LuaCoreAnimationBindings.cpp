// The sprite-frame and frame-animation classes of the core module, the camera
// actions and the action manager.

#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "2d/SpriteFrame.h"

namespace cc {

using namespace lua;

namespace {

const MethodRow kSpriteFrameRows[] = {
    row<SINGLE>("getRect", M<&SpriteFrame::getRect>{}),
};

} // namespace

namespace lua {

void declareAnimationClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<SpriteFrame>("cc.Ref", kSpriteFrameRows));
}

} // namespace lua

} // namespace cc
