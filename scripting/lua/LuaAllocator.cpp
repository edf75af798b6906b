/*
 * Serves Lua's single allocation callback from slabs or the general heap and counts the bytes in
 * use. Lua passes the heap back as ud: a new size of 0 frees, a null block asks for a fresh one,
 * and the rest resizes. In the pooled build small sizes go through takeSlot and giveSlot, and the
 * stray table records the blocks whose size alone would name the wrong source. The heap must
 * outlive its state, since lua_close still frees through it.
 */
#include "lua/LuaAllocator.h"
#include "base/SlabMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace cc {

namespace {

    // The class of a block of 1..kMaxSmall bytes: slots of (class + 1) granules.
    inline size_t classOf(size_t size) { return (size - 1) / LuaAllocator::kGranule; }

    int panic(lua_State* L)
    {
        std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(L, -1));
        // Lua 5.1 exits the process once the panic function returns.
        return 0;
    }

} // namespace

LuaAllocator::LuaAllocator()
{
    // takeSlot passes the class on as a uint8_t; 512 / 16 gives 32 classes, numbered 0 to 31.
    static_assert(kMaxSmall % kGranule == 0 && kClasses <= 256 && kMaxSmall < 65536, "a class fits the slab header");
}

LuaAllocator::~LuaAllocator()
{
    // Frees slabs only: general-heap blocks must have been released by lua_close before. The link
    // is read first because it lies in the slab being released.
    while (_all) {
        Slab* s = _all;
        _all = s->allNext;
        slabmemory::release(s);
    }
}

lua_State* LuaAllocator::newState()
{
    auto* heap = new (std::nothrow) LuaAllocator();
    if (!heap)
        return nullptr;
    lua_State* L = lua_newstate(allocate, heap);
    if (!L) {
        delete heap;
        return nullptr;
    }
    lua_atpanic(L, panic);
    return L;
}

void LuaAllocator::closeState(lua_State* L)
{
    if (!L)
        return;
    // Looked up before lua_close, after which L can no longer be asked.
    LuaAllocator* heap = of(L);
    lua_close(L);
    delete heap;
}

LuaAllocator* LuaAllocator::of(lua_State* L)
{
    void* ud = nullptr;
    // The function pointer is the proof that ud is a LuaAllocator; with another allocator the cast
    // would be wrong.
    if (!L || lua_getallocf(L, &ud) != allocate)
        return nullptr;
    return static_cast<LuaAllocator*>(ud);
}

bool LuaAllocator::pooled() { return CORVID_SLAB_POOLS != 0; }

LuaAllocator::Stats LuaAllocator::stats() const { return Stats {_slabs, _liveSlots, _bytes}; }

void* LuaAllocator::allocate(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* heap = static_cast<LuaAllocator*>(ud);
    if (nsize == 0) {
        if (ptr)
            heap->release(ptr, osize);
        return nullptr;
    }
    if (!ptr)
        return heap->fresh(nsize); // Lua 5.1 passes 0 as the old size here
    return heap->resize(ptr, osize, nsize);
}

#if CORVID_SLAB_POOLS

void* LuaAllocator::fresh(size_t nsize)
{
    // The min keeps the unsigned subtraction from wrapping when the limit was set below the bytes
    // in use: limit 100 with 150 in use leaves room for 0.
    if (nsize > _limit - std::min(_bytes, _limit))
        return nullptr;
    void* p = nsize <= kMaxSmall ? takeSlot(classOf(nsize)) : std::malloc(nsize);
    if (p)
        _bytes += nsize;
    return p;
}

void LuaAllocator::release(void* ptr, size_t osize)
{
    _bytes -= osize;
    // The count is tested first, so the usual case of no strays skips the search.
    if (osize <= kMaxSmall && !(_strayCount && isStray(ptr))) {
        giveSlot(ptr);
        return;
    }
    if (_strayCount)
        unstray(ptr);
    std::free(ptr);
}

