#include "base/Data.h"

#include <cstdlib>
#include <cstring>

namespace cc {

const Data Data::Null;

Data::Data(const Data& other)
{
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept
    : _bytes(other._bytes)
    , _size(other._size)
{
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data()
{
    clear();
}

Data& Data::operator=(const Data& other)
{
    if (this != &other)
        copy(other._bytes, other._size);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    if (this != &other) {
        // A plain move would drop the buffer held before and leak it; free it first.
        clear();
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size)
{
    clear();
    // A null source with a positive size would be read from; treat it as empty.
    if (size <= 0 || !bytes)
        return;
    _bytes = static_cast<unsigned char*>(malloc(size_t(size)));
    if (!_bytes)
        return;
    memcpy(_bytes, bytes, size_t(size));
    _size = size;
}

void Data::fastSet(unsigned char* bytes, ssize_t size)
{
    // Adopting without freeing would leak a buffer held before; free it unless re-adopted.
    if (bytes != _bytes)
        free(_bytes);
    _bytes = bytes;
    _size = bytes ? size : 0;
}

unsigned char* Data::takeBuffer(ssize_t* size)
{
    unsigned char* bytes = _bytes;
    if (size)
        *size = _size;
    _bytes = nullptr;
    _size = 0;
    return bytes;
}

void Data::clear()
{
    free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

} // namespace cc
