#pragma once
// The memory of scene-graph nodes: slots of one size class taken from
// 64 KB slabs (base/SlabMemory.h: on huge pages where the system has
// them), handed out in address order. Nodes made one after another
// then lie at one constant stride whatever else is allocated between them
// (a script's tables, userdata), which the processor's stride prefetching
// follows when a visit walks thousands of siblings; in the general heap
// they interleave with those allocations at irregular distances and each
// visited child costs a cache miss.
//
// Sanitizer builds take nodes from the general heap, so that use after
// free and leaks stay visible.

#include <cstddef>

namespace cc {
namespace nodepool {

void* allocate(size_t size);
void release(void* p, size_t size);
// A release without the size (an object whose constructor threw after a
// placement form of new).
void releaseUnsized(void* p);

// Slabs currently held and slots in use, for tests and benchmarks.
struct Stats {
    size_t slabs = 0;
    size_t liveSlots = 0;
};
Stats stats();

// Whether nodes come from the pool in this build.
bool enabled();

} // namespace nodepool
} // namespace cc
