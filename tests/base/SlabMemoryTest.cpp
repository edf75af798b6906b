// Slabs for the object pools: aligned to their size, adjacent when taken in
// a row, the lowest free one reused first, and chunks given back to the
// system once empty (one kept).

#include "base/SlabMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

using namespace cc;

namespace {

uintptr_t smAddress(void* p) { return reinterpret_cast<uintptr_t>(p); }

} // namespace

TEST(SlabMemoryTest, SlabsTakenInARowAreAlignedAdjacentAndWritable)
{
    // Fill the free slabs other pools left, so that this test's slabs come
    // from chunks of its own.
    const slabmemory::Stats start = slabmemory::stats();
    std::vector<void*> filler;
    for (size_t i = start.slabsInUse; i < start.chunks * 32; ++i)
        filler.push_back(slabmemory::acquire());
    const slabmemory::Stats before = slabmemory::stats();
    ASSERT_EQ(before.slabsInUse, before.chunks * 32);
    std::vector<void*> slabs;
    // Three chunks' worth: the run crosses chunk boundaries.
    for (int i = 0; i < 96; ++i) {
        void* slab = slabmemory::acquire();
        ASSERT_NE(slab, nullptr);
        std::memset(slab, i, slabmemory::kSlabSize);
        slabs.push_back(slab);
    }
    EXPECT_EQ(slabmemory::stats().slabsInUse, before.slabsInUse + 96);

    std::set<uintptr_t> distinct;
    int adjacent = 0;
    for (size_t i = 0; i < slabs.size(); ++i) {
        EXPECT_EQ(smAddress(slabs[i]) % slabmemory::kSlabSize, 0u) << i;
        distinct.insert(smAddress(slabs[i]));
        if (i > 0)
            adjacent += smAddress(slabs[i]) == smAddress(slabs[i - 1]) + slabmemory::kSlabSize;
    }
    EXPECT_EQ(distinct.size(), slabs.size());
    // Only the steps into the next chunk break the run.
    EXPECT_GE(adjacent, 96 - 1 - 2);
    EXPECT_EQ(slabmemory::stats().chunks, before.chunks + 3);
    for (size_t i = 0; i < slabs.size(); ++i) {
        const unsigned char* bytes = static_cast<const unsigned char*>(slabs[i]);
        EXPECT_EQ(bytes[0], i & 0xff);
        EXPECT_EQ(bytes[slabmemory::kSlabSize - 1], i & 0xff);
    }

    // The lowest free slab of the oldest chunk with one is taken first.
    slabmemory::release(slabs[40]);
    slabmemory::release(slabs[12]);
    slabmemory::release(slabs[10]);
    EXPECT_EQ(slabmemory::acquire(), slabs[10]);
    EXPECT_EQ(slabmemory::acquire(), slabs[12]);
    EXPECT_EQ(slabmemory::acquire(), slabs[40]);

    for (void* slab : slabs)
        slabmemory::release(slab);
    for (void* slab : filler)
        slabmemory::release(slab);
    const slabmemory::Stats after = slabmemory::stats();
    EXPECT_EQ(after.slabsInUse, start.slabsInUse);
    // The emptied chunks went back, but for one kept for the next slabs.
    EXPECT_LE(after.chunks, start.chunks + 1);
}

TEST(SlabMemoryTest, ReleasingNullOrAForeignAddressChangesNothing)
{
    void* slab = slabmemory::acquire();
    ASSERT_NE(slab, nullptr);
    const slabmemory::Stats held = slabmemory::stats();
    slabmemory::release(nullptr);
    static char notASlab[16];
    slabmemory::release(notASlab);
    const slabmemory::Stats after = slabmemory::stats();
    EXPECT_EQ(after.slabsInUse, held.slabsInUse);
    EXPECT_EQ(after.chunks, held.chunks);
    slabmemory::release(slab);
}
