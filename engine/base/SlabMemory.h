#pragma once
// Slabs for the engine's pools of small equal objects (scene-graph nodes,
// the Lua state's blocks): 64 KB blocks aligned to their size, cut from
// 2 MB chunks that the kernel is asked to back with huge pages. Thousands
// of sprites visited each frame then cost no page walk per sprite (a 4 KB
// page holds three of them), and slabs taken one after another lie next to
// each other. A chunk whose slabs are all given back is returned to the
// system, except one kept for the next slabs.
//
// Any thread; each call takes a lock (a slab serves many objects, so the
// pools call here rarely).

#include <cstddef>

namespace cc {
namespace slabmemory {

constexpr size_t kSlabSize = 64 * 1024;
constexpr size_t kChunkSize = 2 * 1024 * 1024;

// A slab of kSlabSize bytes aligned to kSlabSize, the lowest free one of the
// newest chunk with one; null when the system has no memory for a chunk.
void* acquire();
// Gives back a slab from acquire().
void release(void* slab);

struct Stats {
    size_t chunks = 0;     // mapped, the kept empty one included
    size_t slabsInUse = 0;
};
Stats stats();

} // namespace slabmemory
} // namespace cc
