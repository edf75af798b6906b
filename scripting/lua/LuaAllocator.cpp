#include "lua/LuaAllocator.h"
#include "base/SlabMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define CORVID_LUA_SLABS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVID_LUA_SLABS 0
#endif
#endif
#ifndef CORVID_LUA_SLABS
#define CORVID_LUA_SLABS 1
#endif

namespace cc {

static_assert(LuaAllocator::kSlabSize == slabmemory::kSlabSize, "the heap's slabs are the engine's");

struct LuaAllocator::FreeSlot {
    FreeSlot* next;
};

// Each slab starts with this header; its slots follow.
struct LuaAllocator::Slab {
    Slab* prev; // in its class's list of slabs with a free slot
    Slab* next;
    Slab* allPrev; // in the heap's list of every slab
    Slab* allNext;
    FreeSlot* freed; // slots given back, reused first
    char* fresh; // the next never-used slot
    char* end; // past the last whole slot
    uint32_t live;
    uint16_t slotSize;
    uint8_t cls;
    uint8_t listed; // in its class's list
};

namespace {

    // The class of a block of 1..kMaxSmall bytes: slots of (class + 1) granules.
    inline size_t classOf(size_t size) { return (size - 1) / LuaAllocator::kGranule; }

    int panic(lua_State* L)
    {
        std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(L, -1));
        return 0;
    }

} // namespace

LuaAllocator::LuaAllocator()
{
    static_assert(sizeof(Slab) <= kSlabHeader, "slab header grew past its line");
    static_assert(kMaxSmall % kGranule == 0 && kMaxSmall < 65536, "slot sizes must fit the header");
}

LuaAllocator::~LuaAllocator()
{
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
    LuaAllocator* heap = of(L);
    lua_close(L);
    delete heap;
}

LuaAllocator* LuaAllocator::of(lua_State* L)
{
    void* ud = nullptr;
    if (!L || lua_getallocf(L, &ud) != allocate)
        return nullptr;
    return static_cast<LuaAllocator*>(ud);
}

bool LuaAllocator::pooled() { return CORVID_LUA_SLABS != 0; }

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

#if CORVID_LUA_SLABS

void* LuaAllocator::fresh(size_t nsize)
{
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
        Slab* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(ptr) & ~(uintptr_t(kSlabSize) - 1));
        if (nsize <= kMaxSmall && classOf(nsize) == s->cls) {
            out = ptr;
        } else {
            out = nsize <= kMaxSmall ? takeSlot(classOf(nsize)) : std::malloc(nsize);
            if (!out) {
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
    _bytes = _bytes - osize + nsize;
    return out;
}

void* LuaAllocator::takeSlot(size_t cls)
{
    SizeClass& c = _classes[cls];
    Slab* s = c.open;
    if (!s) {
        s = newSlab(cls);
        if (!s)
            return nullptr;
    }
    void* out;
    if (s->freed) {
        out = s->freed;
        s->freed = s->freed->next;
    } else {
        out = s->fresh;
        s->fresh += s->slotSize;
    }
    if (s->live++ == 0 && c.emptySlabs > 0)
        --c.emptySlabs;
    ++_liveSlots;
    if (!s->freed && s->fresh + s->slotSize > s->end) {
        // Full: off the list until a slot comes back.
        c.open = s->next;
        if (s->next)
            s->next->prev = nullptr;
        s->next = nullptr;
        s->listed = 0;
    }
    return out;
}

void LuaAllocator::giveSlot(void* ptr)
{
    Slab* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(ptr) & ~(uintptr_t(kSlabSize) - 1));
    SizeClass& c = _classes[s->cls];
    auto* f = static_cast<FreeSlot*>(ptr);
    f->next = s->freed;
    s->freed = f;
    --_liveSlots;
    if (!s->listed) {
        s->prev = nullptr;
        s->next = c.open;
        if (c.open)
            c.open->prev = s;
        c.open = s;
        s->listed = 1;
    }
    if (--s->live == 0) {
        // One empty slab per class stays for the next blocks; the rest go.
        if (c.emptySlabs > 0)
            dropSlab(s);
        else
            ++c.emptySlabs;
    }
}

LuaAllocator::Slab* LuaAllocator::newSlab(size_t cls)
{
    if (_refuseSlabs)
        return nullptr;
    void* mem = slabmemory::acquire();
    if (!mem)
        return nullptr;
    auto* s = static_cast<Slab*>(mem);
    const size_t slot = (cls + 1) * kGranule;
    s->prev = nullptr;
    s->next = nullptr;
    s->allPrev = nullptr;
    s->allNext = _all;
    if (_all)
        _all->allPrev = s;
    _all = s;
    s->freed = nullptr;
    s->fresh = static_cast<char*>(mem) + kSlabHeader;
    s->end = s->fresh + (kSlabSize - kSlabHeader) / slot * slot;
    s->live = 0;
    s->slotSize = uint16_t(slot);
    s->cls = uint8_t(cls);
    s->listed = 1;
    _classes[cls].open = s;
    ++_slabs;
    return s;
}

void LuaAllocator::dropSlab(Slab* s)
{
    SizeClass& c = _classes[s->cls];
    if (s->listed) {
        if (s->prev)
            s->prev->next = s->next;
        else
            c.open = s->next;
        if (s->next)
            s->next->prev = s->prev;
    }
    if (s->allPrev)
        s->allPrev->allNext = s->allNext;
    else
        _all = s->allNext;
    if (s->allNext)
        s->allNext->allPrev = s->allPrev;
    --_slabs;
    slabmemory::release(s);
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
    if (!out) {
        if (nsize > osize)
            return nullptr;
        out = ptr;
    }
    _bytes = _bytes - osize + nsize;
    return out;
}

void* LuaAllocator::takeSlot(size_t) { return nullptr; }
void LuaAllocator::giveSlot(void*) { }
LuaAllocator::Slab* LuaAllocator::newSlab(size_t) { return nullptr; }
void LuaAllocator::dropSlab(Slab*) { }
bool LuaAllocator::isStray(void*) const { return false; }
void LuaAllocator::unstray(void*) { }

#endif

} // namespace cc
