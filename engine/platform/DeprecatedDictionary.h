#pragma once
// __Dictionary: the reference-counted dictionary that older script bindings
// and readers still create. Keys are strings or integers (the first
// insertion fixes the kind); elements keep their insertion order, and a key
// given a different object moves to the end. Keys are stored whole, however
// long.

#include "base/Clonable.h"
#include "base/Ref.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace cc {

class __Dictionary;

// One entry: its key (string or integer) and its retained object.
class __DictElement {
public:
    // "" for integer keys.
    const char* getStrKey() const { return _strKey.c_str(); }
    // 0 for string keys.
    intptr_t getIntKey() const { return _intKey; }
    Ref* getObject() const { return _object; }
    // The next element in insertion order, or null.
    __DictElement* getNext() const { return _next; }

private:
    friend class __Dictionary;
    __DictElement(const std::string& key, Ref* object);
    __DictElement(intptr_t key, Ref* object);
    ~__DictElement();
    __DictElement(const __DictElement&) = delete;
    __DictElement& operator=(const __DictElement&) = delete;

    std::string _strKey;
    intptr_t _intKey = 0;
    Ref* _object = nullptr;
    bool _isStringKey = false;
    __DictElement* _prev = nullptr;
    __DictElement* _next = nullptr;
};

class __Dictionary : public Ref, public Clonable {
public:
    enum class DictType {
        kDictUnknown = 0,
        kDictStr = 1,
        kDictInt = 2,
    };

    __Dictionary();
    ~__Dictionary() override;

    // New, autoreleased, no key kind yet.
    static __Dictionary* create();
    bool init();

    unsigned int count() const;
    DictType getDictType() const { return _dictType; }

    // Stores the object under the key (retained). The same object under the
    // same key changes nothing; another object replaces the old one (released
    // once) and moves the key to the end of the order. Null objects are
    // refused.
    void setObject(Ref* pObject, const std::string& key);
    void setObject(Ref* pObject, intptr_t key);

    // The object under the key, or null.
    Ref* objectForKey(const std::string& key) const;
    Ref* objectForKey(intptr_t key) const;

    // Releases the object under the key; nothing when absent.
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    // Releases every object, first inserted first. The key kind stays.
    void removeAllObjects();

    // The first element in insertion order, or null. See CCDICT_FOREACH.
    __DictElement* getFirstElement() const { return _head; }

    // A new autoreleased dictionary holding, under the same keys and in the
    // same order, a clone of each object that can be cloned into an object.
    __Dictionary* clone() const override;

private:
    void append(__DictElement* element);
    // Unlinks and frees the element, releasing its object.
    void removeElement(__DictElement* element);

    DictType _dictType = DictType::kDictUnknown;
    __DictElement* _head = nullptr;
    __DictElement* _tail = nullptr;
    std::unordered_map<std::string, __DictElement*> _byString;
    std::unordered_map<intptr_t, __DictElement*> _byInt;
};

} // namespace cc

// Visits every element in insertion order. The element being visited may be
// removed from the dictionary inside the loop; no other may.
#define CCDICT_FOREACH(__dict__, __el__)                                                  \
    for (::cc::__DictElement *__el__ = (__dict__) ? (__dict__)->getFirstElement() : nullptr, \
                              *__el__##_next = __el__ ? __el__->getNext() : nullptr;      \
         __el__ != nullptr;                                                               \
         __el__ = __el__##_next, __el__##_next = __el__ ? __el__->getNext() : nullptr)
