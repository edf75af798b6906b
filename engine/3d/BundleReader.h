#pragma once
// A cursor over the bytes of a packed model file held in memory.

#include "base/Ref.h"
#include "math/Mat4.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <vector>

namespace cc {

class BundleReader : public Ref {
public:
    BundleReader() = default;
    ~BundleReader() override = default;

    // Points the reader at the bytes (not owned) and rewinds it.
    void init(const char* buffer, ssize_t length);

    // Copies count elements of size bytes. With fewer bytes left it copies the
    // whole elements that fit plus the bytes of the incomplete next one, moves
    // to the end, and counts the incomplete element as read. 0 without a buffer
    // or at the end.
    ssize_t read(void* ptr, ssize_t size, ssize_t count);
    // Origin 0 from the start, 1 from the cursor, 2 from the end; the position
    // is not clamped. False without a buffer or for another origin.
    bool seek(long offset, int origin);

    // uint32 length then that many bytes; empty when the length is 0 or more
    // than the bytes left (the length stays consumed).
    std::string readString();
    // 16 floats, column-major. Only a whole matrix counts as read: a partial
    // last float would pass a plain count of elements read.
    bool readMatrix(float* matrix);

    ssize_t tell() const { return _position; }
    ssize_t length() const { return _length; }
    bool eof() const { return _position >= _length; }
    // Bytes between the cursor and the end (0 when the cursor is past it).
    ssize_t remaining() const { return _buffer && _position >= 0 && _position < _length ? _length - _position : 0; }

    // Reads count whole elements only when count x size bytes are left;
    // otherwise reads nothing and returns false. The section readers use this
    // form, so a truncated list is never taken for a complete one.
    bool readExact(void* ptr, size_t size, size_t count);

    template <typename T>
    bool read(T* value)
    {
        return readExact(value, sizeof(T), 1);
    }

    // A uint32 count then that many elements; the count is checked against
    // the bytes left before anything is allocated.
    template <typename T>
    bool readArray(std::vector<T>* values)
    {
        uint32_t count = 0;
        if (!read(&count))
            return false;
        if (uint64_t(count) * sizeof(T) > uint64_t(remaining()))
            return false;
        values->resize(count);
        return count == 0 || readExact(values->data(), sizeof(T), count);
    }

private:
    const char* _buffer = nullptr;
    ssize_t _length = 0;
    ssize_t _position = 0;
};

} // namespace cc