void* LuaAllocator::resize(void* ptr, size_t osize, size_t nsize)
{
    if (nsize > osize && nsize - osize > _limit - std::min(_bytes, _limit))
        return nullptr;
    const bool stray = _strayCount && isStray(ptr);
    void* out;
    if (osize <= kMaxSmall && !stray) {
        // A slot: its class is in its slab's header (a shrink that found no
        // smaller slot left the block in its larger one).
        const Slab* s = slabmemory::slabOf(ptr);
        // Growing from 40 to 48 bytes stays in class 2 (48-byte slots); 49 needs class 3 and a
        // copy.
        if (nsize <= kMaxSmall && classOf(nsize) == s->cls) {
            out = ptr;
        } else {
            out = nsize <= kMaxSmall ? takeSlot(classOf(nsize)) : std::malloc(nsize);
            if (!out) {
                // The slot's size decides, not osize: 40 bytes left in a 208-byte slot can still
                // grow to 100 in place when no other memory is to be had.
                if (nsize > s->slotSize)
                    return nullptr;
                out = ptr; // what fits stays in its larger slot
            } else {
                std::memcpy(out, ptr, std::min(osize, nsize));
                giveSlot(ptr);
            }
        }
    } else if (nsize <= kMaxSmall) {
        // A general-heap block shrunk (or a stray grown) to a slot's size.
        out = takeSlot(classOf(nsize));
        if (out) {
            std::memcpy(out, ptr, std::min(osize, nsize));
            if (stray)
                unstray(ptr);
            std::free(ptr);
        } else {
            if (nsize > osize)
                return nullptr;
            if (!stray) {
                if (_strayCount == kMaxStrays)
                    return nullptr;
                _strays[_strayCount++] = ptr;
            }
            out = ptr;
        }
    } else {
        // The entry goes first, since realloc may move the block and its new size marks it as
        // general-heap again. If realloc fails, the place just freed takes it back.
        if (stray)
            unstray(ptr);
        out = std::realloc(ptr, nsize);
        if (!out) {
            if (nsize > osize) {
                if (stray)
                    _strays[_strayCount++] = ptr; // unchanged, still a stray
                return nullptr;
            }
            out = ptr; // the larger block is still good
        }
    }
    // Reached only on success, and counts the sizes Lua asked for, not slot sizes.
    _bytes = _bytes - osize + nsize;
    return out;
}

void* LuaAllocator::takeSlot(size_t cls)
{
    slabmemory::SlotClass& c = _classes[cls];
    if (!c.hasSlot()) {
        void* mem = _refuseSlabs ? nullptr : slabmemory::acquire();
        if (!mem)
            return nullptr;
        Slab* s = c.addSlab(mem, (cls + 1) * kGranule, uint8_t(cls));
        s->allNext = _all;
        if (_all)
            _all->allPrev = s;
        _all = s;
        ++_slabs;
    }
    ++_liveSlots;
    return c.take();
}

void LuaAllocator::giveSlot(void* ptr)
{
    --_liveSlots;
    // give returns a slab only when the class lets go of it. Its list links lie in its own header,
    // so it must leave the _all list before its memory is released.
    Slab* empty = _classes[slabmemory::slabOf(ptr)->cls].give(ptr);
    if (!empty)
        return;
    if (empty->allPrev)
        empty->allPrev->allNext = empty->allNext;
    else
        _all = empty->allNext;
    if (empty->allNext)
        empty->allNext->allPrev = empty->allPrev;
    --_slabs;
    slabmemory::release(empty);
}

bool LuaAllocator::isStray(void* ptr) const
{
    for (size_t i = 0; i < _strayCount; ++i)
        if (_strays[i] == ptr)
            return true;
    return false;
}

void LuaAllocator::unstray(void* ptr)
{
    for (size_t i = 0; i < _strayCount; ++i)
        if (_strays[i] == ptr) {
            // The last entry fills the gap, as order does not matter here.
            _strays[i] = _strays[--_strayCount];
            return;
        }
}

#else

// Every block from the general heap; the byte count and the limit still
// hold.
void* LuaAllocator::fresh(size_t nsize)
{
    if (nsize > _limit - std::min(_bytes, _limit))
        return nullptr;
    void* p = std::malloc(nsize);
    if (p)
        _bytes += nsize;
    return p;
}

void LuaAllocator::release(void* ptr, size_t osize)
{
    _bytes -= osize;
    std::free(ptr);
}

void* LuaAllocator::resize(void* ptr, size_t osize, size_t nsize)
{
    if (nsize > osize && nsize - osize > _limit - std::min(_bytes, _limit))
        return nullptr;
    void* out = std::realloc(ptr, nsize);
    // A failed realloc leaves the old block intact, so a shrink can keep it.
    if (!out) {
        if (nsize > osize)
            return nullptr;
        out = ptr;
    }
    _bytes = _bytes - osize + nsize;
    return out;
}

// This build's fresh, release and resize use none of these four; they only give the declarations
// bodies.
void* LuaAllocator::takeSlot(size_t) { return nullptr; }
void LuaAllocator::giveSlot(void*) { }
bool LuaAllocator::isStray(void*) const { return false; }
void LuaAllocator::unstray(void*) { }

#endif

} // namespace cc
