#include "lua/bindings/cc/LuaGLNode.h"

#include "director/Director.h"
#include "lua/LuaEngine.h"
#include "lua/LuaHeaders.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2.h>

#include <new>

namespace cc {

GLNode* GLNode::create()
{
    auto* node = new (std::nothrow) GLNode();
    if (node)
        node->autorelease();
    return node;
}

void GLNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    _customCommand.init(_globalZOrder);
    Mat4 copy = transform;
    _customCommand.func = [this, copy, flags]() { onDraw(copy, flags); };
    // Held until the command runs: a node freed before the flush would
    // otherwise be called through a dangling pointer.
    renderer->retainUntilRendered(this);
    renderer->addCommand(&_customCommand);
}

void GLNode::onDraw(const Mat4& transform, uint32_t flags)
{
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(this, ScriptHandlerMgr::HandlerType::GLNODE_DRAW);
    if (!handler)
        return;
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->getLuaState();
    // The plain handler call leaves the director's model-view as it was; it
    // is loaded with this node's transform so that the immediate drawing
    // functions, which read it, draw where the node is.
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, transform);
    // The handler works on the default vertex state, not on a vertex array
    // object of the renderer's.
    GL::bindVAO(0);

    lua_newtable(L);
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, lua_Number(transform.m[i]));
        lua_rawseti(L, -2, i + 1);
    }
    stack->pushInt(int(flags));
    stack->executeFunctionByHandler(handler, 2);
    stack->clean();

    GL::forgetOutsideChanges();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

} // namespace cc
