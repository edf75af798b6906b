/*
 * Serves requests of 1 to 4096 bytes from slabs shared by one size class, and passes zero and
 * larger sizes to the global heap. One lock guards the classes, the counters and the set of slab
 * addresses. A sized release chooses between slab and heap by the size, while an unsized one looks
 * the slab address up in the set. With CORVID_SLAB_POOLS off, the calls go straight to the heap
 * and the stats stay zero.
 */
#include "2d/NodePool.h"
#include "base/SlabMemory.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_set>

namespace cc {
namespace nodepool {

#if CORVID_SLAB_POOLS

namespace {

constexpr size_t kGranule = 64;   // slot sizes are whole cache lines
constexpr size_t kMaxSlot = 4096; // larger objects use the heap
constexpr size_t kClasses = kMaxSlot / kGranule;
static_assert(kClasses <= 256 && kMaxSlot < 65536, "a class fits the slab header");

struct Pool {
    std::mutex lock;
    slabmemory::SlotClass classes[kClasses];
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

// The caller must hold p.lock, as std::mutex cannot be locked again by its owner. The class comes
// from the slab header, so no size is needed here.
void releaseLocked(Pool& p, void* ptr)
{
    --p.liveSlots;
    slabmemory::SlabHeader* s = slabmemory::slabOf(ptr);
    if (slabmemory::SlabHeader* empty = p.classes[s->cls].give(ptr)) {
        // Were the address left in the set, a later heap block there would be taken for a slot.
        p.slabAddresses.erase(reinterpret_cast<uintptr_t>(empty));
        slabmemory::release(empty);
        --p.slabs;
    }
}

} // namespace

void* allocate(size_t size)
{
    if (size == 0 || size > kMaxSlot)
        return ::operator new(size);
    // Rounds up to whole granules: 64 bytes give class 0, 65 give class 1 (128-byte slots), 4096
    // gives class 63.
    const size_t cls = (size - 1) / kGranule;
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    slabmemory::SlotClass& c = p.classes[cls];
    if (!c.hasSlot()) {
        void* mem = slabmemory::acquire();
        if (!mem)
            throw std::bad_alloc();
        c.addSlab(mem, (cls + 1) * kGranule, uint8_t(cls));
        p.slabAddresses.insert(reinterpret_cast<uintptr_t>(mem));
        ++p.slabs;
    }
    ++p.liveSlots;
    return c.take();
}

// The size must be the one passed to allocate, since it alone decides which side gets the pointer.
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
        if (p.slabAddresses.count(reinterpret_cast<uintptr_t>(slabmemory::slabOf(ptr)))) {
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
