#pragma once
// Runs the issuing node's own GL code at its place in the render order. The
// owner assigns the callback directly (usually a member bound to the node).

#include "renderer/RenderCommand.h"

#include <functional>

namespace cc {

class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand() override = default;

    void init(float globalOrder);
    // Calls the callback; nothing when none is set.
    void execute();

    std::function<void()> func;
};

} // namespace cc
