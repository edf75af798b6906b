/*
 * Records a texture, blend function, program state, primitive and matrix in init, then replays
 * them into GL in execute. The matrix is copied, but the primitive and program state are plain
 * pointers that must still be alive when execute runs.
 */
#include "renderer/PrimitiveCommand.h"

#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Primitive.h"
#include "renderer/Renderer.h"

namespace cc {

PrimitiveCommand::PrimitiveCommand()
{
    _type = Type::PRIMITIVE_COMMAND;
}

void PrimitiveCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, Primitive* primitive, const Mat4& modelView)
{
    _globalOrder = globalOrder;
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _primitive = primitive;
    _mv = modelView;
}

void PrimitiveCommand::execute() const
{
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState)
        _glProgramState->apply(_mv);
    // Without a primitive the GL state above is still set, but nothing is drawn or counted.
    if (!_primitive)
        return;
    _primitive->draw();
    if (Renderer* renderer = Renderer::getCountingRenderer())
        renderer->addDrawnBatches(1, _primitive->getCount());
}

} // namespace cc
