#pragma once
// The material of a batched command (program, texture, blend): its id for
// batching and the GL state it needs before drawing.

#include "base/Types.h"

#include <cstdint>

namespace cc {

class GLProgramState;
class Mat4;

// Commands with the same id can share one draw call. A state with uniform
// values of its own can differ in ways the hash cannot see, so it gets 0
// (never batched).
uint32_t computeMaterialID(const GLProgramState* state, uint32_t textureID, const BlendFunc& blend);

// Binds the texture, sets the blend function and applies the program state.
void applyMaterial(GLProgramState* state, uint32_t textureID, const BlendFunc& blend, const Mat4& modelView);

} // namespace cc
