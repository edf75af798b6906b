// The Lua state's heap: contents survive every resize across classes and
// past the slot limit, slots of one class lie in address order, empty slabs
// go back, a real state runs on it with Lua's byte count matching the
// heap's, and running out of memory is a Lua error the state survives.

#include "lua/LuaAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace cc;

namespace {

void* laAlloc(LuaAllocator& heap, size_t size) { return LuaAllocator::allocate(&heap, nullptr, 0, size); }
void* laResize(LuaAllocator& heap, void* p, size_t osize, size_t nsize)
{
    return LuaAllocator::allocate(&heap, p, osize, nsize);
}
void laFree(LuaAllocator& heap, void* p, size_t size) { EXPECT_EQ(LuaAllocator::allocate(&heap, p, size, 0), nullptr); }

// The byte at offset i of a block written with the given seed.
unsigned char laPattern(uint32_t seed, size_t i) { return static_cast<unsigned char>(seed * 131u + i * 7u + (i >> 8)); }

void laFill(void* p, size_t size, uint32_t seed)
{
    auto* b = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
        b[i] = laPattern(seed, i);
}

// The first differing offset, or size when all bytes match.
size_t laFirstMismatch(const void* p, size_t size, uint32_t seed)
{
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
        if (b[i] != laPattern(seed, i))
            return i;
    return size;
}

struct LaBlock {
    void* p = nullptr;
    size_t size = 0;
    uint32_t seed = 0;
};

class LuaAllocatorPooledTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!LuaAllocator::pooled())
            GTEST_SKIP() << "sanitizer builds take every block from the general heap";
    }
};

int laHeapBytes(lua_State* L)
{
    lua_pushnumber(L, lua_Number(LuaAllocator::of(L)->stats().bytes));
    return 1;
}

int laCollected = 0;

int laBoxGc(lua_State*)
{
    ++laCollected;
    return 0;
}

// box(n): a full userdata of n bytes whose collection is counted.
int laNewBox(lua_State* L)
{
    size_t n = size_t(luaL_checkinteger(L, 1));
    void* p = lua_newuserdata(L, n);
    std::memset(p, 0x5a, n);
    luaL_getmetatable(L, "LaBox");
    lua_setmetatable(L, -2);
    return 1;
}

void laOpen(lua_State* L)
{
    luaL_openlibs(L);
    luaL_newmetatable(L, "LaBox");
    lua_pushcfunction(L, laBoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
    lua_register(L, "box", laNewBox);
    lua_register(L, "heapBytes", laHeapBytes);
}

// Runs a chunk in a protected call; the error text, or "" on success.
std::string laRun(lua_State* L, const char* code)
{
    std::string error;
    if (luaL_loadstring(L, code) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_pop(L, 1);
    }
    return error;
}

size_t laLuaCount(lua_State* L)
{
    return size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(L, LUA_GCCOUNTB, 0));
}

} // namespace

