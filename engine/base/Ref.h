#pragma once
// Root of every engine object: reference counting with per-frame autorelease.

#include <cassert>
#include <cstdint>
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
        // An object that died inside a release span is still whole until
        // the span ends; engine code may take it up again.
        assert((_referenceCount > 0 || _luaID == DYING) && "retain of a dead object");
        ++_referenceCount;
    }
    // Deletes the object when the count was 1 before the call; inside a
    // main-loop step or a call into scripts it is dead at once and deleted
    // when the step or call ends (see ReleaseSpan in AutoreleasePool.h).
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
    // The last release: deletes the object, or defers that inside a span.
    void releaseLast();

public:
    // Set by the script bridge when it first hands the object to Lua; 0 means
    // that no script-side object exists, DYING that the object's last release
    // came inside a release span and it waits to be destroyed. (Declared
    // next to the count, so that the 64-bit id keeps the object at 32 bytes.)
    int _luaID;
    static constexpr int DYING = -1;
    // Unique in the process; the first object gets 1. 64 bits: the ids
    // never wrap in a program's life, so a later object always has a higher
    // id (release spans rely on that).
    uint64_t _ID;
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
// Inside the main loop and inside calls into scripts, ReleaseSpan already
// keeps every object's memory until the step ends; a hold is for engine code
// that may run outside them and must see the object alive (its count above
// zero), not only valid.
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

} // namespace cc
