#pragma once
// Growable C arrays used as internal lists by older engine code: ccArray holds
// retained Ref pointers, ccCArray untyped pointer-sized values. Indexes are
// not checked: callers pass indexes below the count, and use the functions
// without resize only after ensuring room.

#include <sys/types.h>

namespace cc {

class Ref;

struct ccArray {
    ssize_t num;
    ssize_t max;
    Ref** arr;
};

struct ccCArray {
    ssize_t num;
    ssize_t max;
    void** arr;
};

ccArray* ccArrayNew(ssize_t capacity);
void ccArrayFree(ccArray*& arr);
void ccArrayDoubleCapacity(ccArray* arr);
void ccArrayEnsureExtraCapacity(ccArray* arr, ssize_t extra);
void ccArrayShrink(ccArray* arr);
ssize_t ccArrayGetIndexOfObject(ccArray* arr, Ref* object);
bool ccArrayContainsObject(ccArray* arr, Ref* object);
void ccArrayAppendObject(ccArray* arr, Ref* object);
void ccArrayAppendObjectWithResize(ccArray* arr, Ref* object);
void ccArrayAppendArray(ccArray* arr, ccArray* plusArr);
void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr);
void ccArrayInsertObjectAtIndex(ccArray* arr, Ref* object, ssize_t index);
void ccArraySwapObjectsAtIndexes(ccArray* arr, ssize_t index1, ssize_t index2);
void ccArrayRemoveAllObjects(ccArray* arr);
void ccArrayRemoveObjectAtIndex(ccArray* arr, ssize_t index, bool releaseObj = true);
void ccArrayFastRemoveObjectAtIndex(ccArray* arr, ssize_t index);
void ccArrayFastRemoveObject(ccArray* arr, Ref* object);
void ccArrayRemoveObject(ccArray* arr, Ref* object, bool releaseObj = true);
void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr);

ccCArray* ccCArrayNew(ssize_t capacity);
void ccCArrayFree(ccCArray* arr);
void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, ssize_t index);
void ccCArrayRemoveValueAtIndex(ccCArray* arr, ssize_t index);

} // namespace cc
