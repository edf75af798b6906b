#include "base/SlabMemory.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include <sys/mman.h>

namespace cc {
namespace slabmemory {

namespace {

constexpr unsigned kSlabsPerChunk = kChunkSize / kSlabSize;
static_assert(kSlabsPerChunk == 32, "one bit of a 32-bit mask per slab");
constexpr uint32_t kAllFree = 0xffffffffu;

struct Chunk {
    uintptr_t base;
    uint32_t freeMask; // bit i: slab i is free
};

struct Source {
    std::mutex lock;
    std::vector<Chunk> chunks; // in the order they were mapped
    size_t slabsInUse = 0;
};

// Never destroyed: pools may give slabs back from other static destructors.
Source& source()
{
    static Source* s = new Source;
    return *s;
}

// A chunk aligned to its size: map twice the size and cut off the ends.
void* mapChunk()
{
    void* raw = mmap(nullptr, 2 * kChunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kChunkSize - 1) & ~(uintptr_t(kChunkSize) - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + 2 * kChunkSize;
    if (end > aligned + kChunkSize)
        munmap(reinterpret_cast<void*>(aligned + kChunkSize), end - (aligned + kChunkSize));
    void* chunk = reinterpret_cast<void*>(aligned);
    // Advice only: without transparent huge pages the chunk is plain pages.
    madvise(chunk, kChunkSize, MADV_HUGEPAGE);
    return chunk;
}

int lowestBit(uint32_t mask) { return __builtin_ctz(mask); }

} // namespace

void* acquire()
{
    Source& s = source();
    std::lock_guard<std::mutex> guard(s.lock);
    Chunk* chunk = nullptr;
    for (Chunk& c : s.chunks) {
        if (c.freeMask) {
            chunk = &c;
            break;
        }
    }
    if (!chunk) {
        void* mem = mapChunk();
        if (!mem)
            return nullptr;
        s.chunks.push_back(Chunk{reinterpret_cast<uintptr_t>(mem), kAllFree});
        chunk = &s.chunks.back();
    }
    const int slab = lowestBit(chunk->freeMask);
    chunk->freeMask &= ~(1u << slab);
    ++s.slabsInUse;
    return reinterpret_cast<void*>(chunk->base + size_t(slab) * kSlabSize);
}

void release(void* slab)
{
    if (!slab)
        return;
    Source& s = source();
    std::lock_guard<std::mutex> guard(s.lock);
    const uintptr_t address = reinterpret_cast<uintptr_t>(slab);
    const uintptr_t base = address & ~(uintptr_t(kChunkSize) - 1);
    for (size_t i = 0; i < s.chunks.size(); ++i) {
        Chunk& c = s.chunks[i];
        if (c.base != base)
            continue;
        c.freeMask |= 1u << ((address - base) / kSlabSize);
        --s.slabsInUse;
        if (c.freeMask == kAllFree) {
            // Keep one empty chunk for the next slabs; unmap any other.
            size_t empty = 0;
            for (const Chunk& other : s.chunks)
                empty += other.freeMask == kAllFree;
            if (empty > 1) {
                munmap(reinterpret_cast<void*>(c.base), kChunkSize);
                s.chunks.erase(s.chunks.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        return;
    }
}

Stats stats()
{
    Source& s = source();
    std::lock_guard<std::mutex> guard(s.lock);
    return Stats{s.chunks.size(), s.slabsInUse};
}

} // namespace slabmemory
} // namespace cc
