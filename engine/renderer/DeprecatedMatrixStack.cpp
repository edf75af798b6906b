/*
 * Forwards the old free-function calls to the model-view stack of the RenderContext singleton, and
 * keeps no state of its own.
 */
#include "renderer/DeprecatedMatrixStack.h"

#include "renderer/RenderContext.h"

namespace cc {

void kmGLPushMatrix()
{
    RenderContext::getInstance()->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void kmGLPopMatrix()
{
    RenderContext::getInstance()->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void kmGLLoadMatrix(const Mat4* pIn)
{
    if (pIn) {
        RenderContext::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, *pIn);
    }
}

void kmGLTranslatef(float x, float y, float z)
{
    // The translation goes on the right, so it applies to points before the transform already on
    // the stack.
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    RenderContext::getInstance()->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, translation);
}

} // namespace cc
