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

// Every step of the main loop and every call into scripts runs inside a
// release span. Inside one, a release that reaches zero does not destroy:
// the object is dead to scripts at once (its script object is detached, so
// `tolua.isnull` answers true and its methods raise) and is destroyed once,
// when the outermost span closes. So whatever a script drops from inside a
// call (the call's receiver, an event's target, a parent inside its own
// removal, a node whose drawing commands are queued) stays valid memory for
// the engine code still running on it. The destruction also waits while the
// renderer still holds queued commands (a render texture drawn from the
// script run at launch), until a span closes after they were drawn. Spans
// nest, and only the thread that opens one defers (worker threads never do).
class ReleaseSpan {
public:
    ReleaseSpan() { ++s_depth; }
    ~ReleaseSpan()
    {
        if (--s_depth == 0 && s_pending)
            finish();
    }
    ReleaseSpan(const ReleaseSpan&) = delete;
    ReleaseSpan& operator=(const ReleaseSpan&) = delete;

    static bool isOpen() { return s_depth > 0; }
    // Takes an object whose count reached zero inside a span.
    static void defer(Ref* object);
    // Whether the object's last release came inside a span and it waits to
    // be destroyed.
    static bool isDying(const Ref* object);
    // A test the destruction waits on: true while queued drawing commands
    // may still point at objects (the director's renderer sets it).
    static void setDrawingPending(bool (*pending)());
    // Destroys what waits, whatever the test says, when no span is open (the
    // renderer was cleaned, the engine is shutting down).
    static void finishNow();
    static size_t waitingCount();
    // Whether any object waits to be destroyed: a loop over targets reads
    // their counts only then.
    static bool anyWaiting() { return s_pending; }

    // For the engine's end, which nothing still running above it uses: what
    // waits is destroyed first, and inside the scope no span is open, so a
    // last release destroys at once.
    class Suspended {
    public:
        Suspended();
        ~Suspended() { s_depth = _depth; }
        Suspended(const Suspended&) = delete;
        Suspended& operator=(const Suspended&) = delete;

    private:
        int _depth;
    };

private:
    static void finish();
    static void destroyWaiting();
    static inline thread_local int s_depth = 0;
    static inline thread_local bool s_pending = false;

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
