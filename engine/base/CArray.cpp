/*
 * Manages two kinds of malloc-backed pointer list. The Ref list takes one retain for each slot it
 * fills and gives it back on removal, unless the caller asks to keep it; the untyped list only
 * stores and moves pointers. Growth doubles the capacity, which must therefore stay above zero.
 * Insertion and the resizing appends make room themselves, while the plain appends write into room
 * that is already there.
 */
#include "base/CArray.h"

#include "base/Ref.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

namespace cc {

namespace {

template <class T>
T* reallocOrDie(T* p, ssize_t count)
{
    // These arrays have no failure path; running out of memory here is fatal
    // rather than a silent write through null.
    void* q = realloc(p, sizeof(T) * size_t(count));
    // realloc may return null for a size of zero, so null counts as failure only when slots were
    // asked for.
    if (!q && count > 0)
        throw std::bad_alloc();
    return static_cast<T*>(q);
}

} // namespace

ccArray* ccArrayNew(ssize_t capacity)
{
    // Doubling zero gives zero, and the growth loop would then never end.
    if (capacity == 0)
        capacity = 7;
    auto* arr = static_cast<ccArray*>(malloc(sizeof(ccArray)));
    if (!arr)
        throw std::bad_alloc();
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<Ref**>(calloc(size_t(capacity), sizeof(Ref*)));
    if (!arr->arr) {
        free(arr);
        throw std::bad_alloc();
    }
    return arr;
}

void ccArrayFree(ccArray*& arr)
{
    if (!arr)
        return;
    ccArrayRemoveAllObjects(arr);
    free(arr->arr);
    free(arr);
    arr = nullptr;
}

void ccArrayDoubleCapacity(ccArray* arr)
{
    arr->max *= 2;
    arr->arr = reallocOrDie(arr->arr, arr->max);
}

void ccArrayEnsureExtraCapacity(ccArray* arr, ssize_t extra)
{
    // With 7 slots, 5 in use and 10 more wanted, 15 are needed: the capacity goes from 7 to 14 to
    // 28.
    while (arr->max < arr->num + extra)
        ccArrayDoubleCapacity(arr);
}

void ccArrayShrink(ccArray* arr)
{
    // Cuts the capacity to the count but leaves an empty array one slot, so that doubling can
    // still grow it: 3 used of 14 becomes 3, 0 used of 7 becomes 1.
    if (arr->max > arr->num && !(arr->num == 0 && arr->max == 1)) {
        arr->max = arr->num > 0 ? arr->num : 1;
        arr->arr = reallocOrDie(arr->arr, arr->max);
    }
}

ssize_t ccArrayGetIndexOfObject(ccArray* arr, Ref* object)
{
    for (ssize_t i = 0; i < arr->num; ++i)
        if (arr->arr[i] == object)
            return i;
    return -1;
}

bool ccArrayContainsObject(ccArray* arr, Ref* object)
{
    return ccArrayGetIndexOfObject(arr, object) != -1;
}

void ccArrayAppendObject(ccArray* arr, Ref* object)
{
    assert(object && arr->num < arr->max);
    object->retain();
    arr->arr[arr->num++] = object;
}

void ccArrayAppendObjectWithResize(ccArray* arr, Ref* object)
{
    ccArrayEnsureExtraCapacity(arr, 1);
    ccArrayAppendObject(arr, object);
}

void ccArrayAppendArray(ccArray* arr, ccArray* plusArr)
{
    // Bound the count first: appending an array to itself must not chase its own tail.
    const ssize_t count = plusArr->num;
    for (ssize_t i = 0; i < count; ++i)
        ccArrayAppendObject(arr, plusArr->arr[i]);
}

void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr)
{
    // If both arguments are the same array, growing may move its storage; the append reads the
    // slots through the struct afterwards, so it sees the new block.
    ccArrayEnsureExtraCapacity(arr, plusArr->num);
    ccArrayAppendArray(arr, plusArr);
}

void ccArrayInsertObjectAtIndex(ccArray* arr, Ref* object, ssize_t index)
{
    assert(object && index >= 0 && index <= arr->num);
    ccArrayEnsureExtraCapacity(arr, 1);
    ssize_t tail = arr->num - index;
    if (tail > 0)
        memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(Ref*) * size_t(tail));
    object->retain();
    arr->arr[index] = object;
    arr->num++;
}