TEST(LuaAllocatorTest, RandomResizesKeepContentsAndCount)
{
    // Sizes at the class edges, at the slot limit and past it.
    const size_t sizes[] = {
        1, 8, 15, 16, 17, 31, 32, 33, 48, 56, 64, 100, 160, 320, 495, 496, 497, 511, 512, 513, 600, 1024, 4000, 70000};
    LuaAllocator heap;
    std::mt19937 rng(20261216);
    std::vector<LaBlock> blocks;
    size_t expectedBytes = 0;
    uint32_t nextSeed = 1;
    auto pickSize = [&] { return sizes[rng() % (sizeof(sizes) / sizeof(sizes[0]))]; };
    for (int step = 0; step < 20000; ++step) {
        const unsigned op = rng() % 10;
        if (blocks.empty() || op < 4) {
            LaBlock b;
            b.size = pickSize();
            b.seed = nextSeed++;
            b.p = laAlloc(heap, b.size);
            ASSERT_NE(b.p, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(b.p) % 8, 0u);
            laFill(b.p, b.size, b.seed);
            expectedBytes += b.size;
            blocks.push_back(b);
        } else if (op < 8) {
            LaBlock& b = blocks[rng() % blocks.size()];
            const size_t nsize = pickSize();
            void* q = laResize(heap, b.p, b.size, nsize);
            ASSERT_NE(q, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(q) % 8, 0u);
            const size_t kept = std::min(b.size, nsize);
            ASSERT_EQ(laFirstMismatch(q, kept, b.seed), kept) << b.size << " -> " << nsize;
            if (LuaAllocator::pooled() && b.size <= LuaAllocator::kMaxSmall && nsize <= LuaAllocator::kMaxSmall) {
                // The same block within a class, another across classes.
                EXPECT_EQ(q == b.p, (b.size - 1) / 16 == (nsize - 1) / 16) << b.size << " -> " << nsize;
            }
            expectedBytes = expectedBytes - b.size + nsize;
            b.p = q;
            b.size = nsize;
            b.seed = nextSeed++;
            laFill(b.p, b.size, b.seed);
        } else {
            const size_t i = rng() % blocks.size();
            ASSERT_EQ(laFirstMismatch(blocks[i].p, blocks[i].size, blocks[i].seed), blocks[i].size);
            laFree(heap, blocks[i].p, blocks[i].size);
            expectedBytes -= blocks[i].size;
            blocks[i] = blocks.back();
            blocks.pop_back();
        }
        ASSERT_EQ(heap.stats().bytes, expectedBytes);
    }
    for (const LaBlock& b : blocks) {
        ASSERT_EQ(laFirstMismatch(b.p, b.size, b.seed), b.size);
        laFree(heap, b.p, b.size);
    }
    const LuaAllocator::Stats s = heap.stats();
    EXPECT_EQ(s.bytes, 0u);
    EXPECT_EQ(s.liveSlots, 0u);
    // No more than the one spare slab per class is kept.
    EXPECT_LE(s.slabs, LuaAllocator::kMaxSmall / LuaAllocator::kGranule);
}

TEST_F(LuaAllocatorPooledTest, SlotsOfOneClassFollowInAddressOrderAndAreReused)
{
    LuaAllocator heap;
    const size_t slot = 112;
    const size_t perSlab = (LuaAllocator::kSlabSize - LuaAllocator::kSlabHeader) / slot;
    std::vector<char*> tables;
    std::vector<std::pair<void*, size_t>> between;
    for (size_t i = 0; i < 3 * perSlab; ++i) {
        tables.push_back(static_cast<char*>(laAlloc(heap, 100)));
        // Blocks of other classes and general-heap blocks in between, as a
        // script allocates between the tables it makes.
        const size_t other = 24 + (i * 37) % 900;
        if (other <= 96 || other > 112)
            between.emplace_back(laAlloc(heap, other), other);
    }
    size_t stride = 0, slabSteps = 0;
    for (size_t i = 1; i < tables.size(); ++i) {
        const intptr_t step = tables[i] - tables[i - 1];
        if (step == intptr_t(slot))
            ++stride;
        else
            ++slabSteps;
    }
    EXPECT_EQ(stride + slabSteps, tables.size() - 1);
    EXPECT_LE(slabSteps, 2u); // only where a slab ends
    for (char* t : tables)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % 16, 0u);

    // A freed slot is the next one handed out in its class.
    char* freed = tables[perSlab + 5];
    laFree(heap, freed, 100);
    EXPECT_EQ(laAlloc(heap, 97), freed);
    for (char* t : tables)
        laFree(heap, t, 100);
    for (auto& b : between)
        laFree(heap, b.first, b.second);
}

TEST_F(LuaAllocatorPooledTest, EmptySlabsGoBackButOneSparePerClass)
{
    LuaAllocator heap;
    const size_t perSlab48 = (LuaAllocator::kSlabSize - LuaAllocator::kSlabHeader) / 48;
    const size_t perSlab320 = (LuaAllocator::kSlabSize - LuaAllocator::kSlabHeader) / 320;
    std::vector<void*> small, large;
    for (size_t i = 0; i < 4 * perSlab48; ++i)
        small.push_back(laAlloc(heap, 48));
    for (size_t i = 0; i < 3 * perSlab320; ++i)
        large.push_back(laAlloc(heap, 320));
    EXPECT_EQ(heap.stats().slabs, 7u);
    EXPECT_EQ(heap.stats().liveSlots, small.size() + large.size());

    // Freeing in an order that empties slabs one at a time and out of order.
    std::mt19937 rng(7);
    std::shuffle(small.begin(), small.end(), rng);
    for (void* p : small)
        laFree(heap, p, 48);
    EXPECT_EQ(heap.stats().slabs, 4u);
    for (void* p : large)
        laFree(heap, p, 320);
    EXPECT_EQ(heap.stats().slabs, 2u);
    EXPECT_EQ(heap.stats().liveSlots, 0u);

    // The spare serves the next blocks of its class without a new slab.
    void* again = laAlloc(heap, 40);
    EXPECT_EQ(heap.stats().slabs, 2u);
    laFree(heap, again, 40);
}

