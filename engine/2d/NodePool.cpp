#include "2d/NodePool.h"
#include "base/SlabMemory.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_set>

#if defined(__SANITIZE_ADDRESS__)
#define CORVID_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVID_NODE_POOL 0
#endif
#endif
#ifndef CORVID_NODE_POOL
#define CORVID_NODE_POOL 1
#endif

namespace cc {
namespace nodepool {

#if CORVID_NODE_POOL

namespace {

constexpr size_t kSlabSize = slabmemory::kSlabSize; // aligned to their size
constexpr size_t kGranule = 64;          // slot sizes are whole cache lines
constexpr size_t kMaxSlot = 4096;        // larger objects use the heap
constexpr size_t kClasses = kMaxSlot / kGranule;
constexpr size_t kHeader = 64;

struct FreeSlot {
    FreeSlot* next;
};

// Each slab starts with this header; its slots follow.
struct Slab {
    Slab* prev;       // in its class's list of slabs with free slots
    Slab* next;
    FreeSlot* freed;  // slots given back, reused first
    char* fresh;      // the next never-used slot
    char* end;        // past the last whole slot
    size_t live;
    size_t slotSize;
    bool listed;      // in the class's list
};
static_assert(sizeof(Slab) <= kHeader, "slab header grew past its line");

struct SizeClass {
    Slab* open = nullptr; // slabs with a free slot, newest first
    size_t emptySlabs = 0;
};

struct Pool {
    std::mutex lock;
    SizeClass classes[kClasses];
    size_t slabs = 0;
    size_t liveSlots = 0;
    // The slabs' addresses, for a release that is not told the size.
    std::unordered_set<uintptr_t> slabAddresses;
};

// Never destroyed: nodes may be released by other static destructors.
Pool& pool()
{
    static Pool* p = new Pool;
    return *p;
}

void unlink(SizeClass& c, Slab* s)
{
    if (s->prev)
        s->prev->next = s->next;
    else
        c.open = s->next;
    if (s->next)
        s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->listed = false;
}

void pushFront(SizeClass& c, Slab* s)
{
    s->prev = nullptr;
    s->next = c.open;
    if (c.open)
        c.open->prev = s;
    c.open = s;
    s->listed = true;
}

bool full(const Slab* s) { return !s->freed && s->fresh + s->slotSize > s->end; }

uintptr_t slabOf(void* ptr) { return reinterpret_cast<uintptr_t>(ptr) & ~(uintptr_t(kSlabSize) - 1); }

void releaseLocked(Pool& p, void* ptr)
{
    Slab* s = reinterpret_cast<Slab*>(slabOf(ptr));
    SizeClass& c = p.classes[s->slotSize / kGranule - 1];
    FreeSlot* f = static_cast<FreeSlot*>(ptr);
    f->next = s->freed;
    s->freed = f;
    --p.liveSlots;
    if (!s->listed)
        pushFront(c, s);
    if (--s->live == 0) {
        // Keep one empty slab per class for the next nodes; give back the rest.
        if (c.emptySlabs > 0) {
            unlink(c, s);
            p.slabAddresses.erase(reinterpret_cast<uintptr_t>(s));
            slabmemory::release(s);
            --p.slabs;
        } else {
            ++c.emptySlabs;
        }
    }
}

} // namespace

void* allocate(size_t size)
{
    if (size == 0 || size > kMaxSlot)
        return ::operator new(size);
    size_t slot = (size + kGranule - 1) / kGranule * kGranule;
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    SizeClass& c = p.classes[slot / kGranule - 1];
    Slab* s = c.open;
    if (!s) {
        void* mem = slabmemory::acquire();
        if (!mem)
            throw std::bad_alloc();
        s = static_cast<Slab*>(mem);
        s->prev = s->next = nullptr;
        s->freed = nullptr;
        s->fresh = static_cast<char*>(mem) + kHeader;
        s->end = s->fresh + (kSlabSize - kHeader) / slot * slot;
        s->live = 0;
        s->slotSize = slot;
        s->listed = false;
        p.slabAddresses.insert(reinterpret_cast<uintptr_t>(mem));
        pushFront(c, s);
        ++p.slabs;
    }
    void* out;
    if (s->freed) {
        out = s->freed;
        s->freed = s->freed->next;
    } else {
        out = s->fresh;
        s->fresh += slot;
    }
    if (s->live++ == 0 && c.emptySlabs > 0)
        --c.emptySlabs;
    ++p.liveSlots;
    if (full(s))
        unlink(c, s);
    return out;
}

void release(void* ptr, size_t size)
{
    if (!ptr)
        return;
    if (size == 0 || size > kMaxSlot) {
        ::operator delete(ptr);
        return;
    }
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    releaseLocked(p, ptr);
}

void releaseUnsized(void* ptr)
{
    if (!ptr)
        return;
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> guard(p.lock);
        if (p.slabAddresses.count(slabOf(ptr))) {
            releaseLocked(p, ptr);
            return;
        }
    }
    ::operator delete(ptr);
}

Stats stats()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    return Stats{p.slabs, p.liveSlots};
}

bool enabled() { return true; }

#else

void* allocate(size_t size) { return ::operator new(size); }
void release(void* p, size_t) { ::operator delete(p); }
void releaseUnsized(void* p) { ::operator delete(p); }
Stats stats() { return Stats{}; }
bool enabled() { return false; }

#endif

} // namespace nodepool
} // namespace cc
