#pragma once
// An owned byte buffer (malloc'd), the result of every whole-file read.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace cc {

class Data {
public:
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    // Takes the other's buffer; the buffer held before is freed.
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

    // Replaces the contents with a copy of the bytes; size <= 0 leaves it empty.
    void copy(const unsigned char* bytes, ssize_t size);
    // Adopts a malloc'd buffer without copying; the buffer held before is freed.
    void fastSet(unsigned char* bytes, ssize_t size);
    // Gives up the buffer without freeing it; the caller frees it.
    unsigned char* takeBuffer(ssize_t* size = nullptr);
    void clear();
    bool isNull() const { return _bytes == nullptr || _size == 0; }

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

} // namespace cc