TEST_F(LuaAllocatorPooledTest, ShrinkWithoutAFreeSlotKeepsTheBlock)
{
    // Lua 5.1 counts on a shrink never failing: with no slab to be had, the
    // block stays where it is and later resizes and frees still find it.
    LuaAllocator heap;
    void* big = laAlloc(heap, 2000); // general heap
    void* slot = laAlloc(heap, 400);
    laFill(big, 2000, 11);
    laFill(slot, 400, 12);
    heap.refuseNewSlabs(true);
    EXPECT_EQ(laAlloc(heap, 70), nullptr);
    void* bigShrunk = laResize(heap, big, 2000, 100);
    void* slotShrunk = laResize(heap, slot, 400, 40);
    ASSERT_EQ(bigShrunk, big);
    ASSERT_EQ(slotShrunk, slot);
    EXPECT_EQ(laFirstMismatch(big, 100, 11), 100u);
    EXPECT_EQ(laFirstMismatch(slot, 40, 12), 40u);
    // Growth that fits the slot it stayed in needs no new slab; past it, it fails.
    EXPECT_EQ(laResize(heap, slot, 40, 300), slot);
    EXPECT_EQ(laResize(heap, slot, 300, 450), nullptr);
    EXPECT_EQ(heap.stats().bytes, 400u);
    heap.refuseNewSlabs(false);

    // Once slabs come again, both move into slots of their own sizes.
    void* bigMoved = laResize(heap, big, 100, 90);
    ASSERT_NE(bigMoved, nullptr);
    EXPECT_EQ(laFirstMismatch(bigMoved, 90, 11), 90u);
    void* slotMoved = laResize(heap, slot, 300, 20);
    ASSERT_NE(slotMoved, slot);
    EXPECT_EQ(laFirstMismatch(slotMoved, 20, 12), 20u);
    laFree(heap, bigMoved, 90);
    laFree(heap, slotMoved, 20);
    EXPECT_EQ(heap.stats().bytes, 0u);
    EXPECT_EQ(heap.stats().liveSlots, 0u);

    // A shrunk general-heap block freed with its small size goes back to
    // the general heap, not into a slab (a class with no slab yet); one
    // grown past the slot limit is resized in the general heap.
    heap.refuseNewSlabs(true);
    void* other = laAlloc(heap, 5000);
    void* regrown = laAlloc(heap, 6000);
    laFill(regrown, 6000, 13);
    ASSERT_EQ(laResize(heap, other, 5000, 200), other);
    ASSERT_EQ(laResize(heap, regrown, 6000, 210), regrown);
    laFree(heap, other, 200);
    heap.refuseNewSlabs(false);
    regrown = laResize(heap, regrown, 210, 3000);
    ASSERT_NE(regrown, nullptr);
    EXPECT_EQ(laFirstMismatch(regrown, 210, 13), 210u);
    laFree(heap, regrown, 3000);
    EXPECT_EQ(heap.stats().bytes, 0u);
    EXPECT_EQ(heap.stats().liveSlots, 0u);
}

