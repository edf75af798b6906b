#include "base/Ref.h"

#include "base/AutoreleasePool.h"
#include "base/ScriptSupport.h"

#include <atomic>
#include <cassert>

namespace cc {

namespace {
// Objects are constructed on worker threads too, so ids come from an atomic
// counter; nothing resets it.
std::atomic<uint64_t> s_lastObjectId{0};
} // namespace

Ref::Ref()
    : _referenceCount(1)
    , _luaID(0)
    , _ID(s_lastObjectId.fetch_add(1, std::memory_order_relaxed) + 1)
    , _scriptObject(nullptr)
{
}

uint64_t lastObjectId() { return s_lastObjectId.load(std::memory_order_relaxed); }

void setLastObjectIdForTesting(uint64_t id) { s_lastObjectId.store(id, std::memory_order_relaxed); }

Ref::~Ref()
{
    // Tell the script engine that the object is going away: always when
    // scripts have seen it, and for every object when the engine keeps
    // script-side objects of its own. The manager is not created here, so
    // objects released at shutdown after the engine is gone send nothing.
    ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine();
    if (!engine)
        return;
    if (_luaID > 0 || engine->getScriptType() == kScriptTypeJavascript)
        engine->removeScriptObjectByObject(this);
}

void Ref::releaseLast()
{
    // Code still running in this step may use it: it dies as the step ends
    // (see ReleaseSpan). One that already waits in the list (for queued
    // drawing), taken up and dropped again, stays there to die with it.
    if (ReleaseSpan::isOpen() || _luaID == DYING) {
        ReleaseSpan::defer(this);
        return;
    }
    delete this;
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace cc
