#pragma once
// The heap of one Lua state. Blocks of up to kMaxSmall bytes are slots of
// 16-byte size classes cut from 64 KB slabs (base/SlabMemory.h: aligned to
// their size, on huge pages where the system has them), each
// slab handing out its never-used slots in address order: a script's tables,
// hash parts and userdata made one after another lie at one stride per
// class, which the processor's stride prefetching follows when the script
// walks them, where the general heap interleaves them with everything else.
// Larger blocks go to realloc and free: 512 bytes takes in 95 % of the
// blocks the demo game allocates (a table of eight hash nodes is 320).
//
// Lua 5.1 gives the allocator the exact old size of every block, so slots
// carry no header: the size tells a slot from a general-heap block, and the
// slab's header holds the slot size. A resize within one class keeps the
// block. A shrink never fails, as Lua 5.1 expects: with no smaller slot to
// be had the block stays where it is. Empty slabs go back to the system,
// one spare kept per class.
//
// One heap belongs to one state and its coroutines, which run on one thread
// at a time: there is no lock. Out of memory gives NULL, and Lua raises its
// memory error. Sanitizer builds take every block from realloc and free, so
// that use after free and leaks stay visible.

#include "base/SlabMemory.h"
#include "lua/LuaHeaders.h"

#include <cstddef>
#include <cstdint>

namespace cc {

class LuaAllocator {
public:
    static constexpr size_t kSlabSize = slabmemory::kSlabSize;
    static constexpr size_t kGranule = 16;
    static constexpr size_t kMaxSmall = 512;
    static constexpr size_t kSlabHeader = slabmemory::kSlabHeader;

    LuaAllocator();
    ~LuaAllocator();
    LuaAllocator(const LuaAllocator&) = delete;
    LuaAllocator& operator=(const LuaAllocator&) = delete;

    // The lua_Alloc function; ud is the heap.
    static void* allocate(void* ud, void* ptr, size_t osize, size_t nsize);

    // A state over a heap of its own, with the panic function of
    // luaL_newstate (the message to stderr); null when out of memory.
    static lua_State* newState();
    // Closes a state made by newState and frees its heap.
    static void closeState(lua_State* L);
    // The heap a state runs on, or null when it uses another allocator.
    static LuaAllocator* of(lua_State* L);

    // Whether small blocks come from slabs in this build.
    static bool pooled();

    struct Stats {
        size_t slabs = 0; // slabs held, spares included
        size_t liveSlots = 0; // slots in use
        size_t bytes = 0; // bytes in use, as Lua counts them
    };
    Stats stats() const;

    // For tests: growth past this many bytes in use fails as if the system
    // were out of memory (shrinking never fails for it).
    void setLimit(size_t bytes) { _limit = bytes; }
    // For tests: new slabs are refused, as if the system were out of memory.
    void refuseNewSlabs(bool refuse) { _refuseSlabs = refuse; }

private:
    using Slab = slabmemory::SlabHeader;
    static constexpr size_t kClasses = kMaxSmall / kGranule;
    static constexpr size_t kMaxStrays = 16;

    void* fresh(size_t nsize);
    void* resize(void* ptr, size_t osize, size_t nsize);
    void release(void* ptr, size_t osize);
    void* takeSlot(size_t cls);
    void giveSlot(void* ptr);
    bool isStray(void* ptr) const;
    void unstray(void* ptr);

    slabmemory::SlotClass _classes[kClasses];
    Slab* _all = nullptr; // every slab held, for the destructor
    size_t _slabs = 0;
    size_t _liveSlots = 0;
    size_t _bytes = 0;
    size_t _limit = SIZE_MAX;
    bool _refuseSlabs = false;
    // General-heap blocks shrunk to a slot's size while no slot could be
    // had: they stay where they are, and their small size no longer tells
    // what they are.
    void* _strays[kMaxStrays] = {};
    size_t _strayCount = 0;
};

} // namespace cc