TEST(LuaAllocatorTest, StateRunsAGarbageHeavyScriptWithMatchingCounts)
{
    LuaAllocator heap;
    lua_State* L = lua_newstate(LuaAllocator::allocate, &heap);
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(LuaAllocator::of(L), &heap);
    laOpen(L);
    laCollected = 0;
    const std::string error = laRun(L, R"(
        local function check(ok, what) if not ok then error("failed: " .. what, 2) end end
        local function agree()
            local h = heapBytes()
            return collectgarbage("count") * 1024 == h
        end
        check(agree(), "count at start")
        local keep = {}
        for round = 1, 30 do
            local t = {}
            for i = 1, 400 do
                -- strings, tables growing through the classes, closures
                -- with upvalues, userdata of several sizes
                local s = string.rep("x", i % 90) .. round .. ":" .. i
                t[i] = {s, i, {i}, n = i, f = function() return s end}
                t[s] = box((i * 13) % 700)
            end
            -- coroutines that allocate while suspended and resumed
            local co = coroutine.wrap(function(n)
                local acc = {}
                for i = 1, n do acc[#acc + 1] = tostring(i) .. "y"; coroutine.yield(#acc) end
                return #acc
            end)
            local last = co(50)
            for i = 2, 50 do last = co() end
            check(last == 50, "coroutine")
            -- tables that shrink: a hash part emptied and rehashed
            for i = 1, 400, 2 do t[i] = nil end
            t.big = string.rep("z", 3000)
            keep[round % 5 + 1] = t
            check(t[2][1] == string.rep("x", 2) .. round .. ":2", "contents")
            check(t[2].f() == t[2][1], "closure")
            if round % 10 == 0 then collectgarbage("collect") end
            check(agree(), "count in round " .. round)
        end
        keep = nil
        collectgarbage("collect")
        collectgarbage("collect")
        check(agree(), "count after collect")
    )");
    EXPECT_EQ(error, "");
    EXPECT_GT(laCollected, 30 * 400 / 2);
    EXPECT_EQ(laLuaCount(L), heap.stats().bytes);
    lua_close(L);
    EXPECT_EQ(heap.stats().bytes, 0u);
    EXPECT_EQ(heap.stats().liveSlots, 0u);
    EXPECT_EQ(laCollected, 30 * 400);
}

TEST(LuaAllocatorTest, OutOfMemoryIsALuaErrorAndTheStateGoesOn)
{
    LuaAllocator heap;
    lua_State* L = lua_newstate(LuaAllocator::allocate, &heap);
    ASSERT_NE(L, nullptr);
    laOpen(L);
    ASSERT_EQ(laRun(L, "kept = {}"), "");
    const size_t limit = heap.stats().bytes + 256 * 1024;
    heap.setLimit(limit);
    // Tables, strings and userdata each run into the limit.
    const char* hogs[] = {
        "for i = 1, 1e7 do kept[#kept + 1] = {i} end",
        "local s = 'x' for i = 1, 30 do s = s .. s end kept.s = s",
        "for i = 1, 1e7 do kept[#kept + 1] = box(200) end",
    };
    for (const char* hog : hogs) {
        SCOPED_TRACE(hog);
        EXPECT_EQ(laRun(L, hog), "not enough memory");
        EXPECT_LE(heap.stats().bytes, limit);
        EXPECT_EQ(laLuaCount(L), heap.stats().bytes);
        // The state goes on: what was kept is dropped (the global's name
        // exists, so this allocates nothing) and collected, and scripts run.
        lua_pushnil(L);
        lua_setglobal(L, "kept");
        lua_gc(L, LUA_GCCOLLECT, 0);
        EXPECT_EQ(laRun(L, "kept = {} for i = 1, 100 do kept[i] = tostring(i) .. 'k' end"), "");
        EXPECT_EQ(laLuaCount(L), heap.stats().bytes);
    }
    heap.setLimit(SIZE_MAX);
    EXPECT_EQ(laRun(L, "for i = 1, 20000 do kept[i] = {i} end assert(#kept == 20000)"), "");
    lua_close(L);
    EXPECT_EQ(heap.stats().bytes, 0u);
}

TEST(LuaAllocatorTest, NewStateHasItsOwnHeapAndPanicFunction)
{
    lua_State* L = LuaAllocator::newState();
    ASSERT_NE(L, nullptr);
    LuaAllocator* heap = LuaAllocator::of(L);
    ASSERT_NE(heap, nullptr);
    luaL_openlibs(L);
    EXPECT_EQ(laLuaCount(L), heap->stats().bytes);
    LuaAllocator::closeState(L);

    // luaL_newstate's panic function: the message on stderr, then the
    // process ends.
    EXPECT_DEATH(
        {
            lua_State* S = LuaAllocator::newState();
            lua_pushstring(S, "unguarded");
            lua_error(S);
        },
        "PANIC: unprotected error in call to Lua API \\(unguarded\\)");

    lua_State* plain = luaL_newstate();
    EXPECT_EQ(LuaAllocator::of(plain), nullptr);
    lua_close(plain);
}
