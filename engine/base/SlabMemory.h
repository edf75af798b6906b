#pragma once
// Slabs for the engine's pools of small equal objects (scene-graph nodes,
// the Lua state's blocks), and the size classes cut from them. Slabs are
// 64 KB blocks aligned to their size, cut from 2 MB chunks that the kernel
// is asked to back with huge pages. Thousands
// of sprites visited each frame then cost no page walk per sprite (a 4 KB
// page holds three of them), and slabs taken one after another lie next to
// each other. A chunk whose slabs are all given back is returned to the
// system, except one kept for the next slabs.
//
// acquire and release: any thread; each call takes a lock (a slab serves
// many objects, so the pools call here rarely). SlotClass: the slots of
// one size class cut from such slabs, under its owner's lock if any.

#include <cstddef>
#include <cstdint>

// 1 where the pools take their objects from slabs; 0 in sanitizer builds,
// where every object comes from the general heap so that use after free and
// leaks stay visible.
#if defined(__SANITIZE_ADDRESS__)
#define CORVID_SLAB_POOLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVID_SLAB_POOLS 0
#endif
#endif
#ifndef CORVID_SLAB_POOLS
#define CORVID_SLAB_POOLS 1
#endif

namespace cc {
namespace slabmemory {

constexpr size_t kSlabSize = 64 * 1024;
constexpr size_t kChunkSize = 2 * 1024 * 1024;

// A slab of kSlabSize bytes aligned to kSlabSize, the lowest free one of the
// oldest chunk with one; null when the system has no memory for a chunk.
void* acquire();
// Gives back a slab from acquire().
void release(void* slab);

struct Stats {
    size_t chunks = 0;     // mapped, the kept empty one included
    size_t slabsInUse = 0;
};
Stats stats();

struct FreeSlot {
    FreeSlot* next;
};

// The start of each slab of a SlotClass; its slots follow.
struct SlabHeader {
    SlabHeader* prev; // in its class's list of slabs with a free slot
    SlabHeader* next;
    SlabHeader* allPrev; // the owner's own list of its slabs, if it keeps one
    SlabHeader* allNext;
    FreeSlot* freed; // slots given back, reused first
    char* fresh; // the next never-used slot
    char* end; // past the last whole slot
    uint32_t live;
    uint16_t slotSize;
    uint8_t cls; // the owner's number for the class
    bool listed; // in its class's list
};
constexpr size_t kSlabHeader = 64;
static_assert(sizeof(SlabHeader) <= kSlabHeader, "slab header grew past its line");

inline SlabHeader* slabOf(const void* slot)
{
    return reinterpret_cast<SlabHeader*>(reinterpret_cast<uintptr_t>(slot) & ~(uintptr_t(kSlabSize) - 1));
}

// The slots of one size class: slabs with a free slot are listed, newest
// first; each hands out its never-used slots in address order and reuses
// freed ones first. One empty slab stays for the next slots; the owner
// gives back any other that empties.
class SlotClass {
public:
    // Whether take() has a slot without a new slab.
    bool hasSlot() const { return _open != nullptr; }

    // Makes memory from acquire() a slab of this class, with slots of
    // slotSize bytes, and lists it.
    SlabHeader* addSlab(void* memory, size_t slotSize, uint8_t cls)
    {
        auto* s = static_cast<SlabHeader*>(memory);
        s->allPrev = s->allNext = nullptr;
        s->freed = nullptr;
        s->fresh = static_cast<char*>(memory) + kSlabHeader;
        s->end = s->fresh + (kSlabSize - kSlabHeader) / slotSize * slotSize;
        s->live = 0;
        s->slotSize = uint16_t(slotSize);
        s->cls = cls;
        pushFront(s);
        return s;
    }

    // A slot of the newest listed slab; hasSlot() must hold.
    void* take()
    {
        SlabHeader* s = _open;
        void* out;
        if (s->freed) {
            out = s->freed;
            s->freed = s->freed->next;
        } else {
            out = s->fresh;
            s->fresh += s->slotSize;
        }
        if (s->live++ == 0 && _emptySlabs > 0)
            --_emptySlabs;
        if (!s->freed && s->fresh + s->slotSize > s->end)
            unlink(s); // full: off the list until a slot comes back
        return out;
    }

    // Gives a slot of this class back. Returns its slab when the slab is
    // empty and another empty one is kept: it is unlisted, and the owner
    // gives it back to the slab memory.
    SlabHeader* give(void* slot)
    {
        SlabHeader* s = slabOf(slot);
        auto* f = static_cast<FreeSlot*>(slot);
        f->next = s->freed;
        s->freed = f;
        if (!s->listed)
            pushFront(s);
        if (--s->live != 0)
            return nullptr;
        if (_emptySlabs == 0) {
            ++_emptySlabs;
            return nullptr;
        }
        unlink(s);
        return s;
    }

private:
    void pushFront(SlabHeader* s)
    {
        s->prev = nullptr;
        s->next = _open;
        if (_open)
            _open->prev = s;
        _open = s;
        s->listed = true;
    }
    void unlink(SlabHeader* s)
    {
        if (s->prev)
            s->prev->next = s->next;
        else
            _open = s->next;
        if (s->next)
            s->next->prev = s->prev;
        s->prev = s->next = nullptr;
        s->listed = false;
    }

    SlabHeader* _open = nullptr;
    size_t _emptySlabs = 0;
};

} // namespace slabmemory
} // namespace cc
