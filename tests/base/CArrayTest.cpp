// Growable C arrays: growth, shrinking, order and reference ownership.
#include "base/CArray.h"
#include "base/Ref.h"

#include <gtest/gtest.h>

using namespace cc;

namespace {
struct Item : Ref {
};
} // namespace

TEST(CArray, GrowsByDoublingAndShrinks)
{
    // A capacity of 0 is raised to 7. The eighth append no longer fits and doubles it to 14.
    ccArray* arr = ccArrayNew(0);
    EXPECT_EQ(7, arr->max);
    Item* items[8];
    for (auto*& it : items) {
        it = new Item;
        ccArrayAppendObjectWithResize(arr, it);
    }
    EXPECT_EQ(14, arr->max);
    EXPECT_EQ(8, arr->num);
    EXPECT_EQ(2u, items[0]->getReferenceCount());

    // The items are released but the capacity stays; shrinking then goes down to the element
    // count, with a floor of 1 for an empty array.
    ccArrayRemoveAllObjects(arr);
    EXPECT_EQ(0, arr->num);
    EXPECT_EQ(14, arr->max);
    EXPECT_EQ(1u, items[7]->getReferenceCount());
    ccArrayShrink(arr);
    EXPECT_EQ(1, arr->max);
    ccArrayShrink(arr);
    EXPECT_EQ(1, arr->max);
    ccArrayFree(arr);
    EXPECT_EQ(nullptr, arr);
    for (auto* it : items)
        it->release();
}

TEST(CArray, InsertRemoveKeepOrderAndOwnership)
{
    ccArray* arr = ccArrayNew(2);
    auto* a = new Item;
    auto* b = new Item;
    auto* c = new Item;
    ccArrayAppendObjectWithResize(arr, a);
    ccArrayAppendObjectWithResize(arr, c);
    ccArrayInsertObjectAtIndex(arr, b, 1);
    ASSERT_EQ(3, arr->num);
    EXPECT_EQ(b, arr->arr[1]);
    EXPECT_EQ(2, ccArrayGetIndexOfObject(arr, c));

    // With false the array gives up the slot but not its reference, so the test has to release it;
    // the later append takes a new one.
    ccArrayRemoveObjectAtIndex(arr, 0, false);
    EXPECT_EQ(2u, a->getReferenceCount()); // not released by request
    a->release();
    EXPECT_EQ(b, arr->arr[0]);
    ccArrayAppendObjectWithResize(arr, a);
    // The array goes from b, c, a to a, c.
    ccArrayFastRemoveObject(arr, b); // the last element moves into its slot
    EXPECT_EQ(a, arr->arr[0]);
    EXPECT_EQ(c, arr->arr[1]);
    EXPECT_FALSE(ccArrayContainsObject(arr, b));
    EXPECT_EQ(1u, b->getReferenceCount());

    ccArray* other = ccArrayNew(1);
    ccArrayAppendObjectWithResize(other, c);
    // c goes, leaving a alone; appending arr to itself then holds a twice, and freeing arr drops
    // both references.
    ccArrayRemoveArray(arr, other);
    EXPECT_EQ(1, arr->num);
    ccArrayAppendArrayWithResize(arr, arr); // appending to itself stops at the old count
    EXPECT_EQ(2, arr->num);
    ccArrayFree(other);
    ccArrayFree(arr);
    EXPECT_EQ(1u, a->getReferenceCount());
    a->release();
    b->release();
    c->release();
}

TEST(CArray, PlainArrayGrowsOneInsertionEarly)
{
    ccCArray* arr = ccCArrayNew(0);
    EXPECT_EQ(7, arr->max);
    // Six values still fit the capacity of 7, but the insertion that makes the count 7 already
    // doubles it. Values are stored as pointers with no reference counting.
    for (intptr_t i = 0; i < 6; ++i)
        ccCArrayInsertValueAtIndex(arr, reinterpret_cast<void*>(i), i);
    EXPECT_EQ(7, arr->max);
    ccCArrayInsertValueAtIndex(arr, reinterpret_cast<void*>(intptr_t(99)), 0);
    EXPECT_EQ(14, arr->max);
    EXPECT_EQ(7, arr->num);
    EXPECT_EQ(99, reinterpret_cast<intptr_t>(arr->arr[0]));
    EXPECT_EQ(5, reinterpret_cast<intptr_t>(arr->arr[6]));
    ccCArrayRemoveValueAtIndex(arr, 0);
    EXPECT_EQ(0, reinterpret_cast<intptr_t>(arr->arr[0]));
    ccCArrayFree(arr);
}
