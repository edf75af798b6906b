#pragma once
// Autorelease pools: a stack of pools whose top one receives every
// `Ref::autorelease`; the director clears it after each drawn frame.

#include <cstdint>
#include <string>
#include <vector>

namespace cc {

class Ref;

// The id of the object made last (0 before the first): objects made later
// have higher ids (see Ref).
uint64_t lastObjectId();
// Tests only: the next object made gets id + 1.
void setLastObjectIdForTesting(uint64_t id);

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
//
// What waits still costs memory, so a step that loads and drops many things
// does not wait for its end to give them back: when a bound call returns to
// the script that the innermost span runs, the objects that died and were
// made inside that span are destroyed at once (reclaim). No engine code can
// still hold them: the frames outside the span were suspended before they
// existed, and inside it only the script and the bound call that just
// finished ran. Objects made before the span keep waiting for its end.
class ReleaseSpan {
public:
    ReleaseSpan();
    ~ReleaseSpan();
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

    // The script binder's side. Every bound function marks its frame on
    // entry (`frame`: __builtin_frame_address(0), the machine stack's frame
    // even where a sanitizer keeps locals elsewhere); the answer is true
    // for the outermost bound call inside the innermost span, which calls
    // leaveBoundCall as it returns (after its results are pushed, before
    // any error is raised). A bound call nested in another (a script run
    // from inside one without a span of its own: a metamethod, a
    // collector) is not the outermost and reclaims nothing. A frame left by
    // a Lua error is recognised as gone by the next call at its depth or
    // above, and forgotten when the span closes.
    static bool enterBoundCall(const void* frame)
    {
        // Stacks grow down: a frame below the marked one runs inside it.
        auto at = reinterpret_cast<uintptr_t>(frame);
        if (s_boundFrame && at < s_boundFrame)
            return false;
        s_boundFrame = at;
        return true;
    }
    static void leaveBoundCall()
    {
        s_boundFrame = 0;
        if (s_pending)
            reclaim();
    }
    // The number of calls into scripts in progress (the script engine's
    // protected calls): a span opened by such a call is the only one whose
    // bound calls reclaim, since engine code opens the others and may hold
    // objects while a script runs under it without a call of its own. Not
    // set: nothing is reclaimed before the span ends.
    static void setScriptCallDepth(int (*depth)());

    // For the engine's end, which nothing still running above it uses: what
    // waits is destroyed first, and inside the scope no span is open, so a
    // last release destroys at once.
    class Suspended {
    public:
        Suspended();
        ~Suspended();
        Suspended(const Suspended&) = delete;
        Suspended& operator=(const Suspended&) = delete;

    private:
        int _depth;
        ReleaseSpan* _innermost;
        uintptr_t _boundFrame;
    };

private:
    static void finish();
    static void destroyWaiting();
    // Destroys the waiting objects made inside the innermost span.
    static void reclaim();
    static inline thread_local int s_depth = 0;
    static inline thread_local bool s_pending = false;
    static inline thread_local ReleaseSpan* s_innermost = nullptr;
    static inline thread_local uintptr_t s_boundFrame = 0;

    ReleaseSpan* _outer;
    uintptr_t _outerBoundFrame;
    // The last object id given out when the span opened: higher ids were
    // made inside it.
    uint64_t _bornAfter;
    // Entries of the waiting list before this index were there when the
    // span opened or were kept by an earlier reclaim of it.
    size_t _scanned;
    int _scriptDepth;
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
