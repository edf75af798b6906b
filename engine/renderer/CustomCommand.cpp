/*
 * Tags the command with its type and runs the stored callback on execution.
 */
#include "renderer/CustomCommand.h"

namespace cc {

CustomCommand::CustomCommand()
{
    _type = Type::CUSTOM_COMMAND;
}

void CustomCommand::init(float globalOrder)
{
    _globalOrder = globalOrder;
}

void CustomCommand::execute()
{
    if (func)
        func();
}

} // namespace cc
