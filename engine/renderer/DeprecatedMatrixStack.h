#pragma once
// The matrix-stack calls of the former math library that the scripts' GL
// bindings still make. Each acts on the director's model-view stack.

#include "math/Mat4.h"

namespace cc {

// Duplicates the top of the model-view stack.
void kmGLPushMatrix();
// Drops the top of the model-view stack.
void kmGLPopMatrix();
// Replaces the top of the model-view stack; nothing for null.
void kmGLLoadMatrix(const Mat4* pIn);
// Multiplies the top of the model-view stack by the translation, as top * T.
void kmGLTranslatef(float x, float y, float z);

} // namespace cc
