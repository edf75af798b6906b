/*
 * Implements a dictionary whose entries sit in two structures at once: a doubly linked list that
 * keeps insertion order, and a map for each key type that finds an entry by its key. append and
 * removeElement update both together, and the other methods change entries through them. The
 * dictionary holds one reference on each stored object, taken in setObject and given back in
 * removeElement. String and integer keys are separate, so "1" and 1 can both be present.
 */
#include "platform/DeprecatedDictionary.h"

#include "base/Log.h"

namespace cc {

// Stores the pointer without retaining it; setObject takes the reference just before it creates
// the element.
__DictElement::__DictElement(const std::string& key, Ref* object)
    : _strKey(key), _object(object), _isStringKey(true)
{
}

__DictElement::__DictElement(intptr_t key, Ref* object) : _intKey(key), _object(object) {}

__DictElement::~__DictElement() = default;

__Dictionary::__Dictionary() = default;

__Dictionary::~__Dictionary()
{
    removeAllObjects();
}

__Dictionary* __Dictionary::create()
{
    return createWith<__Dictionary>([](__Dictionary* d) { return d->init(); });
}

bool __Dictionary::init()
{
    // Unlike an init of __Array, this leaves existing entries in place.
    return true;
}

unsigned int __Dictionary::count() const
{
    return static_cast<unsigned int>(_byString.size() + _byInt.size());
}

void __Dictionary::append(__DictElement* element)
{
    // The key must not be present already: the map would then point to the new element while the
    // old one stayed in the list, out of reach of a lookup.
    element->_prev = _tail;
    element->_next = nullptr;
    if (_tail) {
        _tail->_next = element;
    } else {
        _head = element;
    }
    _tail = element;
    if (element->_isStringKey) {
        _byString[element->_strKey] = element;
    } else {
        _byInt[element->_intKey] = element;
    }
}

void __Dictionary::removeElement(__DictElement* element)
{
    if (element->_prev) {
        element->_prev->_next = element->_next;
    } else {
        _head = element->_next;
    }
    if (element->_next) {
        element->_next->_prev = element->_prev;
    } else {
        _tail = element->_prev;
    }
    // The map entry is erased while the element is still alive, because the key is read from it.
    if (element->_isStringKey) {
        _byString.erase(element->_strKey);
    } else {
        _byInt.erase(element->_intKey);
    }
    Ref* object = element->_object;
    delete element;
    // Released last: the object's destructor may look at the dictionary.
    object->release();
}

void __Dictionary::setObject(Ref* pObject, const std::string& key)
{
    if (!pObject) {
        log("__Dictionary::setObject: null object for key \"%s\"", key.c_str());
        return;
    }
    // Only the first kind of key is recorded; a later key of the other kind is still accepted and
    // does not change it.
    if (_dictType == DictType::kDictUnknown) {
        _dictType = DictType::kDictStr;
    }
    // The whole key is kept rather than its last 256 bytes, so that a long key is found again.
    auto found = _byString.find(key);
    if (found == _byString.end()) {
        pObject->retain();
        append(new __DictElement(key, pObject));
        return;
    }
    Ref* old = found->second->_object;
    // Setting the same object again keeps the entry and its place in the order. A different object
    // moves the key to the end: after a, b, c, replacing a gives b, c, a.
    if (old == pObject) {
        return;
    }
    // Keep the old object alive until the new entry is in place: it may
    // own the new object.
    old->retain();
    // This erases the map entry, so the iterator must not be used afterwards.
    removeElement(found->second);
    pObject->retain();
    append(new __DictElement(key, pObject));
    old->release();
}

void __Dictionary::setObject(Ref* pObject, intptr_t key)
{
    if (!pObject) {
        log("__Dictionary::setObject: null object for key %ld", static_cast<long>(key));
        return;
    }
    if (_dictType == DictType::kDictUnknown) {
        _dictType = DictType::kDictInt;
    }
    auto found = _byInt.find(key);
    if (found == _byInt.end()) {
        pObject->retain();
        append(new __DictElement(key, pObject));
        return;
    }
    Ref* old = found->second->_object;
    if (old == pObject) {
        return;
    }
    // As with string keys, this extra reference outlasts the one removeElement gives up: a count
    // of 1 goes to 2, back to 1, and reaches 0 only at the final release.
    old->retain();
    removeElement(found->second);
    pObject->retain();
    append(new __DictElement(key, pObject));
    old->release();
}

Ref* __Dictionary::objectForKey(const std::string& key) const
{
    auto found = _byString.find(key);
    // The object is returned without an extra reference, so a caller that keeps it beyond the
    // entry's life must retain it.
    return found == _byString.end() ? nullptr : found->second->_object;
}

Ref* __Dictionary::objectForKey(intptr_t key) const
{
    auto found = _byInt.find(key);
    return found == _byInt.end() ? nullptr : found->second->_object;
}

void __Dictionary::removeObjectForKey(const std::string& key)
{
    auto found = _byString.find(key);
    if (found != _byString.end()) {
        removeElement(found->second);
    }
}

void __Dictionary::removeObjectForKey(intptr_t key)
{
    auto found = _byInt.find(key);
    if (found != _byInt.end()) {
        removeElement(found->second);
    }
}

void __Dictionary::removeAllObjects()
{
    // The head is read afresh on each pass, so the loop stays correct if releasing an object
    // changes the dictionary.
    while (_head) {
        removeElement(_head);
    }
}

__Dictionary* __Dictionary::clone() const
{
    __Dictionary* ret = create();
    // Walking the list rather than the maps gives the clone the same order as the original.
    for (__DictElement* element = _head; element; element = element->_next) {
        auto* clonable = dynamic_cast<Clonable*>(element->_object);
        if (!clonable) {
            continue;
        }
        Clonable* copy = clonable->clone();
        auto* ref = dynamic_cast<Ref*>(copy);
        if (!ref) {
            // The copy cannot be stored as a Ref, so it is freed here and its key is left out of
            // the clone.
            delete copy;
            continue;
        }
        if (element->_isStringKey) {
            ret->setObject(ref, element->_strKey);
        } else {
            ret->setObject(ref, element->_intKey);
        }
    }
    return ret;
}

} // namespace cc
