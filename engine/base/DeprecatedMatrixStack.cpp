/*
 * Forwards free matrix functions to the shared Director's modelview stack; a translation
 * multiplies the top matrix from the right, and loading from a null pointer leaves the stack as it
 * was.
 */
#include "base/DeprecatedMatrixStack.h"

#include "base/Director.h"

namespace cc {

void kmGLPushMatrix()
{
    Director::getInstance()->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void kmGLPopMatrix()
{
    Director::getInstance()->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void kmGLLoadMatrix(const Mat4* pIn)
{
    if (pIn) {
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, *pIn);
    }
}

void kmGLTranslatef(float x, float y, float z)
{
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    Director::getInstance()->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, translation);
}

} // namespace cc
