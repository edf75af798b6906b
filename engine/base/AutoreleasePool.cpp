#include "base/AutoreleasePool.h"

#include "base/Ref.h"
#include "base/ScriptSupport.h"

#include <algorithm>
#include <cassert>

namespace cc {

AutoreleasePool::AutoreleasePool(const std::string& name)
    : _name(name)
{
    _managedObjects.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool()
{
    // Destructors may autorelease more objects into this pool; drain them too.
    while (!_managedObjects.empty())
        clear();
    assert(PoolManager::getInstance()->getCurrentPool() == this && "pools are destroyed in stack order");
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object)
{
    _managedObjects.push_back(object);
}

void AutoreleasePool::clear()
{
    _isClearing = true;
    // Release from a private copy of the range: destructors may autorelease
    // new objects, which land in the (now empty) pool for the next clear.
    std::vector<Ref*> releasing;
    releasing.swap(_managedObjects);
    for (Ref* object : releasing)
        object->release();
    releasing.clear();
    if (_managedObjects.empty())
        _managedObjects.swap(releasing); // keep the reserved storage
    _isClearing = false;
}

bool AutoreleasePool::contains(Ref* object) const
{
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) != _managedObjects.end();
}

namespace {
PoolManager* s_poolManager = nullptr;
// Objects whose last release came inside a span, in the order of release.
// Never destroyed: objects may still wait (for queued drawing) when the
// process exits, and the static destructors that finish them run after the
// thread's own.
std::vector<Ref*>& waitingList()
{
    thread_local std::vector<Ref*>* list = new std::vector<Ref*>();
    return *list;
}
bool (*s_drawingPending)() = nullptr;
int (*s_scriptCallDepth)() = nullptr;
} // namespace

ReleaseSpan::ReleaseSpan()
    : _outer(s_innermost)
    , _outerBoundFrame(s_boundFrame)
    , _bornAfter(lastObjectId())
    , _scanned(waitingList().size())
    , _scriptDepth(s_scriptCallDepth ? s_scriptCallDepth() : 0)
{
    ++s_depth;
    s_innermost = this;
    // No bound call has run inside the new span yet.
    s_boundFrame = 0;
}

ReleaseSpan::~ReleaseSpan()
{
    s_innermost = _outer;
    s_boundFrame = _outerBoundFrame;
    if (--s_depth == 0 && s_pending)
        finish();
}

void ReleaseSpan::setScriptCallDepth(int (*depth)()) { s_scriptCallDepth = depth; }

void ReleaseSpan::defer(Ref* object)
{
    // Retained by engine code after its death and released again: it waits
    // already.
    if (object->_luaID == Ref::DYING)
        return;
    if (object->_luaID > 0)
        if (ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine())
            engine->removeScriptObjectByObject(object);
    object->_luaID = Ref::DYING;
    waitingList().push_back(object);
    s_pending = true;
}

bool ReleaseSpan::isDying(const Ref* object) { return object->_luaID == Ref::DYING && object->getReferenceCount() == 0; }

void ReleaseSpan::setDrawingPending(bool (*pending)()) { s_drawingPending = pending; }

size_t ReleaseSpan::waitingCount() { return waitingList().size(); }

void ReleaseSpan::reclaim()
{
    ReleaseSpan* span = s_innermost;
    // Only inside a call into scripts, when the bound call returns to the
    // script that call runs (see setScriptCallDepth); never while queued
    // drawing may read the objects, nor from inside a reclaim (a destructor
    // that calls a script).
    static thread_local bool reclaiming = false;
    if (!span || reclaiming || !s_scriptCallDepth || s_scriptCallDepth() != span->_scriptDepth + 1)
        return;
    if (s_drawingPending && s_drawingPending())
        return;
    reclaiming = true;
    std::vector<Ref*>& waiting = waitingList();
    // The span may have outlived a destruction of the whole list (Suspended).
    size_t kept = std::min(span->_scanned, waiting.size());
    // Destructors release more objects: those join the list and, when made
    // inside the span, die in this pass too. Objects made before the span,
    // and any that engine code took up again, keep waiting; they move to the
    // front of the span's part of the list so that the next pass skips them.
    for (size_t i = kept; i < waiting.size(); ++i) {
        Ref* object = waiting[i];
        if (object->_ID > span->_bornAfter && object->getReferenceCount() == 0)
            delete object;
        else
            waiting[kept++] = object;
    }
    waiting.resize(kept);
    span->_scanned = kept;
    s_pending = !waiting.empty();
    reclaiming = false;
}

void ReleaseSpan::finish()
{
    if (s_drawingPending && s_drawingPending())
        return;
    destroyWaiting();
}

void ReleaseSpan::finishNow()
{
    if (!isOpen() && s_pending)
        destroyWaiting();
}

ReleaseSpan::Suspended::Suspended()
    : _depth(s_depth)
    , _innermost(s_innermost)
    , _boundFrame(s_boundFrame)
{
    s_depth = 0;
    s_innermost = nullptr;
    s_boundFrame = 0;
    if (s_pending)
        destroyWaiting();
}

ReleaseSpan::Suspended::~Suspended()
{
    s_depth = _depth;
    s_innermost = _innermost;
    s_boundFrame = _boundFrame;
}

void ReleaseSpan::destroyWaiting()
{
    // Destructors release more objects: with the span held open they join
    // the list and die in this pass, one by one, instead of recursing.
    ++s_depth;
    std::vector<Ref*>& waiting = waitingList();
    for (size_t i = 0; i < waiting.size(); ++i) {
        Ref* object = waiting[i];
        if (object->getReferenceCount() == 0)
            delete object;
        else
            object->_luaID = 0; // engine code took it up again: it lives on
    }
    waiting.clear();
    s_pending = false;
    --s_depth;
}

PoolManager* PoolManager::getInstance()
{
    if (!s_poolManager) {
        s_poolManager = new PoolManager();
        // The first pool pushes itself onto the new manager.
        new AutoreleasePool("cc autorelease pool");
    }
    return s_poolManager;
}

void PoolManager::destroyInstance()
{
    delete s_poolManager;
    s_poolManager = nullptr;
    // What the pools' last releases left waiting, if a span is still open
    // around the shutdown, waits for that span; otherwise it goes now.
    ReleaseSpan::finishNow();
}

PoolManager::PoolManager()
{
    _releasePoolStack.reserve(10);
}

PoolManager::~PoolManager()
{
    // Each pool pops itself from the stack when deleted. getInstance must
    // keep answering this manager meanwhile.
    while (!_releasePoolStack.empty())
        delete _releasePoolStack.back();
}

bool PoolManager::isObjectInPools(Ref* object) const
{
    for (const AutoreleasePool* pool : _releasePoolStack)
        if (pool->contains(object))
            return true;
    return false;
}

void PoolManager::push(AutoreleasePool* pool)
{
    _releasePoolStack.push_back(pool);
}

void PoolManager::pop()
{
    assert(!_releasePoolStack.empty());
    _releasePoolStack.pop_back();
}

} // namespace cc
