#pragma once
// A group command stands in its parent queue for a whole subtree whose
// commands go to a render queue of their own; the renderer draws that queue
// at the group command's place. GroupCommandManager hands out the queue ids.

#include "base/Ref.h"
#include "renderer/RenderCommand.h"

#include <unordered_map>

namespace cc {

class Renderer;

class GroupCommandManager : public Ref {
public:
    // The renderer whose queues the ids name; the renderer creates its manager.
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    // The first free id in the map's order, marked in use; when none is free,
    // a new render queue of the renderer. 0 (the main queue, which a group
    // command never takes) when the renderer is gone.
    int getGroupID();
    void releaseGroupID(int groupID);

    // Called by the renderer's destructor: ids are no longer backed by queues.
    void detachRenderer() { _renderer = nullptr; }
    Renderer* getRenderer() const { return _renderer; }

protected:
    std::unordered_map<int, bool> _groupMapping;
    Renderer* _renderer;
};

class GroupCommand : public RenderCommand {
public:
    // Takes an id from the director's renderer.
    GroupCommand();
    // Takes an id from the given renderer (which must outlive the id's use in
    // a frame; the command itself may outlive the renderer).
    explicit GroupCommand(Renderer* renderer);
    ~GroupCommand() override;
    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Stores the order, gives back the current id and takes one again.
    void init(float globalOrder);
    int getRenderQueueID() const { return _renderQueueID; }

protected:
    void acquire(GroupCommandManager* manager);

    int _renderQueueID = 0;
    // Retained, so that the id goes back to the manager it came from even
    // after the director changed or deleted its renderer.
    GroupCommandManager* _manager = nullptr;
};

} // namespace cc
