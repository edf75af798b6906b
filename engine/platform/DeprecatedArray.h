#pragma once
// __Array: the reference-counted object array that older script bindings
// and readers still create. It retains what it holds and keeps its elements
// in a growable C array. Indexes out of range and null objects are refused
// (with a log line) instead of being written through.

#include "base/Clonable.h"
#include "base/CArray.h"
#include "base/Ref.h"

#include <string>
#include <sys/types.h>

namespace cc {

class __Array : public Ref, public Clonable {
public:
    __Array();
    ~__Array() override;

    // Autoreleased; capacity 7.
    static __Array* create();
    // Autoreleased, capacity 7, holding the object.
    static __Array* createWithObject(Ref* object);
    // Autoreleased; capacity n (7 when 0 or less).
    static __Array* createWithCapacity(ssize_t capacity);
    // The clone of the other array.
    static __Array* createWithArray(__Array* otherArray);
    // A __String for each value of the property-list array in the file.
    static __Array* createWithContentsOfFile(const std::string& fileName);

    bool init();
    bool initWithObject(Ref* object);
    bool initWithCapacity(ssize_t capacity);
    bool initWithArray(__Array* otherArray);

    ssize_t count() const { return data->num; }
    ssize_t capacity() const { return data->max; }
    // Index of the first occurrence, or -1.
    ssize_t getIndexOfObject(Ref* object) const;
    ssize_t indexOfObject(Ref* object) const { return getIndexOfObject(object); }
    // Null for an index out of range.
    Ref* getObjectAtIndex(ssize_t index);
    Ref* objectAtIndex(ssize_t index) { return getObjectAtIndex(index); }
    // Null when empty.
    Ref* getLastObject();
    Ref* lastObject() { return getLastObject(); }
    // Null when empty.
    Ref* getRandomObject();
    Ref* randomObject() { return getRandomObject(); }
    bool containsObject(Ref* object) const;
    // True when both arrays hold the same objects in the same order (equal
    // counts included).
    bool isEqualToArray(__Array* otherArray);

    void addObject(Ref* object);
    void addObjectsFromArray(__Array* otherArray);
    // Index from 0 to count.
    void insertObject(Ref* object, ssize_t index);

    void removeLastObject(bool releaseObj = true);
    void removeObject(Ref* object, bool releaseObj = true);
    void removeObjectAtIndex(ssize_t index, bool releaseObj = true);
    void removeObjectsInArray(__Array* otherArray);
    void removeAllObjects();
    void fastRemoveObject(Ref* object);
    void fastRemoveObjectAtIndex(ssize_t index);

    // Swaps the first occurrences of both; nothing when either is absent.
    void exchangeObject(Ref* object1, Ref* object2);
    void exchangeObjectAtIndex(ssize_t index1, ssize_t index2);
    // Puts the object at index and releases the one it replaces (whatever
    // releaseObject says).
    void replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    // A new autoreleased array with a clone of every element that can be
    // cloned into an object; other elements are skipped.
    __Array* clone() const override;

    ccArray* data = nullptr;

private:
    bool indexValid(ssize_t index, const char* what) const;
};

} // namespace cc
