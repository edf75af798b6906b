#pragma once
// A hash map from key to Ref-derived pointer that owns one reference on each
// value. Iteration order is the hash map's and carries no meaning.

#include "base/Ref.h"

#include <cassert>
#include <cstdlib>
#include <sys/types.h>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cc {

template <class K, class V>
class Map {
public:
    using RefMap = std::unordered_map<K, V>;
    using iterator = typename RefMap::iterator;
    using const_iterator = typename RefMap::const_iterator;

    Map() = default;
    explicit Map(ssize_t capacity) { _data.reserve(size_t(capacity)); }
    Map(const Map& other)
        : _data(other._data)
    {
        for (auto& entry : _data)
            entry.second->retain();
    }
    Map(Map&& other) noexcept
        : _data(std::move(other._data))
    {
    }
    ~Map()
    {
        static_assert(std::is_convertible<V, Ref*>::value, "cc::Map holds pointers to Ref-derived objects");
        clear();
    }

    Map& operator=(const Map& other)
    {
        if (this != &other) {
            for (auto& entry : other._data)
                entry.second->retain();
            clear();
            _data = other._data;
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept
    {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    void reserve(ssize_t n) { _data.reserve(size_t(n)); }
    ssize_t size() const { return ssize_t(_data.size()); }
    bool empty() const { return _data.empty(); }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }

    std::vector<K> keys() const
    {
        std::vector<K> result;
        result.reserve(_data.size());
        for (auto& entry : _data)
            result.push_back(entry.first);
        return result;
    }
    // Keys under which the object is stored.
    std::vector<K> keys(V object) const
    {
        std::vector<K> result;
        for (auto& entry : _data)
            if (entry.second == object)
                result.push_back(entry.first);
        return result;
    }

    // Lookup without reference changes; null when the key is missing.
    V at(const K& key) const
    {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }

    // Replaces an existing entry under the key. The new object is retained
    // before the old one is released, so re-inserting the only reference to
    // an object never destroys it in between.
    void insert(const K& key, V object)
    {
        assert(object != nullptr);
        object->retain();
        auto it = _data.find(key);
        if (it != _data.end()) {
            V old = it->second;
            it->second = object;
            old->release();
        } else {
            _data.emplace(key, object);
        }
    }

    // Removal comes before the release rather than after: a destructor may look at this map.
    iterator erase(const_iterator position)
    {
        assert(position != _data.end());
        V object = position->second;
        auto next = _data.erase(position);
        object->release();
        return next;
    }
    // True when the key was present.
    bool erase(const K& key)
    {
        auto it = _data.find(key);
        if (it == _data.end())
            return false;
        erase(const_iterator(it));
        return true;
    }
    void erase(const std::vector<K>& keys)
    {
        for (const K& key : keys)
            erase(key);
    }
    void clear()
    {
        RefMap old;
        old.swap(_data);
        for (auto& entry : old)
            entry.second->release();
    }

    V getRandomObject() const
    {
        if (_data.empty())
            return nullptr;
        auto it = _data.begin();
        std::advance(it, ssize_t(size_t(std::rand()) % _data.size()));
        return it->second;
    }

private:
    RefMap _data;
};

} // namespace cc
