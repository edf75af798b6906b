#include "base/AutoreleasePool.h"

#include "base/Ref.h"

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
// The pool of the outermost open span on this thread, null when none is.
thread_local AutoreleasePool* t_framePool = nullptr;
} // namespace

DrawingSpan::DrawingSpan()
    : _outerPool(t_framePool)
{
    if (!t_framePool)
        t_framePool = PoolManager::getInstance()->getCurrentPool();
}

DrawingSpan::~DrawingSpan() { t_framePool = _outerPool; }

bool DrawingSpan::isOpen() { return t_framePool != nullptr; }

void DrawingSpan::deferRelease(Ref* object) { t_framePool->addObject(object); }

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
