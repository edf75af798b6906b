/*
 * Hands out one shared GLProgramState per program pointer, creating and initialising it on the
 * first request and returning the stored one afterwards. The singleton registers its own teardown
 * with MainLoop, and the destructor then releases the states.
 */
#include "renderer/GLProgramStateCache.h"
#include "base/MainLoop.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"

#include <new>

namespace cc {

namespace {
GLProgramStateCache* s_instance = nullptr;
}

GLProgramStateCache* GLProgramStateCache::getInstance()
{
    if (!s_instance) {
        s_instance = new (std::nothrow) GLProgramStateCache();
        // The director's end destroys the cache.
        if (s_instance)
            MainLoop::addPurgeHook(MainLoop::Purge::END, &GLProgramStateCache::destroyInstance);
    }
    return s_instance;
}

void GLProgramStateCache::destroyInstance()
{
    // Cleared before the delete, so a getInstance call during destruction cannot return the dying
    // cache.
    GLProgramStateCache* cache = s_instance;
    s_instance = nullptr;
    delete cache;
}

GLProgramStateCache::GLProgramStateCache()
{
    _glProgramStates.max_load_factor(1.0f);
}

GLProgramStateCache::~GLProgramStateCache()
{
    removeAllGLProgramState();
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program)
{
    if (!program)
        return nullptr;
    auto it = _glProgramStates.find(program);
    if (it != _glProgramStates.end())
        return it->second;

    auto* state = new (std::nothrow) GLProgramState();
    if (!state)
        return nullptr;
    // A state that fails to initialise is not stored, so the next request tries again.
    if (!state->init(program)) {
        state->release();
        return nullptr;
    }
    // The construction reference becomes the cache's own.
    _glProgramStates[program] = state;
    return state;
}

void GLProgramStateCache::removeAllGLProgramState()
{
    // The map is emptied before the releases, so a destructor that calls back into the cache
    // cannot disturb this loop.
    auto states = std::move(_glProgramStates);
    _glProgramStates.clear();
    for (auto& entry : states)
        entry.second->release();
}

} // namespace cc
