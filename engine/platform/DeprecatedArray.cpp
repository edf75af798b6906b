/*
 * Implements a retaining object array as a thin layer over the ccArray functions: the methods
 * check indexes, nulls and empty arrays where needed, then pass data to the C function that does
 * the work. The static creators run an init method through createWith, and the init methods build
 * on initWithCapacity, which swaps in a fresh ccArray. Copying comes in two kinds: initWithArray
 * shares the elements of the other array, while clone and createWithArray duplicate them.
 */
#include "platform/DeprecatedArray.h"

#include "platform/DeprecatedString.h"
#include "base/Log.h"
#include "base/Value.h"
#include "platform/FileUtils.h"

#include <cstdlib>

namespace cc {

// Usable as constructed: an empty array of capacity 7 until an init picks
// another capacity.
__Array::__Array() : data(ccArrayNew(7)) {}

__Array::~__Array()
{
    ccArrayFree(data);
}

__Array* __Array::create()
{
    return createWith<__Array>([](__Array* a) { return a->init(); });
}

__Array* __Array::createWithObject(Ref* object)
{
    return createWith<__Array>([object](__Array* a) { return a->initWithObject(object); });
}

__Array* __Array::createWithCapacity(ssize_t capacity)
{
    return createWith<__Array>([capacity](__Array* a) { return a->initWithCapacity(capacity); });
}

__Array* __Array::createWithArray(__Array* otherArray)
{
    // The result can be shorter than the source, because clone leaves out elements that cannot be
    // cloned.
    return otherArray ? otherArray->clone() : nullptr;
}

__Array* __Array::createWithContentsOfFile(const std::string& fileName)
{
    FileUtils* files = FileUtils::getInstance();
    // Without a FileUtils instance the list is empty, and the caller gets an empty array rather
    // than null.
    ValueVector values = files ? files->getValueVectorFromFile(fileName) : ValueVector();
    __Array* ret = createWithCapacity(static_cast<ssize_t>(values.size()));
    if (!ret) {
        return nullptr;
    }
    for (const Value& value : values) {
        ret->addObject(__String::create(value.asString()));
    }
    return ret;
}

bool __Array::init()
{
    return initWithCapacity(7);
}

bool __Array::initWithObject(Ref* object)
{
    if (!initWithCapacity(7)) {
        return false;
    }
    // A null object is only logged by addObject, so the init still succeeds and leaves an empty
    // array.
    addObject(object);
    return true;
}

bool __Array::initWithCapacity(ssize_t capacity)
{
    // The constructor has already allocated an array, which would leak if it were not freed here.
    // Running an init on a filled array therefore drops its contents.
    ccArrayFree(data);
    data = ccArrayNew(capacity > 0 ? capacity : 7);
    return true;
}

bool __Array::initWithArray(__Array* otherArray)
{
    if (!otherArray || !initWithCapacity(otherArray->count())) {
        return false;
    }
    addObjectsFromArray(otherArray);
    return true;
}

// The plain array functions take indexes unchecked; here a bad one is logged and ignored.
bool __Array::indexValid(ssize_t index, const char* what) const
{
    if (index < 0 || index >= data->num) {
        log("__Array::%s: index %zd out of range (count %zd)", what, index, data->num);
        return false;
    }
    return true;
}

ssize_t __Array::getIndexOfObject(Ref* object) const
{
    return ccArrayGetIndexOfObject(data, object);
}

Ref* __Array::getObjectAtIndex(ssize_t index)
{
    return indexValid(index, "objectAtIndex") ? data->arr[index] : nullptr;
}

Ref* __Array::getLastObject()
{
    return data->num > 0 ? data->arr[data->num - 1] : nullptr;
}

Ref* __Array::getRandomObject()
{
    if (data->num == 0) {
        return nullptr;
    }
    // Scales the random number to the range 0 to 1. Where RAND_MAX is 2^31 - 1, the largest values
    // round up to 2^31 as floats and give exactly 1, which would index one past the end; they are
    // folded to 0. With 3 elements, r = 0.5 gives 1.5 and so index 1.
    float r = static_cast<float>(std::rand()) * 4.6566128730773926e-10f; // 2^-31
    if (r == 1.0f) {
        r = 0.0f;
    }
    auto index = static_cast<ssize_t>(static_cast<float>(data->num) * r);
    // A count above 2^24 may be rounded up when converted to float, so the product can reach past
    // the last element.
    if (index >= data->num) {
        index = data->num - 1;
    }
    return data->arr[index];
}

bool __Array::containsObject(Ref* object) const
{
    return ccArrayContainsObject(data, object);
}

bool __Array::isEqualToArray(__Array* otherArray)
{
    // Counts must match rather than this being a prefix of the other: an empty
    // array is not equal to every array.
    if (!otherArray || otherArray->count() != count()) {
        return false;
    }
    for (ssize_t i = 0; i < data->num; ++i) {
        // Compares pointers, not contents: two separate strings with the same text count as
        // different.
        if (data->arr[i] != otherArray->data->arr[i]) {
            return false;
        }
    }
    return true;
}

void __Array::addObject(Ref* object)
{
    if (!object) {
        log("__Array::addObject: null object");
        return;
    }
    ccArrayAppendObjectWithResize(data, object);
}

void __Array::addObjectsFromArray(__Array* otherArray)
{
    if (otherArray) {
        ccArrayAppendArrayWithResize(data, otherArray->data);
    }
}

void __Array::insertObject(Ref* object, ssize_t index)
{
    // indexValid is not used here because an index equal to the count is allowed and means
    // appending.
    if (!object || index < 0 || index > data->num) {
        log("__Array::insertObject: null object or index %zd out of range (count %zd)", index, data->num);
        return;
    }
    ccArrayInsertObjectAtIndex(data, object, index);
}

void __Array::removeLastObject(bool releaseObj)
{
    if (data->num > 0) {
        ccArrayRemoveObjectAtIndex(data, data->num - 1, releaseObj);
    }
}

void __Array::removeObject(Ref* object, bool releaseObj)
{
    ccArrayRemoveObject(data, object, releaseObj);
}

void __Array::removeObjectAtIndex(ssize_t index, bool releaseObj)
{
    if (indexValid(index, "removeObjectAtIndex")) {
        ccArrayRemoveObjectAtIndex(data, index, releaseObj);
    }
}

void __Array::removeObjectsInArray(__Array* otherArray)
{
    if (otherArray) {
        ccArrayRemoveArray(data, otherArray->data);
    }
}

void __Array::removeAllObjects()
{
    ccArrayRemoveAllObjects(data);
}

void __Array::fastRemoveObject(Ref* object)
{
    ccArrayFastRemoveObject(data, object);
}

void __Array::fastRemoveObjectAtIndex(ssize_t index)
{
    if (indexValid(index, "fastRemoveObjectAtIndex")) {
        ccArrayFastRemoveObjectAtIndex(data, index);
    }
}

void __Array::exchangeObject(Ref* object1, Ref* object2)
{
    // Both positions are looked up before anything moves, so a missing object leaves the array
    // untouched.
    ssize_t index1 = ccArrayGetIndexOfObject(data, object1);
    if (index1 == -1) {
        return;
    }
    ssize_t index2 = ccArrayGetIndexOfObject(data, object2);
    if (index2 == -1) {
        return;
    }
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void __Array::exchangeObjectAtIndex(ssize_t index1, ssize_t index2)
{
    if (indexValid(index1, "exchangeObjectAtIndex") && indexValid(index2, "exchangeObjectAtIndex")) {
        ccArraySwapObjectsAtIndexes(data, index1, index2);
    }
}

void __Array::replaceObjectAtIndex(ssize_t index, Ref* object, bool /*releaseObject*/)
{
    if (!object || !indexValid(index, "replaceObjectAtIndex")) {
        return;
    }
    // Inserting first pushes the old element to index + 1, where it is then removed: replacing
    // index 1 of A, B, C with X gives A, X, B, C and then A, X, C. The order also means the new
    // object is retained before the old one is released, so putting an object in its own place
    // cannot destroy it.
    ccArrayInsertObjectAtIndex(data, object, index);
    ccArrayRemoveObjectAtIndex(data, index + 1);
}

void __Array::reverseObjects()
{
    if (data->num > 1) {
        const ssize_t count = data->num;
        // Swaps pairs from the ends inwards and stops at the middle: 5 elements need the swaps 0-4
        // and 1-3, and element 2 stays put. Running over the full count would swap each pair back
        // again.
        for (ssize_t i = 0; i < count / 2; ++i) {
            ccArraySwapObjectsAtIndexes(data, i, count - 1 - i);
        }
    }
}

void __Array::reduceMemoryFootprint()
{
    ccArrayShrink(data);
}

__Array* __Array::clone() const
{
    // An empty array asks for capacity 1, since 0 would be turned into the default of 7.
    __Array* ret = createWithCapacity(data->num > 0 ? data->num : 1);
    for (ssize_t i = 0; i < data->num; ++i) {
        // Elements are stored as Ref, so only a runtime cast can tell whether one is also
        // Clonable. Skipped elements leave no gap, and later ones move to lower indexes in the
        // clone.
        auto* clonable = dynamic_cast<Clonable*>(data->arr[i]);
        if (!clonable) {
            continue;
        }
        Clonable* copy = clonable->clone();
        if (auto* ref = dynamic_cast<Ref*>(copy)) {
            ret->addObject(ref);
        } else {
            // A copy that is not a Ref cannot be stored and has no other owner here, so it is
            // deleted. A null copy also lands here, where delete does nothing.
            delete copy;
        }
    }
    return ret;
}

} // namespace cc
