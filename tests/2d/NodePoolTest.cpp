// Node memory: nodes made in a row lie at one stride whatever is allocated
// between them, freed slots are reused, empty slabs go back, and objects
// too large for a slot, or made with the no-throw form of new, still work.

#include "2d/Node.h"
#include "2d/NodePool.h"
#include "2d/Sprite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace cc;

namespace {

// A node larger than any slot: it comes from the general heap.
struct NpHugeNode : Node {
    char payload[8192] = {};
};

// A node of a slot size no engine class has, so that no other test's freed
// slots lie in its slabs.
struct NpStrideNode : Node {
    char payload[3900 - sizeof(Node)] = {};
};

class NpNodePoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!nodepool::enabled())
            GTEST_SKIP() << "sanitizer builds take nodes from the general heap";
    }
};

} // namespace

TEST_F(NpNodePoolTest, NodesMadeInARowLieAtOneStride)
{
    std::vector<NpStrideNode*> nodes;
    std::vector<std::unique_ptr<char[]>> between;
    for (int i = 0; i < 200; ++i) {
        nodes.push_back(new NpStrideNode());
        // Allocations of varying size between the nodes, as a script's
        // tables and userdata fall between sprites it makes.
        between.emplace_back(new char[48 + (i * 37) % 500]);
    }
    const intptr_t stride = (sizeof(NpStrideNode) + 63) / 64 * 64;
    ASSERT_LE(stride, 4096);
    const int perSlab = int((64 * 1024 - 64) / stride);
    int regular = 0;
    for (size_t i = 1; i < nodes.size(); ++i)
        regular += reinterpret_cast<intptr_t>(nodes[i]) - reinterpret_cast<intptr_t>(nodes[i - 1]) == stride;
    // Only a step into a new slab breaks the stride.
    EXPECT_GE(regular, int(nodes.size()) - 1 - int(nodes.size()) / perSlab - 1);
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(nodes[i]) % 64, 0u) << i;
    for (NpStrideNode* n : nodes)
        n->release();
}

TEST_F(NpNodePoolTest, FreedSlotsAreReusedAndEmptySlabsGoBack)
{
    const nodepool::Stats before = nodepool::stats();
    std::vector<Node*> nodes;
    for (int i = 0; i < 2000; ++i)
        nodes.push_back(new Node());
    const nodepool::Stats full = nodepool::stats();
    EXPECT_EQ(full.liveSlots, before.liveSlots + 2000);
    EXPECT_GT(full.slabs, before.slabs + 10);

    Node* freed = nodes[500];
    freed->release();
    Node* again = new Node();
    EXPECT_EQ(again, freed) << "the slot just given back is taken first";
    nodes[500] = again;

    for (Node* n : nodes)
        n->release();
    const nodepool::Stats after = nodepool::stats();
    EXPECT_EQ(after.liveSlots, before.liveSlots);
    // At most one empty slab kept for the class.
    EXPECT_LE(after.slabs, before.slabs + 1);
}

TEST_F(NpNodePoolTest, LargeNodesAndNoThrowNewWork)
{
    const nodepool::Stats before = nodepool::stats();
    auto* huge = new NpHugeNode();
    huge->payload[8191] = 7;
    EXPECT_EQ(nodepool::stats().liveSlots, before.liveSlots) << "too large for a slot: from the heap";
    huge->release();

    Sprite* s = new (std::nothrow) Sprite();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(nodepool::stats().liveSlots, before.liveSlots + 1);
    s->release();
    EXPECT_EQ(nodepool::stats().liveSlots, before.liveSlots);
    // The release without a size finds the slab, and leaves heap blocks to
    // the heap.
    void* slot = nodepool::allocate(sizeof(Node));
    nodepool::releaseUnsized(slot);
    void* big = nodepool::allocate(100000);
    nodepool::releaseUnsized(big);
    EXPECT_EQ(nodepool::stats().liveSlots, before.liveSlots);
}
