/*
 * Reads a byte block through one cursor, which the block reads and the string read move forward.
 * Two policies share it: read takes what is left and may end on a partial element, while readExact
 * takes all or leaves the cursor alone. The matrix read builds on readExact; the string read uses
 * both. init must come first, and the bytes must outlive the reader.
 */
#include "3d/BundleReader.h"

#include <algorithm>

namespace cc {

void BundleReader::init(const char* buffer, ssize_t length)
{
    _buffer = buffer;
    _length = length > 0 ? length : 0;
    _position = 0;
}

ssize_t BundleReader::read(void* ptr, ssize_t size, ssize_t count)
{
    if (!_buffer || _position < 0 || _position >= _length || size <= 0 || count <= 0)
        return 0;
    const ssize_t left = _length - _position;
    // Dividing avoids overflow in size * count. With 10 bytes left, size 4 and count 3, 4 > 10 /
    // 3, so two whole elements and 2 loose bytes are copied and 3 is returned.
    if (size <= left / count) {
        std::memcpy(ptr, _buffer + _position, size_t(size * count));
        _position += size * count;
        return count;
    }
    // Whole elements that fit, then the bytes of the incomplete next one.
    const ssize_t whole = left / size;
    const ssize_t partial = left - whole * size;
    std::memcpy(ptr, _buffer + _position, size_t(left));
    _position = _length;
    return whole + (partial > 0 ? 1 : 0);
}

bool BundleReader::readExact(void* ptr, size_t size, size_t count)
{
    if (size == 0 || count == 0)
        return true;
    const uint64_t left = uint64_t(remaining());
    if (count > left / size)
        return false;
    std::memcpy(ptr, _buffer + _position, size * count);
    _position += ssize_t(size * count);
    return true;
}

bool BundleReader::seek(long offset, int origin)
{
    if (!_buffer)
        return false;
    switch (origin) {
    case 0: _position = offset; return true;
    case 1: _position += offset; return true;
    case 2: _position = _length + offset; return true;
    default: return false;
    }
}

std::string BundleReader::readString()
{
    uint32_t length = 0;
    if (read(&length, 4, 1) != 1)
        return std::string();
    // A length cut short by the end of the data also counts as 1 above, but then nothing remains,
    // so the result is still empty.
    if (length == 0 || uint64_t(length) > uint64_t(remaining()))
        return std::string();
    std::string text(length, '\0');
    if (!readExact(&text[0], 1, length))
        return std::string();
    return text;
}

bool BundleReader::readMatrix(float* matrix)
{
    return readExact(matrix, sizeof(float), 16);
}

} // namespace cc