void ccArraySwapObjectsAtIndexes(ccArray* arr, ssize_t index1, ssize_t index2)
{
    Ref* tmp = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = tmp;
}

void ccArrayRemoveAllObjects(ccArray* arr)
{
    // Works from last to first and lowers the count before each release, so a destructor that
    // looks at the array no longer finds the object. The count is read again each round, so
    // objects added meanwhile are released too.
    while (arr->num > 0) {
        Ref* object = arr->arr[--arr->num];
        if (object)
            object->release();
    }
}

void ccArrayRemoveObjectAtIndex(ccArray* arr, ssize_t index, bool releaseObj)
{
    assert(index >= 0 && index < arr->num);
    Ref* object = arr->arr[index];
    arr->num--;
    // The count is already lowered here: removing index 1 of 5 leaves 4, so 3 pointers move down.
    // With releaseObj false, the array's retain passes to the caller.
    ssize_t tail = arr->num - index;
    if (tail > 0)
        memmove(&arr->arr[index], &arr->arr[index + 1], sizeof(Ref*) * size_t(tail));
    // Release after the tail has moved rather than before: the destructor may look at the array.
    if (releaseObj && object)
        object->release();
}

void ccArrayFastRemoveObjectAtIndex(ccArray* arr, ssize_t index)
{
    assert(index >= 0 && index < arr->num);
    Ref* object = arr->arr[index];
    ssize_t last = --arr->num;
    // Moves one pointer instead of the whole tail, at the cost of order: a, b, c, d without b
    // becomes a, d, c.
    arr->arr[index] = arr->arr[last];
    // Release once the last element fills the slot rather than before: the destructor may look at the array.
    if (object)
        object->release();
}

void ccArrayFastRemoveObject(ccArray* arr, Ref* object)
{
    ssize_t index = ccArrayGetIndexOfObject(arr, object);
    if (index != -1)
        ccArrayFastRemoveObjectAtIndex(arr, index);
}

void ccArrayRemoveObject(ccArray* arr, Ref* object, bool releaseObj)
{
    ssize_t index = ccArrayGetIndexOfObject(arr, object);
    if (index != -1)
        ccArrayRemoveObjectAtIndex(arr, index, releaseObj);
}

void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr)
{
    // Each entry takes out at most one match, the first, so an object stored twice needs two
    // entries to disappear.
    for (ssize_t i = 0; i < minusArr->num; ++i)
        ccArrayRemoveObject(arr, minusArr->arr[i]);
}

ccCArray* ccCArrayNew(ssize_t capacity)
{
    if (capacity == 0)
        capacity = 7;
    auto* arr = static_cast<ccCArray*>(malloc(sizeof(ccCArray)));
    if (!arr)
        throw std::bad_alloc();
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<void**>(malloc(sizeof(void*) * size_t(capacity)));
    if (!arr->arr) {
        free(arr);
        throw std::bad_alloc();
    }
    return arr;
}

// The pointer comes by value, so the caller's own copy is not cleared, and whatever the stored
// values point to is left alone.
void ccCArrayFree(ccCArray* arr)
{
    if (!arr)
        return;
    arr->num = 0;
    free(arr->arr);
    free(arr);
}

void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, ssize_t index)
{
    assert(index >= 0 && index <= arr->num);
    // Grows one insertion early, so the array is never completely full.
    if (arr->num + 1 >= arr->max) {
        // With 7 slots, the seventh insertion, made at a count of 6, already doubles the capacity
        // to 14.
        arr->max *= 2;
        arr->arr = reallocOrDie(arr->arr, arr->max);
    }
    ssize_t tail = arr->num - index;
    if (tail > 0)
        memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(void*) * size_t(tail));
    arr->arr[index] = value;
    arr->num++;
}

void ccCArrayRemoveValueAtIndex(ccCArray* arr, ssize_t index)
{
    assert(index >= 0 && index < arr->num);
    arr->num--;
    ssize_t tail = arr->num - index;
    if (tail > 0)
        memmove(&arr->arr[index], &arr->arr[index + 1], sizeof(void*) * size_t(tail));
}

} // namespace cc
