#pragma once
// Root of every engine object: reference counting with per-frame autorelease.

#include <cassert>
#include <new>

namespace cc {

class Ref;

// Every engine object derives from Ref. Whoever keeps a pointer owns one
// reference; the object deletes itself when the last one is released.
// Counts are plain integers: only one thread may touch an object's count at
// a time (worker threads hand objects over through a locked queue).
class Ref {
public:
    // Both are inline: the per-frame paths hold what they call (see RefHold).
    void retain()
    {
        assert(_referenceCount > 0 && "retain of a dead object");
        ++_referenceCount;
    }
    // Deletes the object when the count was 1 before the call; while a frame
    // is being drawn, it is deleted once the frame is rendered instead (see
    // DrawingSpan in AutoreleasePool.h).
    void release()
    {
        assert(_referenceCount > 0 && "release of a dead object");
        if (--_referenceCount == 0)
            releaseLast();
    }
    // Hands one reference to the current autorelease pool, released after
    // the frame is drawn. Returns this object.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    virtual ~Ref();

protected:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    unsigned int _referenceCount;

private:
    // The last release: deletes the object, or defers that while a frame is
    // drawn.
    void releaseLast();

public:
    // Unique in the process; the first object gets 1.
    unsigned int _ID;
    // Set by the script bridge when it first hands the object to Lua; 0 means
    // that no script-side object exists.
    int _luaID;
    // Reserved for script engines that keep an object of their own.
    void* _scriptObject;
};

// The create/init convention: allocate, init, autorelease on success, delete
// on failure. Used as `return createWith<Sprite>([&](Sprite* s) { return s->init(...); });`.
template <class T, class Init>
T* createWith(Init&& init)
{
    T* object = new (std::nothrow) T();
    if (object && init(object)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// Holds a reference for the length of a scope: code run inside it (a
// callback, a script) may drop every other reference, and the steps after
// it still find the object alive. A null object, or one whose destructor
// is running (its count is 0: a destructor that removes its children, say),
// holds nothing.
//
// The engine's rule: a call keeps alive whatever it works on until it
// returns. The Lua binder holds the receiver of every method call, the
// scheduler the target of every per-frame callback (and keeps each timer's
// target with a LastReleaseDeferral, below), the action manager the node and
// the action it steps, and a node's adds, removals, cleanup and walks over
// its children the node and the child; each of those holds is one of these.
// While a frame is drawn, a last release waits for the frame to be rendered
// (DrawingSpan).
class RefHold {
public:
    explicit RefHold(Ref* object) : _object(object && object->getReferenceCount() > 0 ? object : nullptr)
    {
        if (_object)
            _object->retain();
    }
    ~RefHold()
    {
        if (_object)
            _object->release();
    }
    RefHold(const RefHold&) = delete;
    RefHold& operator=(const RefHold&) = delete;

private:
    Ref* _object;
};

// The same promise as RefHold for the hottest path, the scheduler's timers,
// without touching the object: a release that would destroy it inside the
// scope is turned into one made as the scope ends. Scopes nest; each covers
// one object.
class LastReleaseDeferral {
public:
    explicit LastReleaseDeferral(Ref* object)
        : _object(object)
        , _outer(s_object)
    {
        s_object = object;
    }
    ~LastReleaseDeferral()
    {
        const bool released = s_object != _object;
        s_object = _outer;
        if (released)
            _object->release();
    }
    // Whether the object's last release came inside the scope.
    bool released() const { return s_object != _object; }
    LastReleaseDeferral(const LastReleaseDeferral&) = delete;
    LastReleaseDeferral& operator=(const LastReleaseDeferral&) = delete;

private:
    friend class Ref;
    // The object of the innermost open scope on this thread; set to null by
    // the object's last release, which leaves it a count of 1 until the end.
    // Defined here and constant-initialised, so that each access is a plain
    // thread-local load, with no wrapper call.
    static inline thread_local Ref* s_object = nullptr;
    Ref* _object;
    Ref* _outer;
};

} // namespace cc
