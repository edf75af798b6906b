#pragma once
// A growable array of Ref-derived pointers that owns one reference on each
// element: retained on insertion, released on removal and destruction.

#include "base/Ref.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <sys/types.h>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace cc {

template <class T>
class Vector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    explicit Vector(ssize_t capacity) { reserve(capacity); }
    Vector(std::initializer_list<T> list)
    {
        reserve(ssize_t(list.size()));
        for (T object : list)
            pushBack(object);
    }
    Vector(const Vector& other)
        : _data(other._data)
    {
        addRefForAll();
    }
    Vector(Vector&& other) noexcept
        : _data(std::move(other._data))
    {
    }
    ~Vector()
    {
        // Checked here rather than at class scope so that a Vector member may
        // name a type that is only forward-declared.
        static_assert(std::is_convertible<T, Ref*>::value, "cc::Vector holds pointers to Ref-derived objects");
        clear();
    }

    Vector& operator=(const Vector& other)
    {
        if (this != &other) {
            // Retain first: other may hold objects that only this vector keeps alive.
            for (T object : other._data)
                object->retain();
            clear();
            _data = other._data;
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    void reserve(ssize_t n) { _data.reserve(size_t(n)); }
    ssize_t capacity() const { return ssize_t(_data.capacity()); }
    ssize_t size() const { return ssize_t(_data.size()); }
    bool empty() const { return _data.empty(); }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    // Index of the first occurrence, or -1.
    ssize_t getIndex(T object) const
    {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : ssize_t(it - _data.begin());
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return find(object) != _data.end(); }

    T at(ssize_t index) const
    {
        assert(index >= 0 && index < size());
        return _data[size_t(index)];
    }
    T front() const { return _data.front(); }
    T back() const { return _data.back(); }
    T getRandomObject() const { return _data.empty() ? nullptr : _data[size_t(std::rand()) % _data.size()]; }

    bool equals(const Vector& other) const { return _data == other._data; }

    void pushBack(T object)
    {
        assert(object != nullptr);
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other)
    {
        for (T object : other._data) {
            _data.push_back(object);
            object->retain();
        }
    }
    void insert(ssize_t index, T object)
    {
        assert(object != nullptr && index >= 0 && index <= size());
        _data.insert(_data.begin() + index, object);
        object->retain();
    }

    void popBack()
    {
        assert(!_data.empty());
        T last = _data.back();
        _data.pop_back();
        last->release();
    }
    // Removes the first occurrence, or every occurrence when removeAll is set.
    void eraseObject(T object, bool removeAll = false)
    {
        if (removeAll) {
            for (auto it = _data.begin(); it != _data.end();) {
                if (*it == object) {
                    it = _data.erase(it);
                    object->release();
                } else {
                    ++it;
                }
            }
        } else {
            auto it = std::find(_data.begin(), _data.end(), object);
            if (it != _data.end()) {
                _data.erase(it);
                object->release();
            }
        }
    }
    // Removal comes before the release rather than after: a destructor may look at this vector.
    iterator erase(iterator position)
    {
        T object = *position;
        auto next = _data.erase(position);
        object->release();
        return next;
    }
    iterator erase(iterator first, iterator last)
    {
        std::vector<T> removed(first, last);
        auto next = _data.erase(first, last);
        for (T object : removed)
            object->release();
        return next;
    }
    iterator erase(ssize_t index)
    {
        assert(index >= 0 && index < size());
        return erase(_data.begin() + index);
    }
    void clear()
    {
        // Detach first: releasing may destroy objects whose destructors look
        // at this vector.
        std::vector<T> old;
        old.swap(_data);
        for (T object : old)
            object->release();
    }

    void swap(T a, T b)
    {
        ssize_t ia = getIndex(a), ib = getIndex(b);
        assert(ia >= 0 && ib >= 0);
        std::swap(_data[size_t(ia)], _data[size_t(ib)]);
    }
    void swap(ssize_t a, ssize_t b)
    {
        assert(a >= 0 && a < size() && b >= 0 && b < size());
        std::swap(_data[size_t(a)], _data[size_t(b)]);
    }
    void replace(ssize_t index, T object)
    {
        assert(index >= 0 && index < size() && object != nullptr);
        T old = _data[size_t(index)];
        // Retain the newcomer first so that replacing an object by itself is safe.
        object->retain();
        _data[size_t(index)] = object;
        old->release();
    }
    void reverse() { std::reverse(_data.begin(), _data.end()); }
    void shrinkToFit() { _data.shrink_to_fit(); }

    // Direct access for sorting and similar reorderings (no reference changes).
    std::vector<T>& data() { return _data; }
    const std::vector<T>& data() const { return _data; }

private:
    void addRefForAll()
    {
        for (T object : _data)
            object->retain();
    }

    std::vector<T> _data;
};

} // namespace cc
