/*
 * Lends render queue ids to group commands and takes them back for reuse. Each command gets its id
 * through acquire, which also retains the manager, and the destructor hands the id back before
 * releasing that reference. Returned ids stay in the map as free, so queues are reused instead of
 * piling up.
 */
#include "renderer/GroupCommand.h"

#include "renderer/RenderContext.h"
#include "base/Log.h"
#include "renderer/Renderer.h"

namespace cc {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer)
{
    _groupMapping.max_load_factor(1.0f);
}

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::getGroupID()
{
    // Without the renderer the ids name no queues any more.
    if (!_renderer)
        return 0;
    for (auto& entry : _groupMapping) {
        if (!entry.second) {
            entry.second = true;
            return entry.first;
        }
    }
    int newID = _renderer->createRenderQueue();
    _groupMapping[newID] = true;
    return newID;
}

// The map's index operator adds an id it does not know as a free one, so pass only ids that came
// from getGroupID.
void GroupCommandManager::releaseGroupID(int groupID)
{
    _groupMapping[groupID] = false;
}

GroupCommand::GroupCommand()
{
    _type = Type::GROUP_COMMAND;
    Renderer* renderer = RenderContext::getInstance()->getRenderer();
    if (!renderer)
        log("GroupCommand: the director has no renderer; the group draws nothing");
    acquire(renderer ? renderer->getGroupCommandManager() : nullptr);
}

GroupCommand::GroupCommand(Renderer* renderer)
{
    _type = Type::GROUP_COMMAND;
    acquire(renderer ? renderer->getGroupCommandManager() : nullptr);
}

void GroupCommand::acquire(GroupCommandManager* manager)
{
    _manager = manager;
    if (!_manager)
        return;
    _manager->retain();
    _renderQueueID = _manager->getGroupID();
}

GroupCommand::~GroupCommand()
{
    if (_manager) {
        // Id 0 must not go back: the map would list it as free and later hand the main queue to a
        // group.
        if (_renderQueueID != 0)
            _manager->releaseGroupID(_renderQueueID);
        _manager->release();
    }
}

void GroupCommand::init(float globalOrder)
{
    _globalOrder = globalOrder;
    if (!_manager)
        return;
    if (_renderQueueID != 0)
        _manager->releaseGroupID(_renderQueueID);
    _renderQueueID = _manager->getGroupID();
}

} // namespace cc
