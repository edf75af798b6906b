#pragma once
// The base record of everything a node hands to the Renderer while the scene
// is visited. The renderer dispatches on the type; commands carry no virtual
// execute.

#include <cstdint>

namespace cc {

class RenderCommand {
public:
    enum class Type : int32_t {
        UNKNOWN_COMMAND = 0,
        UNKNOWN = UNKNOWN_COMMAND,
        QUAD_COMMAND = 1,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
        PRIMITIVE_COMMAND = 6,
        TRIANGLES_COMMAND = 7,
    };

    virtual ~RenderCommand() = default;

    Type getType() const { return _type; }
    // Negative, zero and positive orders go to three parts of a render queue.
    float getGlobalOrder() const { return _globalOrder; }
    // 3-D commands bypass the render queues and are drawn last, with depth test.
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }

protected:
    RenderCommand() = default;

    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0.0f;
    bool _is3D = false;
};

} // namespace cc
