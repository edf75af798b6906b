// The drawing classes of the core module: the protected node, the shader
// program state, the draw node and the sprite batch.

#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "2d/DrawNode.h"
#include "2d/SpriteBatchNode.h"
#include "renderer/GLProgramState.h"

namespace cc {

using namespace lua;

namespace {

const MethodRow kDrawNodeRows[] = {
    row<SINGLE>("create", S<&DrawNode::create>{}),
};
const MethodRow kSpriteBatchNodeRows[] = {
    row<SINGLE>("create", S<static_cast<SpriteBatchNode* (*)(const std::string&, ssize_t)>(&SpriteBatchNode::create)>{}),
    spriteBatchNodeBlendRow(),
    spriteBatchNodeGetDescendantsRow(),
};
const MethodRow kGLProgramStateRows[] = {
    row<SINGLE>("getOrCreateWithGLProgram", S<&GLProgramState::getOrCreateWithGLProgram>{}),
    row<SINGLE>("getOrCreateWithGLProgramName", S<&GLProgramState::getOrCreateWithGLProgramName>{}),
};

} // namespace

namespace lua {

void declareDrawClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<SpriteBatchNode>("cc.Node", kSpriteBatchNodeRows));
    out.push_back(declareClass<DrawNode>("cc.Node", kDrawNodeRows).withHandRows(kDrawNodeHandRows));
    out.push_back(declareClass<GLProgramState>("cc.Ref", kGLProgramStateRows).withHandRows(kGLProgramStateHandRows));
}

} // namespace lua

} // namespace cc
