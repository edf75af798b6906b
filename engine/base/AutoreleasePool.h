#pragma once
// Autorelease pools: a stack of pools whose top one receives every
// `Ref::autorelease`; the director clears it after each drawn frame.

#include <string>
#include <vector>

namespace cc {

class Ref;

class AutoreleasePool {
public:
    // Constructs the pool and pushes it onto the pool manager's stack, so it
    // becomes the current pool.
    explicit AutoreleasePool(const std::string& name = "");
    // Clears the pool and pops it; it must be the current pool.
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // Appends without retaining.
    void addObject(Ref* object);
    // Releases every object once, first added first. Objects autoreleased
    // while the pass runs (by destructors) stay in the pool for the next clear.
    void clear();

    bool contains(Ref* object) const;
    bool isClearing() const { return _isClearing; }
    size_t size() const { return _managedObjects.size(); }
    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::string _name;
    bool _isClearing = false;
};

// While the director draws a frame, the commands queued so far still point
// at the nodes, textures and programs that queued them, and a script run
// from inside the visit (an event a layout raises, say) may drop the last
// reference to one of them. Inside a drawing span a release that reaches
// zero does not destroy: the object goes to the pool that was current when
// the span opened (the frame's pool), which the director clears once the
// frame is rendered. Spans nest, and only the thread that opens one defers
// (worker threads never do).
class DrawingSpan {
public:
    DrawingSpan();
    ~DrawingSpan();
    DrawingSpan(const DrawingSpan&) = delete;
    DrawingSpan& operator=(const DrawingSpan&) = delete;
    static bool isOpen();
    // Hands one reference to the frame's pool; only while a span is open.
    static void deferRelease(Ref* object);

private:
    AutoreleasePool* _outerPool;
};

class PoolManager {
public:
    // Creates the manager and its first pool, "cc autorelease pool", on the
    // first call.
    static PoolManager* getInstance();
    // Destroys the pools from the top down (each releases its objects) and
    // forgets the manager; a later getInstance starts afresh.
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const { return _releasePoolStack.back(); }
    bool isObjectInPools(Ref* object) const;
    size_t getPoolCount() const { return _releasePoolStack.size(); }

private:
    friend class AutoreleasePool;
    PoolManager();
    ~PoolManager();
    void push(AutoreleasePool* pool);
    void pop();

    std::vector<AutoreleasePool*> _releasePoolStack;
};

} // namespace cc
